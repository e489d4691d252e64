#pragma once
// Procedures of the level models not built yet that built scripts call
// (recorded stand-ins, see SCRpending.h).

#include <cstdint>

struct OBJ_tdst_GameObject;

/// A lever without target messages moves its puzzle object directly: one
/// step of the target's puzzle for the lever.
void Puzzle_fnv_LeverStep(OBJ_tdst_GameObject* target, OBJ_tdst_GameObject* lever);
