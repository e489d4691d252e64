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


/// 1 when the box may move along the direction.
void MovableObject_fnb_CanMove(OBJ_tdst_GameObject* object, int32_t* out, const MATH_tdst_Vector& direction);
/// The direction code when the object allows it, else the fallback (the
/// scripted answer holds bit 1 << code of each allowed direction).
void MovableObject_fni_FilterDirection(OBJ_tdst_GameObject* object, int32_t* out, int32_t direction,
                                       int32_t fallback);

/// The fight manager's navigation answers: the node after the node toward
/// which the actor goes on; the nearest actor of the list kind (1 targets,
/// 2 attackers) within the radius. Null for none.
void Fight_Manager_fno_GetNextNavNode(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject** out,
                                      OBJ_tdst_GameObject* actor, OBJ_tdst_GameObject* node,
                                      const MATH_tdst_Vector& position);
void Fight_Manager_fno_GetNearestListedActor(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject** out,
                                             OBJ_tdst_GameObject* actor, int32_t listKind, float radius);


