// View culling. Each plane test takes the box corner furthest along the
// plane's normal (chosen by the normal's signs) and finds the box outside when
// even that corner lies behind the plane.

#include "engine/WORld/WORcull.h"

#include "engine/OBJects/OBJBoundingvolume.h"
#include "engine/OBJects/OBJgameobject.h"
#include "gfx/CAMcamera.h"

WOR_tdst_CullState WOR_gst_CullState;

namespace
{
MATH_tdst_Vector Furthest(const MATH_tdst_Vector& n, const MATH_tdst_Vector* min, const MATH_tdst_Vector* max)
{
    return MATH_tdst_Vector{n.x > 0.0f ? max->x : min->x, n.y > 0.0f ? max->y : min->y, n.z > 0.0f ? max->z : min->z};
}

float DotFromEye(const MATH_tdst_Vector& n, const MATH_tdst_Vector& c)
{
    const MATH_tdst_Vector& e = WOR_gst_CullState.st_Eye;
    return n.x * (c.x - e.x) + n.y * (c.y - e.y) + n.z * (c.z - e.z);
}
}  // namespace

void WOR_View_SetupFrustum(const CAM_tdst_Camera* camera)
{
    WOR_tdst_CullState& s = WOR_gst_CullState;
    const MATH_tdst_Matrix& m = camera->st_Matrix;
    s.st_Eye = m.T;
    s.st_ViewAxis = m.K;
    s.f_Offset = (camera->ul_Flags & CAM_Cul_Perspective) ? 0.0f : -(camera->f_OrthoSize * camera->f_OrthoScale);
    for (int i = 0; i < 4; ++i)
    {
        const MATH_tdst_Vector& n = camera->ast_SidePlanes[i];
        s.ast_Planes[i] = MATH_tdst_Vector{n.x * m.I.x + n.y * m.J.x + n.z * m.K.x, n.x * m.I.y + n.y * m.J.y + n.z * m.K.y,
                                           n.x * m.I.z + n.y * m.J.z + n.z * m.K.z};
    }
}

bool WOR_View_IsBoxOutside(const MATH_tdst_Vector* min, const MATH_tdst_Vector* max, uint32_t* flags)
{
    const WOR_tdst_CullState& s = WOR_gst_CullState;
    if (flags) *flags = 0;
    if (DotFromEye(s.st_ViewAxis, Furthest(s.st_ViewAxis, min, max)) < s.f_Offset) return true;
    if (flags)
    {
        const MATH_tdst_Vector back{-s.st_ViewAxis.x, -s.st_ViewAxis.y, -s.st_ViewAxis.z};
        if (DotFromEye(s.st_ViewAxis, Furthest(back, min, max)) < s.f_Offset) *flags |= 1;
    }
    for (const MATH_tdst_Vector& n : s.ast_Planes)
    {
        if (DotFromEye(n, Furthest(n, min, max)) < s.f_Offset) return true;
        if (flags)
        {
            const MATH_tdst_Vector back{-n.x, -n.y, -n.z};
            if (DotFromEye(n, Furthest(back, min, max)) < s.f_Offset) *flags |= 2;
        }
    }
    return false;
}

bool WOR_View_IsObjectOutside(OBJ_tdst_GameObject* o, int32_t)
{
    if (!o->pst_BV || OBJ_BV_IsEmpty(o)) return false;
    const OBJ_tdst_BV* bv = o->pst_BV;
    const MATH_tdst_Vector& t = o->pst_Matrices->T;
    if (OBJ_BV_IsSphere(bv))
    {
        MATH_tdst_Vector c;
        OBJ_BV_GetGlobalCenter(o, &c);
        const float r = bv->st_GMax.x;
        for (const MATH_tdst_Vector& n : WOR_gst_CullState.ast_Planes)
        {
            const MATH_tdst_Vector corner{c.x + (n.x > 0.0f ? r : -r), c.y + (n.y > 0.0f ? r : -r),
                                          c.z + (n.z > 0.0f ? r : -r)};
            if (DotFromEye(n, corner) < 0.0f) return true;
        }
        return false;
    }
    const MATH_tdst_Vector min{bv->st_GMin.x + t.x, bv->st_GMin.y + t.y, bv->st_GMin.z + t.z};
    const MATH_tdst_Vector max{bv->st_GMax.x + t.x, bv->st_GMax.y + t.y, bv->st_GMax.z + t.z};
    return WOR_View_IsBoxOutside(&min, &max, nullptr);
}
