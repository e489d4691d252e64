// The cells a square footprint covers are the ones it marks and the ones it
// reports.

#include "GridTestSupport.h"

using namespace gridtest;

namespace
{
class GridBoxCells : public GridTest
{
};

TEST_F(GridBoxCells, ReportedCellsAreTheMarkedOnes)
{
    const struct
    {
        float x, y, half;
        // The footprint spans centre plus and minus half: 5.9 + 0.2 reaches into column 6, and 5.1
        // - 0.2 into row 4. With 0.4 the last case crosses on both axes.
        uint32_t count;
    } cases[] = {{5.5f, 5.5f, 0.2f, 1}, {5.9f, 5.5f, 0.2f, 2}, {5.5f, 5.1f, 0.2f, 2}, {5.1f, 5.9f, 0.4f, 4}};
    for (const auto& c : cases)
    {
        GRID_tdst_Grid* g = Make({2, 2, 2, 2, 8});
        const MATH_tdst_Vector p{c.x, c.y, 0.0f};
        // Four entries are enough because a square narrower than one cell touches at most two
        // cells per axis.
        MATH_tdst_Vector cells[4] = {};
        uint32_t n = 0;
        EXPECT_EQ(GRID_AddDiscValue(g, &p, c.half, 3, cells, &n), 1);
        ASSERT_EQ(n, c.count) << c.x << "," << c.y;
        int marked = 0;
        // Scans the full 16 x 16 grid, so a stray mark anywhere breaks the count.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) marked += Cell(g, x, y) ? 1 : 0;
        EXPECT_EQ(marked, int(n));
        for (uint32_t i = 0; i < n; ++i)
        {
            EXPECT_EQ(Cell(g, int32_t(cells[i].x), int32_t(cells[i].y)), 3) << i;
            EXPECT_EQ(cells[i].x - float(int32_t(cells[i].x)), 0.5f) << "a cell centre";
        }
    }
}
}  // namespace
