#pragma once
// The game's sound start-up on a loopback output, in the test's folder (the
// test writes Sound/ there first), with two game objects: the ear the
// microphone sits on (facing -y, z up: its right is -x) and a source.

#include "SoundDataFixture.h"

#include "engine/OBJects/OBJgameobject.h"
#include "engine/Sound/SNDinterface.h"

namespace sounddata
{
class SoundRoad : public ::testing::Test
{
protected:
    /// False (the test skipped) without the loopback extension.
    bool StartSound()
    {
        MountDisks();
        m_pDevice = OpenLoopbackRenderer();
        if (!m_pDevice) return false;
        SND_InitSound();
        m_pEar = OBJ_GameObject_Create(0);
        m_pSource = OBJ_GameObject_Create(0);
        SND_SetMicrophoneObject(m_pEar);
        SND_SetMicrophoneOrientation(m_pEar);
        return true;
    }
    void TearDown() override
    {
        if (m_pDevice) SND_CloseSound();
        if (m_pEar) OBJ_GameObject_Remove(m_pEar, false);
        if (m_pSource) OBJ_GameObject_Remove(m_pSource, false);
        SND_fn_vPurgeAllDirectories();
        SND_fn_vSetCurrentLangDirectory("");
        SND_CloseSoundPacks();
    }

    /// The pack with the project (bank set "0x00d00001" of bank "start",
    /// members of toc) and the bank, written where StartSound looks.
    void WriteStartBank(const contentkit::SoundBank& bank)
    {
        contentkit::SoundProject project;
        project.bankSets = {{"0x00d00001", {"start"}}};
        contentkit::SoundPack pack;
        pack.members["sound/gamesnd.sp0"] = contentkit::SoundProjectFile(project, &TocKey);
        pack.members["sound/start.sb0"] = contentkit::SoundBankFile(bank);
        kootest::WriteFile(m_Dir / "Sound/Sound.FAT", pack.BuildTable());
        kootest::WriteFile(m_Dir / "Sound/Sound.BIG", pack.BuildData());
    }

    static void Place(OBJ_tdst_GameObject* o, float x, float y) { OBJ_pst_GetAbsoluteMatrix(o)->T = {x, y, 0.0f}; }
    Levels Measure() { return PassAndMeasure(m_pDevice); }

    kootest::TempDir m_Dir{true};
    AUD_Device* m_pDevice = nullptr;
    OBJ_tdst_GameObject* m_pEar = nullptr;
    OBJ_tdst_GameObject* m_pSource = nullptr;
};
}  // namespace sounddata
