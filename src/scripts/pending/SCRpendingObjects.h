#pragma once
// Procedures of the fight manager's navigation the hero calls until those
// scripts land (recorded stand-ins, see SCRpending.h). Object answers are
// the scripted object references; without the object asked about every
// question answers 0.

#include <cstdint>

#include "scripts/objects/IOManagerProcs.h"
#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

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


