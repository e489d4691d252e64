// Spring-hung object (modifier type 19).

#include "modifier/MDFspring.h"

#include <algorithm>
#include <cmath>

#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "modifier/MDFwind.h"
#include "pc/TIMframe.h"
#include "sdk/MATHs/MATHvalue.h"

namespace
{
using namespace MATH_Val;

// Swings an attached object around an anchor, which is its rest local position carried through the
// father's matrix. No velocity is stored: speed comes from the difference between the last two
// positions. The helper here returns the object's hierarchy only when it has a father; create,
// reinit and apply all go through it, so an unattached object neither takes a rest position nor
// moves. State 0 makes the next apply start the position history afresh.
OBJ_tdst_Hierarchy* Attached(OBJ_tdst_GameObject* o)
{
    if (!o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy) || !o->pst_Base) return nullptr;
    OBJ_tdst_Hierarchy* h = o->pst_Base->pst_Hierarchy;
    return h && h->pst_Father ? h : nullptr;
}

void SpringCreate(OBJ_tdst_GameObject* owner, MDF_tdst_Modifier* m, const void* source)
{
    auto* d = static_cast<MDF_tdst_Spring*>(MDF_AllocData(m, sizeof(MDF_tdst_Spring), source));
    m->ul_Flags = MDF_Cul_DisplayPass;
    if (source) return;
    d->f_Stiffness = 10.0f;
    d->f_Damping = 0.1f;
    d->f_WindFactor = 5.0f;
    d->st_BoxMin = MATH_tdst_Vector{-2.0f, 0.0f, 0.0f};
    d->st_BoxMax = MATH_tdst_Vector{2.0f, 2.0f, 2.0f};
    d->st_Gravity = MATH_tdst_Vector{0.0f, 0.0f, -10.0f};
    if (OBJ_tdst_Hierarchy* h = Attached(owner)) d->st_RestLocal = h->st_LocalMatrix.T;
}

// Takes the current local position as the new rest place. State 0 then drops the old history,
// which would otherwise be read as a sudden jump.
void SpringReinit(MDF_tdst_Modifier* m)
{
    auto* d = static_cast<MDF_tdst_Spring*>(m->p_Data);
    if (!d) return;
    if (OBJ_tdst_Hierarchy* h = Attached(m->pst_Owner)) d->st_RestLocal = h->st_LocalMatrix.T;
    d->ul_State = 0;
}

void SpringApply(MDF_tdst_Modifier* m, GFX_tdst_Object*)
{
    auto* d = static_cast<MDF_tdst_Spring*>(m->p_Data);
    OBJ_tdst_GameObject* o = m->pst_Owner;
    OBJ_tdst_Hierarchy* h = Attached(o);
    if (!d || (m->ul_Flags & MDF_Cul_Frozen) || !h || !o->pst_Matrices || !h->pst_Father->pst_Matrices) return;
    float dt = TIM_gf_FrameTime;
    // The relative speed divides by the frame time: a still frame moves nothing.
    if (!(dt > 0.0f)) return;
    const MATH_tdst_Matrix* F = h->pst_Father->pst_Matrices;
    if (d->ul_State == 0)
    {
        d->st_PrevAnchor = d->st_Before = d->st_Last = o->pst_Matrices->T;
        d->ul_State = 1;
    }
    MATH_tdst_Vector g;
    MATH_TransformPoint(&g, F, &d->st_RestLocal);
    bool rewinding = MDF_gst_Services.pfn_IsRewinding();
    MATH_tdst_Vector l = rewinding ? Sub(d->st_PrevAnchor, g) : Sub(g, d->st_PrevAnchor);
    MATH_tdst_Vector t = rewinding ? Sub(d->st_Before, d->st_Last) : Sub(d->st_Last, d->st_Before);
    // Movement relative to the anchor: an object carried along at its father's pace gives zero and
    // is not damped.
    MATH_tdst_Vector w = Sub(t, l);
    MATH_ScaleVector(&w, &w, 1.0f / dt);
    MATH_tdst_Vector r = Sub(d->st_Last, g);
    float k = MATH_f_NormVector(&r);
    MATH_tdst_Vector a = d->st_Gravity;
    // Spring and damper act along r only. With stiffness 10 and gravity 10 they balance at
    // distance 1 from the anchor. At distance zero there is no direction, so only gravity and wind
    // act.
    if (k > 0.0f)
    {
        MATH_ScaleVector(&r, &r, 1.0f / k);
        MATH_AddScaleVector(&a, &d->st_Gravity, &r, -(d->f_Damping * Dot(r, w) + d->f_Stiffness * k));
    }
    else
        r = MATH_tdst_Vector{0.0f, 0.0f, 0.0f};
    MATH_tdst_Vector wind;
    if (MDF_Wind_GetObjectWind(OBJ_GetRootFather(o), &wind))
        MATH_AddScaleVector(&a, &a, &wind, d->f_WindFactor * (rewinding ? -1.0f : 1.0f));
    MATH_tdst_Vector p;
    // Only the part of the last displacement that lies along the spring is carried on.
    MATH_AddScaleVector(&p, &d->st_Last, &r, Dot(r, t));
    MATH_AddScaleVector(&p, &p, &a, dt * dt);

    MATH_tdst_Vector local;
    MATH_InverseTransformPoint(&local, F, &p);
    // The box lies in the father's space, not around the rest position. Each minimum must not
    // exceed its maximum, as std::clamp requires.
    local.x = std::clamp(local.x, d->st_BoxMin.x, d->st_BoxMax.x);
    local.y = std::clamp(local.y, d->st_BoxMin.y, d->st_BoxMax.y);
    local.z = std::clamp(local.z, d->st_BoxMin.z, d->st_BoxMax.z);
    MATH_TransformPoint(&o->pst_Matrices->T, F, &local);
    o->pst_Matrices->lType |= MATH_Cul_TypeTranslation;
    h->st_LocalMatrix.T = local;
    h->st_LocalMatrix.lType |= MATH_Cul_TypeTranslation;
    // The history takes the clamped position, so an object held at a wall builds up no speed into
    // it.
    d->st_PrevAnchor = g;
    d->st_Before = d->st_Last;
    d->st_Last = o->pst_Matrices->T;
}

uint32_t SpringLoad(MDF_tdst_Modifier* m, MDF_tdst_LoadContext* ctx)
{
    auto* d = static_cast<MDF_tdst_Spring*>(m->p_Data);
    OBJ_tdst_LoadCursor* c = &ctx->c;
    const uint8_t* start = c->pc;
    OBJ_Cursor_U32(c, LOA_C_StreamAbsent);
    uint32_t version = OBJ_Cursor_U32(c);
    // Version 0 holds no values and only version 2 brings a wind factor; otherwise the created
    // values stay.
    if (version >= 1)
    {
        d->f_Stiffness = OBJ_Cursor_Float(c);
        d->f_Damping = OBJ_Cursor_Float(c);
        OBJ_Cursor_Vector(c, &d->st_BoxMin);
        OBJ_Cursor_Vector(c, &d->st_BoxMax);
        OBJ_Cursor_Vector(c, &d->st_Gravity);
        if (version == 2) d->f_WindFactor = OBJ_Cursor_Float(c);
    }
    return uint32_t(c->pc - start);
}
}  // namespace

const MDF_tdst_Desc MDF_gst_Desc_Spring = {19, SpringCreate, MDF_FreeData, SpringApply, MDF_EmptyOperation,
                                           SpringLoad, SpringReinit, nullptr};
