#pragma once
// Services of the PC shell's other modules that the spine calls: the game
// settings manager, profiles, the loading screen and input. Not built yet.

#include <cstdint>

class GameSettingsMgr
{
public:
    void LoadHardwareINI();
    /// The current display mode.
    uint32_t GetWidth() const;
    uint32_t GetHeight() const;
    bool IsFullScreen() const;
};

void PCHD_LoadDefaultProfile();
void PCHD_LoadSafeProfile();
void PCHD_SaveDefaultProfile();

class PCLoadingScreen
{
public:
    static PCLoadingScreen* Get();
    static void Destroy();
    void PreloadMovies();
    /// True while the loading-screen thread runs.
    bool IsRunning() const;
};

/// True while the loading-screen thread runs (false when none exists).
bool PC_LoadingScreenRunning();

void INO_Init(uintptr_t window);
void INO_Close();
void INO_FrameCallback();

class InputManagerPC
{
public:
    static InputManagerPC* GetInstance();
    /// Resets the devices' state; keepClickTiming keeps double-click timing.
    void ResetDevices(bool keepClickTiming);
};

/// The keyboard device's text entry.
bool INO_Keyboard_IsTextEntry();
void INO_Keyboard_OnKeyUp(uint32_t virtualKey);
