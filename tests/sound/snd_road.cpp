// The whole road of a sound: the game's sound start-up on a loopback output,
// a kit-written project and bank, an event played on a game object through
// the engine's interface, and the levels read from the rendered samples.

#include "SoundRoadFixture.h"

#include "contentkit/sound/SampleRecordWriter.h"
#include "contentkit/sound/SoundBankWriter.h"
#include "contentkit/sound/SoundProjectWriter.h"
#include "pc/TIMframe.h"
#include "sdk/MATHs/MATHmatrix.h"
#include "sound/SNDbank.h"
#include "sound/SNDinstance.h"
#include "support/Skip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace
{
constexpr uint32_t kHum = 0x00D0C201, kFar = 0x00D0C202;

class SoundRoad : public sounddata::SoundRoad
{
protected:
    void SetUp() override
    {
        // The project and bank have to be on disk before the sound starts, and the bank set has to
        // be loaded before a test plays one of its events.
        WriteData();
        if (!StartSound()) KOO_SKIP_OR_FAIL_IN_CI() << "the loopback extension is missing";
        ASSERT_TRUE(SND_IsSoundOn()) << "start-up on the loopback renderer";
        ASSERT_TRUE(LoadBankSetAndWait("0x00d00001"));
    }

    // gamesnd.SP0 with DistSatur 1 and the start set holding one bank: a
    // looping 3-D hum that follows its object, played by two events.
    void WriteData()
    {
        std::filesystem::create_directories(m_Dir / "Sound");
        contentkit::SoundSample hum;
        hum.editorId = 0x20;
        // One second at 441 Hz is exactly 441 periods of 100 samples, so the loop's end meets its
        // start without a click that would disturb the measured levels.
        for (uint32_t f = 0; f < 44100; ++f) hum.samples.push_back(int16_t(12000.0 * std::sin(2.0 * M_PI * 441.0 * f / 44100)));
        hum.loops = true;
        hum.positional = true;
        contentkit::SoundBank bank;
        bank.resources = {contentkit::SampleRecord(hum)};
        bank.subBlocks = {{0, contentkit::SampleData(hum)}};
        // Two event ids for the same hum let a test start two plays and tell them apart by event.
        bank.events = {contentkit::SoundPlayEvent(kHum, 0, true), contentkit::SoundPlayEvent(kFar, 0, true)};
        WriteStartBank(bank);
    }

};
}  // namespace

TEST_F(SoundRoad, DistanceLawAndSidesFromTheObjectsOnTheLoopback)
{
    // The hum loops, so one play can be moved and measured again and again; only the distance
    // changes between the readings.
    Place(m_pSource, 0.0f, -1.0f);
    const int32_t id = SND_PlayEventByEditorId(m_pSource, 2, kHum, 0);
    ASSERT_GT(id, 0);
    EXPECT_TRUE(SND_IsPlaying(id));
    const double at1 = Measure().Mono();
    Place(m_pSource, 0.0f, -2.0f);
    const double at2 = Measure().Mono();
    Place(m_pSource, 0.0f, -10.0f);
    const double at10 = Measure().Mono();
    // The level falls by 20 * log10 of the distance ratio: twice as far is 6.02 dB, ten times as
    // far is 20 dB.
    EXPECT_NEAR(at1 - at2, 6.02, 0.3);
    EXPECT_NEAR(at1 - at10, 20.0, 0.3);

    // The ear faces -y with z up: its right is -x.
    Place(m_pSource, -3.0f, 0.0f);
    const sounddata::Levels right = Measure();
    Place(m_pSource, 3.0f, 0.0f);
    const sounddata::Levels left = Measure();
    EXPECT_GT(right.right, right.left + 3.0);
    EXPECT_GT(left.left, left.right + 3.0);

    SND_Stop(id, 0.0f);
    EXPECT_FALSE(SND_IsPlaying(id));
    // Measured against the quietest reading so far, the one at distance 10, so a play that merely
    // became softer would fail.
    EXPECT_LT(Measure().Mono(), at10 - 20.0) << "silent once stopped";
}

TEST_F(SoundRoad, WrappersWithTheSoundOffOrDuringARewind)
{
    SND_gb_SoundOff = 1;
    // The last argument forces a play during a rewind, but it does not override sound that is off:
    // the result is still -1.
    EXPECT_EQ(-1, SND_PlayEventByEditorId(m_pSource, 2, kHum, 1));
    EXPECT_EQ(0.0f, SND_GetCategoryVolume(2));
    EXPECT_FALSE(SND_IsSoundOn());
    // A global flag: the checks below, and later tests, need the sound back on.
    SND_gb_SoundOff = 0;

    SND_SetCategoryVolume(2, -12.0f);
    EXPECT_FLOAT_EQ(-12.0f, SND_GetCategoryVolume(2));
    EXPECT_EQ(-1, SND_PlayEventByEditorId(m_pSource, 2, 0x12345, 0)) << "unknown editor id";

    SND_gi_SoundAllowed = 0;
    EXPECT_EQ(-1, SND_PlayEventByEditorId(m_pSource, 2, kHum, 0)) << "unforced during a rewind";
    const int32_t forced = SND_PlayEventByEditorId(m_pSource, 2, kHum, 1);
    // Allowed again right after the forced play, as this flag is global too.
    SND_gi_SoundAllowed = 1;
    EXPECT_GT(forced, 0) << "forced plays go through";
    EXPECT_EQ(int32_t(kHum), SND_GetCategoryEventId(2));
}

TEST_F(SoundRoad, LocatedSoundsTakeOneSlotAnObjectAndFourInAll)
{
    OBJ_tdst_GameObject* objects[5];
    for (OBJ_tdst_GameObject*& o : objects) o = OBJ_GameObject_Create(0);
    const MATH_tdst_Vector at = {1.0f, 2.0f, 3.0f};
    // Four objects take the four slots. A play returns 1 when it got a slot and 0 when it was
    // refused.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(1, SND_PlayLocatedSound(kHum, objects[i], &at)) << i;
    EXPECT_EQ(0, SND_PlayLocatedSound(kHum, objects[0], &at)) << "the object already has one";
    EXPECT_EQ(0, SND_PlayLocatedSound(kHum, objects[4], &at)) << "a fifth object";
    MATH_tdst_Vector local;
    // Moved after its sound was placed: the stored x stays 1, since the position is kept relative
    // to the object and not worked out again from the world.
    Place(objects[1], 10.0f, 0.0f);
    SND_GetLocatedSoundPosition(objects[1], &local);
    EXPECT_FLOAT_EQ(1.0f, local.x) << "kept in the frame the object had";
    // Frees the slots, so the fifth object, refused above, can now get one.
    SND_ResetLocatedSounds();
    SND_StopAll();
    EXPECT_EQ(1, SND_PlayLocatedSound(kHum, objects[4], &at)) << "free again";
    SND_StopAll();
    for (OBJ_tdst_GameObject* o : objects) OBJ_GameObject_Remove(o, false);
}

TEST_F(SoundRoad, MicrophoneBetweenTwoObjects)
{
    Place(m_pEar, 4.0f, 0.0f);
    Place(m_pSource, 0.0f, 8.0f);
    // The ratio is the weight of the first object: x = 4 * 0.25 + 0 * 0.75 = 1 and y = 0 * 0.25 +
    // 8 * 0.75 = 6.
    SND_SetMicrophoneBetween(m_pEar, m_pSource, 0.25f);
    MATH_tdst_Vector p;
    SND_GetMicrophonePosition(&p);
    EXPECT_FLOAT_EQ(1.0f, p.x) << "a quarter of the way from B to A";
    EXPECT_FLOAT_EQ(6.0f, p.y);
    // Following a single object replaces the blend, so x becomes that object's own 4.
    SND_SetMicrophoneObject(m_pEar);
    SND_GetMicrophonePosition(&p);
    EXPECT_FLOAT_EQ(4.0f, p.x);
}

TEST_F(SoundRoad, ARewindStopsTheEffectSoundsItTookBack)
{
    // The game clock is global and set by hand below, so it is put back at the end.
    const uint64_t saved = TIM_gull_TimeUs;
    // Earlier tests may have left entries in the ring, so the counts are first checked relative to
    // this one.
    const uint32_t earlier = SND_GetRewindCount();  // the ring lives for the whole run
    TIM_gull_TimeUs = 1000000;
    const int32_t before = SND_PlayEventByEditorId(m_pSource, 2, kHum, 0);
    SND_PlayEventByEditorId(m_pSource, 0, kFar, 0);  // music: not recorded
    TIM_gull_TimeUs = 3000000;
    const int32_t later = SND_PlayEventByEditorId(m_pSource, 2, kFar, 0);
    // Two of the three plays were recorded, stamped 1 s and 3 s; the one in category 0 was not.
    EXPECT_EQ(earlier + 2, SND_GetRewindCount());
    TIM_gull_TimeUs = 2000000;  // the rewind took game time back to 2 s
    // The entry stamped 3 s now lies ahead of the clock at 2 s, so its sound is stopped and the
    // entry dropped. The one from 1 s keeps playing and stays recorded.
    SND_StopRewoundSounds();
    EXPECT_FALSE(SND_IsPlaying(later));
    EXPECT_TRUE(SND_IsPlaying(before)) << "started before the rewound span";
    EXPECT_EQ(earlier + 1, SND_GetRewindCount());
    TIM_gull_TimeUs = 10000000;
    // The limit is inclusive: 10 s - 1 s is exactly 9 s and the entry stays, while one microsecond
    // more removes it. The count is absolute here because entries left by earlier tests are
    // trimmed as well.
    SND_TrimRewindSounds();
    EXPECT_EQ(1u, SND_GetRewindCount()) << "9 s old: kept, anything older trimmed";
    TIM_gull_TimeUs = 10000001;
    SND_TrimRewindSounds();
    EXPECT_EQ(0u, SND_GetRewindCount()) << "older than 9 s: trimmed";
    TIM_gull_TimeUs = saved;
}

TEST_F(SoundRoad, TheParameterRecordHoldsTheObjectsSoundParameters)
{
    OBJ_tdst_GameObject* o = m_pSource;
    const uint32_t plain = o->ul_IdentityFlags;
    EXPECT_EQ(SND_GetSoundParam(o), nullptr);
    SND_SetObjectSoundParam(o, 5);  // no extended data: nothing

    // The second argument is the new set of flags and the third the set before the change; the
    // record is created or freed as the flag differs between them.
    OBJ_ChangeIdentityFlags(o, plain | OBJ_C_IdentityFlag_Params, plain);
    SND_tdst_SoundParam* p = SND_GetSoundParam(o);
    ASSERT_NE(p, nullptr) << "the sound identity flag gives the object its parameters";
    EXPECT_EQ(p, o->pst_Extended->pst_Params);
    EXPECT_EQ(p->ul_Key & 1u, 1u) << "a new record has no own roll-off";
    SND_SetObjectSoundParam(o, 7);
    EXPECT_EQ(int32_t(p->ul_Last), 7) << "game value 1";

    // Without an own roll-off the project's distance law places the sound.
    Place(m_pSource, 0.0f, -1.0f);
    // The object now has a record, but without an own roll-off, so doubling the distance must
    // still cost 6.02 dB.
    const int32_t id = SND_PlayEventByEditorId(m_pSource, 2, kHum, 0);
    ASSERT_GT(id, 0);
    const double at1 = Measure().Mono();
    Place(m_pSource, 0.0f, -2.0f);
    EXPECT_NEAR(at1 - Measure().Mono(), 6.02, 0.3);
    SND_Stop(id, 0.0f);

    const uint32_t flagged = o->ul_IdentityFlags;
    OBJ_ChangeIdentityFlags(o, flagged & ~OBJ_C_IdentityFlag_Params, flagged);
    EXPECT_EQ(SND_GetSoundParam(o), nullptr) << "clearing the flag frees them";
    EXPECT_EQ(o->pst_Extended->pst_Params, nullptr);
    SND_SetObjectSoundParam(o, 9);  // reported, nothing stored
    OBJ_ChangeIdentityFlags(o, flagged, o->ul_IdentityFlags);
    ASSERT_NE(SND_GetSoundParam(o), nullptr);
    // Neither the 7 from the freed record nor the 9 set while there was none may show up here.
    EXPECT_EQ(SND_GetSoundParam(o)->ul_Last, 0u) << "a new record starts at game value 0";
    // The fixture removes the object with the flag set: the record goes with it.
}
