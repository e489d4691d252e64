// The soldier's teleport: soldiers of content that may teleport, walking a
// straight link (their path point the destination given, no grid test) on
// the kit floor (10 m square round the origin), the hero or a kit actor
// their target; and the drop onto a wall cell of a kit grid.

#include <gtest/gtest.h>

#include <cmath>

#include "SoldierScene.h"

namespace soldier_teleport_test
{
using namespace enemy::soldier;
using namespace soldiertest;

struct Teleporter
{
    /// The soldier at the position; the target the hero, or a kit actor at
    /// the position given.
    Teleporter(V at, V pathPoint, const V* targetAt = nullptr)
    {
        contentkit::EnemyModel content = contentkit::SoldierModel();
        content.Set(b_CanTeleport, 1);
        content.Set(f_AttackReachMargin, 1.0f);  // the reach ring: 1.0 + 2.5
        w.AddSoldier(content, at);
        if (targetAt) w.AddActor(*targetAt);
        const size_t net = w.Network({{-4, -4, 0}, {4, -4, 0}}, {{0, 1, 0x01}});
        w.Load();
        w.Start();
        VeshMan_fnv_SetNetNode(S(), w.Node(net, 0), w.Node(net, 1));
        target = targetAt ? w.actors[0] : w.world.hero;
        VeshMan_fnv_SetTarget(S(), target);
        VeshMan_fnv_ComputePath(S(), &pathPoint);
        sight = w.S(0).Get(v_Sight);
    }
    OBJ_tdst_GameObject* S() const { return w.Soldier(0); }
    EnemyWorld w;
    OBJ_tdst_GameObject* target = nullptr;
    V sight{};
};

TEST(VeshManTeleport, TheDestinationRoundTheTargetByTheReachRing)
{
    struct Case
    {
        V at, pathPoint;
        float distance;  ///< from the target after the teleport; 0: no move
    } cases[] = {
        {{4.0f, 0.2f, 0}, {4.8f, 0.9f, 0}, 0.0f},   // within 1.5 of its destination
        {{4.0f, 0.2f, 0}, {-3, -3, 0}, 2.0f},       // a candidate outside the ring
        {{1.5f, 0.2f, 0}, {-3, -3, 0}, 3.0f},       // inside: the ring less 0.5
    };
    for (const Case& c : cases)
    {
        Teleporter t(c.at, c.pathPoint);
        VeshMan_fnv_Teleport(t.S());
        const V now = Pos(t.S()), target = Pos(t.target);
        if (c.distance == 0.0f)
        {
            EXPECT_FLOAT_EQ(now.x, c.at.x);
            EXPECT_FLOAT_EQ(now.y, c.at.y);
            continue;
        }
        EXPECT_NEAR(std::hypot(now.x - target.x, now.y - target.y), c.distance, 1e-3f) << c.at.x;
        EXPECT_NEAR(std::atan2(now.y, now.x), std::atan2(c.at.y, c.at.x), 1e-3f) << "on the candidate's side";
        EXPECT_NEAR(now.z, 0.0f, 1e-3f) << "on the floor";
        const V sight = t.w.S(0).Get(v_Sight);
        EXPECT_NEAR(sight.x, -std::cos(std::atan2(now.y, now.x)), 1e-3f) << "facing the target";
        EXPECT_FLOAT_EQ(t.w.S(0).Get(av_Path, 0).x, now.x) << "the destination is point 0";
    }
}

TEST(VeshManTeleport, WithoutGroundBelowTheDestinationTheSoldierStaysAndKeepsItsSight)
{
    // A target at x = 8, beyond the floor: the destination 2 m from it has no
    // ground within 15 m.
    const V targetAt{8.0f, 0.0f, 0.0f};
    Teleporter t({4.0f, 0.2f, 0}, {-3, -3, 0}, &targetAt);
    VeshMan_fnv_Teleport(t.S());
    const V now = Pos(t.S()), sight = t.w.S(0).Get(v_Sight);
    EXPECT_FLOAT_EQ(now.x, 4.0f);
    EXPECT_FLOAT_EQ(now.y, 0.2f);
    EXPECT_FLOAT_EQ(sight.x, t.sight.x);
    EXPECT_FLOAT_EQ(sight.y, t.sight.y);
    EXPECT_NEAR(t.w.S(0).Get(av_Path, 0).x, 6.0f, 0.01f) << "the destination is kept";
}

TEST(VeshManTeleport, ADropOnAWallCellStepsToTheFirstFreeSideRightFirst)
{
    // The soldier looks along -y: its right is -x. The drop lands on the wall
    // cell centred (2.5, 0.5).
    struct Case
    {
        std::vector<std::string> grid;
        V end;
    } cases[] = {
        {Room({{6, "........#..."}}), {1.5f, 0.5f, 0}},                                       // right free
        {Room({{6, ".......###.."}, {7, "........#..."}}), {2.5f, -0.5f, 0}},                 // only the front
        {Room({{5, "........#..."}, {6, ".......###.."}, {7, "........#..."}}), {2.5f, 0.5f, 0}},  // none
    };
    for (const Case& c : cases)
    {
        EnemyWorld w;
        w.Grid(c.grid, -6, -6);
        w.AddSoldier(contentkit::SoldierModel(), {-3, -3, 0});
        w.Load();
        w.Start();
        int32_t dropped = 0;
        const V at{2.5f, 0.5f, 0.0f};
        VeshMan_fnb_DropToGround(w.Soldier(0), &dropped, w.Soldier(0), &at, 15.0f);
        EXPECT_EQ(dropped, 1);
        const V now = Pos(w.Soldier(0));
        EXPECT_NEAR(now.x, c.end.x, 1e-4f) << c.end.x << " " << c.end.y;
        EXPECT_NEAR(now.y, c.end.y, 1e-4f) << c.end.x << " " << c.end.y;
    }
}

TEST(VeshManTeleport, TheRequestStartsTheTeleportBehaviourAQuarterSecondLaterWithATarget)
{
    for (bool target : {true, false})
    {
        Teleporter t({1.0f, 1.0f, 0}, {-3, -3, 0});
        if (!target) VeshMan_fnv_ClearTarget(t.S(), 0);
        VeshMan_fnv_RequestTeleport(t.S());
        EXPECT_EQ(t.w.S(0).Get(b_TeleportRequested), 1);
        t.w.Run(0.3f);
        EXPECT_EQ(t.w.S(0).Get(b_TeleportRequested), target ? 0 : 1) << target;
        EXPECT_EQ(t.w.S(0).Get(i_Behavior) == Entry(t.S(), 94), target) << "behaviour 94";
        EXPECT_EQ(t.w.S(0).Get(i_BehaviorId) == 80, target) << "the teleport state";
        VeshMan_fnv_CancelTeleport(t.S());
        EXPECT_EQ(t.w.S(0).Get(b_TeleportRequested), 0);
        EXPECT_EQ(t.w.S(0).Get(f_TeleportRequestTime), 0.0f);
    }
}

}  // namespace soldier_teleport_test
