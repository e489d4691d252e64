#pragma once
// The companion's step along her grid path, compiled with the enemies.

#include <cstdint>

struct OBJ_tdst_GameObject;

/// One step of the companion's path: arrival, a new plan (allowed one frame
/// in 55, or after a bump), the next point, and the ladder crossings.
void Talwe_fnv_FollowPathStep(OBJ_tdst_GameObject* companion, int32_t replan);
/// The encounters' name of the same step.
void Talwe_fnv_FollowPath(OBJ_tdst_GameObject* companion, int32_t replan);
