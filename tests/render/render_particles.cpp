// Particle sprites drawn by the graphics library through the PC driver's
// slots: each sprite lands where its position projects and shows the sheet
// cell of its frame.

#include "support/PCDisplay.h"
#include "support/RenderFixture.h"

#include <vector>

#include "contentkit/GraphicWriter.h"
#include "contentkit/ParticleWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "gfx/FXmanager.h"
#include "gfx/GDIdepthlist.h"
#include "gfx/GDIdisplay.h"
#include "gfx/MATmaterial.h"
#include "gfx/PGENgenerator.h"
#include "gfx/TEXfile.h"
#include "gfx/TEXlist.h"
#include "gfx/pending/GFXpending.h"
#include "gfx/support/GfxContent.h"
#include "render/PCRenderDisplay.h"
#include "sdk/MATHs/MATHinit.h"

using namespace rendertest;

namespace
{

constexpr uint32_t kWidth = 128, kHeight = 96;
constexpr uint32_t kClear = 0xFF402010u;
// The sheet's four cells (0xAABBGGRR), 2 x 2 texels each: cell (c, r) is the
// texel block (c, 1 - r), the sheet's rows counting up from its bottom.
constexpr uint32_t kCells[4] = {0xFF2060C0u, 0xFF80C040u, 0xFFC04080u, 0xFF40A0F0u};

uint32_t Device(uint32_t texel)
{
    return PCR_SwapRB(texel) & 0xFFFFFF;  // x 2 x grey 0x80 is the texel itself
}

class ParticleScene : public RenderTest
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
        // 16 pixels a unit at depth 4 around (64, 48).
        display = NewPCDisplay(kWidth, kHeight);
        PGEN_InstallType();
    }

    void TearDown() override
    {
        if (object) OBJ_GameObject_Remove(object, false);
        FX_Close();
        if (material) GFX_Release(material);
        if (display)
        {
            GDI_gpst_CurrentDisplay = nullptr;
            GDI_DestroyDisplayData(display);
        }
        GFX_InitObjectTypes();
        RenderTest::TearDown();
    }

    /// The 4 x 4 sheet into texture slot 0.
    void LoadSheet()
    {
        uint32_t texels[16];
        for (uint32_t y = 0; y < 4; ++y)
            for (uint32_t x = 0; x < 4; ++x)
            {
                const uint32_t column = x / 2, rowFromBottom = 1 - y / 2;  // texture row 0 is the top
                texels[y * 4 + x] = kCells[rowFromBottom * 2 + column];
            }
        TEX_tdst_FileDesc d{};
        d.uw_Width = d.uw_Height = 4;
        d.uc_Bits = 32;
        d.uc_Format = TEX_FMT_RGB888;
        d.puc_Pixels = reinterpret_cast<uint8_t*>(texels);
        d.ul_PixelBytes = sizeof(texels);
        TEX_tdst_Texture t{};
        t.w_Index = 0;
        ASSERT_EQ(display->st_Driver.pfn_LoadTexture(display, &t, &d), 0);
    }

    std::vector<uint32_t> Draw()
    {
        display->st_Driver.pfn_Clear(3, kClear);
        GDI_ResetVertexShaderState();
        GFX_DisplayObject(object);
        std::vector<uint32_t> px = ReadBack();
        for (uint32_t& p : px) p &= 0xFFFFFF;
        return px;
    }

    GDI_tdst_DisplayData* display = nullptr;
    OBJ_tdst_GameObject* object = nullptr;
    GFX_tdst_Object* material = nullptr;
};

TEST_F(ParticleScene, SpritesLandAtTheirProjectedPlacesWithTheirSheetCells)
{
    if (!opened) return;
    LoadSheet();
    contentkit::LayeredMaterial m;
    m.layers.push_back({0, 4u << 13, 0, 0, 0, 0xFFFFFFFFu});  // colour source 4: constant grey
    material = GFX_Retain(LoadGraphic(contentkit::WriteLayeredMaterial(m, 6)));
    ASSERT_NE(material, nullptr);
    reinterpret_cast<MAT_tdst_LayeredMaterial*>(material)->pst_FirstLayer->w_TextureId = 0;

    contentkit::ParticleGenerator d;
    d.capacity = 4, d.rate = 0, d.lifeBMin = d.lifeBMax = 10;
    d.flags = 0x40 | 0x4;
    d.widthMin = d.widthMax = 0.5f;  // half extents: 1 x 1 unit, 16 x 16 pixels at depth 4
    d.columns = 2, d.rows = 2;
    d.cameraAxis1 = 1, d.cameraAxis2 = 2;  // the emitter frame's I and J
    d.colours = {0xFF808080u, 0xFF808080u, 0xFF808080u, 0xFF808080u};
    GFX_tdst_Object* generator = LoadGraphic(contentkit::WriteParticleGenerator(d, 23));
    ASSERT_NE(generator, nullptr);

    object = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visu);
    auto* v = static_cast<OBJ_tdst_Visual*>(object->pst_Base->p_VisualOrAnim);
    v->pst_GO = GFX_Retain(generator);
    v->pst_Material = GFX_Retain(material);
    v->ul_DrawMask = (GDI_Cul_InitialDrawMask & ~0x40u) | 0x20000 | 0x800;
    PGEN_tdst_EmitterList* list = PGEN_CreateEmitterList(v);
    auto* g = reinterpret_cast<PGEN_tdst_Generator*>(generator);
    const MATH_tdst_Vector at{0, 0, 0}, I{1, 0, 0}, J{0, 1, 0}, K{0, 0, 1};
    PGEN_RemoveEmitter(list, 1);
    PGEN_AddEmitter(g, object, &at, &I, &J, &K, nullptr);
    PGEN_Emit(object, g, list, 0.0f, 4, false);
    ASSERT_EQ(list->pst_Emitters[0].uw_Count, 4);
    // Four sprites, one a cell: (x, y) at depth 4 project to (64 + 16 x, 48 + 16 y).
    const struct
    {
        float x, y;
        uint32_t frame;
    } placed[4] = {{-2.5f, -1.5f, 0}, {2.5f, -1.5f, 1}, {-2.5f, 1.5f, 2}, {2.5f, 1.5f, 3}};
    for (int i = 0; i < 4; ++i)
    {
        PGEN_tdst_Particle& p = list->pst_Emitters[0].pst_Particles[i];
        p.st_Pos = {placed[i].x, placed[i].y, 4.0f};
        p.ul_Flags = (p.ul_Flags & ~0x7F00u) | (placed[i].frame << 8);
    }

    const std::vector<uint32_t> px = Draw();
    auto at_ = [&](int x, int y) { return px[size_t(y) * kWidth + size_t(x)]; };
    const uint32_t clear = PCR_SwapRB(kClear) & 0xFFFFFF;
    for (int i = 0; i < 4; ++i)
    {
        const int cx = int(64 + 16 * placed[i].x), cy = int(48 + 16 * placed[i].y);
        SCOPED_TRACE(testing::Message() << "sprite " << i << " at " << cx << "," << cy);
        EXPECT_TRUE(Near(at_(cx, cy), Device(kCells[placed[i].frame]), 3)) << Hex(at_(cx, cy));
        // 16 pixels square: 4 pixels from the centre is inside (within the cell), 10 outside.
        EXPECT_TRUE(Near(at_(cx - 4, cy + 4), Device(kCells[placed[i].frame]), 3)) << Hex(at_(cx - 4, cy + 4));
        EXPECT_EQ(at_(cx + 10, cy), clear);
        EXPECT_EQ(at_(cx, cy - 10), clear);
    }
    EXPECT_EQ(at_(64, 48), clear);
}

}  // namespace
