// Navigation grid files and the registry: kit-written group, grid and
// cell-data files read through the loader in both forms and byte orders,
// refusal of files that do not hold what they announce, and the registry's
// slots, limits and choice of grid by position.

#include "ColTestSupport.h"
#include "GridTestSupport.h"

#include <limits>
#include <random>

using namespace coltest;
using namespace gridtest;
using namespace contentkit;

namespace
{
// The test near the end of BadGridFilesAreRefused looks for 31000002 in the exit message, which is
// kGridA in hex, so the two have to change together.
constexpr uint32_t kGroup = 0x31000001u, kGridA = 0x31000002u, kGridB = 0x31000003u, kCellsA = 0x31000004u,
                   kCellsB = 0x31000005u;

// Holds a grid file description next to its plain cells, so a test can compare what was loaded
// with what went in. The cells cover the whole grid row by row, not group by group.
struct Sample
{
    GridFile file;
    std::vector<uint8_t> cells;
};

// The same seed gives the same cells. groupTable is not set here: the tests call BuildCellData
// first and only then write the grid file or edit the table.
Sample MakeSample(uint32_t cellKey, int16_t gx, int16_t gy, uint8_t gs, uint32_t seed, bool bigEndian)
{
    Sample s;
    s.file.cellDataKey = cellKey;
    s.file.groupsX = gx;
    s.file.groupsY = gy;
    s.file.groupSize = gs;
    s.file.windowW = 2;
    s.file.windowH = 2;
    s.file.windowOffsetX = 1;
    s.file.height = 3.5f;
    s.file.originX = -8.0f;
    s.file.originY = 4.0f;
    // 99 is no whole number of groups away from the origin of -8, so finding it after the load
    // shows that the value came from the file and was not worked out from the window offset.
    s.file.windowOriginX = 99.0f;
    std::mt19937 rng(seed);
    // One byte per cell of the whole grid: 3 x 2 groups of 20 give 60 x 40 = 2400 cells.
    s.cells.resize(size_t(gx * gs) * size_t(gy * gs));
    // About two cells in three are 0. The others stay below 0x80, mostly under 64 and some with
    // bit 6 set, so both the short and the longer code forms occur. Bit 7 is left clear because
    // the tests expect it to be added when the window is decoded.
    for (size_t i = 0; i < s.cells.size(); ++i)
        s.cells[i] = rng() % 3 ? 0 : uint8_t(rng() % 4 ? rng() % 64 : 0x40 + rng() % 64);
    // A long run for the four-byte form (its count swapped in big-endian data).
    std::fill(s.cells.begin(), s.cells.begin() + std::min<size_t>(s.cells.size(), 300), 0x07);
    (void)bigEndian;
    return s;
}

class GridLoad : public ::testing::Test
{
protected:
    // The registry is global, so its count goes back to 0 before and after each test. A test that
    // stops at a failed ASSERT then leaves no registered grids for the next one.
    void SetUp() override { GRID_guc_AllGrids_Count = 0; }
    void TearDown() override { GRID_guc_AllGrids_Count = 0; }
};
}  // namespace

TEST_F(GridLoad, GroupGridsAndCellDataInEveryForm)
{
    // Bit 0 of form picks stream or container and bit 1 the byte order, so form 2 is a big-endian
    // container.
    for (int form = 0; form < 4; ++form)
    {
        const bool stream = form & 1, big = form & 2;
        SCOPED_TRACE(std::string(stream ? "stream" : "container") + (big ? " big-endian" : " little-endian"));
        Sample a = MakeSample(kCellsA, 3, 2, 20, 1, big), b = MakeSample(kCellsB, 2, 2, 8, 2, big);
        // Cell data comes before the file list below, because WriteGridFile needs the group table
        // that belongs to these encoded blocks.
        const std::string cellsA = BuildCellData(a.file, a.cells, big), cellsB = BuildCellData(b.file, b.cells, big);
        const CollisionForm f{stream, big};
        // Of the four group entries, the one with key 0 and the one of type "abcd" must be
        // dropped. The two real grids then sit side by side in slots 0 and 1, with a count of 2.
        const std::vector<File> files = {
            {kGroup, GridGroupFile({{kGridA, ".gri"}, {0, ".gri"}, {0x999, "abcd"}, {kGridB, ".gri"}}, big)},
            {kGridA, WriteGridFile(a.file, f)},
            {kGridB, WriteGridFile(b.file, f)},
            {kCellsA, cellsA},
            {kCellsB, cellsB}};
        Loaded loaded(files, kGroup, GRID_ul_CallbackLoadGroup, stream, big);
        auto* group = loaded.Get<GRID_tdst_AllGrids>();
        ASSERT_NE(group, nullptr);
        ASSERT_EQ(group->ul_Count, 2u);
        GRID_tdst_Grid* ga = group->ppst_AllGrids[0];
        ASSERT_NE(ga, nullptr);
        ASSERT_NE(group->ppst_AllGrids[1], nullptr);
        EXPECT_EQ(ga->w_GroupsX, 3);
        EXPECT_EQ(ga->w_GroupsY, 2);
        EXPECT_EQ(ga->c_GroupSize, 20);
        EXPECT_EQ(ga->w_WindowW, 2);
        EXPECT_EQ(ga->w_WindowOffsetX, 1);
        EXPECT_EQ(ga->f_Height, 3.5f);
        EXPECT_EQ(ga->f_OriginX, -8.0f);
        EXPECT_EQ(ga->f_OriginY, 4.0f);
        EXPECT_EQ(ga->f_WindowOriginX, 99.0f);
        EXPECT_EQ(ga->ul_CellDataKey, kCellsA);
        for (size_t i = 0; i < a.file.groupTable.size(); ++i) EXPECT_EQ(ga->pul_GroupTable[i], a.file.groupTable[i]);
        ASSERT_NE(ga->pst_CellData, nullptr);
        // Encoding the same cells little-endian gives the expected bytes for all four forms. In
        // the big-endian rounds this also checks that the 16-bit count inside the long run was
        // swapped, not just the block lengths.
        const std::string le = BuildCellData(a.file, a.cells, false);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(ga->pst_CellData->puc_Bytes), ga->pst_CellData->ul_Size), le)
            << "big-endian cell data is held little-endian";
        GRID_AddGrids(group);
        ASSERT_EQ(GRID_guc_AllGrids_Count, 2);
        EXPECT_EQ(ga->w_WindowOffsetX, 0) << "registration resets the window";
        // After the reset the window covers groups 0 and 1 on both axes, which is 40 x 40 cells.
        // The source rows span the whole grid, hence the stride of 3 * 20 = 60. A nonzero cell
        // gains bit 7, so 0x07 reads back as 0x87, while 0 stays 0.
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
            {
                const uint8_t c = a.cells[size_t(y) * 60 + size_t(x)];
                ASSERT_EQ(Cell(ga, x, y), c ? uint8_t(c | 0x80) : 0) << x << "," << y;
            }
        // Freeing the group also takes its grids out of the registry, so the next form starts from
        // an empty one.
        GRID_FreeGroup(&group);
        EXPECT_EQ(group, nullptr);
        EXPECT_EQ(GRID_guc_AllGrids_Count, 0);
    }
}

TEST_F(GridLoad, GroupFilesWithoutGrids)
{
    // Three ways to end up with no grids: seven bytes, one short of a key plus a four-letter type;
    // two entries of other types; and a .gri entry whose key is 0. Each still yields a group
    // object, with a null array, which has to be freed.
    for (const std::string& bytes : {std::string("1234567", 7), GridGroupFile({{kGridA, ".abc"}, {kGridB, "gri."}}),
                                     GridGroupFile({{0, ".gri"}})})
    {
        Loaded loaded({{kGroup, bytes}}, kGroup, GRID_ul_CallbackLoadGroup, false);
        auto* group = loaded.Get<GRID_tdst_AllGrids>();
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->ppst_AllGrids, nullptr);
        EXPECT_EQ(group->ul_Count, 0u);
        GRID_FreeGroup(&group);
    }
}

TEST_F(GridLoad, LinkGridEntryIsFatal)
{
    // The load sits inside EXPECT_EXIT because it ends the process; only the child process exits,
    // and the test program goes on.
    EXPECT_EXIT(
        {
            Loaded loaded({{kGroup, GridGroupFile({{kGridA, ".lkg"}})}}, kGroup, GRID_ul_CallbackLoadGroup, false);
        },
        testing::ExitedWithCode(255), "Grid LINK not supported YET");
}

TEST_F(GridLoad, BadGridFilesAreRefused)
{
    // A valid base: 2 x 2 groups of 8 cells, a 2 x 2 window and four table entries. Each case
    // below spoils one thing in it.
    Sample a = MakeSample(kCellsA, 2, 2, 8, 3, false);
    const std::string cells = BuildCellData(a.file, a.cells);
    // edit changes the description before it is written, and cut then drops that many bytes from
    // the end of the written file. Cutting 4 bytes loses one table entry. Setting groupsX to 3
    // asks for 6 groups from a table of 4, and windowW 3 exceeds the 2 groups there are.
    struct Case
    {
        const char* what;
        std::function<void(GridFile&)> edit;
        size_t cut;
    } cases[] = {
        {"group table cut short", [](GridFile&) {}, 4},
        {"header cut short", [](GridFile& g) { g.groupTable.clear(); }, 30},
        {"no groups", [](GridFile& g) { g.groupsX = 0; }, 0},
        {"negative groups", [](GridFile& g) { g.groupsY = -2; }, 0},
        {"group size not positive", [](GridFile& g) { g.groupSize = 0x80; }, 0},
        {"no window", [](GridFile& g) { g.windowW = 0; }, 0},
        {"window too large", [](GridFile& g) { g.windowH = 30000; }, 0},
        {"window of more groups than the grid", [](GridFile& g) { g.windowW = 3; }, 0},
        {"more groups than the table holds", [](GridFile& g) { g.groupsX = 3; }, 0},
        // Cell coordinates are taken from the origin: an infinite one makes
        // every position's cell a NaN.
        {"origin x infinite", [](GridFile& g) { g.originX = -std::numeric_limits<float>::infinity(); }, 0},
        {"origin y not a number", [](GridFile& g) { g.originY = std::numeric_limits<float>::quiet_NaN(); }, 0},
    };
    for (const Case& c : cases)
    {
        // Each case edits its own copy, so changes do not add up from one case to the next.
        GridFile f = a.file;
        c.edit(f);
        std::string bytes = WriteGridFile(f);
        bytes.resize(bytes.size() - std::min(c.cut, bytes.size()));
        // The cell data is present and valid in every case, so a null result can only come from
        // the grid file.
        Loaded loaded({{kGridA, bytes}, {kCellsA, cells}}, kGridA, GRID_ul_CallbackLoadGrid, false);
        EXPECT_EQ(loaded.Get<GRID_tdst_Grid>(), nullptr) << c.what;
    }
    // A grid refused inside a group stops the registration with its key named.
    GridFile f = a.file;
    // Leaves three table entries for 2 x 2 groups, which makes the grid unloadable while the group
    // file itself stays good.
    f.groupTable.pop_back();
    EXPECT_EXIT(
        {
            Loaded loaded({{kGroup, GridGroupFile({{kGridA, ".gri"}})}, {kGridA, WriteGridFile(f)}, {kCellsA, cells}},
                          kGroup, GRID_ul_CallbackLoadGroup, false);
            GRID_AddGrids(loaded.Get<GRID_tdst_AllGrids>());
        },
        testing::ExitedWithCode(255), "Not a real Grid to add.*31000002");
}

// A window side of more than 1024 cells is accepted when the grid holds the
// groups for it (9 groups of 127 cells: 1143 cells across), and the grid is
// registered with its window decoded.
TEST_F(GridLoad, WindowsWiderThan1024CellsAreRegistered)
{
    Sample a = MakeSample(kCellsA, 9, 1, 127, 5, false);
    // MakeSample sets a 2 x 2 window, but this grid has one row of groups. Without windowH 1 it
    // would be refused for having more window rows than the grid.
    a.file.windowW = 9;
    a.file.windowH = 1;
    const std::string cells = BuildCellData(a.file, a.cells);
    Loaded loaded({{kGroup, GridGroupFile({{kGridA, ".gri"}})}, {kGridA, WriteGridFile(a.file)}, {kCellsA, cells}},
                  kGroup, GRID_ul_CallbackLoadGroup, false);
    auto* group = loaded.Get<GRID_tdst_AllGrids>();
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->ul_Count, 1u);
    GRID_tdst_Grid* grid = group->ppst_AllGrids[0];
    ASSERT_NE(grid, nullptr);
    GRID_AddGrids(group);
    ASSERT_EQ(GRID_guc_AllGrids_Count, 1);
    EXPECT_EQ(GRID_l_WindowStride(grid), 1143);
    // Samples the first and last rows, and in each the first column, the first one past 1024 cells
    // and the last. With the window as wide as the grid, 1143 is the stride of both.
    for (int y : {0, 126})
        for (int x : {0, 1024, 1142})
        {
            const uint8_t c = a.cells[size_t(y) * 1143 + size_t(x)];
            EXPECT_EQ(Cell(grid, x, y), c ? uint8_t(c | 0x80) : 0) << x << "," << y;
        }
    GRID_FreeGroup(&group);
}

TEST_F(GridLoad, BlocksOutsideTheCellDataReadAsEmpty)
{
    for (bool big : {false, true})
    {
        Sample a = MakeSample(kCellsA, 2, 1, 8, 4, big);
        // With every cell nonzero, a 0 read back later can only mean that a block was rejected,
        // not that the source was empty there.
        std::fill(a.cells.begin(), a.cells.end(), 0x11);
        std::string cells = BuildCellData(a.file, a.cells, big);
        a.file.groupTable[1] = uint32_t(cells.size()) - 2;  // the block would start past the end
        // The low byte of the block's length is its first byte in little-endian data and its
        // fourth in big-endian data. A group of 64 equal cells codes to 4 + 3 = 7 bytes, so a
        // length of 200 runs far past the end.
        cells[big ? 3 : 0] = char(200);                    // first block claims more than there is
        a.file.windowW = 2;
        a.file.windowH = 1;
        Loaded loaded({{kGridA, WriteGridFile(a.file, {false, big})}, {kCellsA, cells}}, kGridA,
                      GRID_ul_CallbackLoadGrid, false, big);
        auto* g = loaded.Get<GRID_tdst_Grid>();
        ASSERT_NE(g, nullptr);
        // The grid was loaded on its own, so a one-entry group on the stack wraps it for
        // registration, which is what decodes the window.
        GRID_tdst_AllGrids group{&g, 1, nullptr, nullptr};
        GRID_AddGrids(&group);
        // Row 3 crosses both groups: x 0..7 tests the block with the false length, x 8..15 the one
        // with the bad offset.
        for (int x = 0; x < 16; ++x) EXPECT_EQ(Cell(g, x, 3), 0) << x;
        GRID_RemoveGrid(g, 1);
    }
}

TEST_F(GridLoad, EmptyCellDataFile)
{
    GridFile f;
    f.cellDataKey = kCellsA;
    f.groupTable = {0xFFFFFFFFu};
    Loaded loaded({{kGridA, WriteGridFile(f)}, {kCellsA, ""}}, kGridA, GRID_ul_CallbackLoadGrid, false);
    auto* g = loaded.Get<GRID_tdst_Grid>();
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->pst_CellData, nullptr);
    // An empty file still yields a cell-data record of four bytes, not a null pointer or a zero
    // size.
    EXPECT_EQ(g->pst_CellData->ul_Size, 4u);
    EXPECT_EQ(g->pst_CellData->puc_Bytes[0], 0);
    // This grid was not registered, so it is destroyed directly.
    GRID_Destroy(g);
}

// ------------------------------------------------------------------ registry

namespace
{
class GridRegistry : public GridTest
{
protected:
    // The group and its one-entry array, which is just the address of the parameter, are gone when
    // this returns. Only the grid itself must outlive the call.
    void Register(GRID_tdst_Grid* g)
    {
        GRID_tdst_AllGrids group{&g, 1, nullptr, nullptr};
        GRID_AddGrids(&group);
    }
};
}  // namespace

TEST_F(GridRegistry, HundredSlots)
{
    for (int i = 0; i < 100; ++i) Register(Make({1, 1, 1, 1, 2}));
    EXPECT_EQ(GRID_guc_AllGrids_Count, 100);
    GRID_tdst_Grid* last = Make({1, 1, 1, 1, 2});
    // The rejected registration happens in the child process, so here the registry still holds its
    // 100 grids. Registering slot 7 again while it is full shows that a known grid is recognised
    // before the limit applies.
    EXPECT_EXIT(Register(last), testing::ExitedWithCode(255), "Grid Out of Bound");
    Register(GRID_gapst_AllGrids[7]);
    EXPECT_EQ(GRID_guc_AllGrids_Count, 100) << "a grid registered twice keeps one slot";
}

TEST_F(GridRegistry, RemovalMovesTheLastSlot)
{
    GRID_tdst_Grid* g[6];
    for (int i = 0; i < 5; ++i) Register(g[i] = Make({1, 1, 1, 1, 2}));
    g[5] = Make({1, 1, 1, 1, 2});
    // Slots are filled from the last one, not shifted down: g[4] moves from slot 4 to slot 3 and
    // slot 4 becomes null. Grid order is therefore not kept across a removal.
    GRID_RemoveGrid(g[3], 0);
    EXPECT_EQ(GRID_guc_AllGrids_Count, 4);
    EXPECT_EQ(GRID_gapst_AllGrids[3], g[4]);
    EXPECT_EQ(GRID_gapst_AllGrids[4], nullptr);
    // g[4] now sits in the last used slot, so there is nothing to move and its slot is simply
    // cleared.
    GRID_RemoveGrid(g[4], 0);
    EXPECT_EQ(GRID_guc_AllGrids_Count, 3);
    EXPECT_EQ(GRID_gapst_AllGrids[3], nullptr);
    GRID_RemoveGrid(g[5], 0);
    EXPECT_EQ(GRID_guc_AllGrids_Count, 3) << "an unregistered grid changes nothing";
    EXPECT_EQ(GRID_gapst_AllGrids[2], g[2]);
    while (GRID_guc_AllGrids_Count) GRID_RemoveGrid(GRID_gapst_AllGrids[0], 0);
    // An empty registry makes removal fatal, unlike the unregistered grid above, which was ignored
    // while others were still registered.
    EXPECT_EXIT(GRID_RemoveGrid(g[0], 0), testing::ExitedWithCode(255), "Grid Out of Bound");
    const MATH_tdst_Vector p{0, 0, 0};
    EXPECT_EXIT(GRID_FindGrid(&p), testing::ExitedWithCode(255), "No Grid Available");
}

TEST_F(GridRegistry, FindGridByHeightThenReferencePoint)
{
    // Registration order matters below: far takes slot 0, low 1 and high 2.
    GRID_tdst_Grid* far = Make({4, 4, 1, 1, 8, 0.0f, 0.0f, 9.0f});     // 0..32, reference (100, 100)
    GRID_tdst_Grid* low = Make({4, 4, 1, 1, 8, 0.0f, 0.0f, 0.0f});     // same place at 0
    GRID_tdst_Grid* high = Make({4, 4, 1, 1, 8, 0.0f, 0.0f, 4.0f});    // at 4
    GRID_tdst_Grid* near = Make({2, 2, 1, 1, 8, 0.0f, 0.0f, 2.0f});    // 0..16 at 2, reference (50, 50)
    for (GRID_tdst_Grid* g : {far, low, high}) Register(g);
    MATH_tdst_Vector p{5.0f, 5.0f, 1.0f};
    EXPECT_EQ(GRID_FindGrid(&p), low);
    p.z = 2.0f;  // low and high equally far in height: the same reference point, the earlier wins
    EXPECT_EQ(GRID_FindGrid(&p), low);
    Register(near);
    // Height differences are far 6, low 3, high 1 and near 1. The tie goes to near: its reference
    // point is 45 away on each axis, high's is 95.
    p.z = 3.0f;  // high and near 1 away; near's reference point is nearer
    EXPECT_EQ(GRID_FindGrid(&p), near);
    p = MATH_tdst_Vector{500.0f, 5.0f, 4.0f};
    EXPECT_EQ(GRID_FindGrid(&p), far) << "outside every grid: slot 0";
    // near matches this height exactly but ends at 16, so it is out. low and high are both 2 away
    // with the same reference point, and low has the earlier slot.
    p = MATH_tdst_Vector{20.0f, 20.0f, 2.0f};  // outside near's extent
    EXPECT_EQ(GRID_FindGrid(&p), low);
}
