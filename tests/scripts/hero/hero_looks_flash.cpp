// The hero's flash through the power strike that lights it: it falls by
// twice the frame time each frame of the timed power and stays out at 0.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ai/AIhandles.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFtime.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/support/HeroWorld.h"
#include "scripts/support/ModifierTypes.h"
#include "hero_lit_power.h"
#include "hero_tone_bank.h"
#include "modifier/MDFmodifier.h"

using namespace hero;
using namespace fighttest;

namespace looksflash
{
TEST(HeroLooksFlash, APowerStrikesFlashFallsByTwiceTheFrameTimeAndStaysOutAt0)
{
    LitPower a;
    ASSERT_FALSE(testing::Test::HasFailure());
    const float lit = AI_EvalFunc_TIMEGet_C();
    float before = a.V().Get(f_Flash);
    int frames = 0;
    for (; frames < 120 && a.V().Get(f_Flash) > 0.0f; ++frames)
    {
        a.Frames(1);
        const float now = a.V().Get(f_Flash);
        EXPECT_NEAR(before - now, std::min(before, 2.0f * AI_EvalFunc_TIMEGetFrameTime_C()), 1e-5f) << frames;
        before = now;
    }
    EXPECT_EQ(a.V().Get(f_Flash), 0.0f) << "out, not below 0";
    const float ft = AI_EvalFunc_TIMEGetFrameTime_C();
    EXPECT_GT(ft, 0.0f);
    EXPECT_NEAR(AI_EvalFunc_TIMEGet_C() - lit, 0.5f, ft + 1e-4f) << "out after half a second, " << frames << " frames";
    a.Frames(10);
    EXPECT_EQ(a.V().Get(f_Flash), 0.0f);
    EXPECT_EQ(a.V().Get(mi_BhvState), 23);
}
}  // namespace looksflash

namespace looksflash
{
// Taking control of the hero ends the timed power: the flash out at once.
TEST(HeroLooksFlash, TakingControlInTheTimedPowerPutsTheFlashOutAtOnce)
{
    for (const int32_t value : {0, 1})
    {
        LitPower a;
        ASSERT_FALSE(testing::Test::HasFailure());
        a.Frames(3);
        ASSERT_GT(a.V().Get(f_Flash), 0.0f);
        a.Send(2, value);
        a.Frames(1);
        EXPECT_EQ(a.V().Get(f_Flash), 0.0f) << value;
        if (value == 0) { EXPECT_EQ(a.V().Get(mi_BhvState), 17); }
    }
}
}  // namespace looksflash

namespace looksflash
{
/// The timed power's end heard through the game's sound on a loopback output.
class HeroLeaveState23 : public herotest::ToneRoad
{
protected:
    herotest::ModifierTypes types;  ///< the skeleton's modifiers
};

/// Whether the flash modifier (type 23, the first) of the object is on.
bool FlashOn(OBJ_tdst_GameObject* o)
{
    const MDF_tdst_Modifier* m = o ? MDF_FindModifier(o, 23, false, 0) : nullptr;
    return m && !(m->ul_Flags & MDF_Cul_Disabled);
}

// Leaving the timed power (taking control) plays its end sound once and
// switches the flash modifiers of the body and the three flash bones off;
// taking control outside the power does neither.
TEST_F(HeroLeaveState23, TheEndSoundPlaysAndTheFlashModifiersGoOffOnlyWhenThePowerEnds)
{
    constexpr uint32_t kEndSound = 0xf00e0009u;
    StartTones({kEndSound});
    for (const bool inPower : {true, false})
    {
        LitPower a([](HeroWorld& w) { w.WithSkeleton(); });
        ASSERT_FALSE(testing::Test::HasFailure());
        if (!inPower)
        {
            // Out of the power: the opponent gone and the power's end waited for.
            for (int i = 0; i < 1200 && a.V().Get(mi_BhvState) == 23; ++i) a.Frames(1);
            ASSERT_NE(a.V().Get(mi_BhvState), 23);
        }
        Vars v = a.V();
        OBJ_tdst_GameObject* flash[4] = {v.Object(mo_Bone3), v.Object(mo_Bone21), v.Object(mo_Bone16),
                                         v.Object(mo_Bone17)};
        for (OBJ_tdst_GameObject* o : flash) ASSERT_NE(o, nullptr);
        bool before[4];
        for (int k = 0; k < 4; ++k) before[k] = FlashOn(flash[k]);
        for (int k = 0; k < 4 && inPower; ++k) ASSERT_TRUE(before[k]) << k << ": lit by the strike";
        const herotest::Started started;
        a.Send(2, 0);
        a.Frames(1);
        EXPECT_EQ(started.Count(), inPower ? 1u : 0u) << inPower;
        for (int k = 0; k < 4; ++k)
        {
            if (inPower)
            {
                EXPECT_FALSE(FlashOn(flash[k])) << k;
            }
            else
            {
                EXPECT_EQ(FlashOn(flash[k]), before[k]) << k << ": untouched";
            }
        }
    }
}
}  // namespace looksflash
