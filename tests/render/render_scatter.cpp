// The driver's scattered sprites (requests 18, 19, 20) and its depth
// read-back (request 27) on the real device, with a perspective camera set
// through the driver's view slot.

#include "support/RenderFixture.h"

#include <cstring>

#include "gfx/GDIdisplay.h"
#include "gfx/GDIscatter.h"
#include "gfx/GEOobject.h"
#include "gfx/GEOworkarea.h"
#include "gfx/GFXtexparams.h"
#include "gfx/MATmaterial.h"
#include "render/PCScatter.h"
#include "render/PCTextureStageState.h"
#include "render/PCVertexShaderState.h"
#include "sdk/MATHs/MATHinit.h"
#include "sdk/MATHs/MATHmatrix.h"

using namespace rendertest;

namespace
{

class ScatterDriverTest : public RenderTest
{
protected:
    void OpenWithCamera()
    {
        Open();
        if (!opened) return;
        MATH_Init();
        display = GDI_CreateDisplayData();
        GDI_InstallPCDriver(display);
        GDI_gpst_CurrentDisplay = display;
        CAM_tdst_Camera& c = display->st_Camera;
        CAM_InitCamera(&c);
        c.f_NearPlane = 0.5f;
        c.f_FarPlane = 100.0f;
        c.f_FieldOfVision = 1.5f;
        PCDRV_v_SetView(&c);
        MATH_SetIdentityMatrix(&identity);
        PCDRV_l_SetMatrix(&identity);
        c.pst_CurrentMatrix = &identity;
        PCDRV_l_Clear(3, 0xFF000000u);
        PCDRV_v_SetTextureBlend(-1, 0, 0);
    }
    void TearDown() override
    {
        if (display)
        {
            GDI_gpst_CurrentDisplay = nullptr;
            GDI_DestroyDisplayData(display);
        }
        RenderTest::TearDown();
    }
    /// Lit pixels (green above half) in rows [y0, y1).
    int Lit(const std::vector<uint32_t>& px, uint32_t y0, uint32_t y1)
    {
        int n = 0;
        for (uint32_t y = y0; y < y1; ++y)
            for (uint32_t x = 0; x < W; ++x) n += ((px[y * W + x] >> 8) & 0xFF) > 0x80;
        return n;
    }
    float DepthAt(float x, float y)
    {
        GDI_gf_ReadDepth = -1.0f;
        GDI_tdst_ScreenPoint p = {x, y};
        PCDRV_l_Request(27, reinterpret_cast<uintptr_t>(&p));
        return GDI_gf_ReadDepth;
    }

    /// A green square above the view axis in camera space (y from 0.1 to
    /// 0.9) whose UVs run from 0 to uvMax, scattered with the layer flags;
    /// answers the rasteriser's sprite count.
    int32_t ScatterSquare(float uvMax, uint32_t layerFlags)
    {
        MATH_tdst_Vector points[4] = {{-0.4f, 0.1f, 3}, {0.4f, 0.1f, 3}, {0.4f, 0.9f, 3}, {-0.4f, 0.9f, 3}};
        GEO_tdst_UV uvs[4] = {{0, 0}, {uvMax, 0}, {uvMax, uvMax}, {0, uvMax}};
        GEO_tdst_Triangle tris[3] = {};
        const uint16_t t[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (int i = 0; i < 2; ++i)
            for (int k = 0; k < 3; ++k) tris[i].auw_Index[k] = tris[i].auw_UV[k] = t[i][k];
        tris[2].ul_Flags = 0xFFFFFFFF;
        GEO_tdst_Element e = {};
        e.l_NbTriangles = 2;
        e.dst_Triangle = tris;
        GEO_tdst_Geometry g = {};
        g.l_NbPoints = 4;
        g.dst_Point = points;
        g.l_NbUVs = 4;
        g.dst_UV = uvs;
        g.l_NbElements = 1;
        g.dst_Element = &e;
        display->pst_CurrentPoints = points;
        GEO_tdst_WorkWords* w = GEO_Work(display);
        w->pst_UVs = uvs;
        w->ul_ConstantColour = 0xFF00FF00u;
        GFX_tdst_TextureParams params = {};
        params.w_TextureIndex = -1;
        params.f_Value16 = 1.0f;
        params.f_Value40 = 10.0f;
        params.f_Value52 = 100.0f;
        MAT_tdst_Layer layer = {};
        layer.ul_Flags = layerFlags;
        const int32_t n = GDI_ScatterElement(display, &g, &layer, &e, &params);
        display->pst_CurrentPoints = nullptr;
        w->pst_UVs = nullptr;
        return n;
    }

    GDI_tdst_DisplayData* display = nullptr;
    MATH_tdst_Matrix identity;
};

TEST_F(ScatterDriverTest, SpritesOfOneBatchAppearOnScreen)
{
    OpenWithCamera();
    GDI_tdst_ScatterSprite s;
    // A quad at depth 3 around the view axis, half a unit wide.
    const float corners[4][3] = {{-0.5f, 0.5f, 3}, {0.5f, 0.5f, 3}, {0.5f, -0.5f, 3}, {-0.5f, -0.5f, 3}};
    std::memcpy(s.af_Corners, corners, sizeof corners);
    s.ul_Colour = 0xFF00FF00u;
    PCDRV_l_Request(18, 0);
    PCDRV_l_Request(19, reinterpret_cast<uintptr_t>(&s));
    EXPECT_EQ(PCDRV_ul_ScatterPending(), 1u);
    PCDRV_l_Request(20, 0);
    EXPECT_EQ(PCDRV_ul_ScatterPending(), 0u);
    std::vector<uint32_t> px = ReadBack();
    EXPECT_TRUE(((px[32 * W + 32] >> 8) & 0xFF) > 0x80) << Hex(px[32 * W + 32]);
    EXPECT_EQ(px[2 * W + 2] & 0xFFFFFF, 0u);
    // A sprite outside a batch is dropped.
    PCDRV_l_Request(19, reinterpret_cast<uintptr_t>(&s));
    EXPECT_EQ(PCDRV_ul_ScatterPending(), 0u);
}

TEST_F(ScatterDriverTest, DepthReadBackGivesTheCameraDepthOfThePixel)
{
    OpenWithCamera();
    // Cleared depth: the far end of the depth range.
    const float cleared = DepthAt(32, 32);
    EXPECT_GT(cleared, 3.0f);
    GDI_tdst_ScatterSprite s;
    const float corners[4][3] = {{-1, 1, 3}, {1, 1, 3}, {1, -1, 3}, {-1, -1, 3}};
    std::memcpy(s.af_Corners, corners, sizeof corners);
    s.ul_Colour = 0xFFFFFFFFu;
    PCDRV_l_Request(18, 0);
    PCDRV_l_Request(19, reinterpret_cast<uintptr_t>(&s));
    PCDRV_l_Request(20, 0);
    EXPECT_NEAR(DepthAt(32, 32), 3.0f, 0.05f);
    EXPECT_NEAR(DepthAt(1, 1), cleared, 1e-3f) << "the corner shows nothing";
    // Outside the surface: the shared value keeps what it held.
    GDI_gf_ReadDepth = 7.0f;
    GDI_tdst_ScreenPoint out = {500, 10};
    PCDRV_l_Request(27, reinterpret_cast<uintptr_t>(&out));
    EXPECT_EQ(GDI_gf_ReadDepth, 7.0f);
}

TEST_F(ScatterDriverTest, ScatteredElementCoversItsSquareAndCameraYRunsDownTheScreen)
{
    OpenWithCamera();
    const int32_t n = ScatterSquare(1.0f, 0);
    EXPECT_GT(n, 500);
    std::vector<uint32_t> px = ReadBack();
    // Camera +y is down on the screen: the lower half is lit, the upper not.
    EXPECT_GT(Lit(px, 36, 64), 30);
    EXPECT_EQ(Lit(px, 0, 30), 0);
}

// A layer that repeats its texture (flag bits 0 and 1) over UVs 0..17 asks
// for 544 x 544 sprites: the driver draws them in fixed-size batches and
// stops at its frame cap (logged once); the next frame draws again.
TEST_F(ScatterDriverTest, RepeatingLayerIsDrawnInBoundedBatchesUpToTheFrameCap)
{
    OpenWithCamera();
    if (!opened) return;
    const int32_t n = ScatterSquare(17.0f, 0x3);
    EXPECT_GT(uint32_t(n), PCDRV_Cul_ScatterSpritesPerFrame) << "the layer asks for more than a frame draws";
    EXPECT_EQ(PCDRV_ul_ScatterFrameSprites(), PCDRV_Cul_ScatterSpritesPerFrame);
    EXPECT_EQ(PCDRV_ul_ScatterPending(), 0u);
    EXPECT_LE(PCDRV_ul_ScatterBatchBytes(), size_t(4) * PCDRV_Cul_ScatterQuadsPerBatch * 24);
    EXPECT_GT(Lit(ReadBack(), 36, 64), 10) << "the batches were drawn";
    // A second element in the same frame draws nothing more.
    ScatterSquare(1.0f, 0);
    EXPECT_EQ(PCDRV_ul_ScatterFrameSprites(), PCDRV_Cul_ScatterSpritesPerFrame);
    // The next frame takes sprites again.
    PCDRV_v_Flip();
    GDI_tdst_ScatterSprite sprite = {};
    PCDRV_l_Request(18, 0);
    PCDRV_l_Request(19, reinterpret_cast<uintptr_t>(&sprite));
    EXPECT_EQ(PCDRV_ul_ScatterPending(), 1u);
    PCDRV_l_Request(20, 0);
    EXPECT_EQ(PCDRV_ul_ScatterFrameSprites(), 1u);
    ERR_CloseLog();
    const std::string log = Log();
    const size_t at = log.find("[Scatter] more than 262144 sprites in one frame");
    EXPECT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find("[Scatter]", at + 1), std::string::npos) << "logged once";
}

}  // namespace

#include "gfx/FXflares.h"

namespace
{

TEST_F(ScatterDriverTest, FlaresBehindAWallAreHiddenAndInFrontVisible)
{
    OpenWithCamera();
    CAM_tdst_Camera& c = display->st_Camera;
    CAM_SetupViewport(&display->st_ViewSettings, &c, int32_t(W), int32_t(H));
    MATH_SetIdentityMatrix(&c.st_InverseMatrix);
    // A wall at depth 3 over the lower half of the view (camera +y).
    GDI_tdst_ScatterSprite s;
    const float corners[4][3] = {{-3, 0.2f, 3}, {3, 0.2f, 3}, {3, 3, 3}, {-3, 3, 3}};
    std::memcpy(s.af_Corners, corners, sizeof corners);
    s.ul_Colour = 0xFFFFFFFFu;
    PCDRV_l_Request(18, 0);
    PCDRV_l_Request(19, reinterpret_cast<uintptr_t>(&s));
    PCDRV_l_Request(20, 0);
    struct Case
    {
        const char* name;
        MATH_tdst_Vector point;
        bool hidden;
    } cases[] = {{"behind the wall", {0, 1, 4}, true},
                 {"in front of the wall", {0, 0.5f, 2}, false},
                 {"beside the wall", {0, -1, 4}, false},
                 {"behind the camera", {0, 0, -2}, true}};
    for (const Case& k : cases)
    {
        FX_tdst_Flare f = {};
        f.ul_Flags = FX_Cul_FlareTestVisibility | FX_Cul_FlareTestWhileMoving;
        EXPECT_EQ(FX_b_FlareHidden(&f, &k.point), k.hidden) << k.name;
        EXPECT_EQ(f.f_Visible, k.hidden ? 0.0f : 1.0f) << k.name;
    }
}

}  // namespace
