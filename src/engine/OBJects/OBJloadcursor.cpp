#include "engine/OBJects/OBJloadcursor.h"

#include "sdk/ERRors/ERRlog.h"

void OBJ_Cursor_Matrix(OBJ_tdst_LoadCursor* c, MATH_tdst_Matrix* m)
{
    if (!OBJ_Cursor_Need(c, LOA_C_MatrixSize, 0))
    {
        MATH_SetIdentityMatrix(m);
        return;
    }
    LOA_tdst_Matrix raw;
    LOA_ReadMatrix(&c->pc, &raw, 0);
    m->I = {raw.af_Axes[0], raw.af_Axes[1], raw.af_Axes[2]};
    m->Sx = raw.af_Axes[3];
    m->J = {raw.af_Axes[4], raw.af_Axes[5], raw.af_Axes[6]};
    m->Sy = raw.af_Axes[7];
    m->K = {raw.af_Axes[8], raw.af_Axes[9], raw.af_Axes[10]};
    m->Sz = raw.af_Axes[11];
    m->T = {raw.af_Translation[0], raw.af_Translation[1], raw.af_Translation[2]};
    m->w = raw.f_W;
    m->lType = raw.ul_Type;
}

bool OBJ_Cursor_Fits(OBJ_tdst_LoadCursor* c, uint32_t count, uint32_t entrySize)
{
    if (c->b_Bad) return false;
    if (uint64_t(count) * entrySize > OBJ_Cursor_Left(c)) c->b_Bad = true;
    return !c->b_Bad;
}

void* OBJ_Cursor_ContentError(const OBJ_tdst_LoadCursor* c, const char* what)
{
    ERR_LogPrintf("Bad content: key %08X: %s\n", c->ul_Key, what);
    ERR_DebugPrintf("Bad content: key %08X: %s\n", c->ul_Key, what);
    return nullptr;
}
