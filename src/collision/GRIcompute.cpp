// Navigation grids: window and group coding, cell queries and updates, and
// the path search.

#include "collision/GRIcompute.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/OBJects/OBJhierarchy.h"
#include "engine/OBJects/OBJmemory.h"
#include "engine/OBJects/OBJsubrecords.h"

namespace
{
// Builds the value byte by byte, lowest first, so neither the host's byte order nor the alignment
// of p matters. Four bytes must be readable at p.
uint32_t ReadLE32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Inverse of ReadLE32: 300, which is 0x12C, is stored as 2C 01 00 00.
void WriteLE32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// Side of a square group in cells. A cell is one world unit wide, as the coordinate functions
// below turn distances from the origin straight into cell numbers.
int32_t GroupSize(const GRID_tdst_Grid* g) { return g->c_GroupSize; }

/// The group's block: its run-time block, else its block in the cell data
/// (registration checked it lies inside), else null; *size its length.
const uint8_t* GroupBlock(const GRID_tdst_Grid* g, uint32_t index, uint32_t* size)
{
    // A run-time block takes precedence over the cell data. Its first four bytes hold its whole
    // length, as GRID_EncodeGroup wrote it.
    if (const uint8_t* b = g->ppuc_RunTimeBlocks[index])
    {
        *size = ReadLE32(b);
        return b;
    }
    const uint32_t offset = g->pul_GroupTable[index];
    const GRID_tdst_CellData* cd = g->pst_CellData;
    // Offset 0xFFFFFFFF marks a group without a block. The offset is compared with the size before
    // the subtraction, because the unsigned difference would wrap to a huge number otherwise.
    if (offset == 0xFFFFFFFFu || !cd || offset > cd->ul_Size || cd->ul_Size - offset < 4) return nullptr;
    const uint32_t length = ReadLE32(cd->puc_Bytes + offset);
    // The length counts its own four bytes, so less than 4 cannot be a block, and the block has to
    // end inside the cell data.
    if (length < 4 || length > cd->ul_Size - offset) return nullptr;
    *size = length;
    return cd->puc_Bytes + offset;
}

// Sets a whole group of the window to one byte. col and row are window cells of the group's first
// corner, not group numbers.
void FillGroup(GRID_tdst_Grid* g, int32_t col, int32_t row, uint8_t value)
{
    const int32_t gs = GroupSize(g), stride = GRID_l_WindowStride(g);
    for (int32_t y = 0; y < gs; ++y) std::memset(g->puc_Cells + (row + y) * stride + col, value, size_t(gs));
}

// Takes window cells, not whole-grid cells. Both axes are tested apart, so an x past the row's end
// is outside even where the linear index would still fall in the buffer.
bool InWindow(const GRID_tdst_Grid* g, int32_t x, int32_t y)
{
    return x >= 0 && y >= 0 && x < g->w_WindowW * GroupSize(g) && y < g->w_WindowH * GroupSize(g);
}

/// Byte of window cell (x, y); cells outside the window read as walls.
uint8_t ByteOrWall(const GRID_tdst_Grid* g, int32_t x, int32_t y)
{
    return InWindow(g, x, y) ? g->puc_Cells[y * GRID_l_WindowStride(g) + x] : uint8_t(0x20);
}

// Takes whole-grid cells, as GRID_GetCellCoords gives them; GRID_WindowCellCentre is the
// counterpart for window cells. Mixing the two shifts the result by the window offset.
MATH_tdst_Vector WholeCellCentre(const GRID_tdst_Grid* g, int32_t x, int32_t y)
{
    return MATH_tdst_Vector{g->f_OriginX + float(x) + 0.5f, g->f_OriginY + float(y) + 0.5f, 0.0f};
}
}  // namespace

uint32_t GRID_ul_WindowCellCount(const GRID_tdst_Grid* g)
{
    return uint32_t(g->w_WindowW * GroupSize(g)) * uint32_t(g->w_WindowH * GroupSize(g));
}

// Cells per window row: cell (x, y) lies at y * stride + x in both puc_Cells and pst_Cells.
int32_t GRID_l_WindowStride(const GRID_tdst_Grid* g) { return g->w_WindowW * GroupSize(g); }

// ----------------------------------------------------------------------- coding

uint32_t GRID_ul_MaxBlockSize(const GRID_tdst_Grid* g) { return 4 + 3 * uint32_t(GroupSize(g) * GroupSize(g)); }

// Run-length codes one group into out, row by row, and returns the block's length, or 0 when
// nothing in the group is worth keeping. It also changes the cells: those without a keep bit, or
// holding nothing but keep, become 0 in place. out needs room for GRID_ul_MaxBlockSize bytes, the
// case where each cell is a run of three bytes.
uint32_t GRID_EncodeGroup(GRID_tdst_Grid* g, uint8_t* cells, int32_t col, int32_t row, uint8_t keep, uint8_t* out)
{
    const int32_t gs = GroupSize(g), stride = GRID_l_WindowStride(g);
    uint8_t* w = out + 4;
    uint32_t runs = 0;
    int32_t count = 0;
    uint8_t value = 0;
    auto flush = [&]() {
        if (count == 0) return;
        ++runs;
        // The top two bits of a run's first byte choose its form, so a bare value or a two-byte
        // run can only carry values below 64. Ten cells of 0x85 give 80 0A 85, ten zeros give CA
        // 00, and 300 zeros give 40 2C 01 00.
        if (count == 1 && value < 64) *w++ = value;
        else if (count == 1) *w++ = 0x80, *w++ = 1, *w++ = value;
        else if (count < 64 && value < 64) *w++ = uint8_t(count | 0xC0), *w++ = value;
        else if (count <= 255) *w++ = 0x80, *w++ = uint8_t(count), *w++ = value;
        else *w++ = 0x40, *w++ = uint8_t(count), *w++ = uint8_t(count >> 8), *w++ = value;
    };
    for (int32_t y = 0; y < gs; ++y)
        for (int32_t x = 0; x < gs; ++x)
        {
            uint8_t& cell = cells[(row + y) * stride + col + x];
            // Zeroing the unwanted cells before the comparison lets them join the neighbouring
            // zeros in one run.
            if (!(cell & keep) || cell == keep) cell = 0;
            if (count && cell == value) ++count;
            else
            {
                flush();
                value = cell;
                count = 1;
            }
        }
    // Runs are counted only when flushed, so no run yet means the whole group is one value. If
    // that is 0 there is nothing to store, and 0 tells the caller so.
    if (runs == 0 && value == 0) return 0;
    flush();
    const uint32_t length = uint32_t(w - out);
    WriteLE32(out, length);
    return length;
}

// Expands one group into the window, gx and gy being group numbers within the window. Each cell of
// the group is overwritten, from the run-time block, the cell data or plain zeros.
void GRID_DecodeGroup(GRID_tdst_Grid* g, int32_t gx, int32_t gy)
{
    const int32_t gs = GroupSize(g), stride = GRID_l_WindowStride(g);
    const int32_t col = gx * gs, row = gy * gs;
    // Window groups become grid groups here; the window offset must already be the one being
    // decoded for.
    const int32_t px = g->w_WindowOffsetX + gx, py = g->w_WindowOffsetY + gy;
    // Window cells past the grid's last group hold nothing of the grid: they
    // are cleared rather than left with the bytes of an earlier window.
    if (px >= g->w_GroupsX || py >= g->w_GroupsY) return FillGroup(g, col, row, 0);
    uint32_t size = 0;
    const uint8_t* block = GroupBlock(g, uint32_t(py) * uint32_t(g->w_GroupsX) + uint32_t(px), &size);
    if (!block) return FillGroup(g, col, row, 0);
    const uint8_t* p = block + 4;
    const uint8_t* end = block + size;
    int32_t x = 0, y = 0;
    // Runs are filled until the group is full or the block ends; a block
    // that ends early leaves the rest of its group 0.
    while (y < gs && p < end)
    {
        // The counterpart of the forms in GRID_EncodeGroup: top bits 0 for a bare value, 3 for a
        // six-bit count, 2 for an eight-bit count, 1 for a sixteen-bit count.
        const uint8_t code = *p;
        uint32_t count;
        uint8_t value;
        switch (code >> 6)
        {
        case 0: count = 1, value = code, p += 1; break;
        case 3:
            // A run cut off by the block's end is dropped: moving p to end makes the loop stop,
            // and the rest of the group is cleared below.
            if (end - p < 2) { p = end; continue; }
            count = code & 0x3Fu, value = p[1], p += 2;
            break;
        case 2:
            if (end - p < 3) { p = end; continue; }
            count = p[1], value = p[2], p += 3;
            break;
        default:
            if (end - p < 4) { p = end; continue; }
            count = uint32_t(p[1]) | uint32_t(p[2]) << 8, value = p[3], p += 4;
            break;
        }
        // Each non-zero cell gets bit 0x80, so a stored 5 becomes 0x85. That bit keeps
        // GRID_SetCellValue and GRID_AddCellValue from changing it and makes GRID_StoreWindow keep
        // it.
        const uint8_t cell = value ? uint8_t(value | 0x80) : uint8_t(0);
        while (count && y < gs)
        {
            // A run may cross row ends, so it is filled in pieces no longer than the row's rest.
            // With groups of 8, a run of 10 from x = 5 fills 3 cells, then 7 in the next row.
            // Cells beyond the group are ignored.
            const uint32_t n = count < uint32_t(gs - x) ? count : uint32_t(gs - x);
            std::memset(g->puc_Cells + (row + y) * stride + col + x, cell, n);
            count -= n;
            x += int32_t(n);
            if (x == gs) x = 0, ++y;
        }
    }
    // The first pass clears from the current x, later ones whole rows, since x is reset to 0.
    while (y < gs)
    {
        std::memset(g->puc_Cells + (row + y) * stride + col + x, 0, size_t(gs - x));
        x = 0, ++y;
    }
}

// Rebuilds the whole window from the blocks. Bytes changed since the last decode are lost unless
// GRID_StoreWindow coded them first.
void GRID_DecodeWindow(GRID_tdst_Grid* g)
{
    for (int32_t gx = 0; gx < g->w_WindowW; ++gx)
        for (int32_t gy = 0; gy < g->w_WindowH; ++gy) GRID_DecodeGroup(g, gx, gy);
}

// Puts the grid back on its cell data. The run-time blocks have to go before the decode, as
// GroupBlock would prefer them.
void GRID_ResetWindow(GRID_tdst_Grid* g)
{
    const uint32_t groups = uint32_t(g->w_GroupsX) * uint32_t(g->w_GroupsY);
    for (uint32_t i = 0; i < groups; ++i)
    {
        OBJ_Free(g->ppuc_RunTimeBlocks[i]);
        g->ppuc_RunTimeBlocks[i] = nullptr;
    }
    g->w_WindowOffsetX = g->w_WindowOffsetY = 0;
    GRID_DecodeWindow(g);
}

// Saves the window's groups as run-time blocks ahead of a move to group offset (newX, newY). It
// reads the present offset, so it must run before that is changed. Only groups that are also in
// the new window are coded; one that leaves loses its run-time block and will be read from the
// cell data again.
void GRID_StoreWindow(GRID_tdst_Grid* g, int32_t newX, int32_t newY)
{
    const int32_t gs = GroupSize(g);
    auto* scratch = static_cast<uint8_t*>(OBJ_p_Alloc(GRID_ul_MaxBlockSize(g)));
    for (int32_t gx = 0; gx < g->w_WindowW; ++gx)
        for (int32_t gy = 0; gy < g->w_WindowH; ++gy)
        {
            const int32_t px = g->w_WindowOffsetX + gx, py = g->w_WindowOffsetY + gy;
            // The window can reach past the grid's last group, where there is no block slot to
            // write.
            if (px >= g->w_GroupsX || py >= g->w_GroupsY) continue;
            uint32_t length = 0;
            // Keep mask 0x80: values set or added at run time without that bit are not carried
            // over the move.
            if (px >= newX && px < newX + g->w_WindowW && py >= newY && py < newY + g->w_WindowH)
                length = GRID_EncodeGroup(g, g->puc_Cells, gx * gs, gy * gs, 0x80, scratch);
            uint8_t*& block = g->ppuc_RunTimeBlocks[py * g->w_GroupsX + px];
            if (length == 0)
            {
                OBJ_Free(block);
                block = nullptr;
                continue;
            }
            // A block of the same length is reused, which spares an allocation for groups whose
            // coded size did not change.
            if (!block || ReadLE32(block) != length)
            {
                OBJ_Free(block);
                // The slot is emptied before the new allocation, so it does not hold the freed
                // pointer meanwhile.
                block = nullptr;
                block = static_cast<uint8_t*>(OBJ_p_Alloc(length));
            }
            std::memcpy(block, scratch, length);
        }
    OBJ_Free(scratch);
}

// Centres the window on a whole-grid cell, in steps of whole groups. With groups of 8 and a window
// 3 wide, cell 50 is in group 6 and the window starts at group 5.
void GRID_MoveWindow(GRID_tdst_Grid* g, int32_t cellX, int32_t cellY)
{
    const int32_t gs = GroupSize(g);
    int32_t newX = cellX / gs - g->w_WindowW / 2;
    int32_t newY = cellY / gs - g->w_WindowH / 2;
    // Only the window's first group is held inside the grid; the others may lie beyond it, and
    // GRID_DecodeGroup clears those.
    if (newX < 0) newX = 0;
    else if (newX >= g->w_GroupsX) newX = g->w_GroupsX - 1;
    if (newY < 0) newY = 0;
    else if (newY >= g->w_GroupsY) newY = g->w_GroupsY - 1;
    // Moves within the same group end here, which also leaves unsaved run-time values in place.
    if (newX == g->w_WindowOffsetX && newY == g->w_WindowOffsetY) return;
    // Order matters: store with the old offset, set the new one, then decode with it.
    GRID_StoreWindow(g, newX, newY);
    g->w_WindowOffsetX = int16_t(newX);
    g->w_WindowOffsetY = int16_t(newY);
    GRID_DecodeWindow(g);
    g->f_WindowOriginX = float(gs * newX) + g->f_OriginX;
    g->f_WindowOriginY = float(gs * newY) + g->f_OriginY;
}

// ---------------------------------------------------------------------- queries

bool GRID_GetCellCoords(const GRID_tdst_Grid* g, const MATH_tdst_Vector* pos, int32_t* x, int32_t* y)
{
    // The whole grid's size in cells. Positions outside are clamped to the border cell on each
    // axis, so x and y are written even when the result is false; several callers rely on that and
    // ignore the result. With the origin at 100, position 103.7 is cell 3.
    const int32_t w = g->w_GroupsX * GroupSize(g), h = g->w_GroupsY * GroupSize(g);
    bool inside = true;
    // Written so that a NaN coordinate counts as outside.
    if (!(pos->x >= g->f_OriginX)) *x = 0, inside = false;
    else if (!(pos->x <= g->f_OriginX + float(w))) *x = w - 1, inside = false;
    else *x = int32_t(pos->x - g->f_OriginX);
    if (!(pos->y >= g->f_OriginY)) *y = 0, inside = false;
    else if (!(pos->y <= g->f_OriginY + float(h))) *y = h - 1, inside = false;
    else *y = int32_t(pos->y - g->f_OriginY);
    return inside;
}

// Turns whole-grid cells into window cells in place. With groups of 8 and window offset 2, cell 20
// becomes 4. A cell outside the window is clamped to its border and reported as false.
bool GRID_CellToWindow(const GRID_tdst_Grid* g, int32_t* x, int32_t* y)
{
    const int32_t gs = GroupSize(g);
    bool ok = true;
    *x -= g->w_WindowOffsetX * gs;
    *y -= g->w_WindowOffsetY * gs;
    if (*x < 0) *x = 0, ok = false;
    else if (*x >= g->w_WindowW * gs) *x = g->w_WindowW * gs - 1, ok = false;
    if (*y < 0) *y = 0, ok = false;
    else if (*y >= g->w_WindowH * gs) *y = g->w_WindowH * gs - 1, ok = false;
    return ok;
}

bool GRID_GetWindowCell(const GRID_tdst_Grid* g, const MATH_tdst_Vector* pos, int32_t* x, int32_t* y)
{
    // Both steps run before the results are combined, so x and y hold a clamped window cell even
    // when the position is outside.
    const bool inGrid = GRID_GetCellCoords(g, pos, x, y);
    const bool inWindow = GRID_CellToWindow(g, x, y);
    return inGrid && inWindow;
}

// Outside the window this gives 0, where ByteOrWall gives a wall. Only the linear index is bounded
// above, so an x at or past the stride addresses a later row; a caller stepping sideways has to
// bound x itself.
uint8_t GRID_GetWindowCellByte(const GRID_tdst_Grid* g, int32_t x, int32_t y)
{
    if (x < 0 || y < 0) return 0;
    const int64_t i = int64_t(x) + int64_t(y) * GRID_l_WindowStride(g);
    return i < int64_t(GRID_ul_WindowCellCount(g)) ? g->puc_Cells[i] : uint8_t(0);
}

// Same bounds as GRID_GetWindowCellByte, but an index out of range yields the first record instead
// of null, so a caller cannot tell the two apart by the result.
GRID_tdst_Cell* GRID_GetCell(GRID_tdst_Grid* g, int32_t x, int32_t y)
{
    if (x < 0 || y < 0) return g->pst_Cells;
    const int64_t i = int64_t(x) + int64_t(y) * GRID_l_WindowStride(g);
    return i < int64_t(GRID_ul_WindowCellCount(g)) ? g->pst_Cells + i : g->pst_Cells;
}

// Worked out from the grid origin and the window offset. z is set to 0, so path code puts the
// grid's height in afterwards.
void GRID_WindowCellCentre(const GRID_tdst_Grid* g, int32_t x, int32_t y, MATH_tdst_Vector* out)
{
    const int32_t gs = GroupSize(g);
    out->x = g->f_OriginX + float(g->w_WindowOffsetX * gs) + float(x) + 0.5f;
    out->y = g->f_OriginY + float(g->w_WindowOffsetY * gs) + float(y) + 0.5f;
    out->z = 0.0f;
}

// The low six bits of the cell at pos. A position outside the window gives 0, the same as an empty
// cell.
int GRID_GetCellValue(const GRID_tdst_Grid* g, const MATH_tdst_Vector* pos)
{
    int32_t x, y;
    if (!GRID_GetWindowCell(g, pos, &x, &y)) return 0;
    return GRID_GetWindowCellByte(g, x, y) & 0x3F;
}

// Replaces the whole byte, flags included, unless the cell already carries 0x80. A byte that
// itself has 0x80 therefore fixes the cell from then on.
void GRID_SetCellValue(GRID_tdst_Grid* g, const MATH_tdst_Vector* pos, uint8_t byte)
{
    int32_t x, y;
    if (!GRID_GetWindowCell(g, pos, &x, &y)) return;
    uint8_t& cell = g->puc_Cells[y * GRID_l_WindowStride(g) + x];
    if (!(cell & 0x80)) cell = byte;
}

// Adds to the cell's low six bits and returns 1 whether or not anything changed, so callers can
// pass positions outside the window.
int GRID_AddCellValue(GRID_tdst_Grid* g, const MATH_tdst_Vector* pos, int8_t amount)
{
    int32_t x, y;
    if (!GRID_GetWindowCell(g, pos, &x, &y)) return 1;
    uint8_t& cell = g->puc_Cells[y * GRID_l_WindowStride(g) + x];
    const int32_t value = cell & 0x3F;
    // With option bit 0 clear, a cell of value 32 does not change at all; with it set, the value
    // may be lowered but, by the test below, not raised.
    if (!(GRID_gul_Options & 1) && value == 32) return 1;
    if (cell & 0x80) return 1;
    if (amount > 0 && value == 32) return 1;
    if (amount < 0 && value == 0) return 1;
    // Limited to the six bits of the value: 5 - 8 gives 0 and 60 + 10 gives 63. A larger sum would
    // spill into the flag bits. Bit 0x40 is carried over.
    int32_t sum = value + amount;
    if (sum < 0) sum = 0;
    else if (sum > 63) sum = 63;
    cell = uint8_t((cell & 0x40) | sum);
    return 1;
}

// Ten times the sum of both cells' values: 2 and 3 give 50. With b null only the first cell
// counts.
float GRID_GetStepCost(const GRID_tdst_Grid* a, int32_t xa, int32_t ya, const GRID_tdst_Grid* b, int32_t xb,
                       int32_t yb)
{
    int32_t v = GRID_GetWindowCellByte(a, xa, ya) & 0x3F;
    if (b) v += GRID_GetWindowCellByte(b, xb, yb) & 0x3F;
    return float(v) * 10.0f;
}

// Moves pos to the centre of its own cell if that is no wall, else to the first free neighbour in
// the table's order. z stays as it is, and on failure pos is untouched.
bool GRID_SnapToFreeCell(const GRID_tdst_Grid* g, MATH_tdst_Vector* pos)
{
    int32_t x, y;
    if (!GRID_GetWindowCell(g, pos, &x, &y)) return false;
    static const int8_t kTry[9][2] = {{0, 0}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}};
    // A neighbour outside the window is taken as a wall: its byte is unknown.
    for (const auto& d : kTry)
    {
        if (ByteOrWall(g, x + d[0], y + d[1]) & 0x20) continue;
        MATH_tdst_Vector c;
        GRID_WindowCellCentre(g, x + d[0], y + d[1], &c);
        pos->x = c.x;
        pos->y = c.y;
        return true;
    }
    return false;
}

// Adds amount to the cells a small disc covers: its own, one neighbour on each axis where it
// crosses the border, and the corner cell between them when both are crossed. cells, if given,
// needs room for four entries; nbCells receives the number used.
int GRID_AddDiscValue(GRID_tdst_Grid* g, const MATH_tdst_Vector* pos, float radius, int8_t amount,
                      MATH_tdst_Vector* cells, uint32_t* nbCells)
{
    int32_t x, y;
    GRID_GetCellCoords(g, pos, &x, &y);
    const MATH_tdst_Vector c = WholeCellCentre(g, x, y);
    // dx is the offset from the cell centre, and the disc crosses the right border when dx +
    // radius exceeds 0.5, that is dx > m. With dx 0.3 and radius 0.3, m is 0.2 and the right
    // neighbour is included.
    const float dx = pos->x - c.x, dy = pos->y - c.y, m = 0.5f - radius;
    const float sx = dx > m ? 1.0f : (dx < -m ? -1.0f : 0.0f);
    const float sy = dy > m ? 1.0f : (dy < -m ? -1.0f : 0.0f);
    MATH_tdst_Vector covered[4] = {c};
    uint32_t n = 1;
    if (sx != 0.0f) covered[n++] = MATH_tdst_Vector{c.x + sx, c.y, c.z};
    if (sy != 0.0f) covered[n++] = MATH_tdst_Vector{c.x, c.y + sy, c.z};
    if (sx != 0.0f && sy != 0.0f) covered[n++] = MATH_tdst_Vector{c.x + sx, c.y + sy, 0.0f};
    for (uint32_t i = 0; i < n; ++i) GRID_AddCellValue(g, &covered[i], amount);
    if (cells)
        for (uint32_t i = 0; i < n; ++i) cells[i] = covered[i];
    if (nbCells) *nbCells = n;
    return 1;
}

// Adds to the cell of pos and, unless single is set, to one neighbour along the stronger axis of
// dir. Only the axis comes from dir, not the sign: the neighbour is on the side of the cell where
// pos lies. dir is not read when single is set.
int GRID_AddLineValue(GRID_tdst_Grid* g, const MATH_tdst_Vector* pos, int single, const MATH_tdst_Vector* dir,
                      int8_t amount)
{
    GRID_AddCellValue(g, pos, amount);
    if (single) return 1;
    int32_t x, y;
    GRID_GetCellCoords(g, pos, &x, &y);
    MATH_tdst_Vector p = *pos;
    if (std::fabs(dir->x) >= std::fabs(dir->y) && dir->x != 0.0f)
        p.x += pos->x - (g->f_OriginX + float(x)) > 0.5f ? 1.0f : -1.0f;
    else p.y += pos->y - (g->f_OriginY + float(y)) > 0.5f ? 1.0f : -1.0f;
    GRID_AddCellValue(g, &p, amount);
    return 1;
}

// Kind 0 covers the 2 x 2 block around the cell corner nearest to pos, kind 2 the 3 x 3 block
// around its cell, other kinds the cell alone. Parts outside the window are skipped by
// GRID_AddCellValue.
int GRID_AddBlockValue(GRID_tdst_Grid* g, const MATH_tdst_Vector* pos, int kind, int8_t amount)
{
    if (kind == 0)
    {
        int32_t x, y;
        GRID_GetCellCoords(g, pos, &x, &y);
        // An offset of 0.7 within the cell picks the next cell up, 0.2 the one below; exactly 0.5
        // goes below.
        const float sx = pos->x - (g->f_OriginX + float(x)) > 0.5f ? 1.0f : -1.0f;
        const float sy = pos->y - (g->f_OriginY + float(y)) > 0.5f ? 1.0f : -1.0f;
        const float d[4][2] = {{0, 0}, {sx, 0}, {sx, sy}, {0, sy}};
        for (const auto& o : d)
        {
            const MATH_tdst_Vector p{pos->x + o[0], pos->y + o[1], pos->z};
            GRID_AddCellValue(g, &p, amount);
        }
        return 1;
    }
    if (kind == 2)
    {
        static const float d[9][2] = {{0, 0}, {-1, 0}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 1}, {0, 1}, {1, 1}};
        for (const auto& o : d)
        {
            const MATH_tdst_Vector p{pos->x + o[0], pos->y + o[1], pos->z};
            GRID_AddCellValue(g, &p, amount);
        }
        return 1;
    }
    GRID_AddCellValue(g, pos, amount);
    return 1;
}

// Adds to each cell of the rectangle spanned by two opposite corners, both included and given in
// either order. Corners outside the grid are clamped to it first.
int GRID_AddRectValue(GRID_tdst_Grid* g, const MATH_tdst_Vector* a, const MATH_tdst_Vector* b, int8_t amount)
{
    int32_t ax, ay, bx, by;
    GRID_GetCellCoords(g, a, &ax, &ay);
    GRID_GetCellCoords(g, b, &bx, &by);
    if (bx < ax) std::swap(ax, bx);
    if (by < ay) std::swap(ay, by);
    // Checked before any cell is touched, so a refused rectangle changes nothing: 14 x 14 = 196
    // cells pass, 20 x 10 = 200 do not.
    if (int64_t(bx - ax + 1) * int64_t(by - ay + 1) >= 200) return 0;
    for (int32_t x = ax; x <= bx; ++x)
        for (int32_t y = ay; y <= by; ++y)
        {
            const MATH_tdst_Vector c = WholeCellCentre(g, x, y);
            GRID_AddCellValue(g, &c, amount);
        }
    return 1;
}

// Shortens the path from its end until the last point has a wall among its eight neighbours, and
// returns the new count; the points stay in place. A point outside the grid also stops the
// trimming, and 0 means no point qualified.
int32_t GRID_TrimPathAtWalls(const GRID_tdst_Grid*, const GRID_tdst_Grid* g, const MATH_tdst_Vector* points,
                             int32_t count)
{
    static const int8_t kAround[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};
    while (count > 0)
    {
        int32_t x, y;
        if (!GRID_GetCellCoords(g, &points[count - 1], &x, &y)) return count;
        // The result is not needed: a point outside the window is clamped to its border, where
        // neighbours beyond it read as walls and end the trimming.
        GRID_CellToWindow(g, &x, &y);
        for (const auto& d : kAround)
            if (ByteOrWall(g, x + d[0], y + d[1]) & 0x20) return count;
        --count;
    }
    return 0;
}

int GRID_ProbeSides(const GRID_tdst_Grid* g, const MATH_tdst_Vector* pos, const MATH_tdst_Vector* dir)
{
    const MATH_tdst_Vector left{pos->x - dir->y, pos->y + dir->x, pos->z};
    const MATH_tdst_Vector right{pos->x + dir->y, pos->y - dir->x, pos->z};
    (void)GRID_GetCellValue(g, &left);
    (void)GRID_GetCellValue(g, &right);
    return 0;
}

// ------------------------------------------------------------------ path search

namespace
{
// A cell waiting to be expanded, with its window coordinates, as the record itself holds only its
// parent's.
struct OpenEntry
{
    GRID_tdst_Cell* pst_Cell;
    int16_t x, y;
};

// Window coordinates of an expanded cell, remembered so that its record's state can be reset after
// the search.
struct ClosedEntry
{
    int16_t x, y;
};

// Entry i here and cost i below belong together, so each insertion, removal or move must touch
// both arrays. The order of entries means nothing. All searches share these lists, so only one may
// be running at a time.
OpenEntry GRID_gast_OpenList[GRID_C_OpenListSize];
/// The cost of each open entry's record, side by side for the minimum scan.
float GRID_gaf_OpenCost[GRID_C_OpenListSize];
uint32_t GRID_gul_OpenCount = 0;
ClosedEntry GRID_gast_ClosedList[GRID_C_ClosedListSize];
uint32_t GRID_gul_ClosedCount = 0;

// The four straight steps must come first: the search treats index 4 and up as diagonal and looks
// up kBeside with index - 4.
const int8_t kDirections[8][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}, {-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
/// For each diagonal (directions 4..7), the two orthogonal cells beside the step.
const int8_t kBeside[4][2][2] = {
    {{-1, 0}, {0, -1}}, {{0, -1}, {1, 0}}, {{1, 0}, {0, 1}}, {{0, 1}, {-1, 0}}};

/// A grid's window as the search reads it, with the bounds of
/// GRID_GetWindowCellByte and GRID_GetCell worked out once.
struct WindowView
{
    // Pointers and sizes are copied, so a view is valid only while the grid's window buffers and
    // dimensions stay as they were.
    const uint8_t* puc_Cells;
    GRID_tdst_Cell* pst_Cells;
    int64_t l_Stride, l_Count;
    explicit WindowView(GRID_tdst_Grid* g)
        : puc_Cells(g->puc_Cells), pst_Cells(g->pst_Cells), l_Stride(GRID_l_WindowStride(g)),
          l_Count(int64_t(GRID_ul_WindowCellCount(g)))
    {
    }
    uint8_t Byte(int32_t x, int32_t y) const
    {
        if (x < 0 || y < 0) return 0;
        const int64_t i = x + y * l_Stride;
        return i < l_Count ? puc_Cells[i] : uint8_t(0);
    }
    bool Wall(int32_t x, int32_t y) const { return Byte(x, y) & 0x20; }
    GRID_tdst_Cell* Cell(int32_t x, int32_t y) const
    {
        if (x < 0 || y < 0) return pst_Cells;
        const int64_t i = x + y * l_Stride;
        return i < l_Count ? pst_Cells + i : pst_Cells;
    }
};

/// Unit vector of (dx, dy), or zero for a zero vector.
void Unit(float dx, float dy, float* ux, float* uy)
{
    const float len = std::sqrt(dx * dx + dy * dy);
    if (len > 0.0f) *ux = dx / len, *uy = dy / len;
    else *ux = *uy = 0.0f;
}

// Follows the parent links from the goal cell (gx, gy) back to the start, whose parent is -1, so
// out runs from the goal to the start. Returns the number of points written.
int32_t WritePath(GRID_tdst_Grid* g, int32_t gx, int32_t gy, MATH_tdst_Vector* out, int32_t maxPoints)
{
    // Parents form a tree rooted at the start; the walk is bounded anyway.
    const int32_t limit = int32_t(GRID_C_ClosedListSize + GRID_C_OpenListSize) + 1;
    int32_t n = 0;
    for (int32_t x = gx, y = gy; x != -1 && n < limit; ++n)
    {
        const GRID_tdst_Cell* c = GRID_GetCell(g, x, y);
        x = c->w_ParentX;
        y = c->w_ParentY;
    }
    // The first walk counted the chain so that the surplus can be dropped at the goal end, keeping
    // the points next to the start. A chain of 30 with room for 20 skips the 10 nearest the goal.
    int32_t skip = n > maxPoints ? n - maxPoints : 0;
    int32_t written = 0;
    for (int32_t x = gx, y = gy, i = 0; x != -1 && i < n; ++i)
    {
        const GRID_tdst_Cell* c = GRID_GetCell(g, x, y);
        if (skip > 0) --skip;
        else
        {
            GRID_WindowCellCentre(g, x, y, &out[written]);
            out[written++].z = g->f_Height;
        }
        x = c->w_ParentX;
        y = c->w_ParentY;
    }
    return written;
}

/// The window cell of pos in g, clamped.
void ClampedWindowCell(const GRID_tdst_Grid* g, const MATH_tdst_Vector* pos, int32_t* x, int32_t* y)
{
    GRID_GetCellCoords(g, pos, x, y);
    GRID_CellToWindow(g, x, y);
}
}  // namespace

// Searches a way over window cells from start towards dest, and writes cell centres goal first.
// Returns their number, or 0 when there is no way. A start outside A's window gives 0 at once.
int32_t GRID_ComputeShortWay(OBJ_tdst_GameObject* actor, GRID_tdst_Grid* A, GRID_tdst_Grid* B,
                             const MATH_tdst_Vector* start, const MATH_tdst_Vector* dest, MATH_tdst_Vector* out,
                             int32_t passThrough, int32_t minDistance, float maxDistance, int32_t maxRange,
                             int32_t maxPoints)
{
    int32_t sx, sy;
    if (!GRID_GetWindowCell(A, start, &sx, &sy)) return 0;
    GRID_tdst_Grid* second = nullptr;
    // Only this actor is routed across two grids. Any other caller with B different from A goes on
    // below with one search that uses both grids.
    if (B != A && actor && actor == AI_gpst_MainActors[1])
    {
        const int32_t r = GRID_ComputeShortWayAcrossGrids(actor, A, B, start, dest, out, passThrough, minDistance,
                                                          maxDistance, maxRange, maxPoints);
        // -1 means no pair of link cells worked. The search below then uses A alone, and B is kept
        // in second for its own try at the end.
        if (r != -1) return r;
        second = B;
        B = A;
    }
    // Stays zero without an actor, which makes the sight term of the cost a constant 20 for each
    // cell.
    MATH_tdst_Vector sight{0.0f, 0.0f, 0.0f};
    if (actor) OBJ_GetSight(actor, &sight);

    MATH_tdst_Vector goal = *dest;
    const float ex = dest->x - start->x, ey = dest->y - start->y, ez = dest->z - start->z;
    const float dist = std::sqrt(ex * ex + ey * ey + ez * ez);
    if (dist > maxDistance)
    {
        // A far destination is replaced by the point at maxDistance on the straight line to it: 30
        // away with a limit of 20 gives k = 2/3.
        const float k = maxDistance / dist;
        goal = MATH_tdst_Vector{start->x + ex * k, start->y + ey * k, start->z + ez * k};
    }
    // The goal's whole-grid cell, clamped into the grid when the goal lies
    // outside it, then into the window: the search walks window cells.
    int32_t gx, gy;
    GRID_GetCellCoords(A, &goal, &gx, &gy);
    GRID_CellToWindow(A, &gx, &gy);
    // Direction from the start cell to the goal cell. It is fixed here, before a wall goal may be
    // moved, and steers the cost of each cell.
    float Dx, Dy;
    Unit(float(gx - sx), float(gy - sy), &Dx, &Dy);

    int32_t count = 0;
    // Start and goal share a cell, so the path is that cell's centre alone.
    if (gx == sx && gy == sy)
    {
        GRID_WindowCellCentre(A, sx, sy, &out[0]);
        out[0].z = A->f_Height;
        count = 1;
    }
    else
    {
        // A wall goal moves to a free neighbour; one outside the window
        // counts as a wall, as the search never steps there.
        if (ByteOrWall(B, gx, gy) & 0x20)
        {
            const int32_t ox = gx, oy = gy;
            for (const auto& d : kDirections)
            {
                gx = ox + d[0];
                gy = oy + d[1];
                if (!(ByteOrWall(B, gx, gy) & 0x20)) break;
            }
            if (ByteOrWall(B, gx, gy) & 0x20) return 0;
        }
        // With two grids, walls are read from B first, while values, records and parents come from
        // A.
        const bool twoGrids = A != B;
        GRID_tdst_Cell* s = GRID_GetCell(A, sx, sy);
        // States are 0 for untouched, 1 for closed and 2 for open. The search expects all records
        // at 0, which the cleanup after the loop restores.
        s->uc_State = 2;
        s->f_Cost = 0.0f;
        s->w_ParentX = s->w_ParentY = -1;
        GRID_gast_OpenList[0] = OpenEntry{s, int16_t(sx), int16_t(sy)};
        GRID_gaf_OpenCost[0] = 0.0f;
        GRID_gul_OpenCount = 1;
        const WindowView va(A), vb(B);
        GRID_gul_ClosedCount = 0;
        bool found = false;
        // Set when the open list is full or has run empty. A goal already found still counts, as
        // found decides the result.
        bool stop = false;
        const int32_t w = A->w_WindowW * A->c_GroupSize, h = A->w_WindowH * A->c_GroupSize;
        while (!found && !stop)
        {
            // Linear scan for the cheapest entry; the strict comparison gives ties to the lower
            // index. The list cannot be empty here, because the end of the loop stops on that.
            uint32_t pick = 0;
            float best = 3.4028220e38f;
            for (uint32_t i = 0; i < GRID_gul_OpenCount; ++i)
                if (GRID_gaf_OpenCost[i] < best)
                {
                    best = GRID_gaf_OpenCost[i];
                    pick = i;
                }
            const OpenEntry cur = GRID_gast_OpenList[pick];
            cur.pst_Cell->uc_State = 1;
            // Leaving here, before the entry is taken off the open list, keeps its record within
            // reach of the cleanup although it is not on the closed list.
            if (GRID_gul_ClosedCount >= GRID_C_ClosedListSize) break;
            GRID_gast_ClosedList[GRID_gul_ClosedCount++] = ClosedEntry{cur.x, cur.y};
            // The last entry fills the gap, in both arrays. If the picked entry is the last one,
            // it is just copied onto itself.
            --GRID_gul_OpenCount;
            GRID_gast_OpenList[pick] = GRID_gast_OpenList[GRID_gul_OpenCount];
            GRID_gaf_OpenCost[pick] = GRID_gaf_OpenCost[GRID_gul_OpenCount];
            // The goal's neighbours are still looked at in this round. That cannot harm the path,
            // since its cells are all closed and closed records are no longer changed.
            if (cur.x == gx && cur.y == gy) found = true;
            for (int32_t d = 0; d < 8 && !stop; ++d)
            {
                const int32_t nx = cur.x + kDirections[d][0], ny = cur.y + kDirections[d][1];
                // Keeps the search inside the window and within maxRange cells of the start on
                // each axis. The window test is needed because the view bounds only the linear
                // index.
                if (nx < 0 || nx >= w || std::abs(nx - sx) > maxRange) continue;
                if (ny < 0 || ny >= h || std::abs(ny - sy) > maxRange) continue;
                if (d >= 4)
                {
                    // A diagonal step needs both cells beside it free, so a path does not cut a
                    // wall's corner: from (5, 5) to (4, 4), cells (4, 5) and (5, 4) are checked.
                    const auto& b = kBeside[d - 4];
                    if (vb.Wall(cur.x + b[0][0], cur.y + b[0][1]) || vb.Wall(cur.x + b[1][0], cur.y + b[1][1]))
                        continue;
                }
                if (vb.Wall(nx, ny)) continue;
                const uint8_t na = va.Byte(nx, ny);
                // A wall in A blocks too, except that with two grids a cell with a bit of 0x0C may
                // be entered.
                if ((na & 0x20) && !(twoGrids && (na & 0x0C))) continue;
                GRID_tdst_Cell* n = va.Cell(nx, ny);
                if (n->uc_State == 1) continue;
                // Distance to the goal counted in straight steps, |dx| + |dy|.
                float hcost = float(std::abs(gx - nx) + std::abs(gy - ny));
                // The start itself has no direction from the start; the division below would be by
                // zero.
                if (nx != sx || ny != sy)
                {
                    // v = (N - S) / |N - S|, taken into both dot products at once.
                    const float dx = float(nx - sx), dy = float(ny - sy);
                    const float inv = 1.0f / std::sqrt(dx * dx + dy * dy);
                    // The goal term compares the cell's direction from the start with the goal's:
                    // 0 when they agree, 30 at a right angle, 60 when opposite. The sight term
                    // works likewise with weight 20.
                    hcost = hcost + 20.0f * std::fabs(1.0f - (dx * sight.x + dy * sight.y) * inv) +
                            30.0f * std::fabs(1.0f - (dx * Dx + dy * Dy) * inv);
                }
                // The step cost of GRID_GetStepCost (A, N, A, cell).
                const float step = float((na & 0x3F) + (va.Byte(cur.x, cur.y) & 0x3F)) * 10.0f;
                // The estimate is stored with the cost and so adds up from cell to cell along the
                // path. Without an actor, a cell 4 steps from the goal and straight towards it,
                // values 2 and 3, parent cost 100: 4 + 20 + 0 + 50 + 100 = 174.
                const float cost = hcost + step + cur.pst_Cell->f_Cost;
                if (n->uc_State == 2)
                {
                    if (cost < n->f_Cost)
                    {
                        // A cheaper way to an open cell: its record gets the new cost and parent.
                        n->f_Cost = cost;
                        n->w_ParentX = cur.x;
                        n->w_ParentY = cur.y;
                        // The record does not know its index in the open list, so it is looked up
                        // there to bring the scan's copy of the cost up to date.
                        uint32_t i = 0;
                        while (i < GRID_gul_OpenCount && GRID_gast_OpenList[i].pst_Cell != n) ++i;
                        if (i < GRID_gul_OpenCount) GRID_gaf_OpenCost[i] = cost;
                    }
                }
                else if (GRID_gul_OpenCount >= GRID_C_OpenListSize) stop = true;
                else
                {
                    n->uc_State = 2;
                    n->f_Cost = cost;
                    n->w_ParentX = cur.x;
                    n->w_ParentY = cur.y;
                    GRID_gaf_OpenCost[GRID_gul_OpenCount] = cost;
                    GRID_gast_OpenList[GRID_gul_OpenCount++] = OpenEntry{n, int16_t(nx), int16_t(ny)};
                }
            }
            if (GRID_gul_OpenCount == 0) stop = true;
        }
        // Together the two lists name each record whose state was changed, so resetting these is
        // enough for the next search.
        for (uint32_t i = 0; i < GRID_gul_ClosedCount; ++i)
            GRID_GetCell(A, GRID_gast_ClosedList[i].x, GRID_gast_ClosedList[i].y)->uc_State = 0;
        for (uint32_t i = 0; i < GRID_gul_OpenCount; ++i) GRID_gast_OpenList[i].pst_Cell->uc_State = 0;
        GRID_gul_OpenCount = GRID_gul_ClosedCount = 0;
        // The parents survive the cleanup, which resets only the states, so the path can still be
        // read from A's records.
        count = found ? WritePath(A, gx, gy, out, maxPoints) : 0;
    }
    if (!second) return count;
    // B searched alone. Passing the same grid twice skips the two-grid branch, so the recursion
    // ends there. The way with more points wins.
    const int32_t r = GRID_ComputeShortWay(actor, second, second, start, dest, out, passThrough, minDistance,
                                           maxDistance, maxRange, maxPoints);
    if (r > count) return r;
    // The search in B may have overwritten out, so A's way is searched again to put its points
    // back.
    return GRID_ComputeShortWay(actor, A, A, start, dest, out, passThrough, minDistance, maxDistance, maxRange,
                                maxPoints);
}

// Joins a way in A and a way in B through a pair of link cells lying close together, taking the
// pair with the fewest points. Returns that number, or -1 when no pair works, which the caller
// tells apart from an empty way.
int32_t GRID_ComputeShortWayAcrossGrids(OBJ_tdst_GameObject* actor, GRID_tdst_Grid* A, GRID_tdst_Grid* B,
                                        const MATH_tdst_Vector* start, const MATH_tdst_Vector* dest,
                                        MATH_tdst_Vector* out, int32_t passThrough, int32_t minDistance,
                                        float maxDistance, int32_t maxRange, int32_t maxPoints)
{
    // The code a link cell must have in its low four bits, 4 in the higher grid and 2 in the
    // lower; at equal height A counts as the higher.
    const uint8_t linkA = B->f_Height <= A->f_Height ? 4 : 2;
    const uint8_t linkB = linkA == 4 ? 2 : 4;
    struct Link
    {
        int32_t x, y;
    };
    // Gathers link cells row by row, stopping at the ten the arrays hold. Bit 0x80 is required and
    // the low four bits must match exactly: for value 4, 0x84 fits but 0x86 does not.
    auto collect = [](const GRID_tdst_Grid* g, uint8_t value, Link* links) {
        int32_t n = 0;
        const int32_t w = GRID_l_WindowStride(g), h = g->w_WindowH * g->c_GroupSize;
        for (int32_t y = 0; y < h && n < 10; ++y)
            for (int32_t x = 0; x < w && n < 10; ++x)
            {
                const uint8_t b = g->puc_Cells[y * w + x];
                if ((b & 0x80) && (b & 0x0F) == value) links[n++] = Link{x, y};
            }
        return n;
    };
    Link la[10], lb[10];
    const int32_t na = collect(A, linkA, la), nb = collect(B, linkB, lb);
    Link pairs[10][2];
    int32_t np = 0;
    for (int32_t i = 0; i < na && np < 10; ++i)
        for (int32_t j = 0; j < nb && np < 10; ++j)
        {
            MATH_tdst_Vector ca, cb;
            GRID_WindowCellCentre(A, la[i].x, la[i].y, &ca);
            GRID_WindowCellCentre(B, lb[j].x, lb[j].y, &cb);
            const float dx = ca.x - cb.x, dy = ca.y - cb.y;
            // Pairs less than 3 cells apart in the plane, compared as squares: offsets 2 and 2
            // give 8 and fit, 3 and 0 give 9 and do not. Height plays no part.
            if (dx * dx + dy * dy < 9.0f)
            {
                pairs[np][0] = la[i];
                pairs[np][1] = lb[j];
                ++np;
            }
        }
    // Runs one pair's two searches; false when the pair fails.
    auto tryPair = [&](int32_t p, int32_t* total, bool* wrote) {
        // The part in B comes first because paths are written goal first: B's points from dest
        // back to the link, then A's points from the link back to the start, make one continuous
        // list.
        MATH_tdst_Vector pb, pa;
        GRID_WindowCellCentre(B, pairs[p][1].x, pairs[p][1].y, &pb);
        pb.z = B->f_Height;
        const int32_t r1 = GRID_ComputeShortWay(actor, B, B, &pb, dest, out, passThrough, minDistance, maxDistance,
                                                maxRange, maxPoints);
        *wrote = r1 > 0;
        // No points is a failure unless both ends lie in the same window cell, where there is no
        // way to go.
        if (r1 == 0)
        {
            int32_t x1, y1, x2, y2;
            ClampedWindowCell(B, &pb, &x1, &y1);
            ClampedWindowCell(B, dest, &x2, &y2);
            if (x1 != x2 || y1 != y2) return false;
        }
        GRID_WindowCellCentre(A, pairs[p][0].x, pairs[p][0].y, &pa);
        pa.z = A->f_Height;
        // Appended behind B's points, with distance, range and room each reduced by the points
        // already used.
        const int32_t r2 = GRID_ComputeShortWay(actor, A, A, start, &pa, out + r1, passThrough, minDistance,
                                                maxDistance - float(r1), maxRange - r1, maxPoints - r1);
        *wrote = *wrote || r2 > 0;
        if (r2 == 0)
        {
            int32_t x1, y1, x2, y2;
            ClampedWindowCell(A, start, &x1, &y1);
            ClampedWindowCell(A, &pa, &x2, &y2);
            if (x1 != x2 || y1 != y2) return false;
        }
        *total = r1 + r2;
        return true;
    };
    int32_t best = -1, bestTotal = 0;
    // Whether out still holds the best pair's points; any later pair that writes to out without
    // winning spoils them.
    bool intact = false;
    for (int32_t p = 0; p < np; ++p)
    {
        int32_t total = 0;
        bool wrote = false;
        const bool works = tryPair(p, &total, &wrote);
        // On a tie the later pair wins, as its points are the ones now in out and need no second
        // run.
        if (works && (best < 0 || total <= bestTotal))
        {
            best = p;
            bestTotal = total;
            intact = true;
        }
        else if (wrote) intact = false;
    }
    if (best < 0) return -1;
    if (intact) return bestTotal;
    int32_t total = 0;
    bool wrote = false;
    // Runs the best pair again to rebuild its points in out after another pair overwrote them.
    tryPair(best, &total, &wrote);
    return total;
}
