// A sound zone on the game's own sound services: the game's sound start-up
// on a loopback output with a kit-written bank, the microphone on a camera
// object, and the zone's enter event heard once when the camera comes in.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/OBJects/OBJsubrecords.h"
#include "contentkit/sound/SampleRecordWriter.h"
#include "contentkit/sound/SoundBankWriter.h"
#include "modifier/MDFhooked.h"
#include "sound/SNDbank.h"
#include "sound/SNDinstance.h"
#include "sound/SoundRoadFixture.h"
#include "support/ModifierFixture.h"
#include "support/Skip.h"

using namespace mdftest;

namespace
{
// Ties the bank to the zone: the bank's play event and the zone's enter field must carry the same
// id, or entering finds no sound.
constexpr uint32_t kDoor = 0x00D0C101u;

// Brings the sound system up in the order it depends on: pack files written, disks mounted, output
// opened, sound started, bank set loaded, then the microphone placed. TearDown runs even when
// SetUp stops early, so it closes the sound only if a device was opened.
class SoundZoneRoad : public ModifierTest
{
protected:
    void SetUp() override
    {
        ModifierTest::SetUp();
        MDF_ResetSoundServices();
        AI_gpst_MainActors[0] = nullptr;
        WriteData();
        sounddata::MountDisks();
        m_pDevice = sounddata::OpenLoopbackRenderer();
        if (!m_pDevice) KOO_SKIP_OR_FAIL_IN_CI() << "the loopback extension is missing";
        SND_InitSound();
        ASSERT_TRUE(SND_IsSoundOn());
        ASSERT_TRUE(LoadBankSetAndWait("0x00d00001"));
        // Starts 10 units from the origin, well outside the zone's radius of 2.
        m_pCamera = NewObject(0, 10, 0, 0);
        SND_SetMicrophoneObject(m_pCamera);
        SND_SetMicrophoneOrientation(m_pCamera);
    }
    void TearDown() override
    {
        if (m_pDevice) SND_CloseSound();
        SND_fn_vPurgeAllDirectories();
        SND_fn_vSetCurrentLangDirectory("");
        SND_CloseSoundPacks();
        ModifierTest::TearDown();
    }

    // The start set's bank: the door's 3-D one-shot (0.5 s at 600 Hz).
    void WriteData()
    {
        std::filesystem::create_directories(m_Dir / "Sound");
        contentkit::SoundSample door;
        door.editorId = 0x50;
        // 22050 samples at 44100 a second make the half second; the amplitude of 12000 stays well
        // inside the 16-bit range.
        for (uint32_t f = 0; f < 22050; ++f) door.samples.push_back(int16_t(12000.0 * std::sin(2.0 * M_PI * 600.0 * f / 44100)));
        door.positional = true;
        contentkit::SoundBank bank;
        bank.resources = {contentkit::SampleRecord(door)};
        bank.subBlocks = {{0, contentkit::SampleData(door)}};
        bank.events = {contentkit::SoundPlayEvent(kDoor, 0, true)};
        contentkit::SoundProject project;
        // The set name is the string SetUp loads, and its entry "start" matches the bank file
        // start.sb0 below.
        project.bankSets = {{"0x00d00001", {"start"}}};
        contentkit::SoundPack pack;
        pack.members["sound/gamesnd.sp0"] = contentkit::SoundProjectFile(project, &sounddata::TocKey);
        pack.members["sound/start.sb0"] = contentkit::SoundBankFile(bank);
        kootest::WriteFile(m_Dir / "Sound/Sound.FAT", pack.BuildTable());
        kootest::WriteFile(m_Dir / "Sound/Sound.BIG", pack.BuildData());
    }

    kootest::TempDir m_Dir{true};
    AUD_Device* m_pDevice = nullptr;
    OBJ_tdst_GameObject* m_pCamera = nullptr;
};
}  // namespace

TEST_F(SoundZoneRoad, TheCameraEnteringTheDoorZonePlaysItsOneShotOnce)
{
    // The door: a sphere of radius 2 at the origin, its enter event on the
    // effects category.
    contentkit::SoundZoneFields fields;
    fields.zone = {2, {0, 0, 0, 2}};
    fields.enter = {{kDoor, 2}};
    OBJ_tdst_GameObject* door = NewObject();
    LoadOne(door, 15, contentkit::SoundZoneBlock(fields, kLE));
    // Taken before anything plays, as the base level for the "heard" check.
    const double silence = sounddata::PassAndMeasure(m_pDevice).Mono();

    MDF_BeginHookedStep(door);
    EXPECT_EQ(0u, Sound3D_GetInstanceCount()) << "the camera is outside";
    // Moves the camera to distance 1, inside the radius of 2. The zone notices only at the next
    // hooked step, which compares the new place with the old state.
    m_pCamera->pst_Matrices->T.x = 1.0f;
    MDF_BeginHookedStep(door);
    EXPECT_EQ(1u, Sound3D_GetInstanceCount()) << "entered: the one-shot starts";
    EXPECT_GT(sounddata::PassAndMeasure(m_pDevice).Mono(), silence + 30.0) << "heard";
    for (int i = 0; i < 3; ++i) MDF_BeginHookedStep(door);
    EXPECT_EQ(1u, Sound3D_GetInstanceCount()) << "still inside: not started again";
    // The zone is stepped before each audio pass, so a wrong restart would show up in the count.
    // The limit of ten passes turns a sound that never ends into a failure instead of a hang.
    for (int i = 0; i < 10 && Sound3D_GetInstanceCount() != 0; ++i)
    {
        MDF_BeginHookedStep(door);
        sounddata::PassAndMeasure(m_pDevice);
    }
    EXPECT_EQ(0u, Sound3D_GetInstanceCount()) << "played once to its end, never again while inside";
}
