// Device behaviour read back pixel by pixel under software GL.

#include "gpu_support.h"

#include <cstring>
#include <string>
#include <utility>

#include "platform/gpu/GPUshader.h"

using namespace gputest;

TEST_F(DeviceTest, ClearReadsBackExactly)
{
    ASSERT_EQ(dev->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, 0xFF102030u, 1.0f, 0), GPU_OK);
    std::vector<uint32_t> px = ReadBack();
    for (uint32_t i = 0; i < px.size(); i++)
        ASSERT_EQ(px[i], 0xFF102030u) << "pixel " << i;
}

TEST_F(DeviceTest, ClearRespectsViewportAndFlags)
{
    dev->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    // x 8, y 16, width 4, height 4: the second clear may touch columns 8 to 11 and rows 16 to 19.
    // The probes below take its first and last pixel, then the ones just under and just right of
    // it.
    dev->SetViewport({8, 16, 4, 4, 0.0f, 1.0f});
    dev->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, 0xFFFFFFFFu, 1.0f, 0);
    dev->Clear(0, 0xFF00FF00u, 1.0f, 0); // no flags: nothing
    std::vector<uint32_t> px = ReadBack();
    EXPECT_EQ(px[16 * W + 8], 0xFFFFFFFFu);
    EXPECT_EQ(px[19 * W + 11], 0xFFFFFFFFu);
    EXPECT_EQ(px[20 * W + 8], 0xFF000000u);
    EXPECT_EQ(px[16 * W + 12], 0xFF000000u);
}

TEST_F(DeviceTest, ScreenQuadCoversExactPixelsTopDown)
{
    dev->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    // SELECTARG2 with diffuse as the second argument passes the vertex colour through the stage
    // unchanged, so no texture is needed. Later tests use the same four settings for flat colours.
    dev->SetTextureStageState(0, GPU_TSS_COLOROP, GPU_TOP_SELECTARG2);
    dev->SetTextureStageState(0, GPU_TSS_ALPHAOP, GPU_TOP_SELECTARG2);
    dev->SetTextureStageState(0, GPU_TSS_COLORARG2, GPU_TA_DIFFUSE);
    dev->SetTextureStageState(0, GPU_TSS_ALPHAARG2, GPU_TA_DIFFUSE);
    DrawQuad(2, 3, 6, 5, 0xFFFF0000u);
    std::vector<uint32_t> px = ReadBack();
    for (uint32_t y = 0; y < 8; y++)
        for (uint32_t x = 0; x < 8; x++)
        {
            // Left and top edges are in, right and bottom edges out: 4 x 2 = 8 red pixels. Row 0
            // is the top of the target, so an upside-down read-back would leave the quad outside
            // these eight rows.
            bool inside = x >= 2 && x < 6 && y >= 3 && y < 5;
            EXPECT_EQ(px[y * W + x], inside ? 0xFFFF0000u : 0xFF000000u) << "x " << x << " y " << y;
        }
}

// A 2x2 texture drawn over a 2x2 pixel quad: each pixel sees one texel.
struct StageCase
{
    const char* name;
    // colourArg0 is the third operand, which among these cases only multiply-add uses; the others
    // pass 0.
    uint32_t colourOp, colourArg1, colourArg2, colourArg0;
    uint32_t alphaOp, alphaArg1, alphaArg2;
    uint32_t diffuse, tfactor;
    uint32_t expected[4];
    int tolerance;
};

class StageOps : public DeviceTest, public ::testing::WithParamInterface<StageCase> {};

const uint32_t c_Texels[4] = {0x80808080u, 0xFF0000FFu, 0x40FF8000u, 0xC0204060u};

TEST_P(StageOps, TexelsCombineAsExpected)
{
    const StageCase& c = GetParam();
    GPU_Texture* tex = MakeTexture(2, 2, {c_Texels[0], c_Texels[1], c_Texels[2], c_Texels[3]});
    dev->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    dev->SetTexture(0, tex);
    dev->SetRenderState(GPU_RS_TEXTUREFACTOR, c.tfactor);
    dev->SetTextureStageState(0, GPU_TSS_COLOROP, c.colourOp);
    dev->SetTextureStageState(0, GPU_TSS_COLORARG1, c.colourArg1);
    dev->SetTextureStageState(0, GPU_TSS_COLORARG2, c.colourArg2);
    dev->SetTextureStageState(0, GPU_TSS_COLORARG0, c.colourArg0);
    dev->SetTextureStageState(0, GPU_TSS_ALPHAOP, c.alphaOp);
    dev->SetTextureStageState(0, GPU_TSS_ALPHAARG1, c.alphaArg1);
    dev->SetTextureStageState(0, GPU_TSS_ALPHAARG2, c.alphaArg2);
    DrawQuad(0, 0, 2, 2, c.diffuse);
    std::vector<uint32_t> px = ReadBack();
    const uint32_t at[4] = {0, 1, W, W + 1};
    for (int i = 0; i < 4; i++)
        EXPECT_TRUE(Near(px[at[i]], c.expected[i], c.tolerance))
            << c.name << " texel " << i << ": expected " << Hex(c.expected[i]) << ", got " << Hex(px[at[i]]);
    dev->SetTexture(0, nullptr);
    tex->Release();
}

// Channels are fractions of 255. Doubling 0x80 by 0x80 gives 2 * 128 * 128 / 255, about 128, so
// modulate2x returns the texel, and 0xFF is clamped. In the multiply-add case current is the
// diffuse 0x10, as no stage comes before: for texel 0 each colour is 0x10 + 0x80 * 0x80 / 0xFF =
// 0x10 + 0x40 = 0x50. With the texture factor 0x40FF0000 only red survives the product, while
// alpha is the factor's own 0x40.
INSTANTIATE_TEST_SUITE_P(
    Gpu, StageOps,
    ::testing::Values(
        StageCase{"select texture", GPU_TOP_SELECTARG1, GPU_TA_TEXTURE, GPU_TA_DIFFUSE, 0, GPU_TOP_SELECTARG1,
                  GPU_TA_TEXTURE, GPU_TA_DIFFUSE, 0xFFFFFFFFu, 0, {c_Texels[0], c_Texels[1], c_Texels[2], c_Texels[3]}, 0},
        StageCase{"select diffuse", GPU_TOP_SELECTARG2, GPU_TA_TEXTURE, GPU_TA_DIFFUSE, 0, GPU_TOP_SELECTARG2,
                  GPU_TA_TEXTURE, GPU_TA_DIFFUSE, 0x7F123456u, 0, {0x7F123456u, 0x7F123456u, 0x7F123456u, 0x7F123456u}, 0},
        StageCase{"modulate by white is the texel", GPU_TOP_MODULATE, GPU_TA_TEXTURE, GPU_TA_DIFFUSE, 0, GPU_TOP_MODULATE,
                  GPU_TA_TEXTURE, GPU_TA_DIFFUSE, 0xFFFFFFFFu, 0, {c_Texels[0], c_Texels[1], c_Texels[2], c_Texels[3]}, 0},
        StageCase{"modulate2x of 0x80 over 0x80", GPU_TOP_MODULATE2X, GPU_TA_TEXTURE, GPU_TA_DIFFUSE, 0,
                  GPU_TOP_MODULATE, GPU_TA_TEXTURE, GPU_TA_DIFFUSE, 0xFF808080u, 0,
                  {0x80808080u, 0xFF0000FFu, 0x40FF8000u, 0xC0204060u}, 1},
        StageCase{"texture factor as argument", GPU_TOP_MODULATE, GPU_TA_TEXTURE, GPU_TA_TFACTOR, 0, GPU_TOP_SELECTARG2,
                  GPU_TA_TEXTURE, GPU_TA_TFACTOR, 0xFFFFFFFFu, 0x40FF0000u,
                  {0x40800000u, 0x40000000u, 0x40FF0000u, 0x40200000u}, 1},
        StageCase{"alpha replicate", GPU_TOP_SELECTARG1, GPU_TA_TEXTURE | GPU_TA_ALPHAREPLICATE, GPU_TA_DIFFUSE, 0,
                  GPU_TOP_SELECTARG1, GPU_TA_TEXTURE, GPU_TA_DIFFUSE, 0xFFFFFFFFu, 0,
                  {0x80808080u, 0xFFFFFFFFu, 0x40404040u, 0xC0C0C0C0u}, 0},
        StageCase{"multiply-add: current + texture * factor", GPU_TOP_MULTIPLYADD, GPU_TA_TEXTURE, GPU_TA_TFACTOR,
                  GPU_TA_CURRENT, GPU_TOP_SELECTARG1, GPU_TA_TEXTURE, GPU_TA_DIFFUSE, 0xFF101010u, 0xFF808080u,
                  {0x80505050u, 0xFF101090u, 0x40905010u, 0xC0203040u}, 1}),
    [](const ::testing::TestParamInfo<StageCase>& info) { return "case" + std::to_string(info.index); });

// The device's own work between draws (making and filling a texture, a new
// gamma ramp, presenting) leaves the texture set on a stage where it was.
TEST_F(DeviceTest, StageTextureSurvivesUploadsGammaAndPresent)
{
    // The stage is set up once, before the loop, and never again inside it: each draw below relies
    // on the binding having outlived the work done just before it.
    GPU_Texture* tex = MakeTexture(2, 2, {c_Texels[0], c_Texels[1], c_Texels[2], c_Texels[3]});
    dev->SetTexture(0, tex);
    dev->SetTextureStageState(0, GPU_TSS_COLOROP, GPU_TOP_SELECTARG1);
    dev->SetTextureStageState(0, GPU_TSS_COLORARG1, GPU_TA_TEXTURE);
    dev->SetTextureStageState(0, GPU_TSS_ALPHAOP, GPU_TOP_SELECTARG1);
    dev->SetTextureStageState(0, GPU_TSS_ALPHAARG1, GPU_TA_TEXTURE);
    const char* const between[] = {"a texture made and filled", "a new gamma ramp", "a present"};
    for (const char* work : between)
    {
        GPU_Texture* other = nullptr;
        // Compares pointers, not text, which works because work is a copy of one of the array's
        // own entries.
        if (work == between[0])
            other = MakeTexture(2, 2, {0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u});
        else if (work == between[1])
        {
            GPU_GammaRamp ramp;
            dev->GetGammaRamp(&ramp);
            dev->SetGammaRamp(ramp);
        }
        else
            ASSERT_EQ(dev->Present(), GPU_OK);
        dev->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        DrawQuad(0, 0, 2, 2, 0xFFFFFFFFu);
        std::vector<uint32_t> px = ReadBack();
        const uint32_t at[4] = {0, 1, W, W + 1};
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(px[at[i]], c_Texels[i]) << "after " << work << ", texel " << i << ": got " << Hex(px[at[i]]);
        // Kept alive until after the draw, so that a stage wrongly left on it samples a texture
        // that still exists, and shows green.
        if (other)
            other->Release();
    }
    dev->SetTexture(0, nullptr);
    tex->Release();
}

// Blending and alpha test: a quad of a known colour over a known background.
struct BlendCase
{
    // Factors for the source (the quad) and the destination (the target): result = colour * src +
    // background * dst, channel by channel, alpha included.
    uint32_t src, dst;
    uint32_t background, colour, expected;
};

class Blending : public DeviceTest, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(Blending, CombinesWithTheTarget)
{
    const BlendCase& c = GetParam();
    dev->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, c.background, 1.0f, 0);
    dev->SetTextureStageState(0, GPU_TSS_COLOROP, GPU_TOP_SELECTARG2);
    dev->SetTextureStageState(0, GPU_TSS_ALPHAOP, GPU_TOP_SELECTARG2);
    dev->SetTextureStageState(0, GPU_TSS_COLORARG2, GPU_TA_DIFFUSE);
    dev->SetTextureStageState(0, GPU_TSS_ALPHAARG2, GPU_TA_DIFFUSE);
    dev->SetRenderState(GPU_RS_ALPHABLENDENABLE, 1);
    dev->SetRenderState(GPU_RS_SRCBLEND, c.src);
    dev->SetRenderState(GPU_RS_DESTBLEND, c.dst);
    DrawQuad(0, 0, 4, 4, c.colour);
    uint32_t got = Pixel(1, 1);
    EXPECT_TRUE(Near(got, c.expected, 1)) << "src " << c.src << " dst " << c.dst << " over " << Hex(c.background)
                                          << ": expected " << Hex(c.expected) << ", got " << Hex(got);
}

// For the source-alpha case 0x80 is about 0.502: red is 255 * 0.502 = 0x80, blue 255 * 0.498 =
// 0x7F, alpha 128 * 0.502 + 255 * 0.498 = 191 = 0xBF. Adding one to one clamps alpha 0x10 + 0xFF
// to 0xFF. With the inverse source colour, white turns into 0xFF - 0x40 = 0xBF in red, and alpha
// falls to 0 because the source's is 0xFF.
INSTANTIATE_TEST_SUITE_P(
    Gpu, Blending,
    ::testing::Values(BlendCase{GPU_BLEND_ONE, GPU_BLEND_ZERO, 0xFF00FF00u, 0x80FF0000u, 0x80FF0000u},
                      BlendCase{GPU_BLEND_SRCALPHA, GPU_BLEND_INVSRCALPHA, 0xFF0000FFu, 0x80FF0000u, 0xBF80007Fu},
                      BlendCase{GPU_BLEND_ONE, GPU_BLEND_ONE, 0xFF204060u, 0x10102030u, 0xFF306090u},
                      BlendCase{GPU_BLEND_ZERO, GPU_BLEND_INVSRCCOLOR, 0xFFFFFFFFu, 0xFF4080C0u, 0x00BF7F3Fu},
                      BlendCase{GPU_BLEND_ZERO, GPU_BLEND_SRCCOLOR, 0xFF808080u, 0xFF80FF00u, 0xFF408000u}));

struct AlphaTestCase
{
    // The quad's alpha stands on the left of the comparison: GREATER with ref 0x80 draws 0x81 and
    // drops 0x80.
    uint32_t func, ref, alpha;
    bool drawn;
};

// Printed field by field: the default byte dump would include padding, which
// differs between runs and so between discovery and execution.
void PrintTo(const AlphaTestCase& c, std::ostream* os)
{
    *os << "func" << c.func << "_ref" << c.ref << "_alpha" << c.alpha << (c.drawn ? "_drawn" : "_discarded");
}

class AlphaTest : public DeviceTest, public ::testing::WithParamInterface<AlphaTestCase> {};

TEST_P(AlphaTest, KeepsOrDiscards)
{
    const AlphaTestCase& c = GetParam();
    dev->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    dev->SetTextureStageState(0, GPU_TSS_COLOROP, GPU_TOP_SELECTARG2);
    dev->SetTextureStageState(0, GPU_TSS_ALPHAOP, GPU_TOP_SELECTARG2);
    dev->SetTextureStageState(0, GPU_TSS_COLORARG2, GPU_TA_DIFFUSE);
    dev->SetTextureStageState(0, GPU_TSS_ALPHAARG2, GPU_TA_DIFFUSE);
    dev->SetRenderState(GPU_RS_ALPHATESTENABLE, 1);
    dev->SetRenderState(GPU_RS_ALPHAFUNC, c.func);
    dev->SetRenderState(GPU_RS_ALPHAREF, c.ref);
    // White in the low three bytes, the case's alpha in the top one; over a black target a drawn
    // pixel reads white and a discarded one black.
    DrawQuad(0, 0, 4, 4, (c.alpha << 24) | 0x00FFFFFFu);
    uint32_t got = Pixel(1, 1) & 0x00FFFFFFu;
    EXPECT_EQ(got, c.drawn ? 0x00FFFFFFu : 0u) << "func " << c.func << " ref " << c.ref << " alpha " << c.alpha;
}

// Alpha equal to ref separates the strict comparisons from GREATEREQUAL, and one step off it shows
// that EQUAL allows no slack. NEVER drops even alpha 0xFF against ref 0.
INSTANTIATE_TEST_SUITE_P(Gpu, AlphaTest,
                         ::testing::Values(AlphaTestCase{GPU_CMP_GREATER, 0x80, 0x81, true},
                                           AlphaTestCase{GPU_CMP_GREATER, 0x80, 0x80, false},
                                           AlphaTestCase{GPU_CMP_LESS, 0x80, 0x7F, true},
                                           AlphaTestCase{GPU_CMP_LESS, 0x80, 0x80, false},
                                           AlphaTestCase{GPU_CMP_GREATEREQUAL, 0x80, 0x80, true},
                                           AlphaTestCase{GPU_CMP_EQUAL, 0x40, 0x41, false},
                                           AlphaTestCase{GPU_CMP_NEVER, 0x00, 0xFF, false}));

// The alpha test is chosen with the draw's program: switching it off and on
// between draws on one device must take effect at the next draw.
TEST_F(DeviceTest, AlphaTestSwitchesBetweenDraws)
{
    dev->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    dev->SetTextureStageState(0, GPU_TSS_COLOROP, GPU_TOP_SELECTARG2);
    dev->SetTextureStageState(0, GPU_TSS_ALPHAOP, GPU_TOP_SELECTARG2);
    dev->SetTextureStageState(0, GPU_TSS_COLORARG2, GPU_TA_DIFFUSE);
    dev->SetTextureStageState(0, GPU_TSS_ALPHAARG2, GPU_TA_DIFFUSE);
    dev->SetRenderState(GPU_RS_ALPHAFUNC, GPU_CMP_GREATER);
    // Each quad below has alpha 0x40, which isn't greater than 0x80, so a draw shows only while
    // the test is off.
    dev->SetRenderState(GPU_RS_ALPHAREF, 0x80);
    // Consecutive draws go from on to off, off to on, 2 to 2 with no change, and on to off again.
    const uint32_t enable[] = {1, 0, 2, 2, 0};  // any value other than 0 switches it on
    for (uint32_t i = 0; i < 5; ++i)
    {
        dev->SetRenderState(GPU_RS_ALPHATESTENABLE, enable[i]);
        // Quads 4 pixels wide at x = 0, 8, 16, 24 and 32 don't overlap, so all five results can be
        // read back after the last draw, with no read between draws that could disturb the state.
        DrawQuad(float(8 * i), 0, float(8 * i + 4), 4, 0x40FFFFFFu);
    }
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(Pixel(8 * i + 1, 1) & 0x00FFFFFFu, enable[i] ? 0u : 0x00FFFFFFu) << "draw " << i;
}

TEST_F(DeviceTest, DepthTestHidesFartherQuadAndOcclusionCountsIt)
{
    dev->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    dev->SetTextureStageState(0, GPU_TSS_COLOROP, GPU_TOP_SELECTARG2);
    dev->SetTextureStageState(0, GPU_TSS_COLORARG2, GPU_TA_DIFFUSE);
    dev->SetTextureStageState(0, GPU_TSS_ALPHAOP, GPU_TOP_SELECTARG2);
    dev->SetTextureStageState(0, GPU_TSS_ALPHAARG2, GPU_TA_DIFFUSE);
    // The nearer quad: depth 0.2 over pixels 0 to 15 both ways. It's drawn first, so the quad at
    // 0.6 fails the depth test wherever they overlap.
    DrawQuad(0, 0, 16, 16, 0xFF00FF00u, 0.2f);
    GPU_Query* hidden = nullptr;
    GPU_Query* visible = nullptr;
    ASSERT_EQ(dev->CreateQuery(&hidden), GPU_OK);
    ASSERT_EQ(dev->CreateQuery(&visible), GPU_OK);
    hidden->Begin();
    DrawQuad(4, 4, 8, 8, 0xFFFF0000u, 0.6f);
    hidden->End();
    visible->Begin();
    // Lies outside the green quad, against the cleared depth of 1.0, so all 4 x 4 = 16 pixels
    // pass.
    DrawQuad(20, 20, 24, 24, 0xFFFF0000u, 0.6f);
    visible->End();
    // Started at wrong values, so that a GetData which reports success but stores nothing fails
    // the checks.
    uint32_t hiddenSamples = 99, visibleSamples = 0;
    EXPECT_EQ(hidden->GetData(&hiddenSamples, true), GPU_OK);
    EXPECT_EQ(visible->GetData(&visibleSamples, true), GPU_OK);
    EXPECT_EQ(hiddenSamples, 0u);
    EXPECT_EQ(visibleSamples, 16u);
    EXPECT_EQ(Pixel(5, 5), 0xFF00FF00u);
    hidden->Release();
    visible->Release();
}

// Raster discard asked: the frame being drawn still draws; the frames after
// the next Present run their clears and draws and none of it reaches a pixel,
// while the device's own copies and read-backs still work; taken back, the
// frames after the following Present draw again.
TEST_F(DeviceTest, RasterDiscardLeavesTheFramesAfterTheNextPresentUndrawn)
{
    // The setting is made through a free function, not the device, so it could outlast this test.
    // The destructor clears it even when an ASSERT returns early.
    struct Restore
    {
        ~Restore() { GPU_SetRasterDiscard(false); }
    } restore;
    dev->SetTextureStageState(0, GPU_TSS_COLOROP, GPU_TOP_SELECTARG2);
    dev->SetTextureStageState(0, GPU_TSS_COLORARG2, GPU_TA_DIFFUSE);
    dev->SetTextureStageState(0, GPU_TSS_ALPHAOP, GPU_TOP_SELECTARG2);
    dev->SetTextureStageState(0, GPU_TSS_ALPHAARG2, GPU_TA_DIFFUSE);
    // Draws one frame without presenting it and returns a pixel inside the 16 x 16 quad and one
    // outside it, (40, 40), which shows the clear. The reads have to work during discarded frames
    // too.
    const auto frame = [&](uint32_t background, uint32_t quad) {
        dev->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, background, 1.0f, 0);
        DrawQuad(0, 0, 16, 16, quad);
        return std::pair(Pixel(1, 1), Pixel(40, 40));
    };
    // Asked while a frame is open, so this first frame must still show both its clear and its
    // quad; the change waits for the Present below.
    GPU_SetRasterDiscard(true);
    EXPECT_EQ(frame(0xFF102030u, 0xFF00FF00u), std::pair(0xFF00FF00u, 0xFF102030u))
        << "the frame in progress when discard is asked";
    ASSERT_EQ(dev->Present(), GPU_OK);
    for (int i = 0; i < 2; i++)
    {
        const auto [quad, background] = frame(0xFFFF0000u, 0xFF0000FFu);
        // What a discarded frame's pixels hold is left open; only this frame's own blue and red
        // must not show up.
        EXPECT_NE(quad, 0xFF0000FFu) << "discarded frame " << i;
        EXPECT_NE(background, 0xFFFF0000u) << "discarded frame " << i;
        ASSERT_EQ(dev->Present(), GPU_OK);
    }
    GPU_SetRasterDiscard(false);
    // The same delay holds for switching back: this frame belongs to the discarded ones, and its
    // red clear must not show until a Present has passed.
    EXPECT_NE(frame(0xFFFF0000u, 0xFF0000FFu).second, 0xFFFF0000u) << "taken back: still the frame asked undrawn";
    ASSERT_EQ(dev->Present(), GPU_OK);
    EXPECT_EQ(frame(0xFFFF0000u, 0xFF0000FFu), std::pair(0xFF0000FFu, 0xFFFF0000u)) << "the next frame draws";
}

#ifdef KOO_ASAN
// The system's message-bus library, loaded by the video subsystem, keeps one
// allocation for the life of the process.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer calls this function by its C name; a line of "leak:" plus a pattern drops the
    // leaks whose allocation stack matches it.
    return "leak:libdbus-1.so\n";
}
#endif

// Fog over screen-space vertices (whose vertex fog factor is 1: no fog), with
// the fog states changed between draws on one device: each draw must use the
// fog of the states it was drawn with. Table fog at depth 1 between start 0
// and end 2 is half fog.
TEST_F(DeviceTest, FogFollowsTheStatesOfEachDraw)
{
    struct FogStep
    {
        const char* name;
        uint32_t enable, tableMode, expected;
    };
    // Going from one state to another and back catches fog kept from an earlier draw. The quad is
    // red and the fog blue: half of each gives 0xFF800080, and no fog leaves 0xFFFF0000.
    const FogStep steps[] = {
        {"table fog", 1, GPU_FOG_LINEAR, 0xFF800080u},
        {"fog off", 0, GPU_FOG_LINEAR, 0xFFFF0000u},
        {"vertex fog", 1, GPU_FOG_NONE, 0xFFFF0000u},
        {"table fog again", 1, GPU_FOG_LINEAR, 0xFF800080u},
        {"fog off again", 0, GPU_FOG_NONE, 0xFFFF0000u},
    };
    float start = 0.0f, end = 2.0f;
    uint32_t startBits, endBits;
    // Render states are 32-bit integers, so the floats go in as their bit patterns: 2.0f as
    // 0x40000000, not as 2. memcpy copies the bits without breaking the aliasing rules.
    memcpy(&startBits, &start, 4);
    memcpy(&endBits, &end, 4);
    dev->SetRenderState(GPU_RS_FOGSTART, startBits);
    dev->SetRenderState(GPU_RS_FOGEND, endBits);
    dev->SetRenderState(GPU_RS_FOGCOLOR, 0xFF0000FFu);
    dev->SetTextureStageState(0, GPU_TSS_COLOROP, GPU_TOP_SELECTARG2);
    dev->SetTextureStageState(0, GPU_TSS_ALPHAOP, GPU_TOP_SELECTARG2);
    dev->SetTextureStageState(0, GPU_TSS_COLORARG2, GPU_TA_DIFFUSE);
    dev->SetTextureStageState(0, GPU_TSS_ALPHAARG2, GPU_TA_DIFFUSE);
    for (const FogStep& s : steps)
    {
        dev->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        dev->SetRenderState(GPU_RS_FOGENABLE, s.enable);
        dev->SetRenderState(GPU_RS_FOGTABLEMODE, s.tableMode);
        DrawQuad(0, 0, 4, 4, 0xFFFF0000u);
        uint32_t got = Pixel(1, 1);
        EXPECT_TRUE(Near(got, s.expected, 1)) << s.name << ": expected " << Hex(s.expected) << ", got " << Hex(got);
    }
}

// Vertex programs read the constants set before their draw, whichever
// program read them before: each step sets constants (or not), binds a
// program that colours the target with one constant register, and draws.
TEST_F(DeviceTest, VertexProgramsReadTheConstantsSetBeforeTheirDraw)
{
    struct ConstantStep
    {
        const char* name;
        int setRegister;     // -1: no constant set before the draw
        uint32_t setColour;  // 0xAARRGGBB written to that register
        int program;         // index into the programs below
        uint32_t expected;
    };
    // All three pass the position through and copy one constant to the colour: c0, c7, or c100 by
    // way of the address register. c1.x is loaded into a0.x, so with 0 there c[a0.x + 100] is
    // c100.
    const char* const texts[] = {
        "vs_1_1\ndcl_position v0\nmov oPos, v0\nmov oD0, c0\n",
        "vs_1_1\ndcl_position v0\nmov oPos, v0\nmov oD0, c7\n",
        "vs_1_1\ndcl_position v0\nmov a0.x, c1.x\nmov oPos, v0\nmov oD0, c[a0.x + 100]\n",
    };
    // The constants carry over from step to step. The second step changes c7 but draws with c0's
    // reader, so 0xFF102030 stays; the third sets nothing and must find the 0xFF405060 left in c7,
    // though another program drew in between. The last two steps return to both registers after
    // the draw that read c100.
    const ConstantStep steps[] = {
        {"c0 read after setting it", 0, 0xFF102030u, 0, 0xFF102030u},
        {"c7 set before c0's reader", 7, 0xFF405060u, 0, 0xFF102030u},
        {"c7's reader with no new constants", -1, 0, 1, 0xFF405060u},
        {"c100 set, read through a0", 100, 0xFF708090u, 2, 0xFF708090u},
        {"back to c0's reader", -1, 0, 0, 0xFF102030u},
        {"c7's reader after the others", -1, 0, 1, 0xFF405060u},
    };
    GPU_VertexShader* programs[3] = {};
    for (int i = 0; i < 3; i++)
    {
        std::vector<uint32_t> tokens;
        std::string errors;
        ASSERT_EQ(GPU_AssembleShader(texts[i], strlen(texts[i]), &tokens, &errors), GPU_OK) << texts[i] << errors;
        ASSERT_EQ(dev->CreateVertexShader(tokens.data(), &programs[i]), GPU_OK) << texts[i];
    }
    const GPU_VertexElement elements[] = {{0, 0, GPU_DECLTYPE_FLOAT3, GPU_DECLUSAGE_POSITION, 0}, GPU_DECL_END};
    GPU_VertexDeclaration* decl = nullptr;
    ASSERT_EQ(dev->CreateVertexDeclaration(elements, &decl), GPU_OK);
    const float quad[4][3] = {{-1, -1, 0.5f}, {1, -1, 0.5f}, {-1, 1, 0.5f}, {1, 1, 0.5f}};
    // Holds the zero that the third program loads from c1 into a0. No step writes c1 again.
    const float index[4] = {0, 0, 0, 0};
    dev->SetVertexShaderConstantF(1, index, 1);
    dev->SetRenderState(GPU_RS_CULLMODE, GPU_CULL_NONE);
    dev->SetTextureStageState(0, GPU_TSS_COLOROP, GPU_TOP_SELECTARG2);
    dev->SetTextureStageState(0, GPU_TSS_ALPHAOP, GPU_TOP_SELECTARG2);
    dev->SetTextureStageState(0, GPU_TSS_COLORARG2, GPU_TA_DIFFUSE);
    dev->SetTextureStageState(0, GPU_TSS_ALPHAARG2, GPU_TA_DIFFUSE);
    for (const ConstantStep& s : steps)
    {
        if (s.setRegister >= 0)
        {
            // Splits 0xAARRGGBB into red, green, blue and alpha between 0 and 1, the order in
            // which oD0 takes them: 0x10 becomes 16 / 255 and must come back as 0x10, within 1.
            float c[4] = {(float)((s.setColour >> 16) & 255) / 255.0f, (float)((s.setColour >> 8) & 255) / 255.0f,
                          (float)(s.setColour & 255) / 255.0f, (float)(s.setColour >> 24) / 255.0f};
            dev->SetVertexShaderConstantF((uint32_t)s.setRegister, c, 1);
        }
        dev->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        dev->SetVertexDeclaration(decl);
        dev->SetVertexShader(programs[s.program]);
        ASSERT_EQ(dev->DrawPrimitiveUP(GPU_PT_TRIANGLESTRIP, 2, quad, sizeof quad[0]), GPU_OK) << s.name;
        uint32_t got = Pixel(W / 2, H / 2);
        EXPECT_TRUE(Near(got, s.expected, 1)) << s.name << ": expected " << Hex(s.expected) << ", got " << Hex(got);
    }
    dev->SetVertexShader(nullptr);
    dev->SetVertexDeclaration(nullptr);
    decl->Release();
    for (GPU_VertexShader* p : programs)
        p->Release();
}

// Switches compiled into the fragment program: a draw that divides by its
// last texture coordinate, a point-sprite draw and a plain draw, in turns,
// each showing its own texels.
TEST_F(DeviceTest, ProjectedAndSpriteDrawsKeepTheirOwnTexels)
{
    struct ProjectedVertex
    {
        // The field order has to match the offsets declared below: 16 bytes of position, the
        // colour at 16, four texture coordinates from 20. A vertex takes 36 bytes, which is the
        // stride of the draws.
        float x, y, z, rhw;
        uint32_t colour;
        float s, t, r, q;
    };
    const GPU_VertexElement elements[] = {{0, 0, GPU_DECLTYPE_FLOAT4, GPU_DECLUSAGE_POSITIONT, 0},
                                          {0, 16, GPU_DECLTYPE_COLOR, GPU_DECLUSAGE_COLOR, 0},
                                          {0, 20, GPU_DECLTYPE_FLOAT4, GPU_DECLUSAGE_TEXCOORD, 0},
                                          GPU_DECL_END};
    GPU_VertexDeclaration* decl = nullptr;
    ASSERT_EQ(dev->CreateVertexDeclaration(elements, &decl), GPU_OK);
    GPU_Texture* tex = MakeTexture(2, 2, {c_Texels[0], c_Texels[1], c_Texels[2], c_Texels[3]});
    dev->SetTexture(0, tex);
    dev->SetTextureStageState(0, GPU_TSS_COLOROP, GPU_TOP_SELECTARG1);
    dev->SetTextureStageState(0, GPU_TSS_COLORARG1, GPU_TA_TEXTURE);
    dev->SetTextureStageState(0, GPU_TSS_ALPHAOP, GPU_TOP_SELECTARG1);
    dev->SetTextureStageState(0, GPU_TSS_ALPHAARG1, GPU_TA_TEXTURE);
    // Point filtering returns whole texels instead of blending neighbours, so the comparison can
    // be exact.
    dev->SetSamplerState(0, GPU_SAMP_MINFILTER, GPU_TEXF_POINT);
    dev->SetSamplerState(0, GPU_SAMP_MAGFILTER, GPU_TEXF_POINT);
    const uint32_t at[4] = {0, 1, W, W + 1};
    enum Kind { Plain, Projected, Sprite };
    // A 2 x 2 pixel quad whose coordinates run 0..2 with q = 2 (point
    // sampling at the pixel centres): divided, each pixel sees its own texel;
    // undivided, the coordinates 0 and 1 both land on texel 0 (repeating). A
    // one-pixel sprite samples the middle of the texture (texel 3), not its
    // vertex's coordinates (texel 0).
    struct Step
    {
        const char* name;
        Kind kind;
        uint32_t expected[4];
        int checked;
    } steps[] = {
        {"divided", Projected, {c_Texels[0], c_Texels[1], c_Texels[2], c_Texels[3]}, 4},
        {"undivided", Plain, {c_Texels[0], c_Texels[0], c_Texels[0], c_Texels[0]}, 4},
        {"sprite", Sprite, {c_Texels[3]}, 1},
        {"divided again", Projected, {c_Texels[0], c_Texels[1], c_Texels[2], c_Texels[3]}, 4},
        {"undivided again", Plain, {c_Texels[0], c_Texels[0], c_Texels[0], c_Texels[0]}, 4},
    };
    for (const Step& step : steps)
    {
        dev->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        dev->SetVertexShader(nullptr);
        dev->SetVertexDeclaration(decl);
        // COUNT4 with PROJECTED divides the coordinates by the fourth, q. The other steps set 0,
        // which undoes the division left on by the step before.
        dev->SetTextureStageState(0, GPU_TSS_TEXTURETRANSFORMFLAGS,
                                  step.kind == Projected ? GPU_TTFF_COUNT4 | GPU_TTFF_PROJECTED : 0u);
        dev->SetRenderState(GPU_RS_POINTSPRITEENABLE, step.kind == Sprite);
        if (step.kind == Sprite)
        {
            // Its coordinates 0, 0 name texel 0, so getting texel 3 shows that the sprite's own
            // coordinates replaced them.
            ProjectedVertex p = {0, 0, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0, 2};
            ASSERT_EQ(dev->DrawPrimitiveUP(GPU_PT_POINTLIST, 1, &p, sizeof p), GPU_OK);
        }
        else
        {
            // Pixel 1 gets s = 1, halfway from 0 to 2: divided by q = 2 that's 0.5, which is texel
            // 1 of 2; undivided, 1 repeats to 0, texel 0. The same goes for t between the rows.
            ProjectedVertex v[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0, 2},
                                    {2, 0, 0.5f, 1, 0xFFFFFFFFu, 2, 0, 0, 2},
                                    {0, 2, 0.5f, 1, 0xFFFFFFFFu, 0, 2, 0, 2},
                                    {2, 2, 0.5f, 1, 0xFFFFFFFFu, 2, 2, 0, 2}};
            ASSERT_EQ(dev->DrawPrimitiveUP(GPU_PT_TRIANGLESTRIP, 2, v, sizeof(ProjectedVertex)), GPU_OK);
        }
        std::vector<uint32_t> px = ReadBack();
        for (int i = 0; i < step.checked; i++)
            EXPECT_EQ(px[at[i]], step.expected[i]) << step.name << ", pixel " << i << ": got " << Hex(px[at[i]]);
    }
    dev->SetRenderState(GPU_RS_POINTSPRITEENABLE, 0);
    dev->SetTexture(0, nullptr);
    tex->Release();
    decl->Release();
}

// What the device says about the back buffer's alpha must hold for every
// pixel: clears with alpha 0 over the whole target make it so, draws that
// write alpha and partial or non-zero clears undo it.
TEST_F(DeviceTest, TargetAlphaZeroHoldsWhenReported)
{
    GPU_Texture* rt = nullptr;
    ASSERT_EQ(dev->CreateTexture(16, 16, 1, GPU_USAGE_RENDERTARGET, GPU_FMT_A8R8G8B8, GPU_POOL_DEFAULT, &rt), GPU_OK);
    GPU_Surface* rtSurface = nullptr;
    GPU_Surface* back = nullptr;
    rt->GetSurfaceLevel(0, &rtSurface);
    dev->GetBackBuffer(&back);
    dev->SetTextureStageState(0, GPU_TSS_COLOROP, GPU_TOP_SELECTARG2);
    dev->SetTextureStageState(0, GPU_TSS_COLORARG2, GPU_TA_DIFFUSE);
    dev->SetTextureStageState(0, GPU_TSS_ALPHAOP, GPU_TOP_SELECTARG2);
    dev->SetTextureStageState(0, GPU_TSS_ALPHAARG2, GPU_TA_DIFFUSE);
    // A clear is bounded by the viewport, so setting part before it clears 8 x 8 pixels only; full
    // has to come back afterwards or later clears would miss the rest.
    const GPU_Viewport full = {0, 0, W, H, 0.0f, 1.0f}, part = {4, 4, 8, 8, 0.0f, 1.0f};
    enum Op { ClearZero, ClearOpaque, ClearPartZero, DrawRgbOnly, DrawWithAlpha, OtherTarget, BackTarget, CopyIn };
    struct Step
    {
        const char* name;
        Op op;
        // The answer IsTargetAlphaZero must give after the step. The steps form one sequence: a
        // partial clear with alpha 0 gives false after a draw that wrote alpha, but true when all
        // of it was 0 already.
        bool zero;
    } steps[] = {
        {"clear with alpha 0", ClearZero, true},
        {"a draw that writes colour only", DrawRgbOnly, true},
        {"a draw that writes alpha", DrawWithAlpha, false},
        {"a clear with alpha 0 over part of it", ClearPartZero, false},
        {"a clear with alpha 0 over all of it", ClearZero, true},
        {"another render target", OtherTarget, false},
        {"the back buffer again", BackTarget, true},
        {"a copy into the back buffer", CopyIn, false},
        {"a clear with alpha 0 again", ClearZero, true},
        {"a part of it cleared with alpha 0", ClearPartZero, true},
        {"a clear with opaque alpha", ClearOpaque, false},
    };
    for (const Step& step : steps)
    {
        // All four channels are writable again, as DrawRgbOnly leaves the mask at 7 and the next
        // draw must reach alpha.
        dev->SetRenderState(GPU_RS_COLORWRITEENABLE, 15);
        switch (step.op)
        {
        case ClearZero: dev->Clear(GPU_CLEAR_TARGET, 0x00203040u, 1.0f, 0); break;
        case ClearOpaque: dev->Clear(GPU_CLEAR_TARGET, 0xFF203040u, 1.0f, 0); break;
        case ClearPartZero:
            dev->SetViewport(part);
            dev->Clear(GPU_CLEAR_TARGET, 0x00102030u, 1.0f, 0);
            dev->SetViewport(full);
            break;
        case DrawRgbOnly:
            // 7 leaves out the alpha bit, 8. The quad's alpha is 0x80, so if it were written, the
            // read-back below would find it.
            dev->SetRenderState(GPU_RS_COLORWRITEENABLE, 7);
            DrawQuad(2, 2, 10, 10, 0x80FF0000u);
            break;
        case DrawWithAlpha: DrawQuad(2, 2, 10, 10, 0x80FF0000u); break;
        // With the texture bound the expected answer is false; what is known of the back buffer
        // must count again once it's bound.
        case OtherTarget: dev->SetRenderTarget(0, rtSurface); break;
        case BackTarget:
            dev->SetRenderTarget(0, back);
            dev->SetViewport(full);
            break;
        case CopyIn:
        {
            // The copy brings alpha 0xFF into a 16 x 16 corner of the back buffer, with no draw or
            // clear on it: the copy alone has to turn the answer to false.
            dev->SetRenderTarget(0, rtSurface);
            dev->Clear(GPU_CLEAR_TARGET, 0xFF00FF00u, 1.0f, 0);
            dev->SetRenderTarget(0, back);
            // The viewport is put back, so the clears of later steps cover the whole back buffer
            // whatever the change of target did to it.
            dev->SetViewport(full);
            GPU_Rect to = {0, 0, 16, 16};
            ASSERT_EQ(dev->StretchRect(rtSurface, nullptr, back, &to, false), GPU_OK);
            break;
        }
        }
        EXPECT_EQ(dev->IsTargetAlphaZero(), step.zero) << step.name;
        // Reporting true is a promise about each pixel, so it's checked against the real target;
        // false promises nothing and needs no read-back.
        if (dev->IsTargetAlphaZero())
        {
            std::vector<uint32_t> px = ReadBack();
            for (uint32_t i = 0; i < px.size(); i++)
                ASSERT_EQ(px[i] >> 24, 0u) << step.name << ": pixel " << i;
        }
    }
    dev->SetRenderTarget(0, back);
    back->Release();
    rtSurface->Release();
    rt->Release();
}
