// Head-up display animator sets: the show cycle on an injected clock, set
// opacity, slots and their accessors, bar and counter meshes.

#include <gtest/gtest.h>

#include <vector>

#include "base/core/Clock.h"
#include "engine/WORld/WORworld.h"
#include "gfx/FXhud.h"
#include "gfx/FXmanager.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GEOobject.h"
#include "gfx/support/RecordingDriver.h"
#include "pc/TIMframe.h"

namespace
{

uint64_t g_Ticks = 0;
uint64_t g_Performance = 0;
// Reading the second counter moves both: 100 steps at 1000 per second are 0.1 s, in which g_Ticks
// gains 100000000, a rate of 1000000000 ticks per second. Reading the first counter changes
// nothing, so time stands still until a test adds ticks.
const ixo::ClockSource kFakeSource = {
    [] { return g_Ticks; },
    [] {
        g_Ticks += 100000000;
        return g_Performance += 100;
    },
    [] { return uint64_t(1000); },
};

int g_Destroyed = 0;
// Counts destructions, so that a test can tell when the set gives up an animator it owns. Drawing
// is left empty because only the lifetime matters.
struct Counted : FX_CAnimator
{
    Counted() : FX_CAnimator(0) {}
    ~Counted() override { ++g_Destroyed; }
    void Draw(FX_tdst_AnimatorSet*) override {}
};

// The id must lie in the screen range, up to 1023, because the accessors are given only an id and
// the effect is created in the screen list.
constexpr int32_t kId = 300;

class Hud : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The source must be in place before the tick rate is read, or the rate would belong to
        // another clock.
        ixo::Clock::SetSource(&kFakeSource);
        perSecond = ixo::Clock::GetInstance()->GetTicksPerSecond();
        GDI_gpst_CurrentDisplay = screen.display;
        savedWorld = WOR_gpst_CurrentWorld;
        WOR_gpst_CurrentWorld = &world;
        g_Destroyed = 0;
        // Creation has to succeed before the next line, which reads the found effect without a
        // null check.
        ASSERT_EQ(FX_CreateEffectWithId(List(), 24, kId, nullptr), kId);
        set = static_cast<FX_tdst_AnimatorSet*>(FX_FindEffect(List(), kId)->p_Data);
    }
    void TearDown() override
    {
        // Effects go first, while the world that holds their list and the display are still
        // current.
        FX_DestroyAll(List(), 0);
        FX_Close();
        WOR_gpst_CurrentWorld = savedWorld;
        GDI_gpst_CurrentDisplay = nullptr;
        ixo::Clock::SetSource(nullptr);
        TIM_gf_FrameTime = 0.0f;
    }
    FX_tdst_Effect** List() { return &world.apst_EffectLists[FX_Cl_ScreenList]; }
    RecordedDisplay screen;
    WOR_tdst_World world{};
    WOR_tdst_World* savedWorld = nullptr;
    FX_tdst_AnimatorSet* set = nullptr;
    uint64_t perSecond = 0;
};

// Alpha moves by the frame time, but the turn from rising to falling depends on the clock. Frames
// 0 to 4 run at 0 to 0.4 s and climb to 255; frame 5 runs at 0.5 s and starts the descent.
TEST_F(Hud, ShowCycleRisesForHalfASecondThenFallsAndStops)
{
    set->f_Opacity = 1.0f;
    FX_AttachAnimatorD(nullptr, kId, 0, 1, 0.1f, 0.1f, 0.2f, 0.05f, 0, 1);
    FX_CAnimator* a = set->apo_Slots[0];
    ASSERT_NE(a, nullptr);
    FX_Animator_Reset(nullptr, kId, 0);
    TIM_gf_FrameTime = 0.1f;  // step trunc(0.1 x 255 / 0.5 + 0.5) = 51
    std::vector<int> alphas;
    for (int frame = 0; frame < 10; ++frame)
    {
        FX_AnimatorSet_Render(set);
        alphas.push_back(a->uc_Alpha);
        // The clock must advance by the same 0.1 s as TIM_gf_FrameTime, otherwise the turn would
        // come at another alpha.
        g_Ticks += perSecond / 10;
    }
    EXPECT_EQ(alphas, (std::vector<int>{51, 102, 153, 204, 255, 204, 153, 102, 51, 0}));
    EXPECT_FALSE(a->st_ShowTimer.IsRunning());
    EXPECT_EQ(a->ul_Flags & 1u, 0u);
}

// Without FX_Animator_Reset the show cycle has not begun, so rendering drops both flags and builds
// no vertices, even at full set opacity.
TEST_F(Hud, AnimatorNeverShownStaysInvisible)
{
    set->f_Opacity = 1.0f;
    FX_AttachAnimatorD(nullptr, kId, 3, 0x10001, 0.1f, 0.1f, 0.2f, 0.05f, 0, 1);
    TIM_gf_FrameTime = 0.1f;
    FX_AnimatorSet_Render(set);
    auto* bar = static_cast<FX_CGaugeAnimator*>(set->apo_Slots[3]);
    EXPECT_EQ(bar->uc_Alpha, 0);
    EXPECT_EQ(bar->ul_Flags, 0u);  // 0x1 and 0x10000 dropped
    EXPECT_EQ(bar->l_Vertices, 0);
}

TEST_F(Hud, SetOpacityZeroDrawsNothing)
{
    FX_AttachAnimatorD(nullptr, kId, 0, 1, 0.1f, 0.1f, 0.2f, 0.05f, 0, 1);
    auto* bar = static_cast<FX_CGaugeAnimator*>(set->apo_Slots[0]);
    FX_Animator_Reset(nullptr, kId, 0);
    TIM_gf_FrameTime = 0.1f;
    set->f_Opacity = 0.0f;
    FX_AnimatorSet_Render(set);
    EXPECT_EQ(bar->l_Vertices, 0);
    set->f_Opacity = 1.0f;
    // Bit 0 is set again by hand, so the second render does not depend on the flags the first one
    // left.
    bar->ul_Flags |= 1;
    FX_AnimatorSet_Render(set);
    EXPECT_EQ(bar->l_Vertices, 12);
}

// Attaching hands over ownership whether or not it succeeds. The count goes to 1 for the replaced
// animator, 2 for the unknown effect, 5 after three refused slots, and 6 when the effect takes the
// one still in slot 5 with it.
TEST_F(Hud, AttachingReplacesAndMisplacedAnimatorsAreDestroyed)
{
    FX_Animator_Attach(nullptr, kId, 5, new Counted);
    FX_Animator_Attach(nullptr, kId, 5, new Counted);
    EXPECT_EQ(g_Destroyed, 1);
    FX_Animator_Attach(nullptr, kId + 1, 5, new Counted);  // no such effect
    EXPECT_EQ(g_Destroyed, 2);
    for (int32_t slot : {-1, 64, 1000})
    {
        FX_Animator_Attach(nullptr, kId, slot, new Counted);  // slots outside 0..63 are refused
        FX_Animator_SetValue(nullptr, kId, slot, 1.0f);
        EXPECT_EQ(FX_Animator_GetValue(nullptr, kId, slot), 0.0f);
    }
    EXPECT_EQ(g_Destroyed, 5);
    FX_DestroyEffect(List(), kId);
    EXPECT_EQ(g_Destroyed, 6);
}

TEST_F(Hud, AccessorsActOnTheirSlot)
{
    FX_AttachAnimatorE(nullptr, kId, 7, 0x30, 0, 0, 0.1f, 0.1f, 4, -1);
    // The first mask is set and the second cleared: 0x30 with 0x5 added and 0x10 removed is 0x25.
    FX_Animator_SetFlags(nullptr, kId, 7, 0x5, 0x10);
    EXPECT_EQ(FX_Animator_GetFlags(nullptr, kId, 7), 0x25u);
    FX_Animator_SetValue(nullptr, kId, 7, 0.25f);
    FX_Animator_SetShift(nullptr, kId, 7, -0.5f);
    EXPECT_EQ(FX_Animator_GetValue(nullptr, kId, 7), 0.25f);
    EXPECT_EQ(FX_Animator_GetShift(nullptr, kId, 7), -0.5f);
    // The colour value is clamped to a byte rather than cut: 400 becomes 255 and, below, -3
    // becomes 0.
    FX_Animator_SetByteParams(nullptr, kId, 7, 9, 400, 12);
    EXPECT_EQ(set->apo_Slots[7]->uc_Color, 255);
    FX_Animator_SetByteParams(nullptr, kId, 7, 9, -3, 12);
    EXPECT_EQ(set->apo_Slots[7]->uc_Color, 0);
    EXPECT_EQ(set->apo_Slots[7]->uc_Material1, 12);
    FX_Animator_SetMode(nullptr, kId, 7, 3.0f);
    EXPECT_EQ(FX_Animator_Evaluate(nullptr, kId, 7), 3.0f);
    EXPECT_EQ(FX_Animator_Evaluate(nullptr, kId, 8), 0.0f);  // empty slot
}

TEST_F(Hud, BarMeshBelowAndAboveTheLevelLimit)
{
    set->f_Opacity = 1.0f;
    // This animator stays on the stack and is passed to no attach call, since the set would then
    // delete it.
    FX_CBarAnimator bar(0, 0, 0, 1, 1, 0, 1);
    const float Lc = 0.8125f, Rc = 0.09375f, S = 3.0f, O = 0.4f;
    // The limit comes to 0.37875, where the two formulas below meet: vertex 4 is at 100 * (0.8125
    // + 0.03) = 84.25 by either one, so the bar does not jump as the value crosses it.
    const float c = (Rc + Lc + 0.03f - 1.0f) / S + O;
    EXPECT_FLOAT_EQ(bar.Limit(), c);
    // The extra length is 100 * 3 * 0.6 = 180, making the full bar 280 wide.
    const float W = 100, H = 10, E = W * S * (1.0f - O);
    struct Case
    {
        float v;
        float x4, x6, u4, u6;
    };
    const float fBelow = 0.2f / c * Lc;
    const float g = S * (0.6f - O);
    // At 0.2 the fill ends at x = 42.9, with its edge 3 further on at 45.9. At 0.6 the stretch
    // adds 60, putting the edge at 150.625 and the fill end at 147.625.
    const Case cases[] = {
        {0.2f, W * (fBelow + 0.03f), W * fBelow, Lc * 0.2f / c + 0.03f, fBelow},
        {0.6f, W * (1 - Rc + g), W * (1 - Rc + g - 0.03f), 1 - Rc, 1 - Rc - 0.03f},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message() << "value " << k.v);
        bar.f_Value = k.v;
        ASSERT_EQ(bar.BuildMesh(set, 0, 0, W, H, 1.0f), 12);
        const GEO_tdst_Geometry* geo = FX_gst_Work.pst_WorkGeometry;
        const MATH_tdst_Vector* p = geo->dst_Point;
        EXPECT_FLOAT_EQ(p[2].x, W + E);
        EXPECT_FLOAT_EQ(p[3].y, H);
        EXPECT_FLOAT_EQ(p[8].x, W * Lc);
        EXPECT_FLOAT_EQ(p[10].x, E + W * (1 - Rc));
        EXPECT_NEAR(p[4].x, k.x4, 1e-3f);
        EXPECT_NEAR(p[5].x, k.x4, 1e-3f);
        EXPECT_NEAR(p[6].x, k.x6, 1e-3f);
        EXPECT_NEAR(p[7].x, k.x6, 1e-3f);
        EXPECT_NEAR(geo->dst_UV[4].fU, k.u4, 1e-5f);
        EXPECT_NEAR(geo->dst_UV[6].fU, k.u6, 1e-5f);
        EXPECT_EQ(geo->dst_UV[4].fV, 1.0f);
        EXPECT_EQ(geo->dst_UV[5].fV, 0.0f);
        EXPECT_EQ(geo->dst_Element[0].l_NbTriangles, 6);
        EXPECT_EQ(geo->dst_Element[0].dst_Triangle[5].auw_Index[2], 3);
        EXPECT_EQ(FX_gst_Work.pul_Colors[1 + 4], 0u);
        EXPECT_EQ(FX_gst_Work.pul_Colors[1 + 0], 0xFF808080u);
    }
}

TEST_F(Hud, CounterShowsTruncatedCountsAndPicksItsMaterials)
{
    FX_CCounterAnimator counter(0, 0, 0, 1, 1, 10, 0xFF);
    // The expected values fit adding 0.3 before truncating: 0.7 reaches 1, while 2.69 stays at 2.
    // By the same sum 15.8 passes 15, the highest count shown, and gives 0, as negative counts do.
    const struct
    {
        float count;
        int32_t shown;
    } counts[] = {{0, 0}, {0.7f, 1}, {2.69f, 2}, {15.2f, 15}, {15.8f, 0}, {-0.5f, 0}, {-2.0f, 0}};
    for (const auto& c : counts)
    {
        counter.SetCount(c.count);
        EXPECT_EQ(counter.Shown(), c.shown) << c.count;
    }
    set->f_Opacity = 1.0f;
    // Materials count up from the base 10: 3 uses 13 alone, and 9 uses 10 and 19. Count 0 puts
    // four triangles into a single element of material 10. A material1 of -1 means there is no
    // second element to check.
    const struct
    {
        float count;
        int32_t elements, material0, triangles0, material1;
    } meshes[] = {{0, 1, 10, 4, -1}, {3, 1, 13, 2, -1}, {9, 2, 10, 2, 19}};
    for (const auto& m : meshes)
    {
        SCOPED_TRACE(testing::Message() << "count " << m.count);
        counter.SetCount(m.count);
        EXPECT_EQ(counter.BuildMesh(set, 0, 0, 10, 10, 1.0f), 6);
        const GEO_tdst_Geometry* geo = FX_gst_Work.pst_WorkGeometry;
        EXPECT_EQ(geo->l_NbElements, m.elements);
        EXPECT_EQ(geo->dst_Element[0].l_MaterialId, m.material0);
        EXPECT_EQ(geo->dst_Element[0].l_NbTriangles, m.triangles0);
        if (m.elements > 1)
        {
            EXPECT_EQ(geo->dst_Element[1].l_MaterialId, m.material1);
        }
    }
}

TEST_F(Hud, LayerColourFollowsSetOpacityAlphaAndColourByte)
{
    set->f_Opacity = 1.0f;
    // Full bytes give alpha 0xFF, not the 254 that 255 * 255 / 256 would yield.
    EXPECT_EQ(FX_ul_AnimatorColour(set, 255, 255), 0xFF7F7F7Fu);
    EXPECT_EQ(FX_ul_AnimatorColour(set, 128, 255) >> 24, 255u * 128 / 256);
    // The product is 77.8 and is cut to 77.
    EXPECT_EQ(FX_ul_AnimatorColour(set, 200, 100) >> 24, 255u * 200 * 100 / 65536);
    set->f_Opacity = 0.5f;
    EXPECT_EQ(FX_ul_AnimatorColour(set, 255, 255) >> 24, 127u);
    // Negative opacity clears the whole colour, not just its alpha.
    set->f_Opacity = -1.0f;
    EXPECT_EQ(FX_ul_AnimatorColour(set, 255, 255), 0u);
}

}  // namespace
