#pragma once
// The game's display as its start-up makes it (PC_AttachDisplay) with no
// window yet: the renderer's device draws off screen and the post effects
// get their objects, so the parameters the scripts give them are kept.
// Closed as the window's destruction closes it.

#include "gfx/GDIdisplay.h"
#include "pc/PCmain.h"
#include "platform/window/WINwindow.h"
#include "render/PCPostFXMgr.h"

namespace scripttest
{
struct GameDisplay
{
    GameDisplay()
    {
        PC_gh_MainWindow = 0;
        PC_AttachDisplay();
    }
    ~GameDisplay()
    {
        GDI_tdst_DisplayData* display = GDI_gpst_MainDisplay;
        PC_WindowProc(0, WIN_WM_DESTROY, 0, 0);
        if (GDI_gpst_CurrentDisplay == display) GDI_gpst_CurrentDisplay = nullptr;
    }
    GameDisplay(const GameDisplay&) = delete;
    GameDisplay& operator=(const GameDisplay&) = delete;
    /// Whether the screen effects exist here (a GL 3.3 context was made).
    static bool HasEffects() { return g_PCPostFXMgr.GetEffect(17) != nullptr; }
    /// How dark the lens effect (17) makes the screen: its parameter 5
    /// while it is on, 0 while off.
    static float Darkening() { return PCPostFXMgr_IsEffectEnabled(17) ? PCPostFXMgr_GetEffectParam(17, 5) : 0.0f; }
};
}  // namespace scripttest
