#pragma once
// Procedures of the level models not built yet that built scripts call
// (recorded stand-ins, see SCRpending.h).

#include <cstdint>

struct OBJ_tdst_GameObject;

/// Multiplies the scale keys of the flash effect object's track by the factor.
void Flash_Effect_fnv_ScaleKeys(OBJ_tdst_GameObject* object, float factor);

/// A lever without target messages moves its puzzle object directly: one
/// step of the target's puzzle for the lever.
void Puzzle_fnv_LeverStep(OBJ_tdst_GameObject* target, OBJ_tdst_GameObject* lever);
