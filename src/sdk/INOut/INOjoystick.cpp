// The INO_ functions: the per-frame action mask over the PC input manager.
//
// Each frame the manager polls its devices; every mask bit whose action has a
// value above 0 is set. Bit 2 is latched: once set it stays set for half a
// second of real time, so a quick tap is not lost between AI frames; a release
// inside the window makes the first frame after it report the bit clear. A
// forced press (INO_ForceActionPress) makes the next frame report bit 9 just
// pressed and nothing else, then input is ignored for 10 frames.

#include "sdk/INOut/INOjoystick.h"

#include "pc/InputManagerPC.h"
#include "pc/PCShellHooks.h"
#include "platform/os/OSprocess.h"
#include "sdk/ERRors/ERRlog.h"

#include <algorithm>
#include <cstdio>
#include <string>

uint32_t INO_gul_ActionMask = 0;
uint32_t INO_gul_PrevActionMask = 0;
// Bits 0 to 15 gate the actions BuildMask collects; bits 24 and 25 gate sticks 0 and 1 in
// INO_GetStick.
uint32_t INO_gul_EnableMask = 0xFFFFFFFFu;

namespace
{
// The action behind each mask bit.
constexpr uint32_t kBitAction[16] = {0, 1, 2, 3, 6, 7, 4, 5, 8, 9, 10, 11, 12, 13, 14, 15};

// Action 2's latch: the time of the press that opened it; none is open before
// the first press (a game's first half second is no latch).
float s_f_LatchStart = -1.0e9f;
// Set when a frame inside the window finds action 2 up; pressing again before the window ends does
// not clear it.
bool s_b_LatchReleased = false;
bool s_b_ForcePending = false;
uint32_t s_ul_IgnoreFrames = 0;
uint32_t s_ul_PadOption = 1;
uint32_t s_ul_PadOption2 = 1;
uint32_t s_ul_PadMessageFlag = 0;
INO_tdpfn_KeyName s_pfnKeyName = nullptr;
INO_tdpfn_TextVariable s_pfnTextVariable = nullptr;

InputManagerPC& Manager() { return PC_gst_InputManager; }

float Now() { return PC_gst_ShellHooks.pfn_GetElapsedSeconds ? PC_gst_ShellHooks.pfn_GetElapsedSeconds() : 0.0f; }

void EndLatch()
{
    s_f_LatchStart = -1.0e9f;
    s_b_LatchReleased = false;
}

// Advances the latch, so it must run once per frame whether or not the key is down. A press at
// 10.0 s let go at 10.1 s stays true through 10.5 s, and the first call after that returns false
// even if the key is down again. A key held throughout opens a new window at that call instead.
bool LatchedBit2(bool active)
{
    float t = Now();
    if (t - s_f_LatchStart <= 0.5f)
    {
        if (!active) s_b_LatchReleased = true;
        return true;
    }
    if (s_b_LatchReleased)
    {
        s_b_LatchReleased = false;
        return false;
    }
    if (!active) return false;
    s_f_LatchStart = t;
    return true;
}

uint32_t BuildMask()
{
    uint32_t mask = 0;
    for (uint32_t bit = 0; bit < 16; ++bit)
    {
        // Bit and action numbers differ for bits 4 to 7: bit 4 reports action 6, bit 6 action 4.
        bool active = Manager().GetActionValue(kBitAction[bit]) > 0.0f;
        if (bit == 2 ? LatchedBit2(active) : active) mask |= 1u << bit;
    }
    return mask;
}

const char* KeyName(uint8_t device, uint8_t code)
{
    if (s_pfnKeyName) return s_pfnKeyName(device, code);
    return device == PC_INPUT_KEYBOARD ? INP_GetKeyName(code) : "";
}

bool ActionHasKey(uint32_t action, uint8_t key)
{
    for (uint32_t slot = 0; slot < PC_INPUT_SLOT_COUNT; ++slot)
    {
        uint8_t device, code;
        if (Manager().GetBinding(action, slot, &device, &code) && device == PC_INPUT_KEYBOARD && code == key) return true;
    }
    return false;
}
}  // namespace

void INO_Init(void*)
{
    EndLatch();
    if (Manager().Init())
    {
        Manager().SetDefaultBindings();
        INO_gul_EnableMask = 0xFFFFFFFFu;
        return;
    }
    Manager().Release();
    if (PC_gst_ShellHooks.pfn_SetErrorCode) PC_gst_ShellHooks.pfn_SetErrorCode(PC_ERROR_INPUT_INIT);
    ERR_ReportFatal(0, "INOjoystick", __LINE__, nullptr, "Unable to initialize the input manager", nullptr, 1);
}

void INO_Close() { Manager().Release(); }

void INO_UpdateActions()
{
    Manager().Update();
    INO_gul_PrevActionMask = INO_gul_ActionMask;
    // The mask is built even in frames that are then ignored or paused, so action 2's latch keeps
    // following the key.
    INO_gul_ActionMask = BuildMask() & INO_gul_EnableMask;
    if (s_ul_IgnoreFrames > 0)
    {
        // Clearing both masks keeps ignored frames free of press and release edges. A key still
        // held when the countdown ends counts as just pressed in the first frame that reads it, as
        // the previous mask is 0.
        INO_gul_ActionMask = INO_gul_PrevActionMask = 0;
        --s_ul_IgnoreFrames;
    }
    bool paused = PC_gst_ShellHooks.pfn_IsGamePausedByMenu && PC_gst_ShellHooks.pfn_IsGamePausedByMenu();
    // Only the current mask is cleared, so keys held when the menu opens read as just released in
    // the first paused frame.
    if (paused && !s_b_ForcePending) INO_gul_ActionMask = 0;
    if (s_b_ForcePending)
    {
        // Clearing bit 9 in the previous mask makes the forced press an edge even if the key was
        // already held. This block comes after the ignore and pause steps so that neither wipes
        // the press.
        INO_gul_PrevActionMask &= ~(1u << 9);
        INO_gul_ActionMask = 1u << 9;
        s_b_ForcePending = false;
        s_ul_IgnoreFrames = 10;
    }
}

void INO_FrameCallback() { INO_UpdateActions(); }

bool INO_IsActionDown(uint32_t pad, uint32_t bit)
{
    // The range test comes before the shift, as shifting a 32-bit value by 32 or more is
    // undefined.
    return pad == 0 && bit < 32 && (INO_gul_ActionMask >> bit & 1);
}

bool INO_IsActionJustPressed(uint32_t pad, uint32_t bit)
{
    return pad == 0 && bit < 32 && (INO_gul_ActionMask >> bit & 1) && !(INO_gul_PrevActionMask >> bit & 1);
}

bool INO_IsActionJustReleased(uint32_t pad, uint32_t bit)
{
    return pad == 0 && bit < 32 && !(INO_gul_ActionMask >> bit & 1) && (INO_gul_PrevActionMask >> bit & 1);
}

void INO_GetStick(uint32_t pad, INO_tdst_Vector* v, uint32_t stick)
{
    *v = {0.0f, 0.0f, 0.0f};
    if (pad != 0 || stick > 1 || !(INO_gul_EnableMask >> (24 + stick) & 1)) return;
    InputManagerPC& m = Manager();
    if (stick == 0)
    {
        float scale = m.GetMovementScale();
        v->x = std::clamp((m.GetActionValue(38) - m.GetActionValue(37)) * scale, -1.0f, 1.0f);
        v->y = std::clamp((m.GetActionValue(39) - m.GetActionValue(40)) * scale, -1.0f, 1.0f);
        return;
    }
    float dx = m.GetMouse() ? static_cast<float>(m.GetMouse()->GetMotionX()) : 0.0f;
    float dy = m.GetMouse() ? static_cast<float>(m.GetMouse()->GetMotionY()) : 0.0f;
    float s = m.GetSensitivity();
    // With sensitivity 0.5, a motion of 50 in x gives -1 * 5.5 = -5.5 and 20 in y gives -1 * 1.5 =
    // -1.5, before actions 41 to 44 are added. Unlike stick 0, the result is not clamped.
    v->x = -(dx / 50.0f) * (s * 9.0f + 1.0f) + m.GetActionValue(41) - m.GetActionValue(42);
    v->y = -(dy / 20.0f) * (s + 1.0f) + m.GetActionValue(43) - m.GetActionValue(44);
}

void INO_ResetDevices()
{
    EndLatch();
    Manager().ResetDevices(false);
    INO_gul_ActionMask = INO_gul_PrevActionMask = 0;
}

void INO_ForceActionPress() { s_b_ForcePending = true; }
bool INO_IsPadValid(uint32_t pad) { return (pad & 0xFFu) == 0; }
uint32_t INO_GetPadOption() { return s_ul_PadOption; }
void INO_SetPadOption(uint32_t value) { s_ul_PadOption = value; }
void INO_SetPadOption2(uint32_t value) { s_ul_PadOption2 = value; }
uint32_t INO_GetPadOption2() { return s_ul_PadOption2; }
void INO_SetPadMessageFlag(uint32_t flag) { s_ul_PadMessageFlag = flag; }
void INO_ResetEnableMask() { INO_gul_EnableMask = 0xFFFFFFFFu; }

void INO_SetTextSources(INO_tdpfn_KeyName keyName, INO_tdpfn_TextVariable textVariable)
{
    s_pfnKeyName = keyName;
    s_pfnTextVariable = textVariable;
}

// The text returned for the four movement keys lives in s_Name and holds only until a later 'M'
// call rebuilds it.
const char* INO_GetButtonName(char letter)
{
    static const char kLetters[] = "ABCDlrLR";
    static std::string s_Name;
    if (letter == 'M')
    {
        if (ActionHasKey(39, INP_KEY_W) && ActionHasKey(37, INP_KEY_A) && ActionHasKey(40, INP_KEY_S) &&
            ActionHasKey(38, INP_KEY_D))
        {
            s_Name.clear();
            for (uint8_t key : {INP_KEY_W, INP_KEY_A, INP_KEY_S, INP_KEY_D}) s_Name += KeyName(PC_INPUT_KEYBOARD, key);
            return s_Name.c_str();
        }
        return s_pfnTextVariable ? s_pfnTextVariable(2) : "";
    }
    for (uint32_t action = 0; action < 8; ++action)
    {
        // The letter's place in kLetters is the action number, not the mask bit: 'L' is action 6,
        // which mask bit 4 reports. The first bound slot supplies the name.
        if (kLetters[action] != letter) continue;
        for (uint32_t slot = 0; slot < PC_INPUT_SLOT_COUNT; ++slot)
        {
            uint8_t device, code;
            if (Manager().GetBinding(action, slot, &device, &code)) return KeyName(device, code);
        }
        return " ";
    }
    return " ";
}
