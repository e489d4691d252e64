// Elements drawn the way the driver draws geometry: a prebuilt buffer with
// its index list, and work-area vertices through the device owner's dynamic
// buffer; both with a transformed position and a texture.

#include "support/RenderFixture.h"

#include <algorithm>
#include <cstring>

#include "render/PCBufferMgr.h"
#include "render/PCRenderDisplay.h"
#include "render/PCStream.h"
#include "render/PCTextureMgr.h"
#include "render/PCTextureStageState.h"
#include "render/PCVertexShaderState.h"

using namespace rendertest;

namespace
{

/// Pixels to clip space with w = 1.
void PixelProjection(GPU_Matrix* p, float w, float h)
{
    memset(p, 0, sizeof(*p));
    // Together with the offsets in row 3 this maps 0..w to -1..1: for w = 64, x = 32 gives 32 * 2
    // / 64 - 1 = 0. The vertical scale is negative because pixel rows count downwards, so y = 0
    // lands at +1.
    p->m[0][0] = 2.0f / w;
    p->m[1][1] = -2.0f / h;
    // The elements lie at z = 1, which becomes depth 0.1, inside the visible range of 0 to 1.
    p->m[2][2] = 0.1f;
    p->m[3][0] = -1.0f;
    p->m[3][1] = 1.0f;
    p->m[3][3] = 1.0f;
}

// Fills a 2 x 2 texture in slot 0 with a single colour, so neither the UVs nor filtering can
// change what is sampled.
void LoadTexel(uint32_t texel)
{
    uint32_t texels[4] = {texel, texel, texel, texel}; // 0xAABBGGRR
    PCTextureDescriptor d;
    d.uw_Width = d.uw_Height = 2;
    d.uc_BitsPerPixel = 32;
    d.puc_Data = (uint8_t*)texels;
    d.ul_DataSize = sizeof(texels);
    d.uc_Format = 32;
    g_PCTextureMgr.LoadTexture(0, &d);
}

} // namespace

TEST_F(RenderTest, PrebuiltAndWorkAreaElementsDrawTexelTimesTwiceTheColour)
{
    Open();
    LoadTexel(0xFF204060u);
    PCR_gst_Display.ul_RenderFlags = 0x1000800;
    GPU_Matrix m;
    PixelProjection(&m, W, H);
    g_PCVertexShaderState.SetProjection(m);
    GPU_MatrixIdentity(&m);
    g_PCVertexShaderState.SetWorldView(m);
    PCDRV_v_SetTextureBlend(0, 0, 0);
    PCDRV_l_Clear(3, 0xFF000000u);

    // Prebuilt, left half: no vertex colour, so white: 2 x texel.
    struct PV
    {
        float x, y, z, nx, ny, nz, u, v;
    };
    // 0x112 is Direct3D's vertex format for position (0x002), normal (0x010) and one texture set
    // (0x100): 32 bytes, with no colour among them.
    PCVertexBuffer* vb = g_PCBufferMgr.CreateVertexBuffer(4, sizeof(PV), 0x112);
    const PV pv[4] = {{0, 0, 1, 0, 0, -1, 0, 0}, {32, 0, 1, 0, 0, -1, 1, 0}, {32, 64, 1, 0, 0, -1, 1, 1},
                      {0, 64, 1, 0, 0, -1, 0, 1}};
    memcpy(vb->m_pc_Data, pv, sizeof(pv));
    // The vertices were written straight into the memory copy, so the buffer has to be marked as
    // changed by hand before it is bound.
    vb->m_uc_Dirty = 1;
    PCIndexList list;
    const uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
    list.Init(2, idx);
    g_PCStream.Bind(2, vb, nullptr);
    EXPECT_TRUE(list.CommitAndDraw(Dev()));

    // Work area, right half: colour 0xFF808080 (x 2 = 1.0): the texel.
    struct WV
    {
        float x, y, z, nx, ny, nz;
        uint32_t colour;
        float u, v;
    };
    WV* out = (WV*)g_PCRender.GetDynamicBuffer()->Reserve(6);
    const WV corners[4] = {{32, 0, 1, 0, 0, -1, 0xFF808080u, 0, 0}, {64, 0, 1, 0, 0, -1, 0xFF808080u, 1, 0},
                           {64, 64, 1, 0, 0, -1, 0xFF808080u, 1, 1}, {32, 64, 1, 0, 0, -1, 0xFF808080u, 0, 1}};
    // This draw has no index list, so the four corners are spread out to six vertices in the order
    // 0, 1, 2, 0, 2, 3.
    for (int k = 0; k < 6; k++) out[k] = corners[idx[k]];
    g_PCStream.Bind(6, nullptr, nullptr);
    g_PCVertexShaderState.SetCpuVertices(true);
    // The prebuilt route commits its state inside CommitAndDraw(). Here both state objects have to
    // be committed by hand before the draw.
    g_PCVertexShaderState.Commit();
    g_PCTextureStageState.Commit(PCR_GetDisplayRenderFlags());
    g_PCRender.DrawDynamic(GPU_PT_TRIANGLELIST, 2);

    std::vector<uint32_t> px = ReadBack();
    // Both samples are from row 32; column 10 lies in the left half and column 50 in the right.
    uint32_t left = px[32 * W + 10], right = px[32 * W + 50];
    // The texel 0x204060 has red in its low byte: 0x60, 0x40 and 0x20 doubled are 0xC0, 0x80 and
    // 0x40.
    EXPECT_TRUE(Near(left & 0xFFFFFF, 0xC08040, 2)) << Hex(left);
    // 0x80 doubled is 256 / 255, slightly above one, so the texel comes through nearly unchanged
    // and the tolerance takes up the rounding.
    EXPECT_TRUE(Near(right & 0xFFFFFF, 0x604020, 2)) << Hex(right);
    list.Release();
    vb->Release();
    // The render flags set above are global, so the link goes back to its defaults for the tests
    // that follow.
    PCR_gst_Display = PCR_tdst_DisplayLink{};
}

#include "render/PCDrawRecorder.h"
#include "render/PCElement.h"

namespace
{

/// Two triangles covering the screen, in pixels at depth 1.
struct ScreenElement
{
    float positions[4][3] = {{0, 0, 1}, {64, 0, 1}, {64, 64, 1}, {0, 64, 1}};
    float uvs[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
    // Each row holds three point indices, then three UV indices, then two values left at 0. The
    // second triangle uses points 0, 2, 3 with UVs 3, 4, 5.
    uint16_t triangles[2][8] = {{0, 1, 2, 0, 1, 2, 0, 0}, {0, 2, 3, 3, 4, 5, 0, 0}};
    PCR_tdst_ElementData element;
    PCR_tdst_ElementInputs inputs;

    // The element and the inputs point into this object's own arrays, so it must outlive the draw,
    // and a copy would still refer to the arrays of the original. Colours and display flags are
    // left for each test to choose.
    ScreenElement()
    {
        element.ul_Triangles = 2;
        element.puw_Triangles = &triangles[0][0];
        inputs.pf_Positions = &positions[0][0];
        inputs.ul_PointCount = 4;
        inputs.pf_UVs = &uvs[0][0];
        inputs.ul_UVCount = 6;
        inputs.ul_DrawFlags = 0x1000800;
    }
};

// With an identity world matrix, positions can be given directly in pixels.
void ScreenSpaceMatrices(uint32_t w, uint32_t h)
{
    GPU_Matrix m;
    PixelProjection(&m, (float)w, (float)h);
    g_PCVertexShaderState.SetProjection(m);
    GPU_MatrixIdentity(&m);
    g_PCVertexShaderState.SetWorldView(m);
}

// Computes one channel of the expected pixel; shift picks the channel. A texel of 0x80 with colour
// 0x10 gives 128 * 2 * 16 / 255 = 16, and two full channels give 510, which is cut to 255.
uint8_t Modulate2x(uint32_t texel, uint32_t colour, int shift)
{
    uint32_t v = (texel >> shift & 0xFF) * 2 * (colour >> shift & 0xFF) / 255;
    return (uint8_t)(v > 255 ? 255 : v);
}

} // namespace

TEST_F(RenderTest, WorkAreaElementIsTexelTimesTwiceTheVertexColour)
{
    Open();
    LoadTexel(0xFF406080u);
    ScreenSpaceMatrices(W, H);
    PCDRV_l_Clear(3, 0xFF000000u);
    PCDRV_v_SetTextureBlend(0, 0, 0);
    ScreenElement e;
    const uint32_t colours[4] = {0xFF402010u, 0xFF402010u, 0xFF402010u, 0xFF402010u};
    e.inputs.pul_Colours = colours;
    EXPECT_EQ(PCDRV_l_DrawElementData(e.element, e.inputs), 0u);
    uint32_t p = ReadBack()[20 * W + 30];
    // Device order 0xAARRGGBB: red from the engine colour's low byte.
    uint32_t texel = PCR_SwapRB(0xFF406080u), colour = PCR_SwapRB(0xFF402010u);
    // Texel 0x806040 and colour 0x102040 in device order give red 16, green 24 and blue 32, so the
    // wanted pixel is 0x101820. All three channels differ, so a red and blue mix-up would fail.
    uint32_t want = (uint32_t)Modulate2x(texel, colour, 16) << 16 | (uint32_t)Modulate2x(texel, colour, 8) << 8 |
                    Modulate2x(texel, colour, 0);
    EXPECT_TRUE(Near(p & 0xFFFFFF, want, 2)) << Hex(p) << " want " << Hex(want);
}

TEST_F(RenderTest, SequentialUVDisplayDrawsTheFixedGrey)
{
    Open();
    ScreenSpaceMatrices(W, H);
    PCDRV_l_Clear(3, 0xFF000000u);
    PCDRV_v_SetTextureBlend(-1, 0, 0); // untextured: the vertex colour shows
    ScreenElement e;
    e.inputs.ul_ConstantColour = 0xFFFFFFFFu;
    // The constant colour is white, so a grey result shows that this display flag overrides it.
    e.inputs.ul_DisplayFlags = 0x2000;
    PCDRV_l_DrawElementData(e.element, e.inputs);
    for (uint32_t p : ReadBack()) ASSERT_EQ(p & 0xFFFFFF, 0x808080u) << Hex(p);
}

TEST_F(RenderTest, BadIndicesAndFaceMappedStripsDrawNothingOfThem)
{
    Open();
    ScreenSpaceMatrices(W, H);
    PCDRV_l_Clear(3, 0xFF000000u);
    PCDRV_v_SetTextureBlend(-1, 0, 0);
    ScreenElement e;
    e.triangles[1][2] = 9; // outside the four points: that triangle is left out
    rec->calls.clear();
    PCDRV_l_DrawElementData(e.element, e.inputs);
    EXPECT_EQ(rec->Count("DrawPrimitive 4 "), 1u);
    // Type 4 is a triangle list; it starts at vertex 0 and has one primitive, so the good triangle
    // is still drawn.
    EXPECT_NE(std::find(rec->calls.begin(), rec->calls.end(), "DrawPrimitive 4 0 1"), rec->calls.end());

    // A strip on a face-mapped display: a content error in the log, nothing drawn.
    const uint16_t pairs[8] = {0, 0, 1, 1, 3, 2, 2, 3};
    // The strip has four pairs of a point and a UV index. The points run 0, 1, 3, 2, and four
    // vertices in a strip make two triangles.
    PCR_tdst_Strip strip = {4, pairs};
    e.element.pst_Strips = &strip;
    e.element.ul_StripCount = 1;
    e.element.ul_StripFlags = 1;
    e.inputs.ul_DisplayFlags = 0x10;
    rec->calls.clear();
    PCDRV_l_DrawElementData(e.element, e.inputs);
    // The element still has its triangle list, and the zero count shows that it is not drawn in
    // place of the strip.
    EXPECT_EQ(rec->Count("DrawPrimitive"), 0u);
    EXPECT_NE(Log().find("pas de chance, on n'a pas facemap + strip en magasin"), std::string::npos);
    // The same strip with UVs by vertex: drawn as a strip of two triangles.
    e.inputs.ul_DisplayFlags = 0x2;
    PCDRV_l_DrawElementData(e.element, e.inputs);
    EXPECT_EQ(rec->Count("DrawPrimitive 5 "), 1u);
}

TEST_F(RenderTest, AlphaWritingElementsAreRecorded)
{
    settings.ul_Caps |= PCR_CAPS_COLORDIFFUSION;
    Open();
    ScreenSpaceMatrices(W, H);
    ScreenElement e;
    // Blend flag 0x8 turns alpha writes on, which is what gets the element recorded.
    PCDRV_v_SetTextureBlend(-1, 0x8, 0);
    // The recorder is global, so the test compares with the count it finds, which is also the
    // index of the next record.
    uint32_t before = g_PCDrawRecorder.GetCount();
    PCDRV_l_DrawElementData(e.element, e.inputs);
    ASSERT_EQ(g_PCDrawRecorder.GetCount(), before + 1);
    EXPECT_EQ(g_PCDrawRecorder.GetRecord(before)->ul_Triangles, 2u);
    EXPECT_NE(g_PCDrawRecorder.GetRecord(before)->pc_Vertices, nullptr);
    // Replaying empties the recorder, so the zero count at the end means that the second draw
    // added nothing.
    g_PCDrawRecorder.Replay();
    // Without alpha writes nothing is recorded.
    PCDRV_v_SetTextureBlend(-1, 0, 0);
    PCDRV_l_DrawElementData(e.element, e.inputs);
    EXPECT_EQ(g_PCDrawRecorder.GetCount(), 0u);
}

TEST_F(RenderTest, SpritesFaceTheCameraWithTheirSizeFactor)
{
    Open();
    ScreenSpaceMatrices(W, H);
    PCDRV_l_Clear(3, 0xFF000000u);
    PCDRV_v_SetTextureBlend(-1, 0, 0);
    const float points[2][3] = {{16, 16, 1}, {48, 40, 1}};
    PCR_tdst_ElementInputs in;
    in.pf_Positions = &points[0][0];
    in.ul_PointCount = 2;
    in.ul_ConstantColour = 0xFF00FF00u;
    float half = 0.5f, twice = 2.0f;
    uint32_t entries[3];
    // An entry holds the point index in its low 16 bits and the upper half of a float, the size
    // factor, in its high 16. 0.5 is 0x3F000000 and 2.0 is 0x40000000, so cutting the lower half
    // loses nothing; the second entry becomes 0x40000001.
    memcpy(&entries[0], &half, 4);
    memcpy(&entries[1], &twice, 4);
    entries[0] = (entries[0] & 0xFFFF0000u) | 0; // point 0, factor 0.5 (upper half of the float)
    entries[1] = (entries[1] & 0xFFFF0000u) | 1; // point 1, factor 2
    entries[2] = 0xFFFF0007u;                    // no such point: nothing
    PCR_tdst_SpriteList list;
    list.ul_Count = 3;
    list.pul_Entries = entries;
    list.f_Size = 4.0f;
    list.f_Ratio = 1.0f;
    // The axes run along the pixel axes, so each sprite is an upright square and its edges are
    // easy to predict.
    const float axisX[3] = {1, 0, 0}, axisY[3] = {0, 1, 0};
    PCDRV_l_DrawSpritesData(list, in, axisX, axisY);
    std::vector<uint32_t> px = ReadBack();
    auto lit = [&](int x, int y) { return (px[y * W + x] & 0xFFFFFF) == 0x00FF00u; };
    // Sprite 0: 4 x 0.5 = 2 pixels each way; sprite 1: 8 pixels each way.
    EXPECT_TRUE(lit(16, 16));
    // Sprite 0 reaches from 14 to 18, so 17 is inside and 19 outside. Sprite 1 reaches from 40 to
    // 56 across and 32 to 48 down, so column 55 is lit and column 57 is not.
    EXPECT_TRUE(lit(17, 17));
    EXPECT_FALSE(lit(19, 16));
    EXPECT_TRUE(lit(48 + 7, 40 - 7));
    EXPECT_FALSE(lit(48 + 9, 40));
    EXPECT_FALSE(lit(2, 60));
}

TEST_F(RenderTest, GridStripsZigZagBetweenTwoRows)
{
    Open();
    ScreenSpaceMatrices(W, H);
    const float points[6][3] = {{0, 0, 1}, {32, 0, 1}, {64, 0, 1}, {0, 64, 1}, {32, 64, 1}, {64, 64, 1}};
    PCR_tdst_ElementInputs in;
    in.pf_Positions = &points[0][0];
    in.ul_PointCount = 6;
    // Only the first number of each pair, the point, varies; the UV index stays 0. The points
    // alternate between the upper row 0, 1, 2 and the lower row 3, 4, 5.
    const uint16_t pairs[12] = {0, 0, 3, 0, 1, 0, 4, 0, 2, 0, 5, 0};
    PCR_tdst_Strip strip = {6, pairs};
    PCR_tdst_ElementData e;
    e.pst_Strips = &strip;
    e.ul_StripCount = 1;
    rec->calls.clear();
    PCDRV_l_DrawStripsPositionNormal(e, in); // flag bit 0 clear: nothing
    EXPECT_EQ(rec->Count("Draw"), 0u);
    e.ul_StripFlags = 1;
    e.pst_Strips = nullptr; // no strip block: nothing
    PCDRV_l_DrawStripsPositionNormal(e, in);
    EXPECT_EQ(rec->Count("Draw"), 0u);
    e.pst_Strips = &strip;
    PCDRV_l_DrawStripsPositionNormal(e, in);
    ASSERT_EQ(rec->Count("DrawPrimitive 5 "), 1u);
    // The vertices went in as 0, 3, 1, 4, 2, 5.
    const float* written = (const float*)g_PCRender.GetDynamicBuffer()->m_pc_Data;
    const uint32_t order[6] = {0, 3, 1, 4, 2, 5};
    for (int n = 0; n < 6; n++)
    {
        // A vertex takes nine floats' worth of room: position, normal, one packed colour and a UV
        // pair. Elements 0 and 1 are therefore x and y.
        EXPECT_EQ(written[9 * n + 0], points[order[n]][0]) << n;
        EXPECT_EQ(written[9 * n + 1], points[order[n]][1]) << n;
    }
}

TEST_F(RenderTest, ChromeLayerUsesTheSecondSetAndProgramSix)
{
    Open();
    PCTextureStageState& t = g_PCTextureStageState;
    t.BeginChromeLayer(-1, 0x20 | 0x8, 0x40, 3);
    // Of the two flags passed in, 0x20 is taken out and 0x8 stays.
    EXPECT_EQ(t.GetBlendFlags(), 0x8u);
    EXPECT_EQ(t.GetAlphaRef(), 0x40u);
    EXPECT_EQ(t.GetTextureSlot(), 3);
    // Both chrome bits are masked, so this also requires the bit of the first set to be off.
    EXPECT_EQ(g_PCVertexShaderState.GetFlags() & (PCVS_CHROME0 | PCVS_CHROME1), (uint32_t)PCVS_CHROME1);
    EXPECT_NE(std::find(rec->calls.begin(), rec->calls.end(), "SetPixelShader program"), rec->calls.end());
    // Emptied so that the call found below can only come from ending the layer. Both the flag and
    // the pixel program have to go, or they would still apply to later draws.
    rec->calls.clear();
    t.EndChromeLayer();
    EXPECT_EQ(g_PCVertexShaderState.GetFlags() & PCVS_CHROME1, 0u);
    EXPECT_NE(std::find(rec->calls.begin(), rec->calls.end(), "SetPixelShader none"), rec->calls.end());
}
