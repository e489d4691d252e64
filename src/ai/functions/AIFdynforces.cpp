// AI functions on the forces, constraint and response records of the
// function object's dynamics: gravity, forces, drag, the drag to a speed,
// the ballistic jump, path constraints and the response values.

#include "ai/functions/AIFdynforces.h"

#include <cmath>

#include "ai/AIhandler.h"
#include "ai/functions/AIfunctions.h"
#include "collision/DYNdynamics.h"
#include "collision/DYNrigid.h"

namespace
{
// Scripts read and change an object's dynamics here, through three optional records: forces,
// constraint and response. Each function looks its record up afresh from the object through the
// small helpers below, and a missing record gives a neutral answer or no change. The ballistic
// jump is the one calculation of some length: it works out a launch speed from gravity first and
// only then writes to the records. The row table at the end binds script ids to these functions,
// and several script names differ from the field they reach.
constexpr MATH_tdst_Vector kZero{0.0f, 0.0f, 0.0f};
// A finite value just below the largest float, so comparisons and arithmetic with it still behave
// normally.
constexpr float kNoLimit = 3.402822e38f;

DYN_tdst_Dynamics* Dyn(OBJ_tdst_GameObject* object)
{
    return DYN_GetObjectDynamics(object);
}

// A missing dynamics record and a missing forces record both come out as null, so callers need one
// test.
DYN_tdst_Forces* Forces(OBJ_tdst_GameObject* object)
{
    DYN_tdst_Dynamics* d = Dyn(object);
    return d ? d->pst_Forces : nullptr;
}

DYN_tdst_Slope* Response(OBJ_tdst_GameObject* object)
{
    DYN_tdst_Dynamics* d = Dyn(object);
    return d ? d->pst_Slope : nullptr;
}

DYN_tdst_Constraint* Constraint(OBJ_tdst_GameObject* object)
{
    DYN_tdst_Dynamics* d = Dyn(object);
    return d ? d->pst_Constraint : nullptr;
}

/// The launch speed of a jump from p to target through the apex height h
/// above the higher end; false when gravity is null or the flight takes no
/// time.
bool JumpSpeed(const MATH_tdst_Vector& gravity, const MATH_tdst_Vector& p, const MATH_tdst_Vector& target, float h,
               MATH_tdst_Vector* speed)
{
    const float g = MATH_f_NormVector(&gravity);
    // Written this way round, the test also turns away a gravity that is not a number.
    if (!(g > 0.0f)) return false;
    MATH_tdst_Vector down, up, e, apex, toP, toT;
    MATH_ScaleVector(&down, &gravity, 1.0f / g);
    MATH_ScaleVector(&up, &down, -1.0f);
    MATH_SubVector(&e, &target, &p);
    if (h < 0.0f) h = 0.0f;
    // The apex stands over the higher end; at equal heights that is the start. Only its height
    // counts below, not its place across the ground. With gravity 10, a start at height 0, a
    // target at height 3 and h = 2, the apex is at 5.
    MATH_AddScaleVector(&apex, MATH_f_DotProduct(&up, &e) > 0.0f ? &target : &p, &up, h);
    MATH_SubVector(&toP, &p, &apex);
    MATH_SubVector(&toT, &target, &apex);
    // These are the drops from the apex to the start and to the target, 5 and 2 in the example.
    // Rounding could make a drop slightly negative and its square root not a number, hence the
    // floor at 0.
    const float u = std::fmax(MATH_f_DotProduct(&down, &toP), 0.0f);
    const float w = std::fmax(MATH_f_DotProduct(&down, &toT), 0.0f);
    // A fall through d takes sqrt(2d / g), and the rise takes as long as a fall of the same
    // height. The example gives about 1.0 + 0.63 = 1.63 seconds.
    const float flight = std::sqrt(2.0f / g) * (std::sqrt(u) + std::sqrt(w));
    // Both drops are 0 when the target is level with the start and h is 0. The division by the
    // flight time below needs this exit.
    if (!(flight > 0.0f)) return false;
    MATH_tdst_Vector across;
    // Taking the upward part out of the way to the target leaves the part across, which is covered
    // at constant speed. Over 8 units the example needs about 4.9 per second.
    MATH_AddScaleVector(&across, &e, &up, -MATH_f_DotProduct(&e, &up));
    MATH_ScaleVector(speed, &across, 1.0f / flight);
    // The upward speed that just reaches the apex: sqrt(2 * 5 * 10) = 10 in the example.
    MATH_AddScaleVector(speed, speed, &up, std::sqrt(2.0f * u * g));
    return true;
}
}  // namespace

void AI_EvalFunc_DYNSetGravity_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* gravity)
{
    if (DYN_tdst_Forces* f = Forces(object)) f->st_Gravity = *gravity;
}

void AI_EvalFunc_DYNGetGravity_C(OBJ_tdst_GameObject* object, MATH_tdst_Vector* out)
{
    const DYN_tdst_Forces* f = Forces(object);
    *out = f ? f->st_Gravity : kZero;
}

int32_t AI_EvalFunc_DYNSetFriction_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* v)
{
    DYN_tdst_Forces* f = Forces(object);
    if (!f) return 0;
    f->af_Friction[0] = v->x;
    f->af_Friction[1] = v->y;
    f->af_Friction[2] = v->z;
    return 1;
}

void AI_EvalFunc_DYNGetFriction_C(OBJ_tdst_GameObject* object, MATH_tdst_Vector* out)
{
    const DYN_tdst_Forces* f = Forces(object);
    *out = f ? MATH_tdst_Vector{f->af_Friction[0], f->af_Friction[1], f->af_Friction[2]} : kZero;
}

int32_t AI_EvalFunc_DYNSetFrictionX_C(OBJ_tdst_GameObject* object, float value)
{
    // Only the first component changes; the other two keep what DYNSetFriction or a jump left in
    // them.
    if (DYN_tdst_Forces* f = Forces(object)) f->af_Friction[0] = value;
    return 1;
}

int32_t AI_EvalFunc_DYNSetForcesParam_C(OBJ_tdst_GameObject* object, float value)
{
    // The parameter is the drag scalar: a launch sets it to 0 so that the
    // speed it gives is kept (a new forces record starts with drag 1).
    return AI_EvalFunc_DYNSetFrictionX_C(object, value);
}

void AI_EvalFunc_DYNJumpTo_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* target, float height)
{
    DYN_tdst_Dynamics* d = Dyn(object);
    // The position is reached through a pointer that may be null, so it is tested along with the
    // forces.
    if (!d || !d->pst_Forces || !d->pst_Position) return;
    MATH_tdst_Vector speed;
    // The speed is worked out before anything is written, so a jump that cannot be made leaves the
    // records as they were.
    if (!JumpSpeed(d->pst_Forces->st_Gravity, *d->pst_Position, *target, height, &speed)) return;
    DYN_tdst_Forces* f = d->pst_Forces;
    // The flight was computed from gravity alone, so this force and the drag are zeroed to keep
    // the object on that path. Gravity itself must stay. Nothing here puts the old values back
    // after landing; a script that needs them has to set them again.
    f->st_Force2 = kZero;
    f->af_Friction[0] = f->af_Friction[1] = f->af_Friction[2] = 0.0f;
    // The limits are lifted before the speed is set, as a lower limit could hold back the launch
    // or the fall.
    d->f_SpeedLimit = d->f_VerticalSpeedLimit = kNoLimit;
    DYN_SetSpeedVector(d, &speed);
}

void AI_EvalFunc_DYNSetSubRecordValue_C(OBJ_tdst_GameObject* object, float value)
{
    // This is the value that scripts read back with DYNGetResponse1.
    if (DYN_tdst_Slope* r = Response(object)) r->f_Slide = value;
}

void AI_EvalFunc_DYNSetResponse0_C(OBJ_tdst_GameObject* object, float value)
{
    if (DYN_tdst_Slope* r = Response(object)) r->f_Bounce = value;
}

namespace
{
// The row handlers push a returned value, so this wraps the form that writes through a pointer.
MATH_tdst_Vector GetGravity(OBJ_tdst_GameObject* object)
{
    MATH_tdst_Vector v;
    AI_EvalFunc_DYNGetGravity_C(object, &v);
    return v;
}

MATH_tdst_Vector GetFriction(OBJ_tdst_GameObject* object)
{
    MATH_tdst_Vector v;
    AI_EvalFunc_DYNGetFriction_C(object, &v);
    return v;
}

void SetForce(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* v)
{
    // The numbers are shifted by one: script force 1 is st_Force2, and script force 2, below, is
    // st_Force3.
    if (DYN_tdst_Forces* f = Forces(object)) f->st_Force2 = *v;
}

void SetForce2(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* v)
{
    if (DYN_tdst_Forces* f = Forces(object)) f->st_Force3 = *v;
}

MATH_tdst_Vector GetForce2(OBJ_tdst_GameObject* object)
{
    const DYN_tdst_Forces* f = Forces(object);
    return f ? f->st_Force3 : kZero;
}

float GetFrictionX(OBJ_tdst_GameObject* object)
{
    const DYN_tdst_Forces* f = Forces(object);
    return f ? f->af_Friction[0] : 0.0f;
}

int32_t SetFrictionFromForce(OBJ_tdst_GameObject* object, float s)
{
    DYN_tdst_Forces* f = Forces(object);
    if (!f) return 0;
    // A force of (3, 4, 0) has size 5, so s = 10 gives a drag of 0.5. The caller must pass an s
    // other than 0. The result goes to the first component alone.
    f->af_Friction[0] = MATH_f_NormVector(&f->st_Force2) / s;
    return 1;
}

/// Drag and force that bring the speed to the target in the time; 0 without
/// forces, and nothing changed when the target is the current speed's size.
int32_t SetDrag(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* target, float time)
{
    DYN_tdst_Dynamics* d = Dyn(object);
    // The answer is 0 both without dynamics and when the call itself reports that it did not
    // succeed.
    return d && DYN_SetFrictionForSpeed(d, nullptr, nullptr, target, time) ? 1 : 0;
}

void SetConstraint(OBJ_tdst_GameObject* object, uint32_t kind, const MATH_tdst_Vector* a, const MATH_tdst_Vector* b,
                   const MATH_tdst_Vector* c, float parameter)
{
    // The constraint record must already exist; setting a constraint does not create one.
    if (DYN_tdst_Constraint* k = Constraint(object)) DYN_Constraint_Set(k, kind, a, b, c, parameter);
}

void SetLineConstraint(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* a, const MATH_tdst_Vector* b)
{
    // A segment is given by its two points, so the third vector and the parameter are filled with
    // zeros.
    SetConstraint(object, DYN_C_ConstraintSegment, a, b, &kZero, 0.0f);
}

void SetParabolaConstraint(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* a, const MATH_tdst_Vector* b,
                           const MATH_tdst_Vector* c, float parameter)
{
    SetConstraint(object, DYN_C_ConstraintPath, a, b, c, parameter);
}

MATH_tdst_Vector GetConstraintDirection(OBJ_tdst_GameObject* object)
{
    const DYN_tdst_Constraint* k = Constraint(object);
    return k ? k->st_Axis : kZero;
}

/// Setter and getter of one float of the response record.
template <float DYN_tdst_Slope::*Field>
void SetResponse(OBJ_tdst_GameObject* object, float value)
{
    // The field is a template argument, so each one yields a separate plain function that a table
    // row can name.
    if (DYN_tdst_Slope* r = Response(object)) r->*Field = value;
}

template <float DYN_tdst_Slope::*Field>
float GetResponse(OBJ_tdst_GameObject* object)
{
    const DYN_tdst_Slope* r = Response(object);
    return r ? r->*Field : 0.0f;
}

// The response numbers map to fields as follows: 0 is f_Bounce, 1 is f_Slide, 2 is f_FloorCosine,
// 3 is f_Threshold2 and 4 is f_Spare. Number 1 is set under the name DYNSetSubRecordValue, and
// number 4 has a setter but no getter in this table.
const AI_tdst_FunctionRow kDynforcesRows[] = {
    AI_ROW(0x2710, DYNSetDrag, AI_ObjHandler<SetDrag>),
    AI_ROW(0x2716, DYNSetGravity, AI_ObjHandler<AI_EvalFunc_DYNSetGravity_C>),
    AI_ROW(0x2717, DYNSetForce, AI_ObjHandler<SetForce>),
    AI_ROW(0x2718, DYNSetForce2, AI_ObjHandler<SetForce2>),
    AI_ROW(0x2719, DYNSetFrictionFromForce, AI_ObjHandler<SetFrictionFromForce>),
    AI_ROW(0x271a, DYNSetFrictionX, AI_ObjHandler<AI_EvalFunc_DYNSetFrictionX_C>),
    AI_ROW(0x2721, DYNSetLineConstraint, AI_ObjHandler<SetLineConstraint>),
    AI_ROW(0x2722, DYNSetParabolaConstraint, AI_ObjHandler<SetParabolaConstraint>),
    AI_ROW(0x2723, DYNSetFriction, AI_ObjHandler<AI_EvalFunc_DYNSetFriction_C>),
    AI_ROW(0x2724, DYNGetFriction, AI_ObjHandler<GetFriction>),
    AI_ROW(0x2725, DYNGetFrictionX, AI_ObjHandler<GetFrictionX>),
    AI_ROW(0x2728, DYNJumpTo, AI_ObjHandler<AI_EvalFunc_DYNJumpTo_C>),
    AI_ROW(0x272f, DYNSetSubRecordValue, AI_ObjHandler<AI_EvalFunc_DYNSetSubRecordValue_C>),
    AI_ROW(0x2730, DYNGetResponse1, AI_ObjHandler<GetResponse<&DYN_tdst_Slope::f_Slide>>),
    AI_ROW(0x2731, DYNSetResponse0, AI_ObjHandler<AI_EvalFunc_DYNSetResponse0_C>),
    AI_ROW(0x2732, DYNGetResponse0, AI_ObjHandler<GetResponse<&DYN_tdst_Slope::f_Bounce>>),
    AI_ROW(0x2733, DYNSetResponse3, AI_ObjHandler<SetResponse<&DYN_tdst_Slope::f_Threshold2>>),
    AI_ROW(0x2734, DYNGetResponse3, AI_ObjHandler<GetResponse<&DYN_tdst_Slope::f_Threshold2>>),
    AI_ROW(0x2735, DYNSetResponse2, AI_ObjHandler<SetResponse<&DYN_tdst_Slope::f_FloorCosine>>),
    AI_ROW(0x2736, DYNGetResponse2, AI_ObjHandler<GetResponse<&DYN_tdst_Slope::f_FloorCosine>>),
    AI_ROW(0x273d, DYNGetConstraintDirection, AI_ObjHandler<GetConstraintDirection>),
    AI_ROW(0x273e, DYNSetResponse4, AI_ObjHandler<SetResponse<&DYN_tdst_Slope::f_Spare>>),
    AI_ROW(0x2742, DYNGetForce2, AI_ObjHandler<GetForce2>),
    AI_ROW(0x2749, DYNGetGravity, AI_ObjHandler<GetGravity>),
};
}  // namespace

// The table keeps a pointer to the rows, which are static and so stay valid for the whole run.
extern const AI_tdst_FunctionTable AI_gst_DynForcesFunctions{"AIFdynforces.cpp", kDynforcesRows, sizeof kDynforcesRows / sizeof kDynforcesRows[0]};
