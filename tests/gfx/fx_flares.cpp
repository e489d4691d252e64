// Light flares against a driver whose depth read-back (request 27) answers
// a wall at a chosen depth.

#include <cstring>

#include "gfx/FXflares.h"
#include "gfx/GDIscatter.h"
#include "gfx/support/EffectFixture.h"

namespace
{

// The default depth is so far away that nothing hides a flare until a test moves the wall closer.
float g_WallDepth = 1e30f;
int g_DepthReads = 0;
GDI_tdst_ScreenPoint g_LastPixel;

// Replaces the driver's request function. The answer travels through the global GDI_gf_ReadDepth,
// not the return value, and each read is counted so that tests can tell how many samples were
// taken.
uintptr_t WallRequest(uint32_t id, uintptr_t data)
{
    if (id == GDI_Cul_RequestReadDepth)
    {
        ++g_DepthReads;
        // The point is copied because the tests look at it after the request has returned.
        g_LastPixel = *reinterpret_cast<const GDI_tdst_ScreenPoint*>(data);
        GDI_gf_ReadDepth = g_WallDepth;
    }
    return 0;
}

class FlareTest : public EffectFixture
{
protected:
    void SetUp() override
    {
        EffectFixture::SetUp();
        CAM_tdst_Camera& c = rd.display->st_Camera;
        c.ul_Flags = CAM_Cul_Perspective;
        // At depth 10 this scale makes one unit 320 / 10 = 32 pixels, the factor used in the pixel
        // checks.
        c.f_XScale = c.f_YScale = 320.0f;
        c.f_CenterX = 320.0f;
        c.f_CenterY = 240.0f;
        c.f_ViewportWidth = 640.0f;
        c.f_ViewportHeight = 480.0f;
        rd.display->st_Driver.pfn_Request = &WallRequest;
        // The globals outlive a test, so both are reset here; otherwise a wall left by one test
        // would hide the next one's flare.
        g_WallDepth = 1e30f;
        g_DepthReads = 0;
    }
    /// A flare at (x, y, 10) that tests its visibility, past its first test.
    int32_t MakeFlare(float fadeTime, float x = 0.5f, float y = 0.25f)
    {
        const int32_t id = Make(4);
        const MATH_tdst_Vector at = {x, y, 10};
        FX_SetEffectVector(list, id, 4200, &at);
        FX_SetEffectFloat(list, id, 4001, fadeTime);
        // Without this the first frame would compare the flare with an old position and could take
        // the difference for a jump, which hides it.
        Data<FX_tdst_Flare>(id)->st_LastTested = at;
        return id;
    }
};

TEST_F(FlareTest, HiddenBehindAWallVisibleInFront)
{
    const int32_t id = MakeFlare(3.0f);
    EXPECT_EQ(Frame(), 1u);
    EXPECT_EQ(g_DepthReads, 1);
    auto* f = Data<FX_tdst_Flare>(id);
    EXPECT_FLOAT_EQ(f->f_Fade, 1.0f);
    EXPECT_FLOAT_EQ(f->f_Visible, 1.0f);
    // The pixel asked for: x right of the centre, the row mirrored below it.
    EXPECT_NEAR(g_LastPixel.x, 320.0f + 0.5f * 32.0f, 0.2f);
    EXPECT_NEAR(g_LastPixel.y, 240.0f + 0.25f * 32.0f, 0.2f);
    // The wall at 5 is now in front of the flare at 10. The first hidden frame only starts the
    // fade, at 1; later frames lower it by frame time over fade time, so steps of 1 / 3 give 2/3,
    // 1/3 and then 0.
    g_WallDepth = 5.0f;
    Frame();
    EXPECT_TRUE(f->ul_Flags & FX_Cul_FlareFading);
    EXPECT_FLOAT_EQ(f->f_Fade, 1.0f) << "a fade starts";
    TIM_gf_FrameTime = 1.0f;
    Frame();
    EXPECT_NEAR(f->f_Fade, 2.0f / 3.0f, 1e-5f);
    EXPECT_EQ(Frame(), 1u);
    EXPECT_EQ(Frame(), 0u) << "faded out: not drawn";
    EXPECT_NE(Node(id), nullptr) << "not ended: it stays";
    g_WallDepth = 20.0f;
    EXPECT_EQ(Frame(), 1u) << "reappears at once";
    EXPECT_FLOAT_EQ(f->f_Fade, 1.0f);
}

// With no fade time there are no intermediate frames: the first frame behind the wall already
// draws nothing.
TEST_F(FlareTest, FadeTimeZeroHidesAtOnce)
{
    MakeFlare(0.0f);
    g_WallDepth = 5.0f;
    EXPECT_EQ(Frame(), 0u);
}

TEST_F(FlareTest, EndedFlareWithFadeOutDrawsWhileVisibleThenFadesAndDeletesItself)
{
    const int32_t id = MakeFlare(1.0f);
    FX_SetEffectInt(list, id, 4100, 0x0E | 0x20);
    // The answer 1 means the flare was kept and only marked for deletion. It goes on drawing while
    // visible, and the deletion waits for a fade that the wall sets off.
    EXPECT_EQ(FX_KillEffect(&list, Node(id)), 1);
    EXPECT_TRUE(Data<FX_tdst_Flare>(id)->ul_Flags & FX_Cul_FlareDeleteWhenFaded);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Frame(), 1u);
    ASSERT_NE(Node(id), nullptr);
    g_WallDepth = 5.0f;
    TIM_gf_FrameTime = 0.4f;
    int frames = 0;
    while (Node(id) && frames < 10) Frame(), ++frames;
    EXPECT_EQ(Node(id), nullptr);
    EXPECT_EQ(frames, 4) << "fade 1, 0.6, 0.2, then below 0";
    // A flare ended without fade-out is deleted at once.
    const int32_t other = MakeFlare(1.0f);
    EXPECT_EQ(FX_KillEffect(&list, Node(other)), 0);
    EXPECT_EQ(Node(other), nullptr);
}

TEST_F(FlareTest, AJumpRestartsTheFadeUnlessTestedWhileMoving)
{
    const int32_t id = MakeFlare(1.0f);
    Frame();
    const MATH_tdst_Vector far = {1.5f, 0.25f, 10};
    FX_SetEffectVector(list, id, 4200, &far);
    EXPECT_EQ(Frame(), 0u) << "moved by 1 > sqrt(0.2): hidden, fade from 0";
    auto* f = Data<FX_tdst_Flare>(id);
    EXPECT_TRUE(f->ul_Flags & FX_Cul_FlareFading);
    EXPECT_EQ(Frame(), 1u) << "still next frame: visible again";
    const MATH_tdst_Vector near = {1.7f, 0.25f, 10};  // 0.04 < 0.2
    FX_SetEffectVector(list, id, 4200, &near);
    EXPECT_EQ(Frame(), 1u);
    FX_SetEffectInt(list, id, 4100, 0x0E | 0x10);
    FX_SetEffectVector(list, id, 4200, &far);
    EXPECT_EQ(Frame(), 1u);
}

// With the overlay flag set, the normal pass reads no depth and relies on the hidden flag left by
// the last overlay pass. A wall therefore takes effect one pass later: first drawn, then tested,
// then hidden.
TEST_F(FlareTest, OverlayTestDecidesInDisplaysThatRunIt)
{
    const int32_t id = MakeFlare(0.0f);
    rd.display->ul_StateFlags |= GDI_Cul_SF_DrawEffectOverlay;
    g_WallDepth = 5.0f;
    EXPECT_EQ(Frame(), 1u) << "no overlay result yet: visible";
    EXPECT_EQ(g_DepthReads, 0);
    FX_RenderOverlayList(list);
    EXPECT_EQ(g_DepthReads, 1);
    EXPECT_TRUE(Data<FX_tdst_Flare>(id)->ul_Flags & FX_Cul_FlareHidden);
    EXPECT_EQ(Frame(), 0u);
}

TEST_F(FlareTest, FourAndNineSamplesAddTheirShares)
{
    const int32_t id = MakeFlare(1.0f);
    FX_SetEffectFloat(list, id, 4002, 2.0f);
    FX_SetEffectInt(list, id, 4100, 0x0E | 0x100);
    Frame();
    EXPECT_FLOAT_EQ(Data<FX_tdst_Flare>(id)->f_Visible, 1.0f);
    EXPECT_EQ(g_DepthReads, 4);
    FX_SetEffectInt(list, id, 4100, 0x0E | 0x200);
    Frame();
    EXPECT_NEAR(Data<FX_tdst_Flare>(id)->f_Visible, 0.9999f, 1e-4f);
    // The counter is not reset between the two frames, so nine reads are added to the first four.
    EXPECT_EQ(g_DepthReads, 4 + 9);
}

TEST_F(FlareTest, StackDrawsNineSprites)
{
    const int32_t id = Make(5);
    const MATH_tdst_Vector at = {0, 0, 10};
    FX_SetEffectVector(list, id, 4200, &at);
    // 0x0E without 0x8 leaves 0x06, so the wall depth plays no part in the count of nine.
    FX_SetEffectInt(list, id, 4100, 0x0E & ~0x8);  // no visibility test
    FX_SetEffectInt(list, id, 4102, 7);            // first sprite's material
    EXPECT_EQ(Frame(), 9u);
    auto* s = Data<FX_tdst_FlareStack>(id);
    EXPECT_EQ(s->al_Materials[0], 7);
    EXPECT_FLOAT_EQ(s->af_Sizes[2], 0.3f);
}

}  // namespace
