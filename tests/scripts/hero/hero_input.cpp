// The hero's input on a kit-built hero driven by a scripted pad: the button
// and direction tests, the stick variables and their angle through the
// camera of view 0, the refill sequences, the test keys and the time powers
// of the input track.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>

#include "ai/AIhandles.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFsfx.h"
#include "ai/functions/AIFsound.h"
#include "ai/functions/AIFtime.h"
#include "ai/functions/AIFview.h"
#include "anim/TIMErecorder.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/Sound/SNDinterface.h"
#include "engine/Sound/SNDmusic.h"
#include "scripts/support/ObjectsWorld.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/flow/FLWmenusVars.h"
#include "scripts/support/EnemyWorld.h"
#include "scripts/support/FlowGlobal.h"
#include "scripts/support/HeroWorld.h"
#include "hero_tone_bank.h"

using namespace hero;
using herotest::HeroWorld;

namespace
{
using InputWords = std::map<uint32_t, uint32_t>;
using herotest::kNoKey;
constexpr uint32_t kInputGameStateKey = 0xcc00008eu, kGameStateModelKey = 0x3d00b005u;
constexpr uint32_t kAbilityOffset = 172, kDebugFlagOffset = 216, kLevelKeyOffset = 296;
using herotest::kFrame;

/// A loaded, activated hero with the player's control, after its first
/// frame; gameState holds words of the game-state object.
/// managers: the interactive-object registry and the rewind manager are there;
/// menus: the Menus object is there.
std::unique_ptr<HeroWorld> Hero(InputWords gameState = {}, bool managers = false, bool menus = false)
{
    auto w = std::make_unique<HeroWorld>();
    if (managers) objectstest::AddManagers(*w);
    // With the menus the game state is the universe, the global instance.
    if (menus)
        flowtest::AddMenus(*w, gameState);
    else if (!gameState.empty())
        w->wordObjects.push_back({kInputGameStateKey, kGameStateModelKey, gameState});
    w->wordObjects.push_back(enemytest::FightManagerWordObject());
    w->model.initWords[mb_Active.offset] = 1;
    w->model.initWords[mb_InputEnabled.offset] = 1;
    w->model.initWords[mk_FactoryKey.offset] = kNoKey;
    w->Load();
    w->Frame();
    return w;
}

void Frames(HeroWorld& w, int n)
{
    for (int i = 0; i < n; ++i) w.Frame(kFrame);
}

/// One frame with the action pressed, one with it let go.
void Tap(HeroWorld& w, int32_t action)
{
    w.pad.Button(action, true);
    w.Frame(kFrame);
    w.pad.Button(action, false);
    w.Frame(kFrame);
}

/// A camera object in view 0 with the sight and up given, removed at the end.
class ViewCamera
{
public:
    ViewCamera() : m_Object(OBJ_GameObject_Create(0))
    {
        Look({0, -1, 0}, {0, 0, 1});
        AI_EvalFunc_VIEWSetCamera_C(m_Object, 0);
    }
    ~ViewCamera()
    {
        AI_EvalFunc_VIEWSetCamera_C(nullptr, 0);
        OBJ_GameObject_Remove(m_Object, false);
    }
    void Look(const MATH_tdst_Vector& sight, const MATH_tdst_Vector& up)
    {
        AI_EvalFunc_OBJSetSightUp_C(m_Object, &sight, &up);
    }

private:
    OBJ_tdst_GameObject* m_Object;
};

/// The stick vector of the pad for an angle of the hero's turn (0 forward,
/// positive to the right) with an identity camera.
void Push(HeroWorld& w, float angle, float length = 1.0f)
{
    w.pad.Stick(length * std::sin(angle), length * std::cos(angle));
}

// ---------------------------------------------------------------- button and direction tests

TEST(HeroInputTests, EveryTestAnswersZeroWithoutControlAndHeldReads255)
{
    auto w = Hero();
    ViewCamera camera;
    w->pad.Button(3, true);
    Push(*w, 0);
    w->Frame(kFrame);
    struct Case
    {
        const char* name;
        std::function<int32_t(OBJ_tdst_GameObject*)> test;
        int32_t withControl;
    };
    const Case cases[] = {
        {"IsActionDown", [](auto* h) { int32_t o; Kaelor_fnb_IsActionDown(h, &o, 0, 3); return o; }, 255},
        {"IsActionJustPressed", [](auto* h) { int32_t o; Kaelor_fnb_IsActionJustPressed(h, &o, 0, 3); return o; }, 1},
        {"WasActionPressedWithin",
         [](auto* h) { int32_t o; Kaelor_fnb_WasActionPressedWithin(h, &o, 0, 3, 0.2f); return o; }, 1},
        {"IsInputDir any", [](auto* h) { int32_t o; Kaelor_fnb_IsInputDir(h, &o, 5); return o; }, 1},
        {"TestStickTurn", [](auto* h) { int32_t o; Kaelor_fnb_TestStickTurn(h, &o, 0.5f, 0.25f, 0); return o; }, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(c.test(w->hero), c.withControl) << c.name << " with control";
    Kaelor_fnv_EnableControls(w->hero, 0);
    for (const Case& c : cases)
    {
        if (std::string(c.name) == "TestStickTurn") continue;  // reads the stick variables, cleared next frame
        EXPECT_EQ(c.test(w->hero), 0) << c.name << " without control";
    }
    // The stick variables are cleared on the next frame without control.
    w->Frame(kFrame);
    int32_t turn = -1;
    Kaelor_fnb_TestStickTurn(w->hero, &turn, 0.5f, 0.25f, 0);
    EXPECT_EQ(turn, 0);
    EXPECT_EQ(w->Vars().Get(mf_StickMagnitudeRaw), 0.0f);
}

TEST(HeroInputTests, ControlGivenBackClearsTheInputState)
{
    auto w = Hero();
    ViewCamera camera;
    Push(*w, 1.0f);
    Frames(*w, 3);
    ASSERT_GT(w->Vars().Get(f_StickNorm), 0.9f);
    w->Vars().Set(f_StickAngleScale, 0.0f);
    Kaelor_fnv_EnableControls(w->hero, 1);
    Vars v = w->Vars();
    EXPECT_EQ(v.Get(f_StickNorm), 0.0f);
    EXPECT_EQ(v.Get(i_StickDir), 0);
    EXPECT_EQ(v.Get(f_StickAngleScale), 1.0f);
    EXPECT_FLOAT_EQ(v.Get(f_InputResetTime), AI_EvalFunc_TIMEGet_C());
}

// ---------------------------------------------------------------- stick

TEST(HeroStick, RawIsNormalisedAndTheSmoothedStickFallsBackGradually)
{
    auto w = Hero();
    ViewCamera camera;
    w->pad.Stick(1.0f, 0.9f);
    w->Frame(kFrame);
    Vars v = w->Vars();
    EXPECT_FLOAT_EQ(v.Get(mf_StickMagnitudeRaw), 1.0f);
    const MATH_tdst_Vector raw = v.Get(mv_StickRaw);
    EXPECT_NEAR(std::hypot(raw.x, raw.y), 1.0f, 1e-5f);
    EXPECT_LT(raw.x, 0.0f) << "the stick is negated";
    EXPECT_FLOAT_EQ(v.Get(mf_StickMagnitude), 1.0f) << "pushed further: both at once";
    w->pad.Stick(0, 0);
    float before = v.Get(mf_StickMagnitude);
    for (int i = 0; i < 4; ++i)
    {
        w->Frame(kFrame);
        EXPECT_EQ(v.Get(mf_StickMagnitudeRaw), 0.0f) << "frame " << i;
        const float now = v.Get(mf_StickMagnitude);
        EXPECT_GT(now, 0.0f) << "frame " << i;
        EXPECT_LT(now, before) << "frame " << i;
        before = now;
    }
    EXPECT_EQ(v.Get(mi_StickSector), 0);
    EXPECT_GT(v.Get(mf_StickReleaseTime), 0.0f);
}

TEST(HeroStick, SectorsFollowTheTurnAndRecordTheirChanges)
{
    auto w = Hero();
    ViewCamera camera;
    // The pad's angle is taken from the back direction to the stick, the
    // hero's from the stick to the sight: left and right swap.
    struct Case
    {
        float angle;
        int32_t sector, padSector;
    };
    const Case cases[] = {{0.0f, 1, 1}, {1.5f, 4, 3}, {3.0f, 2, 2}, {-1.5f, 3, 4}, {0.2f, 1, 1}};
    int32_t previous = w->Vars().Get(mi_StickSector);
    for (const Case& c : cases)
    {
        Push(*w, c.angle);
        Frames(*w, 2);
        Vars v = w->Vars();
        EXPECT_EQ(v.Get(mi_StickSector), c.sector) << "angle " << c.angle;
        EXPECT_NEAR(v.Get(mf_StickRelAngle), c.angle, 0.01f) << "angle " << c.angle;
        EXPECT_EQ(v.Get(mi_LastStickSector), c.sector);
        EXPECT_EQ(v.Get(mi_PrevStickSector), previous) << "angle " << c.angle;
        EXPECT_EQ(v.Get(mi_StickPadSector), c.padSector) << "angle " << c.angle;
        previous = c.sector;
    }
    w->pad.Stick(0.1f, 0.1f);
    w->Frame(kFrame);
    EXPECT_EQ(w->Vars().Get(mi_StickSector), 0) << "at rest";
}

TEST(HeroStick, ACameraCutHoldsTheAngleUntilTheStickMoves)
{
    auto w = Hero();
    ViewCamera camera;
    w->Frame(kFrame);  // at rest: the camera's vectors are taken
    Push(*w, 0.5f);
    Frames(*w, 40);
    Vars v = w->Vars();
    const float angle = v.Get(mf_StickRelAngle);
    ASSERT_NEAR(angle, 0.5f, 0.01f);
    camera.Look({1, 0, 0}, {0, 0, 1});
    w->Frame(kFrame);
    // Both angles share the one cache: the raw reads the smoothed stick's.
    EXPECT_NEAR(v.Get(mf_StickRelAngle), angle, 1e-5f) << "held through the cut";
    EXPECT_EQ(v.Get(b_StickAngleHeld), 1);
    EXPECT_EQ(v.Get(mf_TurnRamp), 0.0f);
    Frames(*w, 3);
    EXPECT_NEAR(v.Get(mf_StickRelAngle), angle, 1e-5f) << "the stick stays";
    Push(*w, 0.0f);
    w->Frame(kFrame);
    EXPECT_EQ(v.Get(b_StickAngleHeld), 0);
    EXPECT_NEAR(v.Get(mf_StickRelAngle), -1.5708f, 0.01f) << "fresh angle in the new camera";
}

TEST(HeroStick, ACutRightAfterAResetIsNotHeldAndPitchIsTakenOut)
{
    auto w = Hero();
    ViewCamera camera;
    w->Frame(kFrame);  // at rest: the camera's vectors are taken
    Push(*w, 0.0f);
    Frames(*w, 40);
    Kaelor_fnv_EnableControls(w->hero, 1);
    camera.Look({1, 0, 0}, {0, 0, 1});
    Frames(*w, 2);
    Vars v = w->Vars();
    EXPECT_EQ(v.Get(b_StickAngleHeld), 0);
    EXPECT_NEAR(v.Get(mf_StickRelAngle), -1.5708f, 0.01f);
    // A camera pitched down onto the ground with the hero's heading.
    Kaelor_fnv_EnableControls(w->hero, 1);
    const float c = std::sqrt(0.5f);
    camera.Look({0, -c, -c}, {0, -c, c});
    Frames(*w, 2);
    EXPECT_NEAR(v.Get(mf_StickRelAngle), 0.0f, 1e-4f);
}

TEST(HeroStick, WithoutACameraTheAngleIsZeroAndTheReferencesStay)
{
    auto w = Hero();
    w->Vars().Set(mv_CameraSide, {0.5f, 0.25f, 0});
    Push(*w, 1.0f);
    Frames(*w, 2);
    Vars v = w->Vars();
    EXPECT_GT(v.Get(mf_StickMagnitudeRaw), 0.9f);
    EXPECT_EQ(v.Get(mf_StickRelAngle), 0.0f);
    EXPECT_EQ(v.Get(mv_CameraSide).x, 0.5f);
}

// ---------------------------------------------------------------- sequences and test keys

TEST(HeroSequences, AWrongButtonBreaksOnlyItsSequenceAndACompleteOneRefills)
{
    auto w = Hero({{kDebugFlagOffset, 1}});
    ViewCamera camera;
    Tap(*w, 14);  // test key: life 100 -> 85
    ASSERT_EQ(w->Vars().Get(mi_Life), 85);
    w->pad.Button(11, true);
    Frames(*w, 40);  // the press of 11 breaks every sequence until the window passes
    Tap(*w, 0);
    Vars v = w->Vars();
    const int32_t afterFirst[5] = {1, -1, 1, -1, -1};
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(v.Get(ai_SeqProgress[i]), afterFirst[i]) << "sequence " << i;
    for (int32_t b : {1, 2}) Tap(*w, b);
    EXPECT_EQ(v.Get(ai_SeqProgress[0]), 3);
    EXPECT_EQ(v.Get(ai_SeqProgress[2]), -1);
    Tap(*w, 3);
    EXPECT_EQ(v.Get(mi_Life), 100) << "sequence 0 refills life";
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(v.Get(ai_SeqProgress[i]), 0);
}

TEST(HeroSequences, TwoButtonsInOneFrameCountAsTheLastListedAndNothingWithout11)
{
    auto w = Hero();
    ViewCamera camera;
    Frames(*w, 40);
    w->pad.Button(0, true);
    w->pad.Button(3, true);
    w->Frame(kFrame);
    EXPECT_EQ(w->Vars().Get(ai_SeqProgress[1]), 0) << "11 not held";
    w->pad.Release();
    w->pad.Button(11, true);
    Frames(*w, 40);
    w->pad.Button(0, true);
    w->pad.Button(3, true);
    w->Frame(kFrame);
    Vars v = w->Vars();
    EXPECT_EQ(v.Get(ai_SeqProgress[1]), 1) << "3 counts";
    EXPECT_EQ(v.Get(ai_SeqProgress[0]), -1);
}

TEST(HeroTestKeys, LifeKeysKeepLifeBetweenFiveAndItsMaximum)
{
    auto w = Hero({{kDebugFlagOffset, 1}});
    struct Case
    {
        int32_t life, key, expected;
    };
    const Case cases[] = {{12, 14, 5}, {3, 14, 5}, {40, 14, 25}, {95, 12, 100}, {50, 12, 65}};
    for (const Case& c : cases)
    {
        w->Vars().Set(mi_Life, c.life);
        Tap(*w, c.key);
        EXPECT_EQ(w->Vars().Get(mi_Life), c.expected) << "life " << c.life << " key " << c.key;
    }
    w->pad.Button(7, true);
    w->Vars().Set(mi_Life, 50);
    Tap(*w, 14);
    EXPECT_EQ(w->Vars().Get(mi_Life), 50) << "input 7 held";
}

TEST(HeroTestKeys, TheDebugPauseInputOpensTheMenuOnlyWithTheDebugFlag)
{
    for (uint32_t debug : {0u, 1u})
    {
        SCOPED_TRACE(debug);
        auto w = Hero({{kDebugFlagOffset, debug}}, false, true);
        const flow::MenusVars& menu = *flowtest::MenusIn(*w);
        Tap(*w, 8);
        EXPECT_EQ(menu.b_MenuOn, int32_t(debug)) << "the menu opened";
        EXPECT_EQ(menu.b_OpenedByScript, int32_t(debug));
        EXPECT_EQ(AI_gi_PauseCount, int32_t(debug)) << "the game paused";
    }
}

TEST(HeroTestKeys, NothingWithoutTheDebugFlag)
{
    auto w = Hero();
    w->Vars().Set(mi_Life, 50);
    Tap(*w, 14);
    EXPECT_EQ(w->Vars().Get(mi_Life), 50);
}

// ---------------------------------------------------------------- powers

/// A hero with the power ability whose time recorder holds history (as
/// after some seconds of play).
struct PowerHero
{
    /// managers: the rewind manager is there (its window of the hero's
    /// start has run out before the history is given).
    explicit PowerHero(InputWords gameState = {}, bool managers = false)
    {
        gameState[kAbilityOffset] = 1;
        w = Hero(gameState, managers);
        Frames(*w, 40);
        w->recorder.SetHistory(CTimeRecorder::MaxHistory / 2);
    }
    /// A rewind was started through the rewind manager (its length is set at a start).
    bool RewindStarted() const
    {
        return objectstest::VcrOf(*w).Get(encounters::vcr::mf_RewindLength) == 10.0f;
    }
    Vars V() { return w->Vars(); }
    std::unique_ptr<HeroWorld> w;
};

TEST(HeroPowers, ATapStartsSlowMotionForTwoUnitsAndItsReleaseEndsIt)
{
    PowerHero p;
    ASSERT_EQ(p.V().Get(mb_PowerAbility), 1);
    p.V().Set(mi_PowerUnits, 1);
    Tap(*p.w, 4);
    EXPECT_EQ(p.V().Get(mb_SlowMotion), 0) << "one unit: failure only";
    EXPECT_EQ(p.V().Get(mi_PowerUnits), 1);
    p.V().Set(mi_PowerUnits, 3);
    Tap(*p.w, 4);
    Vars v = p.V();
    ASSERT_EQ(v.Get(mb_SlowMotion), 1);
    EXPECT_EQ(v.Get(mi_PowerUnits), 1);
    EXPECT_EQ(Fight_Manager_fnb_IsHeroSlowMotion(p.w->Other(enemytest::kFightManagerKey)), 1);
    const int32_t effect = v.Get(mi_SlowMotionEffect);
    if (effect >= 0)
    {
        EXPECT_EQ(AI_EvalFunc_SFXGetInt_C(p.w->hero, effect, 26100), 1);
    }
    float scale = v.Get(mf_TimeScale);
    EXPECT_LE(scale, 0.99f);
    for (int i = 0; i < 60; ++i)
    {
        p.w->Frame(kFrame);
        EXPECT_LE(v.Get(mf_TimeScale), scale) << "frame " << i;
        EXPECT_GE(v.Get(mf_TimeScale), 0.4f);
        scale = v.Get(mf_TimeScale);
    }
    EXPECT_EQ(scale, 0.4f);
    // A second press and release ends it; the scale climbs back.
    Tap(*p.w, 4);
    EXPECT_EQ(v.Get(mb_SlowMotion), 0);
    EXPECT_EQ(v.Get(mi_SlowMotionEffect), -1);
    Frames(*p.w, 60);
    EXPECT_EQ(v.Get(mf_TimeScale), 1.0f);
}

TEST(HeroPowers, SlowMotionEndsAfterTenSecondsAndARefusedRewindKeepsIt)
{
    PowerHero p;
    p.V().Set(mi_PowerUnits, 2);
    p.V().Set(mi_RewindCharges, 1);
    Tap(*p.w, 4);
    Vars v = p.V();
    ASSERT_EQ(v.Get(mb_SlowMotion), 1);
    // A hold for a rewind the VCR manager refuses (there is none: the
    // refusal is that of a missing manager, which is reported).
    enemytest::LogCapture log;
    p.w->pad.Button(4, true);
    Frames(*p.w, 30);
    EXPECT_GE(log.Count("VCR_Manager_fnb_StartRewind: no object of key 0x0a000411"), 1u) << "asked";
    EXPECT_EQ(v.Get(mb_SlowMotion), 1);
    EXPECT_EQ(v.Get(mi_RewindCharges), 1);
    Frames(*p.w, 700);
    EXPECT_EQ(v.Get(mb_SlowMotion), 0) << "10 s";
}

TEST(HeroPowers, AHoldWithoutChargeOnlyFailsAndAcceptedRewindSpendsOne)
{
    PowerHero p({}, true);
    p.V().Set(mi_RewindCharges, 0);
    p.w->pad.Button(4, true);
    Frames(*p.w, 30);
    EXPECT_FALSE(p.RewindStarted()) << "not asked: with time stored it would start";
    p.w->pad.Release();
    Frames(*p.w, 2);
    p.V().Set(mi_RewindCharges, 2);
    p.w->pad.Button(4, true);
    Frames(*p.w, 30);
    EXPECT_TRUE(p.RewindStarted());
    EXPECT_EQ(p.w->recorder.GetState(), CTimeRecorder::Rewinding);
    EXPECT_EQ(p.V().Get(mi_RewindCharges), 1);
}

TEST(HeroPowers, TheFourLevelsAndTheFightManagersSlowMotionBlockBoth)
{
    for (uint32_t level : {0x0f005364u, 0x0f005363u, 0x0b0044c9u, 0x0e00016cu, 0u})
    {
        PowerHero p(InputWords{{kLevelKeyOffset, level}}, true);
        p.V().Set(mi_PowerUnits, 4);
        p.V().Set(mi_RewindCharges, 2);
        if (level == 0) Fight_Manager_fnv_SetSlowMotion(p.w->Other(enemytest::kFightManagerKey), p.w->caster, 1);
        Tap(*p.w, 4);
        p.w->pad.Button(4, true);
        Frames(*p.w, 30);
        EXPECT_EQ(p.V().Get(mb_SlowMotion), 0) << std::hex << level;
        EXPECT_FALSE(p.RewindStarted()) << std::hex << level;
    }
}
}  // namespace

// ---------------------------------------------------------------- sounds
// The input track's sounds through the game's sound started on a loopback
// output: the time powers' sounds on the hero in the effects category and
// the music cue of a completed refill sequence.

namespace heroinputsounds
{
constexpr uint32_t kRewindSound = 0xf00f0011u, kSlowStartA = 0xf0030005u, kSlowStartB = 0xf00e0008u,
                   kSlowEnd = 0xf00e0009u, kCueA = 0xf00701bbu, kCueB = 0xf00701b9u;
constexpr uint32_t kInputGameStateKey = 0xcc00008eu, kGameStateModelKey = 0x3d00b005u;
constexpr uint32_t kAbilityOffset = 172, kDebugFlagOffset = 216;
constexpr int32_t kEffects = 2, kPowerInput = 4;
using herotest::kFrame;

class HeroInputSounds : public herotest::ToneRoad
{
protected:
    void SetUp() override { StartTones({kRewindSound, kSlowStartA, kSlowStartB, kSlowEnd, kCueA, kCueB}); }

    /// An active hero with the power ability (and the words of the game
    /// state given) whose time recorder holds history, after some frames.
    /// managers: the rewind manager is there (its window of the hero's
    /// start runs out before the history is given).
    HeroWorld& Load(std::map<uint32_t, uint32_t> gameState = {}, bool managers = false)
    {
        gameState[kAbilityOffset] = 1;
        world = std::make_unique<HeroWorld>();
        if (managers) objectstest::AddManagers(*world);
        world->wordObjects.push_back({kInputGameStateKey, kGameStateModelKey, gameState});
        world->model.initWords[mb_Active.offset] = 1;
        world->model.initWords[mb_InputEnabled.offset] = 1;
        world->model.initWords[mk_FactoryKey.offset] = herotest::kNoKey;
        world->Load();
        Frames(40);
        world->recorder.SetHistory(CTimeRecorder::MaxHistory / 2);
        return *world;
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i) world->Frame(kFrame);
    }
    void Tap(int32_t action)
    {
        world->pad.Button(action, true);
        world->Frame(kFrame);
        world->pad.Button(action, false);
        world->Frame(kFrame);
    }
};

TEST_F(HeroInputSounds, SlowMotionPlaysItsTwoStartSoundsAndItsEndSound)
{
    Load();
    Vars v = world->Vars();
    v.Set(mi_PowerUnits, 3);
    const Heard start = Listen([&] { Tap(kPowerInput); });
    ASSERT_EQ(v.Get(mb_SlowMotion), 1);
    EXPECT_EQ(start.count, 2u);
    EXPECT_EQ(start.last, kSlowStartB) << std::hex << start.last;
    const Heard end = Listen([&] { Tap(kPowerInput); });
    ASSERT_EQ(v.Get(mb_SlowMotion), 0);
    EXPECT_EQ(end.count, 1u);
    EXPECT_EQ(end.last, kSlowEnd) << std::hex << end.last;
}

TEST_F(HeroInputSounds, AnAcceptedRewindPlaysTheRewindSoundForced)
{
    // Forced: it plays, and it is not kept among the sounds a rewind
    // replays (an effect played unforced is).
    Load({}, true);
    Vars v = world->Vars();
    v.Set(mi_RewindCharges, 2);
    const Heard unforced = Listen([&] { AI_EvalFunc_SNDPlay_C(world->hero, kEffects, int32_t(kSlowEnd)); });
    ASSERT_EQ(unforced.count, 1u);
    ASSERT_EQ(unforced.last, kSlowEnd);
    const Heard h = Listen([&] {
        world->pad.Button(kPowerInput, true);
        Frames(30);
        world->pad.Release();
    });
    ASSERT_EQ(v.Get(mi_RewindCharges), 1);
    EXPECT_EQ(h.count, 0u);
    EXPECT_EQ(uint32_t(SND_GetCategoryEventId(kEffects)), kRewindSound) << std::hex << SND_GetCategoryEventId(kEffects);
}

TEST_F(HeroInputSounds, ACompletedRefillSequencePlaysAMusicCueAsTheOverride)
{
    Load({{kDebugFlagOffset, 1}});
    CMusicManager* music = CMusicManager::GetInstance();
    ASSERT_EQ(music->GetOverrideInstance(), -1);
    Tap(14);  // test key: life 100 -> 85, so the refill applies
    ASSERT_EQ(world->Vars().Get(mi_Life), 85);
    world->pad.Button(11, true);
    Frames(40);
    for (int32_t b : {0, 1, 2, 3}) Tap(b);
    world->pad.Release();
    ASSERT_EQ(world->Vars().Get(mi_Life), 100) << "sequence 0 refills life";
    EXPECT_NE(music->GetOverrideInstance(), -1);
    const uint32_t cue = uint32_t(SND_GetCategoryEventId(0));
    EXPECT_TRUE(cue == kCueA || cue == kCueB) << std::hex << cue;
}
}  // namespace heroinputsounds
