#pragma once
// The swarm manager (SwarmManager): an object whose type-31 modifier draws
// up to 15 bats that are no game objects. It generates them under the
// ceiling or in the open, waits for the hero, flies them as a flock that
// circles him and attacks him in turns, loses the bats his sword touches,
// flees towards the camera when fewer than 4 remain or on a scatter order,
// and keeps the number killed across checkpoints in a factory record.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

// ---------------------------------------------------------------- registered functions
int SwarmManager_Trk_Messages();  ///< 0x33000d6c
int SwarmManager_Init();          ///< 0x33000d6d
int SwarmManager_Trk_Trigger();   ///< 0x33000d74
int SwarmManager_Trk_Generate();  ///< 0x33000d77
int SwarmManager_Trk_Attack();    ///< 0x33000d78
int SwarmManager_Trk_Flight();    ///< 0x33000d89
int SwarmManager_Trk_GoneSound(); ///< 0x330057fb

// ---------------------------------------------------------------- procedures
/// Generates up to maximum bats under the ceiling; out = the bats accounted for.
void SwarmManager_fnv_GenerateUnderCeiling(OBJ_tdst_GameObject* manager, int32_t* out, int32_t maximum);
/// Generates up to maximum bats in the open; out = the bats accounted for.
void SwarmManager_fnv_GenerateFree(OBJ_tdst_GameObject* manager, int32_t* out, int32_t maximum);
/// Turns bat i on at the position (its record enabled and placed).
void SwarmManager_fnv_SetUpBat(OBJ_tdst_GameObject* manager, int32_t index, const MATH_tdst_Vector* position);
/// out = 1 when one more bat is counted (0: 15 already).
void SwarmManager_fnb_AddBat(OBJ_tdst_GameObject* manager, int32_t* out);
/// Removes bat i, the later ones moving down; killed counts it as the hero's.
void SwarmManager_fnv_RemoveBat(OBJ_tdst_GameObject* manager, int32_t* out, int32_t index, int32_t killed);
/// The steered velocity of bat b towards the target.
void SwarmManager_fnv_Steer(OBJ_tdst_GameObject* manager, MATH_tdst_Vector* out, const MATH_tdst_Vector* target,
                            const MATH_tdst_Vector* velocity, int32_t index);
/// The sum of (bat b - other) over the other bats within the squared radius.
void SwarmManager_fnv_GetSeparation(OBJ_tdst_GameObject* manager, MATH_tdst_Vector* out, int32_t index,
                                    float squaredRadius);
void SwarmManager_fnv_EnableSourceObjects(OBJ_tdst_GameObject* manager, int32_t on);
void SwarmManager_fnv_LoadKilled(OBJ_tdst_GameObject* manager);
void SwarmManager_fnv_SaveKilled(OBJ_tdst_GameObject* manager);
