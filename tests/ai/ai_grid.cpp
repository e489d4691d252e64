// Grid functions over registered in-memory grids: cell values and their
// rules, snapping, rectangles, boxes written into arrays, free points, the
// query words, and the "no grid" reports.

#include <gtest/gtest.h>

#include <functional>

#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFgrid.h"
#include "collision/GridTestSupport.h"
#include "engine/OBJects/OBJgameobject.h"
#include "sdk/MATHs/MATHvector.h"
#include "support/AITestActors.h"

using namespace kootest;

namespace
{
// Tests the grid functions partly through their C entry points and partly through node lists, on
// 32 x 32 grids built in memory. Grid() creates a grid and registers it in the global list, where
// the functions find it, and cell bytes are then written or read directly through gridtest::Cell.
// The registry and the option word are shared globals, so the fixture clears them around every
// test. A test that does not call Grid() runs without a grid.
class AIGrid : public AITest
{
protected:
    void SetUp() override
    {
        AITest::SetUp();
        LOA_InitAddressTables();
        GRID_guc_AllGrids_Count = 0;
        GRID_gul_Options = 0;
    }
    void TearDown() override
    {
        while (GRID_guc_AllGrids_Count) GRID_RemoveGrid(GRID_gapst_AllGrids[0], 0);
        // Grids are taken out of the registry before they are destroyed, so the global list never
        // holds a pointer to a freed grid.
        for (GRID_tdst_Grid* g : m_Grids) GRID_Destroy(g);
        LOA_ClearAddressTables();
        GRID_gul_Options = 0;
        AITest::TearDown();
    }
    /// A registered 32 x 32 grid (window 32 x 32) at origin (0, 0), height 2.
    GRID_tdst_Grid* Grid()
    {
        GRID_tdst_Grid* g = gridtest::MakeGrid({4, 4, 4, 4, 8, 0.0f, 0.0f, 2.0f});
        m_Grids.push_back(g);
        // The group points at the vector element just added, so the push has to come before it.
        GRID_tdst_AllGrids group{&m_Grids.back(), 1, nullptr, nullptr};
        GRID_AddGrids(&group);
        return g;
    }
    std::vector<GRID_tdst_Grid*> m_Grids;
};

MATH_tdst_Vector At(float x, float y)
{
    // The height 2 is the height of the grids made by Grid().
    return MATH_tdst_Vector{x, y, 2.0f};
}

TEST_F(AIGrid, CellValuesFollowTheValueRules)
{
    GRID_tdst_Grid* g = Grid();
    // This is the centre of cell (5, 6), the cell whose byte is written directly below.
    const MATH_tdst_Vector p = At(5.5f, 6.5f);
    const struct
    {
        // Bit 0x80 marks a fixed cell and is not part of the value: 0xA5 is 165, and 165 - 128 =
        // 37. Values stay between 0 and 63, so 60 + 10 gives 63 and 4 - 10 gives 0. The fixed cell
        // 0x80 | 7 keeps 7 although 9 is added.
        uint8_t byte;
        int32_t amount;
        // With option 0 a cell holding 32 does not change in either direction. With option 1, 32 -
        // 5 gives 27.
        uint32_t options;
        int32_t value;  // after the change
    } cases[] = {
        {0xA5, 0, 0, 37},   {60, 10, 0, 63},   {4, -10, 0, 0},  {32, 5, 0, 32},
        {32, -5, 0, 32},    {32, -5, 1, 27},   {0x80 | 7, 9, 1, 7},
    };
    for (const auto& c : cases)
    {
        gridtest::Cell(g, 5, 6) = c.byte;
        GRID_gul_Options = c.options;
        AI_EvalFunc_GRIDAddCellValue_C(nullptr, &p, c.amount);
        EXPECT_EQ(AI_EvalFunc_GRIDGetCellValue_C(nullptr, &p), c.value) << int(c.byte) << " " << c.amount;
    }
    gridtest::Cell(g, 5, 6) = 0x80 | 3;
    AI_EvalFunc_GRIDSetCellValue_C(nullptr, &p, 20);
    EXPECT_EQ(gridtest::Cell(g, 5, 6), 0x80 | 3) << "a fixed cell is not set";
    // The fixed bit is dropped here, otherwise the set through the handlers below would be ignored
    // too.
    gridtest::Cell(g, 5, 6) = 3;
    // Through the handlers: set 20, read it back.
    AINodeAssembler s;
    s.ConstF(5.5f).ConstF(6.5f).ConstF(2.0f).Func(0x1770).Const(20).Func(0x316b);
    s.ConstF(5.5f).ConstF(6.5f).ConstF(2.0f).Func(0x1770).Func(0x316c);
    RunToEnd(s.Finish());
    EXPECT_EQ(Top<int32_t>(), 20);
}

TEST_F(AIGrid, SnapRectangleAndInside)
{
    Grid();
    MATH_tdst_Vector out{};
    // Snapping moves x and y to the centre of their cell and takes z from the grid: 10.3 becomes
    // 10.5, 4.9 becomes 4.5, and the height 7 becomes 2.
    const MATH_tdst_Vector p{10.3f, 4.9f, 7.0f};
    EXPECT_EQ(AI_EvalFunc_GRIDSnapToCell_C(nullptr, &p, &out), 1);
    EXPECT_EQ(out.x, 10.5f);
    EXPECT_EQ(out.y, 4.5f);
    EXPECT_EQ(out.z, 2.0f);
    // The far edges belong to the grid and snap to its last cells.
    const MATH_tdst_Vector edge{32.0f, 32.0f, 2.0f};
    EXPECT_EQ(AI_EvalFunc_GRIDSnapToCell_C(nullptr, &edge, &out), 1);
    EXPECT_EQ(out.x, 31.5f);
    EXPECT_EQ(out.y, 31.5f);

    const struct
    {
        // The first rectangle covers 10 * 20 = 200 cells and is refused, the second 9 * 22 = 198
        // and is accepted.
        float w, h;
        int32_t result;
    } rects[] = {{10, 20, 0}, {9, 22, 1}};
    for (const auto& r : rects)
    {
        // Both corners are cell centres and both count: a width of 10 runs from 0.5 to 9.5, which
        // is ten cells.
        const MATH_tdst_Vector a = At(0.5f, 0.5f), b = At(r.w - 0.5f, r.h - 0.5f);
        // The far corner is read back because it shows whether the fill reached the end of the
        // rectangle. After a refusal it must still be 0.
        const MATH_tdst_Vector far = At(r.w - 0.5f, r.h - 0.5f);
        EXPECT_EQ(AI_EvalFunc_GRIDAddRectValue_C(nullptr, &a, &b, 3), r.result) << r.w << "x" << r.h;
        EXPECT_EQ(AI_EvalFunc_GRIDGetCellValue_C(nullptr, &far), r.result ? 3 : 0) << r.w << "x" << r.h;
    }
    const MATH_tdst_Vector outside = At(-3.0f, 4.0f);
    EXPECT_EQ(AI_EvalFunc_GRIDIsInside_C(nullptr, &outside), 0);
    EXPECT_EQ(AI_EvalFunc_GRIDIsInside_C(nullptr, &p), 1);
}

TEST_F(AIGrid, BoxValueAndPathsKeepToTheArraysDimension)
{
    Grid();
    // The array takes one dimension word of 4 bytes followed by four vectors of 12 bytes, 52 bytes
    // in all.
    OBJ_tdst_GameObject* actor = Actor(4 + 4 * 12);
    // Array of 4 vectors at offset 0.
    const uint32_t dim = 4;
    std::memcpy(actor->pst_Extended->pst_AI->puc_Variables, &dim, 4);
    RunAs(actor);
    AINodeAssembler s;
    s.ConstF(5.9f).ConstF(6.9f).ConstF(2.0f).Func(0x1770).Const(0).VarArray(1, 0, ai::Vector).ConstF(0.3f).Const(2)
        .Func(0x3178);
    RunToEnd(s.Finish());
    EXPECT_EQ(Top<int32_t>(), 1);
    const auto* cells = reinterpret_cast<const MATH_tdst_Vector*>(actor->pst_Extended->pst_AI->puc_Variables + 4);
    // Around (5.9, 6.9) a reach of 0.3 spans 5.6 to 6.2 in x and 6.6 to 7.2 in y. That touches
    // columns 5 and 6 and rows 6 and 7, written with x running fastest.
    const float expected[4][2] = {{5.5f, 6.5f}, {6.5f, 6.5f}, {5.5f, 7.5f}, {6.5f, 7.5f}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(cells[i].x, expected[i][0]) << i;
        EXPECT_EQ(cells[i].y, expected[i][1]) << i;
        const MATH_tdst_Vector at = At(expected[i][0], expected[i][1]);
        EXPECT_EQ(AI_EvalFunc_GRIDGetCellValue_C(nullptr, &at), 2) << i;
    }

    // A path search asked for more points than the array holds writes the
    // array's points only; a trim reads at most the array's points (none for
    // a negative count).
    const uint32_t dimension = 2;
    // The dimension word shrinks to 2 but the memory still holds four vectors from the box test.
    // The third one serves as a witness that nothing is written past the stated dimension.
    std::memcpy(actor->pst_Extended->pst_AI->puc_Variables, &dimension, 4);
    AINodeAssembler p;
    p.Const(0).VarArray(1, 0, ai::Vector);
    p.ConstF(1.5f).ConstF(1.5f).ConstF(2.0f).Func(0x1770).ConstF(8.5f).ConstF(1.5f).ConstF(2.0f).Func(0x1770);
    p.Const(0).Const(0).ConstF(50.0f).Const(100).Const(5).Func(0x316e);
    // Top only reads the stack, so the result of the earlier run is still there. The registers are
    // cleared before the actor is set again.
    AI_ResetRegisters();
    RunAs(actor);
    RunToEnd(p.Finish());
    EXPECT_EQ(Top<int32_t>(), 2) << "the path is longer than the array";
    EXPECT_EQ(cells[2].x, expected[2][0]) << "past the dimension word: untouched";
    auto trim = [&](int32_t count) {
        AINodeAssembler t;
        t.Const(0).VarArray(1, 0, ai::Vector).Const(count).Func(0x3172);
        AI_ResetRegisters();
        RunAs(actor);
        RunToEnd(t.Finish());
        return Top<int32_t>();
    };
    const int32_t two = trim(2);
    // A count of 5 is cut to the dimension 2, so it must give the same result as asking for 2.
    EXPECT_EQ(trim(5), two) << "the array's two points are trimmed";
    EXPECT_EQ(trim(-1), 0);
}

TEST_F(AIGrid, FreePointTowardAndCheckObjectGrid)
{
    GRID_tdst_Grid* g = Grid();
    OBJ_tdst_GameObject* actor = Actor();
    OBJ_pst_GetAbsoluteMatrix(actor)->T = At(2.5f, 2.5f);
    // The vector starts at ones, so the zeros checked below must have been written by the call.
    // The target is the actor's own position, which gives no direction to go in.
    MATH_tdst_Vector out{1, 1, 1};
    const MATH_tdst_Vector same = At(2.5f, 2.5f);
    AI_EvalFunc_GRIDFreePointToward_C(actor, &same, 3.0f, &out);
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.y, 0.0f);
    EXPECT_EQ(out.z, 0.0f);
    // Farther than the maximum: pulled back to 3 units along the way; nearer: the position's own cell.
    const struct
    {
        // The actor stands at x 2.5. The target at 12.5 is 10 away, so the point is pulled back to
        // 2.5 + 3 = 5.5. The target at 4.2 is 1.7 away and snaps to its own cell centre, 4.5.
        MATH_tdst_Vector to;
        float x, y;
    } cases[] = {{At(12.5f, 2.5f), 5.5f, 2.5f}, {At(4.2f, 2.5f), 4.5f, 2.5f}};
    for (const auto& c : cases)
    {
        AI_EvalFunc_GRIDFreePointToward_C(actor, &c.to, 3.0f, &out);
        EXPECT_EQ(out.x, c.x);
        EXPECT_EQ(out.y, c.y);
    }
    // Every cell around blocked: none free.
    for (int x = 3; x <= 5; ++x)
        for (int y = 1; y <= 3; ++y) gridtest::Cell(g, x, y) = 40;
    // The target cell (4, 2) and its eight neighbours now hold 40, so the same call that found 4.5
    // above finds no point and returns zeros.
    AI_EvalFunc_GRIDFreePointToward_C(actor, &cases[1].to, 3.0f, &out);
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(AI_EvalFunc_GRIDCheckObjectGrid_C(actor), 0);
}

TEST_F(AIGrid, QueryWordsOptionsAndCount)
{
    Grid();
    // The words are set to 9 first, so that the zeros afterwards show that the reset did its work.
    GRID_gai_QueryParams[0] = GRID_gai_QueryParams[1] = 9;
    AI_ResetGridQuery();
    EXPECT_EQ(GRID_gai_QueryParams[0], 0u);
    EXPECT_EQ(GRID_gai_QueryParams[1], 0u);
    OBJ_tdst_GameObject* a = Actor();
    OBJ_tdst_GameObject* b = Actor();
    RunAs(a);
    AI_gpst_FuncGameObject = b;  // a call-on in force stays through these
    AINodeAssembler s;
    s.Const(5).Func(0x3174).Const(6).Func(0x3175).Const(1).Func(0x3176).Func(0x317b);
    RunToEnd(s.Finish());
    EXPECT_EQ(GRID_gai_QueryParams[0], 5u);
    EXPECT_EQ(GRID_gai_QueryParams[1], 6u);
    EXPECT_EQ(GRID_gul_Options, 1u);
    EXPECT_EQ(Top<int32_t>(), 1);
    EXPECT_EQ(AI_gpst_FuncGameObject, b);
}

TEST_F(AIGrid, NoGridIsFatal)
{
    const MATH_tdst_Vector p = At(1, 1);
    const struct
    {
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {[&] { AI_EvalFunc_GRIDGetCellValue_C(nullptr, &p); }, "Current world has no grid"},
        {[&] { AI_EvalFunc_GRIDAddCellValue_C(nullptr, &p, 1); }, "Current world has no grid"},
        {[&] {
             MATH_tdst_Vector path[2];
             // The last argument matches the two elements of the path buffer.
             AI_EvalFunc_GRID_ShortWay_C(nullptr, path, &p, &p, 0, 0, 1.0f, 0, 2);
         },
         "Current world has no grid"},
    };
    for (const auto& c : cases)
    {
        try
        {
            c.call();
            // This line is reached only if the call returns. The expected way out is the AIFatal
            // exception, whose whole text is compared.
            ADD_FAILURE() << "no fatal report";
        }
        catch (const AIFatal& e)
        {
            EXPECT_EQ(e.message, c.message);
        }
    }
}
TEST_F(AIGrid, AnObjectFunctionCalledOnANullObjectEndsInTheFatalReport)
{
    RunAs(Actor());
    AINodeAssembler a;
    a.Const(0, ai::Object).Key(ai::CallOn).Func(0x3179);
    AI_tdst_Function* f = a.Finish();
    // The report ends with the key of the running function, so a known key is set to compare the
    // text exactly: 0x77 is printed as 00000077.
    f->ul_Key = 0x77;
    EXPECT_EQ(RunFatal(f), "AI function 0x3179: no function object (function 0x00000077)");
}
}  // namespace
