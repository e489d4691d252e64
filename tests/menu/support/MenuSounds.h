#pragma once

// The menu sounds heard: the game's sound start-up on a loopback output in
// the current folder, with one bank set holding the front end's activate
// sound (menu sound 1) as a looping tone, and its level in the mix. The
// other menu sounds have no event and play nothing.

#include "contentkit/sound/SampleRecordWriter.h"
#include "contentkit/sound/SoundBankWriter.h"
#include "contentkit/sound/SoundProjectWriter.h"
#include "engine/Sound/SNDinterface.h"
#include "sound/SNDbank.h"
#include "sound/SoundDataFixture.h"
#include "support/TestSupport.h"

#include <cmath>
#include <filesystem>

namespace frontendtest
{
class MenuSounds
{
public:
    /// The activate sound's event key.
    static constexpr uint32_t kActivate = 0xF00E0005u;

    /// Writes the sound pack, opens the loopback output and starts the
    /// sound; false when the loopback extension is missing.
    bool Start()
    {
        std::filesystem::create_directories("Sound");
        contentkit::SoundSample tone;
        tone.editorId = 0x40;
        for (uint32_t f = 0; f < 44100; ++f) tone.samples.push_back(int16_t(9000.0 * std::sin(2.0 * M_PI * 550.0 * f / 44100)));
        tone.loops = true;
        contentkit::SoundBank bank;
        bank.resources = {contentkit::SampleRecord(tone)};
        bank.subBlocks = {{0, contentkit::SampleData(tone)}};
        bank.events = {contentkit::SoundPlayEvent(kActivate, 0, false)};
        contentkit::SoundProject project;
        project.bankSets = {{"0x00d00002", {"menus"}}};
        contentkit::SoundPack pack;
        pack.members["sound/gamesnd.sp0"] = contentkit::SoundProjectFile(project, &sounddata::TocKey);
        pack.members["sound/menus.sb0"] = contentkit::SoundBankFile(bank);
        kootest::WriteFile("Sound/Sound.FAT", pack.BuildTable());
        kootest::WriteFile("Sound/Sound.BIG", pack.BuildData());
        sounddata::MountDisks();
        m_pDevice = sounddata::OpenLoopbackRenderer();
        if (!m_pDevice) return false;
        SND_InitSound();
        return SND_IsSoundOn() && LoadBankSetAndWait("0x00d00002");
    }
    ~MenuSounds()
    {
        if (m_pDevice) SND_CloseSound();
        SND_fn_vPurgeAllDirectories();
        SND_fn_vSetCurrentLangDirectory("");
        SND_CloseSoundPacks();
    }
    /// The mix's level (dB) after one sound pass.
    double Level() { return sounddata::PassAndMeasure(m_pDevice).Mono(); }

private:
    AUD_Device* m_pDevice = nullptr;
};
}  // namespace frontendtest
