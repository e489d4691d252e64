#pragma once
// The lever-driven and hanging mechanisms: rotating levers, doors, rotating
// followers, pressure plates, trapeze and hang triggers, pull handles,
// companion levers and teleport gates. Registered functions run as the
// current object; each procedure makes its first argument the current
// object for its duration.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

// ---------------------------------------------------------------- the rotating lever
int IO_RotatingLever_Setup();
int IO_RotatingLever_Register();
int IO_RotatingLever_Trk_Messages();
int IO_RotatingLever_OnRemove();
int IO_RotatingLever_Trk_TurnWatch();
int IO_RotatingLever_Trk_HoldTimer();

/// 1.2 for lever types 0 to 2; any other type is traced and gives 1.0.
void IO_RotatingLever_fnf_GetGrabDistance(OBJ_tdst_GameObject* lever, float* out);
/// 0 when already grabbed; else grabbed (hold timer or message 260) and 1.
void IO_RotatingLever_fnb_Grab(OBJ_tdst_GameObject* lever, int32_t* out);
/// The actor on the lever's sight line at the distance, stepped back by the
/// offset toward its side, facing the line.
void IO_RotatingLever_fnv_PlaceActor(OBJ_tdst_GameObject* lever, OBJ_tdst_GameObject* actor, float distance,
                                     float offset);
/// This frame's turn step for the actor pushing in the direction (1 or -1); 0 when locked.
void IO_RotatingLever_fnf_GetTurnStep(OBJ_tdst_GameObject* lever, float* out, OBJ_tdst_GameObject* actor,
                                      float unused, int32_t direction);
/// 0 when locked or held by a reached limit on the direction's side.
void IO_RotatingLever_fnb_CanTurn(OBJ_tdst_GameObject* lever, int32_t* out, const MATH_tdst_Vector& direction);
/// Turns by the delta within the limits (notches, limit events, followers
/// when notify is set); out = the rotation applied.
void IO_RotatingLever_fnf_Turn(OBJ_tdst_GameObject* lever, float* out, float delta, int32_t notify);
void IO_RotatingLever_fnb_AtNotch(OBJ_tdst_GameObject* lever, int32_t* out);
void IO_RotatingLever_fnb_Release(OBJ_tdst_GameObject* lever, int32_t* out);
/// Upper and lower limits in radians: below 0 freezes that side at the
/// current angle, 0 clears it, above 0 sets it that far from the angle.
void IO_RotatingLever_fnv_SetLimits(OBJ_tdst_GameObject* lever, float upper, float lower);
inline void IO_RotatingLever_fnv_SetTurnLimits(OBJ_tdst_GameObject* lever, float upper, float lower)
{
    IO_RotatingLever_fnv_SetLimits(lever, upper, lower);
}
void IO_RotatingLever_fnv_SetLocked(OBJ_tdst_GameObject* lever, int32_t on);
/// The event of the kind (0 upper limit, 1 lower limit, 2 turn end) to the targets and the listeners.
void IO_RotatingLever_fnv_NotifyTargets(OBJ_tdst_GameObject* lever, int32_t kind);
void IO_RotatingLever_fnv_SendToTargets(OBJ_tdst_GameObject* lever, int32_t code);
void IO_RotatingLever_fnv_SendTurnMessage(OBJ_tdst_GameObject* lever, int32_t code);
void IO_RotatingLever_fnv_SaveState(OBJ_tdst_GameObject* lever);
void IO_RotatingLever_fnv_RestoreState(OBJ_tdst_GameObject* lever);

/// The generic grip procedures the hero calls on the object he holds: a
/// rotating lever answers with its own grab and release; other objects
/// refuse the grab and ignore the release.
int32_t IO_fnb_Grab(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* actor);
void IO_fnb_ReleaseGrip(OBJ_tdst_GameObject* object);
/// The object let go by the hero: a rotating lever releases its grip, a
/// box comes to rest (or tips).
void IO_fnv_Release(OBJ_tdst_GameObject* object);
/// The integer at position 4 of the object's variables (0 without).
int32_t IO_fni_GetState(OBJ_tdst_GameObject* object);

// ---------------------------------------------------------------- the door
int IO_Door_GeometrySetup();
int IO_Door_Setup();
int IO_Door_Trk_Messages();
int IO_Door_Trk_Move();
int IO_Door_Resync();
int IO_Door_OnRemove();
int IO_Door_Save();
void IO_Door_fnv_RestoreState(OBJ_tdst_GameObject* door);
void IO_Door_fnv_SaveState(OBJ_tdst_GameObject* door);
void IO_Door_fnv_SetCollision(OBJ_tdst_GameObject* door, int32_t on);
void IO_Door_fnv_MarkGridOpen(OBJ_tdst_GameObject* door);
void IO_Door_fnv_MarkGridClosed(OBJ_tdst_GameObject* door);
void IO_Door_fnv_MarkGridLine(OBJ_tdst_GameObject* door, const MATH_tdst_Vector& start,
                              const MATH_tdst_Vector& direction, int32_t value);

// ---------------------------------------------------------------- the rotating follower
int IO_RotatingFollower_Trk_Messages();
int IO_RotatingFollower_Init();
int IO_RotatingFollower_OnRemove();
void IO_RotatingFollower_fnv_SaveState(OBJ_tdst_GameObject* object);
void IO_RotatingFollower_fnv_RestoreState(OBJ_tdst_GameObject* object);

// ---------------------------------------------------------------- the pressure plate
int IO_PressurePlate_Setup();
int IO_PressurePlate_Trk_Messages();
int IO_PressurePlate_Trk_Main();
int IO_PressurePlate_OnRemove();
int IO_PressurePlate_Save();
void IO_PressurePlate_fnv_SaveState(OBJ_tdst_GameObject* plate);

// ---------------------------------------------------------------- the hang trigger
int IO_HangTrigger_Setup();
int IO_HangTrigger_Trk_Messages();
int IO_HangTrigger_Trk_Main();
int IO_HangTrigger_OnRemove();
void IO_HangTrigger_fnv_SaveState(OBJ_tdst_GameObject* trigger);

// ---------------------------------------------------------------- the trapeze trigger
int IO_TrapezeTrigger_Start();
int IO_TrapezeTrigger_Remove();
int IO_TrapezeTrigger_Trk_Main();
int IO_TrapezeTrigger_Trk_Messages();

// ---------------------------------------------------------------- the pull handle
int IO_PullHandle_Trk_Messages();
int IO_PullHandle_Trk_Main();
int IO_PullHandle_OnRemove();
int IO_PullHandle_Init();
int IO_PullHandle_Start();
void IO_PullHandle_fnv_SaveState(OBJ_tdst_GameObject* handle);
void IO_PullHandle_fni_FilterAction(OBJ_tdst_GameObject* handle, int32_t* out, int32_t wanted, int32_t fallback);
void IO_PullHandle_fni_GetGrabParam(OBJ_tdst_GameObject* handle, int32_t* out);
void IO_PullHandle_fnv_SendFraction(OBJ_tdst_GameObject* handle, OBJ_tdst_GameObject* receiver, float fraction);

// ---------------------------------------------------------------- the companion lever
int IO_CompanionLever_OnRemove();
int IO_CompanionLever_Register();
/// The notice (value 4 = the object's key, even -1) to the registry's listeners.
void IO_CompanionLever_fnv_SendNotice(OBJ_tdst_GameObject* lever);

// ---------------------------------------------------------------- the teleport gate
int IO_TeleportGate_Trk_Messages();
int IO_TeleportGate_Init();
int IO_TeleportGate_Start();
int IO_TeleportGate_Trk_Main();
