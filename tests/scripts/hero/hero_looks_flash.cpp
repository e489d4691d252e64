// The hero's flash through the power strike that lights it: it falls by
// twice the frame time each frame of the timed power and stays out at 0.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ai/AIhandles.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFtime.h"
#include "scripts/hero/HeroPending.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/support/HeroWorld.h"
#include "hero_lit_power.h"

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
