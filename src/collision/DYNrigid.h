#pragma once
// Operations on a dynamics record that the dynamics step, the collision
// response and the AI call: speed limits, friction, speed changes across
// gravity, the spin of a rigid body about its centre of mass with its snap
// to upright, the inertia from the object's zones, rail and path
// constraints, and the "still" test. The record reaches its object's whole
// global matrix through its position pointer (the matrix's translation).

#include <cstdint>

#include "collision/DYNdynamics.h"

/// The global matrix whose translation the record's position pointer names.
MATH_tdst_Matrix* DYN_GetMatrix(DYN_tdst_Dynamics* dyn);

/// Equal limits bound the whole speed; otherwise the speed across gravity is
/// bound by the speed limit and along gravity by the vertical limit (without
/// a forces record or with zero gravity the whole speed is across gravity).
void DYN_ClampSpeed(DYN_tdst_Dynamics* dyn);
/// Per-axis friction in the object's axes: friction below 1e-7 integrates
/// the force linearly, otherwise the momentum approaches force / (inverse
/// mass x friction) by exp(-inverse mass x friction x dt).
void DYN_IntegratePerAxisFriction(DYN_tdst_Dynamics* dyn, float dt);
/// Friction k and force F that make the speed reach the target speed in the
/// time; stored (k as the friction scalar, F as the second force) and true
/// with a forces record. Refused (false, nothing written) when the target is
/// zero or equal in size to the current speed, the time or the inverse mass
/// is zero.
bool DYN_SetFrictionForSpeed(DYN_tdst_Dynamics* dyn, float* friction, MATH_tdst_Vector* force,
                             const MATH_tdst_Vector* target, float time);
/// |second force| / max speed; 0 for a zero limit or without forces record.
float DYN_GetFrictionForMaxSpeed(const DYN_tdst_Dynamics* dyn, float maxSpeed);
/// Sets the speed less its component along gravity (with forces, gravity
/// and without flag 0x40000).
void DYN_SetSpeedAcrossGravity(DYN_tdst_Dynamics* dyn, const MATH_tdst_Vector* speed);
/// Sets the speed plus the current speed's component along gravity.
void DYN_SetSpeedKeepVertical(DYN_tdst_Dynamics* dyn, const MATH_tdst_Vector* speed);

/// spin += torque x dt; torque = 0.
void DYN_SpinStep(DYN_tdst_Dynamics* dyn, float dt);
/// Scales the spin down to the spin limit.
void DYN_ClampSpin(DYN_tdst_Dynamics* dyn);
/// Rows (1, c, -b), (-c, 1, a), (b, -a, 1) with (a, b, c) = spin x dt; no
/// translation, type flags 4.
void DYN_RotationMatrixStep(MATH_tdst_Matrix* out, const MATH_tdst_Vector* spin, float dt);
/// The inverse inertia in world axes: R I^-1 R^T, R the object's rotation.
void DYN_GetWorldInverseInertia(MATH_tdst_Matrix* out, const DYN_tdst_Rotation* rotation,
                                const MATH_tdst_Matrix* objectMatrix);
/// Turns the first of the object's x, y, z axes that this frame's turn
/// (|spin| x frame time x factor) takes past the vertical onto it, rebuilding
/// the other two; with rotation flag 0x02 the movable line events follow.
/// True when it snapped.
bool DYN_SnapUpright(OBJ_tdst_GameObject* object, MATH_tdst_Matrix* matrix, DYN_tdst_Rotation* rotation,
                     float factor);
/// One spin step of the object's matrix about its centre of mass, or the
/// snap upright (which stops the body and, with rotation flag 0x02 on a
/// floor report, makes it inactive).
void DYN_Rotate(OBJ_tdst_GameObject* object, DYN_tdst_Dynamics* dyn, float dt);
/// Centre of mass and inertia of a rotating object from its colliding sphere
/// zones. A zero diagonal entry of the inertia gives 0 in the inverse.
void DYN_ComputeInertiaFromZones(OBJ_tdst_GameObject* object);

/// Stores the kind, the three points and the parameter.
void DYN_Constraint_Set(DYN_tdst_Constraint* constraint, uint32_t kind, const MATH_tdst_Vector* a,
                        const MATH_tdst_Vector* b, const MATH_tdst_Vector* c, float parameter);
/// The position goes to the nearest point of segment A-B; the constraint's
/// axis becomes A->B at unit length (kept for a degenerate segment).
void DYN_Constraint_FollowSegment(DYN_tdst_Dynamics* dyn, const MATH_tdst_Vector* a, const MATH_tdst_Vector* b);
/// The position goes to its projection on the arc fitted through the
/// constraint's point A and b around c with the parameter as radius; the
/// axis becomes the tangent there at unit length.
void DYN_Constraint_FollowPath(DYN_tdst_Dynamics* dyn, DYN_tdst_Constraint* constraint, const MATH_tdst_Vector* b,
                               const MATH_tdst_Vector* c, float parameter);

/// True when the object has not moved (0.0001 per axis) since its zone set
/// stored its matrix and does not spin; true without zones or object.
bool COL_Object_IsStill(OBJ_tdst_GameObject* object);
