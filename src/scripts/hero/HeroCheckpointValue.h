#pragma once
// The value a checkpoint hands the hero.

#include <cstdint>

struct OBJ_tdst_GameObject;

/// A value of 1 to 10 goes into the hero's word at byte 660 and clears his
/// words at 656, 992 and 1792; other values do nothing.
void Kaelor_fnv_SetCheckpointValue(OBJ_tdst_GameObject* hero, int32_t value);
