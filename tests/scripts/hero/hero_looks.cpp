// The hero's looks on a kit-built hero: the glow, the layer flash, and the
// blends of the feet placement and
// the hand targets, run by the hero's own per-frame steps.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/support/HeroWorld.h"

using namespace hero;
using herotest::HeroWorld;

namespace
{
using LooksWords = std::map<uint32_t, uint32_t>;
using herotest::kNoKey;
constexpr float kTick = 0.01f;

uint32_t F(float f)
{
    return std::bit_cast<uint32_t>(f);
}

/// A loaded, activated hero after its first frame; words are the model's
/// initial values.
std::unique_ptr<HeroWorld> Hero(LooksWords words = {}, std::vector<HeroWorld::RoomBox> room = {},
                                const contentkit::HeroModel& model = {})
{
    auto w = std::make_unique<HeroWorld>(model);
    w->room = std::move(room);
    w->model.initWords[mb_Active.offset] = 1;
    w->model.initWords[mk_FactoryKey.offset] = kNoKey;
    for (const auto& [offset, word] : words) w->model.initWords[offset] = word;
    w->Load();
    w->Frame(kTick);
    return w;
}

void RunFor(HeroWorld& w, float seconds)
{
    for (int i = 0, n = int(std::lround(seconds / kTick)); i < n; ++i) w.Frame(kTick);
}
}  // namespace

// ---------------------------------------------------------------- glow

TEST(HeroLooksGlow, TheGlowMovesTenFrameTimesTowardItsTargetThenFadesOut)
{
    auto w = Hero({{b_GlowEnabled.offset, 1}});
    Kaelor_fnv_RaiseGlow(w->hero, 0.8f);
    Kaelor_fnv_RaiseGlow(w->hero, 0.5f);
    EXPECT_EQ(w->Vars().Get(f_GlowTarget), 0.8f) << "a lower raise keeps the higher target";
    w->Frame(kTick);
    EXPECT_NEAR(w->Vars().Get(f_GlowLevel), 0.8f * 10 * kTick, 1e-6f);
    EXPECT_NEAR(w->Vars().Get(f_GlowTarget), 0.8f - kTick, 1e-6f);
    RunFor(*w, 0.5f);
    const float risen = w->Vars().Get(f_GlowLevel);
    EXPECT_GT(risen, 0.25f);
    RunFor(*w, 0.4f);  // the target has counted down to 0 by 0.81 s
    EXPECT_EQ(w->Vars().Get(f_GlowTarget), 0.0f);
    RunFor(*w, 1.0f);
    EXPECT_EQ(w->Vars().Get(f_GlowLevel), 0.0f) << "below one 255th the glow is set to 0";
    RunFor(*w, 0.1f);
    EXPECT_EQ(w->Vars().Get(f_GlowLevel), 0.0f);
}

TEST(HeroLooksGlow, SettingTheGlowTo0ClearsItEvenWhileDisabled)
{
    // The model's glow is left over while disabled: the start-up sets the
    // glow to 0 and that clears it although the glow is disabled.
    auto w = Hero({{f_GlowLevel.offset, F(0.6f)}, {f_GlowTarget.offset, F(0.9f)}});
    ASSERT_EQ(w->Vars().Get(b_GlowEnabled), 0);
    EXPECT_EQ(w->Vars().Get(f_GlowLevel), 0.0f);
    EXPECT_EQ(w->Vars().Get(f_GlowTarget), 0.0f);
    Kaelor_fnv_RaiseGlow(w->hero, 1.0f);
    EXPECT_EQ(w->Vars().Get(f_GlowTarget), 0.0f) << "disabled, no raise";
    RunFor(*w, 0.1f);
    EXPECT_EQ(w->Vars().Get(f_GlowLevel), 0.0f);
    // Switching the glow off goes through the same reset.
    Kaelor_fnv_EnableGlow(w->hero, 1);
    Kaelor_fnv_RaiseGlow(w->hero, 1.0f);
    RunFor(*w, 0.1f);
    ASSERT_GT(w->Vars().Get(f_GlowLevel), 0.0f);
    Kaelor_fnv_EnableGlow(w->hero, 0);
    EXPECT_EQ(w->Vars().Get(b_GlowEnabled), 0);
    EXPECT_EQ(w->Vars().Get(f_GlowLevel), 0.0f);
    EXPECT_EQ(w->Vars().Get(f_GlowTarget), 0.0f);
}

// ---------------------------------------------------------------- layer flash

TEST(HeroLooksFlash, ATimedHalfSecondFlashFallsBeforeItIsFull)
{
    auto w = Hero();
    Kaelor_fnv_StartLayerFlash(w->hero, 1, 0.5f);
    EXPECT_EQ(w->Vars().Get(i_FlashState), 1);
    float highest = 0;
    bool full = false;
    for (int i = 0; i < 110; ++i)
    {
        w->Frame(kTick);
        highest = std::max(highest, w->Vars().Get(f_FlashAlpha));
        full = full || w->Vars().Get(i_FlashState) == 2;
    }
    EXPECT_FALSE(full);
    EXPECT_GT(highest, 240.0f);
    EXPECT_LT(highest, 255.0f);
    EXPECT_EQ(w->Vars().Get(i_FlashState), 0) << "fallen by 1.1 s";
    EXPECT_EQ(w->Vars().Get(f_FlashAlpha), 0.0f);
    EXPECT_EQ(w->Vars().Get(f_FlashDuration), -1.0f);
}

TEST(HeroLooksFlash, AnUntimedFlashStaysFullAndRestartingItOnlyChangesItsDuration)
{
    auto w = Hero();
    Kaelor_fnv_StartLayerFlash(w->hero, 1, -1.0f);
    RunFor(*w, 0.6f);
    EXPECT_EQ(w->Vars().Get(i_FlashState), 2);
    EXPECT_EQ(w->Vars().Get(f_FlashAlpha), 255.0f);
    RunFor(*w, 1.0f);
    EXPECT_EQ(w->Vars().Get(i_FlashState), 2) << "untimed: full until switched off";
    const float start = w->Vars().Get(f_FlashStart);
    Kaelor_fnv_StartLayerFlash(w->hero, 1, 3.0f);
    EXPECT_EQ(w->Vars().Get(i_FlashState), 2);
    EXPECT_EQ(w->Vars().Get(f_FlashAlpha), 255.0f);
    EXPECT_EQ(w->Vars().Get(f_FlashStart), start);
    EXPECT_EQ(w->Vars().Get(f_FlashDuration), 3.0f);
    // Off: it falls at 500 a second.
    Kaelor_fnv_StartLayerFlash(w->hero, 0, -1.0f);
    EXPECT_EQ(w->Vars().Get(i_FlashState), 3);
    w->Frame(kTick);
    EXPECT_EQ(w->Vars().Get(f_FlashAlpha), 250.0f);
    RunFor(*w, 0.6f);
    EXPECT_EQ(w->Vars().Get(i_FlashState), 0);
    // Switching off a flash that is off keeps it off.
    Kaelor_fnv_StartLayerFlash(w->hero, 0, -1.0f);
    EXPECT_EQ(w->Vars().Get(i_FlashState), 0);
}

TEST(HeroLooksFlash, StoppingAFlashClearsItAtOnce)
{
    auto w = Hero();
    Kaelor_fnv_StartLayerFlash(w->hero, 1, -1.0f);
    RunFor(*w, 0.2f);
    ASSERT_GT(w->Vars().Get(f_FlashAlpha), 0.0f);
    Kaelor_fnv_StopLayerFlash(w->hero);
    EXPECT_EQ(w->Vars().Get(i_FlashState), 0);
    EXPECT_EQ(w->Vars().Get(f_FlashAlpha), 0.0f);
    EXPECT_EQ(w->Vars().Get(f_FlashDuration), 0.0f);
    EXPECT_EQ(w->Vars().Get(f_FlashStart), AI_EvalFunc_TIMEGet_C());
    w->Frame(kTick);
    EXPECT_EQ(w->Vars().Get(f_FlashAlpha), 0.0f);
}

// ---------------------------------------------------------------- particle burst

TEST(HeroLooksBurst, TheFootBurstAfterSpecialGroundSlowsFromAFifthToOneSecondThenStops)
{
    // Ground of material 53 (the body sphere sinks 5 cm into it) puts the
    // hero in the alternate form; on the plain floor beside it the foot
    // burst runs for ten seconds from the last special-ground frame.
    contentkit::HeroModel model;
    model.freeRoot = true;
    HeroWorld::RoomBox special{{0, 0, 0}, {-3, -3, -0.5f, 3, 3, 0.05f}}, plain{{10, 0, 0}, {-3, -3, -0.5f, 3, 3, 0.05f}};
    special.materialId = 53;
    auto w = Hero({}, {special, plain}, model);
    const auto frame = [&] {
        w->Collide();
        w->Frame(kTick);
    };
    for (int i = 0; i < 3; ++i) frame();
    ASSERT_EQ(w->Vars().Get(b_AltForm), 1);
    const float before = w->Vars().Get(f_FootParticleLast);
    frame();
    EXPECT_EQ(w->Vars().Get(f_FootParticleLast), before) << "no foot burst in the alternate form";
    const float start = w->Vars().Get(f_WallBlockTime);
    const MATH_tdst_Vector beside{10, 0, 0};
    AI_EvalFunc_OBJSetPos_C(w->hero, &beside);
    std::vector<float> emissions;
    for (int i = 0; i < 1200; ++i)
    {
        const float last = w->Vars().Get(f_FootParticleLast);
        frame();
        if (w->Vars().Get(f_FootParticleLast) != last) emissions.push_back(w->Vars().Get(f_FootParticleLast) - start);
    }
    EXPECT_EQ(w->Vars().Get(b_AltForm), 0);
    EXPECT_EQ(w->Vars().Get(f_WallBlockTime), start);
    ASSERT_GE(emissions.size(), 3u);
    EXPECT_NEAR(emissions[1] - emissions[0], 0.2f, 0.03f) << "every fifth of a second at first";
    const size_t n = emissions.size();
    EXPECT_NEAR(emissions[n - 1] - emissions[n - 2], 1.0f, 0.1f) << "near a second at the end";
    EXPECT_LE(emissions.back(), 10.0f + kTick) << "nothing after ten seconds";
}

// ---------------------------------------------------------------- feet and hands

TEST(HeroLooksFeet, TheSwitchBlendsAtItsRateAfterItsDelay)
{
    const struct
    {
        float rate;
        float now, after5, after10;  ///< the blend at once, after 0.05 s and 0.1 s
    } cases[] = {{-1.0f, 1, 1, 1}, {0, 1, 1, 1}, {10, 0, 0.5f, 1}, {20, 0, 1, 1}};
    for (const auto& c : cases)
    {
        auto w = Hero({{b_FootIK.offset, 1}});
        Kaelor_fnv_SetFootIK(w->hero, 1, c.rate, 0);
        EXPECT_EQ(w->Vars().Get(i_FootIKMode), 1);
        EXPECT_EQ(w->Vars().Get(f_FootIKBlend), c.now) << "rate " << c.rate;
        RunFor(*w, 0.05f);
        EXPECT_NEAR(w->Vars().Get(f_FootIKBlend), c.after5, 1e-5f) << "rate " << c.rate;
        RunFor(*w, 0.05f);
        EXPECT_NEAR(w->Vars().Get(f_FootIKBlend), c.after10, 1e-5f) << "rate " << c.rate;
        RunFor(*w, 0.05f);
        EXPECT_EQ(w->Vars().Get(f_FootIKBlend), 1.0f) << "never past 1";
    }
}

TEST(HeroLooksFeet, ADelayHoldsTheBlendOnlyForPlacingTheFeet)
{
    auto w = Hero({{b_FootIK.offset, 1}});
    Kaelor_fnv_SetFootIK(w->hero, 1, 10.0f, 0.5f);
    RunFor(*w, 0.45f);
    EXPECT_EQ(w->Vars().Get(f_FootIKBlend), 0.0f) << "held by the delay";
    RunFor(*w, 0.1f);  // the delay ends at 0.5 s: five or six frames of growth
    EXPECT_GE(w->Vars().Get(f_FootIKBlend), 0.45f);
    EXPECT_LE(w->Vars().Get(f_FootIKBlend), 0.65f);
    // Back to the animation: mode 0 is never delayed.
    Kaelor_fnv_SetFootIK(w->hero, 0, 10.0f, 0.5f);
    RunFor(*w, 0.05f);
    EXPECT_NEAR(w->Vars().Get(f_FootIKBlend), 0.5f, 1e-5f);
}

TEST(HeroLooksFeet, TheModeAlreadySetOrPlacementNotAllowedChangesNothing)
{
    auto w = Hero({{b_FootIK.offset, 1}});
    Kaelor_fnv_SetFootIK(w->hero, 1, 10.0f, 0);
    RunFor(*w, 0.03f);
    const float blend = w->Vars().Get(f_FootIKBlend), since = w->Vars().Get(f_FootIKStartTime);
    Kaelor_fnv_SetFootIK(w->hero, 1, -1.0f, 0.5f);
    EXPECT_EQ(w->Vars().Get(f_FootIKBlend), blend);
    EXPECT_EQ(w->Vars().Get(f_FootIKStartTime), since);
    EXPECT_EQ(w->Vars().Get(f_FootIKDelay), 0.0f);
    EXPECT_EQ(w->Vars().Get(f_FootIKBlendRate), 10.0f);

    // Without the placement allowed the switch is refused and the per-frame
    // step does not run.
    auto off = Hero({{f_FootIKBlendRate.offset, F(10.0f)}});
    Kaelor_fnv_SetFootIK(off->hero, 1, -1.0f, 0);
    EXPECT_EQ(off->Vars().Get(i_FootIKMode), 0);
    RunFor(*off, 0.05f);
    EXPECT_EQ(off->Vars().Get(f_FootIKBlend), 0.0f);
}

TEST(HeroLooksHands, TargetsBlendAtTheirRateExceptWithoutGrips)
{
    const struct
    {
        float rate, gripHeight;
        float after5;  ///< the blend after 0.05 s
    } cases[] = {{-1.0f, 0.0f, 1.0f}, {10.0f, 0.0f, 0.5f}, {10.0f, -100000.0f, 0.0f}};
    for (const auto& c : cases)
    {
        auto w = Hero({{b_HandIK.offset, 1}, {f_GripHeight.offset, F(c.gripHeight)}});
        Kaelor_fnv_StartHandTargets(w->hero, 2, c.rate);
        EXPECT_EQ(w->Vars().Get(i_HandIKMode), 2);
        RunFor(*w, 0.05f);
        EXPECT_NEAR(w->Vars().Get(f_HandBlend), c.after5, 1e-5f) << "rate " << c.rate << " grips " << c.gripHeight;
        // The same mode again keeps the blend where it is.
        Kaelor_fnv_StartHandTargets(w->hero, 2, -1.0f);
        EXPECT_NEAR(w->Vars().Get(f_HandBlend), c.after5, 1e-5f);
    }
}
