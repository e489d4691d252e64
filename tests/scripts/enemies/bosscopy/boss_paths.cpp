// A copy's way to the hero: the straight corridor, the grid path around an
// obstacle (the copy's own cell left as it was) and the navigation
// behaviour that follows it.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "BossScene.h"
#include "ai/functions/AIFgrid.h"

namespace bosspaths_test
{
using namespace enemy::bosscopy;
using bosstest::Scene;
using bosstest::V;

/// A 12 m room of the grid about the origin, a wall across it at y = 3
/// from x = -3 to 3 (the hero at the origin, the copy beyond the wall).
void WalledGrid(enemytest::EnemyWorld& w)
{
    std::vector<std::string> rows(12, std::string(12, '.'));
    for (int x = 3; x < 9; ++x) rows[9][size_t(x)] = '#';
    w.Grid(rows, -6, -6);
}

TEST(BossCopyPaths, AFreeCorridorIsOneWaypointReachedInAStraightLine)
{
    Scene s({{0, 6, 0}});
    s.w.Frame();
    const V target = s.C().Get(v_TargetPos);
    int32_t r = 0;
    Morcad_Boss_fni_PlanPath(s.Copy(), &r, target);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(s.C().Get(i_PathFlags) & 1, 1);
    const V w0 = s.C().Get(av_Path, 0);
    EXPECT_EQ(w0.x, target.x);
    EXPECT_EQ(w0.y, target.y);
    int32_t arrived = -1;
    Morcad_Boss_fnb_FinalApproach(s.Copy(), &arrived, 16.0f);
    EXPECT_EQ(arrived, 0) << "6 m away";
}

TEST(BossCopyPaths, AroundAWallThePathEndsAtTheHeroAndTheOwnCellStaysAsItWas)
{
    // A kit actor stands in the gap of the wall so the straight corridor is blocked.
    Scene s({{0.5f, 5.5f, 0}}, false, {}, {{0.5f, 3.5f, 0}}, {}, WalledGrid);
    s.w.Frame();
    const V pos = s.C().Get(v_Pos);
    const int32_t before = AI_EvalFunc_GRIDGetCellValue_C(s.Copy(), &pos);
    int32_t r = 0;
    Morcad_Boss_fni_PlanPath(s.Copy(), &r, s.C().Get(v_TargetPos));
    EXPECT_EQ(AI_EvalFunc_GRIDGetCellValue_C(s.Copy(), &pos), before);
    ASSERT_GE(r, 1);
    EXPECT_EQ(s.C().Get(i_PathFlags) & 1, 0);
    const V w0 = s.C().Get(av_Path, 0);
    EXPECT_LT(std::hypot(w0.x, w0.y), 1.0f) << "index 0 is the destination end";
    for (int32_t i = 0; i < r; ++i)
    {
        const V p = s.C().Get(av_Path, i);
        EXPECT_FALSE(p.y > 2.5f && p.y < 3.5f && p.x > -3.0f && p.x < 3.0f) << "no waypoint in the wall " << i;
    }
}

TEST(BossCopyPaths, ABlockedViewSendsTheCopyAlongAPath)
{
    Scene s({{0.5f, 5.5f, 0}}, false, {}, {{0.5f, 3.5f, 0}}, {}, WalledGrid);
    ASSERT_EQ(s.RunUntil(0, {14}, 120), 14);
    bool followed = false;
    for (int f = 0; f < 30 && !followed; ++f)
    {
        s.w.Frame();
        followed = s.C().Get(b_PathActive) == 1 && s.C().Get(i_WaypointIndex) >= 0;
    }
    EXPECT_TRUE(followed);
    EXPECT_EQ(s.C().Get(i_Status), 32);
}
}  // namespace bosspaths_test
