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
#include "sound/SNDproject.h"
#include "sound/SNDrenderer.h"
#include "sound/SNDtool.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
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

inline int32_t TocKey(const char* name)
{
    return SND_fn_lGenerateSndTocKey(name);
}

class SoundData : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Reports().clear();
        ixo::FileMount* disks = nullptr;
        ASSERT_EQ(ixo::FileManager::GetInstance()->FindMount("/disks/", &disks), 0u);
        ixo::ReadAhead_Create(disks->m_pDevice);
        disks->Release();
        std::filesystem::create_directories(m_Dir / "Sound");
        const SND_tdst_InitParameters parameters = {nullptr, nullptr, "Sound/"};
        InitSoundEngine(&parameters);
        SND_SetErrorHook(&Collect);
        m_pDevice = AUD_OpenLoopback(44100, 2);
        if (!m_pDevice) GTEST_SKIP() << "the loopback extension is missing";
        const SndFormat format = {1, 16, 2, 44100};
        RDSound3D* renderer = nullptr;
        ASSERT_EQ(0, RDSound3D_Create(&format, SND_CreateDeviceRing(m_pDevice, &format), &renderer));
        RDSound3D_AttachDevice(renderer, m_pDevice);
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
};
}  // namespace sounddata
