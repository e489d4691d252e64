#pragma once
// Names other scripts call the fight manager's procedures by: each is the
// one body it names.

#include <cstdint>

#include "scripts/encounters/managers/FightManagerProcs.h"

/// 1 while the fight is suspended and the point lies less than 15 from the hero.
inline int32_t Fight_Manager_fnb_IsNearSuspendPoint(OBJ_tdst_GameObject* manager, const MATH_tdst_Vector& point)
{
    int32_t out = 0;
    Fight_Manager_fnb_IsSuspendedNear(manager, &out, point);
    return out;
}

/// The hero died: the game flow is asked to end the fight.
inline void Fight_Manager_fnv_MarkHeroDead(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject*)
{
    Fight_Manager_fnv_RequestEnd(manager);
}
