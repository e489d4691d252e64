// Wake emitter (type 24).

#include "modifier/MDFwake.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "collision/DYNdynamics.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJmemory.h"
#include "modifier/MDFwatersurface.h"
#include "pc/TIMframe.h"

namespace
{
// Turns the movement of an object into impulses for water surfaces. WakeUnapply does the one-time
// set-up, choosing three points for an owner with a skeleton and one otherwise, and WakeApply does
// nothing until that has happened. From then on WakeApply compares the stored position with the
// current one, derives a strength, stores the new position for the next call and passes both
// arrays to MDF_WaterSurface_AddImpulses. An owner without a skeleton can instead emit random
// strengths at a fixed period.
bool HasSkeleton(const OBJ_tdst_GameObject* o)
{
    // Both bits have to be set, hence the comparison with the whole mask. The cast below depends
    // on it, since p_VisualOrAnim can hold something other than an animation.
    constexpr uint32_t kBits = OBJ_C_IdentityFlag_Anims | OBJ_C_IdentityFlag_Dyna;
    if ((o->ul_IdentityFlags & kBits) != kBits || !o->pst_Base || !o->pst_Base->p_VisualOrAnim) return false;
    return static_cast<const ANI_tdst_Anim*>(o->pst_Base->p_VisualOrAnim)->pst_Skeleton != nullptr;
}

/// The rigid-body record of the owner's dynamics, or null.
const DYN_tdst_Rotation* RigidBody(const OBJ_tdst_GameObject* o, float* invMass)
{
    const DYN_tdst_Dynamics* dyn = DYN_GetObjectDynamics(o);
    // invMass is written only when a record is returned, so callers give it a value first.
    if (!dyn || !dyn->pst_Rotation) return nullptr;
    *invMass = dyn->f_InvMass;
    return dyn->pst_Rotation;
}

/// The lowest point of a rigid body: its centre moved down along the body
/// axis nearest to vertical by half the box extent its inertia gives, in
/// world space.
MATH_tdst_Vector RigidContact(const OBJ_tdst_GameObject* o, const DYN_tdst_Rotation* r, float invMass)
{
    const MATH_tdst_Matrix* m = o->pst_Matrices;
    // The world z part of each body axis; the largest in size is the most vertical, and on a tie
    // the later axis wins.
    const float z[3] = {m->I.z, m->J.z, m->K.z};
    int axis = std::fabs(z[1]) >= std::fabs(z[0]) ? 1 : 0;
    if (std::fabs(z[2]) >= std::fabs(z[axis])) axis = 2;
    const float inertia[3] = {r->st_Inertia.I.x, r->st_Inertia.J.y, r->st_Inertia.K.z};
    // For a solid box, the other two moments minus this one depend only on the length along the
    // chosen axis. Moments 8, 8, 4 with axis 2 and invMass 0.5 give others = 12, sqrt(0.5 * 12 *
    // 1.5) = 3 and half = 1.5. The clamp keeps a negative difference out of the root, and an
    // invMass of 0 leaves the centre itself.
    const float others = inertia[(axis + 1) % 3] + inertia[(axis + 2) % 3] - inertia[axis];
    const float half = std::sqrt(std::max(0.0f, invMass * others * 1.5f)) * 0.5f;
    // An axis pointing up is followed backwards and one pointing down forwards, so the shift goes
    // down in the world either way. Indexing from x needs x, y and z to lie next to each other.
    MATH_tdst_Vector local = r->st_CentreOfMass;
    (&local.x)[axis] += z[axis] > 0.0f ? -half : half;
    MATH_tdst_Vector world;
    MATH_TransformPoint(&world, m, &local);
    return world;
}

void WakeCreate(OBJ_tdst_GameObject*, MDF_tdst_Modifier* m, const void* source)
{
    auto* d = static_cast<MDF_tdst_Wake*>(MDF_AllocData(m, sizeof(MDF_tdst_Wake), source));
    if (!source)
    {
        d->f_Strength = 1.0f;
        d->f_Amplitude = 1.0f;
    }
    // Reset even when there is a source, so that two wakes never own the same arrays; WakeUnapply
    // allocates new ones.
    d->ul_SetUp = 0;
    d->pst_Points = nullptr;
    d->pf_Strengths = nullptr;
    d->f_Timer = 0.0f;
    m->ul_Flags = MDF_Cul_DisplayPass;
}

void WakeDestroy(MDF_tdst_Modifier* m)
{
    auto* d = static_cast<MDF_tdst_Wake*>(m->p_Data);
    if (!d) return;
    OBJ_Free(d->pst_Points);
    OBJ_Free(d->pf_Strengths);
    MDF_FreeData(m);
}

uint32_t WakeLoad(MDF_tdst_Modifier* m, MDF_tdst_LoadContext* ctx)
{
    auto* d = static_cast<MDF_tdst_Wake*>(m->p_Data);
    OBJ_tdst_LoadCursor* c = &ctx->c;
    const uint8_t* start = c->pc;
    // The strength is not in the stream; loading replaces the 1.0 from WakeCreate with this value.
    d->f_Strength = 1.8f;
    uint32_t version = OBJ_Cursor_U32(c);
    OBJ_Cursor_U32(c);
    // Older data ends after two words, and the remaining fields keep what they had.
    if (version < 2) return uint32_t(c->pc - start);
    d->ul_Timed = OBJ_Cursor_U32(c);
    d->f_Amplitude = OBJ_Cursor_Float(c);
    d->f_Period = OBJ_Cursor_Float(c);
    d->af_Stored[0] = OBJ_Cursor_Float(c);
    d->af_Stored[1] = OBJ_Cursor_Float(c);
    uint32_t k = OBJ_Cursor_U32(c);
    if (!c->b_Bad) MDF_QueueObjectRef(ctx, k, &d->apst_Objects[0]);
    d->aul_Stored[0] = OBJ_Cursor_U32(c);
    d->aul_Stored[1] = OBJ_Cursor_U32(c);
    k = OBJ_Cursor_U32(c);
    if (!c->b_Bad) MDF_QueueObjectRef(ctx, k, &d->apst_Objects[1]);
    d->aul_Stored[2] = OBJ_Cursor_U32(c);
    d->aul_Stored[3] = OBJ_Cursor_U32(c);
    k = OBJ_Cursor_U32(c);
    if (!c->b_Bad) MDF_QueueObjectRef(ctx, k, &d->apst_Objects[2]);
    d->aul_Stored[4] = OBJ_Cursor_U32(c);
    return uint32_t(c->pc - start);
}

void WakeUnapply(MDF_tdst_Modifier* m, GFX_tdst_Object*)
{
    auto* d = static_cast<MDF_tdst_Wake*>(m->p_Data);
    if (!d || d->ul_SetUp || !m->pst_Owner) return;
    // Decided once. WakeApply picks its branch by this count and does not look for a skeleton
    // again.
    d->ul_Count = HasSkeleton(m->pst_Owner) ? 3 : 1;
    d->pst_Points = static_cast<MATH_tdst_Vector*>(OBJ_p_Alloc(d->ul_Count * sizeof(MATH_tdst_Vector)));
    d->pf_Strengths = static_cast<float*>(OBJ_p_Alloc(d->ul_Count * sizeof(float)));
    // The points start at the owner, so the first step measures a real move
    // rather than the distance from the origin.
    for (uint32_t i = 0; i < d->ul_Count; ++i) d->pst_Points[i] = m->pst_Owner->pst_Matrices->T;
    float invMass = 0.0f;
    // WakeApply measures a rigid body from its contact point, so the start must be that point too,
    // or the first step would include its distance from the owner's position.
    if (const DYN_tdst_Rotation* r = d->ul_Count == 1 ? RigidBody(m->pst_Owner, &invMass) : nullptr)
        d->pst_Points[0] = RigidContact(m->pst_Owner, r, invMass);
    std::memset(d->pf_Strengths, 0, d->ul_Count * sizeof(float));
    d->ul_SetUp = 1;
}

void WakeApply(MDF_tdst_Modifier* m, GFX_tdst_Object*)
{
    auto* d = static_cast<MDF_tdst_Wake*>(m->p_Data);
    OBJ_tdst_GameObject* o = m->pst_Owner;
    if (!d || !d->ul_SetUp || !o || !o->pst_Matrices) return;
    const float dt = TIM_gf_FrameTime, k = d->f_Strength;
    const MATH_tdst_Vector P = o->pst_Matrices->T;
    if (d->ul_Count == 3)
    {
        MATH_tdst_Vector dv;
        MATH_SubVector(&dv, &d->pst_Points[0], &P);
        float s = MATH_f_NormVector(&dv) * k;
        float ax = std::fabs(dv.x), ay = std::fabs(dv.y), az = std::fabs(dv.z);
        // Mostly vertical movement, up or down, gets a large bonus. Moving 0.1 straight down with
        // k = 1.8 gives 0.18 + (0.18 + 1) * 50 = 59.18.
        if (ax * 2 < az && ay * 2 < az && az > 0.0001f) s += (az * k + 1.0f) * 50.0f;
        d->pst_Points[0] = P;
        d->pst_Points[1] = MATH_tdst_Vector{P.x - 0.05f, P.y - 0.05f, P.z};
        d->pst_Points[2] = MATH_tdst_Vector{P.x + 0.05f, P.y - 0.05f, P.z};
        d->pf_Strengths[0] = d->pf_Strengths[1] = d->pf_Strengths[2] = s;
    }
    else if (d->ul_Timed)
    {
        d->f_Timer += dt;
        // Returns without an impulse until the period has passed, then carries the remainder over:
        // a period of 0.5 with steps of 0.2 fires at 0.6 and leaves 0.1. f_Strength plays no part
        // in this branch.
        if (!(d->f_Timer > d->f_Period)) return;
        d->f_Timer -= d->f_Period;
        d->pf_Strengths[0] = MATH_f_RandBetween(-d->f_Amplitude, d->f_Amplitude);
        d->pst_Points[0] = P;
    }
    else if (float invMass = 0.0f; const DYN_tdst_Rotation* r = RigidBody(o, &invMass))
    {
        const MATH_tdst_Vector contact = RigidContact(o, r, invMass);
        MATH_tdst_Vector dv;
        MATH_SubVector(&dv, &d->pst_Points[0], &contact);
        float s = MATH_f_NormVector(&dv) * k;
        // Signed: only a contact point going down gets the bonus.
        if (dv.x * 2 < dv.z && dv.z > dv.y * 2) s += std::fabs(dv.z) * k * 5.0f;
        d->pf_Strengths[0] = s;
        d->pst_Points[0] = contact;
    }
    else
    {
        MATH_tdst_Vector dv;
        MATH_SubVector(&dv, &d->pst_Points[0], &P);
        float s = MATH_f_NormVector(&dv) * k;
        float ax = std::fabs(dv.x), ay = std::fabs(dv.y), az = std::fabs(dv.z);
        // The same 0.1 drop gives 0.18 + 0.1 * 1.8 * 5 = 1.08 here. An owner at rest fails the
        // strict comparison and gets 0.
        if (ax * 2 < az && ay * 2 < az) s += az * k * 5.0f;
        d->pf_Strengths[0] = s;
        d->pst_Points[0] = P;
    }
    // Also called with strength 0 when the owner has not moved.
    MDF_WaterSurface_AddImpulses(o, d->pst_Points, d->pf_Strengths, int32_t(d->ul_Count));
}
}  // namespace

const MDF_tdst_Desc MDF_gst_Desc_Wake = {24, WakeCreate, WakeDestroy, WakeApply, WakeUnapply,
                                         WakeLoad, nullptr, nullptr};
