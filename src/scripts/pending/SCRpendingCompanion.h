#pragma once
// Procedures of the companion's scripts that other scripts call, until those
// scripts land (recorded stand-ins, see SCRpending.h).

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

/// Puts the companion at the position, facing the sight.
void Talwe_fnv_PlaceAt(OBJ_tdst_GameObject* companion, const MATH_tdst_Vector* position,
                       const MATH_tdst_Vector* sight);
