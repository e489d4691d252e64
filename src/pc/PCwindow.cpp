// The game window: its creation with the display attach, its procedure and
// the heartbeat timer's callback.

#include "engine/ENGine/ENGmain.h"
#include "engine/VIDeo/VIDEO.h"
#include "engine/WORld/WORworld.h"
#include "sdk/BIGfiles/LOAding/LOAyield.h"
#include "gfx/GDIdisplay.h"
#include "gfx/TEXproc.h"
#include "pc/GameSettingsMgr.h"
#include "pc/InputManagerPC.h"
#include "pc/PCmain.h"
#include "pc/PCsingleapp.h"
#include "pc/frontend/PCMenuManager.h"
#include "platform/input/INPdevice.h"

namespace
{

// Whether activation lifts the pause: not while the front-end menus hold it,
// except under the "SaveSucceded" message box.
bool ActivationLiftsPause()
{
    const PCMenuManager* menus = PC_gpst_MenuManager;
    // Without menus nothing holds the pause, so activation may lift it.
    if (!menus || !menus->m_bHoldPause) return true;
    // InfoMessageBoxPageHandler::OnUpdate stops this box's countdown while ENG_gb_Pause is set; if
    // the pause stayed, the box would not close by itself.
    return menus->m_bMessageBoxOpen && menus->GetMessageBoxTextName() == "SaveSucceded";
}

// A zero wParam means the application lost the focus. Losing it pauses the engine and the video;
// regaining it always resumes the video, but the engine only when ActivationLiftsPause agrees.
intptr_t OnActivate(WIN_tdh_Window window, uintptr_t wParam, intptr_t lParam)
{
    if (wParam == 0)
    {
        ENG_gb_Pause = 1;
        VIDEO_Pause();
    }
    else
    {
        if (ActivationLiftsPause()) ENG_gb_Pause = 0;
        VIDEO_Resume();
        // Keys released while another window had the focus are not reported here, so the devices
        // are reset on return.
        PC_gst_InputManager.ResetDevices(false);
    }
    return WIN_DefWindowProc(window, WIN_WM_ACTIVATEAPP, wParam, lParam);
}

// Undoes PC_AttachDisplay. The driver data is handed back before the display data holding it is
// destroyed, and the cleared pointer makes a repeated destroy message do nothing.
intptr_t OnDestroy()
{
    if (GDI_tdst_DisplayData* display = GDI_gpst_MainDisplay)
    {
        GDI_DetachWindow(display);
        GDI_DriverReserved(display, display->ul_DriverData);
        GDI_DestroyDisplayData(display);
        GDI_gpst_MainDisplay = nullptr;
    }
    return 0;
}

// Only raises the quit flag; the window is not destroyed here. While the engine is not running the
// request is dropped and 0 is answered.
intptr_t OnClose()
{
    if (!ENG_gb_Running) return 0;
    ENG_gb_Quit = 1;
    return 1;
}

}  // namespace

// PC_gh_MainWindow must be set before this call. The driver is installed before it is opened, and
// its data is stored before the window is attached.
void PC_AttachDisplay()
{
    GDI_gpst_MainDisplay = GDI_CreateDisplayData();
    GDI_InstallPCDriver(GDI_gpst_MainDisplay);
    GDI_gpst_MainDisplay->ul_DriverData = GDI_DriverOpen(GDI_gpst_MainDisplay);
    GDI_ReattachWindow(GDI_gpst_MainDisplay, PC_gh_MainWindow);
}

void PC_CreateGameWindow()
{
    // Used when no settings manager exists: a 640 x 480 window with a caption.
    int width = 640, height = 480;
    bool fullScreen = false;
    if (PC_gpst_GameSettingsMgr)
    {
        const PC_tdst_VideoSettings& video = PC_gpst_GameSettingsMgr->GetVideoSettings();
        width = int(video.ul_Width);
        height = int(video.ul_Height);
        fullScreen = video.ul_FullScreen != 0;
    }
    // The input devices read the display server's keyboard, mouse and
    // controller events as the message pump drains them.
    WIN_SetEventObserver(INP_HandleSDLEvent);
    // The class has to be registered before a window can be created from its name.
    WIN_RegisterClass(PC_WINDOW_CLASS, PC_WindowProc);
    const uint32_t style = fullScreen ? WIN_STYLE_POPUP : WIN_STYLE_CAPTION;
    WIN_AdjustWindowRect(&width, &height, style);
    PC_gh_MainWindow = WIN_CreateWindow(PC_WINDOW_CLASS, PC_CAPTION, style, 0, 0, width, height);
    // Attached after creation, because it needs the handle, and before the window is first shown.
    PC_AttachDisplay();
    WIN_ShowWindow(PC_gh_MainWindow);
    WIN_UpdateWindow(PC_gh_MainWindow);
}

intptr_t PC_WindowProc(WIN_tdh_Window window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    switch (message)
    {
    case WIN_WM_CREATE:
        // This message arrives while WIN_CreateWindow is still running, so the handle is stored
        // here for code that needs it before that call returns.
        PC_gh_MainWindow = window;
        return WIN_DefWindowProc(window, message, wParam, lParam);
    case WIN_WM_DESTROY: return OnDestroy();
    case WIN_WM_PAINT: return 0;
    case WIN_WM_ACTIVATEAPP: return OnActivate(window, wParam, lParam);
    case WIN_WM_GETMINMAXINFO:
        if (lParam)
        {
            auto* info = reinterpret_cast<WIN_tdst_MinMaxInfo*>(lParam);
            info->l_MinTrackX = 100;
            info->l_MinTrackY = 100;
        }
        return 0;
    case WIN_WM_KEYUP:
        PC_gst_InputManager.TextKeyUp(uint32_t(wParam), (uintptr_t(lParam) & WIN_KEYUP_SHIFT) != 0);
        return WIN_DefWindowProc(window, message, wParam, lParam);
    case WIN_WM_SYSCOMMAND:
        if (wParam != WIN_SC_CLOSE) return WIN_DefWindowProc(window, message, wParam, lParam);
        // During text entry the close command is ignored; WIN_WM_CLOSE and WIN_WM_QUIT below do
        // not make this check.
        if (PC_gst_InputManager.IsTextEntry()) return 0;
        return OnClose();
    case WIN_WM_CLOSE:
    case WIN_WM_QUIT: return OnClose();
    case WIN_WM_MOUSEMOVE: WIN_HideCursor(); return 0;
    default: return WIN_DefWindowProc(window, message, wParam, lParam);
    }
}

void PC_HeartbeatTimerProc(WIN_tdh_Window, uint32_t, uintptr_t, uint32_t)
{
    // The event is manual-reset and WatchdogEvents offers no reset for it, so it stays set until
    // another process resets it.
    PC_gst_Watchdog.SetHeartbeat();
}
