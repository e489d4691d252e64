#pragma once
// Procedures of the camera models that other scripts call, until the camera
// scripts land (recorded stand-ins, see SCRpending.h).

#include <cstdint>

struct OBJ_tdst_GameObject;

/// Tells the camera whether a focus point is set (1) or not (0).
void Camera_fnv_SetFocusFlag(OBJ_tdst_GameObject* camera, int32_t on);

/// Whether the scripted path plays, has finished, may start now (1) or not (0).
int32_t ScriptedPath_fnb_IsPlaying(OBJ_tdst_GameObject* path);
int32_t ScriptedPath_fnb_IsFinished(OBJ_tdst_GameObject* path);
int32_t ScriptedPath_fnb_CanStart(OBJ_tdst_GameObject* path);

/// Moves the camera one frame along its transition; out = 1 on arrival.
void Camera_fnb_StepTransition(OBJ_tdst_GameObject* camera, int32_t* out, float speed);
