// Post effects: switches and parameters as scripts set them, and the effects
// drawn over a real back buffer and read back.

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/RenderFixture.h"
#include "gfx/GDIdisplay.h"
#include "render/PCPostFXMgr.h"
#include "render/PCPixelShader.h"

using namespace rendertest;

namespace
{

class PostFXTest : public RenderTest
{
protected:
    /// Only the listed effects enabled (21 cannot be switched off by number).
    void OnlyEnabled(std::initializer_list<uint32_t> on)
    {
        for (uint32_t n = 0; n < 25; n++) g_PCPostFXMgr.SetEnabled(n, false);
        for (uint32_t n : on) g_PCPostFXMgr.SetEnabled(n, true);
    }
    void AllOptionsOff()
    {
        for (uint32_t& s : settings.aul_Switches) s = 0;
    }
    /// Fills the back buffer: left half a, right half b (0xAARRGGBB).
    void Scene(uint32_t a, uint32_t b)
    {
        PCDRV_l_Clear(3, a);
        PCDRV_l_DrawRectangle((float)W / 2, 0, 0.5f, 1.0f, b, 0);
    }
    uint32_t At(const std::vector<uint32_t>& px, uint32_t x, uint32_t y) { return px[y * W + x] & 0xFFFFFF; }
};

} // namespace

TEST_F(PostFXTest, SwitchesAndParametersAsScriptsSetThem)
{
    Open();
    // Bits 21 and 22 are on after initialisation; 21 stays on when switched off.
    EXPECT_TRUE(PCPostFXMgr_IsEffectEnabled(21));
    EXPECT_TRUE(PCPostFXMgr_IsEffectEnabled(22));
    EXPECT_FALSE(PCPostFXMgr_IsEffectEnabled(1));
    PCPostFXMgr_EnableEffect(21, 0);
    PCPostFXMgr_EnableEffect(22, 0);
    EXPECT_TRUE(PCPostFXMgr_IsEffectEnabled(21));
    EXPECT_FALSE(PCPostFXMgr_IsEffectEnabled(22));

    // Glow: a value written through 8 is read back through 7; 7 cannot be set.
    PCPostFXMgr_SetEffectParam(21, 8, 4.0f);
    EXPECT_FLOAT_EQ(PCPostFXMgr_GetEffectParam(21, 7), 4.0f);
    PCPostFXMgr_SetEffectParam(21, 7, 9.0f);
    EXPECT_FLOAT_EQ(PCPostFXMgr_GetEffectParam(21, 7), 4.0f);
    EXPECT_EQ(PCPostFXMgr_GetEffectParam(21, 8), 0.0f);
    EXPECT_EQ(PCPostFXMgr_GetEffectParam(21, 5), 128.0f);
    PCPostFXMgr_SetEffectParam(21, 0, 0.49f);
    EXPECT_EQ(PCPostFXMgr_GetEffectParam(21, 0), 0.0f);

    struct Case
    {
        uint32_t effect, param;
        float set, expect;
    } cases[] = {
        {1, 0, 0.25f, 0.25f},  // trail opacity
        {1, 3, 7.0f, 0.0f},    // not a trail parameter
        {17, 0, 8.0f, 8.0f},   // lens cells
        {17, 8, 0.6f, 1.0f},   // lens flag
        {17, 10, 0.5f, 0.0f},  // wireframe only above 0.5
        {17, 11, 3.0f, 0.0f},  // beyond the lens parameters
        {4, 1, 5.0f, 0.0f},    // motion blur reads nothing back
        {0, 0, 5.0f, 0.0f},    // null effect
    };
    for (const Case& c : cases)
    {
        PCPostFXMgr_SetEffectParam(c.effect, c.param, c.set);
        EXPECT_EQ(PCPostFXMgr_GetEffectParam(c.effect, c.param), c.expect) << c.effect << "/" << c.param;
    }

    // Numbers without an object: ignored with one warning line. Numbers above
    // 24 are the caller's fault: the enabled set's range error.
    PCPostFXMgr_SetEffectParam(3, 0, 1.0f);
    EXPECT_EQ(PCPostFXMgr_GetEffectParam(3, 0), 0.0f);
    PCPostFXMgr_SetEffectParam(40, 0, 1.0f);
    for (uint32_t effect : {25u, 40u})
    {
        EXPECT_THROW(PCPostFXMgr_EnableEffect(effect, 1), std::out_of_range) << effect;
        EXPECT_THROW(PCPostFXMgr_IsEffectEnabled(effect), std::out_of_range) << effect;
        EXPECT_THROW(PCPostFXMgr_EnableAndSetParam(effect, 1, 0, 1.0f), std::out_of_range) << effect;
    }
    std::string what;
    try
    {
        PCPostFXMgr_EnableEffect(25, 0);
    }
    catch (const std::out_of_range& e)
    {
        what = e.what();
    }
    EXPECT_EQ(what, "invalid bitset<N> position");
    EXPECT_NO_THROW(PCPostFXMgr_IsEffectEnabled(24));
    ERR_CloseLog();
    std::string log = Log();
    size_t at = log.find("[PostFX]");
    EXPECT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find("[PostFX]", at + 1), std::string::npos) << "one warning line only";
}

TEST_F(PostFXTest, OptionsOffDrawNothingAndRestoreTheBackBuffer)
{
    AllOptionsOff();
    Open();
    rec->recordTargets = true;
    OnlyEnabled({21, 22});
    Scene(0xFF102030u, 0xFF405060u);
    std::vector<uint32_t> before = ReadBack();
    rec->calls.clear();
    g_PCPostFXMgr.RenderAll();
    EXPECT_EQ(rec->Count("Draw"), 0u);
    EXPECT_EQ(rec->Count("StretchRect"), 0u);
    EXPECT_EQ(rec->Count("SetRenderTarget 0"), 1u) << "back buffer made current again";
    EXPECT_EQ(ReadBack(), before);
}

// Opacities outside 0..1 are clamped before they become the quad's alpha:
// above 1 the previous frame covers the new one, below 0 (or NaN) nothing shows.
TEST_F(PostFXTest, TrailOpacityOutsideZeroToOneIsClamped)
{
    Open();
    OnlyEnabled({1});
    for (float opacity : {1.5f, -0.5f, std::nanf("")})
    {
        PCPostFXMgr_EnableEffect(1, 0);
        PCPostFXMgr_EnableEffect(1, 1);
        PCPostFXMgr_SetEffectParam(1, 0, opacity);
        Scene(0xFF0000FFu, 0xFF0000FFu);
        std::vector<uint32_t> first = ReadBack();
        g_PCPostFXMgr.RenderAll();
        Scene(0xFFFF0000u, 0xFF00FF00u);
        std::vector<uint32_t> second = ReadBack();
        g_PCPostFXMgr.RenderAll();
        std::vector<uint32_t> px = ReadBack();
        const std::vector<uint32_t>& want = opacity > 1.0f ? first : second;
        for (uint32_t y = 0; y < H; y += 7)
            for (uint32_t x = 0; x < W; x += 5)
                ASSERT_TRUE(Near(At(px, x, y), At(want, x, y), 2))
                    << opacity << " at " << x << "," << y << " " << Hex(At(px, x, y)) << " " << Hex(At(want, x, y));
    }
}

TEST_F(PostFXTest, TrailShowsThePreviousFrameFromTheSecondFrame)
{
    Open();
    OnlyEnabled({1});
    PCPostFXMgr_SetEffectParam(1, 0, 0.5f);
    // First frame after switching on: nothing drawn, the frame is kept.
    Scene(0xFF0000FFu, 0xFF0000FFu);
    std::vector<uint32_t> first = ReadBack();
    rec->calls.clear();
    g_PCPostFXMgr.RenderAll();
    EXPECT_EQ(rec->Count("Draw"), 0u);
    EXPECT_EQ(ReadBack(), first);
    // Second frame: the first frame over a new scene at opacity 127/255.
    Scene(0xFFFF0000u, 0xFF00FF00u);
    std::vector<uint32_t> second = ReadBack();
    g_PCPostFXMgr.RenderAll();
    std::vector<uint32_t> px = ReadBack();
    const float a = 127.0f / 255.0f;
    for (uint32_t y = 0; y < H; y += 7)
        for (uint32_t x = 0; x < W; x += 5)
        {
            uint32_t want = 0;
            for (int s = 0; s < 24; s += 8)
            {
                float prev = (float)((first[y * W + x] >> s) & 255), cur = (float)((second[y * W + x] >> s) & 255);
                want |= (uint32_t)std::lround(prev * a + cur * (1 - a)) << s;
            }
            ASSERT_TRUE(Near(At(px, x, y), want, 2)) << x << "," << y << " " << Hex(At(px, x, y)) << " " << Hex(want);
        }
    // Switched off and on again: the first frame is skipped once more.
    PCPostFXMgr_EnableEffect(1, 0);
    PCPostFXMgr_EnableEffect(1, 1);
    rec->calls.clear();
    g_PCPostFXMgr.RenderAll();
    EXPECT_EQ(rec->Count("Draw"), 0u);
}

TEST_F(PostFXTest, MotionBlurWithoutMovementCopiesTheSceneOnce)
{
    Open();
    OnlyEnabled({4});
    rec->recordTargets = true;
    Scene(0xFF204060u, 0xFFC0A080u);
    std::vector<uint32_t> before = ReadBack();
    rec->calls.clear();
    g_PCPostFXMgr.RenderAll();
    EXPECT_EQ(rec->Count("Draw"), 1u);
    EXPECT_EQ(rec->Count("StretchRect"), 1u);
    std::vector<uint32_t> after = ReadBack();
    // The 512 x 512 copy is filtered back: away from the edge it is unchanged.
    for (uint32_t y = 0; y < H; y++)
        for (uint32_t x : {4u, 20u, 43u, 60u})
            ASSERT_TRUE(Near(after[y * W + x] & 0xFFFFFF, before[y * W + x] & 0xFFFFFF, 1)) << x << "," << y;
}

TEST_F(PostFXTest, MotionBlurDrawsNothingWhileTheDisplaySuspendsIt)
{
    Open();
    OnlyEnabled({4});
    rec->recordTargets = true;
    GDI_tdst_DisplayData* display = GDI_CreateDisplayData();
    CAM_InitCamera(&display->st_Camera);
    GDI_gpst_CurrentDisplay = display;
    Scene(0xFF204060u, 0xFFC0A080u);
    std::vector<uint32_t> before = ReadBack();
    for (float suspend : {0.5f, 0.0f})
    {
        display->f_MotionBlurSuspend = suspend;
        rec->calls.clear();
        g_PCPostFXMgr.RenderAll();
        EXPECT_EQ(rec->Count("Draw"), suspend > 0 ? 0u : 1u) << suspend;
        EXPECT_EQ(rec->Count("StretchRect"), suspend > 0 ? 0u : 1u) << suspend;
        if (suspend > 0)
        {
            EXPECT_EQ(ReadBack(), before);
        }
    }
    GDI_DestroyDisplayData(display);
}

TEST_F(PostFXTest, LensDrawsOnlyWithExponentAndOpacity)
{
    Open();
    OnlyEnabled({17});
    for (auto [exponent, opacity] : {std::pair{0.0f, 255.0f}, std::pair{0.5f, 0.0f}})
    {
        PCPostFXMgr_SetEffectParam(17, 5, exponent);
        PCPostFXMgr_SetEffectParam(17, 9, opacity);
        rec->calls.clear();
        g_PCPostFXMgr.RenderAll();
        EXPECT_EQ(rec->Count("Draw"), 0u) << exponent << " " << opacity;
    }
    // A checkerboard of 8 x 8 pixel cells: the centre cell grows under the lens.
    PCDRV_l_Clear(3, 0xFF000000u);
    for (uint32_t cy = 0; cy < 8; cy++)
        for (uint32_t cx = (cy & 1); cx < 8; cx += 2)
            PCDRV_l_DrawRectangle((float)cx * 8, (float)cy * 8, 0.125f, 0.125f, 0xFFFFFFFFu, 0);
    std::vector<uint32_t> before = ReadBack();
    PCPostFXMgr_SetEffectParam(17, 0, 16.0f);
    PCPostFXMgr_SetEffectParam(17, 5, 0.5f);
    PCPostFXMgr_SetEffectParam(17, 6, 0.5f);
    PCPostFXMgr_SetEffectParam(17, 9, 255.0f);
    g_PCPostFXMgr.RenderAll();
    std::vector<uint32_t> after = ReadBack();
    // Row through the centre: the run of the colour at the centre gets longer.
    auto run = [&](const std::vector<uint32_t>& px) {
        uint32_t c = px[32 * W + 32] & 0xFFFFFF, n = 1;
        for (uint32_t x = 33; x < W && (px[32 * W + x] & 0xFFFFFF) == c; x++) n++;
        for (int x = 31; x >= 0 && (px[32 * W + (uint32_t)x] & 0xFFFFFF) == c; x--) n++;
        return n;
    };
    EXPECT_EQ(run(before), 8u);
    EXPECT_GT(run(after), 10u);
    // Far from the lens the image is unchanged.
    EXPECT_EQ(after[1 * W + 1], before[1 * W + 1]);
}

TEST_F(PostFXTest, SoftFocusSoftensAnEdge)
{
    Open();
    OnlyEnabled({22});
    Scene(0xFF000000u, 0xFFFFFFFFu);
    std::vector<uint32_t> before = ReadBack();
    g_PCPostFXMgr.RenderAll();
    std::vector<uint32_t> px = ReadBack();
    int leftBeside = (int)(At(px, W / 2 - 1, 32) & 255), rightBeside = (int)(At(px, W / 2, 32) & 255);
    EXPECT_GT(leftBeside, 3) << "black beside the edge moves toward grey";
    EXPECT_LT(rightBeside, 252) << "white beside the edge moves toward grey";
    // Away from the edge (and from the screen's last columns and rows, where
    // the blur reads past the copy) nothing changes.
    for (uint32_t y = 0; y < H - 4; y++)
        for (uint32_t x : {2u, 12u, 24u, 40u, 50u, 58u})
            ASSERT_TRUE(Near(At(px, x, y), At(before, x, y), 3)) << x << "," << y << " " << Hex(At(px, x, y));
}

TEST_F(PostFXTest, GlowAddsOnlyWhereTheSceneWritesAlpha)
{
    settings.ul_Caps |= PCR_CAPS_COLORDIFFUSION;
    Open();
    OnlyEnabled({21});
    rec->recordTargets = true;
    // A grey 16 x 16 square in the middle of a black scene, with the given
    // alpha written (a cleared viewport).
    auto square = [&](uint32_t alpha) {
        GPU_Viewport full = {0, 0, W, H, 0.0f, 1.0f}, vp = {24, 24, 16, 16, 0.0f, 1.0f};
        Dev()->SetViewport(full);
        PCDRV_l_Clear(3, 0x00000000u);
        Dev()->SetViewport(vp);
        PCDRV_l_Clear(1, alpha << 24 | 0x808080u);
        Dev()->SetViewport(full);
    };
    // Alpha 0 everywhere: nothing added. The mask needs a back buffer with
    // alpha; the format is chosen from the settings at device creation.
    bool alphaTarget = g_PCRender.GetPresentParams().backBufferFormat == GPU_FMT_A8R8G8B8;
    square(0);
    std::vector<uint32_t> before = ReadBack();
    g_PCPostFXMgr.RenderAll();
    std::vector<uint32_t> px = ReadBack();
    for (uint32_t i = 0; alphaTarget && i < W * H; i++)
        ASSERT_TRUE(Near(px[i] & 0xFFFFFF, before[i] & 0xFFFFFF, 1)) << i;
    // The same square with alpha: the pixels around it brighten.
    square(255);
    before = ReadBack();
    g_PCPostFXMgr.RenderAll();
    px = ReadBack();
    EXPECT_EQ(At(before, 22, 32), 0u);
    EXPECT_GT(At(px, 22, 32) & 255, 40u) << "around the surface";
    EXPECT_GT(At(px, 32, 32) & 255, At(before, 32, 32) & 255) << "on the surface";
}
