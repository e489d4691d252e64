// The soldier on the navigation grid: its own mark, its push out of a wall
// cell by its per-frame track, and its escape at a wall cell ahead while it
// fights (its node's height band and the hero's layout from content and
// the spawn message).

#include <gtest/gtest.h>

#include <cmath>

#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFgrid.h"
#include "ai/functions/AIFmessage.h"
#include "SoldierScene.h"

namespace soldier_cells_test
{
using namespace enemy::soldier;
using namespace soldiertest;

TEST(VeshManCells, ASoldierInAWallCellIsPushedJustPastTheEdgeOnItsSide)
{
    // The wall cell centred (2.5, 0.5); the soldier looks along -y.
    struct Case
    {
        V at, end;
    } cases[] = {
        {{2.7f, 0.5f, 0}, {2.5f + 0.50005f, 0.5f, 0}},  // 0.2 m off the centre along x
        {{2.5f, 0.3f, 0}, {2.5f, 0.5f - 0.50005f, 0}},  // along y
        {{2.5f, 0.5f, 0}, {2.5f, 0.5f + 0.50005f, 0}},  // the very centre: back along -sight
    };
    for (const Case& c : cases)
    {
        EnemyWorld w;
        w.Grid(Room({{6, "........#..."}}), -6, -6);
        w.AddSoldier(contentkit::SoldierModel(), c.at);
        w.Load();
        w.Start();
        w.Frame();
        const V now = Pos(w.Soldier(0));
        EXPECT_NEAR(now.x, c.end.x, 1e-5f) << c.at.x << " " << c.at.y;
        EXPECT_NEAR(now.y, c.end.y, 1e-5f) << c.at.x << " " << c.at.y;
        EXPECT_FLOAT_EQ(w.S(0).Get(v_LastFreeCellPos).x, now.x) << "a free position";
    }
}

TEST(VeshManCells, TheSoldiersOwnMarkNeverBlocksItsOwnTests)
{
    EnemyWorld w;
    w.Grid(Room(), -6, -6);
    w.AddSoldier(contentkit::SoldierModel(), {0.5f, 0.5f, 0});
    w.Load();
    w.Start();
    const V cell{0.5f, 0.5f, 0};
    ASSERT_EQ(AI_EvalFunc_GRIDGetCellValue_C(nullptr, &cell), 32) << "its mark";
    // One cell on, looking back at its marked cell.
    Move(w.Soldier(0), {0.5f, 1.5f, 0});
    VeshMan_fnv_SampleCells(w.Soldier(0));
    EXPECT_EQ(w.S(0).Get(i_CellFront), 0);
    EXPECT_EQ(AI_EvalFunc_GRIDGetCellValue_C(nullptr, &cell), 32) << "the mark stays until it moves";
    VeshMan_fnv_UpdateGridMark(w.Soldier(0));
    EXPECT_EQ(AI_EvalFunc_GRIDGetCellValue_C(nullptr, &cell), 0) << "the old cell gets its value back";
    const V now{0.5f, 1.5f, 0};
    EXPECT_EQ(AI_EvalFunc_GRIDGetCellValue_C(nullptr, &now), 32);
}

/// Passes from now to the soldier's next chance to ask the fight manager for
/// a path: its one frame in five (on the pass counter, which each pass
/// counts first and which runs on across a process's worlds) meeting the
/// manager's first frame of eight (counted by its update, which runs first
/// in the pass). The counter is only read ahead and put back.
int PassesToPathChance(EnemyWorld& w)
{
    const int32_t count8 = w.Fight().Get(encounters::fight::i_FrameCount8);
    for (int k = 1; k <= 40; ++k)
    {
        AI_guc_PassCounter = uint8_t(AI_guc_PassCounter + k);
        const bool in5 = AI_EvalFunc_AIOneFrameIn5_C(w.Soldier(0)) != 0;
        AI_guc_PassCounter = uint8_t(AI_guc_PassCounter - k);
        if (in5 && ((count8 + k) & 7) == 0) return k;
    }
    return 0;
}

/// A soldier fighting the hero at the origin (his layout settled) from
/// (-1.8, 1.2): its node under him (height band -1 to 1), walls in front
/// (-y) and as given, the grid's cells 0.3 m off the metre lines.
struct Edge
{
    /// With a blocker, a box between the two takes the soldier out of its
    /// line of fire.
    Edge(const std::vector<std::string>& grid, float height, bool blocker)
    {
        contentkit::EnemyModel content = contentkit::SoldierModel();
        content.Set(f_ZoneFloor, -1.0f);
        content.Set(f_ZoneCeiling, 1.0f);
        w.soldierModel.OnEvent(kSetEvent, kSetProcedure, {contentkit::Assign(b_Engaged, 1)});
        // The hero's body: a box as wide as his body zone, which rays meet.
        w.world.heroBody = {-0.5f, -0.5f, 0.0f, 0.5f, 0.5f, 1.8f};
        w.Grid(grid, -6.3f, -6.3f);
        w.AddSoldier(content, {-1.8f, 1.2f, height});
        if (blocker) w.AddActor({-0.9f, 0.6f, 0}, 0);
        const size_t net = w.Network({{0, 0, 0}}, {});
        w.Load();
        w.Start();
        // The soldier is the fight's fighter, as its spawner announces it:
        // the manager's update places the slots of the hero's ring (the
        // layout he takes at his start) only in a fight.
        Fight_Manager_fnv_AddFighters(w.fightManager, 1);
        w.Run(1.5f);
        // Its first chance to ask a path comes a quarter of a second after
        // its spawn, once its line of fire and its look behind are settled:
        // an earlier one finds it still out of its line of fire and asks a
        // path whatever the edge. While the pass counter's wrap lies within
        // the next 40 passes (for 40 frames) the two cycles may meet in none
        // of them: up to 80 frames are stepped.
        for (int frames = 0; PassesToPathChance(w) < 15 || PassesToPathChance(w) > 28; ++frames)
        {
            if (frames == 80) ADD_FAILURE() << "no pass with the chance 15 to 28 passes on";
            if (frames == 80) break;
            w.Frame();
        }
        Spawn(w, 0, w.world.caster, w.Node(net, 0));
        AI_TriggerEvent(w.Soldier(0), kSetEvent);
        VeshMan_fnv_SetTarget(w.Soldier(0), w.world.hero);
    }
    EnemyWorld w;
};

TEST(VeshManCells, WithTheLeftCellAWallTheStrafeGoesRight)
{
    // Row 6: the wall ahead, under the soldier's x; row 7: the wall at its left (+x).
    enemytest::LogCapture log;
    {
        Edge e(Room({{6, "....#......."}, {7, ".....#......"}}), 0.0f, true);
        // The frame of the first strafe depends on the frame phases.
        const Vars v = e.w.S(0);
        int frames = 0;
        while (v.Get(b_ContactSuspended) == 0 && frames < 12) e.w.Frame(), ++frames;
        ASSERT_EQ(v.Get(i_LayoutIndex), 0);
        ASSERT_EQ(v.Get(b_ContactSuspended), 1) << "after " << frames << " frames";
        EXPECT_EQ(v.Get(i_LookAtMode), 1) << "its own go-to-position message";
        const AI_tdst_Message* m = v.Message(msg_TwoPositions);
        EXPECT_NEAR(m->af_Vector1[0], -2.8f, 1e-4f) << "one metre to its right";
        EXPECT_NEAR(m->af_Vector1[1], 1.2f, 1e-4f);
        // A strafe asks no path: the suspension ends the next frame.
        e.w.Frame();
        EXPECT_EQ(v.Get(i_PathIndex), -1);
        EXPECT_EQ(v.Get(b_ContactSuspended), 0);
    }
    EXPECT_EQ(log.Count("AI Action Request: Strafe Right"), 1u);
    EXPECT_EQ(log.Count("AI Action Request: Strafe Left"), 0u);
}

TEST(VeshManCells, ATargetHalfAMetreBelowAWallAheadIsAJumpForwardReportOnly)
{
    for (float height : {0.5f, 0.2f})
    {
        enemytest::LogCapture log;
        {
            Edge e(Room({{6, "....#......."}}), height, false);
            e.w.Run(0.5f);
            const Vars v = e.w.S(0);
            ASSERT_EQ(v.Get(i_LayoutIndex), 0);
            ASSERT_EQ(v.Get(i_StateFlags) & 0x1000, 0x1000) << "in its line of fire";
            EXPECT_EQ(v.Get(b_GroundBehind), 1);
            EXPECT_EQ(v.Get(b_ContactSuspended), 0) << "nothing is asked";
            EXPECT_EQ(v.Get(i_PathIndex), -1);
        }
        EXPECT_EQ(log.Count("AI Action Request: Jump Foward"), height == 0.5f ? 1u : 0u) << height;
    }
}
}  // namespace soldier_cells_test
