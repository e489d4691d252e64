/*
 * Gives the effect types what they need at draw time: random numbers, owner state, camera axes and
 * arrays to build a mesh in. A type calls FX_Work, fills the returned arrays and then calls
 * FX_DrawWork, which renders the one work object in FX_gst_Work. Because that geometry is shared,
 * a mesh must be drawn before the next one is reserved.
 */
#include "gfx/FXcommon.h"

#include <cstring>

#include "base/memory/Allocator.h"
#include "engine/OBJects/OBJgameobject.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GEOobject.h"
#include "platform/crt/CRTrand.h"

float FX_f_Random(float a, float b)
{
    return a + (b - a) * float(CRT_rand()) / 32767.0f;
}

float FX_f_Random01()
{
    return float(CRT_rand()) / 32767.0f;
}

bool FX_b_OwnerVisible(const FX_tdst_Effect* e)
{
    return e && e->pst_Owner && e->pst_Owner->uc_LOD != 0;
}

const MATH_tdst_Vector* FX_pst_OwnerPosition(const FX_tdst_Effect* e)
{
    if (!e || !e->pst_Owner || !e->pst_Owner->pst_Matrices) return nullptr;
    return &e->pst_Owner->pst_Matrices[0].T;
}

void FX_GetCameraFrame(FX_tdst_CameraFrame* out)
{
    const GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    // Without a display the frame is the identity at the origin, so callers need no check of their
    // own.
    if (!d)
    {
        *out = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
        return;
    }
    const MATH_tdst_Matrix& m = d->st_Camera.st_Matrix;
    const MATH_tdst_Vector bx = {1, 0, 0}, by = {0, 1, 0}, bz = {0, 0, 1};
    MATH_RotateVectorNoScale(&out->st_Right, &m, &bx);
    MATH_RotateVectorNoScale(&out->st_Up, &m, &by);
    MATH_RotateVectorNoScale(&out->st_Forward, &m, &bz);
    out->st_Position = m.T;
}

FX_tdst_WorkArrays FX_Work(uint32_t vertices, uint32_t uvs, uint32_t triangles, bool colours, int32_t material)
{
    FX_WorkGeometry_ReserveSingle(vertices, uvs, triangles, colours);
    FX_tdst_WorkArrays a{};
    GEO_tdst_Geometry* g = FX_gst_Work.pst_WorkGeometry;
    a.pst_Geometry = g;
    // Without a work geometry the result holds only null pointers.
    if (!g) return a;
    a.pst_Points = g->dst_Point;
    a.pst_UVs = g->dst_UV;
    a.pst_Triangles = g->dst_Element[0].dst_Triangle;
    g->dst_Element[0].l_MaterialId = material;
    // Entry 0 of the colour array is skipped, so vertex i has its colour at entry i + 1.
    a.pul_Colours = colours && FX_gst_Work.pul_Colors ? FX_gst_Work.pul_Colors + 1 : nullptr;
    return a;
}

void FX_SetTriangle(GEO_tdst_Triangle* t, uint16_t a, uint16_t b, uint16_t c, uint16_t ua, uint16_t ub, uint16_t uc)
{
    t->auw_Index[0] = a, t->auw_Index[1] = b, t->auw_Index[2] = c;
    t->auw_UV[0] = ua, t->auw_UV[1] = ub, t->auw_UV[2] = uc;
    t->ul_Flags = 0;
}

void FX_SetQuadUVs(GEO_tdst_UV* uvs)
{
    uvs[0] = {0.0f, 0.0f};
    uvs[1] = {1.0f, 0.0f};
    uvs[2] = {1.0f, 1.0f};
    uvs[3] = {0.0f, 1.0f};
}

void FX_DrawWork(uint32_t clear, uint32_t set)
{
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    if (!d || !FX_gst_Work.pst_WorkObject) return;
    const uint32_t saved = d->ul_CurrentDrawMask;
    // A bit present in both clear and set ends up set.
    d->ul_CurrentDrawMask = (saved & ~clear) | set;
    GEO_Render(FX_gst_Work.pst_WorkObject);
    d->ul_CurrentDrawMask = saved;
}

void FX_FreeArray(void** array)
{
    if (*array) MEM_Free(*array);
    *array = nullptr;
}

void* FX_AllocZeroed(uint64_t bytes)
{
    // A request for zero bytes still yields a real block, so the null returned below means only
    // that the size was too large.
    if (bytes == 0) bytes = 4;
    if (bytes > 0x7FFFFFFFu) return nullptr;
    void* p = MEM_GetAllocator(MEM_ALLOCATOR_DEFAULT)->MallocOrThrow(uint32_t(bytes));
    std::memset(p, 0, bytes);
    return p;
}
