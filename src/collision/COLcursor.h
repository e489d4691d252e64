#pragma once
// A bounded read cursor over one collision file. Every read first checks
// that the bytes it takes lie before the end; a read that would pass the end
// marks the cursor bad, reads nothing and yields 0, and so does every read
// after it. Fields absent from the speed-mode stream (LOA_C_StreamAbsent)
// neither read nor need bytes while the speed mode is active.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct COL_tdst_Cursor
{
    const uint8_t* pc_Cur;
    const uint8_t* pc_End;
    bool b_Bad;  ///< set by the first read past the end; never cleared
};

COL_tdst_Cursor COL_Cursor_Make(const uint8_t* data, uint32_t size);
/// Bytes left behind the cursor.
uint32_t COL_Cursor_Left(const COL_tdst_Cursor* c);
/// True when n bytes may be read (always for an absent field); else marks the
/// cursor bad.
bool COL_Cursor_Need(COL_tdst_Cursor* c, uint64_t n, uint32_t flags);
/// True when count items of size bytes each fit in what is left; else marks
/// the cursor bad. Readers call it before allocating count items.
bool COL_Cursor_NeedItems(COL_tdst_Cursor* c, uint64_t count, uint64_t size);

uint32_t COL_Cursor_U32(COL_tdst_Cursor* c, uint32_t flags);
uint16_t COL_Cursor_U16(COL_tdst_Cursor* c, uint32_t flags);
uint8_t COL_Cursor_U8(COL_tdst_Cursor* c, uint32_t flags);
float COL_Cursor_Float(COL_tdst_Cursor* c, uint32_t flags);
void COL_Cursor_Vector(COL_tdst_Cursor* c, MATH_tdst_Vector* out, uint32_t flags);
void COL_Cursor_Skip(COL_tdst_Cursor* c, uint64_t n, uint32_t flags);
