// Where the soldier wants to stand: its slot of the hero's attack layout
// taken by its own per-frame track once it fights, its place against the
// slot, its best position off a wall cell, and its destination kept or
// replaced. Soldiers come from content; their fight starts by content's
// event, their target by the target procedure.

#include <gtest/gtest.h>

#include <cmath>

#include "SoldierScene.h"

namespace soldier_placement_test
{
using namespace enemy::soldier;
using namespace soldiertest;

TEST(VeshManPlacement, WithoutAFreeSlotThePointLiesJustOffTheSoldierAwayFromTheTarget)
{
    for (bool layout : {false, true})
    {
        Fight f({3, 1, 0}, layout, layout ? 4 : 0);
        const Vars v = f.w.S(0);
        EXPECT_EQ(v.Get(i_LayoutIndex), -1) << layout;
        const V pos = v.Get(v_Pos), from = v.Get(v_FromTarget), place = v.Get(v_PlacementPoint);
        EXPECT_NEAR(place.x - pos.x, 0.0001f * from.x, 1e-6f) << layout;
        EXPECT_NEAR(place.y - pos.y, 0.0001f * from.y, 1e-6f);
        EXPECT_GT(from.x, 2.9f) << "away from the target";
    }
}

TEST(VeshManPlacement, TheSignedDistanceFollowsTheRadialRatioAboutOneHalf)
{
    // Slot 0's marker S lies 2 m out at 45 degrees and the ring's depth is 2;
    // the soldier stands at 15 degrees (off the slot's wall probe). Its
    // radial place is |P - T| - |P - S| (over half the depth, 1).
    struct Case
    {
        float distance, sign, band;
    } cases[] = {{3.0f, 1.0f, 9999.0f}, {1.0f, -1.0f, 9999.0f}, {1.3f, -1.0f, 0.35f}, {1.6f, 1.0f, 0.2f}};
    const V slot{1.4142135f, 1.4142135f, 0.0f};
    for (const Case& c : cases)
    {
        const V at{c.distance * 0.9659258f, c.distance * 0.2588190f, 0};
        Fight f(at, true);
        const Vars v = f.w.S(0);
        ASSERT_EQ(v.Get(i_LayoutIndex), 0) << c.distance;
        const V place = v.Get(v_PlacementPoint);
        EXPECT_NEAR(place.x, slot.x, 1e-3f) << "the slot's marker";
        EXPECT_NEAR(place.y, slot.y, 1e-3f);
        const float away = std::hypot(at.x - slot.x, at.y - slot.y);
        EXPECT_NEAR(v.Get(f_LayoutRadialGap), c.distance - away - 0.5f, 1e-3f) << c.distance;
        EXPECT_NEAR(v.Get(f_LayoutSignedDist), c.sign * away, 1e-3f) << c.distance;
        EXPECT_EQ(v.Get(f_RadialBand), c.band) << c.distance;
    }
}

TEST(VeshManPlacement, ABestPositionOnAWallCellMovesToTheFirstFreeNeighbourNorthFirst)
{
    // The node stands on the wall cell centred (2.5, 0.5): row 6, column 8.
    struct Case
    {
        std::vector<std::string> grid;
        V best;
    } cases[] = {
        {Room({{6, "........#..."}}), {2.5f, 1.5f, 0}},
        {Room({{6, "........#..."}, {7, "........#..."}}), {2.5f, -0.5f, 0}},
        {Room({{5, ".......###.."}, {6, ".......###.."}, {7, ".......###.."}}), {2.5f, 0.5f, 0}},
    };
    for (const Case& c : cases)
    {
        enemytest::LogCapture log;
        {
            EnemyWorld w;
            w.Grid(c.grid, -6, -6);
            w.AddSoldier(contentkit::SoldierModel(), {-3, -3, 0});
            w.AddActor({2.5f, 0.5f, 0});
            w.Load();
            w.Start();
            V best{9, 9, 9};
            VeshMan_fnv_GetBestTargetPosition(w.Soldier(0), &best, w.actors[0]);
            EXPECT_FLOAT_EQ(best.x, c.best.x);
            EXPECT_FLOAT_EQ(best.y, c.best.y);
            // With a target the target's place is taken as it is.
            VeshMan_fnv_SetTarget(w.Soldier(0), w.actors[0]);
            VeshMan_fnv_GetBestTargetPosition(w.Soldier(0), &best, w.actors[0]);
            EXPECT_FLOAT_EQ(best.x, 2.5f);
            EXPECT_FLOAT_EQ(best.y, 0.5f) << "never moved off a wall cell";
        }
        EXPECT_EQ(log.Count("AI Error: Cannot find anyplace Where to place the actor"), c.best.y == 0.5f ? 1u : 0u);
    }
}

TEST(VeshManPlacement, ADestinationFourMetresOffIsKeptAndFourSixReplaced)
{
    // The slot's marker: 2 m out at 45 degrees, on the floor.
    const V marker{1.4142135f, 1.4142135f, 0.0f};
    for (float gap : {4.0f, 4.6f})
    {
        Fight f({2.1f, 2.1f, 0}, true, 0, contentkit::Assign(v_Destination, {marker.x + gap, marker.y, 0.0f}));
        const Vars v = f.w.S(0);
        ASSERT_EQ(v.Get(i_LayoutIndex), 0);
        ASSERT_NEAR(v.Get(v_PlacementPoint).x, marker.x, 1e-3f);
        VeshMan_fnv_UpdateDestination(f.S());
        EXPECT_NEAR(v.Get(v_Destination).x, gap < 4.5f ? marker.x + gap : v.Get(v_PlacementPoint).x, 1e-4f) << gap;
    }
}

// An engaged soldier that watches its path (move flags 2) and whose way
// ahead is clear turns to its target once it follows no path (it came to
// the end of its path: no path point is left to look at, and it would walk
// on along its last leg). On a path it keeps looking where its path leads.
TEST(VeshManPlacement, WithTheWayClearASoldierFollowingNoPathTurnsToItsTarget)
{
    const struct
    {
        bool arrived;  ///< the path's end where it stands, or 5 m off
    } cases[] = {{true}, {false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.arrived);
        Fight f({3, 1, 0}, false, 0, {contentkit::Assign(i_MoveFlags, 2)});
        const Vars v = f.w.S(0);
        ASSERT_EQ(v.Get(i_MoveFlags), 2);
        const V here = v.Get(v_Pos), destination = c.arrived ? here : V{-4.0f, 4.0f, 0};
        VeshMan_fnv_ComputePath(f.S(), &destination);
        VeshMan_fnv_FollowPath(f.S());
        ASSERT_EQ(v.Get(i_PathIndex) < 0, c.arrived);
        // It looks north, away from the hero.
        const V north{3, 5, 0};
        VeshMan_fnv_LookAtPosition(f.S(), &north);
        VeshMan_fnv_UpdateDestination(f.S());
        const V wanted = v.Get(v_WantedSight), pos = v.Get(v_Pos), target = v.Get(v_TargetPos);
        const float dx = target.x - pos.x, dy = target.y - pos.y, d = std::hypot(dx, dy);
        ASSERT_GT(d, 1.0f);
        const float towards = (wanted.x * dx + wanted.y * dy) / d;
        if (c.arrived)
            EXPECT_GT(towards, 0.999f);
        else
            EXPECT_NEAR(wanted.y, 1.0f, 1e-4f) << "still north";
    }
}

TEST(VeshManPlacement, WithoutTargetTheDestinationIsTheOrdersPlace)
{
    enemytest::LogCapture log;
    {
        EnemyWorld w;
        contentkit::EnemyModel c = contentkit::SoldierModel();
        c.Set(b_OrderKind1Allowed, 1);
        w.AddSoldier(c, {0, 2, 0});
        w.AddSoldier(c, {0, -2, 0});
        const size_t net = w.Network({{0, 2, 0}, {3, 2, 0}}, {{0, 1, 0}});
        w.Load();
        w.Start();
        Spawn(w, 0, w.world.caster, w.Node(net, 0));
        VeshMan_fnv_UpdateDestination(w.Soldier(0));
        EXPECT_FLOAT_EQ(w.S(0).Get(v_Destination).x, 3.0f) << "the node the manager sends it to";
        // Soldier 1 starts from an object in no network: the manager names no node.
        Spawn(w, 1, w.world.caster, w.world.caster);
        VeshMan_fnv_UpdateDestination(w.Soldier(1));
        EXPECT_FLOAT_EQ(w.S(1).Get(v_Destination).x, 0.0f);
    }
    EXPECT_EQ(log.Count("AI Error: Bad Destination for actor. Check if the WP is not on a Grid Wall (32)"), 1u);
}
}  // namespace soldier_placement_test
