#pragma once
// A bounded load cursor over one content file's bytes, shared by the readers
// of game objects, worlds and world lists. Every read first checks that the
// bytes are there; a read past the end reads nothing, yields 0 and marks the
// cursor bad, and the reader then gives up with a content error naming the
// file's key. Fields that the speed-mode stream leaves out (flag
// LOA_C_StreamAbsent) need no bytes while the speed mode is active.

#include <cstdint>

#include "sdk/BIGfiles/BIGstream.h"
#include "sdk/BIGfiles/LOAding/LOAread.h"
#include "sdk/MATHs/MATHmatrix.h"

struct OBJ_tdst_LoadCursor
{
    const uint8_t* pc;
    const uint8_t* end;
    uint32_t ul_Key;  ///< key of the file, named in content errors
    bool b_Bad;       ///< a read ran past the end
};

inline OBJ_tdst_LoadCursor OBJ_Cursor_Make(const uint8_t* data, uint32_t length, uint32_t key)
{
    return OBJ_tdst_LoadCursor{data, data ? data + length : data, key, data == nullptr};
}

/// True when a field with these flags is absent from the data being read.
inline bool OBJ_Cursor_Absent(uint32_t flags)
{
    return (flags & LOA_C_StreamAbsent) && BIG_IsSpeedModeActive();
}

inline uint32_t OBJ_Cursor_Left(const OBJ_tdst_LoadCursor* c)
{
    return uint32_t(c->end - c->pc);
}

/// True when n bytes of a field with these flags can be read.
inline bool OBJ_Cursor_Need(OBJ_tdst_LoadCursor* c, uint32_t n, uint32_t flags)
{
    if (c->b_Bad) return false;
    if (OBJ_Cursor_Absent(flags)) return true;
    if (OBJ_Cursor_Left(c) < n) c->b_Bad = true;
    return !c->b_Bad;
}

inline uint32_t OBJ_Cursor_U32(OBJ_tdst_LoadCursor* c, uint32_t flags = 0)
{
    return OBJ_Cursor_Need(c, 4, flags) ? LOA_ReadU32(&c->pc, flags) : 0;
}
inline uint16_t OBJ_Cursor_U16(OBJ_tdst_LoadCursor* c, uint32_t flags = 0)
{
    return OBJ_Cursor_Need(c, 2, flags) ? LOA_ReadU16(&c->pc, flags) : 0;
}
inline uint8_t OBJ_Cursor_U8(OBJ_tdst_LoadCursor* c, uint32_t flags = 0)
{
    return OBJ_Cursor_Need(c, 1, flags) ? LOA_ReadU8(&c->pc, flags) : 0;
}
inline float OBJ_Cursor_Float(OBJ_tdst_LoadCursor* c, uint32_t flags = 0)
{
    return OBJ_Cursor_Need(c, 4, flags) ? LOA_ReadFloat(&c->pc, flags) : 0.0f;
}
inline void OBJ_Cursor_Skip(OBJ_tdst_LoadCursor* c, uint32_t n, uint32_t flags = 0)
{
    if (OBJ_Cursor_Need(c, n, flags)) LOA_ReadBytes(&c->pc, nullptr, n, flags);
}
inline void OBJ_Cursor_Vector(OBJ_tdst_LoadCursor* c, MATH_tdst_Vector* v)
{
    v->x = OBJ_Cursor_Float(c);
    v->y = OBJ_Cursor_Float(c);
    v->z = OBJ_Cursor_Float(c);
}
/// A stored 68-byte matrix; the identity when the bytes are missing.
void OBJ_Cursor_Matrix(OBJ_tdst_LoadCursor* c, MATH_tdst_Matrix* m);
/// True when count entries of at least entrySize bytes each can still follow.
bool OBJ_Cursor_Fits(OBJ_tdst_LoadCursor* c, uint32_t count, uint32_t entrySize);
/// Logs "bad content" with the key and what was being read; answers null.
void* OBJ_Cursor_ContentError(const OBJ_tdst_LoadCursor* c, const char* what);
