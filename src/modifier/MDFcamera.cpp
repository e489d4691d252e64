// Camera-facing modifiers (types 5 and 7).

#include "modifier/MDFcamera.h"

#include <cmath>

#include "engine/OBJects/OBJBoundingvolume.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "gfx/GDIdisplay.h"
#include "sdk/MATHs/MATHfast.h"
#include "sdk/MATHs/MATHvalue.h"

namespace
{
// Rewrites an object's global matrix from the current camera, for the current object or, when
// there is none, the modifier's owner. Type 5 turns the object about its own K axis to face along
// the line of sight. Type 7 has three modes: 0 places the object before the camera and scales it
// to the view, 1 lays it on the visible outline of a sphere around a target, and 2 turns it along
// the line from the target. Where a direction degenerates to zero, the axes are kept as they were.
bool IsNull(const MATH_tdst_Vector& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

using namespace MATH_Val;

// Type 5 ---------------------------------------------------------------------

void Create5(OBJ_tdst_GameObject*, MDF_tdst_Modifier* m, const void*) { m->p_Data = nullptr; }
void Destroy5(MDF_tdst_Modifier*) {}

// The global matrix is brought up to date first, because its position and K axis are read below,
// and the local matrix is derived from the result last.
void Apply5(MDF_tdst_Modifier* m, GFX_tdst_Object*)
{
    OBJ_tdst_GameObject* owner = MDF_CurrentObject();
    if (!owner) owner = m->pst_Owner;
    const MATH_tdst_Matrix* cam = MDF_CameraMatrix();
    if (!owner || !owner->pst_Matrices || !cam) return;
    MDF_gst_Services.pfn_ComputeGlobalMatrix(owner);
    MATH_tdst_Matrix* g = owner->pst_Matrices;
    MATH_tdst_Vector D;
    MATH_SubVector(&D, &g->T, &cam->T);
    MATH_tdst_Vector I = Unit(Cross(D, g->K));
    // Looking along the up axis leaves no horizontal direction: keep the matrix.
    if (IsNull(I)) return;
    g->I = I;
    g->J = Cross(g->K, I);
    g->lType |= MATH_Cul_TypeRotation;
    OBJ_ComputeLocalMatrix(owner);
}

// Type 7 ---------------------------------------------------------------------

void Create7(OBJ_tdst_GameObject*, MDF_tdst_Modifier* m, const void* source)
{
    auto* d = static_cast<MDF_tdst_CameraBound*>(MDF_AllocData(m, sizeof(MDF_tdst_CameraBound), source));
    if (!source)
    {
        d->uc_Mode = 2;
        d->l_TargetNumber = -1;
        d->f_Distance = d->f_Value1 = d->f_Value2 = 5.0f;
    }
    m->ul_Flags |= MDF_Cul_DisplayPass;
}

void SetScale(MATH_tdst_Matrix* g, float x, float y, float z)
{
    g->Sx = x;
    g->Sy = y;
    g->Sz = z;
    g->lType |= MATH_Cul_TypeScale;
}

void Apply7(MDF_tdst_Modifier* m, GFX_tdst_Object*)
{
    auto* d = static_cast<MDF_tdst_CameraBound*>(m->p_Data);
    OBJ_tdst_GameObject* owner = MDF_CurrentObject();
    if (!owner) owner = m->pst_Owner;
    const MATH_tdst_Matrix* cam = MDF_CameraMatrix();
    if (!d || !owner || !owner->pst_Matrices || !cam) return;
    // A number other than -1 is looked up again at each call; with -1 the stored target pointer is
    // used.
    if (d->l_TargetNumber != -1) d->pst_Target = MDF_GetGroupObject(m, d->l_TargetNumber);
    MATH_tdst_Matrix* g = owner->pst_Matrices;
    OBJ_tdst_GameObject* target = d->pst_Target;
    // Mode 0 needs no target, so it is finished before the target check.
    if (d->uc_Mode == 0)
    {
        MATH_AddScaleVector(&g->T, &cam->T, &cam->K, d->f_Distance);
        g->I = cam->I;
        MATH_ScaleVector(&g->J, &cam->K, -1.0f);
        MATH_ScaleVector(&g->K, &cam->J, -1.0f);
        g->lType |= MATH_Cul_TypeRotation | MATH_Cul_TypeTranslation;
        MATH_tdst_Vector corner{0.0f, 0.0f, d->f_Distance}, v;
        // Turns the screen's zero corner at this depth into view space. A camera matrix was found
        // above, so the display exists.
        CAM_ScreenToView(&GDI_gpst_CurrentDisplay->st_Camera, &v, &corner);
        // The scale stretches the box minimum onto that corner: a corner at -4 and a box minimum
        // of -2 give 2. A bound of zero would divide by zero, so the scale is then left alone. The
        // y value is negated because the object's K was set opposite to the camera's J.
        float b0 = owner->pst_BV ? owner->pst_BV->st_GMin.x : 0.0f;
        float b2 = owner->pst_BV ? owner->pst_BV->st_GMin.z : 0.0f;
        // A camera without its viewport set up gives no corner to cover.
        if (b0 != 0.0f && b2 != 0.0f && std::isfinite(v.x) && std::isfinite(v.y))
            SetScale(g, v.x / b0, 1.0f, -v.y / b2);
        return;
    }
    if (!target || !target->pst_Matrices) return;
    const MATH_tdst_Vector& tp = target->pst_Matrices->T;
    if (d->uc_Mode == 1)
    {
        MATH_tdst_Vector C;
        MATH_SubVector(&C, &cam->T, &tp);
        float c2 = MATH_f_SqrNormVector(&C);
        // A camera exactly at the target gives no direction and would divide by zero.
        if (!(c2 > 0.0f)) return;
        float r2 = d->f_Distance * d->f_Distance;
        // Centre of the circle where sight lines touch a sphere of radius f_Distance. With radius
        // 3 and the camera 5 away, the factor is 9/25 and the centre lies 1.8 from the target.
        MATH_AddScaleVector(&g->T, &tp, &C, r2 / c2);
        MATH_tdst_Vector o;
        MATH_SubVector(&o, &g->T, &tp);
        float t2 = r2 - MATH_f_SqrNormVector(&o);
        // The circle's radius by Pythagoras: the square root of 9 - 3.24 gives 2.4 in the same
        // example. With the camera inside the sphere the difference is negative and the radius
        // becomes 0.
        float t = t2 > 0.0f ? MATH_f_FastSqrt(t2) : 0.0f;
        MATH_tdst_Vector J = Unit(C);
        MATH_ScaleEqualVector(&J, -1.0f);
        MATH_tdst_Vector K = Unit(Cross(cam->I, J));
        if (IsNull(K)) return;
        g->J = J;
        g->K = K;
        g->I = Cross(J, K);
        g->lType |= MATH_Cul_TypeRotation | MATH_Cul_TypeTranslation;
        // Dividing by 100 makes a size of 100 in the object's geometry come out as the circle's
        // radius.
        SetScale(g, t / 100.0f, 1.0f, t / 100.0f);
        return;
    }
    if (d->uc_Mode == 2)
    {
        MATH_tdst_Vector D;
        MATH_SubVector(&D, &g->T, &tp);
        MATH_tdst_Vector J = Unit(D);
        MATH_tdst_Vector K = Unit(Cross(cam->I, J));
        if (IsNull(J) || IsNull(K)) return;
        g->J = J;
        g->K = K;
        g->I = Cross(J, K);
        g->lType |= MATH_Cul_TypeRotation;
    }
}

// The first word selects the layout: 28 has a target number, 4 lacks the two trailing values, and
// others have an object key and both values. The result is the bytes read, so 7, 4 or 6 words give
// 28, 16 or 24.
uint32_t Load7(MDF_tdst_Modifier* m, MDF_tdst_LoadContext* ctx)
{
    auto* d = static_cast<MDF_tdst_CameraBound*>(m->p_Data);
    uint32_t w = OBJ_Cursor_U32(&ctx->c);
    d->uc_Mode = uint8_t(OBJ_Cursor_U32(&ctx->c) & 0xFFu);
    d->f_Distance = OBJ_Cursor_Float(&ctx->c);
    d->l_TargetNumber = (w == 28) ? int32_t(OBJ_Cursor_U32(&ctx->c)) : -1;
    uint32_t key = OBJ_Cursor_U32(&ctx->c);
    // Cleared before the reference is queued, since the queue is given this pointer's address to
    // fill.
    d->pst_Target = nullptr;
    if (w != 28) MDF_QueueObjectRef(ctx, key, &d->pst_Target);
    if (w == 4)
        d->f_Value1 = d->f_Value2 = 1000.0f;
    else
    {
        d->f_Value1 = OBJ_Cursor_Float(&ctx->c);
        d->f_Value2 = OBJ_Cursor_Float(&ctx->c);
    }
    m->ul_Flags |= MDF_Cul_DisplayPass;
    return w == 28 ? 28 : (w == 4 ? 16 : 24);
}
}  // namespace

// Shared loader for modifiers without settings of their own: it reports 0 bytes when the word is
// absent and 4 after stepping over it.
uint32_t MDF_LoadSkipWord(MDF_tdst_Modifier* m, MDF_tdst_LoadContext* ctx)
{
    m->ul_Flags |= MDF_Cul_DisplayPass;
    if (OBJ_Cursor_Absent(LOA_C_StreamAbsent)) return 0;
    OBJ_Cursor_U32(&ctx->c);
    return 4;
}

// Null without a current display; Apply5 and Apply7 then leave the object alone.
const MATH_tdst_Matrix* MDF_CameraMatrix()
{
    return GDI_gpst_CurrentDisplay ? &GDI_gpst_CurrentDisplay->st_Camera.st_Matrix : nullptr;
}

const MDF_tdst_Desc MDF_gst_Desc_FaceCamera = {5, Create5, Destroy5, Apply5, MDF_EmptyOperation, MDF_LoadSkipWord,
                                               nullptr, nullptr};
const MDF_tdst_Desc MDF_gst_Desc_CameraBound = {7, Create7, MDF_FreeData, Apply7, MDF_EmptyOperation, Load7, nullptr,
                                                nullptr};
