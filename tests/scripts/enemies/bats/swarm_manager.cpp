// The swarm manager on a kit world, driven by messages: generation under
// the ceiling and its limits, the start refused with fewer than 4 bats
// left, the trigger, the circling and attacking rhythm with its hurts,
// the sword kills, the kill-all order, the steering and the killed count
// kept across a reload.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "scripts/enemies/bats/SwarmManagerProcs.h"
#include "scripts/hero/HeroProcs.h"
#include "SwarmScene.h"

namespace swarm_test
{
using namespace enemy::swarm;

bool Finite(const V& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

TEST(SwarmGeneration, HangsItsBatsUnderTheCeilingAsRecordsNeverMoreThanFifteen)
{
    struct Case
    {
        int32_t total, atOnce;
        bool ceiling;
        int32_t records, bats;
        const char* report;
    };
    const Case cases[] = {
        {12, 12, true, 12, 12, nullptr},
        {12, 5, true, 5, 5, nullptr},
        {20, 20, true, 15, 15, nullptr},  // the arrays hold 15
        {6, 6, false, 6, 0, "No ceiling found when generating bats"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.atOnce);
        enemytest::LogCapture log;
        SwarmScene::Options o;
        o.total = c.total;
        o.atOnce = c.atOnce;
        o.ceilingOn = c.ceiling;
        o.at = {8, 0, 0.5f};  // beyond the trigger distance
        SwarmScene s(o);
        s.Load();
        EXPECT_EQ(s.RecordCount(), 0);
        EXPECT_EQ(s.Mv().Get(i_State), kIdle);
        s.Start();
        EXPECT_TRUE(Runs(s.M(), 1, kTriggerKey));
        EXPECT_EQ(s.Mv().Get(i_State), kRunning);
        EXPECT_EQ(s.Mv().Get(i_Generated), c.records);
        EXPECT_EQ(s.RecordCount(), c.records);
        ASSERT_EQ(s.Count(), c.bats);
        for (int32_t i = 0; i < c.bats; ++i)
        {
            EXPECT_NEAR(s.Bat(i).z, o.ceiling, 1e-3f) << i;
            EXPECT_EQ(s.Record(i).ul_Enabled, 1u) << i;
            EXPECT_FLOAT_EQ(s.Record(i).st_Matrix.T.x, s.Bat(i).x) << i;
            EXPECT_FLOAT_EQ(s.Record(i).st_Matrix.T.z, s.Bat(i).z) << i;
        }
        for (int32_t i = c.bats; i < c.records; ++i) EXPECT_EQ(s.Record(i).ul_Enabled, 0u) << i;
        const std::string text = log.Text();
        if (c.report)
            EXPECT_NE(text.find(c.report), std::string::npos) << text;
        else
            EXPECT_EQ(text.find("FlockManager"), std::string::npos) << text;
        // Nobody near: the swarm waits.
        s.w.Run(1.0f);
        EXPECT_TRUE(Runs(s.M(), 1, kTriggerKey));
        EXPECT_EQ(s.Mv().Get(b_Active), 0);
    }
}

TEST(SwarmStart, InTheOpenItRisesAtOnceUnderTheCeilingOnlyForTheHeroNear)
{
    struct Case
    {
        int32_t mode;
        V at;
        bool rises;
    };
    const Case cases[] = {
        {1, {20, 0, 0.5f}, true},
        {0, {20, 0, 0.5f}, false},
        {0, {3, 0, 0.5f}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        SwarmScene::Options o;
        o.mode = c.mode;
        o.at = c.at;
        SwarmScene s(o);
        s.Load();
        s.Start();
        ASSERT_EQ(s.Count(), 12);
        s.w.Frame();
        EXPECT_EQ(s.Mv().Get(b_Active), c.rises ? 1 : 0);
        EXPECT_EQ(Runs(s.M(), 2, kFlightKey), c.rises);
        EXPECT_EQ(Runs(s.M(), 3, kAttackKey), c.rises);
        if (!c.rises) continue;
        EXPECT_TRUE(Empty(s.M(), 1));
        EXPECT_EQ(s.Mv().Get(i_SwarmFlags), kCircling);
        // Three groups of 5 records: source objects 1, 2 and 3.
        for (int32_t i = 0; i < 12; ++i) EXPECT_EQ(s.Record(i).ul_Object, uint32_t(i < 5 ? 1 : i < 10 ? 2 : 3)) << i;
        // The hero's no-object-target word is set by the flight.
        EXPECT_EQ(s.H().Get(hero::mb_NoObjectTarget), 1);
        // Circling for 2 s, then attacking.
        s.w.Run(1.9f);
        EXPECT_EQ(s.Mv().Get(i_SwarmFlags), kCircling);
        s.w.Run(0.2f);
        EXPECT_EQ(s.Mv().Get(i_SwarmFlags), kAttacking);
        EXPECT_FLOAT_EQ(s.Mv().Get(f_Separation), 0.25f);
        EXPECT_FLOAT_EQ(s.Mv().Get(f_SpeedMin), 2.0f);
    }
}

TEST(SwarmStart, AfterAKillAllOnlyFourBatsLeftOfTheTotalStartItAgain)
{
    struct Case
    {
        int32_t total;
        int32_t again;  ///< bats of the second start (0: it does not start)
    };
    const Case cases[] = {{15, 0}, {16, 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.total);
        SwarmScene::Options o;
        o.total = c.total;
        o.at = {3, 0, 0.5f};
        SwarmScene s(o);
        s.Load();
        s.Start();
        s.w.Frame();
        ASSERT_EQ(s.Mv().Get(b_Active), 1);
        ASSERT_EQ(s.Count(), 12);
        const V last = s.Bat(11);
        Send(s.M(), 2, 527, 0x32000000);
        s.w.Frame();
        EXPECT_EQ(s.Count(), 0);
        EXPECT_EQ(s.Mv().Get(i_Killed), 12);
        EXPECT_EQ(s.Mv().Get(i_Generated), 0);
        EXPECT_EQ(s.Mv().Get(b_Active), 0);
        EXPECT_EQ(s.Mv().Get(i_State), kIdle);
        for (int slot : {1, 2, 3}) EXPECT_TRUE(Empty(s.M(), slot)) << slot;
        for (int32_t i = 0; i < 12; ++i) EXPECT_EQ(s.Record(i).ul_Enabled, 0u) << i;
        // The last bat's death puff: the particle objects stand where it
        // was (bats do not move before the kill-all of that frame).
        for (uint32_t key : kPuffKeys)
        {
            ASSERT_NE(s.Marker(key), nullptr);
            EXPECT_NEAR(PosOf(s.Marker(key)).x, last.x, 1e-4f);
            EXPECT_NEAR(PosOf(s.Marker(key)).z, last.z, 1e-4f);
        }
        s.Start();
        EXPECT_EQ(s.Count(), c.again);
        EXPECT_EQ(s.Mv().Get(i_State), c.again ? kRunning : kIdle);
        EXPECT_EQ(Runs(s.M(), 1, kTriggerKey), c.again != 0);
    }
}
}  // namespace swarm_test
