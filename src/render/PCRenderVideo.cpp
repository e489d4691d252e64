#include "render/PCRenderVideo.h"

#include <cstring>

#include "engine/VIDeo/VIDEO.h"
#include "render/PCD3DError.h"
#include "render/PCDriver.h"
#include "render/PCRender.h"
#include "render/PCRenderLock.h"
#include "render/PCTextureMgr.h"
#include "render/PCTextureStageState.h"
#include "render/PCVertexShaderState.h"

namespace
{

// The video texture: a system-memory copy the frames are written into and
// the device texture drawn, refreshed from it. Both are made again after a
// device reset (VIDEO_RestoreAfterReset).
GPU_Texture* s_System = nullptr;
PCNamedTexture s_Texture;
uint32_t s_Width = 0, s_Height = 0;
// The device texture holds the system copy's texels. While the player waits
// for its next frame the same picture is drawn again: it is not sent again.
bool s_Refreshed = false;

void ReleaseTextures()
{
    if (s_Texture.pst_Texture) s_Texture.pst_Texture->Release();
    if (s_System) s_System->Release();
    s_Texture.pst_Texture = nullptr;
    s_System = nullptr;
    s_Refreshed = false;
}

} // namespace

void PCRender_ClearAndPresent()
{
    PCRenderLock lock;
    if (!g_PCRender.IsReady()) return;
    GPU_Device* device = g_PCRender.GetDevice();
    device->Clear(GPU_CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    device->EndScene();
    device->Present();
    device->BeginScene();
    device->ReleaseThread();
}

bool PCRender_IsDeviceLost()
{
    PCRenderLock lock;
    GPU_Device* device = g_PCRender.GetDevice();
    if (!device) return false;
    g_PCRender.CheckLostDevice();
    if (!g_PCRender.IsReady()) return true;
    g_PCRender.SetBackBufferTarget();
    return device->TestCooperativeLevel() < 0;
}

void PCRender_GetScreenOffsets(float* x, float* y)
{
    // Screen-space quads of this renderer are not shifted.
    *x = 0.0f;
    *y = 0.0f;
}

bool PCRender_CanCreateTexture(uint32_t width, uint32_t height)
{
    if (!width || !height || width > 4096 || height > 4096) return false;
    PCRenderLock lock;
    GPU_Device* device = g_PCRender.GetDevice();
    if (!device) return true;
    ReleaseTextures();
    s_Width = s_Height = 0;
    const GPU_Caps& caps = g_PCRender.GetCaps();
    if ((caps.maxTextureWidth && width > caps.maxTextureWidth) ||
        (caps.maxTextureHeight && height > caps.maxTextureHeight))
        return false;
    GPU_Result r = device->CreateTexture(width, height, 1, 0, GPU_FMT_A8R8G8B8, GPU_POOL_SYSTEMMEM, &s_System);
    if (r >= 0 && s_System)
        r = device->CreateTexture(width, height, 1, 0, GPU_FMT_A8R8G8B8, GPU_POOL_DEFAULT, &s_Texture.pst_Texture);
    if (r < 0 || !s_System || !s_Texture.pst_Texture)
    {
        if (r < 0) PC_LogD3DError("PCRender_CanCreateTexture", "IDirect3DDevice9::CreateTexture", r);
        ReleaseTextures();
        return false;
    }
    s_Width = width;
    s_Height = height;
    s_Texture.ul_Width = width;
    s_Texture.ul_Height = height;
    return true;
}

void PCRender_DrawVideoQuad(const VIDEO_tdst_Vertex* quad, const uint32_t* texels, uint32_t width, uint32_t height)
{
    PCRenderLock lock;
    if (!g_PCRender.IsReady() || !quad || !texels) return;
    if (!s_Texture.pst_Texture || width != s_Width || height != s_Height) return;
    GPU_LockedRect lr;
    if (s_System->LockRect(0, &lr, nullptr, 0) < 0) return;
    bool changed = !s_Refreshed;
    for (uint32_t y = 0; y < height; y++)
    {
        uint8_t* row = static_cast<uint8_t*>(lr.pBits) + size_t(y) * lr.pitch;
        const uint32_t* picture = texels + size_t(y) * width;
        if (changed || memcmp(row, picture, size_t(width) * 4) != 0)
        {
            memcpy(row, picture, size_t(width) * 4);
            changed = true;
        }
    }
    s_System->UnlockRect(0);
    if (changed) s_Refreshed = g_PCRender.GetDevice()->UpdateTexture(s_System, s_Texture.pst_Texture) >= 0;

    // The 640 x 480 screen space scaled to the back buffer.
    float sx = float(g_PCRender.GetBackBufferWidth()) / 640.0f;
    float sy = float(g_PCRender.GetBackBufferHeight()) / 480.0f;
    PCDRV_l_DrawScreenPicture(quad[0].x * sx, quad[0].y * sy, quad[3].x * sx, quad[3].y * sy, quad[0].u, quad[0].v,
                              quad[3].u, quad[3].v, &s_Texture);
    // The frame loop does not present while a movie plays. The loading
    // screen draws from its own thread: the device is left free for the
    // other thread after each picture.
    GPU_Device* device = g_PCRender.GetDevice();
    device->EndScene();
    device->Present();
    device->BeginScene();
    device->ReleaseThread();
}

void PCRender_ReleaseDeviceThread()
{
    if (GPU_Device* device = g_PCRender.GetDevice()) device->ReleaseThread();
}

void PCRender_ResetVideoState()
{
    PCRenderLock lock;
    ReleaseTextures();
    s_Width = s_Height = 0;
    g_PCTextureStageState.SetTextureObject(nullptr);
    g_PCTextureStageState.Invalidate();
    g_PCVertexShaderState.Set2DMode();
}

void PCRender_ReleaseVideoDevice()
{
    PCRenderLock lock;
    ReleaseTextures();
}

const void* PCRender_GetVideoTexture()
{
    return s_Texture.pst_Texture;
}
