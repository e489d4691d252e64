#pragma once
// C implementations of the object functions that reach other engine
// services for one object: its modifiers switched off and on, its type-11
// modifiers' target object, the wind at it, its look bones turned to a point,
// a flag of its collision set, and its dynamics and collision run at once.
// The object comes first.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

/// Modifiers of the type switched off (off not 0; a sound zone is made to
/// leave first, without playing again when switched on) or on: with index -1
/// every one of the type, else the type-23 modifier of that instance id.
void AI_EvalFunc_MDFDisable_C(OBJ_tdst_GameObject* object, int32_t type, int32_t index, int32_t off);
/// Every type-11 modifier of the object gets target as its target object.
void AI_EvalFunc_MDFSetType11Object_C(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* target);
/// The wind the wind sources blow on the object (zero without any).
void AI_EvalFunc_OBJGetWind_C(OBJ_tdst_GameObject* object, MATH_tdst_Vector* out);
/// The look bones turned toward point; the top four bits of mode are the
/// switches of the turn, the rest its kind.
void AI_EvalFunc_OBJLookAtPoint_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* point, float rate,
                                  int32_t mode);
/// Bit 0x02 of the flag byte of the object's first collision object; 0
/// without one.
int32_t AI_EvalFunc_OBJTestCollisionFlag_C(OBJ_tdst_GameObject* object);
/// One dynamics step and the collision pass of the object, then the
/// responses of the reports they added; nothing without a current world.
void AI_EvalFunc_OBJRunPhysicsNow_C(OBJ_tdst_GameObject* object);
/// The extended record's squared radius (the distance below which the
/// display shows the object) := value; nothing without extended data.
void AI_EvalFunc_OBJSetRadiusSqr_C(OBJ_tdst_GameObject* object, float value);
/// The squared radius from the bounding box: m = per axis the larger of
/// |min| and |max| (zero for a sphere or cylinder), radius := |m|^2 + 8.0;
/// the extra flag word gets 0x0008.
void AI_EvalFunc_OBJComputeBoxRadius_C(OBJ_tdst_GameObject* object);
