// Frames of a device that need not keep the shown image (and so may be drawn
// straight into the window) hold the same pixels as frames of a device that
// keeps it: clears of the whole and of a part, culling of both windings,
// depth, screen-space and transformed vertices, a copy of the back buffer in
// the middle of a frame with drawing after it, and every read-back (the back
// buffer, the shown frame, a depth pixel).

#include "gpu_support.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/gpu/GPUshader.h"
#include "platform/os/OSmessagebox.h"
#include "platform/window/WINwindow.h"
#include "support/Skip.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

using namespace gputest;

namespace
{

std::string Differences(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b);

struct Frames
{
    std::vector<uint32_t> copied;   // the back buffer just after copies of it in the middle of frame 1
    std::vector<uint32_t> target;   // the whole copy
    std::vector<uint32_t> shrunk;   // the part copied at half width and half height, filtered
    std::vector<uint32_t> afterCopy; // frame 1 when done
    std::vector<uint32_t> last;     // frame 3 before it is shown
    std::vector<uint32_t> shown;    // frame 3 read as the shown frame
    float depth[2] = {};            // frame 3's depth at a pixel of each quad
};

class WindowFrames : public DeviceTest
{
protected:
    void SetUp() override {}

    bool Open(bool keepShownImage)
    {
        GPU_PresentParams pp;
        pp.backBufferWidth = W;
        pp.backBufferHeight = H;
        pp.keepShownImage = keepShownImage;
        if (GPU_Device::Create(nullptr, pp, &dev) != GPU_OK) return false;
        EXPECT_EQ(dev->CreateVertexDeclaration(c_ScreenDecl, &screenDecl), GPU_OK);
        return true;
    }

    void Close()
    {
        screenDecl->Release();
        dev->Release();
        screenDecl = nullptr;
        dev = nullptr;
    }

    std::vector<uint32_t> Shown()
    {
        GPU_Surface* front = nullptr;
        EXPECT_EQ(dev->CreateOffscreenPlainSurface(W, H, GPU_FMT_A8R8G8B8, &front), GPU_OK);
        EXPECT_EQ(dev->GetFrontBufferData(front), GPU_OK);
        GPU_LockedRect lr{};
        std::vector<uint32_t> out(W * H);
        EXPECT_EQ(front->LockRect(&lr, nullptr, GPU_LOCK_READONLY), GPU_OK);
        for (uint32_t y = 0; y < H; y++) memcpy(&out[y * W], (const uint8_t*)lr.pBits + y * lr.pitch, W * 4);
        front->UnlockRect();
        front->Release();
        return out;
    }

    /// One frame: the scene, moved by frame; frame 1 copies the back buffer
    /// into a render target half-way and draws a depth-tested quad after.
    void Frame(int frame, GPU_VertexShader* program, GPU_VertexDeclaration* decl, Frames* out)
    {
        dev->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER | GPU_CLEAR_STENCIL, 0xFF102030u, 1.0f, 0);
        dev->SetTextureStageState(0, GPU_TSS_COLOROP, GPU_TOP_SELECTARG2);
        dev->SetTextureStageState(0, GPU_TSS_COLORARG2, GPU_TA_DIFFUSE);
        dev->SetTextureStageState(0, GPU_TSS_ALPHAOP, GPU_TOP_SELECTARG2);
        dev->SetTextureStageState(0, GPU_TSS_ALPHAARG2, GPU_TA_DIFFUSE);
        DrawQuad(1, 1, 40, 30, 0xFFFF0000u, 0.5f);
        DrawQuad(20, 10, 60, 50, 0xFF00FF00u, 0.7f);
        DrawQuad(62, 2, 44, 20, 0xFF0000FFu, 0.2f);  // the other winding: culled
        DrawQuad(float(30 + frame), 52, float(40 + frame), 62, 0xFFFFFFFFu);
        dev->SetViewport({30, 40, 10, 8, 0.0f, 1.0f});
        dev->Clear(GPU_CLEAR_TARGET, 0xFFFFFF00u, 1.0f, 0);
        dev->SetViewport({0, 0, W, H, 0.0f, 1.0f});
        // Transformed vertices: a triangle of each winding at the bottom left.
        const float triangles[6][3] = {{-1, -1, 0.1f}, {-1, -0.2f, 0.1f}, {-0.2f, -1, 0.1f},
                                       {1, -1, 0.1f},  {1, -0.2f, 0.1f},  {0.2f, -1, 0.1f}};
        const float magenta[4] = {1, 0, 1, 1};
        dev->SetVertexShaderConstantF(0, magenta, 1);
        dev->SetVertexDeclaration(decl);
        dev->SetVertexShader(program);
        ASSERT_EQ(dev->DrawPrimitiveUP(GPU_PT_TRIANGLELIST, 2, triangles, sizeof triangles[0]), GPU_OK);
        if (frame == 1)
        {
            // Copies of the back buffer into render targets: the whole of it,
            // and a part of it shrunk with filtering; drawing goes on after.
            GPU_Texture *rt = nullptr, *half = nullptr;
            ASSERT_EQ(dev->CreateTexture(W, H, 1, GPU_USAGE_RENDERTARGET, GPU_FMT_A8R8G8B8, GPU_POOL_DEFAULT, &rt), GPU_OK);
            ASSERT_EQ(dev->CreateTexture(W / 2, H / 4, 1, GPU_USAGE_RENDERTARGET, GPU_FMT_A8R8G8B8, GPU_POOL_DEFAULT,
                                         &half),
                      GPU_OK);
            GPU_Surface *back = nullptr, *target = nullptr, *halfTarget = nullptr;
            dev->GetBackBuffer(&back);
            rt->GetSurfaceLevel(0, &target);
            half->GetSurfaceLevel(0, &halfTarget);
            ASSERT_EQ(dev->StretchRect(back, nullptr, target, nullptr, false), GPU_OK);
            const GPU_Rect part{8, 4, (int32_t)W - 8, (int32_t)H / 2};
            ASSERT_EQ(dev->StretchRect(back, &part, halfTarget, nullptr, true), GPU_OK);
            out->copied = ReadBack();
            // In front of the green quad, behind the red one.
            DrawQuad(10, 5, 50, 45, 0xFF00FFFFu, 0.6f);
            out->afterCopy = ReadBack();
            out->target = ReadTarget(target, W, H);
            out->shrunk = ReadTarget(halfTarget, W / 2, H / 4);
            halfTarget->Release();
            target->Release();
            back->Release();
            half->Release();
            rt->Release();
        }
        if (frame == 3)
        {
            ASSERT_EQ(dev->ReadDepth(5, 5, &out->depth[0]), GPU_OK);
            ASSERT_EQ(dev->ReadDepth(55, 45, &out->depth[1]), GPU_OK);
            out->last = ReadBack();
        }
        ASSERT_EQ(dev->Present(), GPU_OK);
        if (frame == 3) out->shown = Shown();
    }

    Frames Run(bool keepShownImage)
    {
        Frames f;
        if (!Open(keepShownImage)) return f;
        const char* const text = "vs_1_1\ndcl_position v0\nmov oPos, v0\nmov oD0, c0\n";
        std::vector<uint32_t> tokens;
        std::string errors;
        EXPECT_EQ(GPU_AssembleShader(text, strlen(text), &tokens, &errors), GPU_OK) << errors;
        GPU_VertexShader* program = nullptr;
        EXPECT_EQ(dev->CreateVertexShader(tokens.data(), &program), GPU_OK);
        const GPU_VertexElement elements[] = {{0, 0, GPU_DECLTYPE_FLOAT3, GPU_DECLUSAGE_POSITION, 0}, GPU_DECL_END};
        GPU_VertexDeclaration* decl = nullptr;
        EXPECT_EQ(dev->CreateVertexDeclaration(elements, &decl), GPU_OK);
        for (int frame = 0; frame < 4; frame++) Frame(frame, program, decl, &f);
        dev->SetVertexShader(nullptr);
        dev->SetVertexDeclaration(nullptr);
        decl->Release();
        program->Release();
        Close();
        return f;
    }
};

TEST_F(WindowFrames, FramesNotKeptForTheWindowMatchFramesKept)
{
    const Frames kept = Run(true);
    if (kept.last.empty()) KOO_SKIP_OR_FAIL_IN_CI() << "no GL 3.3 context can be created here";
    const Frames direct = Run(false);
    ASSERT_EQ(direct.last.size(), size_t(W) * H);
    // The scene itself, so that two equally wrong pictures do not pass.
    const struct
    {
        uint32_t x, y, colour;
    } probes[] = {{5, 5, 0xFFFF0000u},   {55, 45, 0xFF00FF00u}, {50, 5, 0xFF102030u}, {31, 41, 0xFFFFFF00u},
                  {35, 55, 0xFFFFFFFFu},  {2, 62, 0xFFFF00FFu},  {61, 62, 0xFF102030u}};
    for (const auto& p : probes)
    {
        EXPECT_EQ(kept.last[p.y * W + p.x], p.colour) << p.x << "," << p.y;
        EXPECT_EQ(direct.last[p.y * W + p.x], p.colour) << p.x << "," << p.y;
    }
    EXPECT_EQ(kept.afterCopy[35 * W + 45], 0xFF00FFFFu);
    EXPECT_EQ(kept.afterCopy[5 * W + 5], 0xFFFF0000u);
    EXPECT_TRUE(direct.copied == kept.copied) << Differences(direct.copied, kept.copied);
    EXPECT_TRUE(kept.target == kept.copied) << Differences(kept.target, kept.copied);
    EXPECT_TRUE(direct.target == kept.target) << Differences(direct.target, kept.target);
    EXPECT_EQ(kept.shrunk[0], 0xFFFF0000u);  // inside the red quad
    EXPECT_TRUE(direct.shrunk == kept.shrunk) << Differences(direct.shrunk, kept.shrunk);
    EXPECT_TRUE(direct.afterCopy == kept.afterCopy) << Differences(direct.afterCopy, kept.afterCopy);
    EXPECT_TRUE(direct.last == kept.last) << Differences(direct.last, kept.last);
    EXPECT_TRUE(direct.shown == kept.last) << Differences(direct.shown, kept.last);
    EXPECT_TRUE(kept.shown == kept.last) << Differences(kept.shown, kept.last);
    EXPECT_FLOAT_EQ(kept.depth[0], 0.5f);
    EXPECT_FLOAT_EQ(kept.depth[1], 0.7f);
    EXPECT_EQ(direct.depth[0], kept.depth[0]);
    EXPECT_EQ(direct.depth[1], kept.depth[1]);
}

// A device made on a game window (not one of its own) gets the buffers it
// needs to draw frames straight into it: the back buffer's 8-bit channels
// with alpha, a 24-bit depth and 8-bit stencil surface.
TEST(GameWindow, HoldsTheBackBufferAndDepthSurfaceChannels)
{
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) KOO_SKIP_OR_FAIL_IN_CI() << "no display";
    // The window layer opens a real window only when the process is not
    // headless: KOO_HEADLESS, set for every test, is lifted for this one.
    struct Shown
    {
        const std::string headless = std::getenv("KOO_HEADLESS") ? std::getenv("KOO_HEADLESS") : "";
        Shown() { ::unsetenv("KOO_HEADLESS"); }
        ~Shown()
        {
            if (!headless.empty()) ::setenv("KOO_HEADLESS", headless.c_str(), 1);
        }
    } shown;
    ASSERT_FALSE(OS_IsHeadless());
    ASSERT_TRUE(WIN_RegisterClass("GpuGameWindow", WIN_DefWindowProc));
    const WIN_tdh_Window window = WIN_CreateWindow("GpuGameWindow", "", WIN_STYLE_CAPTION, 0, 0, 64, 64);
    ASSERT_NE(window, 0u);
    void* native = WIN_GetNativeWindow(window);
    GPU_PresentParams pp;
    pp.backBufferWidth = 64;
    pp.backBufferHeight = 64;
    GPU_Device* dev = nullptr;
    if (!native || GPU_Device::Create(native, pp, &dev) != GPU_OK)
    {
        WIN_DestroyWindow(window);
        KOO_SKIP_OR_FAIL_IN_CI() << "no GL 3.3 context can be created here";
    }
    // The device's context is current on its creating thread; its own
    // framebuffer is set aside to read the window's.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const struct
    {
        GLenum attachment, size;
        GLint bits;
    } channels[] = {{GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE, 8},
                    {GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, 8},
                    {GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, 24},
                    {GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE, 8}};
    for (const auto& c : channels)
    {
        GLint bits = -1;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, c.attachment, c.size, &bits);
        EXPECT_EQ(bits, c.bits) << "size " << std::hex << c.size;
    }
    dev->Release();
    WIN_DestroyWindow(window);
}

// A display-mode change resets the device with another back-buffer size:
// the window takes that size (borderless at the screen's corner in full
// screen, captioned in a window) and the frame shown fills it, corner to
// corner, at each size: from the first frame on (whose window buffers may
// still have the old size, so a device that may draw frames straight into
// the window must not) and in the window itself once the display server
// has caught up.
/// display: the window is on a display (its frame and its own pixels can
/// be looked at), not one of the driver without a display.
void ExpectTheWindowFollowsResets(bool display)
{
    for (bool keepShownImage : {true, false})
    {
        SCOPED_TRACE(keepShownImage ? "shown image kept" : "frames may be drawn in the window");
        SDL_Window* window = nullptr;
        {
            // The buffers a game window gets, so that frames may be drawn in it.
            WIN_DrawBufferRequest buffers;
            window = SDL_CreateWindow("", 40, 30, 64, 48, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        }
        ASSERT_NE(window, nullptr) << SDL_GetError();
        GPU_PresentParams pp;
        pp.backBufferWidth = 64;
        pp.backBufferHeight = 48;
        pp.keepShownImage = keepShownImage;
        GPU_Device* dev = nullptr;
        if (GPU_Device::Create(window, pp, &dev) != GPU_OK)
        {
            SDL_DestroyWindow(window);
            KOO_SKIP_OR_FAIL_IN_CI() << "no GL 3.3 context can be created here";
        }
        // Frames at the first size: the device has looked at the window's
        // buffers before the reset.
        for (int frame = 0; frame < 2; ++frame)
        {
            ASSERT_EQ(dev->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER | GPU_CLEAR_STENCIL, 0xFF808080u, 1.0f, 0), GPU_OK);
            ASSERT_EQ(dev->Present(), GPU_OK);
        }
        const struct
        {
            uint32_t width, height;
            bool windowed;
            uint32_t colour;
        } modes[] = {{96, 72, false, 0xFFFF0000u}, {80, 60, true, 0xFF00FF00u}, {80, 60, false, 0xFF0000FFu}};
        for (const auto& m : modes)
        {
            pp.backBufferWidth = m.width;
            pp.backBufferHeight = m.height;
            pp.windowed = m.windowed;
            ASSERT_EQ(dev->Reset(pp), GPU_OK);
            int w = 0, h = 0;
            SDL_GetWindowSize(window, &w, &h);
            EXPECT_EQ(w, int(m.width));
            EXPECT_EQ(h, int(m.height));
            if (display)
            {
                EXPECT_EQ((SDL_GetWindowFlags(window) & SDL_WINDOW_BORDERLESS) != 0, !m.windowed) << m.width;
            }
            if (display && !m.windowed)
            {
                int x = -1, y = -1;
                SDL_GetWindowPosition(window, &x, &y);
                EXPECT_EQ(x, 0);
                EXPECT_EQ(y, 0);
            }
            for (int frame = 0; frame < 2; ++frame)
            {
                ASSERT_EQ(dev->BeginScene(), GPU_OK);
                ASSERT_EQ(dev->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER | GPU_CLEAR_STENCIL, m.colour, 1.0f, 0),
                          GPU_OK);
                ASSERT_EQ(dev->EndScene(), GPU_OK);
                ASSERT_EQ(dev->Present(), GPU_OK);
                GPU_Surface* front = nullptr;
                ASSERT_EQ(dev->CreateOffscreenPlainSurface(m.width, m.height, GPU_FMT_A8R8G8B8, &front), GPU_OK);
                ASSERT_EQ(dev->GetFrontBufferData(front), GPU_OK);
                GPU_LockedRect lr{};
                ASSERT_EQ(front->LockRect(&lr, nullptr, GPU_LOCK_READONLY), GPU_OK);
                const auto at = [&](uint32_t x, uint32_t y) {
                    return *reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(lr.pBits) + y * lr.pitch +
                                                              x * 4);
                };
                EXPECT_EQ(at(0, 0), m.colour) << m.width << "x" << m.height << " frame " << frame;
                EXPECT_EQ(at(m.width - 1, m.height - 1), m.colour) << m.width << "x" << m.height << " frame " << frame;
                front->UnlockRect();
                front->Release();
            }
            // The window shows it: its own pixels, read after the swap (the
            // display server may hand the GL its new size only after the
            // first one).
            if (!display) continue;
            glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
            glReadBuffer(GL_BACK);
            uint8_t pixel[4] = {};
            glReadPixels(int(m.width) - 1, int(m.height) - 1, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, pixel);
            uint32_t shown = 0;
            std::memcpy(&shown, pixel, 4);
            EXPECT_EQ(shown | 0xFF000000u, m.colour) << m.width << "x" << m.height << " top right corner of the window";
        }
        dev->Release();
        SDL_DestroyWindow(window);
    }
}

/// Runs the check on the video driver named (null: the display's), SDL's
/// video started for it alone and stopped again after.
void WithVideoDriver(const char* driver)
{
    // Stopping a video driver unloads the EGL vendor library, which leaves
    // two blocks of its own behind at each unload; kept loaded, they stay
    // held and the leak check sees only this program's memory.
    static void* const keepEgl = dlopen("libEGL_mesa.so.0", RTLD_NOW | RTLD_NODELETE);
    (void)keepEgl;
    while (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver ? driver : "");
    const bool started = WIN_StartVideo();
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "");
    if (!started)
    {
        ADD_FAILURE() << "no video driver " << (driver ? driver : "of the display") << ": " << SDL_GetError();
        return;
    }
    ExpectTheWindowFollowsResets(driver == nullptr);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST(GameWindow, FollowsTheBackBufferSizeOfAReset)
{
    // On the display's driver, and on the driver of a game without a display,
    // whose window's GL buffers never change size.
    if (!OS_IsHeadless() || std::getenv("DISPLAY"))
    {
        SCOPED_TRACE("the display's video driver");
        WithVideoDriver(nullptr);
    }
    SCOPED_TRACE("no display");
    WithVideoDriver("offscreen");
}

/// Where two pictures differ: the count and the first pixel.
std::string Differences(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    if (a.size() != b.size()) return "sizes differ";
    size_t count = 0, first = 0;
    for (size_t i = 0; i < a.size(); i++)
        if (a[i] != b[i] && count++ == 0) first = i;
    char text[128];
    snprintf(text, sizeof text, "%zu pixels differ, the first at (%zu, %zu): %08X against %08X", count, first % 64,
             first / 64, count ? a[first] : 0u, count ? b[first] : 0u);
    return text;
}

} // namespace
