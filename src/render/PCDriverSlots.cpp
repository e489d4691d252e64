// The PC driver's 24 slots as the graphics library's driver table holds them,
// and the slot routines that read the display data: view, matrix, requests
// and fog, lights, palettes.

#include <cstdio>

#include "gfx/GDIdisplay.h"
#include "gfx/pending/GFXpending.h"
#include "platform/window/WINwindow.h"
#include "render/PCDriver.h"
#include "render/PCRender.h"
#include "render/PCRenderDisplay.h"
#include "render/PCRenderSettings.h"
#include "render/PCScatter.h"
#include "render/PCTextureMgr.h"
#include "render/PCTextureStageState.h"
#include "render/PCVertexShaderState.h"
#include "render/PCView.h"
#include "sdk/ERRors/ERRlog.h"

namespace
{

uint32_t PCDRV_l_Open()
{
    return 0;
}

void PCDRV_v_Reserved(uint32_t) {}
void PCDRV_v_Reserved2() {}

int32_t PCDRV_l_InitSlot(uintptr_t window, GDI_tdst_DisplayData* display)
{
    GDI_gpst_CurrentDisplay = display;
    // The device goes on the window's own surface; a window without one
    // (headless runs) gets a hidden window of the device's.
    void* native = window ? WIN_GetNativeWindow((WIN_tdh_Window)window) : nullptr;
    return (int32_t)PCDRV_l_Init(native, display);
}

int32_t PCDRV_l_CloseSlot(GDI_tdst_DisplayData*)
{
    return (int32_t)PCDRV_l_Close();
}

int32_t PCDRV_l_Readapt(uintptr_t, GDI_tdst_DisplayData*)
{
    return 0;
}

int32_t PCDRV_l_ClearSlot(uint32_t flags, uint32_t colour)
{
    return (int32_t)PCDRV_l_Clear(flags, colour);
}

void PCDRV_v_DrawRectangleSlot(float x, float y, float width, float height, uint32_t colour, uint32_t blend)
{
    PCDRV_l_DrawRectangle(x, y, width, height, colour, blend);
}

// not built yet: geometry elements and sprite lists (their records belong to
// the graphics library's geometry module).
int32_t PCDRV_l_DrawElement(GEO_tdst_Element*, MATH_tdst_Vector*, GEO_tdst_UV*, int32_t)
{
    return 0;
}

int32_t PCDRV_l_DrawSprites(GEO_tdst_SpriteElement*, MATH_tdst_Vector*, int32_t)
{
    return 0;
}

int32_t PCDRV_l_ReserveTextures(GDI_tdst_DisplayData*, int32_t, int32_t)
{
    return 0;
}

// not built yet: the texture descriptor and palette records of the texture list.
int32_t PCDRV_l_LoadTexture(GDI_tdst_DisplayData*, TEX_tdst_Texture*, TEX_tdst_FileDesc*)
{
    return 0;
}

int32_t PCDRV_l_LoadTextureDirect(GDI_tdst_DisplayData*, TEX_tdst_Texture*, TEX_tdst_FileDesc*)
{
    return 0;
}

int32_t PCDRV_l_LoadPalette(GDI_tdst_DisplayData*, TEX_tdst_Palette*, int32_t)
{
    return 0;
}

void PCDRV_v_SetTexturePalette(GDI_tdst_DisplayData*, int32_t texture, int32_t, int32_t palette, int32_t copySource)
{
    if (copySource != -1) g_PCTextureMgr.CopyTexture((uint32_t)copySource, (uint32_t)texture);
    g_PCTextureMgr.SetTexturePalette((uint32_t)texture, (uint32_t)palette);
}

void PCDRV_v_UnloadTexture(GDI_tdst_DisplayData*, int32_t texture)
{
    g_PCTextureMgr.UnloadTexture((uint32_t)texture);
}

void PCDRV_v_UnloadPalette(GDI_tdst_DisplayData*, int32_t palette)
{
    g_PCTextureMgr.UnloadPalette((uint32_t)palette);
}

void PCDRV_v_SetRenderTargetSlot(int32_t texture)
{
    PCDRV_v_SetRenderTarget(texture, 0);
}

uintptr_t PCDRV_l_RequestSlot(uint32_t id, uintptr_t data)
{
    return PCDRV_l_Request(id, data);
}

const GDI_tdst_Driver c_PCDriver = {
    PCDRV_l_Open,
    PCDRV_v_Reserved,
    PCDRV_l_InitSlot,
    PCDRV_l_CloseSlot,
    PCDRV_l_Readapt,
    PCDRV_l_ClearSlot,
    PCDRV_v_DrawRectangleSlot,
    PCDRV_v_Flip,
    PCDRV_l_SetMatrix,
    PCDRV_v_SetView,
    PCDRV_l_DrawElement,
    PCDRV_l_RequestSlot,
    PCDRV_v_SetTextureBlend,
    PCDRV_l_DrawSprites,
    PCDRV_l_ReserveTextures,
    PCDRV_l_LoadTexture,
    PCDRV_l_LoadTextureDirect,
    PCDRV_l_LoadPalette,
    PCDRV_v_SetTexturePalette,
    PCDRV_v_Reserved2,
    PCDRV_v_UnloadTexture,
    PCDRV_v_UnloadPalette,
    PCDRV_v_SetRenderTargetSlot,
    PCDRV_l_SetMatrix,
};

} // namespace

int32_t GDI_InstallPCDriver(GDI_tdst_DisplayData* display)
{
    GDI_InstallDriver(display, &c_PCDriver, GDI_Cul_DriverVersion);
    return 1;
}

int32_t PCDRV_l_SetMatrix(const MATH_tdst_Matrix* matrix)
{
    GPU_Matrix m;
    PCR_EngineMatrixTo4x4(matrix, &m);
    g_PCVertexShaderState.SetWorldView(m);
    return 0;
}

void PCDRV_v_SetView(CAM_tdst_Camera* camera)
{
    GDI_tdst_DisplayData* display = GDI_gpst_CurrentDisplay;
    if (!camera || !display) return;
    const CAM_tdst_ViewSettings& vs = display->st_ViewSettings;
    PCR_tdst_ViewInput in = {PCR_GetScreenWidth(), PCR_GetScreenHeight(), vs.ul_FitFlags, vs.f_Scale,
                             camera->f_Zoom, vs.f_FreeAspect, vs.l_AspectMode, camera->f_ViewportFractionX,
                             camera->f_ViewportFractionY, 0.0f, 0.0f, camera->f_FieldOfVision, camera->f_NearPlane,
                             camera->f_FarPlane};
    GPU_Viewport vp;
    GPU_Matrix projection;
    PCR_ComputeView(&in, &vp, &projection);
    camera->f_ViewportFractionX = in.f_WidthFraction;
    camera->f_ViewportFractionY = in.f_HeightFraction;
    g_PCRender.SetViewport(&vp, true);
    g_PCVertexShaderState.SetProjection(projection);
}

void PCDRV_v_SetFog(const GDI_tdst_FogParams* fog)
{
    bool on = fog && (fog->ul_Flags & 1) && (PCR_GetCaps() & PCR_CAPS_PIXELFOG) && PCR_IsVideoOptionOn(8);
    if (on)
    {
        if (GPU_Device* device = g_PCRender.GetDevice())
            device->SetRenderState(GPU_RS_FOGCOLOR, PCR_SwapRB(fog->ul_Colour));
        g_PCTextureStageState.SetFogEnable(true);
        g_PCVertexShaderState.SetFog(true, fog->f_Start, fog->f_End, fog->f_Density);
    }
    else
    {
        g_PCTextureStageState.SetFogEnable(false);
        g_PCVertexShaderState.SetFog(false, 0.0f, 0.0f, 0.0f);
    }
}

uintptr_t PCDRV_l_Request(uint32_t id, uintptr_t data)
{
    switch (id)
    {
    case 1: PCDRV_v_SetFog(reinterpret_cast<const GDI_tdst_FogParams*>(data)); break;
    case 22: break; // not built yet: the texture list's palette entries to copy from
    case 18: PCDRV_v_ScatterBegin(); break;
    case 19: PCDRV_v_ScatterSprite(data); break;
    case 20: PCDRV_v_ScatterEnd(); break;
    case 27: PCDRV_v_ReadDepth(data); break;
    case 31:
    case 32:
    case 35: break;
    default: ERR_DebugPrintf("\nWARNING: PCDRV_l_Request(): Unsupported request id (0x%08x)\n", id); break;
    }
    return 0;
}

void PCDRV_v_AddLight(uint32_t kind, const PCR_tdst_Light& light)
{
    uint32_t slot = g_PCVertexShaderState.GetLightCounter();
    if (slot >= 4) return;
    g_PCVertexShaderState.SetLight(0, kind, slot, light);
    g_PCVertexShaderState.SetLightCounter(slot + 1);
}

// The depth-sorted lists start from the screen-space shader state.
void GDI_ResetVertexShaderState()
{
    g_PCVertexShaderState.Set2DMode();
}
