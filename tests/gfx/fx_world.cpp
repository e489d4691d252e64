// Smoke puffs, screen grids, motion streaks, screen masks and wipes, sun
// bursts, ghost trails and glows.

#include "gfx/FXworld.h"
#include "gfx/support/EffectFixture.h"

namespace
{

// Gives the tests a 640 by 480 screen and a perspective camera centred on it. Pixel figures such
// as 160 and 360 in the screen mask test follow from these sizes.
class WorldEffectTest : public EffectFixture
{
protected:
    void SetUp() override
    {
        // The base has to run first: the lines below write into the display.
        EffectFixture::SetUp();
        rd.display->l_ScreenWidth = 640;
        rd.display->l_ScreenHeight = 480;
        CAM_tdst_Camera& c = rd.display->st_Camera;
        c.ul_Flags = CAM_Cul_Perspective;
        c.f_XScale = c.f_YScale = 320.0f;
        c.f_CenterX = 320.0f;
        c.f_CenterY = 240.0f;
        c.f_ViewportWidth = 640.0f;
        c.f_ViewportHeight = 480.0f;
    }
};

TEST_F(WorldEffectTest, SmokeOfCapacityZeroDrawsNothingAndIgnoresAdditions)
{
    const int32_t id = Make(6);
    // A write to 6103 asks for one more puff. Before any capacity is set, it adds nothing.
    FX_SetEffectInt(list, id, 6103, 0);
    EXPECT_EQ(Data<FX_tdst_Smoke>(id)->l_Count, 0);
    EXPECT_EQ(Frame(), 0u);
    FX_SetEffectInt(list, id, 6100, 2);
    const MATH_tdst_Vector v = {0, 0, 6};
    FX_SetEffectVector(list, id, 6201, &v);
    // Three requests against a capacity of 2: the third is ignored and the count stays 2.
    for (int i = 0; i < 3; ++i) FX_SetEffectInt(list, id, 6103, 0);
    EXPECT_EQ(Data<FX_tdst_Smoke>(id)->l_Count, 2);
    TIM_gf_FrameTime = 0.5f;
    EXPECT_EQ(Frame(), 1u);
    // Four points for each of the two puffs.
    EXPECT_EQ(Work()->l_NbPoints, 8);
    auto* p = Data<FX_tdst_Smoke>(id);
    EXPECT_NEAR(p->dst_Puffs[0].f_Age, 0.5f, 1e-4f);
    EXPECT_GT(p->dst_Puffs[0].st_Position.z, 0.0f);
    // A 2 s step takes both puffs past their lifetime at once. The emptied effect is not finished,
    // so its node stays.
    TIM_gf_FrameTime = 2.0f;
    Frame();
    EXPECT_EQ(p->l_Count, 0) << "puffs leave at their lifetime";
    EXPECT_FALSE(Node(id)->uw_Flags & FX_Cuw_Finished);
}

TEST_F(WorldEffectTest, GridDrawsItsCellsAndAtMostEightByEight)
{
    const int32_t id = Make(7);
    FX_SetEffectInt(list, id, 7101, 0);
    EXPECT_EQ(Frame(), 0u) << "no rows";
    FX_SetEffectInt(list, id, 7101, 2);
    FX_SetEffectInt(list, id, 7102, 3);
    const MATH_tdst_Vector cell = {1, 2, 5};
    FX_SetEffectVector(list, id, 7203, &cell);
    FX_SetEffectInt(list, id, 7108, 0x11223344);  // colour 5
    EXPECT_EQ(Frame(), 1u);
    // 2 rows x 3 columns make 6 cells of two triangles each.
    EXPECT_EQ(Work()->dst_Element[0].l_NbTriangles, 2 * 6);
    // The index is 1 + 4 x 5 = 21. Colours go by cell, four entries each, and cell 5 is row 1,
    // column 2 with three columns to a row.
    EXPECT_EQ(FX_gst_Work.pul_Colors[1 + 4 * (1 * 3 + 2)], 0x11223344u);
    // Rows and columns up to 255 fit the eight-entry arrays.
    FX_SetEffectInt(list, id, 7101, 255);
    // 255 x 200 is cut to 8 x 8 = 64 cells, so 128 triangles are drawn instead of running past the
    // arrays.
    FX_SetEffectInt(list, id, 7102, 200);
    EXPECT_EQ(Frame(), 1u);
    EXPECT_EQ(Work()->dst_Element[0].l_NbTriangles, 2 * 64);
}

TEST_F(WorldEffectTest, MotionStreakDrawsNothingOnItsFirstFrame)
{
    const int32_t id = Make(8);
    FX_SetEffectFloat(list, id, 8002, 5.0f);
    EXPECT_EQ(Frame(), 0u);
    FX_SetEffectFloat(list, id, 8000, 1.0f);
    EXPECT_EQ(Frame(), 1u);
    // A 2 s step outlasts the streak. The pass that ends it sets the flag and leaves the node in
    // place, so it can still be read.
    TIM_gf_FrameTime = 2.0f;
    Frame();
    EXPECT_TRUE(Node(id)->uw_Flags & FX_Cuw_Finished);
}

TEST_F(WorldEffectTest, ScreenMaskClosingToTheWholeScreenFinishes)
{
    const int32_t id = Make(14);
    // With 0x2 the four values are fractions of the screen: 0.25 x 640 = 160 for the left edge and
    // 0.75 x 480 = 360 for the last one.
    FX_SetEffectInt(list, id, 14100, 0x2);
    FX_SetEffectFloat(list, id, 14000, 0.25f);
    FX_SetEffectFloat(list, id, 14001, 0.25f);
    FX_SetEffectFloat(list, id, 14002, 0.75f);
    FX_SetEffectFloat(list, id, 14003, 0.75f);
    EXPECT_EQ(Frame(), 1u) << "drawn at its rectangle";
    // The mask covers the area between the screen and the rectangle: four sides of two triangles
    // each.
    EXPECT_EQ(Work()->dst_Element[0].l_NbTriangles, 8);
    auto* m = Data<FX_tdst_ScreenMask>(id);
    EXPECT_FLOAT_EQ(m->af_Rect[0], 160.0f);
    EXPECT_FLOAT_EQ(m->af_Rect[3], 360.0f);
    // The rectangle corners (4..7) lie inside the screen corners (0..3).
    const MATH_tdst_Vector* p = Work()->dst_Point;
    EXPECT_LT(p[0].x, p[4].x);
    EXPECT_GT(p[2].x, p[6].x);
    // 0x200 starts the closing and 0x10 adds the border, which is the second draw counted below.
    FX_SetEffectInt(list, id, 14100, 0x200 | 0x10);
    FX_SetEffectFloat(list, id, 14006, 1.0f);
    FX_SetEffectFloat(list, id, 14007, 4.0f);
    // Two half-second frames do the closing: the first still draws, the second reaches the whole
    // screen and finishes.
    TIM_gf_FrameTime = 0.5f;
    EXPECT_EQ(Frame(), 2u) << "mask and border";
    Frame();
    EXPECT_TRUE(Node(id)->uw_Flags & FX_Cuw_Finished);
}

TEST_F(WorldEffectTest, ScreenMaskOpensAfterItsDelay)
{
    const int32_t id = Make(14);
    // With 0x1 the values are a centre and half sizes in pixels, so the left edge is 320 - 10 =
    // 310. 0x100 starts the opening.
    FX_SetEffectInt(list, id, 14100, 0x100 | 0x1);
    FX_SetEffectFloat(list, id, 14000, 320.0f);
    FX_SetEffectFloat(list, id, 14001, 240.0f);
    FX_SetEffectFloat(list, id, 14002, 10.0f);
    FX_SetEffectFloat(list, id, 14003, 10.0f);
    FX_SetEffectFloat(list, id, 14004, 1.0f);
    FX_SetEffectFloat(list, id, 14005, 1.0f);
    TIM_gf_FrameTime = 0.5f;
    EXPECT_EQ(Frame(), 0u) << "before the delay";
    // The second half second reaches the delay of 1 s, so the mask appears, still at its starting
    // size.
    EXPECT_EQ(Frame(), 1u);
    EXPECT_FLOAT_EQ(Data<FX_tdst_ScreenMask>(id)->af_Rect[0], 310.0f);
    Frame();
    Frame();
    // The effect clears 0x100 itself once the opening has run, which takes two more frames of 0.5
    // s.
    EXPECT_FALSE(Data<FX_tdst_ScreenMask>(id)->l_Flags & 0x100) << "opened";
}

TEST_F(WorldEffectTest, ScreenWipeRunsItsFourPhases)
{
    const int32_t id = Make(15);
    for (int i = 0; i < 4; ++i) FX_SetEffectFloat(list, id, 15000 + i, 1.0f);
    // Steps of 0.9 s land at 0.9, 1.8, 2.7 and 3.6 s, one in each phase of 1 s. The fifth frame
    // reaches 4.5 s, past the end.
    TIM_gf_FrameTime = 0.9f;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Frame(), 1u) << i;
    EXPECT_EQ(Work()->l_NbPoints, 32);
    Frame();
    EXPECT_TRUE(Node(id)->uw_Flags & FX_Cuw_Finished);
}

TEST_F(WorldEffectTest, SunBurstRayCountsAreEvenAndAtMost128)
{
    // Pairs of asked and given counts. Odd counts round up to the next even one, the result stops
    // at 128, and negative counts become 0.
    const int32_t cases[][2] = {{33, 34}, {32, 32}, {7, 8}, {127, 128}, {200, 128}, {0, 0}, {-5, 0}};
    for (const auto& c : cases) EXPECT_EQ(FX_l_SunBurstRayCount(c[0]), c[1]) << c[0];
    const int32_t id = Make(18);
    FX_SetEffectInt(list, id, 18101, 33);
    FX_SetEffectInt(list, id, 18100, 0);
    auto* p = Data<FX_tdst_SunBurst>(id);
    EXPECT_EQ(p->l_Rays, 34);
    // The sector has to lie between 0 and 7 for every ray in use, including the one added by
    // rounding 33 up to 34.
    for (int i = 0; i < p->l_Rays; ++i)
    {
        EXPECT_GE(p->ast_Rays[i].l_Sector, 0);
        EXPECT_LT(p->ast_Rays[i].l_Sector, 8);
    }
    // Not a world point: a direction from the camera at the distance.
    const MATH_tdst_Vector dir = {0, 0, 1};
    FX_SetEffectVector(list, id, 18200, &dir);
    FX_SetEffectInt(list, id, 18102, int32_t(0xFFFFFFFF));
    FX_SetEffectInt(list, id, 18103, 0);
    EXPECT_EQ(Frame(), 1u);
    // One triangle per ray.
    EXPECT_EQ(Work()->dst_Element[0].l_NbTriangles, 34);
    // Behind the camera: flagged, not drawn.
    const MATH_tdst_Vector back = {0, 0, -1};
    FX_SetEffectVector(list, id, 18200, &back);
    FX_SetEffectInt(list, id, 18103, 0x8);
    EXPECT_EQ(Frame(), 0u);
    // The render sets this bit in the effect's own flags, so the reason for not drawing can be
    // read from the data.
    EXPECT_TRUE(p->l_Flags & 0x1000000);
}

TEST_F(WorldEffectTest, GhostTrailWithIntervalZeroEmitsOneElement)
{
    const int32_t id = Make(20);
    ASSERT_GE(id, 0);
    FX_SetEffectInt(list, id, 20100, 5);
    FX_SetEffectFloat(list, id, 20002, 0.0f);
    // Four frames, yet one element: after the emission the interval reads -1, and the later frames
    // add no more.
    for (int i = 0; i < 4; ++i) Frame();
    auto* p = Data<FX_tdst_GhostTrail>(id);
    EXPECT_EQ(p->l_Count, 1);
    EXPECT_EQ(p->f_Interval, -1.0f);
    // Stopped with no elements left, the trail finishes.
    FX_SetEffectInt(list, id, 20100, -1);
    // The 10 s step outlasts the remaining element, so the stopped trail empties and finishes in
    // the same pass.
    TIM_gf_FrameTime = 10.0f;
    Frame();
    EXPECT_TRUE(Node(id)->uw_Flags & FX_Cuw_Finished);
    // Trails and glows need an owner.
    EXPECT_EQ(FX_CreateEffect(&list, 20, nullptr), -1);
    // Creation itself fails with -1 when the owner is null.
    EXPECT_EQ(FX_CreateEffect(&list, 21, nullptr), -1);
}

TEST_F(WorldEffectTest, GlowDrawsOneQuadWhileItsOwnerIsVisible)
{
    const int32_t id = Make(21);
    const MATH_tdst_Vector at = {0, 0, 5};
    FX_SetEffectVector(list, id, 21200, &at);
    FX_SetEffectFloat(list, id, 21002, 1.0f);
    EXPECT_EQ(Frame(), 1u);
    // A detail level of 0 makes the owner invisible. The glow skips its draw without finishing, so
    // the node is still there if the owner returns.
    owner->uc_LOD = 0;
    EXPECT_EQ(Frame(), 0u);
    EXPECT_FALSE(Node(id)->uw_Flags & FX_Cuw_Finished);
}

}  // namespace
