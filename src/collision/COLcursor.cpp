/*
 * Turns a byte range into a run of typed fields: each read goes through one bounds check and then
 * hands the address of pc_Cur to the matching LOA_Read function. The failure mark travels with the
 * cursor, so a loader can read several fields in a row and look at b_Bad once afterwards.
 */
#include "collision/COLcursor.h"

#include "sdk/BIGfiles/BIGstream.h"
#include "sdk/BIGfiles/LOAding/LOAread.h"

namespace
{
bool Absent(uint32_t flags)
{
    return (flags & LOA_C_StreamAbsent) && BIG_IsSpeedModeActive();
}
}  // namespace

COL_tdst_Cursor COL_Cursor_Make(const uint8_t* data, uint32_t size)
{
    // Null data makes an empty cursor that is bad from the start, whatever size says.
    return COL_tdst_Cursor{data, data ? data + size : data, data == nullptr};
}

uint32_t COL_Cursor_Left(const COL_tdst_Cursor* c)
{
    return c->b_Bad ? 0u : uint32_t(c->pc_End - c->pc_Cur);
}

bool COL_Cursor_Need(COL_tdst_Cursor* c, uint64_t n, uint32_t flags)
{
    if (Absent(flags)) return !c->b_Bad;
    if (!c->b_Bad && n <= uint64_t(c->pc_End - c->pc_Cur)) return true;
    c->b_Bad = true;
    return false;
}

bool COL_Cursor_NeedItems(COL_tdst_Cursor* c, uint64_t count, uint64_t size)
{
    // Dividing what is left, instead of multiplying count by size, cannot overflow; size must not
    // be 0. With 10 bytes left and size 4, a count of 2 fits and 3 does not.
    if (!c->b_Bad && count <= uint64_t(c->pc_End - c->pc_Cur) / size) return true;
    c->b_Bad = true;
    return false;
}

uint32_t COL_Cursor_U32(COL_tdst_Cursor* c, uint32_t flags)
{
    return COL_Cursor_Need(c, 4, flags) ? LOA_ReadU32(&c->pc_Cur, flags) : 0u;
}

uint16_t COL_Cursor_U16(COL_tdst_Cursor* c, uint32_t flags)
{
    return COL_Cursor_Need(c, 2, flags) ? LOA_ReadU16(&c->pc_Cur, flags) : uint16_t(0);
}

uint8_t COL_Cursor_U8(COL_tdst_Cursor* c, uint32_t flags)
{
    return COL_Cursor_Need(c, 1, flags) ? LOA_ReadU8(&c->pc_Cur, flags) : uint8_t(0);
}

float COL_Cursor_Float(COL_tdst_Cursor* c, uint32_t flags)
{
    return COL_Cursor_Need(c, 4, flags) ? LOA_ReadFloat(&c->pc_Cur, flags) : 0.0f;
}

void COL_Cursor_Vector(COL_tdst_Cursor* c, MATH_tdst_Vector* out, uint32_t flags)
{
    out->x = COL_Cursor_Float(c, flags);
    out->y = COL_Cursor_Float(c, flags);
    out->z = COL_Cursor_Float(c, flags);
}

void COL_Cursor_Skip(COL_tdst_Cursor* c, uint64_t n, uint32_t flags)
{
    if (Absent(flags) || !COL_Cursor_Need(c, n, flags)) return;
    c->pc_Cur += n;
}
