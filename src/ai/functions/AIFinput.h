#pragma once
// C implementations of the AI input functions that compiled scripts call:
// the input module's action mask and sticks for pad 0 (every other pad
// answers 0), its option words and the pad-message flag.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

/// 1 when the pad's low byte is the input module's pad (0).
int32_t AI_EvalFunc_INOIsPadValid_C(int32_t pad);
/// 255 while the action is held, else 0 (actions are taken modulo 32).
int32_t AI_EvalFunc_INOIsActionDown_C(int32_t pad, int32_t action);
/// 1 on the frame the action went down, else 0.
int32_t AI_EvalFunc_INOIsActionJustPressed_C(int32_t pad, int32_t action);
/// 1 on the frame the action went up, else 0.
int32_t AI_EvalFunc_INOIsActionJustReleased_C(int32_t pad, int32_t action);
/// out := the movement stick (stick 0) / the camera stick (stick 1).
void AI_EvalFunc_INOGetStick0_C(int32_t pad, MATH_tdst_Vector* out);
void AI_EvalFunc_INOGetStick1_C(int32_t pad, MATH_tdst_Vector* out);
/// Resets the devices and both action masks; the pad is ignored.
void AI_EvalFunc_INOFlush_C(int32_t pad);
/// The pad option word (second enable word).
void AI_EvalFunc_INOSetPadOption_C(int32_t value);
int32_t AI_EvalFunc_INOGetPadOption_C();
/// Lets the frame open the controller message box.
void AI_EvalFunc_INOSetPadMessageFlag_C(int32_t flag);
