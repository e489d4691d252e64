// Point projection and the scatter rasteriser, with a driver that collects
// the scattered sprites.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "gfx/GDIdisplay.h"
#include "gfx/GDIscatter.h"
#include "gfx/GEOobject.h"
#include "gfx/GEOworkarea.h"
#include "gfx/GFXtexparams.h"
#include "gfx/MATmaterial.h"
#include "gfx/MATrender.h"
#include "gfx/TEXlist.h"
#include "gfx/support/RecordingDriver.h"
#include "platform/crt/CRTrand.h"
#include "sdk/MATHs/MATHinit.h"
#include "sdk/MATHs/MATHmatrix.h"

namespace
{

std::vector<GDI_tdst_ScatterSprite> g_Sprites;
std::vector<uint32_t> g_Requests;

uintptr_t CollectRequest(uint32_t id, uintptr_t data)
{
    g_Requests.push_back(id);
    if (id == GDI_Cul_RequestScatterSprite) g_Sprites.push_back(*reinterpret_cast<const GDI_tdst_ScatterSprite*>(data));
    return 0;
}

float Bits(uint32_t b)
{
    float f;
    std::memcpy(&f, &b, 4);
    return f;
}
uint32_t Word(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

TEST(Projection, PerspectiveAndOrthographicFollowTheCamera)
{
    MATH_Init();
    CAM_tdst_Camera cam{};
    cam.ul_Flags = CAM_Cul_Perspective;
    cam.f_XScale = 320.0f;
    cam.f_YScale = 300.0f;
    cam.f_CenterX = 320.0f;
    cam.f_CenterY = 240.0f;
    MATH_SetIdentityMatrix(&cam.st_InverseMatrix);
    // Five points: four through the unrolled loop, one after it; the last
    // one is the first repeated, so both paths must agree.
    std::vector<MATH_tdst_Vector> in = {{1, 2, 4}, {-3, 0.5f, 2}, {0, 0, 1}, {2, -2, 8}, {1, 2, 4}};
    std::vector<MATH_tdst_Vector> out(in.size());
    GDI_ProjectPoints(out.data(), in.data(), int32_t(in.size()), &cam);
    for (size_t i = 0; i < in.size(); ++i)
    {
        const float w = 1.0f / in[i].z;
        EXPECT_NEAR(out[i].x, in[i].x * 320.0f * w + 320.0f, 0.6f) << i;
        EXPECT_NEAR(out[i].y, 240.0f - in[i].y * 300.0f * w, 0.6f) << i;
        EXPECT_NEAR(out[i].z, w, w * 2e-3f) << i;
    }
    EXPECT_EQ(std::memcmp(&out[0], &out[4], sizeof(MATH_tdst_Vector)), 0);
    cam.ul_Flags = 0;
    GDI_ProjectPoints(out.data(), in.data(), 2, &cam);
    EXPECT_FLOAT_EQ(out[1].x, -3.0f * 320.0f + 320.0f);
    EXPECT_FLOAT_EQ(out[1].y, 240.0f - 0.5f * 300.0f);
    EXPECT_NEAR(out[1].z, 0.5f, 1e-3f);
}

TEST(Projection, PointsBehindAPerspectiveCameraGetTheMarker)
{
    MATH_Init();
    CAM_tdst_Camera cam{};
    cam.ul_Flags = CAM_Cul_Perspective;
    cam.f_XScale = cam.f_YScale = 100.0f;
    MATH_SetIdentityMatrix(&cam.st_InverseMatrix);
    cam.st_InverseMatrix.T = {0, 0, -2};  // world z 2 is camera depth 0
    cam.st_InverseMatrix.lType |= MATH_Cul_TypeTranslation;
    const MATH_tdst_Vector in[3] = {{1, 1, 1}, {1, 1, 2}, {0, 0, 5}};
    MATH_tdst_Vector out[3];
    GDI_TransformProjectPoints(out, in, 3, &cam);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(out[i].x, 2147483648.0f) << i;
        EXPECT_EQ(out[i].y, 2147483648.0f) << i;
    }
    EXPECT_NEAR(out[2].z, 1.0f / 3.0f, 1e-3f);
    // Orthographic: no marker.
    cam.ul_Flags = 0;
    GDI_TransformProjectPoints(out, in, 1, &cam);
    EXPECT_FLOAT_EQ(out[0].x, 100.0f);
}

TEST(Scatter, FastReciprocalIsCloseEverywhere)
{
    MATH_Init();
    // 10 bits of mantissa: a relative error below 1 / 1024, at every magnitude
    // and on both sides of a table step.
    for (float v : {1e-6f, 0.001f, 0.37f, 1.0f, 1.5f, 2.0f, 3.999f, 1234.5f, 3e12f, 1.00097f, 1.0009765f, 1.9990234f})
        EXPECT_NEAR(GDI_f_FastRec(v) * v, 1.0f, 1.0f / 1024.0f) << v;
    for (int e = -40; e <= 40; ++e)
        for (int step = 0; step < 1024; ++step)
        {
            const float v = std::ldexp(1.0f + (float(step) + 0.999f) / 1024.0f, e);
            ASSERT_NEAR(GDI_f_FastRec(v) * double(v), 1.0, 1.0 / 1024.0) << v;
        }
}

TEST(Scatter, JitterTablesAreMirroredAfterSeedOne)
{
    CRT_srand(1);
    GDI_BuildJitterTables();
    CRT_srand(1);
    const int r1 = CRT_rand(), r2 = CRT_rand(), r3 = CRT_rand();
    EXPECT_FLOAT_EQ(GDI_gaf_JitterA[0], (float(r1 & 255) / 255.0f - 0.5f) * 0.1f);
    EXPECT_FLOAT_EQ(GDI_gaf_JitterB[0], (float(r2 & 255) / 255.0f - 0.5f) * 0.1f);
    EXPECT_FLOAT_EQ(GDI_gaf_JitterC[0], float(r3 & 255) / 255.0f - 0.5f);
    for (int k = 0; k < 128; ++k)
    {
        EXPECT_EQ(GDI_gaf_JitterA[128 + k], GDI_gaf_JitterA[127 - k]) << k;
        EXPECT_EQ(GDI_gaf_JitterB[128 + k], GDI_gaf_JitterB[127 - k]) << k;
        EXPECT_EQ(GDI_gaf_JitterC[128 + k], GDI_gaf_JitterC[127 - k]) << k;
    }
    for (int i = 0; i < 256; ++i)
    {
        EXPECT_LE(std::fabs(GDI_gaf_JitterA[i]), 0.05f);
        EXPECT_LE(std::fabs(GDI_gaf_JitterC[i]), 0.5f);
    }
}

/// A display whose camera looks down +z from the origin (object space is
/// camera space), and a geometry of up to 8 points in one triangle element.
class ScatterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MATH_Init();
        d = rd.display;
        GDI_gpst_CurrentDisplay = d;
        d->st_Driver.pfn_Request = &CollectRequest;
        g_Sprites.clear();
        g_Requests.clear();
        MATH_SetIdentityMatrix(&view);
        d->st_Camera.pst_CurrentMatrix = &view;
        d->st_Camera.f_FieldOfVision = 1.5f;
        std::memset(&g, 0, sizeof g);
        g.dst_Point = points;
        g.dst_UV = uvs;
        g.l_NbElements = 1;
        g.dst_Element = &element;
        std::memset(&element, 0, sizeof element);
        element.dst_Triangle = triangles;
        std::memset(&params, 0, sizeof params);
        params.w_TextureIndex = 7;
        params.f_Value16 = 1.0f;   // size
        params.f_Value40 = 10.0f;  // anisotropy limit
        params.f_Value52 = 100.0f; // fade distance
        std::memset(&layer, 0, sizeof layer);
        GEO_tdst_WorkWords* w = GEO_Work(d);
        w->pst_UVs = uvs;
        w->pul_Colours = nullptr;
        w->ul_ConstantColour = 0xFFFFFFFF;
        w->ul_SecondColour = 0;
        d->ul_ObjectFlags = 0;
        d->pst_CurrentPoints = points;
    }
    void TearDown() override { GDI_gpst_CurrentDisplay = nullptr; }

    /// A unit square at depth z, UVs scaled by uvScale (u along x, v along y).
    void Square(float z, float uScale, float vScale)
    {
        const float xy[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int i = 0; i < 4; ++i)
        {
            points[i] = {xy[i][0] - 0.5f, xy[i][1] - 0.5f, z};
            uvs[i] = {xy[i][0] * uScale, xy[i][1] * vScale};
        }
        g.l_NbPoints = 4;
        g.l_NbUVs = 4;
        const uint16_t tri[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (int t = 0; t < 2; ++t)
            for (int k = 0; k < 3; ++k) triangles[t].auw_Index[k] = triangles[t].auw_UV[k] = tri[t][k];
        triangles[2].ul_Flags = 0xFFFFFFFF;
        element.l_NbTriangles = 2;
    }
    int32_t Run() { return GDI_ScatterElement(d, &g, &layer, &element, &params); }
    /// The grid cell (row, cell) of each sprite centre of a square made by Square(z, s, s).
    std::vector<std::pair<int, int>> Cells(float scale) const
    {
        std::vector<std::pair<int, int>> cells;
        for (const GDI_tdst_ScatterSprite& s : g_Sprites)
        {
            float x = 0, y = 0;
            for (int k = 0; k < 4; ++k) x += s.af_Corners[k][0] / 4, y += s.af_Corners[k][1] / 4;
            cells.emplace_back(int(std::lround((x + 0.5f) * 32.0f * scale)), int(std::lround((y + 0.5f) * 32.0f * scale)));
        }
        return cells;
    }

    RecordedDisplay rd;
    GDI_tdst_DisplayData* d = nullptr;
    MATH_tdst_Matrix view;
    GEO_tdst_Geometry g;
    GEO_tdst_Element element;
    GEO_tdst_Triangle triangles[4];
    MATH_tdst_Vector points[8];
    GEO_tdst_UV uvs[8];
    GFX_tdst_TextureParams params;
    MAT_tdst_Layer layer;
};

TEST_F(ScatterTest, EqualUVsEmitNoSprite)
{
    Square(3.0f, 1.0f, 1.0f);
    for (auto& uv : uvs) uv = {0.4f, 0.4f};
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(g_Sprites.empty());
    EXPECT_EQ(g_Requests, (std::vector<uint32_t>{18, 20}));
}

TEST_F(ScatterTest, UnitSquareCoversRowsAndCellsZeroToThirtyOne)
{
    Square(3.0f, 1.0f, 1.0f);
    rd.driver.Clear();
    const int32_t n = Run();
    EXPECT_EQ(n, int32_t(g_Sprites.size()));
    ASSERT_GT(n, 900);
    ASSERT_EQ(g_Requests.front(), 18u);
    ASSERT_EQ(g_Requests.back(), 20u);
    std::set<std::pair<int, int>> seen;
    int maxRow = 0, maxCell = 0;
    for (auto [r, c] : Cells(1.0f))
    {
        EXPECT_GE(r, 0);
        EXPECT_GE(c, 0);
        maxRow = std::max(maxRow, r), maxCell = std::max(maxCell, c);
        seen.insert({r, c});
    }
    EXPECT_EQ(maxRow, 31);
    EXPECT_EQ(maxCell, 31);
    EXPECT_EQ(seen.size(), 32u * 32u) << "every cell of the grid once at least";
    // The texture of the scatter is the one the record names.
    ASSERT_EQ(rd.driver.Count("SetTextureBlend"), 1u);
    EXPECT_EQ(rd.driver.calls[0].rfind("SetTextureBlend(7,", 0), 0u) << rd.driver.calls[0];
}

TEST_F(ScatterTest, GridRepeatsOnlyWithTheLayersBitsAndStaysBounded)
{
    // u runs to 40 (1,280 rows) and v to 0.1 (3 cells): long thin cells,
    // which the anisotropy limit lets through only when raised.
    Square(3.0f, 40.0f, 0.1f);
    EXPECT_EQ(Run(), 0);
    params.f_Value40 = 1000.0f;
    Run();
    int maxRow = 0;
    for (const GDI_tdst_ScatterSprite& s : g_Sprites)
    {
        float x = 0;
        for (int k = 0; k < 4; ++k) x += s.af_Corners[k][0] / 4;
        maxRow = std::max(maxRow, int(std::lround((x + 0.5f) * 32.0f * 40.0f)));
    }
    EXPECT_EQ(maxRow, 31) << "rows stop at the grid without bit 0";
    g_Sprites.clear();
    layer.ul_Flags = 0x3;
    Run();
    std::set<int> rows;
    for (const GDI_tdst_ScatterSprite& s : g_Sprites)
    {
        float x = 0;
        for (int k = 0; k < 4; ++k) x += s.af_Corners[k][0] / 4;
        rows.insert(int(std::lround((x + 0.5f) * 32.0f * 40.0f)));
    }
    ASSERT_FALSE(rows.empty());
    EXPECT_GT(*rows.rbegin(), 31);
    EXPECT_LE(*rows.rbegin() - *rows.begin() + 1, GDI_Cl_ScatterMaxUnclamped) << "at most 1,024 rows per triangle";
}

TEST_F(ScatterTest, OutOfViewAndTooFarTrianglesAreSkipped)
{
    struct Case
    {
        const char* name;
        float z;
        float fade;
    } cases[] = {{"behind", -3.0f, 100.0f}, {"nearer than 0.01", 0.001f, 100.0f}, {"beyond the fade", 50.0f, 0.01f}};
    for (const Case& c : cases)
    {
        Square(c.z, 1.0f, 1.0f);
        params.f_Value52 = c.fade;
        g_Sprites.clear();
        EXPECT_EQ(Run(), 0) << c.name;
    }
    // Off to the side of the view.
    Square(3.0f, 1.0f, 1.0f);
    params.f_Value52 = 100.0f;
    for (auto& p : points) p.x += 100.0f;
    EXPECT_EQ(Run(), 0);
}

TEST_F(ScatterTest, ColoursSizesAndFadingFollowTheParameters)
{
    Square(3.0f, 1.0f, 1.0f);
    GEO_Work(d)->ul_ConstantColour = 0x80402010;
    Run();
    ASSERT_FALSE(g_Sprites.empty());
    // 0.9 c + 0.05 per channel, alpha likewise.
    EXPECT_EQ(g_Sprites[0].ul_Colour, (uint32_t(0.9f * 0x80 + 0.55f) << 24) | (uint32_t(0.9f * 0x40 + 0.55f) << 16) |
                                          (uint32_t(0.9f * 0x20 + 0.55f) << 8) | uint32_t(0.9f * 0x10 + 0.55f));
    // Absolute size (bit 6): half width = size x 0.01 x (1 + C x variation), variation 0 here.
    params.uw_Value12 = GDI_Cuw_ScatterAbsoluteSize;
    g_Sprites.clear();
    Run();
    ASSERT_FALSE(g_Sprites.empty());
    const auto& s = g_Sprites[0];
    EXPECT_NEAR(s.af_Corners[1][0] - s.af_Corners[0][0], 2.0f * 0.01f, 1e-4f);
    // Fading size (bit 1) with a fade distance that fades the far half away.
    params.uw_Value12 = GDI_Cuw_ScatterAbsoluteSize | GDI_Cuw_ScatterFadeSize;
    for (int i = 0; i < 4; ++i) points[i].z = 1.0f + 4.0f * (uvs[i].fV);  // depth grows along v
    g_Sprites.clear();
    Run();
    float nearSize = 0, farSize = 0;
    for (const GDI_tdst_ScatterSprite& sp : g_Sprites)
    {
        const float w = sp.af_Corners[1][0] - sp.af_Corners[0][0];
        const float z = (sp.af_Corners[0][2] + sp.af_Corners[2][2]) / 2;
        if (z < 2.0f) nearSize = std::max(nearSize, w);
        else farSize = std::max(farSize, w);
    }
    EXPECT_GT(nearSize, 0.0f);
    // c = 200 sqrt(area); area of a cell is (1/32)^2 -> c = 6.25; S = 100 x 6.25 x cot(0.75) ~ 670: no fading yet.
    EXPECT_NEAR(farSize, nearSize, 1e-4f);
    // The tilted square's cell: steps (1/32, 0, 0) per row and (0, 1/32, 4/32)
    // per cell; c = 200 sqrt(area). Choose the fade distance so that 0.8 S = 3.
    const float c = 200.0f * std::sqrt((1.0f / 32.0f) * std::sqrt(17.0f) / 32.0f);
    const float cot = std::cos(0.75f) / std::sin(0.75f);
    params.f_Value52 = 3.0f / (0.8f * c * cot);
    g_Sprites.clear();
    Run();
    float nearest = 1e9f, farthest = 0.0f, nearW = 0.0f, farW = 1e9f;
    for (const GDI_tdst_ScatterSprite& sp : g_Sprites)
    {
        const float z = (sp.af_Corners[0][2] + sp.af_Corners[2][2]) / 2;
        const float w = sp.af_Corners[1][0] - sp.af_Corners[0][0];
        EXPECT_LT(z, 3.02f) << "nothing beyond 0.8 S";
        if (z < nearest) nearest = z, nearW = w;
        if (z > farthest) farthest = z, farW = w;
    }
    ASSERT_FALSE(g_Sprites.empty());
    EXPECT_GT(farthest, 2.8f);
    EXPECT_LT(farW, 0.2f * nearW) << "sizes fade toward 0.8 S";
}

TEST_F(ScatterTest, ExactAndTableVersionsPlaceTheSameSprites)
{
    Square(3.0f, 1.0f, 1.0f);
    params.aul_Value28[1] = Word(1.0f);  // jitter scale
    params.aul_Value56[0] = Word(0.5f);  // height
    params.f_Value36 = 0.3f;             // size variation
    // Colours interpolated between four different corners.
    uint32_t colours[4] = {0xFF0000FFu, 0x8000FF00u, 0x40FF0000u, 0xFF808080u};
    GEO_Work(d)->pul_Colours = colours;
    CRT_srand(1);
    GDI_BuildJitterTables();
    Run();
    const std::vector<GDI_tdst_ScatterSprite> fast = g_Sprites;
    g_Sprites.clear();
    GDI_ScatterElementExact(d, &g, &layer, &element, &params);
    ASSERT_EQ(fast.size(), g_Sprites.size());
    for (size_t i = 0; i < fast.size(); ++i)
    {
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 3; ++j) ASSERT_NEAR(fast[i].af_Corners[k][j], g_Sprites[i].af_Corners[k][j], 2e-3f);
        for (int k = 0; k < 32; k += 8)
            ASSERT_NEAR(int((fast[i].ul_Colour >> k) & 0xFF), int((g_Sprites[i].ul_Colour >> k) & 0xFF), 1) << i;
    }
    (void)Bits;
}

// Each channel becomes 0.9 c + 0.05 rounded, in the byte it came from.
TEST_F(ScatterTest, ConstantColoursArePackedChannelByChannel)
{
    for (uint32_t colour : {0xFFFFFFFFu, 0x80402010u, 0x01FE7F03u, 0xFF000000u, 0x0A141E28u})
    {
        Square(3.0f, 1.0f, 1.0f);
        GEO_Work(d)->ul_ConstantColour = colour;
        g_Sprites.clear();
        ASSERT_GT(Run(), 0) << std::hex << colour;
        uint32_t expected = 0;
        for (int k = 0; k < 32; k += 8) expected |= uint32_t(0.9f * float((colour >> k) & 0xFF) + 0.55f) << k;
        for (const GDI_tdst_ScatterSprite& s : g_Sprites) ASSERT_EQ(s.ul_Colour, expected) << std::hex << colour;
    }
}

// Without clipping or fading each sprite sits on its cell's grid point,
// moved by the jitter of the table entry its row hash and cell give: along
// the row and cell steps and, by |B| x height, along the first vertex's normal.
TEST_F(ScatterTest, SpritesSitOnTheirCellsJitteredByTheRowHash)
{
    Square(3.0f, 1.0f, 1.0f);
    MATH_tdst_Vector normals[4];
    for (auto& n : normals) n = {0.0f, 0.0f, -1.0f};
    g.dst_PointNormal = normals;
    params.aul_Value28[1] = Word(1.0f);  // jitter scale
    params.aul_Value56[0] = Word(0.5f);  // height
    params.f_Value36 = 0.3f;             // size variation
    CRT_srand(1);
    GDI_BuildJitterTables();
    ASSERT_EQ(Run(), 32 * 32);
    std::set<std::pair<int, int>> seen;
    for (const GDI_tdst_ScatterSprite& s : g_Sprites)
    {
        float x = 0, y = 0, z = 0;
        for (int k = 0; k < 4; ++k)
            x += s.af_Corners[k][0] / 4, y += s.af_Corners[k][1] / 4, z += s.af_Corners[k][2] / 4;
        const int r = int(std::lround((x + 0.5f) * 32.0f)), cell = int(std::lround((y + 0.5f) * 32.0f));
        ASSERT_TRUE(seen.insert({r, cell}).second) << r << " " << cell;
        // The lower triangle covers cells 0 to r - 1 of row r, the upper one r to 31.
        const int first = cell < r ? 0 : r;
        const uint32_t hash = (1u << (r & 15)) + ((r >> 1) & 15) + ((r >> 2) & 7) + uint32_t(first);
        const uint32_t n = ((hash + uint32_t(cell - first)) & 255) ^ uint32_t(r & 255);
        const float a = GDI_gaf_JitterA[n], b = GDI_gaf_JitterB[n];
        EXPECT_NEAR(x, float(r) / 32.0f - 0.5f + a / 32.0f, 2e-5f) << r << " " << cell;
        EXPECT_NEAR(y, float(cell) / 32.0f - 0.5f + b / 32.0f, 2e-5f) << r << " " << cell;
        EXPECT_NEAR(z, 3.0f - std::fabs(b) * 0.5f, 2e-5f) << r << " " << cell;
        // Half width: 0.01 x size x 200 sqrt(cell area) x (1 + C x variation).
        const float width = 2.0f * 0.0625f * (1.0f + GDI_gaf_JitterC[n] * 0.3f);
        EXPECT_NEAR(s.af_Corners[1][0] - s.af_Corners[0][0], width, 2e-5f);
    }
}

// A square tilted away from the camera (depth 0.5 to 6.5 along v) with the
// far cut at depth 5.6 and the fade from 0.875: every sprite's fade follows
// its depth, whether the fade scales the size or the colour or alpha
// channels fade per vertex.
TEST_F(ScatterTest, FadeFollowsEachSpritesDepth)
{
    struct Case
    {
        const char* name;
        uint16_t flags;
        uint32_t format;
    } cases[] = {{"size", GDI_Cuw_ScatterAbsoluteSize | GDI_Cuw_ScatterFadeSize, 0},
                 {"colour channels", GDI_Cuw_ScatterAbsoluteSize | GDI_Cuw_ScatterFadeColour, 4},
                 {"alpha", GDI_Cuw_ScatterAbsoluteSize | GDI_Cuw_ScatterFadeColour, 0}};
    // Steps (1/32, 0, 0) per row and (0, 1/32, 6/32) per cell: c = 200 sqrt(cell area).
    const float c = 200.0f * std::sqrt((1.0f / 32.0f) * std::sqrt(37.0f) / 32.0f);
    const float cot = std::cos(0.75f) / std::sin(0.75f);
    const float farCut = 5.6f, fadeStart = 0.875f;
    for (const Case& k : cases)
    {
        Square(3.0f, 1.0f, 1.0f);
        for (int i = 0; i < 4; ++i) points[i].z = 0.5f + 6.0f * uvs[i].fV;
        GEO_Work(d)->ul_ConstantColour = 0xC8C8C8C8u;
        params.uw_Value12 = k.flags;
        params.ul_Value20 = k.format;
        params.f_Value52 = (farCut / 0.8f) / (c * cot);
        g_Sprites.clear();
        Run();
        int nearCount = 0, farCount = 0;
        for (const GDI_tdst_ScatterSprite& s : g_Sprites)
        {
            const float z = (s.af_Corners[0][2] + s.af_Corners[2][2]) / 2;
            ASSERT_LT(z, farCut + 1e-4f) << k.name;
            const float fade = z < fadeStart ? 1.0f : (farCut - z) / (farCut - fadeStart);
            (z < fadeStart ? nearCount : farCount)++;
            const float width = s.af_Corners[1][0] - s.af_Corners[0][0];
            const float channel = 0.9f * 200.0f;  // 0.9 c + 0.05, less the 0.05 kept
            const float faded = channel * fade + 0.05f, full = channel + 0.05f;
            const uint32_t red = s.ul_Colour & 0xFF, alpha = s.ul_Colour >> 24;
            if (k.flags & GDI_Cuw_ScatterFadeSize)
            {
                EXPECT_NEAR(width, 0.02f * fade, 1e-4f) << k.name << " at depth " << z;
                EXPECT_NEAR(float(red), full, 1.0f) << k.name;
            }
            else if (k.format >= 4)
            {
                EXPECT_NEAR(width, 0.02f, 1e-5f) << k.name;
                EXPECT_NEAR(float(red), faded, 1.0f) << k.name << " at depth " << z;
                EXPECT_NEAR(float(alpha), full, 1.0f) << k.name;
            }
            else
            {
                EXPECT_NEAR(float(red), full, 1.0f) << k.name;
                EXPECT_NEAR(float(alpha), faded, 1.0f) << k.name << " at depth " << z;
            }
        }
        EXPECT_GT(nearCount, 32) << k.name;
        EXPECT_GT(farCount, 300) << k.name;
    }
}

TEST_F(ScatterTest, DarkOrClearTrianglesAreSkipped)
{
    struct Case
    {
        const char* name;
        uint32_t colour;
        uint32_t format;
        uint16_t flags;
        bool drawn;
    } cases[] = {{"black, colour format", 0xFF000000u, 4, 0, false},
                 {"black, alpha format", 0xFF000000u, 0, 0, true},
                 {"clear, no alpha flag", 0x00FFFFFFu, 4, 0, true},
                 {"clear, alpha-size flag", 0x00FFFFFFu, 4, GDI_Cuw_ScatterAlphaSize, false},
                 {"clear, flag 0x20", 0x00FFFFFFu, 0, 0x20, false},
                 {"dim but visible", 0xFF050000u, 4, 0, true}};
    for (const Case& c : cases)
    {
        Square(3.0f, 1.0f, 1.0f);
        GEO_Work(d)->ul_ConstantColour = c.colour;
        params.ul_Value20 = c.format;
        params.uw_Value12 = c.flags;
        EXPECT_EQ(Run() > 0, c.drawn) << c.name;
    }
}

TEST_F(ScatterTest, BadIndicesAndNonFiniteValuesAreSkipped)
{
    Square(3.0f, 1.0f, 1.0f);
    triangles[0].auw_Index[1] = 200;   // no such point
    triangles[1].auw_UV[2] = 9;        // no such UV
    EXPECT_EQ(Run(), 0);
    Square(3.0f, 1.0f, 1.0f);
    uvs[2].fU = std::nanf("");
    uvs[3].fV = 1e30f;
    EXPECT_EQ(Run(), 0);
}

TEST_F(ScatterTest, MaterialLayersWithAReferenceTextureAreScatteredNotDrawn)
{
    Square(3.0f, 1.0f, 1.0f);
    TEX_List_Init();
    const int16_t plain = TEX_List_AddTexture(0x100, 0, 1);
    const int16_t reference = TEX_List_AddTexture(0x200, 0, 1);
    ASSERT_GE(reference, 0);
    TEX_gst_GlobalTexList.dst_Texture[reference].uw_Flags |= TEX_Cuw_Params;
    TEX_gst_GlobalTexList.dp_Params[reference] = &params;
    MAT_tdst_Layer layers[2] = {};
    layers[0].w_TextureId = plain;
    layers[0].pst_Next = &layers[1];
    layers[1].w_TextureId = reference;
    MAT_tdst_LayeredMaterial m = {};
    m.pst_FirstLayer = &layers[0];
    d->ul_CurrentDrawMask = 0xFFFFFFFF;
    rd.driver.Clear();
    MAT_DrawElementLayers(d, &g, &m, &element);
    EXPECT_EQ(rd.driver.Count("DrawElement"), 1u) << "only the plain layer";
    EXPECT_GT(g_Sprites.size(), 900u);
    EXPECT_EQ(g_Requests.front(), 18u);
    EXPECT_EQ(g_Requests.back(), 20u);
    TEX_gst_GlobalTexList.dp_Params[reference] = nullptr;
    TEX_gst_GlobalTexList.dst_Texture[reference].uw_Flags &= uint16_t(~TEX_Cuw_Params);
    TEX_List_Close();
}

}  // namespace
namespace
{

// A 10 x 10 grid of quads over the whole texture: the grid lines of the
// triangles pass through cell corners, where table reciprocals and plain
// divisions must agree, and every cell is covered exactly once.
TEST_F(ScatterTest, GridAlignedTrianglesCoverEveryCellOnceAndTablesAgree)
{
    const int kSide = 10;
    static MATH_tdst_Vector pts[121];
    static GEO_tdst_UV uv[121];
    for (int j = 0; j <= kSide; ++j)
        for (int i = 0; i <= kSide; ++i)
        {
            const float u = float(i) / kSide, v = float(j) / kSide;
            pts[j * 11 + i] = {u * 2.0f - 1.0f, v * 2.0f - 1.0f, 3.0f + v * 2.0f};
            uv[j * 11 + i] = {u, v};
        }
    g.dst_Point = pts;
    g.dst_UV = uv;
    g.l_NbPoints = 121;
    g.l_NbUVs = 121;
    d->pst_CurrentPoints = pts;
    GEO_Work(d)->pst_UVs = uv;
    element.l_NbTriangles = 1;
    int total = 0;
    for (int j = 0; j < kSide; ++j)
        for (int i = 0; i < kSide; ++i)
            for (int h = 0; h < 2; ++h)
            {
                const uint16_t a = uint16_t(j * 11 + i), b = uint16_t(a + 1), c = uint16_t(a + 11), dd = uint16_t(c + 1);
                const uint16_t t[2][3] = {{a, b, dd}, {a, dd, c}};
                for (int k = 0; k < 3; ++k) triangles[0].auw_Index[k] = triangles[0].auw_UV[k] = t[h][k];
                const int fast = Run();
                EXPECT_EQ(fast, GDI_ScatterElementExact(d, &g, &layer, &element, &params)) << i << " " << j << " " << h;
                total += fast;
            }
    EXPECT_EQ(total, 32 * 32);
}

}  // namespace
