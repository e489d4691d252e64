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


