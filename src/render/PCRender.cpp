/*
 * Owns the rendering device through its whole life: creation, capability check, default state,
 * display mode changes, resets and release. Create and ResetDevice follow a similar path: read and
 * log the capabilities, take the back buffer and depth surfaces, mark the renderer ready, then set
 * the default states and gamma. A reset also has the other managers drop their device objects
 * beforehand and rebuild them afterwards. The presentation parameters are the shared record of the
 * current mode, read by device creation, reset, viewport, clears and screenshots. Drawing calls
 * sit between a BeginScene issued here and the EndScene in Release.
 */
#include "render/PCRender.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/VIDeo/VIDEO.h"
#include "pc/InputManagerPC.h"
#include "pc/PCShellHooks.h"
#include "platform/gpu/GPUutil.h"
#include "platform/os/OSfile.h"
#include "render/PCBufferMgr.h"
#include "render/PCD3DError.h"
#include "render/PCObjectTargetPass.h"
#include "render/PCOcclusionQueryMgr.h"
#include "render/PCPixelShader.h"
#include "render/PCPostFXMgr.h"
#include "render/PCRenderLock.h"
#include "render/PCRenderSettings.h"
#include "render/PCRenderVideo.h"
#include "render/PCStream.h"
#include "render/PCTextureMgr.h"
#include "render/PCTextureStageState.h"
#include "render/PCVertexShaderState.h"
#include "render/PCRenderDisplay.h"
#include "render/VertexShaderMgr.h"
#include "render/ShadowMgr.h"
#include "sdk/ERRors/ERRlog.h"

PCRender g_PCRender;

namespace
{

PCR_tdpfn_CreateDevice s_pfn_CreateDevice = &GPU_Device::Create;

const char c_Dashes[] = "  --------------------------------------------------\n";

/// The formats listed in the device information, in their order.
const GPU_Format c_LoggedFormats[] = {GPU_FMT_A8R8G8B8, GPU_FMT_X8R8G8B8, GPU_FMT_R5G6B5, GPU_FMT_A1R5G5B5,
                                      GPU_FMT_X1R5G5B5, GPU_FMT_A4R4G4B4, GPU_FMT_P8,       GPU_FMT_DXT1,
                                      GPU_FMT_DXT3,     GPU_FMT_DXT5};

/// A format is usable for textures when the device makes a small texture of it.
bool SupportsTextureFormat(GPU_Device* device, GPU_Format format)
{
    // The size 4 x 4 is one whole block of the DXT formats, so compressed and plain formats can be
    // tried alike. The texture is released at once; only the answer is kept.
    GPU_Texture* t = nullptr;
    if (device->CreateTexture(4, 4, 1, 0, format, GPU_POOL_SYSTEMMEM, &t) < 0 || !t) return false;
    t->Release();
    return true;
}

/// Adapters whose occlusion queries are not used.
bool IsQueryBlacklisted(uint32_t vendor, uint32_t device)
{
    // The bound is exclusive: device 0x24F is refused and 0x250 is accepted. The ranges for the
    // other vendor include both ends, and vendors not named here are accepted.
    if (vendor == 0x10DE) return device < 0x250;
    if (vendor == 0x1002)
        return (device >= 0x5941 && device <= 0x5964) || (device >= 0x5148 && device <= 0x516D) ||
               (device >= 0x4242 && device <= 0x496F);
    return false;
}

// Option 9 counts only in full screen, where it selects presenting without waiting for the
// vertical blank. A window gets the default interval whatever the option says, and
// ChangeDisplayMode relies on this.
uint32_t PresentationInterval(bool fullScreen)
{
    if (!fullScreen) return GPU_PRESENT_INTERVAL_DEFAULT;
    return PCR_IsVideoOptionOn(9) ? GPU_PRESENT_INTERVAL_IMMEDIATE : GPU_PRESENT_INTERVAL_ONE;
}

// Copied to the vertex buffer with memcpy, and its size is the buffer stride, so the order and
// size of the fields are the layout the device reads.
struct QuadVertex
{
    float x, y, z, rhw;
    uint32_t colour;
};

} // namespace

// Replaces the function that Create calls to make the device; null puts the standard one back. An
// existing device is not touched, so this has to be called before Create to have an effect.
void PCRender::SetDeviceFactory(PCR_tdpfn_CreateDevice factory)
{
    s_pfn_CreateDevice = factory ? factory : &GPU_Device::Create;
}

PCRender::PCRender()
{
    // Zeroed so that capability fields read as 0 until Create has a device to ask.
    memset(&m_st_Caps, 0, sizeof(m_st_Caps));
    m_st_Params.backBufferWidth = 0;
    m_st_Params.backBufferHeight = 0;
    m_st_Params.backBufferFormat = GPU_FMT_A8R8G8B8;
    m_st_Params.windowed = false;
    m_st_Params.autoDepthStencil = true;
    m_st_Params.presentationInterval = GPU_PRESENT_INTERVAL_DEFAULT;
    // Screenshots read the shown frame before the next one starts: frames
    // that read nothing back may be drawn straight into the window.
    m_st_Params.keepShownImage = false;
}

// Returns 0 on success and PCR_E_FAIL otherwise. On success a scene is already open and the
// default states are set, so the caller can draw without calling BeginScene.
uint32_t PCRender::Create(void* window, void*)
{
    m_st_Params.backBufferWidth = PCR_GetScreenWidth();
    m_st_Params.backBufferHeight = PCR_GetScreenHeight();
    m_uc_FullScreen = PCR_IsFullScreen();
    m_st_Params.windowed = !m_uc_FullScreen;
    m_st_Params.presentationInterval = PresentationInterval(m_uc_FullScreen);

    GPU_Device* device = nullptr;
    GPU_Result r = s_pfn_CreateDevice(window, m_st_Params, &device);
    // A call that reports success but gives no device is a failure too, and is logged as
    // GPU_E_FAIL because its own result would read as success.
    if (r < 0 || !device)
    {
        PC_LogD3DError("PCRender::Create", "IDirect3D9::CreateDevice", r < 0 ? r : (GPU_Result)GPU_E_FAIL);
        return PCR_E_FAIL;
    }
    m_pst_Device = device;
    m_pv_Window = window;
    PCRenderLock_SetOwnerThread();
    // The capabilities must be read before the next two calls: the log prints them and CheckCaps
    // decides on occlusion queries from them.
    m_pst_Device->GetCaps(&m_st_Caps);
    LogDeviceInfo();
    if (!CheckCaps())
    {
        Release();
        return PCR_E_FAIL;
    }
    TakeSurfaces();
    // The buffer manager needs the device before the dynamic buffer is made.
    g_PCBufferMgr.SetDevice(m_pst_Device);
    m_pst_DynBuffer = g_PCBufferMgr.GetSharedDynamicBuffer(45000, 36, 0x152);
    PC_gst_InputManager.CenterCursor();
    m_b_Ready = true;
    SetGamma(m_f_Brightness);
    m_pst_Device->BeginScene();
    SetDefaultStates();
    return 0;
}

// Fetches the depth and back buffer surfaces and keeps a reference to each until ReleaseSurfaces.
// Releasing first lets it be called repeatedly without leaking the earlier pair.
void PCRender::TakeSurfaces()
{
    ReleaseSurfaces();
    m_pst_Device->GetDepthStencilSurface(&m_pst_DepthSurface);
    m_pst_Device->GetBackBuffer(&m_pst_BackBuffer);
    GPU_SurfaceDesc desc;
    if (m_pst_BackBuffer && m_pst_BackBuffer->GetDesc(&desc) >= 0)
    {
        // The size the device really gave replaces the requested one, so the full viewport, the
        // clearing quad and screenshots match the real buffer.
        m_st_Params.backBufferWidth = desc.width;
        m_st_Params.backBufferHeight = desc.height;
    }
}

void PCRender::ReleaseSurfaces()
{
    if (m_pst_DepthSurface) m_pst_DepthSurface->Release();
    if (m_pst_BackBuffer) m_pst_BackBuffer->Release();
    m_pst_DepthSurface = m_pst_BackBuffer = nullptr;
}

// Ends the scene and gives up the surfaces before the device they belong to. Pointers are cleared,
// so a second call finds nothing left to release.
void PCRender::Release()
{
    if (m_pst_Device) m_pst_Device->EndScene();
    ReleaseSurfaces();
    if (m_pst_Device) m_pst_Device->Release();
    m_pst_Device = nullptr;
    // Only forgotten, not deleted: the buffer was handed out by g_PCBufferMgr.
    m_pst_DynBuffer = nullptr;
    m_b_Ready = false;
}

// Fails only without a device. Missing or refused occlusion queries just clear the capability bit,
// and the renderer carries on without them.
bool PCRender::CheckCaps()
{
    if (!m_pst_Device) return false;
    bool queries = m_st_Caps.occlusionQueries && !IsQueryBlacklisted(m_st_Caps.vendorId, m_st_Caps.deviceId);
    PCR_SetCapsBits(PCR_CAPS_OCCLUSION, queries);
    return true;
}

// Needs a device and filled capabilities, since the format list is found by creating test
// textures. Both callers run it before TakeSurfaces, so the mode shown is the requested size, not
// the one read back from the buffer.
void PCRender::LogDeviceInfo()
{
    const GPU_Caps& c = m_st_Caps;
    ERR_LogPrintf("Device successfully created\n");
    ERR_LogPrintf("\n");
    ERR_LogPrintf("  Device information\n");
    ERR_LogPrintf(c_Dashes);
    ERR_LogPrintf("  Device   : %s\n", c.description);
    ERR_LogPrintf("  Driver   : %s version %u.%02u.%04u.%04u\n", c.driver, 0u, 0u, 0u, 0u);
    ERR_LogPrintf("  Vendor ID: 0x%x\n", c.vendorId);
    ERR_LogPrintf("  Device ID: 0x%x\n", c.deviceId);
    ERR_LogPrintf("\n");
    ERR_LogPrintf("  Device capabilities\n");
    ERR_LogPrintf(c_Dashes);
    ERR_LogPrintf("  Current mode           : %ux%u [%s] (%s)\n", m_st_Params.backBufferWidth,
                  m_st_Params.backBufferHeight, PC_GetD3DFormatName(m_st_Params.backBufferFormat),
                  m_st_Params.windowed ? "windowed" : "fullscreen");
    ERR_LogPrintf("  Max texture size       : %ux%u\n", c.maxTextureWidth, c.maxTextureHeight);
    ERR_LogPrintf("  MaxSimultaneousTextures: %u\n", c.maxSimultaneousTextures);
    ERR_LogPrintf("  MaxTextureBlendStages  : %u\n", c.maxTextureBlendStages);
    ERR_LogPrintf("  MaxPrimitiveCount      : %u\n", c.maxPrimitiveCount);
    ERR_LogPrintf("  MaxVertexIndex         : %u\n", c.maxVertexIndex);
    ERR_LogPrintf("  MaxStreams             : %u\n", c.maxStreams);
    ERR_LogPrintf("  MaxStreamStride        : %u\n", c.maxStreamStride);
    ERR_LogPrintf("  VertexShaderVersion    : %u.%u\n", c.vertexShaderVersionMajor, c.vertexShaderVersionMinor);
    ERR_LogPrintf("  MaxVertexShaderConst   : %u\n", c.maxVertexShaderConst);
    ERR_LogPrintf("  PixelShaderVersion     : %u.%u\n", c.pixelShaderVersionMajor, c.pixelShaderVersionMinor);
    ERR_LogPrintf("\n");
    ERR_LogPrintf("  Texture formats\n");
    ERR_LogPrintf(c_Dashes);
    for (GPU_Format f : c_LoggedFormats)
        ERR_LogPrintf("  %-15s: %s\n", PC_GetD3DFormatName(f), SupportsTextureFormat(m_pst_Device, f) ? "Yes" : "No");
    ERR_LogPrintf("\n");
}

// Puts the device into the state that drawing code starts from, after creation and after each
// successful reset. It needs the surfaces from TakeSurfaces, because it also selects the back
// buffer and a viewport of its full size.
void PCRender::SetDefaultStates()
{
    GPU_Device* d = m_pst_Device;
    if (!d) return;
    d->SetRenderState(GPU_RS_LIGHTING, 0);
    d->SetRenderState(GPU_RS_DITHERENABLE, 1);
    d->SetRenderState(GPU_RS_ZFUNC, GPU_CMP_LESSEQUAL);
    // Render states take 32-bit integers, so float values are passed as their bit pattern; a plain
    // conversion would turn 1.0 into the integer 1, which read as a float is almost zero.
    d->SetRenderState(GPU_RS_SLOPESCALEDEPTHBIAS, GPU_FloatBits(0.0f));
    d->SetRenderState(GPU_RS_DEPTHBIAS, GPU_FloatBits(0.0f));
    d->SetRenderState(GPU_RS_FOGSTART, GPU_FloatBits(0.0f));
    d->SetRenderState(GPU_RS_FOGEND, GPU_FloatBits(1.0f));
    // With the capability bit set, table fog is turned off so that fog computed per vertex
    // applies; otherwise the device computes linear fog between the start and end set above.
    d->SetRenderState(GPU_RS_FOGTABLEMODE, (PCR_GetCaps() & PCR_CAPS_FORCEVSFOG) ? GPU_FOG_NONE : GPU_FOG_LINEAR);
    d->SetRenderState(GPU_RS_CULLMODE, GPU_CULL_NONE);
    d->SetSamplerState(0, GPU_SAMP_MIPFILTER, GPU_TEXF_NONE);
    d->SetTextureStageState(0, GPU_TSS_COLORARG1, GPU_TA_TEXTURE);
    d->SetTextureStageState(0, GPU_TSS_COLORARG2, GPU_TA_DIFFUSE);
    // Texture times vertex colour times two: a vertex colour of about 128 leaves the texture
    // unchanged, and brighter values can lighten it. Alpha below uses the plain product, so there
    // 255 is the neutral value.
    d->SetTextureStageState(0, GPU_TSS_COLOROP, GPU_TOP_MODULATE2X);
    // Disabling stage 1 ends the texture stage chain, so stage 0 alone makes the result.
    d->SetTextureStageState(1, GPU_TSS_COLOROP, GPU_TOP_DISABLE);
    d->SetTextureStageState(0, GPU_TSS_ALPHAARG1, GPU_TA_TEXTURE);
    d->SetTextureStageState(0, GPU_TSS_ALPHAARG2, GPU_TA_DIFFUSE);
    d->SetTextureStageState(0, GPU_TSS_ALPHAOP, GPU_TOP_MODULATE);
    const float c16[4] = {0.0f, 1.0f, 0.5f, 2.0f};
    d->SetVertexShaderConstantF(16, c16, 1);
    // Registers 12 to 15 receive an identity matrix, four registers of four floats each.
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    d->SetVertexShaderConstantF(12, identity, 4);
    SetBackBufferTarget();
    GPU_Viewport full = {0, 0, m_st_Params.backBufferWidth, m_st_Params.backBufferHeight, 0.0f, 1.0f};
    SetViewport(&full, true);
    d->SetRenderState(GPU_RS_POINTSPRITEENABLE, 1);
    d->SetRenderState(GPU_RS_POINTSIZE_MIN, GPU_FloatBits(0.0f));
    d->SetRenderState(GPU_RS_POINTSIZE_MAX, GPU_FloatBits(100.0f));
}

void PCRender::SetBackBufferTarget()
{
    if (!m_pst_Device) return;
    m_pst_Device->SetDepthStencilSurface(m_pst_DepthSurface);
    m_pst_Device->SetRenderTarget(0, m_pst_BackBuffer);
}

// A viewport passed with store false is temporary: a later call with null brings back the last
// stored one. Storing works even without a device, while store has no effect when the viewport is
// null.
void PCRender::SetViewport(const GPU_Viewport* viewport, bool store)
{
    if (viewport && store) m_st_Viewport = *viewport;
    if (m_pst_Device) m_pst_Device->SetViewport(viewport ? *viewport : m_st_Viewport);
}

// Has every manager let go of its device objects ahead of a reset, as Direct3D 9 refuses to reset
// while default-pool resources are still alive. A new owner of such resources must be added here
// and given a matching step in RestoreDeviceObjects.
void PCRender::ReleaseDeviceObjects()
{
    g_PCBufferMgr.ReleaseDevice();
    g_PCPostFXMgr.ReleaseDevice();
    g_PCStream.ReleaseAll();
    g_VertexShaderMgr.ReleaseAll();
    g_PCPixelShaderSet.ReleaseAll();
    g_PCObjectTargetPass.Release();
    g_ShadowMgr.DropFrame();
    g_PCOcclusionQueryMgr.ReleaseAll();
    g_PCTextureMgr.ReleaseForReset();
    PCRender_ReleaseVideoDevice();
}

// Counterpart of ReleaseDeviceObjects, run only after a successful reset. Video is not brought
// back here; ResetDevice does that later, once the default states are set.
void PCRender::RestoreDeviceObjects()
{
    g_PCStream.Init(m_pst_Device);
    g_VertexShaderMgr.Init(m_pst_Device);
    g_PCPixelShaderSet.Init(m_pst_Device);
    g_PCTextureMgr.RestoreAfterReset();
    g_PCVertexShaderState.SetDevice(m_pst_Device);
    g_PCObjectTargetPass.Init(m_pst_Device);
    g_PCOcclusionQueryMgr.SetDevice(m_pst_Device);
    g_ShadowMgr.SetDevice(m_pst_Device);
    g_PCBufferMgr.RestoreDevice();
    g_PCPostFXMgr.RestoreDevice();
}

// Resets with the current m_st_Params, so a caller that wants another mode changes them first. It
// opens no scene; both callers do that afterwards.
void PCRender::ResetDevice()
{
    if (!m_pst_Device) return;
    // Cleared first so that drawing which checks readiness is skipped while objects are gone.
    m_b_Ready = false;
    ReleaseSurfaces();
    ReleaseDeviceObjects();
    GPU_Result r = m_pst_Device->Reset(m_st_Params);
    // On failure the device is kept but stays not ready and the managers are not restored.
    // CheckLostDevice can try again when the device next reports that it may be reset.
    if (r < 0)
    {
        PC_LogD3DError("PCRender::ResetDevice", "IDirect3DDevice9::Reset", r);
        return;
    }
    m_pst_Device->GetCaps(&m_st_Caps);
    LogDeviceInfo();
    if (!CheckCaps())
    {
        Release();
        return;
    }
    TakeSurfaces();
    RestoreDeviceObjects();
    m_b_Ready = true;
    SetDefaultStates();
    SetGamma(m_f_Brightness);
    PC_gst_InputManager.CenterCursor();
    VIDEO_RestoreAfterReset();
    ERR_LogPrintf("\nDevice reset succeeded\n\n");
}

// Acts only when the device says it can be reset now; one that is still lost gives false and is
// left for a later call. True means that a reset was attempted, not that it succeeded.
bool PCRender::CheckLostDevice()
{
    if (!m_pst_Device) return false;
    if (m_pst_Device->TestCooperativeLevel() != GPU_E_DEVICENOTRESET) return false;
    ResetDevice();
    m_pst_Device->BeginScene();
    return true;
}

// Compares the settings with the mode in use and resets only on a difference, returning 0 at once
// when nothing changed.
GPU_Result PCRender::ChangeDisplayMode()
{
    if (!m_pst_Device) return 0;
    uint32_t interval = m_st_Params.presentationInterval;
    bool vsyncOff = PCR_IsVideoOptionOn(9);
    // Only the two full-screen intervals are compared. In a window the interval is the default
    // one, so toggling option 9 there causes no reset.
    bool vsyncChange = (interval == GPU_PRESENT_INTERVAL_ONE && vsyncOff) ||
                       (interval == GPU_PRESENT_INTERVAL_IMMEDIATE && !vsyncOff);
    bool fullScreen = PCR_IsFullScreen();
    uint32_t width = PCR_GetScreenWidth(), height = PCR_GetScreenHeight(), depth = PCR_GetColourDepth();
    if (fullScreen == (m_uc_FullScreen != 0) && depth == m_ul_ColourDepth && width == m_st_Params.backBufferWidth &&
        height == m_st_Params.backBufferHeight && !vsyncChange)
        return 0;
    // The new mode has to be stored before ResetDevice, which passes these parameters to the
    // device.
    m_uc_FullScreen = fullScreen;
    m_st_Params.backBufferWidth = width;
    m_st_Params.backBufferHeight = height;
    m_st_Params.windowed = !fullScreen;
    m_st_Params.presentationInterval = PresentationInterval(fullScreen);
    m_ul_ColourDepth = depth;
    m_st_Params.backBufferFormat = depth == 16 ? GPU_FMT_R5G6B5 : GPU_FMT_A8R8G8B8;
    ResetDevice();
    // ResetDevice can end in Release, which clears the device pointer.
    if (!m_pst_Device) return GPU_E_FAIL;
    GPU_Viewport full = {0, 0, width, height, 0.0f, 1.0f};
    SetViewport(&full, true);
    return m_pst_Device->BeginScene();
}

// Draws vertices already written to the shared dynamic buffer. They are uploaded first, and
// drawing starts at the current batch rather than at the start of the buffer. The count is in
// primitives, not vertices.
void PCRender::DrawDynamic(GPU_PrimitiveType type, uint32_t primitives)
{
    if (!IsReady() || !m_pst_DynBuffer) return;
    m_pst_DynBuffer->Upload();
    m_pst_Device->SetStreamSource(0, m_pst_DynBuffer->m_pst_Buffer, 0, m_pst_DynBuffer->m_ul_Stride);
    m_pst_Device->DrawPrimitive(type, m_pst_DynBuffer->m_ul_BatchStart, primitives);
}

// Flag 1 selects colour, 4 alpha and 2 depth with stencil. The device clear writes colour and
// alpha together, so it serves only when both are asked for; one alone is written by a full-screen
// quad. Flags 7 need just the device clear, while flags 6 clear depth and stencil by the device
// and then alpha by the quad.
void PCRender::ClearChannels(uint32_t flags, uint32_t colour, float depth, float stencil)
{
    if (!IsReady()) return;
    uint32_t clear = ((flags & 5) == 5 ? (uint32_t)GPU_CLEAR_TARGET : 0u) |
                     ((flags & 2) ? (uint32_t)(GPU_CLEAR_ZBUFFER | GPU_CLEAR_STENCIL) : 0u);
    if (clear) m_pst_Device->Clear(clear, PCR_SwapRB(colour), depth, (uint32_t)stencil);

    bool colourOnly = (flags & 1) && !(flags & 4), alphaOnly = (flags & 4) && !(flags & 1);
    if (!colourOnly && !alphaOnly) return;
    // Clearing alpha that is 0 everywhere already would change nothing (the
    // frame's clear left it 0 and no surface has written alpha since).
    if (alphaOnly && !(colour >> 24) && m_pst_Device->IsTargetAlphaZero())
    {
        // The quad path also ends with selection 0, so callers find the same pixel shader selected
        // whether or not the quad was drawn.
        g_PCPixelShaderSet.Select(0);
        return;
    }
    float c7[4];
    if (colourOnly)
    {
        g_PCTextureStageState.SetBlend(0, 0, -1);
        // Red from the low byte, as the device clear shows the same colour word.
        c7[0] = (float)(colour & 0xFF) / 255.0f;
        c7[1] = (float)(colour >> 8 & 0xFF) / 255.0f;
        c7[2] = (float)(colour >> 16 & 0xFF) / 255.0f;
        c7[3] = 0.0f;
    }
    else
    {
        g_PCTextureStageState.SetBlend(0x60, 0, -1);
        c7[0] = 0.0f;
        c7[1] = 1.0f;
        c7[2] = 0.0f;
        c7[3] = (float)(colour >> 24) / 255.0f;
    }
    g_PCPixelShaderSet.Select(8);
    // The quad's vertex colours are all 0; the value to write reaches the shader through this
    // constant.
    m_pst_Device->SetPixelShaderConstantF(7, c7, 1);

    // The quad spans the whole back buffer in pixels, with corners in the order top left, top
    // right, bottom right, bottom left, as the shared quad indices need.
    float w = (float)m_st_Params.backBufferWidth, h = (float)m_st_Params.backBufferHeight;
    PCDynVertexBuffer* vb = g_PCBufferMgr.GetSharedDynamicBuffer(4, sizeof(QuadVertex), 0x44);
    QuadVertex* v = (QuadVertex*)vb->Reserve(4);
    const QuadVertex quad[4] = {{0, 0, 0, 1, 0}, {w, 0, 0, 1, 0}, {w, h, 0, 1, 0}, {0, h, 0, 1, 0}};
    memcpy(v, quad, sizeof(quad));
    g_PCStream.Bind(8, vb, nullptr);
    // Pending vertex shader and texture stage state must be sent to the device before the draw
    // call, or the quad would be drawn with earlier settings.
    g_PCVertexShaderState.Commit();
    g_PCTextureStageState.Commit(0x800);
    PCIndexBuffer* quads = g_PCBufferMgr.GetQuadIndexBuffer(1);
    quads->Upload();
    m_pst_Device->SetIndices(quads->m_pst_Buffer);
    // The batch start is the base vertex added to each index, so the same indices 0 to 3 fit
    // wherever Reserve placed the four vertices.
    m_pst_Device->DrawIndexedPrimitive(GPU_PT_TRIANGLELIST, (int32_t)vb->m_ul_BatchStart, 0, 4, 0, 2);
    g_PCPixelShaderSet.Select(0);
}

// Without the full-screen gamma capability or a device nothing changes, not even the stored
// brightness. Otherwise the value is clamped to 0..1 and remembered, so ResetDevice can apply it
// again.
void PCRender::SetGamma(float value)
{
    if (!(PCR_GetCaps() & PCR_CAPS_FULLSCREENGAMMA) || !m_pst_Device) return;
    float v = value >= 1.0f ? 1.0f : value <= 0.0f ? 0.0f : value;
    GPU_GammaRamp ramp;
    // At 0 the gain is 255 and the last entry is 255 * 255 = 65025, nearly a straight full ramp.
    // At 1 the gain is about 420.4, so entries from 156 upwards reach the limit.
    float gain = 255.0f * expf(v / 2.0f);
    for (uint32_t i = 0; i < 256; i++)
    {
        float e = (float)i * gain;
        // Limited before the conversion, because a float above 65535 does not fit in 16 bits and
        // converting it is undefined.
        uint16_t entry = e >= 65535.0f ? 65535 : (uint16_t)e;
        ramp.red[i] = ramp.green[i] = ramp.blue[i] = entry;
    }
    m_pst_Device->SetGammaRamp(ramp);
    m_f_Brightness = v;
}

// Saves the image being shown, read from the front buffer into a temporary surface that is
// released on each path after its creation.
void PCRender::SaveBackBufferToFile()
{
    if (!m_pst_Device) return;
    uint32_t w = m_st_Params.backBufferWidth, h = m_st_Params.backBufferHeight;
    GPU_Surface* surface = nullptr;
    GPU_Result r = m_pst_Device->CreateOffscreenPlainSurface(w, h, GPU_FMT_A8R8G8B8, &surface);
    if (r < 0 || !surface)
    {
        PC_LogD3DError("PCRender::SaveBackBufferToFile", "CreateOffscreenPlainSurface", r < 0 ? r : (GPU_Result)GPU_E_FAIL);
        return;
    }
    r = m_pst_Device->GetFrontBufferData(surface);
    if (r < 0)
    {
        PC_LogD3DError("PCRender::SaveBackBufferToFile", "GetFrontBufferData", r);
        surface->Release();
        return;
    }
    GPU_Rect rect = {0, 0, (int32_t)w, (int32_t)h};
    char name[1024];
    // Takes the first unused number from 0000 to 0999, so existing screenshots are not
    // overwritten. If all 1000 names are taken, the loop ends without writing a file.
    for (uint32_t n = 0; n < 1000; n++)
    {
        snprintf(name, sizeof(name), "%s\\Screenshot%04u.BMP", PC_HookCurrentDir(), n);
        if (OS_FileExists(name)) continue;
        GPU_SaveSurfaceToFile(name, surface, &rect);
        break;
    }
    surface->Release();
}
