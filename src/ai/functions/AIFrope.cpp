// Rope functions: scripts drive the swinging rope (modifier type 20) of the
// object a character holds through the rope's AI services.

#include "ai/functions/AIFrope.h"

#include "ai/AIhandler.h"
#include "ai/functions/AIfunctions.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "modifier/MDFrope.h"

namespace
{
// Passes script calls on to the rope a character is holding. Each call that needs the rope looks
// it up anew: RopeOf goes from the node object to its skeleton link and from there to the rope
// data, and nothing is kept between calls. Commands drop out and queries return zero or a null
// object when either step finds nothing. The swinging itself is left to the MDF_Rope functions;
// what is worked out here is the sign of the swing and the ratio of its angle to its reach. The
// table at the end ties script function numbers to these functions.
MDF_tdst_Rope* RopeOf(OBJ_tdst_GameObject* o)
{
    OBJ_tdst_GameObject* link = OBJ_GetSkeletonLink(o);
    return link ? MDF_FindRopeData(link) : nullptr;
}

/// -1 when exactly one of the rope flags 0x2 and 0x8 is set, else 1.
float Sense(const MDF_tdst_Rope* r)
{
    // The two tests are compared as bools, so the flags cancel: 0x2 alone or 0x8 alone gives -1,
    // while 0xA or 0 gives 1. Swing speed and swing ratio both take their sign from here, so they
    // stay in step.
    return ((r->ul_Flags & 0x2u) != 0) != ((r->ul_Flags & 0x8u) != 0) ? -1.0f : 1.0f;
}
}  // namespace

float AI_EvalFunc_MDF20GetSwingSpeed_C(OBJ_tdst_GameObject* o)
{
    const MDF_tdst_Rope* r = RopeOf(o);
    return r ? Sense(r) * MDF_Rope_SwingSpeed(r) : 0.0f;
}
void AI_EvalFunc_MDF20SetSwingTarget_C(OBJ_tdst_GameObject* o, float angle)
{
    if (MDF_tdst_Rope* r = RopeOf(o)) MDF_Rope_SetSwingTarget(r, angle);
}
int32_t AI_EvalFunc_MDF20GetSwingState_C(OBJ_tdst_GameObject* o)
{
    const MDF_tdst_Rope* r = RopeOf(o);
    return r ? int32_t(r->st_Swing.m_ulActive) : 0;
}
void AI_EvalFunc_MDF20StartSwing_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* direction, float duration,
                                   float ramp)
{
    // The rope is looked up first and the vector tested next, so a null direction leaves the rope
    // as it is.
    if (MDF_tdst_Rope* r = RopeOf(o); r && direction) MDF_Rope_StartSwingToward(r, direction, duration, ramp);
}
void AI_EvalFunc_MDF20Grab_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* v)
{
    // The object is passed beside the rope because the lookup yields only the rope's data, not
    // which node the character holds.
    if (MDF_tdst_Rope* r = RopeOf(o); r && v) MDF_Rope_Grab(r, o, v);
}
void AI_EvalFunc_MDF20Release_C(OBJ_tdst_GameObject* o)
{
    if (MDF_tdst_Rope* r = RopeOf(o)) MDF_Rope_Release(r);
}
int32_t AI_EvalFunc_MDF20IsSwinging_C(OBJ_tdst_GameObject* o)
{
    const MDF_tdst_Rope* r = RopeOf(o);
    // The masked bit is returned unshifted, so a set flag reads 16 and not 1; callers must test
    // for non-zero.
    return r ? int32_t(r->ul_Flags & 0x10u) : 0;
}
int32_t AI_EvalFunc_MDF20GetHoldKind_C(OBJ_tdst_GameObject* o)
{
    const MDF_tdst_Rope* r = RopeOf(o);
    return r ? MDF_Rope_GetHoldKind(r, o) : 0;
}
void AI_EvalFunc_MDF20ResetSwing_C(OBJ_tdst_GameObject* o)
{
    if (MDF_tdst_Rope* r = RopeOf(o)) MDF_Rope_StopSwing(r);
}
OBJ_tdst_GameObject* AI_EvalFunc_MDF20GetLinkedObject_C(OBJ_tdst_GameObject* o)
{
    const MDF_tdst_Rope* r = RopeOf(o);
    return r ? MDF_Rope_GetNodeAnchor(r, o) : nullptr;
}
void AI_EvalFunc_MDF20SetSwingFactor_C(OBJ_tdst_GameObject* o, float factor)
{
    if (MDF_tdst_Rope* r = RopeOf(o)) MDF_Rope_SetTurnFactor(r, factor);
}
int32_t AI_EvalFunc_MDF20IsAnchorNear_C(OBJ_tdst_GameObject* o, float distance)
{
    MDF_tdst_Rope* r = RopeOf(o);
    return r && MDF_Rope_IsAnchorNear(r, distance) ? 1 : 0;
}
void AI_EvalFunc_MDF20LockAnchor_C(OBJ_tdst_GameObject* o, int32_t on)
{
    if (MDF_tdst_Rope* r = RopeOf(o)) MDF_Rope_HoldSwing(r, on != 0);
}
float AI_EvalFunc_MDF20GetSwingTime_C(OBJ_tdst_GameObject* o)
{
    const MDF_tdst_Rope* r = RopeOf(o);
    return r ? r->st_Swing.m_fPeriodFactor : 0.0f;
}
void AI_EvalFunc_MDF20PushElement_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* v)
{
    if (MDF_tdst_Rope* r = RopeOf(o); r && v) MDF_Rope_AddForce(r, o, v);
}
void AI_EvalFunc_MDF20SetSwing_C(OBJ_tdst_GameObject* o, int32_t direction, float acceleration, float envelope,
                                 float period)
{
    // The direction arrives as an integer and keeps its sign as a float, so -1 becomes -1.0.
    if (MDF_tdst_Rope* r = RopeOf(o)) MDF_Rope_SetSwing(r, float(direction), acceleration, envelope, period);
}
float AI_EvalFunc_MDF20GetMaxAngle_C(OBJ_tdst_GameObject* o)
{
    const MDF_tdst_Rope* r = RopeOf(o);
    return r ? MDF_Rope_GetAmplitude(r) : 0.0f;
}
float AI_EvalFunc_MDF20GetAngleScale_C(OBJ_tdst_GameObject* o)
{
    const MDF_tdst_Rope* r = RopeOf(o);
    return r ? MDF_Rope_GetEnvelope(r) : 0.0f;
}
/// The swing angle over its reach: a / (s m) below an angle scale s of 1,
/// else a / m, with the rope's sense.
float AI_EvalFunc_MDF20GetSwingRatio_C(OBJ_tdst_GameObject* o)
{
    const MDF_tdst_Rope* r = RopeOf(o);
    if (!r) return 0.0f;
    // With m = 0.8 and a = 0.2, a scale s of 0.5 gives a reach of 0.4 and a ratio of 0.5, before
    // the sign; with s = 1 the reach is 0.8 and the ratio 0.25. An s above 1 counts as 1, so it
    // cannot stretch the reach.
    const float s = MDF_Rope_GetEnvelope(r), m = MDF_Rope_GetAmplitude(r), a = r->st_Swing.m_fValue;
    const float reach = s < 1.0f ? s * m : m;
    // A zero envelope or amplitude makes the reach 0; answering 0 then avoids a division that
    // would give infinity or NaN.
    return reach != 0.0f ? Sense(r) * a / reach : 0.0f;
}
float AI_EvalFunc_ROPEGetSide_C(OBJ_tdst_GameObject* o)
{
    const MDF_tdst_Rope* r = RopeOf(o);
    return r ? MDF_Rope_GetTurnSide(r) : 0.0f;
}

namespace
{
int32_t MDF20TestState(OBJ_tdst_GameObject*)
{
    return 0;
}
int32_t MDF20TestPoint(OBJ_tdst_GameObject*, const MATH_tdst_Vector*)
{
    return 0;
}

// The numbers run in three blocks: 0x3cf3 to 0x3cf6, 0x3d5c to 0x3d68 and 0x3d72 to 0x3d76.
const AI_tdst_FunctionRow kRopeRows[] = {
    AI_ROW(0x3cf3, MDF20SetSwing, AI_Handler<AI_EvalFunc_MDF20SetSwing_C>),
    AI_ROW(0x3cf4, MDF20GetMaxAngle, AI_Handler<AI_EvalFunc_MDF20GetMaxAngle_C>),
    AI_ROW(0x3cf5, MDF20GetSwingRatio, AI_Handler<AI_EvalFunc_MDF20GetSwingRatio_C>),
    AI_ROW(0x3cf6, MDF20GetAngleScale, AI_Handler<AI_EvalFunc_MDF20GetAngleScale_C>),
    AI_ROW(0x3d5c, MDF20GetSwingSpeed, AI_Handler<AI_EvalFunc_MDF20GetSwingSpeed_C>),
    AI_ROW(0x3d5d, MDF20SetSwingTarget, AI_Handler<AI_EvalFunc_MDF20SetSwingTarget_C>),
    AI_ROW(0x3d5e, MDF20GetSwingState, AI_Handler<AI_EvalFunc_MDF20GetSwingState_C>),
    AI_ROW(0x3d5f, MDF20StartSwing, AI_Handler<AI_EvalFunc_MDF20StartSwing_C>),
    AI_ROW(0x3d60, MDF20Grab, AI_Handler<AI_EvalFunc_MDF20Grab_C>),
    AI_ROW(0x3d61, MDF20Release, AI_Handler<AI_EvalFunc_MDF20Release_C>),
    AI_ROW(0x3d62, MDF20IsSwinging, AI_Handler<AI_EvalFunc_MDF20IsSwinging_C>),
    AI_ROW(0x3d63, MDF20TestState, AI_Handler<MDF20TestState>),
    AI_ROW(0x3d64, MDF20TestPoint, AI_Handler<MDF20TestPoint>),
    AI_ROW(0x3d65, MDF20GetHoldKind, AI_Handler<AI_EvalFunc_MDF20GetHoldKind_C>),
    AI_ROW(0x3d66, MDF20ResetSwing, AI_Handler<AI_EvalFunc_MDF20ResetSwing_C>),
    AI_ROW(0x3d67, MDF20GetLength, AI_Handler<AI_EvalFunc_MDF20GetLength_C>),
    AI_ROW(0x3d68, MDF20GetLinkedObject, AI_Handler<AI_EvalFunc_MDF20GetLinkedObject_C>),
    AI_ROW(0x3d72, MDF20SetSwingFactor, AI_Handler<AI_EvalFunc_MDF20SetSwingFactor_C>),
    AI_ROW(0x3d73, MDF20IsAnchorNear, AI_Handler<AI_EvalFunc_MDF20IsAnchorNear_C>),
    AI_ROW(0x3d74, MDF20LockAnchor, AI_Handler<AI_EvalFunc_MDF20LockAnchor_C>),
    AI_ROW(0x3d75, MDF20GetSwingTime, AI_Handler<AI_EvalFunc_MDF20GetSwingTime_C>),
    AI_ROW(0x3d76, MDF20PushElement, AI_Handler<AI_EvalFunc_MDF20PushElement_C>),
};
}  // namespace

// A const at namespace scope is private to its source file unless declared extern. The row count
// comes from the array, so a new row needs no second edit.
extern const AI_tdst_FunctionTable AI_gst_RopeFunctions{"AIFrope.cpp", kRopeRows, sizeof kRopeRows / sizeof kRopeRows[0]};
