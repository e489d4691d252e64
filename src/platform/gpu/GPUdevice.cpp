// The graphics device over OpenGL 3.3 core.
//
// Conventions. The renderer's images have their first row at the top, depth
// runs 0..1 and a pixel's centre sits on integer coordinates. The device
// keeps that memory order on the GL side: every render target (the back
// buffer included) is an off-screen texture whose GL row 0 holds the top row.
// Translated vertex programs flip y, map depth to -1..1 and move by half a
// pixel; screen-space vertices are mapped from render-target pixels. Present
// draws the back buffer to the window upside down (through the gamma ramp);
// the shown image stays readable for screenshots. When the caller does not
// need it kept past the next change (keepShownImage off), a frame that reads
// nothing of the back buffer is drawn straight into the window (rows bottom
// first, vertex programs leave y unflipped) and nothing is copied; a read of
// the back buffer copies it into its texture and drawing goes on there.
//
// Threads. Every call takes the device lock; the GL context is made current
// on the calling thread when it is free. A thread that stops drawing calls
// ReleaseThread; a caller on another thread waits until then.
//
// State. Render, stage and sampler states are stored as given and turned
// into GL state just before a draw; the program of a draw is chosen from the
// vertex shader (or the screen-space program), and the pixel shader (or the
// stage setup), and cached.

#include "platform/gpu/GPUdeviceImpl.h"
#include "platform/gpu/GPUformat.h"
#include "platform/window/WINwindow.h"

#include <atomic>
#include <cstring>
#include <utility>

#ifdef KOO_ASAN
#include <dlfcn.h>
#include <link.h>
#endif

#include "sdk/ERRors/ERRlog.h"

namespace
{
std::atomic<bool> s_RasterDiscard{false};

void ColourToVec(uint32_t argb, float* out)
{
    out[0] = (float)((argb >> 16) & 255) / 255.0f;
    out[1] = (float)((argb >> 8) & 255) / 255.0f;
    out[2] = (float)(argb & 255) / 255.0f;
    out[3] = (float)(argb >> 24) / 255.0f;
}

const char* const c_PresentVS = "#version 330 core\n"
                                "out vec2 uv;\n"
                                "void main() {\n"
                                "    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);\n"
                                "    uv = vec2(p.x * 0.5 + 0.5, 0.5 - p.y * 0.5);\n"
                                "    gl_Position = vec4(p, 0.0, 1.0);\n"
                                "}\n";
const char* const c_PresentFS = "#version 330 core\n"
                                "in vec2 uv;\nout vec4 colour;\n"
                                "uniform sampler2D image;\nuniform sampler2D ramp;\n"
                                "void main() {\n"
                                "    vec3 c = texture(image, uv).rgb;\n"
                                "    vec3 i = floor(c * 255.0 + 0.5) / 255.0 * (255.0 / 256.0) + 0.5 / 256.0;\n"
                                "    colour = vec4(texture(ramp, vec2(i.r, 0.5)).r, texture(ramp, vec2(i.g, 0.5)).g,\n"
                                "                  texture(ramp, vec2(i.b, 0.5)).b, 1.0);\n"
                                "}\n";
} // namespace

// ---------------------------------------------------------------------------
// Lock and context.

GPU_DeviceImpl::Guard::Guard(GPU_DeviceImpl* pDevice) : m_Device(pDevice)
{
    GPU_DeviceImpl& d = *pDevice;
    std::unique_lock<std::recursive_mutex> lock(d.m_Mutex);
    std::thread::id me = std::this_thread::get_id();
    d.m_ContextFree.wait(lock, [&] { return d.m_Owner == std::thread::id() || d.m_Owner == me; });
    if (d.m_Owner != me)
    {
        SDL_GL_MakeCurrent(d.m_Window, d.m_Context);
        d.m_Owner = me;
    }
    d.m_LockDepth++;
    lock.release();
}

GPU_DeviceImpl::Guard::~Guard()
{
    m_Device->m_LockDepth--;
    m_Device->m_Mutex.unlock();
}

void GPU_DeviceImpl::ReleaseThread()
{
    std::unique_lock<std::recursive_mutex> lock(m_Mutex);
    if (m_Owner != std::this_thread::get_id() || m_LockDepth > 0)
        return;
    glFinish();
    SDL_GL_MakeCurrent(m_Window, nullptr);
    // A thread the windowing library did not start keeps its per-thread data
    // (the current context) until told: free it, the thread may end now.
    if (m_Owner != m_Creator)
        SDL_TLSCleanup();
    m_Owner = std::thread::id();
    m_ContextFree.notify_all();
}

// ---------------------------------------------------------------------------
// Creation.

GPU_Result GPU_Device::Create(void* window, const GPU_PresentParams& params, GPU_Device** ppDevice)
{
    *ppDevice = nullptr;
    auto* device = new GPU_DeviceImpl();
    GPU_Result hr = device->Init(window, params);
    if (hr != GPU_OK)
    {
        device->Release();
        return hr;
    }
    *ppDevice = device;
    return GPU_OK;
}

#ifdef KOO_ASAN
namespace
{
// The system's GL driver keeps allocations of its own and is unloaded when
// the last context goes; the leak check could then no longer name it (and so
// not tell it from ours). Sanitizer builds keep the driver loaded to the end.
int PinDriver(struct dl_phdr_info* info, size_t, void*)
{
    if (info->dlpi_name && std::strstr(info->dlpi_name, "_dri.so"))
        dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}
}  // namespace
#endif

GPU_Result GPU_DeviceImpl::Init(void* window, const GPU_PresentParams& params)
{
    // Without a display server the device draws off screen.
    if (!WIN_StartVideo(true))
    {
        ERR_DebugPrintf("GPU: no video: %s\n", SDL_GetError());
        return GPU_E_FAIL;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    m_Window = (SDL_Window*)window;
    {
        // The context's buffers follow the request standing when it is made:
        // the back buffer's, so that frames can be drawn in the window directly.
        WIN_DrawBufferRequest buffers;
        if (!m_Window)
        {
            int w = params.backBufferWidth ? (int)params.backBufferWidth : 640;
            int h = params.backBufferHeight ? (int)params.backBufferHeight : 480;
            m_Window = SDL_CreateWindow("", 0, 0, w, h, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
            m_OwnWindow = m_Window != nullptr;
        }
        m_Context = m_Window ? SDL_GL_CreateContext(m_Window) : nullptr;
    }
    // A display without such buffers still gives a context: frames then go
    // through the back texture.
    if (!m_Context && m_Window) m_Context = SDL_GL_CreateContext(m_Window);
    if (!m_Context)
    {
        ERR_DebugPrintf("GPU: no GL 3.3 context: %s\n", SDL_GetError());
        return GPU_E_FAIL;
    }
#ifdef KOO_ASAN
    dl_iterate_phdr(&PinDriver, nullptr);
#endif
    m_Owner = m_Creator = std::this_thread::get_id();
    Guard guard(this);
    glGenVertexArrays(1, &m_Vao);
    glBindVertexArray(m_Vao);
    glGenBuffers(1, &m_VSUbo);
    glGenBuffers(1, &m_VSUboSpare);
    glGenBuffers(1, &m_PSUbo);
    glGenBuffers(1, &m_UserVbo);
    glGenFramebuffers(1, &m_DrawFbo);
    glGenFramebuffers(1, &m_FrontFbo);
    glGenFramebuffers(1, &scratchFbo);
    glGenSamplers(GPU_MAX_STAGES, m_Samplers);
    glEnable(GL_PROGRAM_POINT_SIZE);
    glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, GL_LOWER_LEFT);
    for (int i = 0; i < 256; i++)
        m_Gamma.red[i] = m_Gamma.green[i] = m_Gamma.blue[i] = (uint16_t)(i * 257);
    glGenTextures(1, &m_GammaTex);
    SetGammaRamp(m_Gamma);
    m_PresentProgram = LinkProgram(c_PresentVS, c_PresentFS);
    glUseProgram(m_PresentProgram);
    glUniform1i(glGetUniformLocation(m_PresentProgram, "image"), GPU_UNIT_SCRATCH);
    glUniform1i(glGetUniformLocation(m_PresentProgram, "ramp"), GPU_UNIT_RAMP);
    m_Params = params;
    return CreateTargets();
}

GPU_DeviceImpl::~GPU_DeviceImpl()
{
    if (m_Context)
    {
        {
            Guard guard(this);
            ReleaseTargets();
            for (auto& p : m_Programs)
                glDeleteProgram(p.second);
            glDeleteProgram(m_PresentProgram);
            for (GLsync fence : m_FrameFence)
                if (fence)
                    glDeleteSync(fence);
            glDeleteTextures(1, &m_GammaTex);
            glDeleteSamplers(GPU_MAX_STAGES, m_Samplers);
            GLuint fbos[] = {m_DrawFbo, m_FrontFbo, scratchFbo};
            glDeleteFramebuffers(3, fbos);
            GLuint bufs[] = {m_VSUbo, m_VSUboSpare, m_PSUbo, m_UserVbo};
            glDeleteBuffers(4, bufs);
            glDeleteVertexArrays(1, &m_Vao);
        }
        SDL_GL_MakeCurrent(m_Window, nullptr);
        SDL_GL_DeleteContext(m_Context);
    }
    if (m_OwnWindow)
        SDL_DestroyWindow(m_Window);
}

GPU_Result GPU_DeviceImpl::CreateTargets()
{
    uint32_t w = m_Params.backBufferWidth, h = m_Params.backBufferHeight;
    if (!w || !h)
    {
        int ww = 0, wh = 0;
        SDL_GL_GetDrawableSize(m_Window, &ww, &wh);
        w = (uint32_t)(ww > 0 ? ww : 1);
        h = (uint32_t)(wh > 0 ? wh : 1);
        m_Params.backBufferWidth = w;
        m_Params.backBufferHeight = h;
    }
    m_BackTexture = new GPU_TextureImpl(this, w, h, 1, GPU_USAGE_RENDERTARGET, m_Params.backBufferFormat, GPU_POOL_DEFAULT);
    m_BackAlphaZero = false;
    m_FrontInBack = false;
    m_FrontTexture = new GPU_TextureImpl(this, w, h, 1, GPU_USAGE_RENDERTARGET, GPU_FMT_A8R8G8B8, GPU_POOL_DEFAULT);
    GPU_Surface* s = nullptr;
    m_BackTexture->GetSurfaceLevel(0, &s);
    m_BackBuffer = (GPU_SurfaceImpl*)s;
    if (m_Params.autoDepthStencil)
        m_AutoDepth = new GPU_SurfaceImpl(this, GPU_SurfaceKind::Depth, w, h, GPU_FMT_D24S8);
    SetRenderTarget(0, m_BackBuffer);
    SetDepthStencilSurface(m_AutoDepth);
    SetDefaultStates();
    return GPU_OK;
}

void GPU_DeviceImpl::ReleaseTargets()
{
    SetRenderTarget(0, nullptr);
    SetDepthStencilSurface(nullptr);
    m_InWindow = m_FrontGone = false;
    for (GPU_Resource* r : {(GPU_Resource*)m_BackBuffer, (GPU_Resource*)m_AutoDepth, (GPU_Resource*)m_BackTexture,
                            (GPU_Resource*)m_FrontTexture})
        if (r)
            r->Release();
    m_BackBuffer = m_AutoDepth = nullptr;
    m_BackTexture = m_FrontTexture = nullptr;
    for (uint32_t i = 0; i < GPU_MAX_STAGES; i++)
        SetTexture(i, nullptr);
    SetVertexDeclaration(nullptr);
    SetVertexShader(nullptr);
    SetPixelShader(nullptr);
    SetIndices(nullptr);
    for (uint32_t i = 0; i < GPU_MAX_STREAMS; i++)
        SetStreamSource(i, nullptr, 0, 0);
}

void GPU_DeviceImpl::SetDefaultStates()
{
    static const uint32_t one = GPU_FloatBits(1.0f), zero = GPU_FloatBits(0.0f);
    const uint32_t defaults[GPU_RS_COUNT] = {
        1, GPU_FILL_SOLID, 1, 0, GPU_BLEND_ONE, GPU_BLEND_ZERO, GPU_CULL_CCW, GPU_CMP_LESSEQUAL, 0, GPU_CMP_ALWAYS,
        0, 0, 0, 0, GPU_FOG_NONE, zero, one, 0xFFFFFFFFu, 1, one, one, GPU_FloatBits(64.0f), 0, 0xF, GPU_BLENDOP_ADD,
        zero, zero};
    memcpy(m_RS, defaults, sizeof m_RS);
    for (uint32_t i = 0; i < GPU_MAX_STAGES; i++)
    {
        uint32_t* s = m_Stages.state[i];
        s[GPU_TSS_COLOROP] = i == 0 ? GPU_TOP_MODULATE : GPU_TOP_DISABLE;
        s[GPU_TSS_ALPHAOP] = i == 0 ? GPU_TOP_SELECTARG1 : GPU_TOP_DISABLE;
        s[GPU_TSS_COLORARG1] = s[GPU_TSS_ALPHAARG1] = GPU_TA_TEXTURE;
        s[GPU_TSS_COLORARG2] = s[GPU_TSS_ALPHAARG2] = GPU_TA_CURRENT;
        s[GPU_TSS_COLORARG0] = s[GPU_TSS_ALPHAARG0] = GPU_TA_CURRENT;
        s[GPU_TSS_TEXCOORDINDEX] = i;
        s[GPU_TSS_TEXTURETRANSFORMFLAGS] = GPU_TTFF_DISABLE;
        uint32_t samp[GPU_SAMP_COUNT] = {GPU_TADDRESS_WRAP, GPU_TADDRESS_WRAP, 0, GPU_TEXF_POINT, GPU_TEXF_POINT, GPU_TEXF_NONE};
        memcpy(m_Samp[i], samp, sizeof samp);
        m_SamplerDirty[i] = true;
    }
    m_Viewport = {0, 0, m_Params.backBufferWidth, m_Params.backBufferHeight, 0.0f, 1.0f};
    m_VSDirty = m_PSDirty = m_ProgramDirty = m_RasterDirty = m_FboDirty = m_AttribsDirty = true;
    m_AttribArrays = 0xFFFFu;
    m_GenericWhite = -1;
}

GPU_Result GPU_DeviceImpl::GetCaps(GPU_Caps* pCaps)
{
    Guard guard(this);
    *pCaps = GPU_Caps{};
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    GLfloat points[2] = {1, 1};
    glGetFloatv(GL_POINT_SIZE_RANGE, points);
    pCaps->maxTextureWidth = pCaps->maxTextureHeight = (uint32_t)size;
    pCaps->maxSimultaneousTextures = pCaps->maxTextureBlendStages = GPU_MAX_STAGES;
    pCaps->maxPrimitiveCount = 0xFFFFF;
    pCaps->maxVertexIndex = 0xFFFF;
    pCaps->maxStreams = GPU_MAX_STREAMS;
    pCaps->maxStreamStride = 255;
    pCaps->vertexShaderVersionMajor = pCaps->vertexShaderVersionMinor = 1;
    pCaps->maxVertexShaderConst = GPU_VS_CONSTANTS;
    pCaps->pixelShaderVersionMajor = pCaps->pixelShaderVersionMinor = 1;
    pCaps->maxPointSize = points[1];
    pCaps->occlusionQueries = true;
    pCaps->depthBias = true;
    snprintf(pCaps->description, sizeof pCaps->description, "%s", (const char*)glGetString(GL_RENDERER));
    snprintf(pCaps->driver, sizeof pCaps->driver, "%s", (const char*)glGetString(GL_VERSION));
    return GPU_OK;
}

GPU_Result GPU_DeviceImpl::TestCooperativeLevel()
{
    Guard guard(this);
    return m_Lost ? GPU_E_DEVICENOTRESET : GPU_OK;
}

void GPU_DeviceImpl::MarkLost()
{
    Guard guard(this);
    m_Lost = true;
}

GPU_Result GPU_DeviceImpl::Reset(const GPU_PresentParams& params)
{
    Guard guard(this);
    ReleaseTargets();
    m_Params = params;
    if (!m_Params.backBufferWidth && m_OwnWindow)
        m_Params.backBufferWidth = 640, m_Params.backBufferHeight = 480;
    m_Lost = false;
    FitWindow();
    return CreateTargets();
}

void GPU_DeviceImpl::FitWindow()
{
    const int w = (int)m_Params.backBufferWidth, h = (int)m_Params.backBufferHeight;
    if (!m_Window || w <= 0 || h <= 0)
        return;
    const bool bordered = (SDL_GetWindowFlags(m_Window) & SDL_WINDOW_BORDERLESS) == 0;
    if (bordered != m_Params.windowed)
        SDL_SetWindowBordered(m_Window, m_Params.windowed ? SDL_TRUE : SDL_FALSE);
    int ww = 0, wh = 0;
    SDL_GetWindowSize(m_Window, &ww, &wh);
    if (ww == w && wh == h)
        return;
    SDL_SetWindowSize(m_Window, w, h);
    if (!m_Params.windowed)
        SDL_SetWindowPosition(m_Window, 0, 0);
}

// ---------------------------------------------------------------------------
// Presentation and gamma.

void GPU_DeviceImpl::PresentToWindow()
{
    int ww = 0, wh = 0;
    SDL_GL_GetDrawableSize(m_Window, &ww, &wh);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    if (m_GammaIdentity)
    {
        // A ramp that gives every 8-bit level back unchanged: a flipped copy
        // shows the same pixels as the ramp lookups (the back buffer is still
        // attached to the read framebuffer by Present).
        GLint w = (GLint)m_Params.backBufferWidth, h = (GLint)m_Params.backBufferHeight;
        glBlitFramebuffer(0, 0, w, h, 0, wh, ww, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        m_FboDirty = true;
        return;
    }
    glViewport(0, 0, ww, wh);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glUseProgram(m_PresentProgram);
    GPU_BindOwnTexture(GPU_UNIT_SCRATCH, m_BackTexture->tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    GPU_BindOwnTexture(GPU_UNIT_RAMP, m_GammaTex);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    m_ProgramDirty = m_RasterDirty = m_FboDirty = true;
}

void GPU_DeviceImpl::EndFrame()
{
    if (m_FrameFence[0])
        glDeleteSync(m_FrameFence[0]);
    for (int i = 1; i < kFrameFences; i++)
    {
        m_FrameFence[i - 1] = m_FrameFence[i];
        m_FenceFrame[i - 1] = m_FenceFrame[i];
    }
    m_FrameFence[kFrameFences - 1] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    m_FenceFrame[kFrameFences - 1] = m_Frame++;
}

bool GPU_DeviceImpl::FrameFinished(uint64_t frame)
{
    if (frame == 0)
        return true;
    // Fences pass in order: the first fence at or after the frame answers
    // for it (a frame whose own fence was dropped has later ones).
    for (int i = 0; i < kFrameFences; i++)
        if (m_FrameFence[i] && m_FenceFrame[i] >= frame)
        {
            const GLenum status = glClientWaitSync(m_FrameFence[i], 0, 0);
            return status == GL_ALREADY_SIGNALED || status == GL_CONDITION_SATISFIED;
        }
    return false;
}

void GPU_DeviceImpl::KeepFrontImage(bool wholeOverwrite)
{
    if (!m_FrontInBack)
        return;
    m_FrontInBack = false;
    if (m_InWindow || !m_Params.keepShownImage)
    {
        m_FrontGone = true;
        return;
    }
    if (wholeOverwrite && m_BackTexture->format == m_FrontTexture->format &&
        m_BackTexture->width == m_FrontTexture->width && m_BackTexture->height == m_FrontTexture->height)
    {
        // Nothing of the back buffer survives the change: the front texture
        // takes the shown image's storage and the back texture the old front's.
        std::swap(m_BackTexture->tex, m_FrontTexture->tex);
        for (uint32_t i = 0; i < GPU_MAX_STAGES; i++)
            if (m_Textures[i] == m_BackTexture || m_Textures[i] == m_FrontTexture)
            {
                glActiveTexture(GL_TEXTURE0 + i);
                glBindTexture(GL_TEXTURE_2D, m_Textures[i]->tex);
            }
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_FrontFbo);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_FrontTexture->tex, 0);
    }
    else
    {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, scratchFbo);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_BackTexture->tex, 0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_FrontFbo);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_FrontTexture->tex, 0);
        GLint w = (GLint)m_FrontTexture->width, h = (GLint)m_FrontTexture->height;
        if (!m_FrameDiscard)
            glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    m_FboDirty = true;
}

bool GPU_DeviceImpl::WindowUsable()
{
    if (m_WindowUsable < 0)
    {
        // The window's buffers must match the back buffer and automatic depth
        // surface (8-bit channels with alpha, 24-bit depth, 8-bit stencil),
        // and its back buffer must still hold a frame after the swap that
        // shows it: two frames of different colours, each read after its swap.
        m_WindowUsable = 0;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        m_FboDirty = m_RasterDirty = true;
        const struct
        {
            GLenum attachment, size;
            GLint wanted;
        } channels[] = {{GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE, 8},
                        {GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE, 8},
                        {GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE, 8},
                        {GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, 8},
                        {GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, 24},
                        {GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE, 8}};
        for (const auto& c : channels)
        {
            GLint type = GL_NONE, size = 0;
            glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, c.attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE,
                                                  &type);
            if (type == GL_NONE)
                return false;
            glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, c.attachment, c.size, &size);
            if (size != c.wanted)
                return false;
        }
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        for (int i = 1; i <= 2; i++)
        {
            glClearColor((float)i / 255.0f, 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            SDL_GL_SwapWindow(m_Window);
            uint8_t pixel[4] = {};
            glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
            if (pixel[0] != i || pixel[3] != 255)
                return false;
        }
        m_WindowUsable = 1;
    }
    int ww = 0, wh = 0;
    SDL_GL_GetDrawableSize(m_Window, &ww, &wh);
    if (m_WindowUsable != 1 || (uint32_t)ww != m_Params.backBufferWidth || (uint32_t)wh != m_Params.backBufferHeight)
        return false;
    if (ww == m_WindowCheckedWidth && wh == m_WindowCheckedHeight)
        return true;
    if (!WindowBuffersHaveSize(ww, wh))
        return false;
    m_WindowCheckedWidth = ww, m_WindowCheckedHeight = wh;
    return true;
}

bool GPU_DeviceImpl::WindowBuffersHaveSize(int width, int height)
{
    // A resized window's GL buffers may keep the old size for a few frames
    // (the display server tells the GL late): a frame drawn in them then
    // would be cut to the old size. The far corner pixel is cleared to a
    // mark and read back.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    m_FboDirty = m_RasterDirty = true;
    glEnable(GL_SCISSOR_TEST);
    glScissor(width - 1, height - 1, 1, 1);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(1.0f / 255.0f, 2.0f / 255.0f, 3.0f / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    uint8_t pixel[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(width - 1, height - 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    return pixel[0] == 1 && pixel[1] == 2 && pixel[2] == 3;
}

void GPU_DeviceImpl::NeedBackTexture()
{
    m_BackSampled = true;
    if (!m_InWindow)
        return;
    m_InWindow = false;
    const GLint w = (GLint)m_Params.backBufferWidth, h = (GLint)m_Params.backBufferHeight;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_DrawFbo);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_BackTexture->tex, 0);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_AutoDepth->renderbuffer);
    // The window's rows run bottom first, the textures' top first.
    if (!m_FrameDiscard)
    {
        glBlitFramebuffer(0, 0, w, h, 0, h, w, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBlitFramebuffer(0, 0, w, h, 0, h, w, 0, GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, GL_NEAREST);
    }
    m_FboDirty = true;
}

GPU_Result GPU_DeviceImpl::Present()
{
    Guard guard(this);
    if (m_Lost)
        return GPU_E_DEVICELOST;
    // What was shown stays in the back buffer until the back buffer next
    // changes (KeepFrontImage): screenshots read it from there meanwhile.
    m_FrontInBack = true;
    m_FrontGone = false;
    m_BackSampledBefore = m_BackSampled;
    m_BackSampled = false;
    if (m_InWindow)
    {
        // A frame drawn in the window is shown as it is, unless the ramp or
        // the window's size asks for the copy.
        int ww = 0, wh = 0;
        SDL_GL_GetDrawableSize(m_Window, &ww, &wh);
        if (!m_GammaIdentity || (uint32_t)ww != m_Params.backBufferWidth || (uint32_t)wh != m_Params.backBufferHeight)
            NeedBackTexture();
    }
    // A frame drawn in the back texture reaches the window through a copy;
    // one nobody reads (GPU_SetRasterDiscard) is neither copied nor swapped:
    // screenshots read the back texture, and the window keeps its last image.
    const bool toWindow = m_InWindow || !m_FrameDiscard;
    if (!m_InWindow && toWindow)
    {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, scratchFbo);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_BackTexture->tex, 0);
        PresentToWindow();
    }
    EndFrame();
    uint32_t interval = m_Params.presentationInterval;
    // Set only when it changes: the call may wait on a round trip to the display server.
    int swapInterval = interval == GPU_PRESENT_INTERVAL_IMMEDIATE || (m_Params.windowed && interval == 0) ? 0 : 1;
    if (swapInterval != m_SwapInterval)
    {
        SDL_GL_SetSwapInterval(swapInterval);
        m_SwapInterval = swapInterval;
    }
    if (toWindow)
        SDL_GL_SwapWindow(m_Window);
    // The next frame's draws and clears are sent to GL or not as asked meanwhile.
    m_FrameDiscard = s_RasterDiscard.load(std::memory_order_relaxed);
    return GPU_OK;
}

void GPU_DeviceImpl::SetGammaRamp(const GPU_GammaRamp& ramp)
{
    Guard guard(this);
    m_Gamma = ramp;
    m_GammaIdentity = true;
    for (int i = 0; i < 256; i++)
        for (uint16_t entry : {ramp.red[i], ramp.green[i], ramp.blue[i]})
            if ((entry * 255u + 32767u) / 65535u != (uint32_t)i)
                m_GammaIdentity = false;
    uint16_t texels[256 * 3];
    for (int i = 0; i < 256; i++)
        texels[i * 3] = ramp.red[i], texels[i * 3 + 1] = ramp.green[i], texels[i * 3 + 2] = ramp.blue[i];
    GPU_BindOwnTexture(GPU_UNIT_RAMP, m_GammaTex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB16, 256, 1, 0, GL_RGB, GL_UNSIGNED_SHORT, texels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
}

void GPU_DeviceImpl::GetGammaRamp(GPU_GammaRamp* pRamp)
{
    Guard guard(this);
    *pRamp = m_Gamma;
}

// ---------------------------------------------------------------------------
// Targets, viewport, clear.

GPU_Result GPU_DeviceImpl::SetRenderTarget(uint32_t index, GPU_Surface* pSurface)
{
    Guard guard(this);
    auto* s = (GPU_SurfaceImpl*)pSurface;
    if (index != 0 || (s && (s->kind != GPU_SurfaceKind::TextureLevel || !s->texture->tex)))
        return GPU_E_INVALIDCALL;
    if (s)
        s->AddRef();
    if (m_Target)
        m_Target->Release();
    m_Target = s;
    m_FboDirty = true;
    if (s)
    {
        // The viewport follows the new target; screen-space vertices read it.
        m_Viewport = {0, 0, s->width, s->height, 0.0f, 1.0f};
        m_RasterDirty = m_VSDirty = true;
    }
    return GPU_OK;
}

GPU_Result GPU_DeviceImpl::SetDepthStencilSurface(GPU_Surface* pSurface)
{
    Guard guard(this);
    auto* s = (GPU_SurfaceImpl*)pSurface;
    if (s && s->kind != GPU_SurfaceKind::Depth)
        return GPU_E_INVALIDCALL;
    if (s)
        s->AddRef();
    if (m_Depth)
        m_Depth->Release();
    m_Depth = s;
    m_FboDirty = true;
    return GPU_OK;
}

void GPU_DeviceImpl::ApplyFramebuffer()
{
    // Whatever binds another draw framebuffer (presenting, StretchRect, Reset)
    // marks the framebuffer dirty, so a clean one is still bound.
    if (!m_FboDirty)
        return;
    // The window holds the back buffer and the automatic depth surface only
    // together: another pairing needs them back in their own storage.
    const bool back = m_Target && m_Target->texture == m_BackTexture;
    if (m_InWindow && m_Depth && (m_Depth == m_AutoDepth) != back)
        NeedBackTexture();
    const bool window = m_InWindow && back;
    if (window)
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    else
    {
        glBindFramebuffer(GL_FRAMEBUFFER, m_DrawFbo);
        GLuint colour = m_Target ? m_Target->texture->tex : 0;
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour,
                               m_Target ? (GLint)m_Target->level : 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  m_Depth ? m_Depth->renderbuffer : 0);
    }
    if (window != m_WindowBound)
    {
        // The window's rows run bottom first: vertex programs leave y
        // unflipped there, and point sprites count t from the top.
        m_WindowBound = window;
        glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, window ? GL_UPPER_LEFT : GL_LOWER_LEFT);
        m_VSDirty = true;
    }
    m_FboDirty = false;
    m_RasterDirty = true;
}

bool GPU_DeviceImpl::IsTargetAlphaZero()
{
    Guard guard(this);
    return m_BackAlphaZero && m_Target && m_Target->texture == m_BackTexture;
}

GPU_Result GPU_DeviceImpl::SetViewport(const GPU_Viewport& viewport)
{
    Guard guard(this);
    m_Viewport = viewport;
    m_RasterDirty = m_VSDirty = true;
    return GPU_OK;
}

GPU_Result GPU_DeviceImpl::GetViewport(GPU_Viewport* pViewport)
{
    Guard guard(this);
    *pViewport = m_Viewport;
    return GPU_OK;
}

GPU_Result GPU_DeviceImpl::Clear(uint32_t flags, uint32_t colour, float z, uint32_t stencil)
{
    Guard guard(this);
    const bool whole = m_Target && m_Viewport.x == 0 && m_Viewport.y == 0 && m_Viewport.width >= m_Target->width &&
                       m_Viewport.height >= m_Target->height;
    if ((flags & GPU_CLEAR_TARGET) && m_Target && m_Target->texture == m_BackTexture)
    {
        KeepFrontImage(whole);
        // A whole clear of the back buffer and its depth surface starts a
        // frame: drawn in the window when the frame before read nothing of
        // the back buffer (nothing of the old contents is left to move).
        const uint32_t all = GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER | GPU_CLEAR_STENCIL;
        if (whole && (flags & all) == all && m_Depth && m_Depth == m_AutoDepth)
        {
            const bool window = !m_Params.keepShownImage && m_GammaIdentity && !m_BackSampledBefore && WindowUsable();
            if (window != m_InWindow)
                m_InWindow = window, m_FboDirty = true;
        }
    }
    ApplyFramebuffer();
    GLbitfield bits = 0;
    glEnable(GL_SCISSOR_TEST);
    const GLint top = m_WindowBound ? (GLint)m_Params.backBufferHeight - (GLint)(m_Viewport.y + m_Viewport.height)
                                    : (GLint)m_Viewport.y;
    glScissor((GLint)m_Viewport.x, top, (GLsizei)m_Viewport.width, (GLsizei)m_Viewport.height);
    if ((flags & GPU_CLEAR_TARGET) && m_Target)
    {
        float c[4];
        ColourToVec(colour, c);
        glClearColor(c[0], c[1], c[2], c[3]);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if ((flags & GPU_CLEAR_ZBUFFER) && m_Depth)
    {
        glClearDepth(z);
        glDepthMask(GL_TRUE);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if ((flags & GPU_CLEAR_STENCIL) && m_Depth)
    {
        glClearStencil((GLint)stencil);
        glStencilMask(0xFF);
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    if (bits && !m_FrameDiscard)
        glClear(bits);
    glDisable(GL_SCISSOR_TEST);
    if ((flags & GPU_CLEAR_TARGET) && m_Target && m_Target->texture == m_BackTexture)
    {
        m_BackAlphaZero = (colour >> 24) == 0 && m_Params.backBufferFormat == GPU_FMT_A8R8G8B8 &&
                          (whole || m_BackAlphaZero);
    }
    m_RasterDirty = true;
    return GPU_OK;
}

// ---------------------------------------------------------------------------
// Resource creation.

GPU_Result GPU_DeviceImpl::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                         GPU_Format format, GPU_Pool pool, GPU_Texture** ppTexture)
{
    *ppTexture = nullptr;
    if (!width || !height || width > 8192 || height > 8192 || !GPU_LevelSize(format, 1, 1))
        return GPU_E_INVALIDCALL;
    if ((usage & GPU_USAGE_RENDERTARGET) && (pool != GPU_POOL_DEFAULT || GPU_IsCompressed(format)))
        return GPU_E_INVALIDCALL;
    uint32_t full = 1;
    while ((width >> full) || (height >> full))
        full++;
    if (levels == 0 || levels > full)
        levels = full;
    Guard guard(this);
    *ppTexture = new GPU_TextureImpl(this, width, height, levels, usage, format, pool);
    return GPU_OK;
}

GPU_Result GPU_DeviceImpl::UpdateTexture(GPU_Texture* pSource, GPU_Texture* pDest)
{
    auto* src = (GPU_TextureImpl*)pSource;
    auto* dst = (GPU_TextureImpl*)pDest;
    if (!src || !dst || src->pool != GPU_POOL_SYSTEMMEM || !dst->tex || src->format != dst->format ||
        src->width != dst->width || src->height != dst->height || src->levels < dst->levels)
        return GPU_E_INVALIDCALL;
    Guard guard(this);
    if (dst == m_BackTexture)
    {
        NeedBackTexture();
        KeepFrontImage(false);
    }
    for (uint32_t i = 0; i < dst->levels; i++)
        dst->Upload(i, src->memory[i].data());
    return GPU_OK;
}

GPU_Result GPU_DeviceImpl::CreateDepthStencilSurface(uint32_t width, uint32_t height, GPU_Surface** ppSurface)
{
    if (!width || !height)
        return GPU_E_INVALIDCALL;
    *ppSurface = new GPU_SurfaceImpl(this, GPU_SurfaceKind::Depth, width, height, GPU_FMT_D24S8);
    return GPU_OK;
}

GPU_Result GPU_DeviceImpl::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, GPU_Format format,
                                                       GPU_Surface** ppSurface)
{
    if (!width || !height || width > 16384 || height > 16384 || !GPU_BytesPerPixel(format))
        return GPU_E_INVALIDCALL;
    *ppSurface = new GPU_SurfaceImpl(this, GPU_SurfaceKind::Plain, width, height, format);
    return GPU_OK;
}

GPU_Result GPU_DeviceImpl::GetBackBuffer(GPU_Surface** ppSurface)
{
    Guard guard(this);
    m_BackBuffer->AddRef();
    *ppSurface = m_BackBuffer;
    return GPU_OK;
}

GPU_Result GPU_DeviceImpl::GetDepthStencilSurface(GPU_Surface** ppSurface)
{
    Guard guard(this);
    *ppSurface = m_Depth;
    if (!m_Depth)
        return GPU_E_NOTAVAILABLE;
    m_Depth->AddRef();
    return GPU_OK;
}

void GPU_DeviceImpl::BindReadSurface(GPU_SurfaceImpl* s)
{
    glBindFramebuffer(GL_READ_FRAMEBUFFER, scratchFbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s->texture->tex, (GLint)s->level);
}

namespace
{
GPU_Result ReadInto(GPU_SurfaceImpl* dst, uint32_t width, uint32_t height)
{
    if (dst->kind != GPU_SurfaceKind::Plain || dst->width < width || dst->height < height)
        return GPU_E_INVALIDCALL;
    std::vector<uint8_t> bgra((size_t)width * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, (GLsizei)width, (GLsizei)height, GL_BGRA, GL_UNSIGNED_BYTE, bgra.data());
    uint32_t pitch = GPU_RowPitch(dst->format, dst->width);
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width; x++)
        {
            const uint8_t* p = &bgra[((size_t)y * width + x) * 4];
            uint8_t* o = dst->data.data() + (size_t)y * pitch;
            if (dst->format == GPU_FMT_R5G6B5)
            {
                uint16_t v = (uint16_t)((p[2] >> 3) << 11 | (p[1] >> 2) << 5 | p[0] >> 3);
                memcpy(o + x * 2, &v, 2);
            }
            else
                memcpy(o + x * 4, p, 4);
        }
    return GPU_OK;
}
} // namespace

GPU_Result GPU_DeviceImpl::GetRenderTargetData(GPU_Surface* pTarget, GPU_Surface* pDest)
{
    Guard guard(this);
    auto* src = (GPU_SurfaceImpl*)pTarget;
    auto* dst = (GPU_SurfaceImpl*)pDest;
    if (!src || !dst || src->kind != GPU_SurfaceKind::TextureLevel || !src->texture->tex || dst->width != src->width ||
        dst->height != src->height)
        return GPU_E_INVALIDCALL;
    if (src->texture == m_BackTexture)
        NeedBackTexture();
    BindReadSurface(src);
    return ReadInto(dst, src->width, src->height);
}

GPU_Result GPU_DeviceImpl::GetFrontBufferData(GPU_Surface* pDest)
{
    Guard guard(this);
    auto* dst = (GPU_SurfaceImpl*)pDest;
    if (!dst || dst->format != GPU_FMT_A8R8G8B8)
        return GPU_E_INVALIDCALL;
    if (m_FrontInBack || m_FrontGone)
    {
        NeedBackTexture();
        BindReadSurface(m_BackBuffer);
    }
    else
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_FrontFbo);
    return ReadInto(dst, m_Params.backBufferWidth, m_Params.backBufferHeight);
}

GPU_Result GPU_DeviceImpl::ReadDepth(uint32_t x, uint32_t y, float* pDepth)
{
    Guard guard(this);
    if (!pDepth || !m_Depth || x >= m_Depth->width || y >= m_Depth->height)
        return GPU_E_INVALIDCALL;
    ApplyFramebuffer();
    // Rows are stored top first (the vertex stage flips y), so row y is read
    // as is; the window's run bottom first.
    const bool window = m_InWindow && m_Depth == m_AutoDepth;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, window ? 0 : m_DrawFbo);
    GLfloat depth = 1.0f;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels((GLint)x, window ? (GLint)(m_Depth->height - 1 - y) : (GLint)y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT,
                 &depth);
    *pDepth = depth;
    return GPU_OK;
}

GPU_Result GPU_DeviceImpl::StretchRect(GPU_Surface* pSource, const GPU_Rect* pSourceRect, GPU_Surface* pDest,
                                       const GPU_Rect* pDestRect, bool linear)
{
    Guard guard(this);
    auto* src = (GPU_SurfaceImpl*)pSource;
    auto* dst = (GPU_SurfaceImpl*)pDest;
    if (!src || !dst || src->kind != GPU_SurfaceKind::TextureLevel || dst->kind != GPU_SurfaceKind::TextureLevel ||
        !src->texture->tex || !dst->texture->tex)
        return GPU_E_INVALIDCALL;
    GPU_Rect s = pSourceRect ? *pSourceRect : GPU_Rect{0, 0, (int32_t)src->width, (int32_t)src->height};
    GPU_Rect d = pDestRect ? *pDestRect : GPU_Rect{0, 0, (int32_t)dst->width, (int32_t)dst->height};
    // A copy out of a back buffer drawn in the window reads the window, whose
    // rows run bottom first, and leaves the frame there: a post effect's copy
    // of the scene then costs one copy, not two more at the frame's end.
    const bool fromWindow = m_InWindow && src->texture == m_BackTexture && dst->texture != m_BackTexture;
    if (!fromWindow && (src->texture == m_BackTexture || dst->texture == m_BackTexture))
        NeedBackTexture();
    if (dst->texture == m_BackTexture)
    {
        KeepFrontImage(false);
        m_BackAlphaZero = false;
    }
    if (fromWindow)
    {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        const int32_t h = (int32_t)src->height;
        s = {s.left, h - s.top, s.right, h - s.bottom};
    }
    else
        BindReadSurface(src);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_FrontFbo);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, dst->texture->tex, (GLint)dst->level);
    if (!m_FrameDiscard)
        glBlitFramebuffer(s.left, s.top, s.right, s.bottom, d.left, d.top, d.right, d.bottom, GL_COLOR_BUFFER_BIT,
                          linear ? GL_LINEAR : GL_NEAREST);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_FrontTexture->tex, 0);
    m_FboDirty = true;
    return GPU_OK;
}

GPU_Result GPU_DeviceImpl::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, GPU_Pool pool,
                                              GPU_VertexBuffer** ppBuffer)
{
    (void)usage, (void)fvf, (void)pool;
    *ppBuffer = nullptr;
    if (!length)
        return GPU_E_INVALIDCALL;
    *ppBuffer = new GPU_VertexBufferImpl(this, length, GL_ARRAY_BUFFER);
    return GPU_OK;
}

GPU_Result GPU_DeviceImpl::CreateIndexBuffer(uint32_t length, uint32_t usage, GPU_Format format, GPU_Pool pool,
                                             GPU_IndexBuffer** ppBuffer)
{
    (void)usage, (void)pool;
    *ppBuffer = nullptr;
    if (!length || format != GPU_FMT_INDEX16)
        return GPU_E_INVALIDCALL;
    *ppBuffer = new GPU_IndexBufferImpl(this, length);
    return GPU_OK;
}

GPU_Result GPU_DeviceImpl::CreateVertexDeclaration(const GPU_VertexElement* pElements, GPU_VertexDeclaration** ppDecl)
{
    *ppDecl = nullptr;
    auto* decl = new GPU_DeclImpl();
    for (const GPU_VertexElement* e = pElements; e->stream != 0xFF; e++)
    {
        if (e->stream >= GPU_MAX_STREAMS || e->type > GPU_DECLTYPE_SHORT4 || decl->elements.size() >= 16)
        {
            decl->Release();
            return GPU_E_INVALIDCALL;
        }
        decl->elements.push_back(*e);
        decl->pretransformed |= e->usage == GPU_DECLUSAGE_POSITIONT;
    }
    Guard guard(this);
    decl->id = nextId++;
    *ppDecl = decl;
    return GPU_OK;
}

GPU_Result GPU_DeviceImpl::CreateQuery(GPU_Query** ppQuery)
{
    *ppQuery = new GPU_QueryImpl(this);
    return GPU_OK;
}

void GPU_SetRasterDiscard(bool discard) { s_RasterDiscard.store(discard, std::memory_order_relaxed); }
