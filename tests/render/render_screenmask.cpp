// The screen mask drawn through the PC driver the way the screen pass draws
// the screen effect list (camera at the identity, list mode 1): the mask
// colour covers the screen outside its rectangle only, and the rectangle
// closing to the whole screen ends the effect.

#include "support/PCDisplay.h"
#include "support/RenderFixture.h"

#include <vector>

#include "engine/ENGine/ENGmain.h"
#include "engine/OBJects/OBJgameobject.h"
#include "gfx/CAMcamera.h"
#include "contentkit/GraphicWriter.h"
#include "gfx/FXmanager.h"
#include "gfx/MATmaterial.h"
#include "gfx/FXtypes.h"
#include "gfx/GDIdisplay.h"
#include "gfx/support/GfxContent.h"
#include "pc/TIMframe.h"
#include "render/PCRenderDisplay.h"
#include "sdk/MATHs/MATHinit.h"

using namespace rendertest;

namespace
{

constexpr uint32_t kWidth = 128, kHeight = 96;
constexpr uint32_t kClear = 0xFF404040u;
constexpr uint32_t kMask = 0xFF2080F0u;  // 0xAABBGGRR

class ScreenMaskOnDevice : public RenderTest
{
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        settings.ul_Width = kWidth;
        settings.ul_Height = kHeight;
        Open();
        if (!opened) return;
        MATH_Init();
        display = NewPCDisplay(kWidth, kHeight);
        MATH_tdst_Matrix identity;
        MATH_SetIdentityMatrix(&identity);
        CAM_SetFromObjectMatrix(display, &identity);
        // A perspective view over the whole surface, as the world's view
        // leaves the camera.
        CAM_tdst_Camera& c = display->st_Camera;
        c.f_XScale = c.f_YScale = 64.0f;
        c.f_CenterX = kWidth / 2.0f;
        c.f_CenterY = kHeight / 2.0f;
        c.f_ViewportWidth = float(kWidth);
        c.f_ViewportHeight = float(kHeight);
        display->st_Driver.pfn_SetView(&display->st_Camera);
        CAM_ComputeViewMatrix(&display->st_Camera);
        GDI_ResetMatrixStack(&display->st_MatrixStack, &display->st_Camera.st_InverseMatrix);
        savedRunning = ENG_gb_Running;
        ENG_gb_Running = 1;
        TIM_gf_FrameTime = 0.02f;
    }

    void TearDown() override
    {
        if (display)
        {
            FX_DestroyAll(&list, 0);
            FX_Close();
            if (material) GFX_Release(material);
            ENG_gb_Running = savedRunning;
            GDI_gpst_CurrentDisplay = nullptr;
            GDI_DestroyDisplayData(display);
            GFX_InitObjectTypes();
        }
        RenderTest::TearDown();
    }

    /// One frame of the screen list; the back buffer as 0x00RRGGBB words.
    std::vector<uint32_t> Frame()
    {
        display->st_Driver.pfn_Clear(3, kClear);
        display->ul_ObjectFlags |= 0x800;
        FX_RenderList(&list, 1);
        display->ul_ObjectFlags &= ~0x800u;
        std::vector<uint32_t> px = ReadBack();
        for (uint32_t& p : px) p &= 0xFFFFFF;
        return px;
    }

    /// Pixels in the mask colour inside and outside the rectangle
    /// [x0, x1) x [y0, y1), a pixel's width away from its edges.
    struct Count
    {
        int inside = 0, outside = 0, insidePixels = 0, outsidePixels = 0;
    };
    static Count Masked(const std::vector<uint32_t>& px, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1)
    {
        const uint32_t want = PCR_SwapRB(kMask) & 0xFFFFFF;
        Count c;
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x)
            {
                const bool in = x > x0 && x + 1 < x1 && y > y0 && y + 1 < y1;
                const bool out = x + 1 < x0 || x > x1 || y + 1 < y0 || y > y1;
                const bool masked = px[y * kWidth + x] == want;
                if (in) c.inside += masked, ++c.insidePixels;
                if (out) c.outside += masked, ++c.outsidePixels;
            }
        return c;
    }

    GDI_tdst_DisplayData* display = nullptr;
    GFX_tdst_Object* material = nullptr;
    FX_tdst_Effect* list = nullptr;
    int savedRunning = 0;
};

TEST_F(ScreenMaskOnDevice, MaskColourOutsideTheRectangleOnlyUntilItClosesAndEnds)
{
    if (!opened) return;
    const int32_t id = FX_CreateEffectWithId(&list, 14, 1, nullptr);
    ASSERT_GE(id, 0);
    FX_SetEffectInt(list, id, 14100, 0x2);
    const float rect[4] = {0.25f, 0.25f, 0.75f, 0.75f};  // fractions of the screen
    for (int k = 0; k < 4; ++k) FX_SetEffectFloat(list, id, 14000 + k, rect[k]);
    FX_SetEffectInt(list, id, 14101, int32_t(kMask));
    FX_SetEffectFlag(list, id, 0, true);
    // Untextured, coloured by its vertices (colour source 3).
    contentkit::LayeredMaterial m;
    m.layers.push_back({0, 3u << 13, 0, 0, 0, 0xFFFFFFFFu});
    material = GFX_Retain(LoadGraphic(contentkit::WriteLayeredMaterial(m, 6)));
    ASSERT_NE(material, nullptr);
    reinterpret_cast<MAT_tdst_LayeredMaterial*>(material)->pst_FirstLayer->w_TextureId = -1;
    FX_SetEffectMaterial(list, id, material);

    std::vector<uint32_t> px = Frame();
    Count c = Masked(px, 32, 24, 96, 72);
    EXPECT_EQ(c.outside, c.outsidePixels) << "the whole border in the mask colour; pixel (0, 0) "
                                          << Hex(px[0]);
    EXPECT_EQ(c.inside, 0) << "nothing inside the opening; centre " << Hex(px[48 * kWidth + 64]);

    // Closing over one second: half-way, the opening has grown half-way to
    // the screen edges.
    FX_SetEffectInt(list, id, 14100, 0x200);
    FX_SetEffectFloat(list, id, 14006, 1.0f);
    TIM_gf_FrameTime = 0.5f;
    px = Frame();
    c = Masked(px, 16, 12, 112, 84);
    EXPECT_EQ(c.outside, c.outsidePixels);
    EXPECT_EQ(c.inside, 0);
    // At the closing time the effect finishes and draws nothing more.
    px = Frame();
    const FX_tdst_Effect* node = FX_FindEffect(&list, id);
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->uw_Flags & FX_Cuw_Finished);
    EXPECT_EQ(Masked(px, 0, 0, 0, 0).outside, 0) << "finished: the screen shows the clear colour";
}

}  // namespace
