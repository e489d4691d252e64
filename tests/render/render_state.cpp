// The vertex-shader state and the texture-stage cache: what reaches the device
// at commit, and the flag rules of their setters.

#include "support/RenderFixture.h"

#include <cfloat>
#include <cstddef>
#include <cstring>

#include "gfx/GDIdisplay.h"
#include "gfx/GEOworkarea.h"
#include "render/PCBufferMgr.h"
#include "render/PCRenderDisplay.h"
#include "render/PCStream.h"
#include "render/PCTextureStageState.h"
#include "render/PCVertexShaderState.h"

using namespace rendertest;

TEST(VertexShaderState, SettingAFlagTwiceMarksTheShaderOnce)
{
    PCVertexShaderState s;
    s.SetCpuVertices(true);
    s.Commit();
    EXPECT_EQ(s.GetDirty(), 0u);
    s.SetCpuVertices(true);
    EXPECT_EQ(s.GetDirty(), 0u);
    s.SetCpuVertices(false);
    EXPECT_EQ(s.GetDirty(), (uint32_t)PCVS_DIRTY_SHADER);
}

TEST(VertexShaderState, TwoDModeOnAllOnes)
{
    // A state whose flag word is all ones: copied in through a raw write of
    // the flag field (no setter reaches every bit).
    PCVertexShaderState s;
    struct Raw
    {
        uint32_t counter, dirty;
        GPU_Device* device;
        uint32_t flags;
    };
    uint32_t ones = 0xFFFFFFFFu;
    memcpy(reinterpret_cast<uint8_t*>(&s) + offsetof(Raw, flags), &ones, 4);
    ASSERT_EQ(s.GetFlags(), 0xFFFFFFFFu);
    s.SetSkinMatrixCount(0);
    s.Set2DMode();
    // Bits 0-15, 21, 22 and 28 cleared; 18 and 20 set: one texture set.
    EXPECT_EQ(s.GetFlags(), 0xEF9F0000u);
    EXPECT_EQ(s.GetFlags() >> 20 & 7, 1u);
    EXPECT_EQ(s.GetSkinMatrixCount(), 0u);
}

TEST(VertexShaderState, SkinCountIsCappedToTheConstantBlock)
{
    PCVertexShaderState s;
    s.SetSkinMatrixCount(63);
    EXPECT_EQ(s.GetSkinMatrixCount(), 50u);
    MATH_tdst_Matrix m{};
    m.I.x = m.J.y = m.K.z = 1;
    m.w = 1;
    s.SetSkinMatrix(60, &m); // beyond c191: ignored, nothing overrun (the sanitiser watches)
    s.SetSkinMatrix(49, &m);
    EXPECT_EQ(s.GetConstant(42 + 3 * 49)[0], 1.0f);
}

TEST(VertexShaderState, LightsFillTheirRegisters)
{
    PCVertexShaderState s;
    s.SetLighting(true);
    PCR_tdst_Light spot = {{1, 2, 3}, {0, 0, 2}, 0x00FF8000u, 1.0f, 5.0f, 0.5f, 0.5f};
    s.SetLight(0, 4, 2, spot);
    EXPECT_EQ(s.GetFlags() >> 8 & 7, 4u);
    const float* pos = s.GetConstant(26 + 8);
    EXPECT_EQ(pos[0], 1.0f);
    EXPECT_EQ(pos[3], 1.0f);
    const float* dir = s.GetConstant(27 + 8);
    EXPECT_FLOAT_EQ(dir[2], 1.0f); // normalised
    const float* colour = s.GetConstant(28 + 8);
    EXPECT_FLOAT_EQ(colour[0], 0.0f);
    EXPECT_FLOAT_EQ(colour[1], 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(colour[2], 1.0f);
    const float* range = s.GetConstant(29 + 8);
    EXPECT_EQ(range[0], 5.0f);
    EXPECT_FLOAT_EQ(range[1], 0.25f);
    uint32_t cone;
    memcpy(&cone, &range[3], 4);
    EXPECT_EQ(cone, 0x7F7FFFFFu); // equal angles: the largest finite float

    // Lighting off clears the light types.
    s.SetLighting(false);
    EXPECT_EQ(s.GetFlags() & PCVS_LIGHTTYPES, 0u);
    // Lights are only taken while lighting is on.
    s.SetLight(0, 1, 0, spot);
    EXPECT_EQ(s.GetFlags() & PCVS_LIGHTTYPES, 0u);
}

TEST_F(RenderTest, CommitWritesOnlyDirtyGroups)
{
    Open();
    PCVertexShaderState& s = g_PCVertexShaderState;
    s.Commit();
    rec->calls.clear();
    s.Commit();
    EXPECT_EQ(rec->Count("VSConst"), 0u);

    GPU_Matrix m;
    GPU_MatrixIdentity(&m);
    s.SetWorldView(m);
    s.Commit();
    EXPECT_EQ(rec->calls, std::vector<std::string>{"VSConst 0 12"});

    rec->calls.clear();
    s.SetProjection(m);
    s.SetFog(true, 1, 5, 1);
    s.Commit();
    EXPECT_EQ(rec->calls, (std::vector<std::string>{"VSConst 0 12", "VSConst 21 4", "VSConst 20 1"}));
}

TEST_F(RenderTest, StreamBindRules)
{
    Open();
    PCVertexBuffer* a = g_PCBufferMgr.CreateVertexBuffer(4, 20, 0);
    PCVertexBuffer* colours = g_PCBufferMgr.CreateVertexBuffer(4, 12, 0);
    PCVertexBuffer* skinned = g_PCBufferMgr.CreateVertexBuffer(4, 52, 0);
    PCStream& st = g_PCStream;
    st.Bind(0, a, colours);
    EXPECT_EQ(st.GetCurrentType(), 0u);
    st.Bind(1, a, nullptr); // a two-stream type with one buffer: nothing changes
    EXPECT_EQ(st.GetCurrentType(), 0u);
    EXPECT_EQ(st.GetFirstBuffer(), a);

    g_PCVertexShaderState.SetSkinMatrixCount(5);
    st.Bind(3, skinned, nullptr);
    EXPECT_EQ(g_PCVertexShaderState.GetSkinMatrixCount(), 5u);
    st.Bind(2, skinned, nullptr);
    EXPECT_EQ(g_PCVertexShaderState.GetSkinMatrixCount(), 0u);
    st.Bind(8, nullptr, nullptr);
    EXPECT_EQ(g_PCVertexShaderState.GetFlags() & PCVS_TRANSFORM, 0u);
    EXPECT_EQ(st.GetFirstBuffer(), skinned); // screen types remember only the type

    PCStream fresh;
    fresh.Rebind(); // type 12: nothing
    EXPECT_EQ(fresh.GetCurrentType(), (uint32_t)PCSTREAM_TYPE_NONE);
    a->Release();
    colours->Release();
    skinned->Release();
}

TEST_F(RenderTest, TextureStageMarksAndCommitsOnlyWhatChanged)
{
    Open();
    PCTextureStageState& t = g_PCTextureStageState;
    t.SetBlend(0, 0, -1);
    t.Commit(0x1000000);
    // Only bit 0x80: alpha test and blend groups.
    t.SetBlend(0x80, 0, -1);
    EXPECT_EQ(t.GetDirty(), (uint32_t)(PCTSS_DIRTY_ALPHATEST | PCTSS_DIRTY_BLEND));
    t.Commit(0x1000000);

    // Same render flags: depth, culling and fog enable are not written again.
    rec->calls.clear();
    t.SetBlend(0x80 | 0x3, 0, -1);
    t.Commit(0x1000000);
    EXPECT_EQ(rec->Count("RS 0 "), 0u);  // ZENABLE
    EXPECT_EQ(rec->Count("RS 6 "), 0u);  // CULLMODE
    EXPECT_EQ(rec->Count("SS 0 0 1"), 1u); // ADDRESSU wrap

    // Blend modes 8..14 leave the blend states alone; 15 is 5.
    rec->calls.clear();
    t.SetBlend(9 << 16, 0, -1);
    t.Commit(0x1000000);
    EXPECT_EQ(rec->Count("RS 11 "), 0u);
    rec->calls.clear();
    t.SetBlend(15 << 16, 0, -1);
    t.Commit(0x1000000);
    EXPECT_EQ(rec->Count("RS 4 1"), 1u); // ZERO
    EXPECT_EQ(rec->Count("RS 5 4"), 1u); // INVSRCCOLOR

    // Disabled: the texture is bound, nothing else written, dirt kept.
    t.SetBlend(0x40, 0, -1);
    t.SetEnabled(false);
    rec->calls.clear();
    t.Commit(0x800);
    EXPECT_EQ(rec->Count("RS"), 0u);
    EXPECT_NE(t.GetDirty(), 0u);
    t.SetEnabled(true);
    t.Commit(0x800);
    EXPECT_EQ(rec->Count("RS 23 8"), 0u);
    EXPECT_EQ(rec->Count("RS 23 0"), 1u); // no colour writes
}

TEST(TextureStageState, ScreenBlendTakesTheRenderersColoursNotTheCurrentDisplays)
{
    // A current display whose work area carries another constant colour and
    // mask: the game's draws take them, a screen picture does not.
    GDI_tdst_DisplayData* display = GDI_CreateDisplayData();
    GDI_tdst_DisplayData* previous = GDI_gpst_CurrentDisplay;
    GDI_gpst_CurrentDisplay = display;
    GEO_tdst_WorkWords* w = GEO_Work(display);
    w->ul_ConstantColour = 0x80123456u;
    w->ul_SecondColour = 0x00FF0000u;
    const uint32_t own = PCR_gst_Display.ul_ConstantColour ^ PCR_gst_Display.ul_ColourMask;
    PCTextureStageState t;
    t.SetBlend(0x204, 0, 7);
    EXPECT_EQ(t.GetTextureFactor(), 0x80123456u ^ 0x00FF0000u);
    EXPECT_EQ(t.GetTextureSlot(), 7);
    t.SetScreenBlend(0x204);
    EXPECT_EQ(t.GetTextureFactor(), own);
    EXPECT_EQ(t.GetTextureSlot(), -1);
    EXPECT_EQ(t.GetAlphaRef(), 0u);
    EXPECT_EQ(t.GetBlendFlags(), 0x204u);
    // With the alpha override the renderer's colour gets an opaque alpha.
    t.SetScreenBlend(0x604);
    EXPECT_EQ(t.GetTextureFactor(), (PCR_gst_Display.ul_ConstantColour | 0xFF000000u) ^ PCR_gst_Display.ul_ColourMask);
    GDI_gpst_CurrentDisplay = previous;
    GDI_DestroyDisplayData(display);
}

TEST_F(RenderTest, SamplerFiltersFollowTheFilteringLevel)
{
    struct Case
    {
        uint32_t level, blend;
        uint32_t mag, mip;
    };
    const Case cases[] = {{2, 0x4, GPU_TEXF_LINEAR, GPU_TEXF_LINEAR}, {1, 0x4, GPU_TEXF_LINEAR, GPU_TEXF_POINT},
                          {0, 0x4, GPU_TEXF_POINT, GPU_TEXF_POINT},   {2, 0x0, GPU_TEXF_POINT, GPU_TEXF_LINEAR}};
    Open();
    for (const Case& c : cases)
    {
        settings.aul_Options[0] = c.level;
        g_PCTextureStageState.Invalidate();
        g_PCTextureStageState.SetBlend(c.blend, 0, -1);
        rec->calls.clear();
        g_PCTextureStageState.Commit(0x1000000);
        EXPECT_EQ(rec->Count("SS 0 3 " + std::to_string(c.mag)), 1u) << c.level << " " << c.blend;
        EXPECT_EQ(rec->Count("SS 0 5 " + std::to_string(c.mip)), 1u) << c.level << " " << c.blend;
    }
}

TEST(VertexShaderState, CopyKeepsTheSelectedShaderAndOnlyTheUsedConstants)
{
    PCVertexShaderState a, b;
    a.SetCpuVertices(true);
    a.Commit(); // committed flags: a's
    b.SetCpuVertices(true);
    b.SetDepthOffsetDistance(3.0f);
    a.CopyFrom(b);
    EXPECT_EQ(a.GetDirty() & PCVS_DIRTY_SHADER, 0u);   // same flags: no reselection
    EXPECT_EQ(a.GetDirty() & PCVS_DIRTY_C19, 0u);      // no skinning: c25 on not marked
    EXPECT_EQ(a.GetConstant(19)[2], 3.0f);             // c0..c24 copied
    b.SetHasNormal(true);
    a.CopyFrom(b);
    EXPECT_EQ(a.GetFlags(), b.GetFlags());
    EXPECT_NE(a.GetDirty() & PCVS_DIRTY_SHADER, 0u);
}
