#pragma once
// The flock manager (FlockManager): an invisible object that duplicates a
// bat template into a flock of up to 25 bats, hangs them under the ceiling
// or sets them free, wakes them when the hero comes near, hurts the hero
// while most of the flock is at him, agitates the flock while his sword
// strikes and releases it once it has shrunk below a quarter. The bats use
// its separation, leader and removal services.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

// ---------------------------------------------------------------- registered functions
int FlockManager_Init();          ///< 0x0a00060e
int FlockManager_Trk_Main();      ///< 0x0a00061c
int FlockManager_Trk_Messages();  ///< 0x0a000668
int FlockManager_Trk_Generate();  ///< 0x33000ac1
int FlockManager_Trk_Wake();      ///< 0x33000abc

// ---------------------------------------------------------------- procedures
/// Generates up to maximum bats under the ceiling; out = the bats accounted for.
void FlockManager_fnv_GenerateUnderCeiling(OBJ_tdst_GameObject* manager, int32_t* out, int32_t maximum);
/// Generates up to maximum bats in the open; out = the bats accounted for.
void FlockManager_fnv_GenerateFree(OBJ_tdst_GameObject* manager, int32_t* out, int32_t maximum);
void FlockManager_fnv_CreateBat(OBJ_tdst_GameObject* manager, const MATH_tdst_Vector* position);
void FlockManager_fnv_PlaceBat(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* bat,
                               const MATH_tdst_Vector* position);
/// out = 1 when the bat joined the array (0: full or already there).
void FlockManager_fnb_AddBat(OBJ_tdst_GameObject* manager, int32_t* out, OBJ_tdst_GameObject* bat,
                             int32_t keepLeader);
void FlockManager_fnv_ReleaseBats(OBJ_tdst_GameObject* manager);
void FlockManager_fnv_RemoveBat(OBJ_tdst_GameObject* manager, int32_t* out, OBJ_tdst_GameObject* bat);
/// The sum of (bat - other) over the other bats within the squared radius.
void FlockManager_fnv_GetSeparation(OBJ_tdst_GameObject* manager, MATH_tdst_Vector* out, OBJ_tdst_GameObject* bat,
                                    float squaredRadius);
void FlockManager_fno_GetLeaderBat(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject** out);
