// The companion in the air: the landing by the height of the fall and the
// fatal fall, the ledge grab by the edge's height and flags and not before
// 0.3 s of flight, hanging and going on to her target, and the fall out of
// the world that opens the game menu; what her moves and her look lack,
// logged once a load; her death's menu, her comments, her look and talk
// held by a cinematic, and her look turning the head object of her demo
// figure.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ai/AIstack.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "demo/DemoCompanion.h"
#include "engine/ENGine/ENGmain.h"
#include "pc/TIMframe.h"
#include "scripts/companion/TalweCommon.h"
#include "scripts/companion/TalweProcs.h"
#include "scripts/flow/FLWmenusVars.h"
#include "scripts/flow/FLWprocs.h"
#include "scripts/support/CompanionWorld.h"
#include "scripts/support/DemoScriptWorld.h"
#include "scripts/support/EnemyWorld.h"
#include "scripts/support/FlowGlobal.h"

namespace
{
using namespace talwe;
using companiontest::CompanionWorld;
using companiontest::V;
using herotest::HeroWorld;

/// Her flight begins as her gap jump's and drop's do, without a take-off.
void TakeToTheAir(OBJ_tdst_GameObject* c)
{
    companiontest::AsBehaviour(c, [&] { Talwe_fnv_StartAirborne(c, 20, 0, 0, -1, 0, 0); });
}

/// The top edge of a thin slab along y at x = 1.65 (0.35 in front of her
/// when she stands at x = 2 facing -x, clear of her body), at the height,
/// of the flags, facing +x.
HeroWorld::RoomBox EdgeAt(float z, uint32_t flags)
{
    HeroWorld::RoomBox b{{0, 0, 0}, {1.5f, -2, z - 0.05f, 1.65f, 2, z}};
    b.lineEvents = {herotest::Segment({1.65f, -2, z}, {1.65f, 2, z}, flags, {1, 0, 0})};
    return b;
}

TEST(CompanionAir, TheLandingFollowsTheHeightOfTheFall)
{
    const struct
    {
        float height;
        int32_t action;  // 0: no landing action
        bool dies;
    } cases[] = {{0.8f, 0, false}, {2.6f, 21, false}, {5.1f, 22, false}, {9.1f, 22, false}, {9.2f, 23, true}};
    for (const auto& k : cases)
    {
        CompanionWorld w;
        w.at = {2, 0, k.height};
        w.Load();
        TakeToTheAir(w.c);
        const Vars v = w.Vars();
        std::vector<int32_t> actions;
        for (int i = 0; i < 240 && SlotKey(w.c, 2) == track::kFlight; ++i)
        {
            w.Frame();
            actions.push_back(AI_EvalFunc_ACTGetAction_C(w.c));
        }
        ASSERT_NE(SlotKey(w.c, 2), track::kFlight) << k.height << ": landed";
        int32_t dead = -1;
        Talwe_fnb_IsDead(w.c, &dead);
        EXPECT_EQ(dead, k.dies) << k.height;
        EXPECT_NEAR(v.Get(f_FallStartZ), k.height, 0.05f) << k.height;
        const int32_t after = actions.back();
        if (k.action)
        {
            EXPECT_EQ(after, k.action) << k.height;
        }
        else
        {
            EXPECT_TRUE(after != 21 && after != 22 && after != 23 && after != 109) << k.height << ": " << after;
        }
        if (!k.dies)
        {
            EXPECT_EQ(v.Get(i_State), 1) << k.height << ": back in play";
        }
    }
}

TEST(CompanionAir, AnEdgeIsGrabbedByItsHeightAndFlags)
{
    const struct
    {
        float above;
        uint32_t flags;
        int32_t start, state, kind;  // start 0: no grab
        V target;
    } cases[] = {
        {0.1f, 0x1, 49, 3002, 1, {2.05f, 0, 0.2f}},    {1.0f, 0x1, 51, 3003, 1, {2.05f, 0, -0.75f}},
        {1.0f, 0x4, 53, 3003, 2, {1.65f, 0, -1.16f}},  {1.0f, 0x8, 53, 3003, 2, {1.65f, 0, -1.16f}},
        {1.0f, 0x8000, 53, 3003, 2, {1.65f, 0, -1.16f}}, {1.0f, 0x10000, 53, 3003, 2, {1.65f, 0, -1.16f}},
        {1.0f, 0x400, 0, 0, 0, {}},
        {-0.1f, 0x1, 0, 0, 0, {}},
    };
    for (const auto& k : cases)
    {
        CompanionWorld w;
        w.e.world.room.push_back(EdgeAt(k.above, k.flags));
        w.Load();
        w.Frame();
        Orient(w.c, {-1, 0, 0});
        int32_t grabbed = -1;
        companiontest::AsBehaviour(w.c, [&] { Talwe_fnb_TryGrabLedge(w.c, &grabbed); });
        const std::string what = std::to_string(k.above) + " above, flags " + std::to_string(k.flags);
        EXPECT_EQ(grabbed, k.start != 0) << what;
        if (!k.start) continue;
        const Vars v = w.Vars();
        EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(w.c), k.start) << what;
        EXPECT_EQ(v.Get(i_BehaviourState), k.state) << what;
        EXPECT_EQ(v.Get(i_GripKind), k.kind) << what;
        EXPECT_EQ(v.Get(i_State), 3) << what;
        const V to = v.Get(av_TransPos, 0);
        EXPECT_NEAR(to.x, k.target.x, 1e-3f) << what;
        EXPECT_NEAR(to.z, k.target.z, 1e-3f) << what;
        EXPECT_EQ(v.Get(at_TransNextTrack, 0), AI_FunctionToValue(Function(track::kHang))) << what;
    }
}

TEST(CompanionAir, NoGrabInTheFirstThirdOfASecondThenSheHangsAndGoesOn)
{
    for (float goal : {3.0f, -7.5f})
    {
        CompanionWorld w;
        w.at = {2, 0, 3};
        w.e.world.room.push_back(EdgeAt(4.0f, 0x1));
        const uint32_t target = w.AddMark({2, goal, 0});
        w.Load();
        Talwe_fnv_GoToObject(w.c, w.Object(target));
        Orient(w.c, {-1, 0, 0});
        TakeToTheAir(w.c);
        const float start = Now();
        const Vars v = w.Vars();
        while (SlotKey(w.c, 2) == track::kFlight && Now() - start < 1.0f) w.Frame();
        EXPECT_GE(Now() - start, 0.3f - 1e-4f) << "no grab before";
        EXPECT_LT(Now() - start, 0.3f + 2.5f * herotest::kFrame);
        EXPECT_EQ(v.Get(i_State), 3);
        EXPECT_EQ(v.Get(i_BehaviourState), 3003);
        // Hanging: she climbs up (the button is not awaited), then walks or
        // runs to her target by its distance.
        std::vector<int32_t> actions;
        for (int i = 0; i < 300 && SlotKey(w.c, 2) != track::kMain; ++i)
        {
            w.Frame();
            const int32_t a = AI_EvalFunc_ACTGetAction_C(w.c);
            if (actions.empty() || actions.back() != a) actions.push_back(a);
        }
        ASSERT_EQ(SlotKey(w.c, 2), track::kMain) << goal;
        const bool far = v.Get(f_DistToTarget) > 6.0f;
        EXPECT_EQ(far, goal < 0) << v.Get(f_DistToTarget);
        EXPECT_NE(std::find(actions.begin(), actions.end(), 56), actions.end()) << "the climb up";
        EXPECT_NE(std::find(actions.begin(), actions.end(), far ? 59 : 58), actions.end()) << goal;
        EXPECT_EQ(std::find(actions.begin(), actions.end(), far ? 58 : 59), actions.end()) << goal;
        EXPECT_EQ(v.Get(i_State), 1);
    }
}

TEST(CompanionAir, FallingOutOfTheWorldOpensTheMenuOnce)
{
    CompanionWorld w;
    w.at = {20, 0, -199.8f};
    flowtest::AddMenus(w.e.world);
    w.Load();
    const flow::MenusVars& menu = *flowtest::MenusIn(w.e.world);
    TakeToTheAir(w.c);
    w.Run(1.0f);
    EXPECT_EQ(menu.b_MenuOn, 1) << "the menu opened";
    EXPECT_EQ(menu.b_OpenedByScript, 1);
    EXPECT_EQ(AI_gi_PauseCount, 1) << "the game paused once";
    EXPECT_EQ(SlotKey(w.c, 2), 0u);
}
// What her uses and her look ask for and the world lacks is skipped: she
// goes on, and the lack is logged once in a load generation (a second load
// logs it again).
TEST(CompanionAir, WhatHerMovesLackIsSkippedAndLoggedOnceALoad)
{
    const struct
    {
        const char* what;
        /// Before the load; answers the key of an object it adds (0 none).
        std::function<uint32_t(CompanionWorld&)> content;
        /// Twice after the load, given that key; true when she went on
        /// without what is lacking.
        std::function<bool(CompanionWorld&, uint32_t)> play;
        const char* line;
    } cases[] = {
        {"the grip marker",
         [](CompanionWorld& w) {
             w.e.world.room.push_back(EdgeAt(1.0f, 0x1));
             return 0u;
         },
         [](CompanionWorld& w, uint32_t) {
             w.Frame();
             Orient(w.c, {-1, 0, 0});
             int32_t grabbed = 0;
             companiontest::AsBehaviour(w.c, [&] { Talwe_fnb_TryGrabLedge(w.c, &grabbed); });
             return grabbed == 1;
         },
         "Talwe_fnb_TryGrabLedge: no object of key 0xbb0000dd"},
        {"the lever's second handle",
         [](CompanionWorld& w) {
             w.at = {0, 0, 0};
             // A handle of a key no object of the world has.
             return w.AddLever({1.0f, 0, 0}, 0.0f, 0, 0x3d2d0ffeu, 0, 0.2f);
         },
         [](CompanionWorld& w, uint32_t lever) {
             w.Frame();
             Talwe_fnv_InteractWith(w.c, w.Object(lever));
             int32_t started = 0;
             companiontest::AsBehaviour(w.c, [&] { Talwe_fnb_TryInteract(w.c, &started); });
             w.Run(3.0f);
             return started == 1 && SlotKey(w.c, 2) == track::kMain;
         },
         "Talwe_trk_LeverWait: the lever's second handle is not loaded"},
        {"the arrow template", [](CompanionWorld&) { return 0u; },
         [](CompanionWorld& w, uint32_t) {
             // From the hero's third hit on he is her enemy: she shoots him
             // once and leaves the fight.
             for (int hit = 0; hit < 3 && SlotKey(w.c, 2) != track::kCombat; ++hit)
             {
                 w.Send(1, 4 | (1 << 4), w.hero());
                 w.Frame();
             }
             for (int i = 0; i < 600 && SlotKey(w.c, 2) == track::kCombat; ++i) w.Frame();
             return SlotKey(w.c, 2) == track::kMain;
         },
         "Talwe_trk_Combat: no object of key 0x33000767"},
        {"her ladder",
         [](CompanionWorld& w) {
             // A corridor along x with a ladder's crossing at her cell; the
             // loaded ladder lies far below, out of her reach: she climbs a
             // copy of it, destroyed under her.
             w.at = {0, 0, 0};
             std::vector<std::string> rows{std::string(9, '#'), std::string(9, '.'), std::string(9, '#')};
             rows[1][4] = '2';
             rows[1][5] = '4';
             w.e.Grid(rows, -4.5f, -1.5f);
             HeroWorld::RoomBox ladder{{0.5f, 0, -50.0f}, {0.1f, -0.3f, 0.0f, 0.3f, 0.3f, 6.0f}};
             ladder.lineEvents = {herotest::Segment({0, 0, 0}, {0, 0, 6.0f}, 0x10, {-1, 0, 0})};
             w.e.world.room.push_back(ladder);
             return w.AddMark({3, 0, 0});
         },
         [](CompanionWorld& w, uint32_t goal) {
             w.Frame();
             const V foot{0.5f, 0, 0};
             OBJ_tdst_GameObject* copy = AI_EvalFunc_OBJDuplicate_C(w.e.world.room.back().object, &foot, w.c);
             if (!copy) return false;
             Talwe_fnv_GoToObject(w.c, w.Object(goal));
             for (int i = 0; i < 60 && SlotKey(w.c, 2) != track::kLadderClimb; ++i) w.Frame();
             if (SlotKey(w.c, 2) != track::kLadderClimb) return false;
             AI_EvalFunc_OBJ_Destroy_C(copy);
             for (int i = 0; i < 120 && SlotKey(w.c, 2) != track::kMain; ++i) w.Frame();
             return SlotKey(w.c, 2) == track::kMain;
         },
         "Talwe_trk_LadderClimb: no ladder object: she steps off"},
        {"her head", [](CompanionWorld&) { return 0u; },
         [](CompanionWorld& w, uint32_t) {
             w.Run(0.5f);
             return SlotKey(w.c, 3) == track::kLook;
         },
         "Talwe_trk_Look: she has no head object: her head does not turn"},
    };
    for (const auto& k : cases)
    {
        enemytest::LogCapture log;
        for (int load = 0; load < 2; ++load)
        {
            CompanionWorld w;
            const uint32_t key = k.content(w);
            w.Load();
            EXPECT_TRUE(k.play(w, key)) << k.what << ": she went on";
            EXPECT_TRUE(k.play(w, key)) << k.what << ": she went on again";
        }
        const std::string text = log.Text();
        EXPECT_EQ(log.Count(k.line), 2u) << k.what << "\n" << text;
    }
}
}  // namespace

namespace
{
using namespace talwe;
using companiontest::CompanionWorld;
using companiontest::V;

TEST(CompanionDeath, TheMenuOpensFiveSecondsAfterHerDeathOnce)
{
    CompanionWorld w;
    flowtest::AddMenus(w.e.world);
    w.Load();
    w.Frame();
    const flow::MenusVars& menu = *flowtest::MenusIn(w.e.world);
    Talwe_fnv_Die(w.c, 23);
    EXPECT_EQ(SlotKey(w.c, 2), track::kDead);
    w.Run(4.9f);
    EXPECT_EQ(menu.b_MenuOn, 0);
    EXPECT_EQ(AI_gi_PauseCount, 0);
    w.Run(0.2f);
    EXPECT_EQ(menu.b_MenuOn, 1) << "the menu opened";
    EXPECT_EQ(AI_gi_PauseCount, 1) << "the game paused";
    w.Run(2.0f);
    EXPECT_EQ(AI_gi_PauseCount, 1) << "once";
}

TEST(CompanionComments, ARequestIsAnsweredOnlyWithinThreeSeconds)
{
    // Asked while she stands too far from the hero to be seen; she is
    // brought near him after the delay.
    for (float delay : {2.0f, 3.1f})
    {
        CompanionWorld w;
        w.at = {4.5f, 4.5f, 0};
        w.Load();
        w.Run(5.5f);
        {
            AI2C_ScopedTarget scope(w.c);
            Talwe_evt_RequestComment();
        }
        const float asked = Now();
        const Vars v = w.Vars();
        EXPECT_EQ(v.Get(b_CommentRequest), 1.0f);
        w.Run(delay);
        EXPECT_EQ(v.Get(b_CommentRequest), 1.0f) << delay << ": not seen yet";
        const V near{2, 0, 0};
        AI_EvalFunc_OBJSetPos_C(w.c, &near);
        w.Run(0.5f);
        const bool answered = delay < 3.0f;
        EXPECT_EQ(v.Get(b_CommentRequest), answered ? 0.0f : 1.0f) << delay;
        EXPECT_EQ(v.Get(f_LastCommentTime) > asked, answered) << delay;
    }
}
// While a cinematic runs (the Global's count, as the scripted camera path
// raises it) her look leaves her head as it is and her talk goes on past
// its end; once it ends the head turns to the hero and the talk ends.
TEST(CompanionLook, DuringACinematicTheHeadDoesNotTurnAndTheTalkDoesNotEnd)
{
    for (bool cinematic : {false, true})
    {
        CompanionWorld w;
        w.skeletonBones = 6;
        const size_t faceIndex = w.e.AddActor({2, 0, 1.7f}, 0, {contentkit::EnemyAction(22)});
        w.Load();
        OBJ_tdst_GameObject* face = w.e.actors.at(faceIndex);
        Orient(w.c, {-1, 0, 0});
        Talwe_fnv_SetFace(w.c, face);
        w.Frame();
        const Vars v = w.Vars();
        OBJ_tdst_GameObject* head = v.Object(o_Head);
        ASSERT_NE(head, nullptr);
        const int32_t resting = AI_EvalFunc_ACTGetAction_C(face);
        ASSERT_NE(resting, 22);
        Talwe_fnv_Talk(w.c, 0.5f);
        ASSERT_EQ(AI_EvalFunc_ACTGetAction_C(face), 22);
        if (cinematic) Global_fnv_CinematicBegin(w.e.global);
        const V before = SightOf(head);
        w.Run(1.0f);
        const V after = SightOf(head);
        const float turned = Length(Sub(after, before));
        EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(face), cinematic ? 22 : resting) << cinematic;
        if (cinematic)
        {
            EXPECT_EQ(turned, 0.0f) << "the head kept its pose";
            Global_fnv_CinematicEnd(w.e.global);
            w.Run(0.5f);
            EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(face), resting) << "the talk ends after the cinematic";
            EXPECT_GT(Length(Sub(SightOf(head), after)), 0.1f) << "the head turns after the cinematic";
        }
        else
        {
            EXPECT_GT(turned, 0.1f) << "the head turned";
        }
    }
}

// Her look on the demo's figure: her head object is her skeleton's group
// object 3, taken at her start, which is her figure's head (the highest of
// her bones). While she works her lever and walks to the hero the look has
// no weight and her head stays upright and faces her way as her animation
// poses it; once she
// stands near him the look track turns it to the look's direction (within
// the frame's blend): her face (her head bone's J axis) toward him, upright.
TEST(CompanionLook, TheLookTurnsTheDemoFiguresHeadTowardTheHeroAndLeavesItUprightWhileSheMoves)
{
    scrdemotest::DemoScriptWorld demo;
    ASSERT_NO_FATAL_FAILURE(demo.Load({}));
    OBJ_tdst_GameObject* her = demo.Object(demo::kCompanionKey);
    ASSERT_NE(her, nullptr);
    ASSERT_EQ(ENG_gb_PostLoad, 1);
    ENG_NotifyWorldsLoaded();
    ENG_gb_PostLoad = 0;
    const Vars v(AI_InstanceOfObject(her));
    OBJ_tdst_GameObject* head = v.Object(o_Head);
    ASSERT_NE(head, nullptr) << "her head object";
    EXPECT_EQ(head, AI_EvalFunc_ANIGetBoneObject_C(her, 3));
    int standing = 0, moving = 0, pulled = 0;
    for (int frame = 0; frame < 900 && standing < 60; ++frame)
    {
        TIM_gf_FrameTime = 1.0f / 60.0f;
        TIM_gf_Time += TIM_gf_FrameTime;
        ENG_WorldCall(demo.World());
        const int action = AI_EvalFunc_ACTGetAction_C(her);
        standing = action == 1 ? standing + 1 : 0;
        if (frame == 0)
        {
            for (int32_t n = 0; OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIGetBoneObject_C(her, n); ++n)
                EXPECT_LE(PosOf(bone).z, PosOf(head).z + 1e-4f) << "bone " << n << " above her head";
        }
        if (v.Get(f_LookWeight) > 0.0f) continue;
        ++moving;
        pulled += action == 24;
        ASSERT_GT(UpOf(head).z, 0.9f) << "frame " << frame << ", action " << action << ": her head upright";
        // Her figure's face lies along her head bone's J axis (its sight, the
        // way her look turns away from what she looks at, to the back of her
        // head): as she moves, the way she faces.
        ASSERT_GT(Dot(Scale(SightOf(head), -1.0f), SightOf(her)), 0.7f) << "frame " << frame << ": her face forward";
    }
    EXPECT_GT(pulled, 20) << "she pulled her lever";
    EXPECT_GT(moving, 120) << "she walked to the hero";
    ASSERT_EQ(standing, 60) << "she came to the hero and stands";
    EXPECT_EQ(v.Get(f_LookWeight), 1.0f);
    const V look = v.Get(v_LookDir), sight = SightOf(head);
    EXPECT_NEAR(sight.x, -look.x, 0.05f);
    EXPECT_NEAR(sight.y, -look.y, 0.05f);
    EXPECT_NEAR(sight.z, -look.z, 0.05f);
    // The look's way is the hero's, seen from her; her face turns to him.
    const V toHero = Normalised(Flat(Sub(PosOf(Hero()), PosOf(her)))), at = v.Get(v_LookAtDir);
    EXPECT_GT(Dot(Normalised(Flat(at)), toHero), 0.99f);
    EXPECT_GT(Dot(Normalised(Flat(Scale(sight, -1.0f))), toHero), 0.95f) << "her face toward him";
    EXPECT_GT(UpOf(head).z, 0.9f) << "her head upright";
}
}  // namespace
