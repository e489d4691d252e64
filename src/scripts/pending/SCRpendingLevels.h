#pragma once
// Procedures of the level models not built yet that built scripts call
// (recorded stand-ins, see SCRpending.h).

struct OBJ_tdst_GameObject;

/// Multiplies the scale keys of the flash effect object's track by the factor.
void Flash_Effect_fnv_ScaleKeys(OBJ_tdst_GameObject* object, float factor);
