#pragma once
// Procedures of the interactive objects the hero and the registry call
// (movable boxes, breakables) until those scripts land (recorded
// stand-ins, see SCRpending.h). Object answers are the scripted object
// references; without the object asked about every question answers 0.

#include <cstdint>

#include "scripts/objects/IOManagerProcs.h"
#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

int32_t IO_fni_GetEventLength(OBJ_tdst_GameObject* object);

/// The hero's push-pull search, with the target place and direction it
/// leaves (the grab search of the registry under the names the hero's
/// scripts use; recorded until the hero's object tests place line events).
OBJ_tdst_GameObject* IO_Manager_fno_GetNearestObject(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* from,
                                                     float range);
MATH_tdst_Vector IO_Manager_fnv_GetTargetPos(OBJ_tdst_GameObject* manager);
MATH_tdst_Vector IO_Manager_fnv_GetTargetDir(OBJ_tdst_GameObject* manager);
/// 1 when the box is at rest (not moving): its edges may be grabbed.
int32_t IO_Box_fnv_IsFree(OBJ_tdst_GameObject* box);

/// 1 when the box may move along the direction.
void MovableObject_fnb_CanMove(OBJ_tdst_GameObject* object, int32_t* out, const MATH_tdst_Vector& direction);
/// The direction code when the object allows it, else the fallback (the
/// scripted answer holds bit 1 << code of each allowed direction).
void MovableObject_fni_FilterDirection(OBJ_tdst_GameObject* object, int32_t* out, int32_t direction,
                                       int32_t fallback);
/// How far the box may travel (the hero's travel value given).
void MovableObject_fnf_GetTravel(OBJ_tdst_GameObject* object, float* out, float travel);

/// The fight manager's navigation answers: the node after the node toward
/// which the actor goes on; the nearest actor of the list kind (1 targets,
/// 2 attackers) within the radius. Null for none.
void Fight_Manager_fno_GetNextNavNode(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject** out,
                                      OBJ_tdst_GameObject* actor, OBJ_tdst_GameObject* node,
                                      const MATH_tdst_Vector& position);
void Fight_Manager_fno_GetNearestListedActor(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject** out,
                                             OBJ_tdst_GameObject* actor, int32_t listKind, float radius);
/// A free place within the radius node's radius for an actor at position
/// (the null vector for none).
void CombatNav_fnv_GetPositionInRadius(OBJ_tdst_GameObject* node, MATH_tdst_Vector* out,
                                       const MATH_tdst_Vector& position);


/// Ends the fight manager's fast-forward (the flag says whether the caller
/// asked for it).
void Fight_Manager_fnv_FastForwardOff(OBJ_tdst_GameObject* manager, int32_t flag);
