// The hero in the air in a kit room: the take-off (its turn, the launch when
// the take-off action ends, the jump counter), the top of the jump, the
// fall out of the world, the wall kick's arming ray and the random hop of a
// hero stuck in a falling action.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "engine/WORld/WORworld.h"
#include "scripts/enemies/actors/ActorManagerProcs.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/support/HeroCompanion.h"
#include "scripts/flow/FLWmenus.h"
#include "scripts/flow/FLWmenusVars.h"
#include "scripts/support/EnemyWorld.h"
#include "scripts/support/FlowGlobal.h"
#include "scripts/support/HeroWorld.h"

using namespace hero;
using herotest::HeroWorld;
using herotest::Slot2;

namespace
{
using Box = HeroWorld::RoomBox;
using herotest::kNoKey;
using herotest::kFrame;
constexpr int32_t kAirTakeOff = 48, kFall = 59;

contentkit::HeroModel AirModel()
{
    contentkit::HeroModel m;
    m.functionKeys.push_back(0xbb000016u);
    m.functionKeys.push_back(0xbb000028u);
    m.actions = {{0}, {1}, {kAirTakeOff, 6, 0, 0, false}, {kFall}, {69}, {222}, {523}, {524}};
    m.freeRoot = true;
    m.initWords[mb_Active.offset] = 1;
    m.initWords[mb_InputEnabled.offset] = 1;
    m.initWords[mk_FactoryKey.offset] = kNoKey;
    return m;
}

constexpr uint32_t kCompanionKey = 0xcc000440u, kCompanionModel = 0x33000440u;

/// The air model with both attack buffer slots free (-1).
contentkit::HeroModel FreeBufferModel()
{
    contentkit::HeroModel m = AirModel();
    m.initWords[ai_AttackBuffer[0].offset] = m.initWords[ai_AttackBuffer[1].offset] = 0xFFFFFFFFu;
    return m;
}

std::unique_ptr<HeroWorld> InRoom(std::vector<Box> room, bool companion = false,
                                  const contentkit::HeroModel& model = AirModel(), bool actorManager = false)
{
    auto w = std::make_unique<HeroWorld>(model);
    w->room = std::move(room);
    if (companion) w->wordObjects.push_back({kCompanionKey, kCompanionModel, {}});
    if (actorManager) w->wordObjects.push_back(enemytest::ActorManagerWordObject());
    flowtest::AddMenus(*w);
    w->Load();
    if (actorManager) enemytest::StartActorManager(w->Other(enemytest::kActorManagerKey));
    w->Frame();
    w->Frame(0.6f);
    return w;
}

/// One frame as the game runs it: the animation step, the AI pass, the
/// collision pass.
void Step(HeroWorld& w, float seconds = kFrame)
{
    w.Animate();
    w.Frame(seconds);
    w.Collide();
}

void Place(HeroWorld& w, const MATH_tdst_Vector& at)
{
    AI_EvalFunc_OBJSetPos_C(w.hero, &at);
}

/// A jump in the take-off action 48 (set plainly: nothing follows it).
void Jump(HeroWorld& w, int32_t flags = 2)
{
    Kaelor_fn_TransitionToAir(w.hero, kAirTakeOff, 1, 0, -2, 0, 0, flags);
}

TEST(HeroTakeOff, TheTakeOffLaunchesAndTheFifthQuickJumpAfterTheFirstTellsTheCompanionOnce)
{
    auto w = InRoom({}, true);
    ASSERT_NE(w->Other(kCompanionKey), nullptr);
    herotest::Companion companion(w->Other(kCompanionKey), w->hero);
    Place(*w, {0, 0, 5});
    Step(*w, 2.1f);  // the last jump long past
    int launched = 0;
    for (int jump = 1; jump <= 6; ++jump)
    {
        companion.Forget();
        Jump(*w);
        ASSERT_EQ(w->Vars().Get(i_SubState), 1041) << jump;
        ASSERT_EQ(Slot2(*w), 0xbb000028u) << jump;
        for (int i = 0; i < 30 && Slot2(*w) == 0xbb000028u; ++i) Step(*w);
        ASSERT_EQ(Slot2(*w), 0xbb000016u) << jump << ": launched";
        ++launched;
        EXPECT_EQ(w->Vars().Get(i_SubState), 1042) << jump;
        // The fifth jump after the first (each under 2 s apart) tells the companion once.
        EXPECT_EQ(companion.Told(333), jump == 6 ? 1 : 0) << jump;
        EXPECT_EQ(w->Vars().Get(i_JumpCount), jump == 6 ? 0 : jump - 1) << jump;
    }
    EXPECT_EQ(launched, 6);
    // After 2 s the count starts over.
    Step(*w, 2.1f);
    Jump(*w);
    for (int i = 0; i < 30 && Slot2(*w) == 0xbb000028u; ++i) Step(*w);
    EXPECT_EQ(w->Vars().Get(i_JumpCount), 0);
}

TEST(HeroTakeOff, AFallKeepsItsRecordedStartOnlyWithFlagsBitZero)
{
    auto w = InRoom({});
    Place(*w, {0, 0, 4});
    Kaelor_fn_TransitionToAir(w->hero, kFall, 0, 0, -2, 0, 0, 2);
    ASSERT_EQ(w->Vars().Get(f_FallStartZ), 4.0f);
    ASSERT_EQ(w->Vars().Get(b_FallStartKnown), 1);
    Place(*w, {0, 0, 2});
    Kaelor_fn_TransitionToAir(w->hero, kFall, 0, 0, -2, 0, 0, 1);
    EXPECT_EQ(w->Vars().Get(f_FallStartZ), 4.0f) << "kept";
    EXPECT_EQ(w->Vars().Get(b_FallStartKnown), 1) << "kept";
    Kaelor_fn_TransitionToAir(w->hero, kFall, 0, 0, -2, 0, 0, 0);
    EXPECT_EQ(w->Vars().Get(f_FallStartZ), 2.0f) << "recorded";
    EXPECT_EQ(w->Vars().Get(b_FallStartKnown), 0) << "flags bit 1 clear";
}

TEST(HeroTakeOff, AJumpFromMovementTurnsToTheStickOnlyThere)
{
    // An auto-orient edge 3 m ahead, off the sight (0, -1, 0) by 16.7 degrees.
    Box edge{{0, -3, 5}, {-2, -0.3f, -0.3f, 2, 0.3f, 0}};
    edge.lineEvents.push_back({1, 0x200, {0.9f, 0, 0}, {1.5f, 0, 0}});
    const float l = std::hypot(0.9f, 3.0f);
    for (bool fromMovement : {true, false})
    {
        auto w = InRoom({edge, HeroWorld::Floor()});
        Place(*w, {0, 0, 5});
        if (!fromMovement) Kaelor_fn_TransitionToAir(w->hero, kFall, 0, 0, -2, 0, 0, 2);
        ASSERT_EQ(Slot2(*w), fromMovement ? 0xbb000013u : 0xbb000016u);
        Jump(*w);
        const MATH_tdst_Vector wanted = w->Vars().Get(v_WantedSight);
        if (fromMovement)
        {
            EXPECT_NEAR(wanted.x, 0.9f / l, 1e-4f) << "the auto-orient edge's direction";
            EXPECT_NEAR(wanted.y, -3.0f / l, 1e-4f) << "the auto-orient edge's direction";
        }
        else EXPECT_TRUE(wanted.x == 0 && wanted.y == 0 && wanted.z == 0) << "straight";
    }
}

TEST(HeroAir, WithoutATopOfTheJumpAGroundReportIsNoLanding)
{
    const Box floor{{0, 0, 0}, {-5, -5, -0.5f, 5, 5, 0}};
    auto w = InRoom({floor});
    Place(*w, {0, 0, 0});
    // Rising (no known start): the floor under the hero does not land it.
    Kaelor_fn_TransitionToAir(w->hero, kFall, 0, 0, -2, 0, 0, 0);
    const MATH_tdst_Vector rising{0, 0, 0.5f};
    AI_EvalFunc_DYNSetSpeed_C(w->hero, &rising);
    w->Collide();
    AI_EvalFunc_DYNSetSpeed_C(w->hero, &rising);
    w->Frame(kFrame);
    EXPECT_EQ(w->Vars().Get(b_FallStartKnown), 0);
    EXPECT_EQ(w->Vars().Get(i_State), 4);
    EXPECT_EQ(w->Vars().Get(b_Landed), 0);
    // Falling, the top is noted where the hero is.
    const MATH_tdst_Vector falling{0, 0, -0.5f};
    AI_EvalFunc_DYNSetSpeed_C(w->hero, &falling);
    w->Frame(kFrame);
    EXPECT_EQ(w->Vars().Get(b_FallStartKnown), 1);
    MATH_tdst_Vector p;
    AI_EvalFunc_OBJGetPos_C(w->hero, &p);
    EXPECT_EQ(w->Vars().Get(f_FallStartZ), p.z);
}

TEST(HeroAir, BelowTheWorldThePassOpensTheMenuAndStops)
{
    // The air pass pushes the listed enemies around the hero away: an enemy
    // of a model that cannot be pushed is reported (once a load).
    const std::string unsupported = "Actor_Manager_fn_Repulse_At: AI Error: {fn_Repulse_At} Unsupported Actor.";
    enemytest::LogCapture log;
    auto w = InRoom({}, true, AirModel(), true);
    OBJ_tdst_GameObject* enemy = w->Other(kCompanionKey);
    Actor_Manager_fnv_AddActor(w->Other(enemytest::kActorManagerKey), 1, enemy);
    Place(*w, {0, 0, -200.5f});
    const MATH_tdst_Vector beside{0.5f, 0, -200.5f};
    AI_EvalFunc_OBJSetPos_C(enemy, &beside);
    Kaelor_fn_TransitionToAir(w->hero, kFall, 0, 0, -2, 0, 0, 2);
    const flow::MenusVars& menu = *flowtest::MenusIn(*w);
    Step(*w);
    EXPECT_EQ(menu.b_MenuOn, 1) << "the menu opened";
    EXPECT_EQ(AI_gi_PauseCount, 1) << "the game paused";
    // The game stands still behind the menu: paused once.
    for (int i = 0; i < 2; ++i) Step(*w);
    EXPECT_EQ(AI_gi_PauseCount, 1);
    // The player goes back to the game; a new load generation: a report of
    // the pass below would be said again.
    Menus_fnv_CloseToGame(w->Other(flow::kMenusKey));
    ASSERT_EQ(AI_gi_PauseCount, 0);
    ++WOR_gul_LoadGeneration;
    Place(*w, {0, 0, -199.5f});
    const MATH_tdst_Vector near{0.5f, 0, -199.5f};
    AI_EvalFunc_OBJSetPos_C(enemy, &near);
    Step(*w);
    EXPECT_EQ(menu.b_MenuOn, 0) << "above the world the menu stays closed";
    EXPECT_EQ(AI_gi_PauseCount, 0);
    EXPECT_EQ(log.Count(unsupported), 1u) << "only the air pass above the world pushes";
}

TEST(HeroAir, AttackPressesInTheAirFillTheTwoBufferSlotsInTurnWithTheirTimes)
{
    auto w = InRoom({}, false, FreeBufferModel());
    Place(*w, {0, 0, 50.0f});
    Kaelor_fn_TransitionToAir(w->hero, kFall, 0, 0, -2, 0, 0, 2);
    Step(*w);
    // Input 3 first; then 2 and 3 pressed together, where 2 wins; then a
    // press with both slots taken.
    const std::vector<std::vector<int32_t>> presses = {{3}, {2, 3}, {2}};
    std::vector<float> times;
    for (const auto& pressed : presses)
    {
        for (int32_t b : pressed) w->pad.Button(b, true);
        Step(*w);
        times.push_back(AI_EvalFunc_TIMEGet_C());
        for (int32_t b : pressed) w->pad.Button(b, false);
        Step(*w);
    }
    ASSERT_EQ(Slot2(*w), 0xbb000016u) << "still falling";
    Vars v = w->Vars();
    EXPECT_EQ(v.Get(ai_AttackBuffer[0]), 3);
    EXPECT_EQ(v.Get(ai_AttackBuffer[1]), 2);
    EXPECT_EQ(v.Get(maf_QueuedInputTimes[0]), times[0]);
    EXPECT_EQ(v.Get(maf_QueuedInputTimes[1]), times[1]) << "the third press is dropped";
}

TEST(HeroAir, AJumpPressArmsTheWallKickOnlyAgainstAPlainWallWithinFourMetres)
{
    const struct
    {
        const char* name;
        float distance;
        uint32_t materialFlags;
        int32_t armed, secondary;
    } cases[] = {
        {"0.9 ahead", 0.9f, 0, 1, 0},
        {"1.5 ahead", 1.5f, 0, 1, 222},
        {"material filter not 0", 0.9f, 0x10000, 0, 0},
        {"4.5 ahead", 4.5f, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        // The hero looks along -y; the wall's face is c.distance ahead.
        Box wall{{0, -c.distance - 0.1f, 0}, {-2, -0.1f, -1, 2, 0.1f, 4}};
        wall.materialFlags = c.materialFlags;
        auto w = InRoom({wall});
        Place(*w, {0, 0, 3});
        Kaelor_fn_TransitionToAir(w->hero, kFall, 0, 0, -2, 0, 0, 2);
        w->Collide();
        w->pad.Button(0, true);
        w->Frame(kFrame);
        w->pad.Button(0, false);
        EXPECT_EQ(w->Vars().Get(b_WallKickArmed), c.armed) << c.name;
        EXPECT_EQ(AI_EvalFunc_ANIGetSecondaryAction_C(w->hero) == 222 ? 222 : 0, c.secondary) << c.name;
    }
}

TEST(HeroAir, AHeroStuckInAFallAgainstAWallHopsOnItsTwentyFirstStillFrame)
{
    // The wall touches the body sphere; the hero does not move from frame to frame.
    auto w = InRoom({{{0, -0.45f, 0}, {-2, -0.1f, -1, 2, 0.1f, 4}}});
    Place(*w, {0, 0, 3});
    Kaelor_fn_TransitionToAir(w->hero, kFall, 0, 0, -2, 0, 0, 2);
    w->Collide();
    const MATH_tdst_Vector still{0, 0, 0};
    int32_t hopAt = -1;
    for (int i = 0; i < 40 && hopAt < 0; ++i)
    {
        AI_EvalFunc_DYNSetSpeed_C(w->hero, &still);
        w->Frame(kFrame);
        const MATH_tdst_Vector s = AI_EvalFunc_DYNGetSpeed_C(w->hero);
        if (s.z == 0.0f) continue;
        hopAt = w->Vars().Get(i_StuckFrames);
        EXPECT_NEAR(std::hypot(s.x, s.y), 3.0f, 1e-4f);
        EXPECT_EQ(s.z, 10.0f);
    }
    EXPECT_EQ(hopAt, 21);
}
}  // namespace
