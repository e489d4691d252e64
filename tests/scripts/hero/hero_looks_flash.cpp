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
#include "hero_fight_arena.h"

using namespace hero;
using namespace fighttest;

namespace looksflash
{
const int32_t kFullGauges[4] = {3, 3, 6, 6};

/// The arena's hero in the timed power (state 23) with the opponent 1.5 m
/// ahead, its flash lit by a power strike.
struct LitPower : Arena
{
    LitPower() : Arena({Ahead(1.5f)}, {}, kFullGauges, {{527, 60, 1}, {528}, {531}, {532}})
    {
        EnterCombat(enemies[0]);
        w->pad.Button(5, true);
        Frames(2);
        Press(4);
        w->pad.Button(5, false);
        Frames(20);
        EXPECT_EQ(V().Get(mi_BhvState), 23) << "in the timed power";
        EXPECT_EQ(V().Get(f_Flash), 0.0f);
        Press(2);
        EXPECT_EQ(V().Get(f_Flash), 1.0f) << "the strike lights it";
    }
    /// A control message (7) to the hero from the ray caster.
    void Send(int32_t request, int32_t value)
    {
        AI_tdst_Message m{};
        m.ul_Sender = AI_ObjectToValue(w->caster);
        m.l_Id = 7;
        m.l_Int1 = request;
        m.l_Int2 = value;
        AI_EvalFunc_MSGSend_C(w->hero, &m);
    }
};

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
