// Navigation grids: the readers of the grid-group, grid and cell-data files,
// the registry and the freeing of grids.
//
// The three files come from outside. The grid reader checks the grid's and
// window's sizes, the group size and the group table against the file; a
// grid that does not hold what it announces is refused (null, a log line
// naming its key). Group offsets are checked against the cell data when the
// grid is registered: an offset whose block does not lie inside the cell
// data is dropped (the group reads as all zero) with a log line.

#include "collision/GRIload.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "collision/COLcursor.h"
#include "collision/GRIcompute.h"
#include "engine/OBJects/OBJmemory.h"
#include "engine/WORld/WORworld.h"
#include "sdk/BIGfiles/BIGread.h"
#include "sdk/BIGfiles/LOAding/LOAread.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/ERRors/ERRlog.h"

// Slots 0 to GRID_guc_AllGrids_Count - 1 are in use without holes: GRID_AddGrids appends at the
// end and GRID_RemoveGrid moves the last grid into the freed slot. An index therefore does not
// identify a grid for longer than the next removal.
GRID_tdst_Grid* GRID_gapst_AllGrids[GRID_C_MaxGrids];
uint8_t GRID_guc_AllGrids_Count = 0;
uint32_t GRID_gul_Options = 0;
uint32_t GRID_gai_QueryParams[2];

namespace
{
const uint32_t S = LOA_C_StreamAbsent;

/// Records built by the three readers and not freed yet, by kind: a key that
/// names a file loaded before as another kind hands over that record instead.
std::unordered_set<const void*>& Built(int kind)
{
    // Membership is tested by address alone, so a pointer of unknown kind can be looked up before
    // anything is read through it. Whoever frees a record must erase it here first, or a later
    // record at the same address would pass for the old kind.
    static std::unordered_set<const void*> s_Sets[3];
    return s_Sets[kind];
}
enum
{
    kGroupKind,
    kGridKind,
    kCellKind
};

const uint8_t* ReadFile(uint32_t pos, uint32_t* size)
{
    *size = 0;
    // A failed read leaves both a null pointer and size 0, so the callers may test either one: the
    // group reader tests the pointer, the cell-data reader the size.
    const uint8_t* data = BIG_ReadFileToTemp(pos, size, 1);
    if (!data) *size = 0;
    return data;
}

void* Refuse(uint32_t key, const char* what)
{
    // Answers null as void*, which lets a reader log and give up in one return statement.
    ERR_LogPrintf("Bad grid file (key %08x): %s\n", key, what);
    return nullptr;
}

uint32_t ReadLE32(const uint8_t* p)
{
    // Built byte by byte, so the result depends neither on the host's byte order nor on the
    // alignment of p; blocks may start at any offset. Bytes 10 02 00 00 give 0x210, which is 528.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void WriteLE32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

uint32_t ReadBE32(const uint8_t* p)
{
    return uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24;
}

/// Big-endian cell data: copies the blocks with their length words and long
/// run counts turned little-endian. A block whose length does not fit what is
/// left ends the walk; the rest is copied as it is and is never decoded, since
/// registration drops groups whose blocks leave the data.
void SwapCellData(const uint8_t* src, uint8_t* dst, uint32_t size, uint32_t key)
{
    // Everything is copied first, so the walk below only has to patch the length words and the
    // 16-bit counts. It reads from src throughout, so bytes already swapped in dst cannot mislead
    // it.
    std::memcpy(dst, src, size);
    uint32_t at = 0;
    // at never passes size, because each length is checked against what is left, so the
    // subtraction cannot wrap. A tail of fewer than 4 bytes stays as copied.
    while (size - at >= 4)
    {
        const uint32_t length = ReadBE32(src + at);
        // The length counts its own 4-byte word. A smaller value would put the next block inside
        // this word, and 0 would keep the walk on the same spot for ever. With 8 bytes left,
        // lengths 4 to 8 pass and 9 ends the walk.
        if (length < 4 || length > size - at)
        {
            ERR_LogPrintf("Bad grid cell data (key %08x): block at %u of length %u\n", key, at, length);
            return;
        }
        WriteLE32(dst + at, length);
        const uint32_t end = at + length;
        uint32_t i = at + 4;
        while (i < end)
        {
            // The code byte decides the step: 0x80 takes 3 bytes, 0x40 takes 4, and any other byte
            // stands alone. Only 0x40 carries a 16-bit count, so 40 01 2C 05 becomes 40 2C 01 05,
            // a count of 300.
            const uint8_t code = src[i];
            if (code == 0x80) i += 3;
            else if (code == 0x40)
            {
                // Both count bytes must lie inside the block; a code cut off by the block's end is
                // left unswapped, so the next block's length word is not touched.
                if (end - i >= 3)
                {
                    dst[i + 1] = src[i + 2];
                    dst[i + 2] = src[i + 1];
                }
                i += 4;
            }
            else i += 1;
        }
        // The next block starts where the length word says, even when the last code stepped past
        // end.
        at = end;
    }
}

bool BlockInside(const GRID_tdst_CellData* data, uint32_t offset)
{
    // The tests run in this order so that neither subtraction can wrap: offset is known to be at
    // most ul_Size before it is subtracted. With 20 bytes of data, offset 18 fails because only 2
    // bytes are left for the length word, while offset 12 passes for lengths 4 to 8.
    if (!data || offset > data->ul_Size || data->ul_Size - offset < 4) return false;
    const uint32_t length = ReadLE32(data->puc_Bytes + offset);
    return length >= 4 && length <= data->ul_Size - offset;
}

/// Drops group offsets whose blocks do not lie inside the cell data.
void CheckGroupTable(GRID_tdst_Grid* grid)
{
    const uint32_t n = uint32_t(grid->w_GroupsX) * uint32_t(grid->w_GroupsY);
    uint32_t dropped = 0;
    for (uint32_t i = 0; i < n; ++i)
    {
        uint32_t& offset = grid->pul_GroupTable[i];
        // Needs pst_CellData to be filled already. While it is null, BlockInside answers false for
        // every offset and the whole table is turned into "no block".
        if (offset == 0xFFFFFFFFu || BlockInside(grid->pst_CellData, offset)) continue;
        offset = 0xFFFFFFFFu;
        ++dropped;
    }
    if (dropped)
        ERR_LogPrintf("Bad grid file (key %08x): %u group blocks outside the cell data (key %08x) read as empty\n",
                      grid->ul_Key, dropped, grid->ul_CellDataKey);
}

bool Registered(const GRID_tdst_Grid* grid)
{
    // Compares addresses only and reads nothing through grid, so it also works for a pointer whose
    // kind is not known.
    for (uint32_t i = 0; i < GRID_guc_AllGrids_Count; ++i)
        if (GRID_gapst_AllGrids[i] == grid) return true;
    return false;
}
}  // namespace

void* GRID_ul_CallbackLoadGroup(uint32_t pos)
{
    const uint32_t key = LOA_GetResolvingKey();
    auto* group = OBJ_New<GRID_tdst_AllGrids>();
    uint32_t size = 0;
    const uint8_t* data = ReadFile(pos, &size);
    if (!data)
    {
        OBJ_Free(group);
        return nullptr;
    }
    // Each entry is 8 bytes, a key and a four-character extension. Leftover bytes are ignored: a
    // file of 20 bytes holds 2 entries.
    const uint32_t entries = size / 8;
    if (entries == 0) return group;
    // Room is checked for all entries before the first one is queued, so a group is refused whole
    // and no pending reference is left pointing into freed memory.
    if (LOA_GetPendingCount() + int32_t(entries) >= LOA_C_RingSize - 1)
    {
        OBJ_Free(group);
        return Refuse(key, "more grids than the loader can hold");
    }
    // Sized for every entry, although skipped ones leave the tail unused. The loader is given the
    // addresses of these slots, so the array cannot be shrunk or moved while references are
    // pending.
    group->ppst_AllGrids = static_cast<GRID_tdst_Grid**>(OBJ_p_Alloc(entries * uint32_t(sizeof(void*))));
    group->pul_Keys = static_cast<uint32_t*>(OBJ_p_Alloc(entries * 4));
    const uint8_t* p = data;
    for (uint32_t i = 0; i < entries; ++i)
    {
        // Both words are read before any continue, so p stands at the start of the next entry
        // whichever way this one ends.
        const uint32_t gridKey = LOA_ReadU32(&p, 0);
        const uint32_t ext = LOA_ReadU32(&p, 0);
        if (gridKey == 0) continue;
        char name[4];
        std::memcpy(name, &ext, 4);
        if (std::memcmp(name, ".lkg", 4) == 0)
        {
            char detail[32];
            std::snprintf(detail, sizeof detail, "key %08x", gridKey);
            ERR_ReportFatal(0, __FILE__, __LINE__, "", "Grid LINK not supported YET", detail, 1);
        }
        if (std::memcmp(name, ".gri", 4) != 0) continue;
        // ul_Count numbers the accepted entries, not the file's: if the second of three entries is
        // skipped, the first and third fill slots 0 and 1.
        group->pul_Keys[group->ul_Count] = gridKey;
        LOA_AddPendingRef(gridKey, reinterpret_cast<void**>(&group->ppst_AllGrids[group->ul_Count]),
                          GRID_ul_CallbackLoadGrid, 1);
        group->ul_Count++;
    }
    // No slot address went to the loader in this case, so both arrays can be freed at once.
    if (group->ul_Count == 0)
    {
        OBJ_Free(group->ppst_AllGrids);
        OBJ_Free(group->pul_Keys);
        group->ppst_AllGrids = nullptr;
        group->pul_Keys = nullptr;
    }
    Built(kGroupKind).insert(group);
    return group;
}

void* GRID_ul_CallbackLoadGrid(uint32_t pos)
{
    GRID_gai_QueryParams[0] = 0;
    const uint32_t key = LOA_GetResolvingKey();
    uint32_t size = 0;
    const uint8_t* data = ReadFile(pos, &size);
    COL_tdst_Cursor c = COL_Cursor_Make(data, size);
    // The header is parsed into a local record and nothing is allocated until the last check has
    // passed, so a refusal has nothing to free.
    GRID_tdst_Grid g{};
    g.ul_Key = key;
    COL_Cursor_Skip(&c, 8, S);
    g.ul_CellDataKey = COL_Cursor_U32(&c, 0);
    COL_Cursor_Skip(&c, 8, S);
    g.f_Height = COL_Cursor_Float(&c, 0);
    // Written as a negated range test so that NaN, which fails every comparison, also ends up as
    // height 0.
    if (!(g.f_Height >= -500.0f && g.f_Height <= 500.0f)) g.f_Height = 0.0f;
    g.f_OriginX = COL_Cursor_Float(&c, 0);
    g.f_OriginY = COL_Cursor_Float(&c, 0);
    g.f_WindowOriginX = COL_Cursor_Float(&c, 0);
    g.f_WindowOriginY = COL_Cursor_Float(&c, 0);
    // The sizes are read unsigned and stored signed, so a value above 32767 turns negative (0xFFFF
    // becomes -1) and is refused by the tests for positive sizes below.
    g.w_GroupsX = int16_t(COL_Cursor_U16(&c, 0));
    g.w_GroupsY = int16_t(COL_Cursor_U16(&c, 0));
    g.w_WindowW = int16_t(COL_Cursor_U16(&c, 0));
    g.w_WindowH = int16_t(COL_Cursor_U16(&c, 0));
    g.w_WindowOffsetX = int16_t(COL_Cursor_U16(&c, 0));
    g.w_WindowOffsetY = int16_t(COL_Cursor_U16(&c, 0));
    g.c_GroupSize = int8_t(COL_Cursor_U8(&c, 0));
    COL_Cursor_Skip(&c, 7, S);
    if (c.b_Bad) return Refuse(key, "header cut short");
    if (!std::isfinite(g.f_OriginX) || !std::isfinite(g.f_OriginY)) return Refuse(key, "origin not finite");
    if (g.w_GroupsX <= 0 || g.w_GroupsY <= 0) return Refuse(key, "no groups");
    if (g.c_GroupSize <= 0) return Refuse(key, "group size not positive");
    // Cell coordinates have to fit in 16 signed bits. With groups of 64 cells, 511 groups (32704
    // cells) pass and 512 (32768) are refused.
    if (int32_t(g.w_GroupsX) * g.c_GroupSize > 32767 || int32_t(g.w_GroupsY) * g.c_GroupSize > 32767)
        return Refuse(key, "grid larger than its cell coordinates");
    const uint32_t groups = uint32_t(g.w_GroupsX) * uint32_t(g.w_GroupsY);
    // Comes before the allocations, so the memory taken for the table is bounded by what the file
    // really holds.
    if (!COL_Cursor_NeedItems(&c, groups, 4)) return Refuse(key, "group table past the end");
    // The window's cells are allocated at load: it may hold no more groups
    // than the grid, whose table the file holds, and its cell coordinates
    // and path parents are i16.
    if (g.w_WindowW <= 0 || g.w_WindowH <= 0 || uint32_t(g.w_WindowW) * uint32_t(g.w_WindowH) > groups ||
        int32_t(g.w_WindowW) * g.c_GroupSize > 32767 || int32_t(g.w_WindowH) * g.c_GroupSize > 32767)
        return Refuse(key, "window size out of range");
    // Calculated in 64 bits because the allocation below multiplies in 32 and would wrap. With
    // 12-byte records, a window of 20000 x 20000 cells would need 4.8 billion bytes and is
    // refused.
    if (uint64_t(GRID_ul_WindowCellCount(&g)) * sizeof(GRID_tdst_Cell) > UINT32_MAX)
        return Refuse(key, "window size out of range");
    // The window is placed at 0, 0 when the grid is registered; an offset
    // outside the grid is brought inside meanwhile.
    if (g.w_WindowOffsetX < 0 || g.w_WindowOffsetX >= g.w_GroupsX) g.w_WindowOffsetX = 0;
    if (g.w_WindowOffsetY < 0 || g.w_WindowOffsetY >= g.w_GroupsY) g.w_WindowOffsetY = 0;

    auto* grid = OBJ_New<GRID_tdst_Grid>();
    *grid = g;
    grid->pul_GroupTable = static_cast<uint32_t*>(OBJ_p_Alloc(groups * 4));
    // The offsets are stored unchecked, since the cell data has only been named so far and not
    // loaded; CheckGroupTable tests them at registration.
    for (uint32_t i = 0; i < groups; ++i) grid->pul_GroupTable[i] = COL_Cursor_U32(&c, 0);
    grid->ppuc_RunTimeBlocks = static_cast<uint8_t**>(OBJ_p_Alloc(groups * uint32_t(sizeof(void*))));
    const uint32_t cells = GRID_ul_WindowCellCount(grid);
    grid->puc_Cells = static_cast<uint8_t*>(OBJ_p_Alloc(cells));
    grid->pst_Cells = static_cast<GRID_tdst_Cell*>(OBJ_p_Alloc(cells * uint32_t(sizeof(GRID_tdst_Cell))));
    LOA_AddPendingRef(grid->ul_CellDataKey, reinterpret_cast<void**>(&grid->pst_CellData),
                      GRID_ul_CallbackLoadCellData, 1);
    Built(kGridKind).insert(grid);
    return grid;
}

void* GRID_ul_CallbackLoadCellData(uint32_t pos)
{
    const uint32_t key = LOA_GetResolvingKey();
    uint32_t size = 0;
    const uint8_t* data = ReadFile(pos, &size);
    auto* cd = OBJ_New<GRID_tdst_CellData>();
    // A missing or empty file still yields a record with a 4-byte buffer, so the grid gets cell
    // data of its own instead of a null pointer.
    if (size == 0)
    {
        cd->ul_Size = 4;
        cd->puc_Bytes = static_cast<uint8_t*>(OBJ_p_Alloc(4));
        Built(kCellKind).insert(cd);
        return cd;
    }
    cd->ul_Size = size;
    // The record owns this copy of the file's bytes, and GRID_Destroy frees it together with the
    // record.
    cd->puc_Bytes = static_cast<uint8_t*>(OBJ_p_Alloc(size));
    if (BIG_gb_BigEndian) SwapCellData(data, cd->puc_Bytes, size, key);
    else std::memcpy(cd->puc_Bytes, data, size);
    Built(kCellKind).insert(cd);
    return cd;
}

void GRID_AddGrids(GRID_tdst_AllGrids* group)
{
    for (uint32_t i = 0; i < group->ul_Count; ++i)
    {
        GRID_tdst_Grid* grid = group->ppst_AllGrids[i];
        if (!grid)
        {
            char detail[32];
            std::snprintf(detail, sizeof detail, "key %08x", group->pul_Keys ? group->pul_Keys[i] : 0u);
            ERR_ReportFatal(0, __FILE__, __LINE__, "_pst_Grids->ppst_AllGrids[i]", "Not a real Grid to add", detail, 1);
        }
        // A grid registered already (the same group handed on twice) keeps
        // its one slot: two slots would leave one dangling once it is freed.
        if (!Registered(grid))
        {
            ERR_X_ErrorAssert(GRID_guc_AllGrids_Count < 100, "Grid Out of Bound", nullptr);
            GRID_gapst_AllGrids[GRID_guc_AllGrids_Count++] = grid;
            // Must come before the window reset, which decodes blocks through these offsets. It
            // runs once per registration, while the reset below is repeated even for a grid that
            // was registered already.
            CheckGroupTable(grid);
        }
        GRID_ResetWindow(grid);
    }
}

void GRID_RemoveGrid(GRID_tdst_Grid* grid, int destroy)
{
    ERR_X_ErrorAssert(GRID_guc_AllGrids_Count > 0, "Grid Out of Bound", nullptr);
    uint32_t i = 0;
    while (i < GRID_guc_AllGrids_Count && GRID_gapst_AllGrids[i] != grid) ++i;
    // A grid that is not registered is left alone even when destroy is set, which is why
    // GRID_FreeGroup calls GRID_Destroy itself for such grids.
    if (i == GRID_guc_AllGrids_Count) return;
    // Once lowered, the count is the index of the last used slot. Removing slot 1 of 4 moves slot
    // 3 into slot 1 and clears slot 3; removing slot 3 itself takes the else branch and just
    // clears it.
    GRID_guc_AllGrids_Count--;
    if (destroy) GRID_Destroy(grid);
    if (GRID_guc_AllGrids_Count > 0 && i < GRID_guc_AllGrids_Count)
    {
        GRID_gapst_AllGrids[i] = GRID_gapst_AllGrids[GRID_guc_AllGrids_Count];
        GRID_gapst_AllGrids[GRID_guc_AllGrids_Count] = nullptr;
    }
    else GRID_gapst_AllGrids[i] = nullptr;
}

void GRID_FreeGroup(GRID_tdst_AllGrids** group)
{
    GRID_tdst_AllGrids* g = *group;
    if (!g) return;
    for (uint32_t i = 0; i < g->ul_Count; ++i)
    {
        if (!g->ppst_AllGrids[i]) continue;
        if (Registered(g->ppst_AllGrids[i])) GRID_RemoveGrid(g->ppst_AllGrids[i], 1);
        else GRID_Destroy(g->ppst_AllGrids[i]);
    }
    OBJ_Free(g->ppst_AllGrids);
    OBJ_Free(g->pul_Keys);
    g->ppst_AllGrids = nullptr;
    g->pul_Keys = nullptr;
    g->ul_Count = 0;
    // The loader and the Built set must both forget the address before the record is freed, or
    // either could later take a reused address for this group.
    LOA_UnregisterAddress(g);
    Built(kGroupKind).erase(g);
    OBJ_Free(g);
    *group = nullptr;
}

void GRID_World_FreeGrids(WOR_tdst_World* world)
{
    ERR_X_ErrorAssert(world && world->pst_AllGrids, "Invalid Group Grid", nullptr);
    auto* g = static_cast<GRID_tdst_AllGrids*>(world->pst_AllGrids);
    // Only the arrays go. The emptied record stays attached to the world, and since its count is
    // 0, a later GRID_FreeGroup on it destroys none of the grids that were listed here.
    OBJ_Free(g->ppst_AllGrids);
    OBJ_Free(g->pul_Keys);
    g->ppst_AllGrids = nullptr;
    g->pul_Keys = nullptr;
    g->ul_Count = 0;
}

void GRID_World_TakeGrids(WOR_tdst_World* into, WOR_tdst_World* from)
{
    auto* src = static_cast<GRID_tdst_AllGrids*>(from->pst_AllGrids);
    // Passing the same world twice must change nothing: its grids would otherwise be appended to
    // their own list and then the list emptied.
    if (!src || into == from) return;
    if (!into->pst_AllGrids)
    {
        auto* made = OBJ_New<GRID_tdst_AllGrids>();
        made->pst_Owner = into;
        // A group made here has not come through the file reader, so it is entered by hand;
        // GRID_World_DropMistyped would otherwise take it for a foreign record.
        Built(kGroupKind).insert(made);
        into->pst_AllGrids = made;
    }
    auto* dst = static_cast<GRID_tdst_AllGrids*>(into->pst_AllGrids);
    const uint32_t n = dst->ul_Count + src->ul_Count;
    if (src->ul_Count)
    {
        // The resize may move the array, so the loader must have filled every slot of both groups
        // before this call. The new grids follow the old ones: with 2 held and 3 arriving, they
        // take slots 2 to 4.
        dst->ppst_AllGrids = static_cast<GRID_tdst_Grid**>(OBJ_p_Resize(
            dst->ppst_AllGrids, dst->ul_Count * uint32_t(sizeof(void*)), n * uint32_t(sizeof(void*))));
        dst->pul_Keys = static_cast<uint32_t*>(OBJ_p_Resize(dst->pul_Keys, dst->ul_Count * 4, n * 4));
        for (uint32_t i = 0; i < src->ul_Count; ++i)
        {
            dst->ppst_AllGrids[dst->ul_Count + i] = src->ppst_AllGrids[i];
            dst->pul_Keys[dst->ul_Count + i] = src->pul_Keys ? src->pul_Keys[i] : 0u;
        }
        dst->ul_Count = n;
    }
    // Emptying the source is what keeps each grid in one group; listed in both, it would be
    // destroyed twice.
    GRID_World_FreeGrids(from);
}

void GRID_World_ResetWindows(WOR_tdst_World* world)
{
    auto* g = static_cast<GRID_tdst_AllGrids*>(world->pst_AllGrids);
    for (uint32_t i = 0; g && i < g->ul_Count; ++i)
        if (g->ppst_AllGrids[i]) GRID_ResetWindow(g->ppst_AllGrids[i]);
}

void GRID_Destroy(GRID_tdst_Grid* grid)
{
    // Does not touch the registry. A registered grid has to go through GRID_RemoveGrid, or its
    // slot would keep pointing at freed memory.
    if (!grid) return;
    const uint32_t groups = uint32_t(grid->w_GroupsX) * uint32_t(grid->w_GroupsY);
    for (uint32_t i = 0; grid->ppuc_RunTimeBlocks && i < groups; ++i) OBJ_Free(grid->ppuc_RunTimeBlocks[i]);
    if (grid->pst_CellData)
    {
        LOA_UnregisterAddress(grid->pst_CellData);
        Built(kCellKind).erase(grid->pst_CellData);
        OBJ_Free(grid->pst_CellData->puc_Bytes);
        OBJ_Free(grid->pst_CellData);
    }
    OBJ_Free(grid->pul_GroupTable);
    OBJ_Free(grid->ppuc_RunTimeBlocks);
    OBJ_Free(grid->puc_Cells);
    OBJ_Free(grid->pst_Cells);
    LOA_UnregisterAddress(grid);
    Built(kGridKind).erase(grid);
    OBJ_Free(grid);
}

void GRID_World_DropMistyped(WOR_tdst_World* world)
{
    auto* g = static_cast<GRID_tdst_AllGrids*>(world->pst_AllGrids);
    if (!g) return;
    // The kind is tested first, so pst_Owner is read only from a real group. A refused pointer is
    // merely cleared, not freed, because the record belongs to someone else.
    if (!Built(kGroupKind).count(g) || (g->pst_Owner && g->pst_Owner != world))
    {
        ERR_LogPrintf("Bad content: world %08x: its grid group key names %s\n", world->ul_OwnKey,
                      Built(kGroupKind).count(g) ? "the group of another world" : "a file of another kind");
        world->pst_AllGrids = nullptr;
        return;
    }
    // Claims the group, so that another world whose key leads to the same record fails the owner
    // test above.
    g->pst_Owner = world;
    // Catches a grid listed twice in this group: for slots A, B, A the second insert of A fails
    // and the third slot is cleared. The check must run before GRID_AddGrids, since grids that are
    // already registered are refused as well.
    std::unordered_set<const GRID_tdst_Grid*> seen;
    for (uint32_t i = 0; i < g->ul_Count; ++i)
    {
        GRID_tdst_Grid*& grid = g->ppst_AllGrids[i];
        if (!grid) continue;
        // A grid is held by one slot of one group: it is destroyed with it.
        if (!Built(kGridKind).count(grid) || !seen.insert(grid).second || Registered(grid))
        {
            ERR_LogPrintf("Bad content: grid group of world %08x: entry %u (key %08x) is not a grid of its own\n",
                          world->ul_OwnKey, i, g->pul_Keys ? g->pul_Keys[i] : 0u);
            grid = nullptr;
            continue;
        }
        if (grid->pst_CellData && !Built(kCellKind).count(grid->pst_CellData))
        {
            ERR_LogPrintf("Bad content: grid %08x: cell-data key %08x names a file of another kind\n", grid->ul_Key,
                          grid->ul_CellDataKey);
            // The grid itself is kept. Without cell data, CheckGroupTable later drops all its
            // offsets and its groups read as zero.
            grid->pst_CellData = nullptr;
        }
    }
}

GRID_tdst_Grid* GRID_FindGrid(const MATH_tdst_Vector* position)
{
    ERR_X_ErrorAssert(GRID_guc_AllGrids_Count > 0, "No Grid Available. Check that the current world has a grid",
                      nullptr);
    GRID_tdst_Grid* best = nullptr;
    float bestHeight = 0.0f, bestDist = 0.0f;
    for (uint32_t i = 0; i < GRID_guc_AllGrids_Count; ++i)
    {
        GRID_tdst_Grid* g = GRID_gapst_AllGrids[i];
        int32_t x, y;
        // Only grids that yield cell coordinates for the position compete. The smallest height
        // difference wins: at z 10, a grid at height 8 beats one at 13.
        if (!GRID_GetCellCoords(g, position, &x, &y)) continue;
        const float height = std::fabs(position->z - g->f_Height);
        const float dx = position->x - (g->f_OriginX + 25.0f * float(g->w_GroupsX));
        const float dy = position->y - (g->f_OriginY + 25.0f * float(g->w_GroupsY));
        const float dist = dx * dx + dy * dy;
        // Grids at the same height give exactly equal differences, so the float comparison is
        // meaningful here, and the squared distance in the plane decides. On a full tie the lower
        // slot stays, and that order can change after a removal.
        if (!best || height < bestHeight || (height == bestHeight && dist < bestDist))
        {
            best = g;
            bestHeight = height;
            bestDist = dist;
        }
    }
    // When no grid covers the position, slot 0 is returned, so a caller cannot take the result as
    // proof that the position lies on it.
    return best ? best : GRID_gapst_AllGrids[0];
}

void GRID_DisplayStep(CAM_tdst_Camera*, WOR_tdst_World*) {}
