#pragma once
// Procedures of the interactive objects and the encounter managers that
// other scripts call, until those scripts land (recorded stand-ins, see
// SCRpending.h).

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

/// Registers an actor of a kind (0 the player's, 1 a plain actor).
void Actor_Manager_fnv_AddActor(OBJ_tdst_GameObject* manager, int32_t kind, OBJ_tdst_GameObject* actor);
/// Registers a fighter of a type; out = 1 when it was taken.
void Fight_Manager_fnb_AddActor(OBJ_tdst_GameObject* manager, int32_t* out, int32_t type, OBJ_tdst_GameObject* actor);
/// Tells the fight manager that a slow motion starts (1) or ends (0).
void Fight_Manager_fnv_SetSlowMotion(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* caller, int32_t on);
void VCR_Manager_fnv_RaiseAvailableTime(OBJ_tdst_GameObject* manager, float seconds);
/// Takes up to amount from the object's reserve; answers what it gave.
float IO_fnv_TakeReserve(OBJ_tdst_GameObject* object, float amount);
int32_t IO_fni_GetReserve(OBJ_tdst_GameObject* object);
/// Starts the object sliding by a push vector.
void IO_fnv_StartPushed(OBJ_tdst_GameObject* object, const MATH_tdst_Vector& push);
/// Asks for a time rewind; out = 1 when it started.
void VCR_Manager_fnb_StartRewind(OBJ_tdst_GameObject* manager, int32_t* out, int32_t a, int32_t b, int32_t c);
/// 1 while the fight manager runs its own slow motion.
int32_t Fight_Manager_fnb_IsSlowMotion(OBJ_tdst_GameObject* manager);
int32_t Fight_Manager_fnb_IsFightSuspended(OBJ_tdst_GameObject* manager);
