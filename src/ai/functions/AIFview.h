#pragma once
// C implementations of the AI view functions that compiled scripts call.
// They work on the views of WOR_gpst_CurrentWorld; without a current world
// they do nothing and answer null, 0 or the null vector. A view index
// outside the world's views ends in the fatal report naming the function.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

/// The object becomes the view's camera; answers the previous one.
OBJ_tdst_GameObject* AI_EvalFunc_VIEWSetCamera_C(OBJ_tdst_GameObject* object, int32_t view);
OBJ_tdst_GameObject* AI_EvalFunc_VIEWGetCamera_C(int32_t view);
/// Sets the focale; an unchanged focale changes nothing. The view's display
/// (when it has one) takes it into its camera and becomes the current one.
void AI_EvalFunc_VIEWSetFocale_C(int32_t view, float focale);
float AI_EvalFunc_VIEWGetFocale_C(int32_t view);
/// During the event-track pass inside an event of non-zero duration the
/// focale runs from `from` to `to` over the event; otherwise it is `to`.
void AI_EvalFunc_VIEWSetFocaleBlend_C(int32_t view, float from, float to);
void AI_EvalFunc_VIEWSetViewportPos_C(int32_t view, const MATH_tdst_Vector* position);
void AI_EvalFunc_VIEWSetViewportSize_C(int32_t view, const MATH_tdst_Vector* size);
/// Normalised screen position of a world point: x 0..1 left to right, y 0..1
/// top to bottom, z 1/depth; behind a perspective camera 2^31 each. Out is
/// not written without a display.
void AI_EvalFunc_VIEWPointToScreen_C(int32_t view, const MATH_tdst_Vector* point, MATH_tdst_Vector* out);
/// As AI_EvalFunc_VIEWPointToScreen_C, through the view's camera object as
/// it stands now: the display's camera keeps the placement of the last
/// display pass, so a script that turns the camera and measures in the same
/// frame reads through this. The display's camera is left as it was.
void AI_VIEWPointToScreenFromCameraObject(int32_t view, const MATH_tdst_Vector* point, MATH_tdst_Vector* out);
/// The world point under a normalised screen position (x, y, depth).
void AI_EvalFunc_VIEWScreenToPoint_C(int32_t view, const MATH_tdst_Vector* screen, MATH_tdst_Vector* out);
/// 1 when the object lies outside the view's view volume.
int32_t AI_EvalFunc_VIEWIsObjectOutside_C(OBJ_tdst_GameObject* object, int32_t view);
