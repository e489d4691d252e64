// The copy's attack decision against a hero who fights it: the hero draws
// the sword and takes the nearest actor (the copy) as its opponent, then
// starts a walling attack on it (the interaction the fight manager hands
// the copy).

#include <gtest/gtest.h>

#include <cmath>

#include "BossScene.h"
#include "ai/functions/AIFtime.h"
#include "scripts/hero/HeroVars.h"

namespace bossdecision_test
{
using namespace enemy::bosscopy;
using bosstest::Scene;

constexpr uint32_t kGameFlags = 172;  ///< the game state's flags: bit 1 the sword
constexpr int32_t kAttackButton = 2, kWallingAttack = 2;

/// The hero's content: the sword ability, input taken.
void GiveSword(enemytest::EnemyWorld& w)
{
    w.gameStateWords[kGameFlags] = 2;
    w.world.model.initWords[hero::mb_InputEnabled.offset] = 1;
}

/// The hero draws its sword (past the input's half-second hold of the
/// attack input at the start) and takes the copy as its opponent.
bool HeroFightsTheCopy(Scene& s)
{
    for (int f = 0; f < 40; ++f) s.w.Frame();
    s.w.world.pad.Button(kAttackButton, true);
    s.w.Frame();
    s.w.world.pad.Button(kAttackButton, false);
    const hero::Vars h(AI_InstanceOfObject(s.w.world.hero));
    for (int f = 0; f < 60; ++f)
    {
        if (h.Object(hero::mo_NearEnemy) == s.Copy()) return true;
        s.w.Frame();
    }
    return false;
}

TEST(BossCopyDecision, ACounterChanceOf25NeverCountersAndADeferralLocksForTwoWholeSeconds)
{
    const bosstest::Tune chances = [](contentkit::EnemyModel& m) {
        m.Set(i_CounterChance, 25);
        m.Set(i_CounterMissDec, 5);
        m.Set(i_CounterHitDec, 10);
    };
    Scene s({{0, 2.5f, 0}}, false, chances, {}, {}, GiveSword);
    ASSERT_TRUE(HeroFightsTheCopy(s));
    int32_t engaged = 0;
    Morcad_Boss_fni_Action_ActionInterraction(s.Copy(), &engaged, kWallingAttack);
    ASSERT_EQ(engaged, 1);
    float deferredAt = -1.0f;
    for (int f = 0; f < 30 && deferredAt < 0.0f; ++f)
    {
        s.w.Frame();
        if (s.C().Get(i_DeferCount) == 1) deferredAt = AI_EvalFunc_TIMEGet_C();
    }
    ASSERT_GE(deferredAt, 0.0f) << "the engaged copy decided";
    EXPECT_EQ(s.C().Get(i_Behavior), 11) << "it waits";
    EXPECT_EQ(s.C().Get(i_DeferTime), int32_t(std::lround(deferredAt)));
    EXPECT_EQ(s.C().Get(i_CounterChance), 20);
    EXPECT_EQ(s.C().Get(i_CounterStreak), 0);
    // No decision before 2 s after the rounded time: the count stays, and
    // the next deferral (once the copy left the wait) comes after the lock.
    const int32_t stamped = s.C().Get(i_DeferTime);
    const float unlock = float(stamped) + 2.0f;
    float releasedAt = -1.0f;
    bool countered = false;
    for (int f = 0; f < 360; ++f)
    {
        s.w.Frame();
        countered |= s.C().Get(i_Behavior) == 5;
        const bool released = s.C().Get(i_DeferCount) == 0 || s.C().Get(i_DeferTime) != stamped;
        if (releasedAt < 0.0f && released) releasedAt = AI_EvalFunc_TIMEGet_C();
    }
    ASSERT_GE(releasedAt, 0.0f);
    EXPECT_GE(releasedAt, unlock);
    EXPECT_FALSE(countered) << "2 + 0 < 25 / 10 is false";
}
}  // namespace bossdecision_test
