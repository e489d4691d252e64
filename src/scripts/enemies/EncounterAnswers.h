#pragma once
// What the soldier models answer the fight manager about their engagement.

#include <cstdint>

struct OBJ_tdst_GameObject;

/// 0 for a dead soldier (b_Dead), else its engaged flag.
void VeshMan_fnb_IsEngaged(OBJ_tdst_GameObject* soldier, int32_t* out);
/// An encounter soldier (model 0x33000908): its group (its sector) when
/// the group reports the hero in one of its trigger zones; none without a
/// group or with the hero outside.
OBJ_tdst_GameObject* Soldier_fno_GetEngagement(OBJ_tdst_GameObject* soldier);
