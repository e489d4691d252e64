#pragma once
// Procedures of the camera models that other scripts call, until the camera
// scripts land (recorded stand-ins, see SCRpending.h).

#include <cstdint>

struct OBJ_tdst_GameObject;

/// Tells the camera whether a focus point is set (1) or not (0).
void Camera_fnv_SetFocusFlag(OBJ_tdst_GameObject* camera, int32_t on);
