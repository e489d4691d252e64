// The soldier's next move toward the first point of its path, and the
// teleport decision: soldiers of content on the free room walking a
// straight link of a network (its path point 0 is the destination given,
// without the grid), the hero their target when a case has one.

#include <gtest/gtest.h>

#include <cmath>

#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFtime.h"
#include "pc/TIMframe.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/enemies/EnemyCommon.h"
#include "SoldierScene.h"

namespace soldier_choice_test
{
using namespace enemy::soldier;
using namespace soldiertest;

// Bit 31, ORed onto the entry of action 19 in the expectations below. Results are compared as
// whole values, so the right entry without this bit still fails.
constexpr int32_t kForce = int32_t(0x80000000u);

// A loaded world with one soldier placed on a two-node link and no target. Each case builds its
// own, so no path, action or target carries over from the case before.
struct Walker
{
    explicit Walker(V at, std::vector<contentkit::EnemyAssign> set = {},
                    const contentkit::EnemyModel& content = contentkit::SoldierModel())
    {
        w.Grid(Room(), -6, -6);
        // The assignments are only attached to the model here; triggering the same event after
        // Start applies them to the running soldier.
        w.soldierModel.OnEvent(kSetEvent, kSetProcedure, set);
        w.AddSoldier(content, at);
        net = w.Network({{-4, -4, 0}, {4, -4, 0}}, {{0, 1, 0x01}});
        w.Load();
        w.Start();
        AI_TriggerEvent(S(), kSetEvent);
        VeshMan_fnv_SetNetNode(S(), w.Node(net, 0), w.Node(net, 1));
    }
    // Works in a fixed order: target, then path, then the choice, which depends on both. Passing
    // false sets no target but does not clear one set earlier. The -9 makes a call that writes
    // nothing show up as a mismatch.
    int32_t Choose(V destination, bool target)
    {
        if (target) VeshMan_fnv_SetTarget(S(), w.world.hero);
        VeshMan_fnv_ComputePath(S(), &destination);
        int32_t out = -9;
        VeshMan_fni_ChooseMoveToDestination(S(), &out, Entry(S(), 16));
        return out;
    }
    OBJ_tdst_GameObject* S() const { return w.Soldier(0); }
    EnemyWorld w;
    size_t net = 0;
};

TEST(VeshManChoice, TheMoveTowardTheDestinationByDistanceTargetAndTheRunPlayed)
{
    enum Run
    {
        Still,
        RunEarly,
        RunLate,
    };
    struct Case
    {
        V at, to;
        bool target;
        Run run;
        // The expected action, looked up through Entry; -1 stands for the idle entry, Entry 0.
        int32_t id;
        bool force;
    } cases[] = {
        {{0.9f, 0.5f, 0}, {1.1f, 0.5f, 0}, true, Still, 19, true},   // 0.2 m, another cell
        {{0.9f, 0.5f, 0}, {1.1f, 0.5f, 0}, false, Still, 1, false},
        {{0.3f, 0.5f, 0}, {0.7f, 0.5f, 0}, true, Still, -1, false},  // its own cell: idle
        {{0.5f, 0.5f, 0}, {2.5f, 0.5f, 0}, true, Still, 19, true},   // 2.0 m
        {{0.5f, 0.5f, 0}, {2.5f, 0.5f, 0}, true, RunEarly, 19, true},
        {{0.5f, 0.5f, 0}, {2.5f, 0.5f, 0}, true, RunLate, 3, false},
        {{0.5f, 0.5f, 0}, {3.5f, 0.5f, 0}, true, Still, 3, false},   // 3.0 m
        {{0.5f, 0.5f, 0}, {3.5f, 0.5f, 0}, false, Still, 1, false},
    };
    for (const Case& c : cases)
    {
        Walker k(c.at);
        if (c.run != Still)
        {
            // The action has to be requested first, because the frame count read next belongs to
            // the animation then playing. With 40 frames, RunEarly would jump to frame 10 and
            // RunLate to frame 30. Over the same 2.0 m, the early run gives way to a forced 19
            // while the late one stays on 3.
            VeshMan_fnv_RequestAction(k.S(), 3);
            const float frames = float(AI_EvalFunc_ANIGetFrameCount_C(k.S(), 0));
            AI_EvalFunc_ANISetFrame_C(k.S(), 0, c.run == RunLate ? frames * 0.75f : frames * 0.25f, 0);
        }
        const int32_t expected = c.id == -1 ? Entry(k.S(), 0) : Entry(k.S(), c.id) | (c.force ? kForce : 0);
        EXPECT_EQ(k.Choose(c.to, c.target), expected) << c.at.x << " to " << c.to.x << " target " << c.target;
    }
}

TEST(VeshManChoice, ATargetStandingOnTheDestinationCloses)
{
    // The two distances lie either side of the 2.5 used in the expectation: 3.0 expects entry 3,
    // 2.4 the forced entry 19. The destination is the hero's own position.
    for (float distance : {3.0f, 2.4f})
    {
        Walker k({distance, -0.2f, 0});
        VeshMan_fnv_SetTarget(k.S(), k.w.world.hero);
        const int32_t got = k.Choose(Pos(k.w.world.hero), true);
        EXPECT_EQ(got, distance > 2.5f ? Entry(k.S(), 3) : Entry(k.S(), 19) | kForce) << distance;
    }
}

TEST(VeshManChoice, ATeleportChanceAboveTheRollAsksOnlyTheManagersDelay)
{
    struct Case
    {
        // With a chance of 30, a roll of 10 passes at 1 m, while a roll of 40 passes only with the
        // point 9 m away. A chance of 0 fails even against a roll of 10.
        float chance, roll, pointDistance;
        bool asked;
    } cases[] = {{30, 10, 1, true}, {30, 40, 1, false}, {30, 40, 9, true}, {0, 10, 1, false}};
    for (const Case& c : cases)
    {
        contentkit::EnemyModel content = contentkit::SoldierModel();
        content.Set(b_CanTeleport, 1);
        content.Set(f_TeleportChance, c.chance);
        Fight f({2.1f, 2.1f, 0}, true, 0, {}, content);
        ASSERT_EQ(f.w.S(0).Get(i_LayoutIndex), 0);
        // The target's engagement is stamped now: the manager's delay holds
        // the teleport for 2 s, then lets through the cases that ask it.
        Fight_Manager_fnv_StampEngagement(f.w.fightManager, f.w.world.hero, enemy::PosOf(f.w.world.hero));
        // The point is shifted along x alone, so pointDistance is its exact distance from the
        // soldier.
        const V pos = f.w.S(0).Get(v_Pos), point{pos.x + c.pointDistance, pos.y, pos.z};
        // Starts at -1 so that the 0 expected first must have been written by the call.
        int32_t out = -1;
        VeshMan_fnb_ShouldTeleport(f.S(), &out, &point, c.roll);
        EXPECT_EQ(out, 0) << "the layout is less than 2 s old";
        // The clock is moved by hand without stepping a frame, so the soldier and the hero stay
        // where they were and only the age of the stamp changes.
        TIM_gf_Time += 2.0f;
        VeshMan_fnb_ShouldTeleport(f.S(), &out, &point, c.roll);
        EXPECT_EQ(out, c.asked ? 1 : 0) << c.chance << " " << c.roll << " " << c.pointDistance;
    }
}

TEST(VeshManChoice, TheNextActionKeepsAReactionAndOtherwiseWalksOrIdlesWithoutTarget)
{
    struct Case
    {
        // Action 16 is kept with reaction kind 2 but replaced with kind 0, whereas 23 is kept even
        // with kind 0. The option bit in the last case turns the walk into idling.
        int32_t current, reactionKind, options;
        bool kept;
        int32_t id;  ///< the entry's action when not kept (-1: the idle choice)
    } cases[] = {{16, 0, 0, false, 1}, {16, 2, 0, true, 0}, {23, 0, 0, true, 0}, {30, 0, 0, false, 1},
                 {16, 0, 0x10000000, false, -1}};
    for (const Case& c : cases)
    {
        contentkit::EnemyModel content = contentkit::SoldierModel();
        content.Set(i_CombatOptions2, c.options);
        Walker k({0.5f, 0.5f, 0}, {contentkit::Assign(i_ReactionKind, c.reactionKind)}, content);
        const int32_t current = Entry(k.S(), c.current);
        V to{3.5f, 0.5f, 0};
        // The path must exist before the next action is asked for, since the move is chosen toward
        // its first point, here 3 m away. With no target set, that gives action 1, as in the
        // targetless 3.0 m case of the first test.
        VeshMan_fnv_ComputePath(k.S(), &to);
        int32_t out = 0;
        VeshMan_fni_GetNextAction(k.S(), &out, current);
        const int32_t expected = c.kept ? current : c.id == -1 ? Entry(k.S(), 0) : Entry(k.S(), c.id);
        EXPECT_EQ(out, expected) << c.current << " " << c.reactionKind << " " << c.options;
    }
}
}  // namespace soldier_choice_test
