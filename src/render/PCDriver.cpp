/*
 * Brings the renderer's managers up and down around one device, ends and begins frames, switches
 * render targets and draws flat quads on the screen. Init creates the device first and then hands
 * it to the managers; Close works through the managers before it releases the device. The screen
 * draws share one path: they set blend and texture state, commit it, build four vertices in pixels
 * and pass them to DrawScreenQuad. They work on the shared global state objects, so they change
 * the state that later draws start from.
 */
#include "render/PCDriver.h"

#include <cmath>
#include <cstring>

#include "render/PCBufferMgr.h"
#include "render/PCDrawRecorder.h"
#include "render/PCObjectTargetPass.h"
#include "render/PCOcclusionQueryMgr.h"
#include "render/PCPostFXMgr.h"
#include "render/PCPixelShader.h"
#include "render/PCRender.h"
#include "render/PCRenderDisplay.h"
#include "render/PCRenderVideo.h"
#include "render/PCScatter.h"
#include "render/PCStream.h"
#include "render/PCTextureMgr.h"
#include "render/PCTextureStageState.h"
#include "render/PCVertexShaderState.h"
#include "render/VertexShaderMgr.h"
#include "render/ShadowMgr.h"

namespace
{

// 28 bytes a vertex, copied as they stand into the vertex buffer, so the order and size of the
// fields must match what stream type 9 expects. Positions are already in pixels, and the draws
// here set rhw to 1.
struct ScreenVertex
{
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};

/// Draws four screen vertices (type 9) as two triangles with the shared quad indices.
void DrawScreenQuad(const ScreenVertex (&quad)[4])
{
    GPU_Device* device = g_PCRender.GetDevice();
    PCDynVertexBuffer* vb = g_PCBufferMgr.GetSharedDynamicBuffer(4, sizeof(ScreenVertex), 0x144);
    memcpy(vb->Reserve(4), quad, sizeof(quad));
    g_PCVertexShaderState.Set2DMode();
    g_PCStream.Bind(9, vb, nullptr);
    g_PCVertexShaderState.Commit();
    PCIndexBuffer* quads = g_PCBufferMgr.GetQuadIndexBuffer(1);
    quads->Upload();
    device->SetIndices(quads->m_pst_Buffer);
    // The quad's indices count from 0, so the start of the batch in the shared buffer goes in as
    // the base vertex: with a start of 40, indices 0 to 3 read vertices 40 to 43.
    device->DrawIndexedPrimitive(GPU_PT_TRIANGLELIST, (int32_t)vb->m_ul_BatchStart, 0, 4, 0, 2);
    g_PCTextureStageState.Invalidate();
}

} // namespace

uint32_t PCDRV_l_Init(void* window, void* display)
{
    uint32_t r = g_PCRender.Create(window, display);
    // Without a device no manager is initialised, and the error code goes back unchanged.
    if (r) return r;
    GPU_Device* device = g_PCRender.GetDevice();
    g_PCStream.Init(device);
    g_PCPostFXMgr.Init(device, display);
    g_PCTextureStageState.SetDevice(device);
    g_VertexShaderMgr.Init(device);
    g_PCTextureMgr.Init(device, 500, 150);
    g_PCPixelShaderSet.Init(device);
    g_PCVertexShaderState.SetDevice(device);
    g_PCBufferMgr.SetDevice(device);
    g_PCObjectTargetPass.Init(device);
    g_PCOcclusionQueryMgr.SetDevice(device);
    g_PCDrawRecorder.SetDevice(device);
    g_ShadowMgr.SetDevice(device);
    g_PCRender.SetBackBufferTarget();
    g_PCRender.SetViewport(nullptr, false);
    return 0;
}

uint32_t PCDRV_l_Close()
{
    g_PCPostFXMgr.Shutdown();
    g_PCStream.ReleaseAll();
    g_PCBufferMgr.Close();
    g_PCTextureMgr.Release();
    PCRender_ReleaseVideoDevice();
    g_PCPixelShaderSet.ReleaseAll();
    g_VertexShaderMgr.ReleaseAll();
    g_PCObjectTargetPass.Release();
    g_ShadowMgr.DropFrame();
    g_ShadowMgr.SetDevice(nullptr);
    g_PCOcclusionQueryMgr.ReleaseAll();
    g_PCOcclusionQueryMgr.SetDevice(nullptr);
    g_PCTextureStageState.SetDevice(nullptr);
    g_PCVertexShaderState.SetDevice(nullptr);
    g_PCDrawRecorder.SetDevice(nullptr);
    // Comes last, after the managers above have let go of what they hold on the device.
    g_PCRender.Release();
    return 0;
}

uint32_t PCDRV_l_Clear(uint32_t flags, uint32_t colour)
{
    if (!g_PCRender.IsReady()) return 0;
    // Flags 3 clears colour, depth and stencil in one call; with neither bit set no clear is
    // issued.
    uint32_t f = ((flags & 1) ? (uint32_t)GPU_CLEAR_TARGET : 0u) |
                 ((flags & 2) ? (uint32_t)(GPU_CLEAR_ZBUFFER | GPU_CLEAR_STENCIL) : 0u);
    if (f) g_PCRender.GetDevice()->Clear(f, PCR_SwapRB(colour), 1.0f, 0);
    return 0;
}

void PCDRV_v_Flip()
{
    GPU_Device* device = g_PCRender.GetDevice();
    if (!device) return;
    g_PCTextureStageState.Invalidate();
    // Present is called between two scenes: the finished one is ended first and a new one begun
    // straight after, so draws made after a flip find a scene open.
    device->EndScene();
    device->Present();
    device->BeginScene();
    g_PCRender.CheckLostDevice();
    g_PCBufferMgr.EndFrame();
    g_PCTextureMgr.EndFrame();
    PCDRV_v_ScatterEndFrame();
}

void PCDRV_v_SetTextureBlend(int32_t texture, uint32_t blendFlags, uint32_t colour)
{
    // The top byte of the colour becomes the alpha reference, 0x80FFFFFF giving 128; the other
    // three bytes are not used.
    g_PCTextureStageState.SetBlend(blendFlags, colour >> 24, texture);
}

void PCDRV_v_SetRenderTarget(int32_t slot, uint32_t clear)
{
    if (!g_PCRender.IsReady()) return;
    if (slot == -1)
    {
        g_PCRender.SetBackBufferTarget();
        g_PCRender.SetViewport(nullptr, false);
        return;
    }
    uint32_t size = g_PCTextureMgr.GetShadowSize();
    if (!size) return;
    g_PCTextureMgr.SetShadowRenderTarget((uint32_t)slot);
    // Leaves a border of one texel on each side: a size of 256 gives a 254 by 254 viewport from
    // (1, 1), so drawing stays off rows and columns 0 and 255.
    GPU_Viewport vp = {1, 1, size - 2, size - 2, 0.0f, 1.0f};
    g_PCRender.SetViewport(&vp, false);
    if (clear) g_PCRender.GetDevice()->Clear(GPU_CLEAR_TARGET, 0, 1.0f, 0);
}

uint32_t PCDRV_l_DrawRectangle(float x, float y, float widthFraction, float heightFraction, uint32_t colour,
                              uint32_t blendMode)
{
    if (!g_PCRender.IsReady()) return 0;
    g_PCTextureStageState.SetBlend((blendMode & 0xF) << 16 | 0x200, 0, -1);
    g_PCTextureStageState.Commit(0x800);
    float w = (float)g_PCRender.GetBackBufferWidth(), h = (float)g_PCRender.GetBackBufferHeight();
    // The half pixel puts the edges between pixels, as Direct3D 9 has pixel centres at whole
    // coordinates. On a back buffer 640 wide, x 0 with fraction 1 gives -0.5 to 639.5, which
    // covers pixels 0 to 639.
    float x0 = x - 0.5f, x1 = x + widthFraction * w - 0.5f, y0 = y - 0.5f, y1 = y + heightFraction * h - 0.5f;
    uint32_t c = PCR_SwapRB(colour);
    const ScreenVertex quad[4] = {
        {x0, y0, 0, 1, c, 0, 0}, {x1, y0, 0, 1, c, 1, 0}, {x1, y1, 0, 1, c, 1, 1}, {x0, y1, 0, 1, c, 0, 1}};
    DrawScreenQuad(quad);
    return 0;
}

namespace
{

void DrawRotated(float x0, float y0, float x1, float y1, float uLeft, float vTop, float uRight, float vBottom,
                 uint32_t colour0, uint32_t colour1, uint32_t colour2, uint32_t colour3, float angle,
                 uint32_t blendMode, PCNamedTexture* texture, bool displayColours)
{
    const uint32_t blend = (blendMode & 0xF) << 16 | 0x204;
    if (displayColours)
        g_PCTextureStageState.SetBlend(blend, 0, -1);
    else
        g_PCTextureStageState.SetScreenBlend(blend);
    g_PCTextureStageState.SetTextureObject(texture);
    g_PCTextureStageState.Commit(0x800);
    float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, hx = x1 - cx, hy = y0 - cy;
    float c = cosf(angle), s = sinf(angle);
    const float offsets[4][2] = {{-hx, hy}, {hx, hy}, {hx, -hy}, {-hx, -hy}};
    const float uvs[4][2] = {{uLeft, vTop}, {uRight, vTop}, {uRight, vBottom}, {uLeft, vBottom}};
    const uint32_t colours[4] = {colour0, colour1, colour2, colour3};
    ScreenVertex quad[4];
    for (int i = 0; i < 4; i++)
    {
        float dx = offsets[i][0], dy = offsets[i][1];
        // Each colour channel halved: modulate-2x doubles it back with a texture.
        uint32_t halved = (PCR_SwapRB(colours[i]) >> 1 & 0x007F7F7Fu) | (colours[i] & 0xFF000000u);
        // Turns the corner about the centre, anticlockwise on screen for a positive angle because
        // y grows downwards. For a quad from (0, 0) to (100, 50) and a quarter turn, the first
        // corner's offset (-50, -25) lands at (25, 75).
        quad[i] = {cx + c * dx + s * dy, cy - s * dx + c * dy, 0, 1, halved, uvs[i][0], uvs[i][1]};
    }
    DrawScreenQuad(quad);
}

} // namespace

uint32_t PCDRV_l_DrawRotatedQuad(float x0, float y0, float x1, float y1, float uLeft, float vTop, float uRight,
                                float vBottom, uint32_t colour0, uint32_t colour1, uint32_t colour2, uint32_t colour3,
                                float angle, uint32_t blendMode, PCNamedTexture* texture)
{
    if (!g_PCRender.IsReady()) return 0;
    DrawRotated(x0, y0, x1, y1, uLeft, vTop, uRight, vBottom, colour0, colour1, colour2, colour3, angle, blendMode,
                texture, true);
    return 0;
}

uint32_t PCDRV_l_DrawScreenPicture(float x0, float y0, float x1, float y1, float uLeft, float vTop, float uRight,
                                  float vBottom, PCNamedTexture* texture)
{
    if (!g_PCRender.IsReady()) return 0;
    DrawRotated(x0, y0, x1, y1, uLeft, vTop, uRight, vBottom, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0.0f,
                0, texture, false);
    return 0;
}
