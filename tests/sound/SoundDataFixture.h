#pragma once
// A sound data set on disk for the data-side tests: the sound pack pair
// written with the content kit into a temporary folder, the engine started
// with a sound manager on a loopback output device, master directory
// "sound/", and every error report collected.

#include "base/files/FileManager.h"
#include "base/files/ReadAheadStream.h"
#include "contentkit/sound/SoundBankWriter.h"
#include "contentkit/sound/SoundProjectWriter.h"
#include "platform/audio/AUDdevice.h"
#include "sound/SNDconvert.h"
#include "sound/SNDdirectory.h"
#include "sound/SNDerror.h"
#include "sound/SNDfile.h"
#include "sound/SNDframe.h"
#include "sound/SNDmanager.h"
#include "sound/SNDmaths.h"
#include "sound/SNDproject.h"
#include "sound/SNDrenderer.h"
#include "sound/SNDresource.h"
#include "sound/SNDtool.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace sounddata
{
inline std::vector<std::string>& Reports()
{
    static std::vector<std::string> s_Reports;
    return s_Reports;
}

inline void Collect(int32_t, const char* text)
{
    Reports().push_back(text);
}

inline bool Reported(const std::string& text)
{
    return std::find(Reports().begin(), Reports().end(), text) != Reports().end();
}

inline bool ReportedPart(const std::string& part)
{
    for (const std::string& r : Reports())
        if (r.find(part) != std::string::npos) return true;
    return false;
}

/// The reports so far, one a line (failure messages).
inline std::string Dump()
{
    std::string out;
    for (const std::string& r : Reports()) out += r + "\n";
    return out;
}

/// A test whose every error report is collected (the list starts empty).
class Reporting : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Reports().clear();
        SND_SetErrorHook(&Collect);
    }
    void TearDown() override { SND_SetErrorHook(nullptr); }
};

inline int32_t TocKey(const char* name)
{
    return SND_fn_lGenerateSndTocKey(name);
}

/// Reads ahead on the disk mount, as the game does.
inline void MountDisks()
{
    ixo::FileMount* disks = nullptr;
    ASSERT_EQ(ixo::FileManager::GetInstance()->FindMount("/disks/", &disks), 0u);
    ixo::ReadAhead_Create(disks->m_pDevice);
    disks->Release();
}

/// A 44.1 kHz stereo loopback device with the sound renderer on it (the
/// renderer the sound manager then takes); null without the extension.
inline AUD_Device* OpenLoopbackRenderer()
{
    AUD_Device* device = AUD_OpenLoopback(44100, 2);
    if (!device) return nullptr;
    const SndFormat format = {1, 16, 2, 44100};
    RDSound3D* renderer = nullptr;
    EXPECT_EQ(0, RDSound3D_Create(&format, SND_CreateDeviceRing(device, &format), &renderer));
    RDSound3D_AttachDevice(renderer, device);
    return device;
}

struct Levels
{
    double left, right;  // dB of the RMS
    double Mono() const { return 10.0 * std::log10((std::pow(10.0, left / 10) + std::pow(10.0, right / 10)) / 2); }
};

/// One sound pass, then the levels of 8192 frames rendered after the gain
/// ramps have settled.
inline Levels PassAndMeasure(AUD_Device* device)
{
    SynchroSound();
    std::vector<int16_t> out(8192 * 2);
    AUD_RenderLoopback(device, out.data(), 4096);
    AUD_RenderLoopback(device, out.data(), 8192);
    double sum[2] = {0, 0};
    for (size_t i = 0; i < out.size(); ++i) sum[i & 1] += double(out[i]) * out[i];
    return {10.0 * std::log10(sum[0] / 8192 + 1e-12), 10.0 * std::log10(sum[1] / 8192 + 1e-12)};
}

class SoundData : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Reports().clear();
        SND_fn_vGetDefaultRollOff(&m_RollOff);
        for (int32_t i = 0; i < 6; ++i) GetDefaultFade(i + 1, &m_FadeDuration[i], &m_FadeCurve[i]);
        MountDisks();
        std::filesystem::create_directories(m_Dir / "Sound");
        const SND_tdst_InitParameters parameters = {nullptr, nullptr, "Sound/"};
        InitSoundEngine(&parameters);
        SND_SetErrorHook(&Collect);
        m_pDevice = OpenLoopbackRenderer();
        if (!m_pDevice) GTEST_SKIP() << "the loopback extension is missing";
        const SndFormat format = {1, 16, 2, 44100};
        SND_InitMicrophoneList();
        ASSERT_EQ(0, SndManager_Create(&g_pSndManager, &format, &parameters));
        SND_fn_vSetMasterDirectory("sound/");
    }

    void TearDown() override
    {
        DesInitSoundEngine();
        if (g_pSndManager) SndManager_Destroy(&g_pSndManager);
        SND_fn_vPurgeAllDirectories();
        SND_fn_vSetCurrentLangDirectory("");
        SND_CloseSoundPacks();
        SND_SetErrorHook(nullptr);
        // A project load sets the process's default roll-off and fades (the
        // game loads one project for its whole run): the next test finds them
        // as this one did, not a roll-off that silences its sources.
        SND_fn_vSetDefaultRollOff(&m_RollOff);
        for (int32_t i = 0; i < 6; ++i) SetDefaultFade(i + 1, m_FadeDuration[i], m_FadeCurve[i]);
    }

    /// Writes the pack pair; the packs are opened again at the next use.
    void WritePack()
    {
        kootest::WriteFile(m_Dir / "Sound/Sound.FAT", m_Pack.BuildTable());
        kootest::WriteFile(m_Dir / "Sound/Sound.BIG", m_Pack.BuildData());
        SND_CloseSoundPacks();
    }

    void AddProject(const contentkit::SoundProject& project, const std::string& name = "gamesnd")
    {
        m_Pack.members["sound/" + name + ".sp0"] = contentkit::SoundProjectFile(project, &TocKey);
    }

    void AddBank(const std::string& name, const contentkit::SoundBank& bank)
    {
        m_Pack.members["sound/" + name + ".sb0"] = contentkit::SoundBankFile(bank);
    }

    kootest::TempDir m_Dir{true};
    contentkit::SoundPack m_Pack;
    AUD_Device* m_pDevice = nullptr;
    SND_tdst_RollOff m_RollOff{};
    SndReal m_FadeDuration[6] = {};
    int32_t m_FadeCurve[6] = {};
};
}  // namespace sounddata
