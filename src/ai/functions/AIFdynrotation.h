#pragma once
// C implementations of the AI functions on the rotation record of an
// object's dynamics (angular momentum, torque, limit, impulses, settling,
// tipping), the rest test, and the upright turn of a body lying on a side.
// Without the records a function needs, readers answer 0 or the zero vector
// and setters do nothing.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

void AI_EvalFunc_DYNSetAngularMomentum_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* v);
void AI_EvalFunc_DYNGetAngularMomentum_C(OBJ_tdst_GameObject* object, MATH_tdst_Vector* out);
void AI_EvalFunc_DYNGetTorque_C(OBJ_tdst_GameObject* object, MATH_tdst_Vector* out);
/// Angular momentum += (R (point - centre of mass)) x force, the point in
/// the object's frame and R its rotation.
void AI_EvalFunc_DYNAddImpulse_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* point,
                                 const MATH_tdst_Vector* force);
/// Rotation flags := set | (flags & ~clear).
void AI_EvalFunc_DYNChangeRotationFlags_C(OBJ_tdst_GameObject* object, int32_t set, int32_t clear);
/// Starts the settling of a body turning on the ground; 1 when it did.
int32_t AI_EvalFunc_COLStartSettling_C(OBJ_tdst_GameObject* object);
/// Tips a resting body over the edge it touches; 1 when it pushed.
int32_t AI_EvalFunc_COLTipOverEdge_C(OBJ_tdst_GameObject* object, float push, float turn);
/// 1 when the object has not moved since its zones were placed and does not
/// turn; 1 for no object or no zones.
int32_t AI_EvalFunc_COLIsAtRest_C(OBJ_tdst_GameObject* object);
/// Where the object's origin goes when the object is turned upright about
/// its centre of mass; its position when upright or without a rotation
/// record.
void AI_EvalFunc_COLGetUprightPosition_C(OBJ_tdst_GameObject* object, MATH_tdst_Vector* out);
/// The line events of the object's first collision object placed as if the
/// object stood upright (back to their stored points when it does).
void AI_EvalFunc_COLPlaceLineEventsUpright_C(OBJ_tdst_GameObject* object);
/// 1 when the object stands where it stood at the last collision pass
/// (within 1e-4) and does not turn; 0 for no object, no zones (nothing tells
/// where it stood) or no dynamics.
int32_t AI_EvalFunc_DYNIsAtRest_C(OBJ_tdst_GameObject* object);
/// The ground-contact response of a rotating body: with a ground report
/// (mask 64), the speed into the ground is taken away and the spin damped
/// (halved, cleared below 1e-3); answers 1, or 0 without a ground report or
/// without dynamics.
int32_t AI_EvalFunc_DYNGroundContactStep_C(OBJ_tdst_GameObject* object);
/// The support test of a box: 1 when it is losing its support. With ground
/// contacts (its floor reports as the mover in the current world), when its
/// centre of mass, where it stood at the last collision pass, was not over
/// the area their points span (within a millimetre); without any, when it
/// sinks faster than fall or turns faster than turn (units and radians a
/// second). 0 without dynamics.
int32_t AI_EvalFunc_DYNTestSupport_C(OBJ_tdst_GameObject* object, float fall, float turn);
