// The flock manager on a kit world: generation under the ceiling, the
// start and stop messages, the wake-up, the hurt rhythm, the agitation by
// the hero's sword, the slowed bats it leaves out, the release and its
// services to the bats.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "scripts/hero/HeroProcs.h"
#include "scripts/enemies/bats/FlockManagerProcs.h"
#include "FlockScene.h"

namespace bats_test
{
using namespace enemy::flock;
namespace bat = enemy::bat;

TEST(FlockGeneration, HangsItsBatsUnderTheCeilingThreeAPass)
{
    struct Case
    {
        int32_t total;
        bool ceiling;
        int32_t afterOnePass, bats;
        const char* report;
    };
    const Case cases[] = {
        {6, true, 3, 6, nullptr},
        {2, true, 2, 2, nullptr},
        {26, true, 3, 25, "at most 25"},
        {4, false, 0, 0, "No ceiling found when generating bats"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.total);
        enemytest::LogCapture log;
        FlockScene::Options o;
        o.total = c.total;
        o.ceilingOn = c.ceiling;
        o.at = {8, 0, 0.5f};  // beyond the wake distance
        FlockScene s(o);
        s.Load();
        Send(s.M(), 110);
        s.w.Frame();
        EXPECT_EQ(s.Count(), c.afterOnePass);
        s.w.Run(0.5f);
        EXPECT_EQ(s.Count(), c.bats);
        EXPECT_EQ(s.Mv().Get(i_Generated), c.total);
        EXPECT_TRUE(Runs(s.M(), 2, kWakeKey));
        for (int32_t i = 0; i < s.Count(); ++i)
        {
            OBJ_tdst_GameObject* b = s.Bat(i);
            ASSERT_NE(b, nullptr);
            EXPECT_NEAR(PosOf(b).z, o.ceiling, 1e-3f);
            EXPECT_EQ(s.Bv(b).Object(bat::o_Owner), s.M());
            EXPECT_TRUE(Runs(b, 2, kHangingKey));
        }
        for (int32_t i = s.Count(); i < kMaxBats; ++i) EXPECT_EQ(s.Mv().Get(ao_Bats, i), 0u);
        const std::string text = log.Text();
        if (c.report)
            EXPECT_NE(text.find(c.report), std::string::npos) << text;
        else
            EXPECT_EQ(text.find("FlockManager"), std::string::npos) << text;
    }
}

TEST(FlockMessages, AnEmptyFlockWaitsForTheStopAndRepeatedMessagesDoNothing)
{
    FlockScene::Options o;
    o.total = 0;
    FlockScene s(o);
    s.Load();
    Send(s.M(), 111);  // inactive: nothing
    s.w.Frame();
    EXPECT_EQ(s.Mv().Get(b_Inactive), 1);
    EXPECT_FALSE(Runs(s.M(), 2, kGenerateKey));
    Send(s.M(), 110);
    s.w.Frame();
    EXPECT_TRUE(Runs(s.M(), 2, kWakeKey));  // nothing to generate
    s.w.Run(0.1f);
    EXPECT_TRUE(Runs(s.M(), 2, kMainKey));  // the hero is within the wake distance
    s.w.Run(3.0f);
    EXPECT_TRUE(Runs(s.M(), 2, kMainKey));  // 0 x 0.25 > 0 is false: it stays
    Send(s.M(), 110);                       // active: nothing
    s.w.Frame();
    EXPECT_TRUE(Runs(s.M(), 2, kMainKey));
    Send(s.M(), 111);
    s.w.Frame();
    EXPECT_EQ(s.Mv().Get(b_Inactive), 1);
    EXPECT_FALSE(Runs(s.M(), 2, kMainKey));
}

/// The flock woken by the hero at once: its bats hang within 1.5 of the
/// point above him. Answers false when the flock is not there.
bool StartNearHero(FlockScene& s)
{
    s.Load();
    Kaelor_fn_SetWeaponActivation(s.Hero(), 0, 0);  // the sword at rest
    s.Start();
    s.w.Run(0.1f);
    return s.Count() == s.opt.total && Runs(s.M(), 2, kMainKey);
}

TEST(FlockRhythm, WokenAgitatedCalmsAfterFiveSecondsThenHurtsEverShorterIntervals)
{
    FlockScene s;
    ASSERT_TRUE(StartNearHero(s));
    EXPECT_TRUE(s.Mv().Get(i_FlockFlags) & kAgitated);
    for (int32_t i = 0; i < s.Count(); ++i) EXPECT_TRUE(Runs(s.Bat(i), 2, kFreeFlightKey));  // woken
    s.HeroHurts();
    // No hurt while agitated; calm after 5 s with the calm flight values.
    s.w.Run(4.8f);
    EXPECT_TRUE(s.HeroHurts().empty());
    s.w.Run(0.4f);
    EXPECT_EQ(s.Mv().Get(i_FlockFlags), kCalmedDown);
    for (int32_t i = 0; i < s.Count(); ++i)
    {
        const bat::Vars b = s.Bv(s.Bat(i));
        EXPECT_FLOAT_EQ(b.Get(bat::f_FlightSpeedMin), 0.5f);
        EXPECT_FLOAT_EQ(b.Get(bat::f_FlightSpeedMax), 2.0f);
        EXPECT_FLOAT_EQ(b.Get(bat::f_SteerSpeedMax), 7.0f);
    }
    // Hurts 2.0 s after the calm, then 1.75, 1.5, 1.25, 1.2, 1.2 s apart.
    std::vector<float> at;
    float t = 0.0f;
    while (t < 10.0f)
    {
        s.w.Frame();
        t += herotest::kFrame;
        for (const AI_tdst_Message& m : s.HeroHurts())
        {
            at.push_back(t);
            EXPECT_EQ(m.l_Int1, 0x205014);
            EXPECT_FLOAT_EQ(m.f_Float1, 0.5f * float(s.Count()));
            bool fromFlock = false;
            for (int32_t i = 0; i < s.Count(); ++i) fromFlock |= m.ul_Sender == s.Mv().Get(ao_Bats, i);
            EXPECT_TRUE(fromFlock);
        }
    }
    const float gaps[] = {1.75f, 1.5f, 1.25f, 1.2f, 1.2f};
    ASSERT_GE(at.size(), 6u);
    for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(at[i + 1] - at[i], gaps[i], 1.5f * herotest::kFrame) << i;
    EXPECT_FLOAT_EQ(s.Mv().Get(f_HitInterval), 1.2f);
}

TEST(FlockRhythm, TheSwordAgitatesTheFlockForFiveSeconds)
{
    FlockScene s;
    ASSERT_TRUE(StartNearHero(s));
    s.w.Run(6.0f);
    ASSERT_EQ(s.Mv().Get(i_FlockFlags), kCalmedDown);
    Kaelor_fn_SetWeaponActivation(s.Hero(), 0, 1);  // the sword strikes
    s.w.Frame();
    Kaelor_fn_SetWeaponActivation(s.Hero(), 0, 0);
    EXPECT_EQ(s.Mv().Get(i_FlockFlags), kAgitated);
    for (int32_t i = 0; i < s.Count(); ++i)
    {
        const bat::Vars b = s.Bv(s.Bat(i));
        EXPECT_FLOAT_EQ(b.Get(bat::f_FlightSpeedMin), 3.0f);
        EXPECT_FLOAT_EQ(b.Get(bat::f_FlightSpeedMax), 3.0f);
        EXPECT_FLOAT_EQ(b.Get(bat::f_SteerSpeedMax), 10.0f);
    }
    s.HeroHurts();
    s.w.Run(4.9f);
    EXPECT_TRUE(s.HeroHurts().empty());
    s.w.Run(0.2f);
    EXPECT_EQ(s.Mv().Get(i_FlockFlags), kCalmedDown);
    EXPECT_FLOAT_EQ(s.Mv().Get(f_HitInterval), 2.0f);
}

TEST(FlockRhythm, SlowedBatsAreLeftOutAndAllSlowedNeverHurt)
{
    FlockScene s;
    ASSERT_TRUE(StartNearHero(s));
    s.w.Run(5.5f);
    for (int32_t i = 0; i < s.Count(); ++i) HurtBat(s.Bat(i), 2, 1.0f);
    s.w.Frame();
    for (int32_t i = 0; i < s.Count(); ++i) ASSERT_TRUE(s.Bv(s.Bat(i)).Get(bat::i_Flags) & bat::kFlagSlowed);
    s.HeroHurts();
    s.w.Run(4.0f);
    EXPECT_TRUE(s.HeroHurts().empty());
    EXPECT_FLOAT_EQ(s.Mv().Get(f_HitInterval), 2.0f);
    EXPECT_NEAR(s.Mv().Get(f_HitTime), enemy::birds::Now(), 1.5f * herotest::kFrame);
}

TEST(FlockRhythm, WithOneOrTwoBatsTheHurtComesFromTheFirst)
{
    for (int32_t total : {1, 2})
    {
        SCOPED_TRACE(total);
        FlockScene::Options o;
        o.total = total;
        FlockScene s(o);
        ASSERT_TRUE(StartNearHero(s));
        s.w.Run(5.5f);
        s.HeroHurts();
        int hurts = 0;
        for (int f = 0; f < 400; ++f)
        {
            s.w.Frame();
            for (const AI_tdst_Message& m : s.HeroHurts())
            {
                ++hurts;
                EXPECT_EQ(m.ul_Sender, s.Mv().Get(ao_Bats, 0));
            }
        }
        EXPECT_GE(hurts, 2);
    }
}

TEST(FlockRelease, BelowAQuarterOfTheTotalTheRestIsReleased)
{
    FlockScene s;  // 6 bats: released once 1.5 > the count
    ASSERT_TRUE(StartNearHero(s));
    std::vector<OBJ_tdst_GameObject*> bats;
    for (int32_t i = 0; i < s.Count(); ++i) bats.push_back(s.Bat(i));
    for (size_t k = 0; k < 4; ++k) HurtBat(bats[k], 4, 100.0f);
    s.w.Run(0.1f);
    EXPECT_EQ(s.Count(), 2);
    EXPECT_EQ(s.Mv().Get(b_Inactive), 0);
    EXPECT_EQ(s.Mv().Get(ao_Bats, 0), AI_ObjectToValue(bats[4]));  // the survivors moved down
    HurtBat(bats[4], 4, 100.0f);
    s.w.Run(0.1f);
    EXPECT_EQ(s.Mv().Get(b_Inactive), 1);
    EXPECT_EQ(s.Count(), 0);
    EXPECT_EQ(s.Mv().Get(i_Generated), 0);
    EXPECT_EQ(s.Mv().Get(i_LeaderIndex), -1);
    EXPECT_FALSE(Runs(s.M(), 2, kMainKey));
    // The survivor flies off (released) or has already vanished near its point.
    EXPECT_TRUE(s.Bv(bats[5]).Get(bat::i_Flags) & bat::kFlagReleased);
    const int32_t state = s.Bv(bats[5]).Get(bat::i_State);
    EXPECT_TRUE(state == bat::kStateReleased || state == bat::kStateVanished) << state;
    EXPECT_EQ(s.Bv(bats[3]).Get(bat::i_State), bat::kStateDead);
}

TEST(FlockServices, AddLeaderRemoveAndSeparation)
{
    FlockScene::Options o;
    o.hasLeader = true;
    o.total = 3;
    FlockScene s(o);
    ASSERT_TRUE(StartNearHero(s));
    OBJ_tdst_GameObject* first = s.Bat(0);
    OBJ_tdst_GameObject* second = s.Bat(1);
    OBJ_tdst_GameObject* leader = nullptr;
    FlockManager_fno_GetLeaderBat(s.M(), &leader);
    EXPECT_EQ(leader, first);
    int32_t added = 1;
    FlockManager_fnb_AddBat(s.M(), &added, second, 1);  // already there
    EXPECT_EQ(added, 0);
    EXPECT_EQ(s.Count(), 3);
    // Separation: the sum of (bat - other) over the others within the radius.
    const V a = PosOf(first);
    V expect{0, 0, 0};
    for (int32_t i = 1; i < 3; ++i)
    {
        const V b = PosOf(s.Bat(i));
        expect = {expect.x + a.x - b.x, expect.y + a.y - b.y, expect.z + a.z - b.z};
    }
    V sep{};
    FlockManager_fnv_GetSeparation(s.M(), &sep, first, 100.0f);
    EXPECT_NEAR(sep.x, expect.x, 1e-4f);
    EXPECT_NEAR(sep.y, expect.y, 1e-4f);
    FlockManager_fnv_GetSeparation(s.M(), &sep, first, 0.0f);
    EXPECT_FLOAT_EQ(sep.x, 0.0f);
    // Removing the leader leaves the index on the bat that moved into its place.
    int32_t out = 1;
    FlockManager_fnv_RemoveBat(s.M(), &out, first);
    EXPECT_EQ(out, 0);
    FlockManager_fno_GetLeaderBat(s.M(), &leader);
    EXPECT_EQ(leader, second);
    EXPECT_EQ(s.Count(), 2);
    FlockManager_fnv_GetSeparation(s.M(), &sep, first, 100.0f);  // no longer in the flock
    EXPECT_FLOAT_EQ(sep.x, 0.0f);
}
}  // namespace bats_test
