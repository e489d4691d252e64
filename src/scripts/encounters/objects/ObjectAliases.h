#pragma once
// Names the hero's scripts call the swing pole, box, pull handle and
// breakable procedures by: each is the one body it names.

#include <cmath>
#include <cstdint>

#include "scripts/encounters/objects/BoxProcs.h"
#include "scripts/encounters/objects/MechanismProcs.h"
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

/// The hero takes hold of a box: its grab length matched to the grabbed
/// edge, as a whole number (0 when the length is no finite int).
inline int32_t IO_fni_GetEventLength(OBJ_tdst_GameObject* object)
{
    float length = 0.0f;
    IO_Box_fnv_Grab(object, &length);
    return std::isfinite(length) && std::fabs(length) < 2.0e9f ? int32_t(length) : 0;
}

/// 1 when the held box's face toward the direction has no contact.
inline void MovableObject_fnb_CanMove(OBJ_tdst_GameObject* object, int32_t* out, const MATH_tdst_Vector& direction)
{
    IO_Box_fnv_CanMove(object, out, direction);
}

/// The direction code when the held pull handle allows it, else the
/// fallback.
inline void MovableObject_fni_FilterDirection(OBJ_tdst_GameObject* object, int32_t* out, int32_t direction,
                                              int32_t fallback)
{
    IO_PullHandle_fni_FilterAction(object, out, direction, fallback);
}

/// A push of the box along the vector (a step of 0.3 along its direction).
inline void IO_fnv_StartPushed(OBJ_tdst_GameObject* object, const MATH_tdst_Vector& push)
{
    IO_Box_fnv_Push(object, push);
}
