#pragma once
// The engine's view of the player's input: the per-frame action mask, its
// value of the previous frame, the enable mask and two analogue sticks, built
// once per frame from the PC input manager. "pad" is always 0 on the PC.

#include <cstdint>

/// A stick's direction (the layout of the engine's 3-float vector).
struct INO_tdst_Vector
{
    float x, y, z;
};

extern uint32_t INO_gul_ActionMask;
extern uint32_t INO_gul_PrevActionMask;
extern uint32_t INO_gul_EnableMask;

/// Initialises input on the window; a failure is fatal (code 1000).
void INO_Init(void* window);
void INO_Close();
void INO_UpdateActions();
/// The frame's input callback installed by the main loop.
void INO_FrameCallback();
bool INO_IsActionDown(uint32_t pad, uint32_t bit);
bool INO_IsActionJustPressed(uint32_t pad, uint32_t bit);
bool INO_IsActionJustReleased(uint32_t pad, uint32_t bit);
void INO_GetStick(uint32_t pad, INO_tdst_Vector* vector, uint32_t stick);
void INO_ResetDevices();
void INO_ForceActionPress();
/// Only the low 8 bits name the pad: true when they name pad 0.
bool INO_IsPadValid(uint32_t pad);
uint32_t INO_GetPadOption();
void INO_SetPadOption(uint32_t value);
void INO_SetPadOption2(uint32_t value);
uint32_t INO_GetPadOption2();
void INO_SetPadMessageFlag(uint32_t flag);
void INO_ResetEnableMask();
/// The long key names for a button letter of game texts. The name and text
/// lookups belong to the local settings and the text module: they are
/// installed with INO_SetTextSources (null: the key's system name / "").
const char* INO_GetButtonName(char letter);
typedef const char* (*INO_tdpfn_KeyName)(uint8_t device, uint8_t code);
typedef const char* (*INO_tdpfn_TextVariable)(uint32_t index);
void INO_SetTextSources(INO_tdpfn_KeyName keyName, INO_tdpfn_TextVariable textVariable);
