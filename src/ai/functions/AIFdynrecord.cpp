// AI functions on the dynamics record of the function object: flags, the
// active flag, speed and its norm, mass, speed limits and the record's
// settable word, vectors and factor.

#include "ai/functions/AIFdynrecord.h"

#include <cstring>

#include "ai/AIhandler.h"
#include "ai/functions/AIfunctions.h"
#include "collision/DYNdynamics.h"
#include "collision/DYNrigid.h"
#include "engine/OBJects/OBJhierarchy.h"

namespace
{
// Reads and writes single fields of a game object's DYN_tdst_Dynamics record on behalf of AI
// scripts. Dyn looks the record up afresh on each call, so no pointer is kept between calls, and
// the functions here test it for null before touching a field. Plain values are stored straight
// into the record, while speed and full flag changes go through the DYN_ calls. The table at the
// end pairs numeric ids with these functions, most of them wrapped by AI_ObjHandler; DYNSetWord
// handles its node itself.
constexpr MATH_tdst_Vector kZero{0.0f, 0.0f, 0.0f};

DYN_tdst_Dynamics* Dyn(OBJ_tdst_GameObject* object)
{
    return DYN_GetObjectDynamics(object);
}
}  // namespace

int32_t AI_EvalFunc_DYNGetFlags_C(OBJ_tdst_GameObject* object)
{
    const DYN_tdst_Dynamics* d = Dyn(object);
    // A result of 0 can mean either no record or a record with no flag set.
    return d ? int32_t(d->ul_Flags) : 0;
}

// Bits in set win over the same bits in clear, because set is OR-ed in last. With old 0b0110, set
// 0b0001 and clear 0b0011, the old word is cut to 0b0100 and the result is 0b0101.
int32_t AI_EvalFunc_DYNChangeFlags_C(OBJ_tdst_GameObject* object, int32_t set, int32_t clear)
{
    // Tested apart from the missing record so that the caller can tell the two cases apart: -1
    // here, 0 below.
    if (!object) return -1;
    DYN_tdst_Dynamics* d = Dyn(object);
    if (!d) return 0;
    const uint32_t old = d->ul_Flags;
    const uint32_t flags = uint32_t(set) | (old & ~uint32_t(clear));
    // The new word is not stored directly: DYN_SetFlags gets it together with the old one, so old
    // must be read before this call.
    DYN_SetFlags(d, flags, old);
    // Must follow DYN_SetFlags, so that the inertia is worked out under the new flags.
    DYN_ComputeInertiaFromZones(object);
    // This is the word computed above, not one read back from the record. With bit 31 set it is a
    // negative number, so compare with -1 rather than testing for below zero.
    return int32_t(flags);
}

int32_t AI_EvalFunc_DYNSetActiveFlag_C(OBJ_tdst_GameObject* object)
{
    DYN_tdst_Dynamics* d = Dyn(object);
    if (!d) return 0;
    // Writes the bit directly, without the DYN_SetFlags call and the inertia update that
    // DYNChangeFlags makes.
    d->ul_Flags |= DYN_C_Active;
    return 1;
}

int32_t AI_EvalFunc_DYNClearActiveFlag_C(OBJ_tdst_GameObject* object)
{
    if (DYN_tdst_Dynamics* d = Dyn(object)) d->ul_Flags &= ~DYN_C_Active;
    return 1;
}

MATH_tdst_Vector AI_EvalFunc_DYNGetSpeed_C(OBJ_tdst_GameObject* object)
{
    // Starting from zero gives the answer for an object without a record, which DYNGetSpeedNorm
    // relies on too.
    MATH_tdst_Vector v = kZero;
    if (const DYN_tdst_Dynamics* d = Dyn(object)) DYN_GetSpeedVector(d, &v);
    return v;
}

int32_t AI_EvalFunc_DYNSetSpeed_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* speed)
{
    if (DYN_tdst_Dynamics* d = Dyn(object)) DYN_SetSpeedVector(d, speed);
    return 1;
}

float AI_EvalFunc_DYNGetSpeedNorm_C(OBJ_tdst_GameObject* object)
{
    const MATH_tdst_Vector v = AI_EvalFunc_DYNGetSpeed_C(object);
    return MATH_f_NormVector(&v);
}

void AI_EvalFunc_DYNSetSpeedNorm_C(OBJ_tdst_GameObject* object, float s)
{
    if (DYN_tdst_Dynamics* d = Dyn(object)) DYN_SetSpeedNorm(d, s);
}

// Keeps the length of the speed and replaces its direction. At speed (3, 4, 0) and sight (0, 2,
// 0), the norm is 5, the sight normalizes to (0, 1, 0) and the new speed is (0, 5, 0).
void AI_EvalFunc_DYNAlignSpeedToSight_C(OBJ_tdst_GameObject* object)
{
    DYN_tdst_Dynamics* d = Dyn(object);
    if (!d) return;
    // Has to be read before DYN_SetSpeedVector overwrites the speed it measures.
    const float s = AI_EvalFunc_DYNGetSpeedNorm_C(object);
    MATH_tdst_Vector sight, v;
    OBJ_GetSight(object, &sight);
    MATH_NormalizeVectorOrZero(&v, &sight);
    MATH_ScaleVector(&v, &v, s);
    DYN_SetSpeedVector(d, &v);
}

int32_t AI_EvalFunc_DYNSetMass_C(OBJ_tdst_GameObject* object, float mass)
{
    DYN_tdst_Dynamics* d = Dyn(object);
    // Written as a negated comparison so that NaN is refused along with zero and negative masses.
    if (!d || !(mass > 0.0f)) return 0;
    // The record holds only the inverse: a mass of 4 is stored as 0.25, and GetMass turns it back
    // into 4.
    d->f_InvMass = 1.0f / mass;
    return 1;
}

void AI_EvalFunc_DYNSetMaxHorizontalSpeed_C(OBJ_tdst_GameObject* object, float limit)
{
    if (DYN_tdst_Dynamics* d = Dyn(object)) d->f_SpeedLimit = limit;
}

void AI_EvalFunc_DYNSetFactor_C(OBJ_tdst_GameObject* object, float factor)
{
    // The script's factor lives in f_ProbeLength, the field GetFactor reads back.
    if (DYN_tdst_Dynamics* d = Dyn(object)) d->f_ProbeLength = factor;
}

void AI_EvalFunc_DYNSetDriveValue_C(OBJ_tdst_GameObject* object, float value)
{
    if (DYN_tdst_Dynamics* d = Dyn(object)) d->f_DriveValue = value;
}

void AI_EvalFunc_DYNSetVector_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* v)
{
    // The script's vector is st_ProbeDirection, copied by value; SetVector2 writes a different
    // field, st_Target.
    if (DYN_tdst_Dynamics* d = Dyn(object)) d->st_ProbeDirection = *v;
}

MATH_tdst_Vector AI_EvalFunc_DYNGetVector_C(OBJ_tdst_GameObject* object)
{
    const DYN_tdst_Dynamics* d = Dyn(object);
    return d ? d->st_ProbeDirection : kZero;
}

namespace
{
int32_t GetFlags0C00(OBJ_tdst_GameObject* object)
{
    // The masked bits stay in their place in the word, unshifted, so the result can be handed back
    // to SetFlags0C00 as it is.
    return AI_EvalFunc_DYNGetFlags_C(object) & int32_t(DYN_C_TurnRateMask);
}

void SetFlags0C00(OBJ_tdst_GameObject* object, int32_t value)
{
    // Replaces only the bits under the mask: they are cleared first, so a 0 in value really clears
    // a bit, and bits of value outside the mask are dropped.
    if (DYN_tdst_Dynamics* d = Dyn(object))
        d->ul_Flags = (d->ul_Flags & ~DYN_C_TurnRateMask) | (uint32_t(value) & DYN_C_TurnRateMask);
}

void SetSpeedNoGravity(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* speed)
{
    if (DYN_tdst_Dynamics* d = Dyn(object)) DYN_SetSpeedAcrossGravity(d, speed);
}

float GetMass(OBJ_tdst_GameObject* object)
{
    const DYN_tdst_Dynamics* d = Dyn(object);
    return d ? 1.0f / d->f_InvMass : 0.0f;
}

float GetMaxHorizontalSpeed(OBJ_tdst_GameObject* object)
{
    const DYN_tdst_Dynamics* d = Dyn(object);
    return d ? d->f_SpeedLimit : 0.0f;
}

float GetMaxVerticalSpeed(OBJ_tdst_GameObject* object)
{
    const DYN_tdst_Dynamics* d = Dyn(object);
    return d ? d->f_VerticalSpeedLimit : 0.0f;
}

void SetMaxVerticalSpeed(OBJ_tdst_GameObject* object, float limit)
{
    if (DYN_tdst_Dynamics* d = Dyn(object)) d->f_VerticalSpeedLimit = limit;
}

void SetMaxSpeeds(OBJ_tdst_GameObject* object, float limit)
{
    // Gives both limits the same value, whereas the two single setters leave the other limit
    // alone.
    if (DYN_tdst_Dynamics* d = Dyn(object)) d->f_SpeedLimit = d->f_VerticalSpeedLimit = limit;
}

/// The record's word takes the bits of any value (the first four bytes).
AI_tdst_Node* AI_EvalFunc_DYNSetWord(AI_tdst_Node* node)
{
    // Copied out before the registers are reset, so the reset cannot change which object is
    // written.
    OBJ_tdst_GameObject* object = AI_gpst_FuncGameObject;
    AI_ResetFuncRegisters();
    // Taken even when the object has no record, so the argument is consumed either way.
    const AI_tdst_StackDesc value = AI_TakeDesc();
    // Copies raw bits without conversion: an integer 1 arrives as the bit pattern 0x00000001, not
    // as 1.0f.
    if (DYN_tdst_Dynamics* d = Dyn(object)) std::memcpy(&d->f_ContactThreshold, value.p_Value, 4);
    return node + 1;
}

void SetVector2(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* v)
{
    if (DYN_tdst_Dynamics* d = Dyn(object)) d->st_Target = *v;
}

float GetFactor(OBJ_tdst_GameObject* object)
{
    const DYN_tdst_Dynamics* d = Dyn(object);
    return d ? d->f_ProbeLength : 0.0f;
}

// Ids 0x271d and 0x2737 share one getter for the horizontal limit, but their setters differ:
// 0x271e writes both limits, 0x2738 only the horizontal one.
const AI_tdst_FunctionRow kDynrecordRows[] = {
    AI_ROW(0x2711, DYNSetSpeed, AI_ObjHandler<AI_EvalFunc_DYNSetSpeed_C>),
    AI_ROW(0x2712, DYNGetSpeed, AI_ObjHandler<AI_EvalFunc_DYNGetSpeed_C>),
    AI_ROW(0x2713, DYNChangeFlags, AI_ObjHandler<AI_EvalFunc_DYNChangeFlags_C>),
    AI_ROW(0x2714, DYNSetActiveFlag, AI_ObjHandler<AI_EvalFunc_DYNSetActiveFlag_C>),
    AI_ROW(0x2715, DYNClearActiveFlag, AI_ObjHandler<AI_EvalFunc_DYNClearActiveFlag_C>),
    AI_ROW(0x271b, DYNGetSpeedNorm, AI_ObjHandler<AI_EvalFunc_DYNGetSpeedNorm_C>),
    AI_ROW(0x271c, DYNSetSpeedNorm, AI_ObjHandler<AI_EvalFunc_DYNSetSpeedNorm_C>),
    AI_ROW(0x271d, DYNGetMaxHorizontalSpeed, AI_ObjHandler<GetMaxHorizontalSpeed>),
    AI_ROW(0x271e, DYNSetMaxSpeeds, AI_ObjHandler<SetMaxSpeeds>),
    AI_ROW(0x271f, DYNGetFlags0C00, AI_ObjHandler<GetFlags0C00>),
    AI_ROW(0x2720, DYNSetFlags0C00, AI_ObjHandler<SetFlags0C00>),
    AI_ROW(0x2726, DYNSetMass, AI_ObjHandler<AI_EvalFunc_DYNSetMass_C>),
    AI_ROW(0x2727, DYNGetMass, AI_ObjHandler<GetMass>),
    AI_ROW(0x2737, DYNGetMaxHorizontalSpeed, AI_ObjHandler<GetMaxHorizontalSpeed>),
    AI_ROW(0x2738, DYNSetMaxHorizontalSpeed, AI_ObjHandler<AI_EvalFunc_DYNSetMaxHorizontalSpeed_C>),
    AI_ROW(0x2739, DYNGetMaxVerticalSpeed, AI_ObjHandler<GetMaxVerticalSpeed>),
    AI_ROW(0x273a, DYNSetMaxVerticalSpeed, AI_ObjHandler<SetMaxVerticalSpeed>),
    AI_ROW(0x273b, DYNSetSpeedNoGravity, AI_ObjHandler<SetSpeedNoGravity>),
    AI_ROW(0x273f, DYNSetWord, AI_EvalFunc_DYNSetWord),
    AI_ROW(0x2740, DYNSetVector2, AI_ObjHandler<SetVector2>),
    AI_ROW(0x2741, DYNAlignSpeedToSight, AI_ObjHandler<AI_EvalFunc_DYNAlignSpeedToSight_C>),
    AI_ROW(0x2743, DYNSetFactor, AI_ObjHandler<AI_EvalFunc_DYNSetFactor_C>),
    AI_ROW(0x2744, DYNSetVector, AI_ObjHandler<AI_EvalFunc_DYNSetVector_C>),
    AI_ROW(0x2745, DYNGetFactor, AI_ObjHandler<GetFactor>),
    AI_ROW(0x2746, DYNGetVector, AI_ObjHandler<AI_EvalFunc_DYNGetVector_C>),
    AI_ROW(0x2747, DYNGetFlags, AI_ObjHandler<AI_EvalFunc_DYNGetFlags_C>),
};
}  // namespace

// The row count is computed from the array, so adding a row needs no change here. The extern gives
// the const object external linkage, which a namespace-scope const lacks by default.
extern const AI_tdst_FunctionTable AI_gst_DynRecordFunctions{"AIFdynrecord.cpp", kDynrecordRows, sizeof kDynrecordRows / sizeof kDynrecordRows[0]};
