// The companion's bow: the intercept point against a brute-force search,
// and her shot at the hero after his third hit, after which she drops him
// and leaves the fight.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "scripts/companion/TalweCommon.h"
#include "scripts/companion/TalweProcs.h"
#include "scripts/support/CompanionWorld.h"

namespace
{
using namespace talwe;
using companiontest::CompanionWorld;
using companiontest::V;

/// The earliest time in (0, 20] at which an arrow of the speed from S can
/// be where the target is, by a fine scan; -1 when never.
float BruteMeeting(const V& S, const V& T, const V& v, float speed)
{
    auto gap = [&](float t) { return Length(Sub(Add(T, Scale(v, t)), S)) - speed * t; };
    float last = gap(0.0f);
    for (float t = 1e-3f; t <= 20.0f; t += 1e-3f)
    {
        const float g = gap(t);
        if ((last > 0.0f) != (g > 0.0f)) return t;
        last = g;
    }
    return -1.0f;
}

TEST(CompanionBow, TheInterceptPointMeetsTheTarget)
{
    CompanionWorld w;
    w.Load();
    const V S{0, 0, 1.5f};
    const struct
    {
        const char* what;
        V T, v;
        float speed;
        V expected;
    } cases[] = {
        {"a still target: directly", {10, 0, 0}, {0, 0, 0}, 40, {10, 0, 0}},
        {"a target at the arrow's speed coming on", {10, 0, 1.5f}, {-40, 0, 0}, 40, {5, 0, 1.5f}},
        {"a target running away faster: itself", {10, 0, 0}, {60, 0, 0}, 40, {10, 0, 0}},
    };
    for (const auto& k : cases)
    {
        V out{0, 0, 0};
        Talwe_fnv_ComputeInterceptPoint(w.c, &out, &S, &k.T, k.speed, &k.v);
        EXPECT_NEAR(out.x, k.expected.x, 1e-3f) << k.what;
        EXPECT_NEAR(out.y, k.expected.y, 1e-3f) << k.what;
        EXPECT_NEAR(out.z, k.expected.z, 1e-3f) << k.what;
    }
    // Moving targets slower than the arrow: led to where the arrow meets them.
    std::mt19937 random(105);
    std::uniform_real_distribution<float> at(-30.0f, 30.0f), pace(-12.0f, 12.0f);
    for (int i = 0; i < 200; ++i)
    {
        const V T{at(random), at(random), at(random) / 10.0f}, v{pace(random), pace(random), 0};
        V out{0, 0, 0};
        Talwe_fnv_ComputeInterceptPoint(w.c, &out, &S, &T, 40.0f, &v);
        const float t = BruteMeeting(S, T, v, 40.0f);
        ASSERT_GT(t, 0.0f) << i;
        const V meet = Add(T, Scale(v, t));
        EXPECT_NEAR(Length(Sub(out, meet)), 0.0f, 0.05f) << i;
    }
}

TEST(CompanionBow, SheShootsTheHeroOnceAfterHisThirdHitThenLeavesTheFight)
{
    CompanionWorld w;
    w.Load();
    w.Frame();
    const Vars v = w.Vars();
    for (int hit = 0; hit < 3; ++hit)
    {
        w.Send(1, 4 | (1 << 4), w.hero());
        w.Frame();
    }
    ASSERT_EQ(SlotKey(w.c, 2), track::kCombat);
    std::vector<int32_t> states;
    int shots = 0;
    for (int i = 0; i < 600 && SlotKey(w.c, 2) == track::kCombat; ++i)
    {
        w.Frame();
        const int32_t s = v.Get(i_BehaviourState);
        if (states.empty() || states.back() != s) states.push_back(s);
        const int32_t a = AI_EvalFunc_ACTGetAction_C(w.c);
        shots += s == 5003 && a >= 120 && a <= 123;
    }
    EXPECT_EQ(SlotKey(w.c, 2), track::kMain) << "she left the fight";
    EXPECT_EQ(v.Object(o_Enemy), nullptr);
    EXPECT_EQ(shots, 1);
    EXPECT_NE(std::find(states.begin(), states.end(), 5003), states.end());
    EXPECT_EQ(states.back(), 1000);
}
}  // namespace
