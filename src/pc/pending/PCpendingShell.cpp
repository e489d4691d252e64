// Other PC shell modules called by the spine; placeholders until they land.

#include "pc/pending/PCpendingShell.h"

void GameSettingsMgr::LoadHardwareINI() {}  // not built yet

// not built yet: the windowed 640 x 480 mode.
uint32_t GameSettingsMgr::GetWidth() const
{
    return 640;
}
// not built yet
uint32_t GameSettingsMgr::GetHeight() const
{
    return 480;
}
// not built yet
bool GameSettingsMgr::IsFullScreen() const
{
    return false;
}

void PCHD_LoadDefaultProfile() {}  // not built yet
void PCHD_LoadSafeProfile() {}     // not built yet
void PCHD_SaveDefaultProfile() {}  // not built yet

// not built yet
PCLoadingScreen* PCLoadingScreen::Get()
{
    static PCLoadingScreen s_Instance;
    return &s_Instance;
}
void PCLoadingScreen::Destroy() {}        // not built yet
void PCLoadingScreen::PreloadMovies() {}  // not built yet
// not built yet
bool PCLoadingScreen::IsRunning() const
{
    return false;
}

// not built yet
bool PC_LoadingScreenRunning()
{
    return false;
}

void INO_Init(uintptr_t) {}  // not built yet
void INO_Close() {}          // not built yet
void INO_FrameCallback() {}  // not built yet

// not built yet
InputManagerPC* InputManagerPC::GetInstance()
{
    static InputManagerPC s_Instance;
    return &s_Instance;
}
void InputManagerPC::ResetDevices(bool) {}  // not built yet

// not built yet
bool INO_Keyboard_IsTextEntry()
{
    return false;
}
void INO_Keyboard_OnKeyUp(uint32_t) {}  // not built yet
