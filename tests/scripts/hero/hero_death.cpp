// The hero's death behaviour on a kit-built hero killed by a trap message:
// the rewind escape by the pad's input action 4, the stored time of the
// engine's time recorder draining, and the in-game menu once it is used up.

#include <gtest/gtest.h>

#include <memory>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFrecorder.h"
#include "ai/functions/AIFtime.h"
#include "pc/TIMframe.h"
#include "scripts/encounters/rewind/VCRManagerProcs.h"
#include "scripts/support/ObjectsWorld.h"
#include "scripts/flow/FLWaliases.h"
#include "scripts/flow/FLWmenus.h"
#include "scripts/flow/FLWmenusVars.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/support/EnemyWorld.h"
#include "scripts/support/FlowGlobal.h"
#include "scripts/support/HeroWorld.h"
#include "hero_tone_bank.h"

using namespace hero;
using herotest::HeroWorld;
using herotest::Slot2;

namespace
{
using herotest::kNoKey;
using herotest::kFrame;

contentkit::HeroModel DeathModel()
{
    contentkit::HeroModel m;
    for (uint32_t key : {0xbb000017u, 0x33000c23u}) m.functionKeys.push_back(key);
    m.actions = {{0}, {1}, {59}, {391}, {393, 600}};
    m.freeRoot = true;
    m.initWords[mb_Active.offset] = 1;
    m.initWords[mb_InputEnabled.offset] = 1;
    m.initWords[mk_FactoryKey.offset] = kNoKey;
    m.initWords[mb_PowerAbility.offset] = 1;
    // Given back with the charges and power refilled.
    m.initWords[mi_ReleaseFlags.offset] = 0x20;
    return m;
}

void Message(HeroWorld& w, int32_t id, int32_t value3, float value1 = 0.0f)
{
    AI_tdst_Message m{};
    m.ul_Sender = AI_ObjectToValue(w.caster);
    m.l_Id = id;
    m.l_Int1 = value3;
    m.f_Float1 = value1;
    AI_EvalFunc_MSGSend_C(w.hero, &m);
    w.Frame(kFrame);
}

/// Seconds recorded by the engine's time recorder, frame by frame as the
/// engine's loop records; the frame clock is put back after.
void Record(HeroWorld& w, float seconds)
{
    const uint64_t frameUs = TIM_gull_FrameTimeUs;
    TIM_gull_FrameTimeUs = 100000;
    w.recorder.Start();
    for (int i = 0; i <= int(seconds * 10.0f + 0.5f); ++i) w.recorder.Update();
    w.recorder.Stop();
    TIM_gull_FrameTimeUs = frameUs;
}

/// A rewind was started through the rewind manager (its length is set at a start).
bool RewindStarted(const HeroWorld& w)
{
    return objectstest::VcrOf(w).Get(encounters::vcr::mf_RewindLength) == 10.0f;
}

float Stored()
{
    return AI_EvalFunc_EVEPlayerGetTimeFraction_C() * 9.0f;
}

/// A hero with (tanks) power tanks, killed by a trap (by default one of type
/// 4 taking 500), with seconds stored.
std::unique_ptr<HeroWorld> Dead(bool tanks, float stored, int32_t trap = 4)
{
    auto w = std::make_unique<HeroWorld>(DeathModel());
    w->room = {HeroWorld::Floor()};
    w->wordObjects.push_back(enemytest::ActorManagerWordObject());
    w->wordObjects.push_back(enemytest::FightManagerWordObject());
    flowtest::AddMenus(*w);
    objectstest::AddManagers(*w);
    w->Load();
    enemytest::StartActorManager(w->Other(enemytest::kActorManagerKey));
    w->Frame();
    // The hero's start raised the rewind manager's no-rewind window, which
    // empties the stored time while it lasts: it runs out before recording.
    for (int i = 0; i < 20; ++i) w->Frame();
    EXPECT_EQ(objectstest::VcrOf(*w).Get(encounters::vcr::mf_AvailableTime), 0.0f);
    EXPECT_EQ(enemytest::ListedBy(w->Other(enemytest::kActorManagerKey), 0), std::vector<OBJ_tdst_GameObject*>{w->hero});
    if (tanks)
    {
        Message(*w, 7, 2);
        Message(*w, 7, 3);
    }
    Record(*w, stored);
    Message(*w, 1, 1 | trap << 4, 500.0f);
    EXPECT_EQ(w->Vars().Get(i_State), 21);
    return w;
}

TEST(HeroDeath, WithoutATankTheRewindPressDoesNothingAndStoredTimeDrainsTenTimesFaster)
{
    for (bool tanks : {true, false})
    {
        auto w = Dead(tanks, 5.0f);
        ASSERT_EQ(w->Vars().Get(i_PowerTanks), tanks ? 4 : 0);
        const float before = Stored();
        w->Frame(0.1f);
        EXPECT_NEAR(before - Stored(), tanks ? 0.1f : 1.0f, 0.01f) << tanks;
        w->pad.Button(4, true);
        w->Frame(kFrame);
        w->pad.Button(4, false);
        EXPECT_EQ(RewindStarted(*w), tanks) << tanks;
        EXPECT_EQ(w->Vars().Get(i_PowerTanks), tanks ? 3 : 0) << tanks;
        w->pad.Release();
    }
}

/// The death's sounds played by the game's sound on a loopback output.
class HeroDeathSounds : public herotest::ToneRoad
{
protected:
    void TearDown() override
    {
        SND_gi_SoundAllowed = m_Allowed;
        herotest::ToneRoad::TearDown();
    }
    const int m_Allowed = SND_gi_SoundAllowed;
};

TEST_F(HeroDeathSounds, TheRewindSoundPlaysEvenWithEffectsOff)
{
    constexpr uint32_t kRewindSound = 0xf00f0011u;
    StartTones({kRewindSound});
    for (bool tanks : {true, false})
    {
        auto w = Dead(tanks, 5.0f);
        w->Frame(0.1f);
        SND_gi_SoundAllowed = 0;
        const herotest::Started started;
        w->pad.Button(4, true);
        w->Frame(kFrame);
        SND_gi_SoundAllowed = m_Allowed;
        ASSERT_EQ(RewindStarted(*w), tanks) << tanks;
        EXPECT_EQ(started.Count(), tanks ? 1u : 0u) << tanks;
    }
}

TEST(HeroDeath, ARewindPressOlderThanAThirdOfASecondIsIgnored)
{
    for (float age : {0.3f, 0.36f})
    {
        auto w = Dead(true, 5.0f);
        // The rewind is refused at the press (a window has emptied the stored
        // time) and accepted afterwards (time is stored again).
        VCR_Manager_fnv_RaiseAvailableTime(w->Other(objectstest::kVcrKey), 0.01f);
        ASSERT_EQ(Stored(), 0.0f);
        w->pad.Button(4, true);
        w->Frame(kFrame);
        // The Global keeps the time of every press of the frame, asked or not
        // (the refused hero did not ask).
        float pressed = 0.0f;
        Global_fn_fGetButtonPressTime(w->Other(enemytest::kGlobalKey), &pressed, 0, 4);
        ASSERT_EQ(pressed, AI_EvalFunc_TIMEGet_C());
        w->pad.Button(4, false);
        ASSERT_FALSE(RewindStarted(*w)) << "refused";
        Record(*w, 2.0f);
        w->Frame(age);
        EXPECT_EQ(w->Vars().Get(i_PowerTanks), age < 0.35f ? 3 : 4) << age;
        w->pad.Release();
    }
}

TEST(HeroDeath, WithTheStoredTimeUsedUpTheMenuOpensOneSecondAfterTheFallEnds)
{
    // The trap of type 12 starts the fall to death (2101).
    auto w = Dead(false, 0.0f, 12);
    Vars v = w->Vars();
    ASSERT_EQ(v.Get(i_SubState), 2104);
    EXPECT_TRUE(enemytest::ListedBy(w->Other(enemytest::kActorManagerKey), 0).empty()) << "the dead hero leaves the list";
    // Not at 0.9 s; at 1.1 s (a sum landing on 1.0 exactly may round either way).
    const flow::MenusVars& menu = *flowtest::MenusIn(*w);
    w->Frame(0.9f);
    EXPECT_EQ(menu.b_MenuOn, 0);
    EXPECT_EQ(AI_gi_PauseCount, 0);
    w->Frame(0.2f);
    EXPECT_EQ(menu.b_MenuOn, 1) << "the menu opened";
    EXPECT_EQ(menu.b_OpenedByScript, 1);
    EXPECT_EQ(AI_gi_PauseCount, 1) << "the game paused";
    EXPECT_EQ(Slot2(*w), 0u) << "the death behaviour ends";
}

TEST(HeroDeath, TheDyingActionPlaysUntilItsEnd)
{
    auto w = Dead(false, 5.0f);
    Vars v = w->Vars();
    EXPECT_EQ(v.Get(i_SubState), 2102);
    EXPECT_EQ(v.Get(i_Life), 0);
    EXPECT_EQ(v.Get(mf_DeathDelay), 4.0f);
    EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(w->hero), 393);
    EXPECT_EQ(Slot2(*w), 0xbb000017u);
    EXPECT_EQ(encounters::fight::Vars(AI_InstanceOfObject(w->Other(enemytest::kFightManagerKey))).Get(
                  encounters::fight::b_EndRequested),
              1)
        << "the hero's death asks the game flow to end the fight";
    // The dying action (600 frames) has not ended: still dying.
    w->Frame(kFrame);
    EXPECT_EQ(v.Get(i_SubState), 2102);
}
}  // namespace
