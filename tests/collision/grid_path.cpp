// Navigation grid path search: on random windows a path is found exactly
// when a breadth-first search under the same stepping rules reaches the
// goal, and the path obeys those rules; the limits, the goal adjustment, the
// costs, the clean cell records and the companion's path across two grids.

#include "GridTestSupport.h"

#include <deque>
#include <random>

#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJsubrecords.h"

using namespace gridtest;

namespace
{
// Four straight steps, then four diagonals. The tests also use the table to surround a cell with
// walls.
constexpr int8_t kDirs[8][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}, {-1, -1}, {1, -1}, {1, 1}, {-1, 1}};

// Bit 5 alone makes a wall; the bits below it may hold any value, so 0x21 is a wall too.
bool Wall(GRID_tdst_Grid* g, int x, int y) { return Cell(g, x, y) & 0x20; }

bool Inside(int x, int y, int n) { return x >= 0 && y >= 0 && x < n && y < n; }

/// May a walker step from (x, y) by (dx, dy) on an n x n window?
bool Step(GRID_tdst_Grid* g, int x, int y, int dx, int dy, int n)
{
    const int nx = x + dx, ny = y + dy;
    // The bounds test has to come first, because Wall reads the cell without checking its
    // position.
    if (!Inside(nx, ny, n) || Wall(g, nx, ny)) return false;
    // A diagonal needs both cells it passes between to be free. These lie inside the window
    // whenever both ends of the step do, so they need no bounds test.
    if (dx && dy && (Wall(g, x + dx, y) || Wall(g, x, y + dy))) return false;
    return true;
}

// Breadth-first search that serves as the reference answer. range limits how far a cell may lie
// from the start on each axis, not the length of the path. Cell costs are ignored, since they
// affect which path is chosen but not whether one exists.
bool Reaches(GRID_tdst_Grid* g, int sx, int sy, int gx, int gy, int n, int range)
{
    std::vector<char> seen(size_t(n * n), 0);
    std::deque<std::pair<int, int>> q{{sx, sy}};
    seen[size_t(sy * n + sx)] = 1;
    while (!q.empty())
    {
        auto [x, y] = q.front();
        q.pop_front();
        if (x == gx && y == gy) return true;
        for (const auto& d : kDirs)
        {
            const int nx = x + d[0], ny = y + d[1];
            if (!Step(g, x, y, d[0], d[1], n) || std::abs(nx - sx) > range || std::abs(ny - sy) > range) continue;
            if (seen[size_t(ny * n + nx)]) continue;
            // Marked when queued, not when taken out, so a cell enters the queue at most once.
            seen[size_t(ny * n + nx)] = 1;
            q.push_back({nx, ny});
        }
    }
    return false;
}

// A search leaves marks in the grid's per-cell records. They must all be back to 0 afterwards,
// whether or not a path was found, since the next search uses the same records.
bool RecordsClean(GRID_tdst_Grid* g)
{
    for (uint32_t i = 0; i < GRID_ul_WindowCellCount(g); ++i)
        if (g->pst_Cells[i].uc_State != 0) return false;
    return true;
}

// Path points lie at cell centres, so dropping the fraction gives the window cell: with the origin
// at 3, x 5.5 is cell 2.
std::pair<int, int> CellOf(GRID_tdst_Grid* g, const MATH_tdst_Vector& v)
{
    return {int(v.x - g->f_WindowOriginX), int(v.y - g->f_WindowOriginY)};
}

class GridPath : public GridTest
{
protected:
    // Searches within one grid, from cell centre to cell centre, and returns the number of points,
    // 0 when there is no path. The points go to m_Out, goal first, and the next call overwrites
    // them.
    int32_t Search(GRID_tdst_Grid* g, int sx, int sy, int gx, int gy, int32_t maxPoints = 2000,
                   int32_t maxRange = 1000, OBJ_tdst_GameObject* actor = nullptr)
    {
        const MATH_tdst_Vector s = Centre(g, sx, sy), d = Centre(g, gx, gy);
        // The buffer has four entries more than allowed and is filled with -1, so a test can see
        // where the written points stop.
        m_Out.assign(size_t(std::max(maxPoints, 1)) + 4, MATH_tdst_Vector{-1, -1, -1});
        return GRID_ComputeShortWay(actor, g, g, &s, &d, m_Out.data(), 0, 0, 1000.0f, maxRange, maxPoints);
    }
    std::vector<MATH_tdst_Vector> m_Out;
};
}  // namespace

TEST_F(GridPath, FoundExactlyWhenReachableAndObeysTheRules)
{
    std::mt19937 rng(31);
    // The window covers the whole 32 x 32 grid. An origin and height other than 0 bring out any
    // mix-up of world and window coordinates.
    GRID_tdst_Grid* g = Make({4, 4, 4, 4, 8, 3.0f, -7.0f, 2.5f});
    MATH_tdst_Matrix m[2] = {};
    MATH_SetIdentityMatrix(&m[0]);
    OBJ_tdst_GameObject actor{};
    actor.pst_Matrices = m;
    int found = 0;
    for (int round = 0; round < 1000; ++round)
    {
        const uint32_t density = 10 + rng() % 40;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) Cell(g, x, y) = rng() % 100 < density ? uint8_t(0x20 | rng() % 32) : uint8_t(rng() % 20);
        const int sx = int(rng() % 32), sy = int(rng() % 32), gx = int(rng() % 32), gy = int(rng() % 32);
        // Clearing both ends after the random fill keeps the goal from being a wall, which the
        // search would swap for a neighbour and so disagree with Reaches.
        Cell(g, sx, sy) = 0;
        Cell(g, gx, gy) = 1;
        // Every fifth round limits the range to 0..11 cells; 1000 is wider than the window and so
        // no limit at all.
        const int range = round % 5 == 0 ? int(rng() % 12) : 1000;
        const bool want = Reaches(g, sx, sy, gx, gy, 32, range);
        // Room for 2000 points exceeds the 1024 cells, so no path is cut short and its first point
        // must be the goal. Odd rounds pass an actor, even ones null, with the same result
        // expected.
        const int32_t n = Search(g, sx, sy, gx, gy, 2000, range, round % 2 ? &actor : nullptr);
        ASSERT_EQ(n > 0, want) << "round " << round;
        ASSERT_TRUE(RecordsClean(g)) << "round " << round;
        if (!n) continue;
        ++found;
        ASSERT_EQ(CellOf(g, m_Out[0]), std::make_pair(gx, gy));
        ASSERT_EQ(CellOf(g, m_Out[size_t(n - 1)]), std::make_pair(sx, sy)) << "the start cell is last";
        for (int32_t i = 0; i < n; ++i)
        {
            ASSERT_EQ(m_Out[size_t(i)].z, 2.5f);
            auto [x, y] = CellOf(g, m_Out[size_t(i)]);
            ASSERT_FALSE(Wall(g, x, y));
            ASSERT_LE(std::abs(x - sx), range);
            ASSERT_LE(std::abs(y - sy), range);
            if (i == 0) continue;
            auto [px, py] = CellOf(g, m_Out[size_t(i - 1)]);
            // Points run from goal to start, so the walker goes from point i to point i - 1. The
            // step is checked in that direction.
            const int dx = px - x, dy = py - y;
            ASSERT_TRUE(std::abs(dx) <= 1 && std::abs(dy) <= 1 && (dx || dy)) << "8-connected, round " << round;
            ASSERT_TRUE(Step(g, x, y, dx, dy, 32)) << "no diagonal beside a wall, round " << round;
        }
    }
    // Both outcomes must turn up often enough; otherwise the comparison with Reaches would prove
    // little.
    EXPECT_GT(found, 300);
    EXPECT_LT(found, 1000);
}

TEST_F(GridPath, LimitsAndGoalAdjustment)
{
    GRID_tdst_Grid* g = Make({2, 2, 2, 2, 8});
    // Same cell: one point.
    ASSERT_EQ(Search(g, 4, 4, 4, 4), 1);
    EXPECT_EQ(CellOf(g, m_Out[0]), std::make_pair(4, 4));
    // maxPoints 3 on a path of 7 cells: the three nearest the start, farthest first.
    ASSERT_EQ(Search(g, 2, 5, 8, 5), 7);
    ASSERT_EQ(Search(g, 2, 5, 8, 5, 3), 3);
    EXPECT_EQ(CellOf(g, m_Out[0]), std::make_pair(4, 5));
    EXPECT_EQ(CellOf(g, m_Out[1]), std::make_pair(3, 5));
    EXPECT_EQ(CellOf(g, m_Out[2]), std::make_pair(2, 5));
    EXPECT_EQ(m_Out[3].x, -1.0f) << "nothing written past maxPoints";
    // maxRange 2 with the goal 3 cells away along x.
    EXPECT_EQ(Search(g, 2, 5, 5, 5, 100, 2), 0);
    EXPECT_EQ(Search(g, 2, 5, 5, 5, 100, 3), 4);
    // A wall goal with a free (0, -1) neighbour ends there.
    Cell(g, 10, 10) = 0x20;
    ASSERT_GT(Search(g, 2, 12, 10, 10), 0);
    EXPECT_EQ(CellOf(g, m_Out[0]), std::make_pair(10, 9));
    // Goal walled in: 0.
    for (const auto& d : kDirs) Cell(g, 10 + d[0], 10 + d[1]) = 0x21;
    EXPECT_EQ(Search(g, 2, 12, 10, 10), 0);
    // Start walled in.
    for (const auto& d : kDirs) Cell(g, 3 + d[0], 3 + d[1]) = 0x20;
    EXPECT_EQ(Search(g, 3, 3, 6, 6), 0);
    EXPECT_TRUE(RecordsClean(g));
    // A diagonal between two walls touching at a corner is refused.
    GRID_tdst_Grid* h = Make({1, 1, 1, 1, 4});
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) Cell(h, x, y) = 0x20;
    Cell(h, 0, 0) = Cell(h, 1, 1) = 0;
    EXPECT_EQ(Search(h, 0, 0, 1, 1), 0);
    // Opening (1, 0) allows two straight steps, (0, 0) to (1, 0) to (1, 1), which makes three
    // points.
    Cell(h, 1, 0) = 0;
    EXPECT_EQ(Search(h, 0, 0, 1, 1), 3) << "round the corner: the diagonal still passes the wall at (0, 1)";
}

TEST_F(GridPath, CellValuesCostInAndOut)
{
    GRID_tdst_Grid* g = Make({2, 1, 2, 1, 8});
    Cell(g, 5, 3) = 10;
    // The first cell given is the one stepped to, the second the one left. A value of 10 costs 100
    // on either side of the step, and also when there is no previous cell.
    EXPECT_EQ(GRID_GetStepCost(g, 5, 3, g, 4, 3), 100.0f) << "into";
    EXPECT_EQ(GRID_GetStepCost(g, 6, 3, g, 5, 3), 100.0f) << "out of";
    EXPECT_EQ(GRID_GetStepCost(g, 5, 3, nullptr, 0, 0), 100.0f);
    // On a straight line a dear cell is walked around, a cheap one crossed.
    Cell(g, 8, 3) = 31;
    ASSERT_GT(Search(g, 4, 3, 12, 3), 0);
    // Entries that still hold the -1 filling are skipped, as they are not part of the path.
    for (const MATH_tdst_Vector& v : m_Out)
        if (v.x >= 0) { EXPECT_NE(CellOf(g, v), std::make_pair(8, 3)); }
    Cell(g, 8, 3) = 1;
    // Getting from x 4 to x 12 takes at least eight steps, so nine points is the shortest any
    // route can be.
    ASSERT_EQ(Search(g, 4, 3, 12, 3), 9);
}

TEST_F(GridPath, CompanionCrossesGridsThroughLinkCells)
{
    GRID_tdst_Grid* a = Make({2, 2, 2, 2, 8, 0.0f, 0.0f, 0.0f});
    // A spans x 0..16 and B starts at 16, so A's cell (15, 5) and B's cell (0, 5) touch across the
    // border and form the link.
    GRID_tdst_Grid* b = Make({2, 2, 2, 2, 8, 16.0f, 0.0f, 4.0f});
    // B is higher: links in A read 2, in B 4; a wall line closes A at x 15
    // except for the link cell.
    for (int y = 0; y < 16; ++y) Cell(a, 15, y) = 0x20;
    Cell(a, 15, 5) = 0x82;
    Cell(b, 0, 5) = 0x84;
    MATH_tdst_Matrix m[2] = {};
    MATH_SetIdentityMatrix(&m[0]);
    OBJ_tdst_GameObject companion{};
    companion.pst_Matrices = m;
    OBJ_tdst_GameObject* saved = AI_gpst_MainActors[1];
    AI_gpst_MainActors[1] = &companion;
    const MATH_tdst_Vector start{2.5f, 5.5f, 0.0f}, dest{26.5f, 7.5f, 4.0f};
    std::vector<MATH_tdst_Vector> out(200);
    const int32_t n = GRID_ComputeShortWay(&companion, a, b, &start, &dest, out.data(), 0, 0, 1000.0f, 1000, 200);
    // Put back before the first ASSERT: a failure returns from the test at once and would leave
    // the global pointing at a dead stack object.
    AI_gpst_MainActors[1] = saved;
    ASSERT_GT(n, 0);
    EXPECT_EQ(out[0].x, 26.5f);
    EXPECT_EQ(out[0].y, 7.5f);
    EXPECT_EQ(out[0].z, 4.0f);
    // The two grids differ in height, so z tells whose point it is. B's part comes first because
    // the list runs from the goal back to the start.
    int32_t split = 0;
    while (split < n && out[size_t(split)].z == 4.0f) ++split;
    ASSERT_GT(split, 0);
    ASSERT_LT(split, n);
    EXPECT_EQ(out[size_t(split - 1)].x, 16.5f) << "B's path ends at its link cell";
    EXPECT_EQ(out[size_t(split - 1)].y, 5.5f);
    EXPECT_EQ(out[size_t(split)].x, 15.5f) << "A's path starts at its link cell";
    EXPECT_EQ(out[size_t(split)].y, 5.5f);
    EXPECT_EQ(out[size_t(n - 1)].x, 2.5f);
    EXPECT_EQ(out[size_t(n - 1)].z, 0.0f);
    for (int32_t i = split; i < n; ++i) EXPECT_EQ(out[size_t(i)].z, 0.0f);
    EXPECT_TRUE(RecordsClean(a));
    EXPECT_TRUE(RecordsClean(b));

    // Anyone else searches the start grid only: the goal lies outside it.
    std::vector<MATH_tdst_Vector> other(200);
    const int32_t m2 = GRID_ComputeShortWay(nullptr, a, b, &start, &dest, other.data(), 0, 0, 1000.0f, 1000, 200);
    for (int32_t i = 0; i < m2; ++i) EXPECT_EQ(other[size_t(i)].z, 0.0f);
}

TEST_F(GridPath, GoalsAtAndBeyondTheEdgeGiveWindowCells)
{
    // One 8 x 8 grid whose window is the whole grid, and a 16 x 16 grid whose
    // 8 x 8 window sits at cells 4..11.
    GRID_tdst_Grid* small = Make({1, 1, 1, 1, 8, 10.0f, 20.0f, 0.0f});
    Cell(small, 7, 0) = 0x20;
    GRID_tdst_Grid* big = Make({4, 4, 2, 2, 4, 0.0f, 0.0f, 0.0f});
    // Cell 10 is in group 2, and a window two groups wide starts one group earlier, at group 1,
    // which is cell 4.
    GRID_MoveWindow(big, 10, 10);
    ASSERT_EQ(big->f_WindowOriginX, 4.0f);
    // In the small grid x 17.5, y 20.5 is the walled corner (7, 0). Its (0, -1) neighbour is off
    // the window, so the path ends at (7, 1), or 17.5, 21.5. A goal at x 18.0 is first pulled back
    // from column 8 to 7 and then ends in the same place. In the big grid x 30 is pulled back to
    // column 11 and x -5 to column 4.
    const struct
    {
        GRID_tdst_Grid* g;
        MATH_tdst_Vector start, dest;
        float endX, endY;
        const char* what;
    } cases[] = {
        {small, {10.5f, 20.5f, 0}, {16.5f, 20.5f, 0}, 16.5f, 20.5f, "along the edge row"},
        {small, {10.5f, 20.5f, 0}, {17.5f, 20.5f, 0}, 17.5f, 21.5f, "a wall goal in the corner: its free neighbour inside"},
        {small, {10.5f, 27.5f, 0}, {18.0f, 20.5f, 0}, 17.5f, 21.5f, "a goal on the far edge"},
        {big, {10.5f, 10.5f, 0}, {30.0f, 10.5f, 0}, 11.5f, 10.5f, "beyond the grid's far side: the window's last column"},
        {big, {10.5f, 10.5f, 0}, {-5.0f, 6.5f, 0}, 4.5f, 6.5f, "beyond the grid's near side: the window's first column"},
    };
    for (const auto& c : cases)
    {
        m_Out.assign(100, MATH_tdst_Vector{-1, -1, -1});
        const int32_t n = GRID_ComputeShortWay(nullptr, c.g, c.g, &c.start, &c.dest, m_Out.data(), 0, 0, 1000.0f,
                                               1000, 100);
        EXPECT_GT(n, 0) << c.what;
        // Without a path there are no points to compare, so the remaining checks are skipped and
        // the next case still runs.
        if (n <= 0) continue;
        EXPECT_EQ(m_Out[0].x, c.endX) << c.what;
        EXPECT_EQ(m_Out[0].y, c.endY) << c.what;
        // Both windows are square, so one side length serves for x and y.
        const int32_t size = c.g->w_WindowW * c.g->c_GroupSize;
        for (int32_t i = 0; i < n; ++i)
        {
            auto [x, y] = CellOf(c.g, m_Out[size_t(i)]);
            EXPECT_TRUE(Inside(x, y, size)) << c.what << ": point " << i << " in window cell " << x << ", " << y;
        }
        EXPECT_TRUE(RecordsClean(c.g)) << c.what;
    }
}
