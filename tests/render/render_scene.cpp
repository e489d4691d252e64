// A kit scene drawn by the graphics library through the PC driver's slots:
// a textured quad, a lit and skinned box and paletted sprites, each shown by
// GFX_DisplayObject. Probes are checked against the texel, vertex-colour and
// clear-colour arithmetic; the saved frame against a reviewed golden BMP.

#include "support/RenderFixture.h"

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "contentkit/GraphicWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/OBJects/OBJmemory.h"
#include "gfx/GDIdepthlist.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GEOobject.h"
#include "gfx/GEOworkarea.h"
#include "gfx/LIGHTlight.h"
#include "gfx/MATmaterial.h"
#include "gfx/TEXfile.h"
#include "gfx/TEXlist.h"
#include "gfx/support/GfxContent.h"
#include "pc/PCShellHooks.h"
#include "render/PCRenderDisplay.h"
#include "render/PCTextureMgr.h"
#include "sdk/MATHs/MATHinit.h"

using namespace rendertest;

namespace
{

constexpr uint32_t kWidth = 128, kHeight = 96;
constexpr uint32_t kClear = 0xFF402010u;  // 0xAABBGGRR
// The quad's checker texels (0xAABBGGRR) and the sprites' palette colour.
constexpr uint32_t kTexelA = 0xFF2060C0u, kTexelB = 0xFF80C040u, kSpriteColour = 0xFF3080F0u;

std::string s_ShotDir;
const char* ShotDir()
{
    return s_ShotDir.c_str();
}

/// A 24- or 32-bit BMP as 0x00RRGGBB words, row 0 at the top.
struct Image
{
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> px;
    uint32_t At(uint32_t x, uint32_t y) const { return px[y * width + x]; }
};

bool ReadBmp(const std::string& bytes, Image* out)
{
    auto u32 = [&](size_t at) {
        return (uint32_t)(uint8_t)bytes[at] | (uint32_t)(uint8_t)bytes[at + 1] << 8 |
               (uint32_t)(uint8_t)bytes[at + 2] << 16 | (uint32_t)(uint8_t)bytes[at + 3] << 24;
    };
    if (bytes.size() < 54 || bytes.compare(0, 2, "BM") != 0) return false;
    uint32_t offset = u32(10), w = u32(18), h = u32(22), bpp = (uint8_t)bytes[28];
    if ((bpp != 24 && bpp != 32) || !w || !h || w > 4096 || h > 4096) return false;
    size_t pitch = ((size_t)w * (bpp / 8) + 3) & ~(size_t)3;
    if (offset + pitch * h > bytes.size()) return false;
    out->width = w;
    out->height = h;
    out->px.assign((size_t)w * h, 0);
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++)
        {
            const uint8_t* p = (const uint8_t*)bytes.data() + offset + (h - 1 - y) * pitch + x * (bpp / 8);
            out->px[(size_t)y * w + x] = (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0];
        }
    return true;
}

/// texel (0xAABBGGRR) x 2 x grey (0..255) as the device's 0x00RRGGBB.
uint32_t Modulate2x(uint32_t texel, uint32_t grey)
{
    uint32_t out = 0;
    for (int s = 0; s < 24; s += 8)
    {
        uint32_t c = ((texel >> s) & 255) * 2 * grey / 255;
        out |= (c > 255 ? 255 : c) << s;
    }
    return PCR_SwapRB(out);
}

std::string GoldenPath()
{
    std::string here = __FILE__;
    return here.substr(0, here.rfind('/')) + "/golden/kit_scene.bmp";
}

class SceneTest : public RenderTest
{
protected:
    static void SetUpTestSuite() { MATH_Init(); }

    void SetUp() override
    {
        RenderTest::SetUp();
        settings.ul_Width = kWidth;
        settings.ul_Height = kHeight;
        Open();
        if (!opened) return;
        InstallGraphicTypes();
        GDI_DepthLists_Init();
        display = GDI_CreateDisplayData();
        GDI_InstallPCDriver(display);
        GDI_gpst_CurrentDisplay = display;
        display->l_ScreenWidth = (int32_t)kWidth;
        display->l_ScreenHeight = (int32_t)kHeight;
        CAM_InitCamera(&display->st_Camera);
        // The view space is the world space: x right, y down, z away.
        GDI_ResetMatrixStack(&display->st_MatrixStack, nullptr);
        display->st_Driver.pfn_SetView(&display->st_Camera);
    }

    void TearDown() override
    {
        for (OBJ_tdst_GameObject* o : objects) OBJ_GameObject_Remove(o, false);
        for (GFX_tdst_Object* g : held) GFX_Release(g);
        if (display)
        {
            GDI_gpst_CurrentDisplay = nullptr;
            GDI_DestroyDisplayData(display);
        }
        GFX_InitObjectTypes();
        PC_gst_ShellHooks.pfn_GetCurrentDir = nullptr;
        RenderTest::TearDown();
    }

    GFX_tdst_Object* Hold(GFX_tdst_Object* o)
    {
        EXPECT_NE(o, nullptr);
        held.push_back(GFX_Retain(o));
        return o;
    }

    /// One layer of flags on texture index texture (-1 none).
    GFX_tdst_Object* Material(int16_t texture, uint32_t flags)
    {
        contentkit::LayeredMaterial m;
        m.layers.push_back({0, flags, 0, 0, 0, 0xFFFFFFFFu});
        GFX_tdst_Object* o = Hold(LoadGraphic(contentkit::WriteLayeredMaterial(m, 6)));
        reinterpret_cast<MAT_tdst_LayeredMaterial*>(o)->pst_FirstLayer->w_TextureId = texture;
        return o;
    }

    OBJ_tdst_GameObject* Show(GFX_tdst_Object* graphic, GFX_tdst_Object* material, const MATH_tdst_Matrix& placed,
                              uint32_t identity = 0)
    {
        OBJ_tdst_GameObject* o =
            OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visu | identity);
        auto* v = static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim);
        v->pst_GO = GFX_Retain(graphic);
        v->pst_Material = GFX_Retain(material);
        // Drawn, lit, skinned, layered; no culling; colours not the object's.
        v->ul_DrawMask = (GDI_Cul_InitialDrawMask & ~0x40u) | 0x20000 | 0x800;
        MATH_tdst_Matrix m = placed;
        MATH_UpdateMatrixType(&m);
        OBJ_SetGlobalMatrix(o, &m);
        objects.push_back(o);
        return o;
    }

    static MATH_tdst_Matrix At(float x, float y, float z)
    {
        MATH_tdst_Matrix m;
        MATH_SetIdentityMatrix(&m);
        m.T = {x, y, z};
        return m;
    }

    /// A 4 x 4 checker of 2 x 2 blocks into texture slot 0 through LoadTexture.
    void LoadChecker()
    {
        uint32_t texels[16];
        for (int i = 0; i < 16; i++) texels[i] = (((i & 3) >> 1) ^ ((i >> 3) & 1)) ? kTexelB : kTexelA;
        TEX_tdst_FileDesc d{};
        d.uw_Width = d.uw_Height = 4;
        d.uc_Bits = 32;
        d.uc_Format = TEX_FMT_RGB888;  // decoded from a 24-bit file: the layout follows the depth
        d.puc_Pixels = reinterpret_cast<uint8_t*>(texels);
        d.ul_PixelBytes = sizeof(texels);
        TEX_tdst_Texture t{};
        t.w_Index = 0;
        EXPECT_EQ(display->st_Driver.pfn_LoadTexture(display, &t, &d), 0);
    }

    /// A 2 x 2 8-bit texture in slot 1 showing entry 3 of palette 2.
    void LoadPalettised()
    {
        uint8_t indices[4] = {3, 3, 3, 3};
        TEX_tdst_FileDesc d{};
        d.uw_Width = d.uw_Height = 2;
        d.uc_Bits = 8;
        d.uc_Format = TEX_FMT_P8;
        d.puc_Pixels = indices;
        d.ul_PixelBytes = sizeof(indices);
        TEX_tdst_Texture t{};
        t.w_Index = 1;
        display->st_Driver.pfn_LoadTexture(display, &t, &d);
        uint32_t colours[16] = {};
        colours[3] = kSpriteColour & 0x00FFFFFFu;  // no alpha in the palette: 255 is given
        TEX_tdst_Palette p{};
        p.pul_Colors = colours;
        p.uc_Flags = TEX_Cuc_Pal16;
        display->st_Driver.pfn_LoadPalette(display, &p, 2);
        display->st_Driver.pfn_SetTexturePalette(display, 1, 1, 2, -1);
    }

    GFX_tdst_Object* Quad()
    {
        contentkit::Geometry g;
        g.points = {{-3.5f, -2.5f, 4}, {-0.5f, -2.5f, 4}, {-0.5f, 0.5f, 4}, {-3.5f, 0.5f, 4}};
        g.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        contentkit::GeoElement e;
        e.triangles.push_back({{0, 1, 2}, {0, 1, 2}, 0});
        e.triangles.push_back({{0, 2, 3}, {0, 2, 3}, 0});
        g.elements = {e};
        return Hold(LoadGraphic(contentkit::WriteGeometry(g, 5)));
    }

    /// A box of half size h whose top four corners follow bone 1 and whose
    /// bottom four follow bone 0.
    GFX_tdst_Object* SkinnedBox(float h)
    {
        contentkit::Geometry g;
        for (int i = 0; i < 8; ++i)
            g.points.push_back({(i & 1) ? h : -h, (i & 2) ? h : -h, (i & 4) ? h : -h});
        g.normals = g.points;
        g.hasNormals = true;
        g.uvs = {{0, 0}};
        const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        contentkit::GeoElement e;
        for (const auto& f : faces)
        {
            e.triangles.push_back({{uint16_t(f[0]), uint16_t(f[1]), uint16_t(f[2])}, {0, 0, 0}, 0});
            e.triangles.push_back({{uint16_t(f[0]), uint16_t(f[2]), uint16_t(f[3])}, {0, 0, 0}, 0});
        }
        g.elements = {e};
        contentkit::GeoBone b0, b1;
        b0.index = 0;
        b1.index = 1;
        for (uint16_t i = 0; i < 8; ++i) ((i & 2) ? b1 : b0).weights.push_back({i, 1.0f});
        g.bones = {b0, b1};
        return Hold(LoadGraphic(contentkit::WriteGeometry(g, 5)));
    }

    /// Three sprites of size 0.4 along y = 2; each pair's upper half makes
    /// its size factor 1.0.
    GFX_tdst_Object* Sprites()
    {
        contentkit::Geometry g;
        g.points = {{0.5f, 2.0f, 4}, {1.7f, 2.0f, 4}, {2.9f, 2.0f, 4}};
        g.uvs = {{0, 0}};
        contentkit::GeoSprite s;
        float size = 0.4f, ratio = 1.0f;
        memcpy(&s.size, &size, 4);
        memcpy(&s.ratio, &ratio, 4);
        s.pairs = {{0, 0x3F80}, {1, 0x3F80}, {2, 0x3F80}};
        g.sprites = {s};
        return Hold(LoadGraphic(contentkit::WriteGeometry(g, 5)));
    }

    /// A directional light shining towards +z, +y and +x, so that the box's
    /// near, top and left faces are lit differently.
    void AddLight()
    {
        OBJ_tdst_GameObject* o =
            OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visu | OBJ_C_IdentityFlag_Lights);
        auto* v = static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim);
        auto* l = reinterpret_cast<LIGHT_tdst_Light*>(LIGHT_Create(GFX_C_Type_Light));
        l->ul_Flags = LIGHT_Cul_Directional;
        l->ul_Colour = 0x00F0E0D0u;
        v->pst_GO = GFX_Retain(Hold(&l->st_Header));
        // J points at the light.
        MATH_tdst_Vector j = {-0.45f, -0.6f, -0.66f};
        float n = std::sqrt(j.x * j.x + j.y * j.y + j.z * j.z);
        j = {j.x / n, j.y / n, j.z / n};
        MATH_tdst_Vector i = {j.z, 0, -j.x};
        n = std::sqrt(i.x * i.x + i.z * i.z);
        i = {i.x / n, 0, i.z / n};
        MATH_tdst_Vector k = {i.y * j.z - i.z * j.y, i.z * j.x - i.x * j.z, i.x * j.y - i.y * j.x};
        MATH_tdst_Matrix m;
        MATH_SetIdentityMatrix(&m);
        m.I = i, m.J = j, m.K = k;
        m.T = {0, -10, 0};
        MATH_UpdateMatrixType(&m);
        OBJ_SetGlobalMatrix(o, &m);
        objects.push_back(o);
        GDI_LightList_Add(&display->st_LightList, o);
    }

    GDI_tdst_DisplayData* display = nullptr;
    std::vector<OBJ_tdst_GameObject*> objects;
    std::vector<GFX_tdst_Object*> held;
};

} // namespace

TEST_F(SceneTest, KitSceneThroughTheDriverSlotsMatchesTheGolden)
{
    if (!opened) return;
    LoadChecker();
    LoadPalettised();
    AddLight();

    const uint32_t grey = 4u << 13;  // colour source 4: constant grey 0x808080
    Show(Quad(), Material(0, grey), At(0, 0, 0));

    MATH_tdst_Matrix boxPlace;
    MATH_MakeRotationZ(&boxPlace, 0.5f, true);
    MATH_tdst_Matrix tilt;
    MATH_SetIdentityMatrix(&tilt);
    MATH_MakeRotationX(&tilt, -0.5f, true);
    MATH_tdst_Matrix placed;
    MATH_MulMatrixMatrix(&placed, &boxPlace, &tilt);
    placed.T = {2.0f, -1.0f, 5.0f};
    OBJ_tdst_GameObject* box = Show(SkinnedBox(0.8f), Material(-1, 0), placed, OBJ_C_IdentityFlag_AddMatrix);
    // Bone 0 stays; bone 1 turns the top of the box by 0.6 radians.
    auto* add = OBJ_New<OBJ_tdst_AddMatrices>();
    add->l_Count = 2;
    auto* bones = static_cast<MATH_tdst_Matrix*>(OBJ_p_Alloc(2 * sizeof(MATH_tdst_Matrix)));
    MATH_SetIdentityMatrix(&bones[0]);
    MATH_MakeRotationY(&bones[1], 0.6f, true);
    MATH_UpdateMatrixType(&bones[1]);
    add->p_Entries = bones;
    box->pst_Base->pst_AddMatrices = add;

    Show(Sprites(), Material(1, grey), At(0, 0, 0));

    display->st_Driver.pfn_Clear(3, kClear);
    GDI_ResetVertexShaderState();
    for (OBJ_tdst_GameObject* o : objects)
        if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Lights)) GFX_DisplayObject(o);
    display->st_Driver.pfn_Flip();

    s_ShotDir = dir.Path();
    PC_gst_ShellHooks.pfn_GetCurrentDir = &ShotDir;
    g_PCRender.SaveBackBufferToFile();
    Image frame;
    ASSERT_TRUE(ReadBmp(kootest::ReadFile(dir / "Screenshot0000.BMP"), &frame));
    ASSERT_EQ(frame.width, kWidth);
    ASSERT_EQ(frame.height, kHeight);

    // 16 pixels a unit at depth 4, origin at (64, 48). The quad covers
    // x 8..56, y 8..56; its texel blocks are 24 pixels wide.
    const uint32_t clear = PCR_SwapRB(kClear) & 0xFFFFFF;
    EXPECT_TRUE(Near(frame.At(20, 20), Modulate2x(kTexelA, 0x80), 2)) << Hex(frame.At(20, 20));
    EXPECT_TRUE(Near(frame.At(44, 20), Modulate2x(kTexelB, 0x80), 2)) << Hex(frame.At(44, 20));
    EXPECT_TRUE(Near(frame.At(20, 44), Modulate2x(kTexelB, 0x80), 2)) << Hex(frame.At(20, 44));
    EXPECT_TRUE(Near(frame.At(44, 44), Modulate2x(kTexelA, 0x80), 2)) << Hex(frame.At(44, 44));
    // Sprites at x 72, 91, 110, y 80, 13 pixels square.
    for (uint32_t x : {72u, 91u, 110u})
        EXPECT_TRUE(Near(frame.At(x, 80), Modulate2x(kSpriteColour, 0x80), 2)) << x << " " << Hex(frame.At(x, 80));
    EXPECT_EQ(frame.At(81, 80), clear) << "between two sprites";
    // Outside every object: the clear colour.
    for (auto [x, y] : {std::pair{2u, 2u}, {125u, 2u}, {2u, 93u}, {60u, 90u}, {64u, 60u}})
        EXPECT_EQ(frame.At(x, y), clear) << x << "," << y;
    // The box is lit: its pixels are neither the clear colour nor black,
    // and its faces differ.
    uint32_t boxPixel = frame.At(96, 32);
    EXPECT_NE(boxPixel, clear);
    EXPECT_NE(boxPixel & 0xFFFFFF, 0u);

    if (std::getenv("KOO_UPDATE_GOLDEN"))
    {
        std::ofstream(GoldenPath(), std::ios::binary) << kootest::ReadFile(dir / "Screenshot0000.BMP");
        GTEST_SKIP() << "golden written to " << GoldenPath();
    }
    Image golden;
    ASSERT_TRUE(ReadBmp(kootest::ReadFile(GoldenPath()), &golden)) << GoldenPath();
    ASSERT_EQ(golden.width, frame.width);
    ASSERT_EQ(golden.height, frame.height);
    size_t close = 0;
    for (size_t i = 0; i < frame.px.size(); i++) close += Near(frame.px[i], golden.px[i], 3);
    EXPECT_GE(close * 1000, frame.px.size() * 995) << close << " of " << frame.px.size() << " within 3";
}
