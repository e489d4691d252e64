#pragma once
// Names the hero's scripts call the swing pole, box and breakable
// procedures by: each is the one body it names.

#include <cstdint>

#include "scripts/encounters/objects/BoxProcs.h"
#include "scripts/encounters/objects/SwingPoleProcs.h"

/// The hero tells the pole how it caught or left it (grab types 0, 1, 2).
inline void SwingPole(OBJ_tdst_GameObject* pole, int32_t grabType)
{
    SwingPole_fnv_SetGrabType(pole, grabType);
}

/// The held box's length along the push when the hero's travel is the other
/// one: the second grab length, or the first when the second is travel.
inline void MovableObject_fnf_GetTravel(OBJ_tdst_GameObject* object, float* out, float travel)
{
    IO_Box_fnv_OtherLength(object, out, travel);
}
