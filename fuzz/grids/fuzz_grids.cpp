// Feeds navigation grid content to the three grid readers. The first input
// byte picks the reader (low two bits: group file, grid file with its cell
// data, cell data alone), the form (0x8: the files are records of a
// speed-mode stream) and the byte order (0x10: big-endian). For a grid, the
// next two bytes give the grid file's length and the rest is its cell data;
// a grid that is read is registered (its blocks checked and its window
// decoded), its window moved and a path searched on it, then freed.

#include "collision/GRIcompute.h"
#include "collision/GRIload.h"
#include "contentkit/ContainerWriter.h"
#include "engine/OBJects/OBJmemory.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/BIGstream.h"
#include "sdk/BIGfiles/LOAding/LOAread.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/BIGfiles/LOAding/LOAyield.h"
#include "FuzzSupport.h"

#include <algorithm>
#include <string>
#include <vector>
#include <unistd.h>

namespace
{
constexpr uint32_t kGridKey = 0x21000001u, kCellKey = 0x21000002u;
constexpr uint32_t kWorldKey = 0x3D000123u;

void Exercise(GRID_tdst_Grid* grid, void* cells)
{
    grid->pst_CellData = static_cast<GRID_tdst_CellData*>(cells);
    GRID_tdst_Grid* slot = grid;
    GRID_tdst_AllGrids group{&slot, 1, nullptr, nullptr};
    GRID_guc_AllGrids_Count = 0;
    GRID_AddGrids(&group);
    const int32_t w = grid->w_GroupsX * grid->c_GroupSize, h = grid->w_GroupsY * grid->c_GroupSize;
    GRID_MoveWindow(grid, w - 1, h - 1);
    GRID_MoveWindow(grid, w / 2, 0);
    MATH_tdst_Vector a{grid->f_WindowOriginX + 0.5f, grid->f_WindowOriginY + 0.5f, 0.0f};
    MATH_tdst_Vector b{a.x + float(w), a.y + float(h), 0.0f};
    MATH_tdst_Vector out[64];
    GRID_ComputeShortWay(nullptr, grid, grid, &a, &b, out, 0, 0, 1e9f, 1 << 20, 64);
    GRID_AddDiscValue(grid, &a, 0.4f, 3);
    GRID_RemoveGrid(grid, 1);
}
}  // namespace

static int OneInput(const uint8_t* data, size_t size)
{
    FUZZ_Init();
    if (size < 3) return 0;
    const uint32_t reader = (data[0] & 3u) % 3u;
    const bool stream = (data[0] & 8u) != 0;
    const bool big = (data[0] & 0x10u) != 0;
    std::string first(reinterpret_cast<const char*>(data + 3), size - 3), second;
    if (reader == 1)
    {
        const size_t n = std::min<size_t>(size_t(data[1]) | size_t(data[2]) << 8, first.size());
        second = first.substr(n);
        first.resize(n);
    }
    contentkit::ContainerWriter kit(big);
    kit.AddFile(kGridKey, first);
    kit.AddFile(kCellKey, second);
    if (stream) kit.AddStream(0xFF000000u | BIG_KeyIndex(kWorldKey), {{kGridKey, first}, {kCellKey, second}});
    static const std::string s_Path = "/dev/shm/fuzz_grids_" + std::to_string(getpid()) + ".BF";
    if (!kit.Write(s_Path)) return 0;
    LOA_InitAddressTables();
    GRID_guc_AllGrids_Count = 0;
    try
    {
        BIG_gb_BigEndian = big ? 1 : 0;
        BIG_Open(s_Path.c_str());
        if (stream)
        {
            ENG_gb_DynamicLoading = 1;
            BIG_SpeedMode_Start(kWorldKey, 0);
            LOA_SetFetchAnyFile(1);
        }
        if (reader == 0)
        {
            auto* group = static_cast<GRID_tdst_AllGrids*>(GRID_ul_CallbackLoadGroup(BIG_FindPositionOfKey(kGridKey)));
            if (!group) FUZZ_NoteRefused();
            LOA_InitAddressTables();  // drops the queued grids
            if (group) group->ul_Count = 0;
            GRID_FreeGroup(&group);
        }
        else if (reader == 1)
        {
            auto* grid = static_cast<GRID_tdst_Grid*>(GRID_ul_CallbackLoadGrid(BIG_FindPositionOfKey(kGridKey)));
            LOA_InitAddressTables();  // drops the queued cell data: it is read here
            if (grid) Exercise(grid, GRID_ul_CallbackLoadCellData(BIG_FindPositionOfKey(kCellKey)));
            else FUZZ_NoteRefused();
        }
        else
        {
            auto* cells = static_cast<GRID_tdst_CellData*>(GRID_ul_CallbackLoadCellData(BIG_FindPositionOfKey(kGridKey)));
            OBJ_Free(cells->puc_Bytes);
            OBJ_Free(cells);
        }
    }
    catch (const FuzzFatalReport&)
    {
    }
    GRID_guc_AllGrids_Count = 0;
    LOA_SetFetchAnyFile(0);
    BIG_SpeedMode_Stop();
    ENG_gb_DynamicLoading = 0;
    BIG_Close();
    BIG_gb_BigEndian = 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FUZZ_RunChecked(data, size, OneInput);
}

namespace
{
/// Cell data: each block's length fits what is left. Returns where the
/// blocks start.
std::vector<uint32_t> MendCells(uint8_t* data, size_t size, bool big)
{
    std::vector<uint32_t> starts;
    FuzzFrame f(data, size, big);
    while (f.Left() >= 4)
    {
        const size_t at = f.Position();
        uint32_t length = f.Field(4);
        const size_t left = f.Left() + 4;
        if (length < 4 || length > left) f.Set(length = uint32_t(4 + length % (left - 3)));
        starts.push_back(uint32_t(at));
        f.Skip(length - 4);
    }
    return starts;
}

/// A grid file: its group counts, window and group size are what the
/// reader takes, and its group table points at the cell data's blocks.
void MendGrid(uint8_t* data, size_t size, bool big, bool stream, const std::vector<uint32_t>& blocks)
{
    FuzzFrame f(data, size, big);
    f.Skip(stream ? 4 + 20 : 8 + 4 + 8 + 20);
    const size_t tail = stream ? 1 : 8;
    const size_t room = f.Left() > 12 + tail ? (f.Left() - 12 - tail) / 4 : 0;
    if (room == 0) return;
    auto within = [&f](uint32_t limit) {
        const uint32_t raw = f.Field(2);
        const int16_t value = int16_t(raw);
        if (value > 0 && uint32_t(value) <= limit) return uint32_t(value);
        f.Set(1 + raw % limit);
        return 1 + raw % limit;
    };
    const uint32_t groupsX = within(uint32_t(std::min<size_t>(room, 4096)));
    const uint32_t groupsY = within(uint32_t(std::min<size_t>(room / groupsX, 4096)));
    within(groupsX);  // the window holds no more groups than the grid
    within(groupsY);
    f.Skip(4);
    const uint32_t size8 = f.Field(1);
    const uint32_t largest = std::max(groupsX, groupsY);
    if (int8_t(size8) <= 0 || largest * uint32_t(int8_t(size8)) > 32767)
        f.Set(1 + size8 % std::max<uint32_t>(1, std::min<uint32_t>(127, 32767 / largest)));
    f.Skip(tail - 1);
    for (uint32_t i = 0; i < groupsX * groupsY && f.Left() >= 4; ++i)
    {
        const uint32_t offset = f.Field(4);
        if (offset == 0xFFFFFFFFu || blocks.empty()) continue;
        if (!std::binary_search(blocks.begin(), blocks.end(), offset)) f.Set(blocks[offset % blocks.size()]);
    }
}
}  // namespace

// The reader byte and the grid file's length stay; three times in four each
// reader's frame is mended (cell blocks fit the data, a grid's counts,
// window and group size are ones the reader takes and its group table points
// at blocks, a group's entries name grid files), so that most runs get past
// the header checks.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    if (FUZZ_PlainMutation()) return LLVMFuzzerMutate(data, size, maxSize);
    size = FUZZ_MutateFramed(data, size, maxSize, seed, 3);
    if (seed % 4 == 3 || size < 3) return size;
    const uint32_t reader = (data[0] & 3u) % 3u;
    const bool stream = (data[0] & 8u) != 0;
    const bool big = (data[0] & 0x10u) != 0;
    uint8_t* file = data + 3;
    const size_t length = size - 3;
    if (reader == 0)
    {
        FuzzFrame f(file, length, big);
        while (f.Left() >= 8)
        {
            if (f.Field(4) == 0) f.Set(0x21000100u);
            if (f.Field(4) != FUZZ_LE32(reinterpret_cast<const uint8_t*>(".gri")) && seed % 8 != 0)
                f.Set(FUZZ_LE32(reinterpret_cast<const uint8_t*>(".gri")));
        }
    }
    else if (reader == 1)
    {
        const size_t n = std::min<size_t>(size_t(data[1]) | size_t(data[2]) << 8, length);
        MendGrid(file, n, big, stream, MendCells(file + n, length - n, big));
    }
    else
        MendCells(file, length, big);
    return size;
}
