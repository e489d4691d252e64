#pragma once
// C implementations of the rope functions (modifier type 20) compiled
// scripts call. Each reaches the first rope of the argument object's initial
// father (the rope's owner; the argument is the node the character holds)
// and does nothing, answering 0, 0.0 or no object, without one.

#include <cstdint>

#include "ai/functions/AIFmodifier.h"
#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

/// The swing's speed (radians per second), negated when exactly one of the
/// rope flags 0x2 and 0x8 is set.
float AI_EvalFunc_MDF20GetSwingSpeed_C(OBJ_tdst_GameObject* object);
/// The largest angle the swing reaches (a negative one is refused).
void AI_EvalFunc_MDF20SetSwingTarget_C(OBJ_tdst_GameObject* object, float angle);
/// 1 while the swing's oscillator runs, else 0.
int32_t AI_EvalFunc_MDF20GetSwingState_C(OBJ_tdst_GameObject* object);
/// Turns the swing plane toward the direction over the duration and ramp
/// (seconds) and starts the swing.
void AI_EvalFunc_MDF20StartSwing_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* direction, float duration,
                                   float ramp);
void AI_EvalFunc_MDF20Grab_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* direction);
/// Lets go of every held node; flags 0x2, 0x4, 0x8, 0x10 cleared, the swing stopped.
void AI_EvalFunc_MDF20Release_C(OBJ_tdst_GameObject* object);
/// The rope's flag 0x10 (a turn of the swing plane runs): 0 or 16.
int32_t AI_EvalFunc_MDF20IsSwinging_C(OBJ_tdst_GameObject* object);
/// 3 when the object hangs below a fixed node of the rope, 1 otherwise, 0
/// without a rope.
int32_t AI_EvalFunc_MDF20GetHoldKind_C(OBJ_tdst_GameObject* object);
/// The swing stops and the rope hangs freely (sound event 0x60078).
void AI_EvalFunc_MDF20ResetSwing_C(OBJ_tdst_GameObject* object);
OBJ_tdst_GameObject* AI_EvalFunc_MDF20GetLinkedObject_C(OBJ_tdst_GameObject* object);
/// The factor of the turn's steps (a turn slows down below 1).
void AI_EvalFunc_MDF20SetSwingFactor_C(OBJ_tdst_GameObject* object, float factor);
/// 1 when the rope hangs freely and its held node moved less than the
/// distance over the last step.
int32_t AI_EvalFunc_MDF20IsAnchorNear_C(OBJ_tdst_GameObject* object, float distance);
/// Non-zero: the swing reverses and holds still (flag 0x40); zero: it runs again.
void AI_EvalFunc_MDF20LockAnchor_C(OBJ_tdst_GameObject* object, int32_t on);
/// The swing's period factor (seconds per radian of phase).
float AI_EvalFunc_MDF20GetSwingTime_C(OBJ_tdst_GameObject* object);
void AI_EvalFunc_MDF20PushElement_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* force);
/// Sets the swing: direction, acceleration time, envelope, period factor
/// (sound event 0x60074).
void AI_EvalFunc_MDF20SetSwing_C(OBJ_tdst_GameObject* object, int32_t direction, float acceleration, float envelope,
                                 float period);
float AI_EvalFunc_MDF20GetMaxAngle_C(OBJ_tdst_GameObject* object);
/// The swing angle over its reach, signed as the swing speed.
float AI_EvalFunc_MDF20GetSwingRatio_C(OBJ_tdst_GameObject* object);
/// The envelope of the swing, 0..1.
float AI_EvalFunc_MDF20GetAngleScale_C(OBJ_tdst_GameObject* object);
/// The signed turn acceleration of the rope (its sign: the side it turns to).
float AI_EvalFunc_ROPEGetSide_C(OBJ_tdst_GameObject* object);

// The names the hero's scripts call them by.
inline constexpr auto& AI_EvalFunc_ROPEGetSwingSpeed_C = AI_EvalFunc_MDF20GetSwingSpeed_C;
inline constexpr auto& AI_EvalFunc_ROPEGetMaxAngle_C = AI_EvalFunc_MDF20GetMaxAngle_C;
inline constexpr auto& AI_EvalFunc_ROPEGetAmplitude_C = AI_EvalFunc_MDF20GetAngleScale_C;
inline constexpr auto& AI_EvalFunc_ROPEGetSwingPos_C = AI_EvalFunc_MDF20GetSwingRatio_C;
inline constexpr auto& AI_EvalFunc_ROPEGetLength_C = AI_EvalFunc_MDF20GetLength_C;
inline constexpr auto& AI_EvalFunc_ROPEGetFlag10_C = AI_EvalFunc_MDF20IsSwinging_C;
inline constexpr auto& AI_EvalFunc_ROPEPush_C = AI_EvalFunc_MDF20SetSwing_C;
inline constexpr auto& AI_EvalFunc_ROPEPushDir_C = AI_EvalFunc_MDF20StartSwing_C;
inline constexpr auto& AI_EvalFunc_ROPEStop_C = AI_EvalFunc_MDF20ResetSwing_C;
inline constexpr auto& AI_EvalFunc_ROPEReleaseHold_C = AI_EvalFunc_MDF20Release_C;
inline constexpr auto& AI_EvalFunc_ROPESetKick_C = AI_EvalFunc_MDF20LockAnchor_C;
inline constexpr auto& AI_EvalFunc_ROPESetPushFactor_C = AI_EvalFunc_MDF20SetSwingFactor_C;
inline constexpr auto& AI_EvalFunc_ROPEGetAnchor_C = AI_EvalFunc_MDF20GetLinkedObject_C;
inline constexpr auto& AI_EvalFunc_MDFType20Test_C = AI_EvalFunc_MDF20GetHoldKind_C;
