#pragma once
// The services the settings, profile and input modules take from the rest of
// the shell (application entry, frame timer, local settings, front-end data
// pack, menus, renderer, sound, AI bridge). Each is a plain function pointer
// that its owner installs at start-up; a null slot means "service absent" and
// the callers fall back to the answer written beside it. Tests install their
// own fakes. Main thread only.

#include <cstdint>
#include <vector>

struct PC_tdst_ShellHooks
{
    // Application entry. Null: the executable's folder / false / nothing.
    const char* (*pfn_GetCurrentDir)();  // the executable's folder, no trailing separator
    bool (*pfn_IsSafeMode)();
    void (*pfn_SetErrorCode)(uint32_t code);

    // Frame timer. Null: 0.
    uint32_t (*pfn_GetPlayTimeSeconds)();
    float (*pfn_GetElapsedSeconds)();  // real time in seconds

    // Local settings. Null: region 0, nothing stored.
    uint32_t (*pfn_GetRegion)();  // 1 for "NA"
    void (*pfn_SetLocalValue)(const char* section, const char* key, const char* value);

    // Front-end data pack: the bytes of a member; false when absent.
    bool (*pfn_OpenDataPackMember)(const char* name, std::vector<uint8_t>* bytes);

    // Menus. Null: no page shown, not paused, nothing sent.
    bool (*pfn_IsMenuPageShown)();
    bool (*pfn_IsGamePausedByMenu)();
    void (*pfn_MenuKeyEvent)(uint32_t key, bool down);
    void (*pfn_MenuCursorEvent)(int32_t x, int32_t y, bool button0, bool button1);
    bool (*pfn_GetMenuPointer)(int32_t* x, int32_t* y);  // where the pointer is shown; false when no page
    void (*pfn_MenuClickEvent)(uint32_t button, uint32_t kind);  // kind: PC_CLICK_*
    void (*pfn_ClearSavePending)();
    void (*pfn_ClearLoadPending)();

    // AI bridge: sends an AI message with a value.
    void (*pfn_SendAIMessage)(uint32_t message, uint32_t value);

    // Sound. Null pfn_IsSoundOn: sound is off and nothing else is called.
    bool (*pfn_IsSoundOn)();
    void (*pfn_SetCategoryVolume)(uint32_t category, float decibels);
    void (*pfn_EnableEAX)(bool on);
    bool (*pfn_IsEAXCompatible)();
    void (*pfn_SetForceSoftwareMixing)(bool on);
    void (*pfn_SetDS3DAlgorithm)(uint32_t algorithm);

    // Renderer. Null pfn_HasDevice: no device and nothing else is called.
    bool (*pfn_HasDevice)();
    uint32_t (*pfn_GetBackBufferFormat)();  // 21 until a device exists
    void (*pfn_SetGamma)(float gamma);
    void (*pfn_ReleaseShadowTextures)();
    void (*pfn_CreateShadowTextures)();
    void (*pfn_SetTargetPass)(bool on);
    void (*pfn_ApplyDisplayMode)();  // device reset with the current video values
    void (*pfn_SaveScreenshot)();
};

enum : uint32_t
{
    PC_CLICK_DOWN = 0,
    PC_CLICK_UP = 1,
    PC_CLICK_DOUBLE = 2,
};

/// The installed services; every slot starts null.
extern PC_tdst_ShellHooks PC_gst_ShellHooks;

/// The executable's folder as the shell modules see it.
const char* PC_HookCurrentDir();
