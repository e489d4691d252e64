#pragma once
// The drones' point query on their combat manager (model
// Morcad_Combat_Manager), which the drones' scripts ask for the point they
// should move to.

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

/// out := the drone's point: the stored one while the manager's reference
/// point moved less than the square root of 2 since the last computation,
/// else every drone's point computed again. A drone not in the list gets
/// the reference point. The destination is the drone's own and not read.
void Morcad_Combat_Manager_fnv_GetDronePoint(OBJ_tdst_GameObject* manager, MATH_tdst_Vector* out,
                                             OBJ_tdst_GameObject* drone, const MATH_tdst_Vector* destination);
