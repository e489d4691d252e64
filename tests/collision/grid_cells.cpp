// Navigation grid cell queries and value updates: coordinates at the grid's
// and window's edges, the value-addition rules, the footprints and the
// rectangle limit, free-cell snapping and path trimming.

#include "GridTestSupport.h"

using namespace gridtest;

namespace
{
class GridCells : public GridTest
{
};

MATH_tdst_Vector At(float x, float y) { return MATH_tdst_Vector{x, y, 0.0f}; }
}  // namespace

TEST_F(GridCells, CoordinatesAtTheEdges)
{
    GRID_tdst_Grid* g = Make({2, 2, 1, 1, 8, 10.0f, 20.0f});
    // The offset counts blocks of 8 cells, so the window covers x cells 8 to 15 and y cells 0 to
    // 7. Grid cell 9 is therefore window cell 1.
    GRID_MoveWindow(g, 15, 0);  // offset 1, 0
    ASSERT_EQ(g->w_WindowOffsetX, 1);
    // The flags tell whether the point lies inside; the coordinates are written either way.
    // Outside, each axis is clamped on its own, so (9.9, 25) gives x 0 but keeps y 5. A NaN is
    // treated like a point before the first cell.
    struct Case
    {
        float x, y;
        bool grid;
        int32_t cx, cy;
        bool window;
        int32_t wx, wy;
    } cases[] = {
        {10.0f, 20.0f, true, 0, 0, false, 0, 0},
        {19.5f, 21.2f, true, 9, 1, true, 1, 1},
        {26.0f, 36.0f, true, 16, 16, false, 7, 7},  // the far edge: one past the last cell
        {9.9f, 25.0f, false, 0, 5, false, 0, 5},
        {30.0f, 40.0f, false, 15, 15, false, 7, 7},
        {std::nanf(""), 25.0f, false, 0, 5, false, 0, 5},
    };
    for (const Case& c : cases)
    {
        MATH_tdst_Vector p = At(c.x, c.y);
        int32_t x, y;
        EXPECT_EQ(GRID_GetCellCoords(g, &p, &x, &y), c.grid) << c.x << "," << c.y;
        EXPECT_EQ(x, c.cx) << c.x;
        EXPECT_EQ(y, c.cy) << c.y;
        EXPECT_EQ(GRID_GetWindowCell(g, &p, &x, &y), c.window) << c.x << "," << c.y;
        EXPECT_EQ(x, c.wx) << c.x;
        EXPECT_EQ(y, c.wy) << c.y;
    }
    // Reads outside the window yield 0, the same as an empty cell, so callers that care must check
    // the bounds themselves.
    EXPECT_EQ(GRID_GetWindowCellByte(g, -1, 0), 0);
    EXPECT_EQ(GRID_GetWindowCellByte(g, 0, 8), 0);
    // An out-of-range cell gives the address of the first cell, not null, so the result cannot be
    // used as a range test.
    EXPECT_EQ(GRID_GetCell(g, 0, 99), g->pst_Cells);
}

TEST_F(GridCells, AddCellValueRules)
{
    // The value is the low six bits, clamped to 0..63, with 0x40 carried over: 0x7F - 100 takes 63
    // to 0 and leaves 0x40. A byte with 0x80 never changes. A value of exactly 0x20 goes down only
    // with option 1, to 0x1B for -5, and does not go up.
    struct Case
    {
        uint8_t byte;
        int8_t amount;
        uint32_t options;
        uint8_t want;
    } cases[] = {
        {0x20, -5, 0, 0x20}, {0x20, -5, 1, 0x1B}, {0x20, 5, 0, 0x20}, {0x20, 5, 1, 0x20},
        {60, 10, 0, 63},     {3, -10, 0, 0},      {0x45, 1, 0, 0x46}, {0x40, -1, 0, 0x40},
        {0x93, 1, 1, 0x93},  {0x12, -1, 0, 0x11}, {0x1F, 1, 0, 0x20}, {0x7F, -100, 0, 0x40},
    };
    for (const Case& c : cases)
    {
        GRID_tdst_Grid* g = Make({1, 1, 1, 1, 4});
        // The options are a global, not part of the grid, so each row sets them before its call.
        GRID_gul_Options = c.options;
        Cell(g, 1, 2) = c.byte;
        MATH_tdst_Vector p = At(1.5f, 2.5f);
        // The result is 1 even for rows whose byte stays the same, so it does not report a change.
        EXPECT_EQ(GRID_AddCellValue(g, &p, c.amount), 1);
        EXPECT_EQ(Cell(g, 1, 2), c.want) << int(c.byte) << " + " << int(c.amount) << " options " << c.options;
    }
}

TEST_F(GridCells, SetCellValueLeavesFixedCells)
{
    GRID_tdst_Grid* g = Make({1, 1, 1, 1, 4});
    MATH_tdst_Vector p = At(2.5f, 2.5f);
    Cell(g, 2, 2) = 0x12;
    // Setting replaces the full byte, and 0x9F carries 0x80. From then on both setting and adding
    // leave the cell alone.
    GRID_SetCellValue(g, &p, 0x9F);
    EXPECT_EQ(Cell(g, 2, 2), 0x9F);
    GRID_SetCellValue(g, &p, 0x01);
    GRID_AddCellValue(g, &p, -3);
    EXPECT_EQ(Cell(g, 2, 2), 0x9F);
    // The fixed bit is not part of the value handed back: 0x9F reads as 0x1F.
    EXPECT_EQ(GRID_GetCellValue(g, &p), 0x1F);
    MATH_tdst_Vector out = At(9.0f, 2.5f);
    GRID_SetCellValue(g, &out, 0x05);  // outside: nothing
    EXPECT_EQ(GRID_GetCellValue(g, &out), 0);
}

TEST_F(GridCells, RectangleLimit)
{
    GRID_tdst_Grid* g = Make({4, 4, 4, 4, 8});
    // Counted in whole cells with both ends included: x 3 to 12 is 10, y 2 to 20 is 19, so 190
    // cells are accepted.
    MATH_tdst_Vector a = At(12.5f, 20.5f), b = At(3.5f, 2.5f);  // 10 x 19, corners in any order
    EXPECT_EQ(GRID_AddRectValue(g, &a, &b, 2), 1);
    int changed = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
        {
            const bool in = x >= 3 && x <= 12 && y >= 2 && y <= 20;
            ASSERT_EQ(Cell(g, x, y), in ? 2 : 0) << x << "," << y;
            changed += in;
        }
    EXPECT_EQ(changed, 190);
    MATH_tdst_Vector c = At(12.5f, 21.5f);  // 10 x 20
    // One more row makes 200 cells and is refused as a whole: the cell already at 2 does not
    // become 4, and the new row stays empty.
    EXPECT_EQ(GRID_AddRectValue(g, &b, &c, 2), 0);
    EXPECT_EQ(Cell(g, 3, 2), 2);
    EXPECT_EQ(Cell(g, 3, 21), 0);
}

TEST_F(GridCells, Footprints)
{
    struct Case
    {
        const char* what;
        float x, y;
        // The line follows the larger part of its direction, here x. Its second cell is on the
        // side of the nearer edge: 5.7 adds column 6 and 5.3 adds column 4, while the y position
        // plays no part. Block 0 picks its side the same way on both axes.
        int kind;  // 0 disc 0.2, 1 disc 0.4 radius, 2 line, 3 block 0, 4 block 2, 5 line single
        std::vector<std::pair<int, int>> cells;
    } cases[] = {
        {"disc at the centre", 5.5f, 5.5f, 0, {{5, 5}}},
        {"disc 0.4 right", 5.9f, 5.5f, 0, {{5, 5}, {6, 5}}},
        {"disc 0.4 left and up", 5.1f, 5.9f, 0, {{5, 5}, {4, 5}, {5, 6}, {4, 6}}},
        {"wide disc", 5.5f, 5.5f, 1, {{5, 5}}},
        {"line along x, upper half", 5.7f, 5.2f, 2, {{5, 5}, {6, 5}}},
        {"line along x, lower half", 5.3f, 5.2f, 2, {{5, 5}, {4, 5}}},
        {"line single", 5.7f, 5.2f, 5, {{5, 5}}},
        {"block 2 x 2", 5.2f, 5.8f, 3, {{5, 5}, {4, 5}, {4, 6}, {5, 6}}},
        {"block 3 x 3", 5.5f, 5.5f, 4, {{4, 4}, {5, 4}, {6, 4}, {4, 5}, {5, 5}, {6, 5}, {4, 6}, {5, 6}, {6, 6}}},
    };
    for (const Case& c : cases)
    {
        // A new grid for each case, since values left by an earlier footprint would add up.
        GRID_tdst_Grid* g = Make({2, 2, 2, 2, 8});
        MATH_tdst_Vector p = At(c.x, c.y);
        const MATH_tdst_Vector dir{1.0f, 0.5f, 0.0f};
        switch (c.kind)
        {
        case 0: EXPECT_EQ(GRID_AddDiscValue(g, &p, 0.2f, 3), 1); break;
        case 1: EXPECT_EQ(GRID_AddDiscValue(g, &p, 0.4f, 3), 1); break;
        case 2: EXPECT_EQ(GRID_AddLineValue(g, &p, 0, &dir, 3), 1); break;
        case 3: EXPECT_EQ(GRID_AddBlockValue(g, &p, 0, 3), 1); break;
        case 4: EXPECT_EQ(GRID_AddBlockValue(g, &p, 2, 3), 1); break;
        default: EXPECT_EQ(GRID_AddLineValue(g, &p, 1, &dir, 3), 1); break;
        }
        int count = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if (Cell(g, x, y)) ++count;
        // The listed cells are all different, so an equal count together with the check of each
        // one proves that no other cell was touched.
        EXPECT_EQ(count, int(c.cells.size())) << c.what;
        for (auto [x, y] : c.cells) EXPECT_EQ(Cell(g, x, y), 3) << c.what << " " << x << "," << y;
    }
}

TEST_F(GridCells, SnapPrefersTheLeftNeighbour)
{
    GRID_tdst_Grid* g = Make({1, 1, 1, 1, 8, 100.0f, 0.0f});
    MATH_tdst_Vector p{104.2f, 3.7f, 9.0f};
    // A free cell is its own answer: the point moves to the cell's centre in world units, with the
    // grid origin of 100 included, and z is kept.
    EXPECT_TRUE(GRID_SnapToFreeCell(g, &p));
    EXPECT_EQ(p.x, 104.5f);
    EXPECT_EQ(p.y, 3.5f);
    EXPECT_EQ(p.z, 9.0f);
    Cell(g, 4, 3) = 0x20;
    // The point is set again before each try because a successful snap overwrites it.
    p = MATH_tdst_Vector{104.2f, 3.7f, 9.0f};
    EXPECT_TRUE(GRID_SnapToFreeCell(g, &p));
    EXPECT_EQ(p.x, 103.5f) << "left before right";
    // Blocks all eight neighbours, diagonals included. The search then fails and leaves the point
    // where it was.
    for (auto [x, y] : {std::pair{3, 3}, {3, 2}, {4, 2}, {5, 2}, {5, 3}, {5, 4}, {4, 4}, {3, 4}}) Cell(g, x, y) = 0x3F;
    p = MATH_tdst_Vector{104.2f, 3.7f, 9.0f};
    EXPECT_FALSE(GRID_SnapToFreeCell(g, &p));
    EXPECT_EQ(p.x, 104.2f);
    // At the window's corner the neighbours outside are not taken as free.
    Cell(g, 0, 0) = 0x20;
    // A corner cell has just three neighbours inside the window. The other five would read as 0
    // and look empty, so the search must test the bounds before the value.
    Cell(g, 1, 0) = Cell(g, 0, 1) = Cell(g, 1, 1) = 0x20;
    p = MATH_tdst_Vector{100.5f, 0.5f, 0.0f};
    EXPECT_FALSE(GRID_SnapToFreeCell(g, &p));
}

TEST_F(GridCells, TrimPathKeepsPointsUpToTheLastThatTouchesAWall)
{
    GRID_tdst_Grid* g = Make({2, 1, 2, 1, 8});
    Cell(g, 3, 4) = 0x20;
    // Only the first point touches the wall at (3, 4), by a diagonal; (5, 5) is two columns away.
    // The result is a count, so a last touching index of 0 gives 1.
    std::vector<MATH_tdst_Vector> path = {Centre(g, 2, 5), Centre(g, 5, 5), Centre(g, 8, 4), Centre(g, 10, 4)};
    EXPECT_EQ(GRID_TrimPathAtWalls(g, g, path.data(), 4), 1);
    path[0] = Centre(g, 0, 4);  // touches the window's edge
    EXPECT_EQ(GRID_TrimPathAtWalls(g, g, path.data(), 4), 1);
    // No point is now next to a wall or the window's edge, so nothing is kept.
    path[0] = Centre(g, 10, 4);
    EXPECT_EQ(GRID_TrimPathAtWalls(g, g, path.data(), 4), 0);
    path[3] = At(-5.0f, 4.0f);  // outside the grid: the count as it stands
    EXPECT_EQ(GRID_TrimPathAtWalls(g, g, path.data(), 4), 4);
}
