// Navigation grid windows: the run-length code of groups (engine encoder,
// decoder and the kit's encoder against one another), what a window move
// keeps and clears, and where a move puts the window.

#include "GridTestSupport.h"

#include <random>

using namespace gridtest;

namespace
{
std::string Bytes(const uint8_t* p, size_t n) { return std::string(reinterpret_cast<const char*>(p), n); }

/// Random group cells made of runs: 0, fixed values, and now and then the
/// byte 0x80 alone or a cell without bit 7 (both cleared by the encoder).
std::vector<uint8_t> RandomCells(std::mt19937& rng, size_t n)
{
    std::vector<uint8_t> cells;
    while (cells.size() < n)
    {
        const uint32_t kind = rng() % 8;
        const uint8_t v = kind < 3 ? 0 : kind < 7 ? uint8_t(0x80 | (rng() % 128)) : uint8_t(rng() % 256);
        size_t run = rng() % 4 == 0 ? 1 + rng() % 400 : 1 + rng() % 5;
        for (size_t i = 0; i < run && cells.size() < n; ++i) cells.push_back(v);
    }
    return cells;
}

class GridCoding : public GridTest
{
};
}  // namespace

TEST_F(GridCoding, RandomGroupsRoundTripThroughBothEncodersAndTheDecoder)
{
    std::mt19937 rng(7);
    GRID_tdst_Grid* grids[4] = {Make({1, 1, 1, 1, 1}), Make({1, 1, 1, 1, 5}), Make({1, 1, 1, 1, 16}),
                                Make({1, 1, 1, 1, 23})};
    std::vector<uint8_t> scratch;
    for (int round = 0; round < 10000; ++round)
    {
        GRID_tdst_Grid* g = grids[round % 4];
        const size_t n = size_t(g->c_GroupSize) * size_t(g->c_GroupSize);
        const std::vector<uint8_t> cells = RandomCells(rng, n);
        std::vector<uint8_t> want(n);
        for (size_t i = 0; i < n; ++i) want[i] = (cells[i] & 0x80) && cells[i] != 0x80 ? cells[i] : 0;
        std::memcpy(g->puc_Cells, cells.data(), n);
        scratch.assign(GRID_ul_MaxBlockSize(g), 0xEE);
        const uint32_t length = GRID_EncodeGroup(g, g->puc_Cells, 0, 0, 0x80, scratch.data());
        ASSERT_EQ(Bytes(g->puc_Cells, n), Bytes(want.data(), n)) << "encoder clears before reading, round " << round;
        const std::string kit = contentkit::EncodeGridGroup(want);
        ASSERT_EQ(Bytes(scratch.data(), length), kit) << "round " << round;
        ASSERT_LE(length, GRID_ul_MaxBlockSize(g));
        std::memset(g->puc_Cells, 0x55, n);
        if (length)
        {
            g->ppuc_RunTimeBlocks[0] = static_cast<uint8_t*>(OBJ_p_Alloc(length));
            std::memcpy(g->ppuc_RunTimeBlocks[0], scratch.data(), length);
        }
        GRID_DecodeGroup(g, 0, 0);
        ASSERT_EQ(Bytes(g->puc_Cells, n), Bytes(want.data(), n)) << "round " << round;
        OBJ_Free(g->ppuc_RunTimeBlocks[0]);
        g->ppuc_RunTimeBlocks[0] = nullptr;
    }
}

TEST_F(GridCoding, CodeFormsOfTheFormat)
{
    // 300 cells of 0xA0 in a 20 x 20 group, then 100 zeros.
    std::vector<uint8_t> cells(400, 0);
    std::fill(cells.begin(), cells.begin() + 300, 0xA0);
    GRID_tdst_Grid* g = Make({1, 1, 1, 1, 20});
    std::memcpy(g->puc_Cells, cells.data(), 400);
    std::vector<uint8_t> out(GRID_ul_MaxBlockSize(g));
    const uint32_t length = GRID_EncodeGroup(g, g->puc_Cells, 0, 0, 0x80, out.data());
    const std::string want("\x0B\x00\x00\x00\x40\x2C\x01\xA0\x80\x64\x00", 11);
    EXPECT_EQ(Bytes(out.data(), length), want);
    EXPECT_EQ(contentkit::EncodeGridGroup(cells), want);

    // Short forms: a lone value below 64 is its own byte; with bit 6 or 7 the
    // three-byte form; runs of 2..63 below 64 the two-byte form.
    const std::vector<uint8_t> small = {0x05, 0xC1, 0x07, 0x07, 0, 0, 0, 0, 0};
    EXPECT_EQ(contentkit::EncodeGridGroup(small), std::string("\x0C\x00\x00\x00\x05\x80\x01\xC1\xC2\x07\xC5\x00", 12));
}

TEST_F(GridCoding, HandWrittenBlockDecodesByTheTopBits)
{
    // Group size 4: C5 07 = five cells of 7 (fixed: 0x87); 0x8B (read as the
    // three-byte form) 3 cells of 0x41; 0x7F (read as the four-byte form) 2
    // cells of 0; then 0x3F alone; the last five are left by the block's end.
    GRID_tdst_Grid* g = Make({1, 1, 1, 1, 4});
    const std::string block("\x13\x00\x00\x00\xC5\x07\x8B\x03\x41\x7F\x02\x00\x00\x3F\xFF\xFF\xFF\xFF\xFF", 19);
    g->ppuc_RunTimeBlocks[0] = static_cast<uint8_t*>(OBJ_p_Alloc(uint32_t(block.size())));
    std::memcpy(g->ppuc_RunTimeBlocks[0], block.data(), block.size());
    std::memset(g->puc_Cells, 0x55, 16);
    GRID_DecodeGroup(g, 0, 0);
    const uint8_t want[16] = {0x87, 0x87, 0x87, 0x87, 0x87, 0xC1, 0xC1, 0xC1, 0, 0, 0xBF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(Bytes(g->puc_Cells, 16), Bytes(want, 16)) << "0xFF 0xFF: runs of 63 clipped at the group's end";

    // A block that ends inside a run code leaves the rest of its group 0.
    const std::string cut("\x06\x00\x00\x00\xC3\x09\x80\x05", 8);
    OBJ_Free(g->ppuc_RunTimeBlocks[0]);
    g->ppuc_RunTimeBlocks[0] = static_cast<uint8_t*>(OBJ_p_Alloc(8));
    std::memcpy(g->ppuc_RunTimeBlocks[0], cut.data(), 8);
    std::memset(g->puc_Cells, 0x55, 16);
    GRID_DecodeGroup(g, 0, 0);
    const uint8_t want2[16] = {0x89, 0x89, 0x89};
    EXPECT_EQ(Bytes(g->puc_Cells, 16), Bytes(want2, 16));
}

TEST_F(GridCoding, AllZeroGroupHasNoBlock)
{
    GRID_tdst_Grid* g = Make({2, 1, 2, 1, 8});
    std::vector<uint8_t> out(GRID_ul_MaxBlockSize(g), 0xEE);
    Cell(g, 3, 3) = 0x05;  // not fixed: cleared, so the group is all zero
    EXPECT_EQ(GRID_EncodeGroup(g, g->puc_Cells, 0, 0, 0x80, out.data()), 0u);
    EXPECT_EQ(Cell(g, 3, 3), 0);
    Cell(g, 3, 3) = 0x05;
    GRID_StoreWindow(g, 0, 0);
    EXPECT_EQ(g->ppuc_RunTimeBlocks[0], nullptr);
    EXPECT_EQ(g->ppuc_RunTimeBlocks[1], nullptr);
}

TEST_F(GridCoding, MoveKeepsFixedCellsOfGroupsThatStayAndClearsTheRest)
{
    // Grid 4 x 1 groups, window 2 x 1; group 1 holds a fixed 0x93 from the file.
    Shape s{4, 1, 2, 1, 8};
    std::vector<uint8_t> cells(32 * 8, 0);
    cells[2 * 32 + 9] = 0x13;
    GRID_tdst_Grid* g = Make(s, cells);
    EXPECT_EQ(Cell(g, 9, 2), 0x93);
    Cell(g, 10, 1) = 5;     // free cell: not fixed
    Cell(g, 11, 1) = 0x85;  // set with bit 7: fixed from now on
    Cell(g, 9, 2) = 0x9A;   // a fixed cell rewritten in place
    Cell(g, 1, 1) = 0x85;   // group 0 leaves the window
    GRID_MoveWindow(g, 2 * 8 + 1, 0);  // centre on group 2: offset 1
    ASSERT_EQ(g->w_WindowOffsetX, 1);
    EXPECT_EQ(g->f_WindowOriginX, 8.0f);
    EXPECT_EQ(Cell(g, 2, 1), 0) << "free cell cleared by the move";
    EXPECT_EQ(Cell(g, 3, 1), 0x85);
    EXPECT_EQ(Cell(g, 1, 2), 0x9A) << "fixed cells keep their current bytes";
    EXPECT_NE(g->ppuc_RunTimeBlocks[1], nullptr);
    EXPECT_EQ(g->ppuc_RunTimeBlocks[0], nullptr);
    GRID_MoveWindow(g, 0, 0);
    EXPECT_EQ(Cell(g, 1, 1), 0) << "a group that left comes back as the file has it";
    EXPECT_EQ(Cell(g, 11, 1), 0x85);
    GRID_ResetWindow(g);
    EXPECT_EQ(Cell(g, 9, 2), 0x93) << "reset forgets run-time blocks";
    EXPECT_EQ(Cell(g, 11, 1), 0);
}

TEST_F(GridCoding, MoveWindowPlacesTheWindowByCell)
{
    struct Case
    {
        int32_t cellX, wantX;
    } cases[] = {{79, 7}, {5, 0}, {16, 0}, {24, 1}, {1000, 9}};
    for (const Case& c : cases)
    {
        GRID_tdst_Grid* g = Make({10, 1, 4, 1, 8});
        GRID_MoveWindow(g, c.cellX, 0);
        EXPECT_EQ(g->w_WindowOffsetX, c.wantX) << c.cellX;
        EXPECT_EQ(g->f_WindowOriginX, float(8 * c.wantX));
    }
    // A cell inside the current centre group changes nothing: free cells stay.
    GRID_tdst_Grid* g = Make({10, 1, 4, 1, 8});
    GRID_MoveWindow(g, 40, 0);
    ASSERT_EQ(g->w_WindowOffsetX, 3);
    Cell(g, 3, 3) = 7;
    GRID_MoveWindow(g, 44, 3);
    EXPECT_EQ(Cell(g, 3, 3), 7);
}

TEST_F(GridCoding, WindowCellsPastTheLastGroupAreCleared)
{
    std::vector<uint8_t> cells(3 * 8 * 8, 0x21);
    GRID_tdst_Grid* g = Make({3, 1, 2, 1, 8}, cells);
    EXPECT_EQ(Cell(g, 12, 4), 0xA1);
    GRID_MoveWindow(g, 24, 0);  // offset 2: the window's second group is past the grid
    ASSERT_EQ(g->w_WindowOffsetX, 2);
    EXPECT_EQ(Cell(g, 4, 4), 0xA1);
    for (int x = 8; x < 16; ++x)
        for (int y = 0; y < 8; ++y) ASSERT_EQ(Cell(g, x, y), 0) << x << "," << y;
}
