// Beams, bolts and drop sprays through the effects manager's pass.

#include <cmath>

#include "gfx/FXbeams.h"
#include "gfx/support/EffectFixture.h"

namespace
{

using BeamTest = EffectFixture;

// Both ends are the same point (1, 2, 5), so they give no direction, and the vector in 1202
// supplies it. The corners then lie 0.25 either side of y = 2, at 2.25 and 1.75, while x stays at
// 1.
TEST_F(BeamTest, BeamWithEqualEndsLiesAlongTheFallbackAxis)
{
    const int32_t id = Make(1);
    const MATH_tdst_Vector at = {1, 2, 5}, axis = {0, 1, 0};
    FX_SetEffectVector(list, id, 1200, &at);
    FX_SetEffectVector(list, id, 1201, &at);
    FX_SetEffectVector(list, id, 1202, &axis);
    FX_SetEffectFloat(list, id, 1000, 0.25f);
    EXPECT_EQ(Frame(), 1u);
    const MATH_tdst_Vector* p = Work()->dst_Point;
    EXPECT_FLOAT_EQ(p[0].y, 2.25f);
    EXPECT_FLOAT_EQ(p[1].y, 1.75f);
    EXPECT_FLOAT_EQ(p[2].y, 1.75f);
    EXPECT_FLOAT_EQ(p[3].y, 2.25f);
    EXPECT_FLOAT_EQ(p[0].x, 1.0f);
    EXPECT_EQ(Work()->dst_Element[0].l_NbTriangles, 2);
}

// The beam runs from x = -2 to 2 with caps of 0.5, so its inner part spans -1.5 to 1.5. Points 0
// to 3 belong to the inner part and 4 to 7 to the caps, which keep the colour but drop its alpha
// from 0x80 to 0.
TEST_F(BeamTest, CappedBeamFadesItsCapsToTransparent)
{
    const int32_t id = Make(1);
    const MATH_tdst_Vector a = {-2, 0, 5}, b = {2, 0, 5};
    FX_SetEffectVector(list, id, 1200, &a);
    FX_SetEffectVector(list, id, 1201, &b);
    FX_SetEffectFloat(list, id, 1001, 0.5f);
    FX_SetEffectInt(list, id, 1100, int32_t(0x80FF8040));
    EXPECT_EQ(Frame(), 1u);
    // Entry 0 of the colour array holds the count, so the colour of point i is at i + 1.
    const uint32_t* c = FX_gst_Work.pul_Colors + 1;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(c[i], 0x80FF8040u) << i;
    for (int i = 4; i < 8; ++i) EXPECT_EQ(c[i], 0x00FF8040u) << i;
    const MATH_tdst_Vector* p = Work()->dst_Point;
    EXPECT_FLOAT_EQ(p[0].x, -1.5f) << "inner ends one cap length in";
    EXPECT_FLOAT_EQ(p[4].x, -2.0f);
    EXPECT_EQ(Work()->dst_Element[0].l_NbTriangles, 6);
    // The inner part is 3 long, hence 3 / 10 = 0.3; the caps do not count towards the texture
    // length.
    EXPECT_FLOAT_EQ(Work()->dst_UV[2].fU, 0.3f) << "inner length / 10";
}

// Allowed counts are one less than a power of two. A request halfway between two of them goes up:
// 5 lies 2 from both 3 and 7 and gives 7, and 11 gives 15. Negative requests give 0.
TEST(BoltCounts, NearerOfTheTwoSubdivisionCounts)
{
    // The rule gives 7 for 10 (10 is nearer 7 than 15).
    const int32_t cases[][2] = {{0, 0}, {1, 1}, {2, 3}, {3, 3}, {5, 7}, {10, 7}, {11, 15}, {15, 15},
                                {20, 15}, {23, 31}, {24, 31}, {-3, 0}};
    for (const auto& c : cases) EXPECT_EQ(FX_l_BoltPointCount(c[0]), c[1]) << c[0];
}

TEST_F(BeamTest, BoltDrawsWholeWithoutGrowthTimeAndFreesItsPointsAtZero)
{
    const int32_t id = Make(2);
    const MATH_tdst_Vector a = {-1, 0, 5}, b = {1, 0, 5};
    FX_SetEffectVector(list, id, 2200, &a);
    FX_SetEffectVector(list, id, 2201, &b);
    FX_SetEffectInt(list, id, 2100, 20);
    EXPECT_EQ(Frame(), 1u);
    auto* bolt = Data<FX_tdst_Bolt>(id);
    EXPECT_EQ(bolt->l_Count, 15);
    // Each of the 15 points and the two ends contributes a pair of vertices, 34 in total.
    EXPECT_EQ(Work()->l_NbPoints, 2 * (15 + 2));
    EXPECT_EQ(FX_gst_Work.pul_Colors[1], 0u) << "the ends are transparent";
    // After the count and the first end's pair comes the first vertex of the next pair, which is
    // already opaque.
    EXPECT_EQ(FX_gst_Work.pul_Colors[1 + 2], 0xFFFFFFFFu);
    // The requested count 10 resamples the points to 7.
    FX_SetEffectInt(list, id, 2100, 10);
    Frame();
    EXPECT_EQ(bolt->l_Count, 7);
    FX_SetEffectInt(list, id, 2100, 0);
    // A count of 0 releases the points but does not finish the effect, so the same bolt can still
    // be inspected afterwards.
    EXPECT_EQ(Frame(), 0u);
    EXPECT_EQ(bolt->dst_Points, nullptr);
    EXPECT_FALSE(Node(id)->uw_Flags & FX_Cuw_Finished);
}

TEST_F(BeamTest, BoltGrowsOverItsGrowthTimeAndFinishesAtItsEnd)
{
    const int32_t id = Make(2);
    const MATH_tdst_Vector a = {-1, 0, 5}, b = {1, 0, 5};
    FX_SetEffectVector(list, id, 2200, &a);
    FX_SetEffectVector(list, id, 2201, &b);
    FX_SetEffectInt(list, id, 2100, 7);
    FX_SetEffectFloat(list, id, 2003, 1.0f);
    FX_SetEffectFloat(list, id, 2005, 3.0f);
    TIM_gf_FrameTime = 0.1f;
    Frame();
    EXPECT_LT(Work()->l_NbPoints, 2 * (7 + 2)) << "only the start has grown";
    // Together with the first 0.1 this passes the growth time of 1.0, so the whole bolt of 18
    // vertices is drawn.
    TIM_gf_FrameTime = 1.0f;
    Frame();
    EXPECT_EQ(Work()->l_NbPoints, 2 * (7 + 2));
    Frame();
    EXPECT_TRUE(Node(id)->uw_Flags & FX_Cuw_Finished);
}

TEST_F(BeamTest, DropsThatStopWhenFullFinishWithTheirLastDrop)
{
    const int32_t id = Make(9);
    FX_SetEffectInt(list, id, 9100, 3);
    FX_SetEffectInt(list, id, 9102, 0x8);
    FX_SetEffectFloat(list, id, 9008, 0.0f);
    FX_SetEffectFloat(list, id, 9005, 0.05f);
    FX_SetEffectFloat(list, id, 9006, 0.05f);
    const MATH_tdst_Vector at = {0, 0, 5};
    FX_SetEffectVector(list, id, 9200, &at);
    TIM_gf_FrameTime = 0.02f;
    EXPECT_EQ(Frame(), 1u);
    auto* p = Data<FX_tdst_Drops>(id);
    EXPECT_EQ(p->l_Count, 3);
    EXPECT_TRUE(p->l_Flags & 0x4) << "emission finished once full";
    // The loop stops at the finished flag because the next frame deletes the effect, and p points
    // into its data. The limit of five frames keeps a failure from looping for ever.
    for (int i = 0; i < 5 && Node(id) && !(Node(id)->uw_Flags & FX_Cuw_Finished); ++i) Frame();
    ASSERT_NE(Node(id), nullptr);
    EXPECT_EQ(p->l_Count, 0);
    EXPECT_TRUE(Node(id)->uw_Flags & FX_Cuw_Finished);
    Frame();
    EXPECT_EQ(Node(id), nullptr);
}

TEST_F(BeamTest, DropsFallAndLinger)
{
    const int32_t id = Make(9);
    FX_SetEffectInt(list, id, 9100, 1);
    FX_SetEffectInt(list, id, 9102, 0x10);
    FX_SetEffectFloat(list, id, 9005, 0.01f);
    FX_SetEffectFloat(list, id, 9006, 0.01f);
    FX_SetEffectFloat(list, id, 9009, 1.0f);
    FX_SetEffectFloat(list, id, 9010, 1.0f);
    Frame();
    auto* p = Data<FX_tdst_Drops>(id);
    // This must hold before dst_Drops[0] is read below.
    ASSERT_EQ(p->l_Count, 1);
    EXPECT_TRUE(p->dst_Drops[0].ul_Flags & 1) << "lingers after its life";
    EXPECT_GT(p->dst_Drops[0].st_Position.z, 0.0f) << "thrown up";
    // Negative capacities are refused.
    FX_SetEffectInt(list, id, 9100, -5);
    Frame();
    // The earlier capacity of 1 stays in force after the negative request.
    EXPECT_EQ(p->l_Allocated, 1);
}

}  // namespace
