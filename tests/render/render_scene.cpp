// A kit scene drawn by the graphics library through the PC driver's slots:
// a textured quad, a lit and skinned box and paletted sprites, each shown by
// GFX_DisplayObject. Probes are checked against the texel, vertex-colour and
// clear-colour arithmetic; the saved frame against a reviewed golden BMP.

#include "support/PCDisplay.h"
#include "support/RenderFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <tuple>
#include <fstream>

#include "base/memory/Allocator.h"
#include "contentkit/ContainerWriter.h"
#include "contentkit/GraphicWriter.h"
#include "contentkit/TextureWriter.h"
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
#include "gfx/TEXprepare.h"
#include "gfx/pending/GFXpending.h"
#include "gfx/support/GfxContent.h"
#include "gfx/support/TextureTestSupport.h"
#include "pc/PCShellHooks.h"
#include "render/PCRenderDisplay.h"
#include "render/PCTextureStageState.h"
#include "render/PCVertexShaderState.h"
#include "render/PCTextureMgr.h"
#include "sdk/MATHs/MATHinit.h"
#include "support/Skip.h"

using namespace rendertest;

namespace
{

// The view centre is half this size, (64, 48), and the probe coordinates in the tests are worked
// out from it. Another size moves the probes and no longer matches the golden image.
constexpr uint32_t kWidth = 128, kHeight = 96;
// The three colour channels differ, so a frame with red and blue exchanged does not pass for the
// clear colour. After PCR_SwapRB and the mask it reads 0x102040.
constexpr uint32_t kClear = 0xFF402010u;  // 0xAABBGGRR
// The quad's checker texels (0xAABBGGRR) and the sprites' palette colour.
constexpr uint32_t kTexelA = 0xFF2060C0u, kTexelB = 0xFF80C040u, kSpriteColour = 0xFF3080F0u;

// The shell hook is a plain function pointer that takes no context, so the directory it answers
// has to live at file scope. The pointer from ShotDir holds until this string is next assigned.
std::string s_ShotDir;
const char* ShotDir()
{
    return s_ShotDir.c_str();
}

/// A 24- or 32-bit BMP as 0x00RRGGBB words, row 0 at the top.
struct Image
{
    // px holds width x height words row by row. An Image that nothing has filled has no pixels, so
    // its size must be checked before At is used.
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> px;
    // There is no range check: x must be below width and y below height. In a frame 128 wide,
    // At(20, 20) is word 20 * 128 + 20 = 2580.
    uint32_t At(uint32_t x, uint32_t y) const { return px[y * width + x]; }
};

// Answers false for a file it cannot use and leaves *out as it was. The output is written once the
// header and the length have been checked.
bool ReadBmp(const std::string& bytes, Image* out)
{
    // Builds a little-endian word byte by byte, so the offset needs no alignment. The cast to
    // uint8_t comes first because a signed char of 0x80 or more would spread its sign over the
    // higher bytes.
    auto u32 = [&](size_t at) {
        return (uint32_t)(uint8_t)bytes[at] | (uint32_t)(uint8_t)bytes[at + 1] << 8 |
               (uint32_t)(uint8_t)bytes[at + 2] << 16 | (uint32_t)(uint8_t)bytes[at + 3] << 24;
    };
    // 54 bytes are the 14-byte file header and the 40-byte info header. This test must come before
    // the first u32 call, which does not check its offset.
    if (bytes.size() < 54 || bytes.compare(0, 2, "BM") != 0) return false;
    uint32_t offset = u32(10), w = u32(18), h = u32(22), bpp = (uint8_t)bytes[28];
    // A BMP stored top row first has a negative height. Read as unsigned it is far above 4096, so
    // such a file is refused here and the loop below can rely on bottom-up rows.
    if ((bpp != 24 && bpp != 32) || !w || !h || w > 4096 || h > 4096) return false;
    // BMP rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes and are
    // stored in 16. A row of 128 pixels takes 384 and needs no padding.
    size_t pitch = ((size_t)w * (bpp / 8) + 3) & ~(size_t)3;
    // The whole pixel array must lie inside the file, because the loop below reads without further
    // checks.
    if (offset + pitch * h > bytes.size()) return false;
    out->width = w;
    out->height = h;
    out->px.assign((size_t)w * h, 0);
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++)
        {
            // The file stores the bottom row first, so output row 0 comes from file row h - 1.
            // Each pixel is stored blue, green, red; the fourth byte of a 32-bit pixel is ignored.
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
        // The division truncates. With grey 0x80 the factor is 256 / 255, so a texel comes back
        // almost unchanged: 192 gives 192 * 2 * 128 / 255 = 192.
        uint32_t c = ((texel >> s) & 255) * 2 * grey / 255;
        // The clamp keeps a bright channel out of its neighbour: 192 at grey 255 doubles to 384,
        // which without it would carry into the next 8 bits.
        out |= (c > 255 ? 255 : c) << s;
    }
    // The arithmetic runs in the texel's own channel order and the exchange comes last: kTexelA at
    // grey 0x80 becomes 0xC06020.
    return PCR_SwapRB(out);
}

// The golden image lies in the source tree, not in the test's temporary directory, so a run that
// updates it changes a source file.
std::string GoldenPath()
{
    return std::string(KOO_TEST_SOURCE_DIR) + "/golden/kit_scene.bmp";
}

// Fixture for tests that draw game objects through a real display and look at the pixels. A test
// fills texture slots, adds objects with Show and AddLight, then calls Draw. The fixture keeps the
// objects and one reference to each graphic passed to Hold, and gives them back in TearDown. When
// the device does not open, display stays null, so each test has to return before using it.
class SceneTest : public RenderTest
{
protected:
    static void SetUpTestSuite() { MATH_Init(); }

    void SetUp() override
    {
        // The base set-up runs first, then the size goes into the settings before Open. The
        // display is made with the same size, so that projection and frame agree.
        RenderTest::SetUp();
        settings.ul_Width = kWidth;
        settings.ul_Height = kHeight;
        Open();
        if (!opened) return;
        display = NewPCDisplay(kWidth, kHeight);
    }

    void TearDown() override
    {
        // Game objects go before the graphics they show. The references in held keep those
        // graphics alive until the last object has been removed.
        for (OBJ_tdst_GameObject* o : objects) OBJ_GameObject_Remove(o, false);
        for (GFX_tdst_Object* g : held) GFX_Release(g);
        if (display)
        {
            // The global is cleared before the display is destroyed, so that it does not point at
            // freed memory afterwards.
            GDI_gpst_CurrentDisplay = nullptr;
            GDI_DestroyDisplayData(display);
        }
        GFX_InitObjectTypes();
        // The golden test installs this hook. Left in place, it would send a later test's
        // screenshots to a directory of this one.
        PC_gst_ShellHooks.pfn_GetCurrentDir = nullptr;
        RenderTest::TearDown();
    }

    // Takes one more reference, which TearDown releases, and answers the same pointer so that
    // calls can be nested. A test may therefore release or replace a visual's own reference
    // without losing the graphic.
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
        // The slot number is written straight into the loaded layer, so no texture list is needed.
        // It must name a slot that the test fills: 0 by LoadChecker, 1 by LoadPalettised.
        reinterpret_cast<MAT_tdst_LayeredMaterial*>(o)->pst_FirstLayer->w_TextureId = texture;
        return o;
    }

    // Creates a visible object at the given place and adds it to the draw list. The visual takes
    // its own references, so several objects can share a graphic or a material. The fixture still
    // owns the answered object: a test that removes it early must also take it out of objects. The
    // identity argument adds flags, such as the one for objects with bone matrices.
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
        // Works on a copy because the type update writes to the matrix. The update is needed since
        // callers set fields such as T by hand, after the matrix was made.
        MATH_tdst_Matrix m = placed;
        MATH_UpdateMatrixType(&m);
        OBJ_SetGlobalMatrix(o, &m);
        objects.push_back(o);
        return o;
    }

    // A pure translation. The matrix type is not refreshed here; Show does that on its copy.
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
        // Bit 1 of i is the right half and bit 3 the lower half; texel B is used where just one of
        // them is set. So i = 0 and i = 10 give A, i = 2 and i = 8 give B, and the colours meet
        // diagonally.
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
        // All four texels use the same entry, so the whole texture has one colour and filtering
        // cannot change it.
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
        // At depth 4 a unit is 16 pixels, so x = -3.5 lands at 64 - 56 = 8 and y = 0.5 at 48 + 8 =
        // 56. The first two points are the top edge on the screen, where v is 0.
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
        // Bits 0, 1 and 2 of the index choose the sign of x, y and z, a set bit meaning +h. Point
        // 2 is (-h, h, -h). The face table and the bone weights below depend on this numbering.
        for (int i = 0; i < 8; ++i)
            g.points.push_back({(i & 1) ? h : -h, (i & 2) ? h : -h, (i & 4) ? h : -h});
        // The normals run from the centre through the corners and are not of unit length: for h =
        // 0.8 they are about 1.39 long.
        g.normals = g.points;
        g.hasNormals = true;
        g.uvs = {{0, 0}};
        // Each row walks round one face, in the order -z, +z, -y, +y, -x, +x. It is split along
        // the diagonal from its first to its third corner: {0, 2, 3, 1} becomes 0 2 3 and 0 3 1.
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
        // Bit 1 is the sign of y, so points 2, 3, 6 and 7 go to bone 1 and the others to bone 0.
        // Each point has a single full weight, so no point blends two bones.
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
        // The fields carry the bits of a float, so the bytes are copied instead of assigning the
        // value, which could convert it.
        memcpy(&s.size, &size, 4);
        memcpy(&s.ratio, &ratio, 4);
        // 0x3F80 is the upper half of 0x3F800000, the bits of 1.0f. The first number of a pair is
        // the point where the sprite stands.
        s.pairs = {{0, 0x3F80}, {1, 0x3F80}, {2, 0x3F80}};
        g.sprites = {s};
        return Hold(LoadGraphic(contentkit::WriteGeometry(g, 5)));
    }

    /// A directional light shining towards +z, +y and +x, so that the box's
    /// near, top and left faces are lit differently.
    void AddLight(MATH_tdst_Vector j = {-0.45f, -0.6f, -0.66f}, uint32_t colour = 0x00F0E0D0u)
    {
        OBJ_tdst_GameObject* o =
            OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visu | OBJ_C_IdentityFlag_Lights);
        auto* v = static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim);
        auto* l = reinterpret_cast<LIGHT_tdst_Light*>(LIGHT_Create(GFX_C_Type_Light));
        l->ul_Flags = LIGHT_Cul_Directional;
        l->ul_Colour = colour;
        // Two references are taken: one for the fixture through Hold and one for the visual.
        v->pst_GO = GFX_Retain(Hold(&l->st_Header));
        // J points at the light.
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
        // The light joins objects so that TearDown removes it; the drawing loops leave it out by
        // its identity flag. It takes effect through the display's light list.
        objects.push_back(o);
        GDI_LightList_Add(&display->st_LightList, o);
    }

    /// Clears, shows the objects that are not lights, and reads the back
    /// buffer as 0x00RRGGBB words.
    Image Draw()
    {
        // Every call starts from a cleared frame and reset vertex shader state, so a test can draw
        // several times and compare the results. The frame is read without a flip.
        display->st_Driver.pfn_Clear(3, kClear);
        GDI_ResetVertexShaderState();
        for (OBJ_tdst_GameObject* o : objects)
            if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Lights)) GFX_DisplayObject(o);
        Image out;
        out.width = kWidth;
        out.height = kHeight;
        out.px.assign(kWidth * kHeight, 0);
        GPU_Surface* back = nullptr;
        GPU_Surface* copy = nullptr;
        Dev()->GetBackBuffer(&back);
        // The pixels are read from an offscreen copy of the same size and format. The copy is what
        // gets locked, not the render target itself.
        Dev()->CreateOffscreenPlainSurface(kWidth, kHeight, GPU_FMT_A8R8G8B8, &copy);
        EXPECT_EQ(Dev()->GetRenderTargetData(back, copy), GPU_OK);
        GPU_LockedRect lr;
        copy->LockRect(&lr, nullptr, GPU_LOCK_READONLY);
        // Rows are stepped by the pitch the lock answers, which may be larger than the 512 bytes
        // of 128 pixels. The mask drops alpha so that words compare directly with 0x00RRGGBB
        // values.
        for (uint32_t y = 0; y < kHeight; y++)
            for (uint32_t x = 0; x < kWidth; x++)
                out.px[y * kWidth + x] = ((const uint32_t*)((const uint8_t*)lr.pBits + y * lr.pitch))[x] & 0xFFFFFF;
        copy->UnlockRect();
        // Both surfaces are released, as asking for the back buffer hands out a reference too. One
        // test closes the driver after drawing and must not leave references behind.
        copy->Release();
        back->Release();
        return out;
    }

    /// The quad's geometry with a prebuilt buffer of vertex format 2 (or 3,
    /// every vertex on bone 0) and one index list.
    GFX_tdst_Object* PrebuiltQuad(uint32_t format)
    {
        contentkit::Geometry g;
        g.points = {{-3.5f, -2.5f, 4}, {-0.5f, -2.5f, 4}, {-0.5f, 0.5f, 4}, {-3.5f, 0.5f, 4}};
        g.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        contentkit::GeoElement e;
        e.triangles.push_back({{0, 1, 2}, {0, 1, 2}, 0});
        e.triangles.push_back({{0, 2, 3}, {0, 2, 3}, 0});
        g.elements = {e};
        // The bytes are laid down in the order of the vertex: position, normal, then for format 3
        // the bone indices and weights, and the UV last. The order and sizes of the put calls must
        // agree with the stride below.
        std::string vertices;
        auto put = [&](const void* p, size_t n) { vertices.append((const char*)p, n); };
        for (int i = 0; i < 4; i++)
        {
            const float normal[3] = {0, 0, -1}, weights[3] = {1, 0, 0};
            const int16_t bones[4] = {0, 0, 0, 0};
            put(g.points[i].data(), 12);
            put(normal, 12);
            if (format == 3)
            {
                put(bones, 8);
                put(weights, 12);
            }
            put(g.uvs[i].data(), 8);
        }
        g.prebuilt.format = format;
        g.prebuilt.vertexCount = 4;
        // 12 + 12 + 8 = 32 bytes for position, normal and UV; the bone indices and weights add 8 +
        // 12 and make 52.
        g.prebuilt.stride = format == 3 ? 52 : 32;
        g.prebuilt.vertices = vertices;
        g.prebuilt.indexes = true;
        if (format == 3)
        {
            contentkit::GeoBone bone;
            bone.weights = {{0, 1.0f}, {1, 1.0f}, {2, 1.0f}, {3, 1.0f}};
            g.bones = {bone};
        }
        auto* geo = reinterpret_cast<GEO_tdst_Geometry*>(Hold(LoadGraphic(contentkit::WriteGeometry(g, 7))));
        const std::string file = contentkit::WritePrebuiltBuffers(g);
        if (format == 3)
        {
            // No settings here give bone constants: the skinned buffer is made
            // by hand as a loader with room for one bone makes it.
            geo->pst_VertexBuffer =
                PCBufferMgr_CreateVertexBuffer(4, 52, reinterpret_cast<const uint8_t*>(vertices.data()));
            // The same two triangles as in the element above. The count passed with the list is in
            // triangles, not indices.
            const uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
            geo->dst_Element[0].pst_IndexBuffer = PCIndexList_Create(2, reinterpret_cast<const uint8_t*>(idx));
            // The format and the flag are set by hand because nothing is read from a file on this
            // path. They must describe the 52-byte vertices just made.
            geo->ul_VertexFormat = 3;
            geo->ul_NoPrebuilt = 0;
        }
        else
        {
            // The cursor reads out of file's own storage, so the string has to stay alive until
            // the read is done.
            OBJ_tdst_LoadCursor c =
                OBJ_Cursor_Make(reinterpret_cast<const uint8_t*>(file.data()), uint32_t(file.size()), 9);
            GEO_ReadPrebuiltBuffers(geo, &c);
        }
        // Callers count indexed draws from this buffer. If it were missing, their checks on the
        // drawing path would have nothing to go by.
        EXPECT_NE(geo->pst_VertexBuffer, nullptr);
        return &geo->st_Header;
    }

    GDI_tdst_DisplayData* display = nullptr;
    // Objects are drawn in the order they were added. Lights are in the list too, for removal.
    std::vector<OBJ_tdst_GameObject*> objects;
    // One reference for each call of Hold; a graphic held twice appears twice.
    std::vector<GFX_tdst_Object*> held;
};

} // namespace

// Draws with its own loop and a flip instead of Draw, because the picture is taken from the
// driver's screenshot file. Exact probes come first, then the comparison of the whole frame with
// the golden image.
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
    // The translation is set after the product, so it is the final place of the box and is not
    // turned by the two rotations.
    placed.T = {2.0f, -1.0f, 5.0f};
    OBJ_tdst_GameObject* box = Show(SkinnedBox(0.8f), Material(-1, 0), placed, OBJ_C_IdentityFlag_AddMatrix);
    // Bone 0 stays; bone 1 turns the top of the box by 0.6 radians.
    auto* add = OBJ_New<OBJ_tdst_AddMatrices>();
    // l_Count must equal the number of matrices allocated below. The array and its header are
    // handed to the object, and no code here frees them.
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
    // The box was skinned on the processor: its top corners turned with bone 1.
    const MATH_tdst_Vector* skinned = GEO_WorkArrays(display)->ast_Points[0];
    const MATH_tdst_Matrix& b1 = bones[1];
    const MATH_tdst_Vector top = {-0.8f, 0.8f, -0.8f};  // point 2
    // Expected value of a point under bone 1: x, y and z weigh the rows I, J and K. A turn about y
    // leaves y alone, so x and z are the coordinates worth checking.
    EXPECT_NEAR(skinned[2].x, top.x * b1.I.x + top.y * b1.J.x + top.z * b1.K.x, 1e-5f);
    EXPECT_NEAR(skinned[2].z, top.x * b1.I.z + top.y * b1.J.z + top.z * b1.K.z, 1e-5f);
    // Guards the two checks above against a bone matrix that did nothing: an identity would
    // satisfy them as well.
    EXPECT_NE(skinned[2].z, top.z);
    EXPECT_EQ(skinned[0].x, -0.8f) << "bone 0 leaves the bottom";

    // The directory is stored before the hook is installed, as the hook answers whatever the
    // string holds at that moment.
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
    // The probes sit in the middle of the texel blocks: 8 + 12 = 20 and 8 + 36 = 44. They are 12
    // pixels from the edge at 32, so filtering between the colours does not reach them.
    EXPECT_TRUE(Near(frame.At(20, 20), Modulate2x(kTexelA, 0x80), 2)) << Hex(frame.At(20, 20));
    EXPECT_TRUE(Near(frame.At(44, 20), Modulate2x(kTexelB, 0x80), 2)) << Hex(frame.At(44, 20));
    EXPECT_TRUE(Near(frame.At(20, 44), Modulate2x(kTexelB, 0x80), 2)) << Hex(frame.At(20, 44));
    EXPECT_TRUE(Near(frame.At(44, 44), Modulate2x(kTexelA, 0x80), 2)) << Hex(frame.At(44, 44));
    // Sprites at x 72, 91, 110, y 80, 13 pixels square.
    for (uint32_t x : {72u, 91u, 110u})
        EXPECT_TRUE(Near(frame.At(x, 80), Modulate2x(kSpriteColour, 0x80), 2)) << x << " " << Hex(frame.At(x, 80));
    // The sprites are about 13 pixels wide, so the first ends near 78 and the second begins near
    // 85.
    EXPECT_EQ(frame.At(81, 80), clear) << "between two sprites";
    // Outside every object: the clear colour.
    for (auto [x, y] : {std::pair{2u, 2u}, {125u, 2u}, {2u, 93u}, {60u, 90u}, {64u, 60u}})
        EXPECT_EQ(frame.At(x, y), clear) << x << "," << y;
    // The box is lit: its pixels are neither the clear colour nor black,
    // and its faces differ.
    uint32_t boxPixel = frame.At(96, 32);
    // At depth 5 a unit is 64 / 5 = 12.8 pixels, so the centre of the box falls near (89.6, 35.2)
    // and the probe at (96, 32) lies on it.
    EXPECT_NE(boxPixel, clear);
    EXPECT_NE(boxPixel & 0xFFFFFF, 0u);

    // With the variable set, this run's frame replaces the golden image and the comparison is left
    // out. A failed EXPECT above does not stop the test, so look at the probe results before
    // keeping the new image.
    if (std::getenv("KOO_UPDATE_GOLDEN"))
    {
        std::ofstream(GoldenPath(), std::ios::binary) << kootest::ReadFile(dir / "Screenshot0000.BMP");
        KOO_SKIP_OR_FAIL_IN_CI() << "golden written to " << GoldenPath();
    }
    Image golden;
    ASSERT_TRUE(ReadBmp(kootest::ReadFile(GoldenPath()), &golden)) << GoldenPath();
    ASSERT_EQ(golden.width, frame.width);
    ASSERT_EQ(golden.height, frame.height);
    size_t close = 0;
    for (size_t i = 0; i < frame.px.size(); i++) close += Near(frame.px[i], golden.px[i], 3);
    // Whole numbers avoid rounding: of 128 * 96 = 12288 pixels at least 12227 must be close, so up
    // to 61 may differ, for instance along edges.
    EXPECT_GE(close * 1000, frame.px.size() * 995) << close << " of " << frame.px.size() << " within 3";
}

TEST_F(SceneTest, PrebuiltBuffersDrawFromTheBoundStreamAgainAfterTheDriverReopens)
{
    if (!opened) return;
    LoadChecker();
    Show(PrebuiltQuad(2), Material(0, 4u << 13), At(0, 0, 0));
    // The first round draws from freshly loaded buffers. The second uses the same geometry after
    // the driver was closed and opened, which shows that its own copies are enough to make the
    // buffers again.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        // The record is emptied before each frame so that the counts below cover one draw.
        rec->calls.clear();
        Image frame = Draw();
        // The prebuilt draw: no vertex colour, the constant grey as the
        // texture factor, twice the texel.
        EXPECT_TRUE(Near(frame.At(20, 20), Modulate2x(kTexelA, 0x80), 2)) << Hex(frame.At(20, 20));
        EXPECT_TRUE(Near(frame.At(44, 20), Modulate2x(kTexelB, 0x80), 2)) << Hex(frame.At(44, 20));
        EXPECT_EQ(rec->Count("DrawIndexedPrimitive 4 0 4 2"), 1u);
        EXPECT_EQ(rec->Count("DrawPrimitive"), 0u) << "nothing from the work area";
        // A closed driver frees its buffers; the geometry's copies make them again.
        PCDRV_l_Close();
        ASSERT_EQ(PCDRV_l_Init(nullptr, nullptr), 0u);
        // The reopened driver has a new recorder, so the old pointer must not be used any more.
        // The checker is loaded again as well, because the texture slots have to be filled anew.
        rec = CurrentRecorder();
        LoadChecker();
    }
}

// The quad's own placement is the identity, so a shift on the screen can come only from the bone
// matrix.
TEST_F(SceneTest, SkinnedPrebuiltBufferTakesItsBoneMatricesFromTheObject)
{
    if (!opened) return;
    LoadChecker();
    OBJ_tdst_GameObject* o = Show(PrebuiltQuad(3), Material(0, 4u << 13), At(0, 0, 0), OBJ_C_IdentityFlag_AddMatrix);
    auto* add = OBJ_New<OBJ_tdst_AddMatrices>();
    add->l_Count = 1;
    auto* bone = static_cast<MATH_tdst_Matrix*>(OBJ_p_Alloc(sizeof(MATH_tdst_Matrix)));
    MATH_SetIdentityMatrix(bone);
    bone->T = {4.0f, 0.0f, 0.0f};  // 64 pixels to the right
    MATH_UpdateMatrixType(bone);
    add->p_Entries = bone;
    o->pst_Base->pst_AddMatrices = add;
    Image frame = Draw();
    // The count follows l_Count of the matrices given to the object.
    EXPECT_EQ(g_PCVertexShaderState.GetSkinMatrixCount(), 1u);
    EXPECT_TRUE(g_PCVertexShaderState.GetCommittedFlags() & 0x4000u) << "drawn with the skinning shader";
    EXPECT_FLOAT_EQ(g_PCVertexShaderState.GetConstant(42)[3], 4.0f) << "bone 0's translation in c42.w";
    EXPECT_EQ(frame.At(20, 20), PCR_SwapRB(kClear) & 0xFFFFFF) << "moved away";
    // The probes are those of the unmoved quad plus 64 pixels: 20 becomes 84 and 44 becomes 108.
    EXPECT_TRUE(Near(frame.At(84, 20), Modulate2x(kTexelA, 0x80), 2)) << Hex(frame.At(84, 20));
    EXPECT_TRUE(Near(frame.At(108, 20), Modulate2x(kTexelB, 0x80), 2)) << Hex(frame.At(108, 20));
}

TEST_F(SceneTest, LayerUVOffsetShiftsTheTextureAndTwoTexturePassMultipliesTheNextLayer)
{
    if (!opened) return;
    LoadChecker();
    LoadPalettised();
    // U offset 0.5: the checker's columns change places.
    contentkit::LayeredMaterial m;
    m.colour = 0xFF808080u;
    const uint32_t grey = 4u << 13;
    // Flags 0x3: the sampler wraps in U and V.
    m.layers.push_back({0, grey | 0x3, MAT_SetPackedOffset(MAT_SetPackedScale(0, 1.0f), 0.5f), 0x3F800000u, 0, 0xFFFFFFFFu});
    GFX_tdst_Object* shifted = Hold(LoadGraphic(contentkit::WriteLayeredMaterial(m, 6)));
    reinterpret_cast<MAT_tdst_LayeredMaterial*>(shifted)->pst_FirstLayer->w_TextureId = 0;
    OBJ_tdst_GameObject* o = Show(Quad(), shifted, At(0, 0, 0));
    Image frame = Draw();
    // Pixel 20 has u = (20 - 8) / 48 = 0.25 and now reads 0.75, a B texel. Pixel 44 has u = 0.75
    // and reads 1.25, which wraps to 0.25 and gives A; without wrapping it could not.
    EXPECT_TRUE(Near(frame.At(20, 20), Modulate2x(kTexelB, 0x80), 2)) << Hex(frame.At(20, 20));
    EXPECT_TRUE(Near(frame.At(44, 20), Modulate2x(kTexelA, 0x80), 2)) << Hex(frame.At(44, 20));

    // A second layer flagged for the two-texture pass multiplies the first.
    m.layers = {{0, grey, 0x3F800000u, 0x3F800000u, 0, 0xFFFFFFFFu},
                {0, grey | MAT_Cul_LayerTwoTexture, 0x3F800000u, 0x3F800000u, 0, 0xFFFFFFFFu}};
    GFX_tdst_Object* two = Hold(LoadGraphic(contentkit::WriteLayeredMaterial(m, 6)));
    MAT_tdst_Layer* first = reinterpret_cast<MAT_tdst_LayeredMaterial*>(two)->pst_FirstLayer;
    first->w_TextureId = 0;
    // The loaded layers are chained through pst_Next in the order they were written, so the
    // palettised texture goes to the second one.
    first->pst_Next->w_TextureId = 1;
    auto* v = static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim);
    // The visual's reference is given back before the new one is stored. The old material stays
    // alive through held.
    GFX_Release(v->pst_Material);
    v->pst_Material = GFX_Retain(two);
    frame = Draw();
    for (auto [x, y, texel] : {std::tuple{20u, 20u, kTexelA}, {44u, 20u, kTexelB}})
    {
        uint32_t want = 0;
        // Grey 0x80 doubled is nearly one, so the first layer leaves its texel and the second
        // multiplies it: red of kTexelA gives 192 * 240 / 255 = 180. The wider tolerance below
        // takes up the rounding of two steps.
        for (int s = 0; s < 24; s += 8)
            want |= (((texel >> s) & 255) * ((kSpriteColour >> s) & 255) / 255) << s;
        EXPECT_TRUE(Near(frame.At(x, y), PCR_SwapRB(want), 3)) << x << " " << Hex(frame.At(x, y));
    }
    // The record is not emptied in this test, so a count of one also covers the first frame, where
    // a single layer was drawn.
    EXPECT_EQ(rec->Count("TSS 1 0 1"), 1u) << "stage 1 switched off after the pass";
}

TEST_F(SceneTest, StripsOfTheGeometryDrawAsTriangleStrips)
{
    if (!opened) return;
    LoadChecker();
    contentkit::Geometry g;
    g.points = {{-3.5f, -2.5f, 4}, {-0.5f, -2.5f, 4}, {-0.5f, 0.5f, 4}, {-3.5f, 0.5f, 4}};
    g.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    contentkit::GeoElement e;
    // Each pair is a point and its UV. The order 0, 1, 3, 2 makes the triangles 0 1 3 and 1 3 2;
    // going round the edge as 0, 1, 2, 3 would not cover the square.
    e.strips.push_back({true, {{0, 0}, {1, 1}, {3, 3}, {2, 2}}});
    g.elements = {e};
    g.flags = GEO_Cul_Flag_Strips;
    Show(Hold(LoadGraphic(contentkit::WriteGeometry(g, 5))), Material(0, 4u << 13), At(0, 0, 0));
    rec->calls.clear();
    Image frame = Draw();
    EXPECT_EQ(rec->Count("DrawPrimitive 5 "), 1u) << "one strip of two triangles";
    // The triangles meet on the line x + y = 64. This probe lies in the first and (44, 44) in the
    // second, so both have to be drawn.
    EXPECT_TRUE(Near(frame.At(20, 20), Modulate2x(kTexelA, 0x80), 2)) << Hex(frame.At(20, 20));
    EXPECT_TRUE(Near(frame.At(44, 44), Modulate2x(kTexelA, 0x80), 2)) << Hex(frame.At(44, 44));
}

TEST_F(SceneTest, TextureDescriptorsByDepthAndFormat)
{
    if (!opened) return;
    std::vector<uint8_t> data(4096, 0x55);
    struct Case
    {
        const char* name;
        uint8_t bits, format;
        uint16_t trailerFlags;
        // Counts the stored levels below the top one: 1 asks for a device texture of 2 levels, and
        // 0 for a single level.
        uint32_t mips;
        uint16_t size;
        const char* created;  // the device texture's creation line
    } cases[] = {
        {"32-bit from a 16-bit code", 32, TEX_FMT_ARGB4444, 0, 0, 8, "CreateTexture 8 8 1 21 pool 0"},
        {"DXT1 with a stored mip", 4, TEX_FMT_DXT1, TEX_Cuw_TrMipmapped, 1, 8, "CreateTexture 8 8 2 827611204 pool 0"},
        {"DXT5", 8, TEX_FMT_DXT5, 0, 0, 8, "CreateTexture 8 8 1 894720068 pool 0"},
        {"8-bit paletted", 8, 0, 0, 0, 4, "CreateTexture 4 4 1 21 pool 0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TEX_tdst_FileDesc d{};
        d.uw_Width = d.uw_Height = c.size;
        d.uc_Bits = c.bits;
        d.uc_Format = c.format;
        d.uw_TrailerFlags = c.trailerFlags;
        d.ul_MipCount = c.mips;
        d.puc_Pixels = data.data();
        d.ul_PixelBytes = (uint32_t)data.size();
        TEX_tdst_Texture t{};
        t.w_Index = 5;
        // Each case loads into slot 5 again, so the record is emptied to count just this case's
        // creation.
        rec->calls.clear();
        display->st_Driver.pfn_LoadTexture(display, &t, &d);
        EXPECT_EQ(rec->Count(c.created), 1u) << (rec->calls.empty() ? "" : rec->calls.back());
        ASSERT_NE(g_PCTextureMgr.GetSlot(5), nullptr);
        // Depth alone does not decide: DXT5 also has 8 bits here but is not palettised. It takes 8
        // bits together with format 0.
        EXPECT_EQ(g_PCTextureMgr.GetSlot(5)->m_b_Palettised, c.bits == 8 && c.format == 0);
    }
}

TEST_F(SceneTest, PaletteRequestCopiesTheListPaletteIntoItsSlot)
{
    if (!opened) return;
    TEX_List_Init();
    // The same index serves as the place in the texture list and as the driver's palette slot,
    // which the requests below rely on.
    const int16_t index = TEX_List_AddPalette(0x1234, 1);
    ASSERT_GE(index, 0);
    TEX_tdst_Palette* p = TEX_List_GetPalette(index);
    uint32_t colours[16] = {};
    colours[3] = 0x00112233u;
    // The list palette points at the local array, so the later change to colours[3] reaches it
    // without another assignment.
    p->pul_Colors = colours;
    p->uc_Flags = TEX_Cuc_Pal16;
    LoadPalettised();  // texture slot 1 on palette slot 2
    display->st_Driver.pfn_SetTexturePalette(display, 1, 1, index, -1);
    display->st_Driver.pfn_Request(22, (uintptr_t)index);
    ASSERT_NE(g_PCTextureMgr.GetPalette((uint32_t)index), nullptr);
    EXPECT_EQ(g_PCTextureMgr.GetPalette((uint32_t)index)[3], 0xFF112233u) << "no alpha: 255";
    g_PCTextureMgr.BindTexture(0, 1);
    ASSERT_FALSE(g_PCTextureMgr.GetSlot(1)->m_b_Dirty) << "expanded at the bind";
    colours[3] = 0x00445566u;
    display->st_Driver.pfn_Request(22, (uintptr_t)index);
    // A change in the list palette shows in the driver's slot after a new request, which copies it
    // again and marks the texture using it.
    EXPECT_EQ(g_PCTextureMgr.GetPalette((uint32_t)index)[3], 0xFF445566u);
    EXPECT_TRUE(g_PCTextureMgr.GetSlot(1)->m_b_Dirty) << "expanded again at its next bind";
    // The array is local to this test, so the list must let go of it before it is closed.
    p->pul_Colors = nullptr;
    TEX_List_Close();
}

TEST_F(SceneTest, TextureFilesReachTheSlotsInTheirOwnColours)
{
    if (!opened) return;
    TEX_List_Init();
    TEX_InitDisplaySettings(display);
    // 2 x 2 TGA images, stored rows: blue green, then red white.
    struct Case
    {
        const char* name;
        uint8_t depth;
        bool keep24;
    } cases[] = {{"24-bit", 24, false}, {"32-bit", 32, false}, {"24-bit kept at 24 bits", 24, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string pixels;
        // The values are written from the highest byte down, so 0xFF0000 becomes the bytes FF 00
        // 00, which is blue in b, g, r order.
        for (uint32_t bgr : {0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFFFFFFu})  // bytes b, g, r
        {
            pixels += char(bgr >> 16);
            pixels += char(bgr >> 8);
            pixels += char(bgr);
            if (c.depth == 32) pixels += char(0xFF);
        }
        contentkit::TextureTrailer trailer;
        trailer.width = trailer.height = 2;
        contentkit::ContainerWriter container;
        // The key differs for each case: 24, 32 and 24 + 1 are added. With equal keys the two
        // 24-bit cases would name the same file.
        const uint32_t key = 0x1C00E000u + c.depth + (c.keep24 ? 1 : 0);
        container.AddFile(key, contentkit::WriteTextureFile(contentkit::WriteTga(2, 2, c.depth, pixels), trailer));
        textest::OpenContainer open(container.Build(), false);
        // The world texture load: header, budget pass, upload (which reads
        // the pixels).
        const int16_t index = TEX_List_AddTexture(key, 0, 0);
        TEX_tdst_FileDesc d{};
        ASSERT_EQ(TEX_File_ReadHeader(key, &d, 1), 1);
        // The target size is the file's own, so the image is not scaled. Only the target depth
        // changes between the cases, 32 bits or the 24 of the file.
        d.uw_TargetWidth = d.uw_Width;
        d.uw_TargetHeight = d.uw_Height;
        d.uc_TargetBits = c.keep24 ? d.uc_Bits : 32;
        TEX_File_Upload(display, TEX_List_GetTexture(index), &d, index);
        TEX_File_FreeDesc(&d);
        ASSERT_NE(g_PCTextureMgr.GetSlot((uint32_t)index), nullptr);
        ASSERT_NE(g_PCTextureMgr.GetSlot((uint32_t)index)->m_pst_Device, nullptr);

        // The previous case's quad covers the same pixels, so it is removed first. The list is
        // cleared too, or TearDown would remove the same object a second time.
        for (OBJ_tdst_GameObject* o : objects) OBJ_GameObject_Remove(o, false);
        objects.clear();
        contentkit::LayeredMaterial m;
        m.colour = 0xFF808080u;
        m.layers.push_back({0, (4u << 13), 0, 0, 0, 0xFFFFFFFFu});
        GFX_tdst_Object* mat = Hold(LoadGraphic(contentkit::WriteLayeredMaterial(m, 6)));
        reinterpret_cast<MAT_tdst_LayeredMaterial*>(mat)->pst_FirstLayer->w_TextureId = index;
        Show(Quad(), mat, At(0, 0, 0));
        Image frame = Draw();
        // Rows reach the texture as the file stores them (the first stored
        // row at v = 0, the quad's top): blue, green over red, white.
        EXPECT_TRUE(Near(frame.At(16, 16), 0x0000FF, 3)) << Hex(frame.At(16, 16));
        // The texels are 24 pixels wide with centres at 20 and 44. Probes at 16 and 48 lie outside
        // those centres, away from the middle where neighbouring colours blend.
        EXPECT_TRUE(Near(frame.At(48, 16), 0x00FF00, 3)) << Hex(frame.At(48, 16));
        EXPECT_TRUE(Near(frame.At(16, 48), 0xFF0000, 3)) << Hex(frame.At(16, 48));
        EXPECT_TRUE(Near(frame.At(48, 48), 0xFFFFFF, 3)) << Hex(frame.At(48, 48));
    }
    TEX_List_Close();
}

TEST_F(SceneTest, PointsBeyondTheObjectsColoursTakeTheConstantColour)
{
    if (!opened) return;
    // The object's own colours (draw mask 0x40) cover two of the four points.
    OBJ_tdst_GameObject* o = Show(Quad(), Material(-1, 0), At(0, 0, 0));  // colour source 0
    auto* v = static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim);
    // Show leaves this bit out, so the object's own colours have to be switched on here.
    v->ul_DrawMask |= 0x40;
    v->pul_Values = static_cast<uint32_t*>(MEM_GetAllocator(MEM_ALLOCATOR_DEFAULT)->MallocOrThrow(3 * 4));
    // The first word is the number of colours and the colours follow, hence three words for two
    // points. Points 0 and 1 are the quad's top edge.
    v->pul_Values[0] = 2;
    v->pul_Values[1] = v->pul_Values[2] = 0xFF00FF00u;
    Image frame = Draw();
    // The colour fades over the 48 rows by about 5 steps a row, so the probes lie one row inside
    // the edges and the tolerance is 8.
    EXPECT_TRUE(Near(frame.At(32, 9), 0x00FF00, 8)) << "top edge: the object's colours " << Hex(frame.At(32, 9));
    EXPECT_TRUE(Near(frame.At(32, 55), 0x000000, 8)) << "bottom edge: the constant " << Hex(frame.At(32, 55));
}

TEST_F(SceneTest, PrebuiltGeometryIsLitOnTheVertexShaderAsTheProcessorLightsOthers)
{
    if (!opened) return;
    LoadChecker();
    AddLight({0.4f, 0.0f, -1.0f}, 0x00406080u);
    GFX_tdst_Object* lit = Material(0, 0);  // colour source 0: the lit colours
    // The processor lights a quad with normals...
    contentkit::Geometry g;
    g.points = {{-3.5f, -2.5f, 4}, {-0.5f, -2.5f, 4}, {-0.5f, 0.5f, 4}, {-3.5f, 0.5f, 4}};
    // All normals face the camera, as in PrebuiltQuad. Both paths must be given the same normals
    // for their pixels to agree.
    g.normals.assign(4, {0.0f, 0.0f, -1.0f});
    g.hasNormals = true;
    g.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    contentkit::GeoElement e;
    e.triangles.push_back({{0, 1, 2}, {0, 1, 2}, 0});
    e.triangles.push_back({{0, 2, 3}, {0, 2, 3}, 0});
    g.elements = {e};
    OBJ_tdst_GameObject* cpu = Show(Hold(LoadGraphic(contentkit::WriteGeometry(g, 5))), lit, At(0, 0, 0));
    Image processor = Draw();
    // ...and the renderer the same quad from its prebuilt buffer.
    OBJ_GameObject_Remove(cpu, false);
    // The object has been removed already; left in the list it would be drawn again and removed
    // twice.
    objects.erase(std::find(objects.begin(), objects.end(), cpu));
    Show(PrebuiltQuad(2), lit, At(0, 0, 0));
    rec->calls.clear();
    Image shader = Draw();
    EXPECT_TRUE(g_PCVertexShaderState.GetCommittedFlags() & 0x2u) << "drawn with the lighting shader";
    EXPECT_EQ((g_PCVertexShaderState.GetCommittedFlags() >> 2) & 7, 1u) << "one directional light in slot 0";
    EXPECT_EQ(rec->Count("DrawIndexedPrimitive 4 0 4 2"), 1u);
    // N . J = 1 / sqrt(1.16) of the light's colour, times twice the texel.
    const float f = 1.0f / std::sqrt(1.16f);
    for (auto [x, y, texel] : {std::tuple{20u, 20u, kTexelA}, {44u, 20u, kTexelB}})
    {
        uint32_t want = 0;
        for (int s = 0; s < 24; s += 8)
        {
            // Worked for red of kTexelA: the light gives 128 * 0.9285 / 255 = 0.466, and 192 * 2 *
            // 0.466 is about 178.
            const float light = float((0x00406080u >> s) & 255) * f / 255.0f;
            const float c = float((texel >> s) & 255) * 2.0f * light;
            want |= uint32_t(std::min(255.0f, c)) << s;
        }
        EXPECT_TRUE(Near(processor.At(x, y), PCR_SwapRB(want), 3)) << "processor " << Hex(processor.At(x, y));
        EXPECT_TRUE(Near(shader.At(x, y), PCR_SwapRB(want), 3)) << "shader " << Hex(shader.At(x, y));
    }
}

TEST_F(SceneTest, ElementWithoutTrianglesMakesNoIndexBuffer)
{
    if (!opened) return;
    LoadChecker();
    GFX_tdst_Object* go = PrebuiltQuad(2);
    auto* geo = reinterpret_cast<GEO_tdst_Geometry*>(go);
    // The quad's element then an empty one with an empty index list.
    GEO_tdst_Element* elements = static_cast<GEO_tdst_Element*>(OBJ_p_Alloc(2 * sizeof(GEO_tdst_Element)));
    // A plain copy of the structure, so the new entry takes over the triangles and the index list.
    // That is why just the old array is freed below, and not what its element points to.
    elements[0] = geo->dst_Element[0];
    const uint16_t none = 0;
    elements[1].l_NbTriangles = 0;
    // The count is set before this call, which allocates for the element's number of triangles.
    GEO_AllocElementTriangles(&elements[1]);
    // The list holds no triangles; the local value merely provides an address to pass.
    elements[1].pst_IndexBuffer = PCIndexList_Create(0, reinterpret_cast<const uint8_t*>(&none));
    OBJ_Free(geo->dst_Element);
    geo->dst_Element = elements;
    // The count is raised after the larger array is in place, so that it never exceeds the
    // elements that exist.
    geo->l_NbElements = 2;
    Show(go, Material(0, 4u << 13), At(0, 0, 0));
    rec->calls.clear();
    Image frame = Draw();
    EXPECT_EQ(rec->Count("CreateIndexBuffer 0"), 0u);
    EXPECT_EQ(rec->Count("DrawIndexedPrimitive 4 0 4 2"), 1u) << "the quad's element still draws";
    EXPECT_TRUE(Near(frame.At(20, 20), Modulate2x(kTexelA, 0x80), 2)) << Hex(frame.At(20, 20));
}
