// View culling. Each plane test takes the box corner furthest along the
// plane's normal (chosen by the normal's signs) and finds the box outside when
// even that corner lies behind the plane.

#include "engine/WORld/WORcull.h"

#include "engine/OBJects/OBJBoundingvolume.h"
#include "engine/OBJects/OBJgameobject.h"
#include "gfx/CAMcamera.h"
#include "gfx/GFXobject.h"

#include <algorithm>

// Decides what a view can leave undrawn by testing boxes, spheres and game objects against a view
// plane and four side planes. WOR_View_SetupFrustum fills one shared state that the tests read, so
// it has to run for a camera before them, and each further call replaces the planes. The object
// tests choose a sphere or a box from the bounding volume and pass it on. The transformed-box test
// stands apart: it works from the camera it is given and leaves the shared state alone.
WOR_tdst_CullState WOR_gst_CullState;

namespace
{
// A component of exactly 0 takes min, which is harmless because it adds nothing to the dot
// product. Normal (1, -1, 0) on a box from 0 to 2 picks (2, 0, 0).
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
    // An orthographic size of 10 with scale 2 gives -20, so a box is rejected only once its
    // furthest corner lies more than 20 behind a plane through the eye.
    s.f_Offset = (camera->ul_Flags & CAM_Cul_Perspective) ? 0.0f : -(camera->f_OrthoSize * camera->f_OrthoScale);
    for (int i = 0; i < 4; ++i)
    {
        const MATH_tdst_Vector& n = camera->ast_SidePlanes[i];
        // Rotates the normal by the camera's axes only. The position is left out because a normal
        // is a direction; the tests subtract the eye instead.
        s.ast_Planes[i] = MATH_tdst_Vector{n.x * m.I.x + n.y * m.J.x + n.z * m.K.x, n.x * m.I.y + n.y * m.J.y + n.z * m.K.y,
                                           n.x * m.I.z + n.y * m.J.z + n.z * m.K.z};
        s.auc_Signs[i][0] = s.ast_Planes[i].x > 0.0f;
        s.auc_Signs[i][1] = s.ast_Planes[i].y > 0.0f;
        s.auc_Signs[i][2] = s.ast_Planes[i].z > 0.0f;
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
        // Furthest along the reversed axis is the nearest corner. With the axis on z, the eye at 0
        // and offset 0, a box from z -1 to 3 passes the test above with 3 and sets the bit with
        // -1.
        if (DotFromEye(s.st_ViewAxis, Furthest(back, min, max)) < s.f_Offset) *flags |= 1;
    }
    for (const MATH_tdst_Vector& n : s.ast_Planes)
    {
        // A rejection here can leave bits already set by earlier planes, so the flags describe the
        // box only when the result is false.
        if (DotFromEye(n, Furthest(n, min, max)) < s.f_Offset) return true;
        if (flags)
        {
            const MATH_tdst_Vector back{-n.x, -n.y, -n.z};
            if (DotFromEye(n, Furthest(back, min, max)) < s.f_Offset) *flags |= 2;
        }
    }
    return false;
}

bool WOR_View_IsSphereOutside(const MATH_tdst_Vector* c, float r)
{
    for (const MATH_tdst_Vector& n : WOR_gst_CullState.ast_Planes)
    {
        // This is a corner of the cube around the sphere, so the test errs towards keeping it: for
        // normal (0.6, 0.8, 0) and radius 1 the reach is 1.4, not 1.
        const MATH_tdst_Vector corner{c->x + (n.x > 0.0f ? r : -r), c->y + (n.y > 0.0f ? r : -r),
                                      c->z + (n.z > 0.0f ? r : -r)};
        if (DotFromEye(n, corner) < 0.0f) return true;
    }
    return false;
}

bool WOR_View_IsEyeBoxOutside(const MATH_tdst_Vector* min, const MATH_tdst_Vector* max)
{
    const WOR_tdst_CullState& s = WOR_gst_CullState;
    const MATH_tdst_Vector& a = s.st_ViewAxis;
    const MATH_tdst_Vector v = Furthest(a, min, max);
    if (a.x * v.x + a.y * v.y + a.z * v.z < s.f_Offset) return true;
    for (int i = 0; i < 4; ++i)
    {
        // The stored signs follow the same above-0 rule as Furthest and must be refreshed whenever
        // the planes change.
        const uint8_t* sg = s.auc_Signs[i];
        const MATH_tdst_Vector& n = s.ast_Planes[i];
        const float x = sg[0] ? max->x : min->x;
        const float y = sg[1] ? max->y : min->y;
        const float z = sg[2] ? max->z : min->z;
        if (n.x * x + n.y * y + n.z * z < s.f_Offset) return true;
    }
    return false;
}

namespace
{

OBJ_tdst_Visual* ClipVisual(OBJ_tdst_GameObject* o)
{
    // p_VisualOrAnim is untyped, so the identity flag has to be checked before the cast.
    if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Visu) || !o->pst_Base) return nullptr;
    auto* v = static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim);
    if (!v || !v->pst_GO) return nullptr;
    const uint32_t type = GFX_ul_Type(v->pst_GO);
    if (type == GFX_C_Type_Light) return v;
    if (type == GFX_C_Type_Geometry && (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Anims)) return v;
    return nullptr;
}

bool SphereOutside(OBJ_tdst_GameObject* o)
{
    MATH_tdst_Vector c;
    OBJ_BV_GetGlobalCenter(o, &c);
    // For a round volume st_GMax.x holds the radius.
    return WOR_View_IsSphereOutside(&c, o->pst_BV->st_GMax.x);
}

}  // namespace

bool WOR_View_IsObjectOutside(OBJ_tdst_GameObject* o, int32_t)
{
    if (!o->pst_BV || OBJ_BV_IsEmpty(o)) return false;
    const OBJ_tdst_BV* bv = o->pst_BV;
    if (OBJ_BV_IsRound(bv)) return SphereOutside(o);
    const MATH_tdst_Vector& t = o->pst_Matrices->T;
    // Only the position is added, so the object's rotation does not turn the box.
    const MATH_tdst_Vector min{bv->st_GMin.x + t.x, bv->st_GMin.y + t.y, bv->st_GMin.z + t.z};
    const MATH_tdst_Vector max{bv->st_GMax.x + t.x, bv->st_GMax.y + t.y, bv->st_GMax.z + t.z};
    if (OBJ_tdst_Visual* v = ClipVisual(o))
    {
        uint32_t flags = 0;
        const bool outside = WOR_View_IsBoxOutside(&min, &max, &flags);
        v->uc_ClipFlags = uint8_t(flags);
        return outside;
    }
    return WOR_View_IsBoxOutside(&min, &max, nullptr);
}

bool WOR_View_IsObjectOutsideFast(OBJ_tdst_GameObject* o)
{
    if (!o->pst_BV || OBJ_BV_IsEmpty(o)) return false;
    const OBJ_tdst_BV* bv = o->pst_BV;
    if (OBJ_BV_IsRound(bv)) return SphereOutside(o);
    const MATH_tdst_Vector& t = o->pst_Matrices->T;
    const MATH_tdst_Vector& e = WOR_gst_CullState.st_Eye;
    // Subtracting the eye once here reduces every plane test to a plain dot product.
    const MATH_tdst_Vector min{bv->st_GMin.x + t.x - e.x, bv->st_GMin.y + t.y - e.y, bv->st_GMin.z + t.z - e.z};
    const MATH_tdst_Vector max{bv->st_GMax.x + t.x - e.x, bv->st_GMax.y + t.y - e.y, bv->st_GMax.z + t.z - e.z};
    return WOR_View_IsEyeBoxOutside(&min, &max);
}

bool WOR_View_IsBoxOutsideTransformed(const MATH_tdst_Vector* min, const MATH_tdst_Vector* max,
                                      const MATH_tdst_Matrix* matrix, const CAM_tdst_Camera* camera)
{
    MATH_tdst_Vector corners[8];
    for (int i = 0; i < 8; ++i)
    {
        // The low three bits of i pick the corner: i = 5 takes max x, min y and max z.
        const MATH_tdst_Vector p{(i & 1) ? max->x : min->x, (i & 2) ? max->y : min->y, (i & 4) ? max->z : min->z};
        MATH_tdst_Vector w;
        MATH_TransformPoint(&w, matrix, &p);
        MATH_TransformPoint(&corners[i], &camera->st_InverseMatrix, &w);
    }
    MATH_tdst_Vector planes[5] = {{0.0f, 0.0f, 1.0f}};
    for (int i = 0; i < 4; ++i) planes[i + 1] = camera->ast_SidePlanes[i];
    for (const MATH_tdst_Vector& n : planes)
    {
        // The start value only has to be negative: corners even further behind leave it at -10000,
        // which still counts as outside.
        float best = -10000.0f;
        for (const MATH_tdst_Vector& c : corners) best = std::max(best, n.x * c.x + n.y * c.y + n.z * c.z);
        if (best < 0.0f) return true;
    }
    return false;
}
