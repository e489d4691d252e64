// The grid mark under each layout target: the target's cell carries 8
// while it stands on it, a wall cell keeps its value, and off the grid no
// cell is marked and its cell word reads 32. The target is a kit actor
// registered beside the hero (layout index 1).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/functions/AIFobjposition.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/encounters/managers/FightManagerVars.h"
#include "scripts/enemies/EnemyGrid.h"
#include "scripts/support/EnemyWorld.h"

namespace target_cells_test
{
using namespace encounters::fight;
using enemytest::EnemyWorld;
using V = MATH_tdst_Vector;

TEST(TargetCells, TheMarkFollowsTheTargetWallsKeepTheirValueAndOffTheGridNothingIsMarked)
{
    EnemyWorld w;
    std::vector<std::string> rows(12, std::string(12, '.'));
    rows[6][8] = '#';  // the cell at x = 2
    w.Grid(rows, -6, -6);
    w.AddActor({-3.5f, -3.5f, 0});
    w.Load();
    w.Frame();
    OBJ_tdst_GameObject* fm = w.fightManager;
    OBJ_tdst_GameObject* target = w.actors[0];
    int32_t listed = 0;
    Fight_Manager_fnb_AddActor(fm, &listed, 2, target);
    ASSERT_EQ(AI2C_RefToObject(w.Fight().Get(ao_LayoutTargets, 1)), target);
    auto cell = [&](V p) { return enemy::CellValue(fm, p); };
    auto move = [&](V p) {
        AI_EvalFunc_OBJSetPos_C(target, &p);
        Fight_Manager_fnv_MarkTargetCell(fm, 1, 0);
    };
    const V a{0.5f, 0.5f, 0}, b{1.5f, 0.5f, 0}, wall{2.5f, 0.5f, 0}, off{20.0f, 20.0f, 0};
    move(a);
    EXPECT_EQ(cell(a), 8);
    EXPECT_EQ(w.Fight().Get(ai_TargetCellValue, 1), 0) << "the value before the mark";
    const V marked = w.Fight().Get(av_TargetCells, 1);
    EXPECT_FLOAT_EQ(marked.x, 0.5f);
    EXPECT_FLOAT_EQ(marked.y, 0.5f);
    move(b);
    EXPECT_EQ(cell(a), 0) << "the old cell freed";
    EXPECT_EQ(cell(b), 8);
    move(wall);
    EXPECT_EQ(cell(b), 0);
    EXPECT_EQ(cell(wall), 32) << "a wall keeps its value";
    EXPECT_EQ(w.Fight().Get(ai_TargetCellValue, 1), 32);
    move(b);
    EXPECT_EQ(cell(wall), 32) << "and is not cleared";
    EXPECT_EQ(cell(b), 8);
    move(off);
    EXPECT_EQ(cell(b), 0);
    EXPECT_EQ(w.Fight().Get(ai_TargetCellValue, 1), 32);
    const V none = w.Fight().Get(av_TargetCells, 1);
    EXPECT_EQ(none.x == 0.0f && none.y == 0.0f && none.z == 0.0f, true) << "no cell marked";
    move(a);
    EXPECT_EQ(cell(a), 8) << "back on the grid at once";
}
}  // namespace target_cells_test
