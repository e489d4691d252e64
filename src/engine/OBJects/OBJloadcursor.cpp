/*
 * Checks a matrix or counted array against the bytes left, marking the cursor bad on a shortfall,
 * and logs content errors.
 */
#include "engine/OBJects/OBJloadcursor.h"

#include "sdk/ERRors/ERRlog.h"

void OBJ_Cursor_Matrix(OBJ_tdst_LoadCursor* c, MATH_tdst_Matrix* m)
{
    if (!OBJ_Cursor_Need(c, LOA_C_MatrixSize, 0))
    {
        MATH_SetIdentityMatrix(m);
        return;
    }
    LOA_ReadMatrix(&c->pc, m, 0);
}

bool OBJ_Cursor_Fits(OBJ_tdst_LoadCursor* c, uint32_t count, uint32_t entrySize)
{
    if (c->b_Bad) return false;
    // Widened to 64 bits because 0x40000000 entries of 4 bytes would wrap to 0 and pass.
    if (uint64_t(count) * entrySize > OBJ_Cursor_Left(c)) c->b_Bad = true;
    return !c->b_Bad;
}

void* OBJ_Cursor_ContentError(const OBJ_tdst_LoadCursor* c, const char* what)
{
    ERR_LogPrintf("Bad content: key %08X: %s\n", c->ul_Key, what);
    ERR_DebugPrintf("Bad content: key %08X: %s\n", c->ul_Key, what);
    return nullptr;
}
