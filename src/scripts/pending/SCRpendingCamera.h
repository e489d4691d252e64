#pragma once
// Procedures of the camera models that other scripts call, until the camera
// scripts land (recorded stand-ins, see SCRpending.h).

#include <cstdint>

struct OBJ_tdst_GameObject;

/// Whether the scripted path plays, has finished, may start now (1) or not (0).
int32_t ScriptedPath_fnb_IsPlaying(OBJ_tdst_GameObject* path);
int32_t ScriptedPath_fnb_IsFinished(OBJ_tdst_GameObject* path);
int32_t ScriptedPath_fnb_CanStart(OBJ_tdst_GameObject* path);
/// The scripted path's focale.
void ScriptedPath_fnf_GetFocale(OBJ_tdst_GameObject* path, float* out);
