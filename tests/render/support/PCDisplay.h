#pragma once
// A display of the graphics library drawing through the opened renderer.

#include <cstdint>

#include "gfx/CAMcamera.h"
#include "gfx/GDIdepthlist.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GDIdriver.h"
#include "gfx/support/GfxContent.h"

namespace rendertest
{

/// The graphic types installed, the depth lists ready and a new display of
/// width x height pixels with the PC driver, made current; its camera is the
/// identity handed to the driver (the view space is the world space: x right,
/// y down, z away).
inline GDI_tdst_DisplayData* NewPCDisplay(uint32_t width, uint32_t height)
{
    InstallGraphicTypes();
    GDI_DepthLists_Init();
    GDI_tdst_DisplayData* display = GDI_CreateDisplayData();
    GDI_InstallPCDriver(display);
    GDI_gpst_CurrentDisplay = display;
    display->l_ScreenWidth = int32_t(width);
    display->l_ScreenHeight = int32_t(height);
    CAM_InitCamera(&display->st_Camera);
    GDI_ResetMatrixStack(&display->st_MatrixStack, nullptr);
    display->st_Driver.pfn_SetView(&display->st_Camera);
    return display;
}

}  // namespace rendertest
