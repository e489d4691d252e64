// The device owner and the driver's frame routines, read back pixel by pixel
// under software GL.

#include "support/RenderFixture.h"

#include <cmath>

#include "pc/PCShellHooks.h"
#include "platform/os/OSfile.h"
#include "render/PCBufferMgr.h"
#include "render/PCRenderDisplay.h"
#include "render/PCTextureMgr.h"

using namespace rendertest;

// Opens a device through the fixture, runs one step of the device owner or of the driver's frame
// routines, and checks the pixels read back, the recorded device calls or the log. Cases about
// order or skipped work empty rec->calls just before the step, so counts and positions cover that
// step alone. Settings that creation must see, such as a capability or the colour depth, are
// changed before Open(). Colours go in as 0xAABBGGRR and come back as 0xAARRGGBB, which is why the
// expected values have red and blue exchanged.
TEST_F(RenderTest, ClearSwapsRedAndBlueAndHonoursFlags)
{
    Open();
    // Flags 3 clear the colour as well as depth and stencil. In 0xFF102030 the low byte 0x30 is
    // red, so the pixel reads back as 0xFF302010.
    PCDRV_l_Clear(3, 0xFF102030u);
    for (uint32_t p : ReadBack()) ASSERT_EQ(p, 0xFF302010u) << Hex(p);

    // Flags 2 clear depth and stencil only: the colour stays.
    rec->calls.clear();
    PCDRV_l_Clear(2, 0xFF0000FFu);
    ASSERT_EQ(rec->Count("Clear"), 1u);
    // 6 is Direct3D's depth bit (2) plus its stencil bit (4), without the colour target bit (1).
    // Looking at calls[0] also requires the clear to be the first call the device gets.
    EXPECT_EQ(rec->calls[0].substr(0, 7), "Clear 6");
    EXPECT_EQ(ReadBack()[0], 0xFF302010u);
    // Flags 0 clear nothing.
    rec->calls.clear();
    PCDRV_l_Clear(0, 0xFF0000FFu);
    EXPECT_EQ(rec->Count("Clear"), 0u);
}

TEST_F(RenderTest, FullScreenRectangleCoversEveryPixel)
{
    Open();
    PCDRV_l_Clear(3, 0xFF000000u);
    // The corners are fractions of the screen here, so 0 to 1 spans it whatever its size; the
    // rotated quad below takes pixels instead.
    PCDRV_l_DrawRectangle(0, 0, 1.0f, 1.0f, 0xFF4080C0u, 0);
    // Alpha is masked off because just the colour is of interest: 0x4080C0 with red and blue
    // exchanged is 0xC08040.
    for (uint32_t p : ReadBack()) ASSERT_EQ(p & 0xFFFFFF, 0xC08040u) << Hex(p);
}

TEST_F(RenderTest, RotatedQuadHalvesItsColourUnlessTextured)
{
    Open();
    PCDRV_l_Clear(3, 0xFF000000u);
    PCDRV_l_DrawRotatedQuad(0, 0, (float)W, (float)H, 0, 0, 1, 1, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                           0.3f, 0, nullptr);
    std::vector<uint32_t> px = ReadBack();
    // The centre is the pivot, so it stays covered at any angle. Without a texture white is
    // halved: 255 / 2 gives 127, or 0x7F.
    EXPECT_EQ(px[(H / 2) * W + W / 2] & 0xFFFFFF, 0x7F7F7Fu) << Hex(px[(H / 2) * W + W / 2]);
    // Rotated by 0.3 rad about the centre: the corners stay uncovered.
    EXPECT_EQ(px[0] & 0xFFFFFF, 0u);

    // A texel of 0xFFFFFF drawn at 0x7F doubled: 254 of 255.
    std::vector<uint8_t> bmp = MakeBMP(1, 1, {0xFFFFFF});
    PCNamedTexture* tex = g_PCTextureMgr.CreateTextureFromMemory("white", bmp.data(), bmp.size(), 1);
    ASSERT_NE(tex, nullptr);
    PCDRV_l_DrawRotatedQuad(0, 0, (float)W, (float)H, 0, 0, 1, 1, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                           0.0f, 0, tex);
    uint32_t p = ReadBack()[(H / 2) * W + W / 2];
    EXPECT_TRUE(Near(p & 0xFFFFFF, 0xFEFEFE, 1)) << Hex(p);
    g_PCTextureMgr.ReleaseTexture(tex);
}

TEST_F(RenderTest, GammaRampFromBrightness)
{
    // Set before Open(), because without this capability SetGamma() leaves the ramp as it is,
    // which the next test checks.
    settings.ul_Caps |= PCR_CAPS_FULLSCREENGAMMA;
    Open();
    GPU_GammaRamp ramp;
    g_PCRender.SetGamma(0.0f);
    Dev()->GetGammaRamp(&ramp);
    // Brightness 0 is a straight ramp of 255 per step, so the last entry is 255 * 255 = 65025 and
    // not the full 65535.
    for (uint32_t i = 0; i < 256; i++) ASSERT_EQ(ramp.red[i], 255 * i) << i;

    g_PCRender.SetGamma(1.0f);
    Dev()->GetGammaRamp(&ramp);
    for (uint32_t i = 0; i < 256; i++)
    {
        ASSERT_EQ(ramp.red[i], ramp.blue[i]);
        // This pins the exact point of saturation: entry 155 must still be below 65535 and entry
        // 156 must have reached it.
        if (i >= 156) ASSERT_EQ(ramp.green[i], 65535) << i;
        else ASSERT_LT(ramp.green[i], 65535) << i;
    }
    // Out-of-range values are clamped.
    g_PCRender.SetGamma(-3.0f);
    // Clamping shows in the stored brightness: -3 is kept as 0, the lower end of the range.
    EXPECT_EQ(g_PCRender.GetBrightness(), 0.0f);
}

TEST_F(RenderTest, GammaNeedsTheFullscreenRampCapability)
{
    Open();
    GPU_GammaRamp before, after;
    Dev()->GetGammaRamp(&before);
    g_PCRender.SetGamma(1.0f);
    Dev()->GetGammaRamp(&after);
    // The whole ramp is compared, so a change to a single entry of one channel would fail.
    EXPECT_EQ(memcmp(&before, &after, sizeof(before)), 0);
}

TEST_F(RenderTest, CreationWritesTheDeviceBlock)
{
    Open();
    std::string log = Log();
    EXPECT_NE(log.find("Device successfully created\r\n\r\n  Device information\r\n  -----"), std::string::npos);
    EXPECT_NE(log.find("  Current mode           : 64x64 [D3DFMT_A8R8G8B8] (windowed)\r\n"), std::string::npos);
    EXPECT_NE(log.find("  Texture formats\r\n"), std::string::npos);
    EXPECT_NE(log.find("  D3DFMT_DXT1    : Yes\r\n"), std::string::npos);
    // The match ends before the answer, so both a Yes and a No pass; just the presence of the line
    // is required.
    EXPECT_NE(log.find("  D3DFMT_P8      : "), std::string::npos);
}

TEST_F(RenderTest, LostDeviceIsResetInOrder)
{
    Open();
    // The buffer and the texture in slot 12 exist so that the reset has resources of both kinds to
    // bring back.
    PCVertexBuffer* vb = g_PCBufferMgr.CreateVertexBuffer(3, 20, 0x142);
    uint32_t texels[4] = {0xFFFFFFFFu, 0xFF000000u, 0xFF000000u, 0xFFFFFFFFu};
    PCTextureDescriptor d;
    d.uw_Width = d.uw_Height = 2;
    d.uc_BitsPerPixel = 32;
    d.puc_Data = (uint8_t*)texels;
    d.ul_DataSize = sizeof(texels);
    d.uc_Format = 32;
    g_PCTextureMgr.LoadTexture(12, &d);
    rec->calls.clear();
    // False means that the device was not lost. The empty call list then shows that asking costs
    // no device call.
    EXPECT_FALSE(g_PCRender.CheckLostDevice()); // not lost: nothing happens
    EXPECT_TRUE(rec->calls.empty());

    Dev()->MarkLost();
    ASSERT_TRUE(g_PCRender.CheckLostDevice());
    ASSERT_TRUE(g_PCRender.IsReady());
    // Gives the position of the first call that starts with the prefix, or -1 if there is none. As
    // reset is at least 0, a missing call fails the checks that want a position after it.
    auto first = [&](const std::string& prefix) {
        for (size_t i = 0; i < rec->calls.size(); i++)
            if (rec->calls[i].rfind(prefix, 0) == 0) return (int)i;
        return -1;
    };
    // Used together with first(): when the last call of one kind comes before the first call of
    // another, the two groups do not overlap.
    auto last = [&](const std::string& prefix) {
        int at = -1;
        for (size_t i = 0; i < rec->calls.size(); i++)
            if (rec->calls[i].rfind(prefix, 0) == 0) at = (int)i;
        return at;
    };
    int reset = first("Reset");
    ASSERT_GE(reset, 0);
    // Direct3D 9 refuses a Reset while resources in the default pool are still alive, so the
    // releases have to come first.
    EXPECT_LT(last("ReleaseVertexBuffer"), reset);
    // Declarations, vertex shaders, pixel shaders, then the buffers again.
    EXPECT_GT(first("CreateVertexDeclaration"), reset);
    EXPECT_EQ(rec->Count("CreateVertexDeclaration"), 12u);
    EXPECT_LT(last("CreateVertexDeclaration"), first("CreatePixelShader"));
    // The slot's device texture is made again from its copy, after the pixel
    // shaders and before the buffers.
    int texture = first("CreateTexture 2 2 1 21 pool 0");
    // The text searched for is a 2 x 2 texture with one level, format 21 (A8R8G8B8) and pool 0,
    // the default pool, whose contents do not survive a reset.
    EXPECT_GT(texture, last("CreatePixelShader"));
    EXPECT_LT(texture, first("CreateVertexBuffer"));
    EXPECT_NE(g_PCTextureMgr.GetSlot(12)->m_pst_Device, nullptr);
    EXPECT_EQ(rec->Count("CreateVertexBuffer"), 2u); // the element buffer and ours
    EXPECT_NE(vb->m_pst_Buffer, nullptr);
    EXPECT_NE(Log().find("\r\nDevice reset succeeded\r\n\r\n"), std::string::npos);
    vb->Release();
}

TEST_F(RenderTest, FailedResetStopsDrawingUntilALaterResetSucceeds)
{
    Open();
    Dev()->MarkLost();
    rec->failReset = true;
    // The result is true although the reset fails: it reports that a lost device was found, not
    // that it works again. IsReady() tells the two apart.
    EXPECT_TRUE(g_PCRender.CheckLostDevice());
    EXPECT_FALSE(g_PCRender.IsReady());
    EXPECT_NE(Log().find("[D3DError] PCRender::ResetDevice() - Call to IDirect3DDevice9::Reset() failed ["),
              std::string::npos);
    // Slots draw nothing meanwhile.
    rec->calls.clear();
    PCDRV_l_Clear(3, 0xFFFFFFFFu);
    PCDRV_l_DrawRectangle(0, 0, 1, 1, 0xFFFFFFFFu, 0);
    EXPECT_EQ(rec->Count("Clear"), 0u);
    EXPECT_EQ(rec->Count("Draw"), 0u);

    rec->failReset = false;
    // There is no second MarkLost(): after a failed reset the device still counts as lost, so the
    // next check tries again.
    EXPECT_TRUE(g_PCRender.CheckLostDevice());
    EXPECT_TRUE(g_PCRender.IsReady());
    PCDRV_l_Clear(3, 0xFF102030u);
    EXPECT_EQ(ReadBack()[5], 0xFF302010u);
}

namespace
{
// The shell hook is a plain function pointer and cannot carry a path with it, so the directory is
// kept at file scope, where the pointer from c_str() outlives the call.
std::string s_ScreenshotDir;
const char* ScreenshotDir()
{
    return s_ScreenshotDir.c_str();
}
} // namespace

TEST_F(RenderTest, ScreenshotTakesTheFirstFreeNumber)
{
    Open();
    s_ScreenshotDir = dir.Path();
    PC_gst_ShellHooks.pfn_GetCurrentDir = &ScreenshotDir;
    // Numbers 2 and 5 are the gaps. A search that took the highest number plus one would pick 5 at
    // once and fail the first check.
    for (int n : {0, 1, 3, 4}) kootest::WriteFile(dir / ("Screenshot000" + std::to_string(n) + ".BMP"), "x");
    PCDRV_l_Clear(3, 0xFF0000FFu);
    PCDRV_v_Flip();
    g_PCRender.SaveBackBufferToFile();
    std::string shot = kootest::ReadFile(dir / "Screenshot0002.BMP");
    // A BMP starts with a 14-byte file header and a 40-byte info header, so pixels begin at byte
    // 54. The assertion also guards the indexing below.
    ASSERT_GT(shot.size(), 54u);
    EXPECT_EQ(shot.substr(0, 2), "BM");
    // Bottom-up BGR rows: the first pixel is red (0xAABBGGRR 0xFF0000FF).
    EXPECT_EQ((uint8_t)shot[54], 0);
    EXPECT_EQ((uint8_t)shot[56], 255);

    // Number 2 stays occupied, so 0 to 4 are all taken and the next save has to go on to 5.
    kootest::WriteFile(dir / "Screenshot0002.BMP", "x");
    g_PCRender.SaveBackBufferToFile();
    EXPECT_TRUE(OS_FileExists((dir / "Screenshot0005.BMP").c_str()));
    // The hook is global and would otherwise still be in place for later tests.
    PC_gst_ShellHooks.pfn_GetCurrentDir = nullptr;
}

TEST_F(RenderTest, ChannelClearsWriteOneSideOnly)
{
    Open();
    PCDRV_l_Clear(3, 0x80102030u);
    // Alpha only: colour stays, alpha becomes the top byte.
    g_PCRender.ClearChannels(4, 0xFF000000u, 1.0f, 0);
    std::vector<uint32_t> px = ReadBack();
    // Only the top byte moved, from 0x80 to 0xFF; the 0x302010 below it comes from the earlier
    // clear.
    EXPECT_EQ(px[100], 0xFF302010u) << Hex(px[100]);
    // Colour only: alpha stays.
    PCDRV_l_Clear(3, 0x40000000u);
    // The colour passed in carries alpha 0xFF, so finding 0x40 afterwards proves that its top byte
    // was not written.
    g_PCRender.ClearChannels(1, 0xFF405060u, 1.0f, 0);
    px = ReadBack();
    EXPECT_TRUE(Near(px[100], 0x40605040u, 1)) << Hex(px[100]);
}

TEST_F(RenderTest, AlphaOnlyClearDrawsOnlyWhereAlphaMayBeSet)
{
    Open();
    // A frame cleared to alpha 0 already holds the wanted alpha, so no draw is expected. The third
    // case follows one that did draw, which would reveal a mark left over from the previous frame.
    struct Case
    {
        uint32_t frameClear;
        bool draws;
    } cases[] = {{0x00102030u, false}, {0x80102030u, true}, {0x00405060u, false}};
    for (const Case& c : cases)
    {
        PCDRV_l_Clear(3, c.frameClear);
        rec->calls.clear();
        g_PCRender.ClearChannels(4, 0, 1.0f, 0);
        bool drew = false;
        for (const std::string& call : rec->calls) drew |= call.rfind("Draw", 0) == 0;
        EXPECT_EQ(drew, c.draws) << Hex(c.frameClear);
        // Either way every pixel ends with alpha 0 and its colour.
        std::vector<uint32_t> px = ReadBack();
        // With the top byte masked to 0 this is the complete expected pixel, so the comparison
        // below checks alpha and colour at once.
        const uint32_t colour = PCR_SwapRB(c.frameClear) & 0xFFFFFFu;
        for (size_t i = 0; i < px.size(); i++)
            ASSERT_EQ(px[i], colour) << Hex(c.frameClear) << " pixel " << i << " " << Hex(px[i]);
    }
}

TEST_F(RenderTest, ShadowRenderTargetNeedsShadowTextures)
{
    Open(); // no R5G6B5 render targets reported: no shadow textures
    EXPECT_EQ(g_PCTextureMgr.GetShadowSize(), 0u);
    rec->calls.clear();
    PCDRV_v_SetRenderTarget(3, 1);
    EXPECT_TRUE(rec->calls.empty());
}

#ifdef KOO_ASAN
// The system's message-bus library, loaded by the video subsystem, keeps one
// allocation for the life of the process.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer finds this function by its name, hence the C linkage. The returned line drops
    // leaks whose call stack passes through that library.
    return "leak:libdbus-1.so\n";
}
#endif

TEST_F(RenderTest, DisplayModeChangeResetsOnceForTheColourDepth)
{
    settings.ul_Depth = 16;
    Open();
    // Created with the 32-bit format whatever the settings say.
    EXPECT_EQ(g_PCRender.GetPresentParams().backBufferFormat, GPU_FMT_A8R8G8B8);
    rec->calls.clear();
    g_PCRender.ChangeDisplayMode();
    // Going from A8R8G8B8 to R5G6B5 takes a single reset. The second call finds the format already
    // in place and must not reset again.
    EXPECT_EQ(rec->Count("Reset"), 1u);
    EXPECT_EQ(g_PCRender.GetPresentParams().backBufferFormat, GPU_FMT_R5G6B5);
    EXPECT_TRUE(g_PCRender.IsReady());
    rec->calls.clear();
    g_PCRender.ChangeDisplayMode(); // nothing changed since
    EXPECT_EQ(rec->Count("Reset"), 0u);

    // The vertical-synchronisation option alone changes nothing in a window.
    settings.aul_Switches[9] = 0;
    g_PCRender.ChangeDisplayMode();
    EXPECT_EQ(rec->Count("Reset"), 0u);
}
