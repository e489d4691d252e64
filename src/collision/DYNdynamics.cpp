/*
 * Manages the dynamics record of a moving object and converts between its speed and the momentum
 * it stores. The flags word also says which optional records exist: DYN_SetFlags allocates or
 * frees them as bits change, DYN_Init goes through it, and DYN_Free relies on the same bits.
 * Changing those bits directly would leak a record or promise one that is not there.
 */
#include "collision/DYNdynamics.h"

#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJmemory.h"

namespace
{
bool Appears(uint32_t n, uint32_t old, uint32_t bit) { return (n & bit) && !(old & bit); }
bool Goes(uint32_t n, uint32_t old, uint32_t bit) { return !(n & bit) && (old & bit); }

DYN_tdst_Forces* NewForces()
{
    DYN_tdst_Forces* f = OBJ_New<DYN_tdst_Forces>();
    f->af_Friction[0] = 1.0f;
    return f;
}

DYN_tdst_Rotation* NewRotation()
{
    DYN_tdst_Rotation* r = OBJ_New<DYN_tdst_Rotation>();
    r->f_SpinLimit = DYN_Cf_NoSpinLimit;
    return r;
}

DYN_tdst_Slope* NewSlope()
{
    DYN_tdst_Slope* s = OBJ_New<DYN_tdst_Slope>();
    s->f_Slide = s->f_FloorCosine = s->f_Threshold2 = 1.0f;
    return s;
}

template <typename T>
void Drop(T*& record)
{
    OBJ_Free(record);
    record = nullptr;
}
}  // namespace

// old must describe the records d holds now: if it lacks a bit whose record exists and n has that
// bit, the pointer is overwritten and the memory lost.
void DYN_SetFlags(DYN_tdst_Dynamics* d, uint32_t n, uint32_t old)
{
    if (n & (DYN_C_UseForce | DYN_C_HasForces | DYN_C_ForceBit8))
        n &= ~DYN_C_NoForces;
    else
        n |= DYN_C_NoForces;
    if (Appears(n, old, DYN_C_HasForces))
    {
        d->pst_Forces = NewForces();
        // Only the call that creates the record clears this bit: 0x7 over old flags 0 becomes 0x6
        // above and 0x4 here, while with 0x4 already in old, 0x2 survives.
        n &= ~DYN_C_UseForce;
    }
    else if (Goes(n, old, DYN_C_HasForces))
        Drop(d->pst_Forces);
    if (Appears(n, old, DYN_C_Rotating))
        d->pst_Rotation = NewRotation();
    else if (Goes(n, old, DYN_C_Rotating))
        Drop(d->pst_Rotation);
    if (Appears(n, old, DYN_C_HasSlope))
        d->pst_Slope = NewSlope();
    else if (Goes(n, old, DYN_C_HasSlope))
        Drop(d->pst_Slope);
    if (Appears(n, old, DYN_C_Constrained))
        d->pst_Constraint = OBJ_New<DYN_tdst_Constraint>();
    else if (Goes(n, old, DYN_C_Constrained))
        Drop(d->pst_Constraint);
    d->ul_Flags = n;
}

void DYN_Init(DYN_tdst_Dynamics* d, uint32_t flags, float mass, float speedLimit, float verticalSpeedLimit,
              const MATH_tdst_Vector* speed, MATH_tdst_Vector* position)
{
    // mass must not be 0. A mass of 4 and a speed of 2 store 0.25 and 8, which read back as 2.
    d->f_InvMass = 1.0f / mass;
    MATH_ScaleVector(&d->st_Momentum, speed, mass);
    d->pst_Position = position;
    d->f_SpeedLimit = speedLimit;
    d->f_VerticalSpeedLimit = verticalSpeedLimit;
    DYN_SetFlags(d, flags, d->ul_Flags);
    // Has to follow DYN_SetFlags, which stores the passed flags and could bring these bits back.
    d->ul_Flags &= ~(DYN_C_OnGround | DYN_C_WallContact);
}

DYN_tdst_Dynamics* DYN_New() { return OBJ_New<DYN_tdst_Dynamics>(); }

void DYN_Free(DYN_tdst_Dynamics* d)
{
    if (!d) return;
    if (d->ul_Flags & DYN_C_HasForces) Drop(d->pst_Forces);
    if (d->ul_Flags & DYN_C_Rotating) Drop(d->pst_Rotation);
    if (d->ul_Flags & DYN_C_HasSlope) Drop(d->pst_Slope);
    if (d->ul_Flags & DYN_C_Constrained) Drop(d->pst_Constraint);
    OBJ_Free(d);
}

DYN_tdst_Dynamics* DYN_GetObjectDynamics(const OBJ_tdst_GameObject* o)
{
    if (!o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Dyna) || !o->pst_Base) return nullptr;
    return o->pst_Base->pst_Dynamics;
}

void DYN_GetSpeedVector(const DYN_tdst_Dynamics* d, MATH_tdst_Vector* speed)
{
    MATH_ScaleVector(speed, &d->st_Momentum, d->f_InvMass);
}

void DYN_SetSpeedVector(DYN_tdst_Dynamics* d, const MATH_tdst_Vector* speed)
{
    if (d->f_InvMass == 0.0f)
        MATH_InitVector(&d->st_Momentum, 0.0f, 0.0f, 0.0f);
    else
        MATH_InitVector(&d->st_Momentum, speed->x / d->f_InvMass, speed->y / d->f_InvMass, speed->z / d->f_InvMass);
}

void DYN_SetSpeedNorm(DYN_tdst_Dynamics* d, float s)
{
    MATH_tdst_Vector v;
    DYN_GetSpeedVector(d, &v);
    const float length = MATH_f_NormVector(&v);
    // The mass cancels out, so the momentum is scaled directly: speed (3, 4, 0) has length 5, and
    // s = 10 doubles it. The test avoids dividing by a zero length.
    if (length > 0.0f) MATH_ScaleVector(&d->st_Momentum, &d->st_Momentum, s / length);
}
