#pragma once
// Procedures of the companion's scripts that other scripts call, until those
// scripts land (recorded stand-ins, see SCRpending.h).

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

/// Puts the companion at the position, facing the sight.
void Talwe_fnv_PlaceAt(OBJ_tdst_GameObject* companion, const MATH_tdst_Vector* position,
                       const MATH_tdst_Vector* sight);
/// Plans her grid path toward the position.
void Talwe_fnv_StartPath(OBJ_tdst_GameObject* companion, const MATH_tdst_Vector* position);
/// She tries the ladder of the segment ahead; 1 when she takes it.
int32_t Talwe_fnb_TryUseLadder(OBJ_tdst_GameObject* companion);
