// The swarm manager on a kit world, driven by messages: generation under
// the ceiling and its limits, the start refused with fewer than 4 bats
// left, the trigger, the circling and attacking rhythm with its hurts,
// the sword kills, the kill-all order, the steering, the killed count
// kept across a reload, the source objects switched on, and the gone sound
// after a kill-all or when the last fleeing bat falls behind the view.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFtime.h"
#include "ai/functions/AIFview.h"
#include "engine/OBJects/OBJgameobject.h"
#include "scripts/enemies/bats/SwarmManagerProcs.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/hero/hero_tone_bank.h"
#include "scripts/support/CameraHost.h"
#include "scripts/support/ViewCamera.h"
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
        // The initialisation keeps the modifier's five source objects.
        for (int32_t n = 0; n < kSources; ++n)
        {
            ASSERT_NE(s.Marker(kSourceKeys[n]), nullptr);
            EXPECT_EQ(s.Mv().Get(ao_Sources, n), AI_ObjectToValue(s.Marker(kSourceKeys[n]))) << n;
        }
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

namespace swarm_test
{
/// A swarm risen near the hero, the sword at rest, attacking.
bool Attacking(SwarmScene& s)
{
    s.Load();
    Kaelor_fn_SetWeaponActivation(s.Hero(), 0, 0);
    s.Start();
    return s.Count() == s.opt.atOnce && s.RunUntilAttacking();
}

TEST(SwarmSword, KillsAtMostOneBatAPassAndTwoKillsAtLeastAFiftiethApart)
{
    // Bats in the open around the sword, held in place by a steering
    // factor of 0: several stay within its reach at once.
    SwarmScene::Options o;
    o.mode = 1;
    o.ceilingOn = false;
    o.at = {0, 0, 1.0f};
    o.steerFactor = 0.0f;
    SwarmScene s(o);
    ASSERT_TRUE(Attacking(s));
    Kaelor_fn_SetWeaponActivation(s.Hero(), 0, 1);  // the sword strikes and stays on
    int32_t before = s.Count();
    float lastKill = -1.0f;
    int kills = 0;
    for (int f = 0; f < 60 * 20 && s.Mv().Get(i_State) == kRunning; ++f)
    {
        s.w.Frame();
        const int32_t now = s.Count();
        ASSERT_GE(now, before - 1) << "frame " << f;
        if (now < before)
        {
            const float t = s.Mv().Get(f_KillTime);
            if (kills > 0)
            {
                EXPECT_GE(t - lastKill, 0.05f - 1e-4f);
            }
            lastKill = t;
            ++kills;
        }
        before = now;
    }
    EXPECT_GE(kills, 2);
    EXPECT_EQ(s.Mv().Get(i_Killed), kills);
    if (s.Count() < 4)
    {
        // Fewer than 4: the swarm flees, its attack track emptied.
        EXPECT_EQ(s.Mv().Get(i_State), kFleeing);
        EXPECT_TRUE(Empty(s.M(), 3));
        EXPECT_TRUE(Runs(s.M(), 2, kFlightKey));
    }
}

TEST(SwarmHurt, NoHurtWhileTheHeroIsInStateOneAndOneAsSoonAsItChanges)
{
    SwarmScene::Options o;
    o.at = {2, 0, 0.5f};
    SwarmScene s(o);
    ASSERT_TRUE(Attacking(s));
    s.HeroHurts();
    // The hero's behaviour state 1 (his free flight, which only the debug
    // pad reaches) is the input under test here.
    s.H().Set(hero::mi_BhvState, 1);
    for (int f = 0; f < 60 * 6; ++f)
    {
        s.w.Frame();
        ASSERT_TRUE(s.HeroHurts().empty()) << "frame " << f;
    }
    ASSERT_EQ(s.Mv().Get(i_SwarmFlags), kAttacking);
    // The bats at the hero let the interval run out meanwhile.
    ASSERT_TRUE(AI_EvalFunc_TIMEElapsed_C(s.Mv().Get(f_HitTime), s.Mv().Get(f_HitInterval)));
    s.H().Set(hero::mi_BhvState, 0);
    s.w.Frame();
    const std::vector<AI_tdst_Message> hurts = s.HeroHurts();
    ASSERT_EQ(hurts.size(), 1u);
    EXPECT_EQ(hurts[0].l_Int1, 0x205014);
    EXPECT_EQ(hurts[0].ul_Sender, AI_ObjectToValue(s.M()));
    EXPECT_FLOAT_EQ(hurts[0].f_Float1, float(s.Count()));
    EXPECT_FLOAT_EQ(s.Mv().Get(f_HitInterval), 1.75f);
}

TEST(SwarmHurt, TheIntervalShrinksToOnePointTwoAndTwoStrikesSendTheSwarmBack)
{
    SwarmScene::Options o;
    o.at = {2, 0, 0.5f};
    SwarmScene s(o);
    ASSERT_TRUE(Attacking(s));
    s.HeroHurts();
    int hurts = 0;
    for (int f = 0; f < 60 * 12; ++f)
    {
        s.w.Frame();
        hurts += int(s.HeroHurts().size());
    }
    EXPECT_GE(hurts, 4);
    EXPECT_GE(s.Mv().Get(f_HitInterval), 1.2f);
    EXPECT_LE(s.Mv().Get(f_HitInterval), 2.0f);
    // Two strikes of the sword (on, off, on) away from the bats: 0.7 s
    // after the second the swarm circles again.
    OBJ_tdst_GameObject* sword = s.Sword();
    ASSERT_NE(sword, nullptr);
    const V far{0, 0, 40};
    AI_EvalFunc_OBJSetPos_C(sword, &far);
    for (int strike = 0; strike < 2; ++strike)
    {
        Kaelor_fn_SetWeaponActivation(s.Hero(), 0, 1);
        s.w.Frame();
        Kaelor_fn_SetWeaponActivation(s.Hero(), 0, 0);
        s.w.Frame();
    }
    EXPECT_EQ(s.Mv().Get(i_StrikeCount), 2);
    EXPECT_EQ(s.Mv().Get(i_SwarmFlags), kAttacking);
    s.w.Run(0.75f);
    EXPECT_EQ(s.Mv().Get(i_SwarmFlags), kCircling);
    EXPECT_FLOAT_EQ(s.Mv().Get(f_Separation), 9.0f);
}

TEST(SwarmSteer, ABatOnItsTargetStopsAndTheArrivalSlowsIt)
{
    SwarmScene::Options o;
    o.at = {8, 0, 0.5f};
    SwarmScene s(o);
    s.Load();
    s.Start();
    ASSERT_EQ(s.Count(), 12);
    const V at = s.Bat(3);
    const V moving{4, 0, 0};
    struct Case
    {
        V offset;
        float lo, hi;  ///< bounds of the speed answered
    };
    // Steering speeds 1 to 8, arrival distance 2.
    const Case cases[] = {
        {{0, 0, 0}, 0.0f, 0.0f},            // on the target: stopped
        {{0.00005f, 0, 0}, 0.0f, 0.0f},     // within 0.0001
        {{0.5f, 0, 0}, 2.0f, 2.0f},         // 0.5 / 2 x 8
        {{10, 0, 0}, 4.0f, 8.0f},           // far: the velocity's own speed, at most 8
    };
    for (const Case& c : cases)
    {
        const V target{at.x + c.offset.x, at.y + c.offset.y, at.z + c.offset.z};
        V out{9, 9, 9};
        SwarmManager_fnv_Steer(s.M(), &out, &target, &moving, 3);
        const float speed = std::sqrt(out.x * out.x + out.y * out.y + out.z * out.z);
        EXPECT_GE(speed, c.lo - 1e-4f) << c.offset.x;
        EXPECT_LE(speed, c.hi + 1e-4f) << c.offset.x;
    }
}

TEST(SwarmSources, TheInitialisationSwitchesTheFiveSourceObjectsOnWithTheirDrawFlags)
{
    SwarmScene s;
    s.Load();
    for (uint32_t key : kSourceKeys)
    {
        SCOPED_TRACE(key);
        const OBJ_tdst_GameObject* o = s.Marker(key);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->ul_ControlFlags & 0x18000000u, 0x18000000u);
        EXPECT_FALSE(o->ul_ControlFlags & OBJ_C_ControlFlag_NoDisplay);
        EXPECT_FALSE(o->ul_ControlFlags & OBJ_C_ControlFlag_AIDisabled);
    }
    // A marker that is not one of them keeps its flags.
    EXPECT_EQ(s.Marker(kCameraKey)->ul_ControlFlags & 0x18000000u, 0u);
}

TEST(SwarmReload, TheKilledCountComesBackThroughTheFactoryRecord)
{
    struct Case
    {
        int32_t factoryKey;
        int32_t killedAfter;
        const char* report;
    };
    const Case cases[] = {{kFactoryKey, 12, nullptr}, {-1, 0, "no factory key"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.factoryKey);
        enemytest::LogCapture log;
        SwarmScene::Options o;
        o.total = 15;
        o.at = {3, 0, 0.5f};
        o.factoryKey = c.factoryKey;
        SwarmScene s(o);
        s.Load();
        s.Start();
        s.w.Frame();
        Send(s.M(), 2, 527, 0x32000000);
        s.w.Frame();
        ASSERT_EQ(s.Mv().Get(i_Killed), 12);
        s.SaveAndReload();
        EXPECT_EQ(s.Mv().Get(i_Killed), c.killedAfter);
        EXPECT_EQ(s.Mv().Get(i_State), kIdle);
        EXPECT_EQ(s.RecordCount(), 0);
        // 3 left of 15: the start does nothing; with the count lost it starts.
        s.Start();
        EXPECT_EQ(s.Mv().Get(i_State), c.killedAfter ? kIdle : kRunning);
        const std::string text = log.Text();
        if (c.report)
        {
            EXPECT_NE(text.find(c.report), std::string::npos) << text;
        }
    }
    AI_Factory_FreeAll(true);
}

TEST(SwarmBadInput, PositionsThatAreNoNumberAreRefused)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A steering factor of content that is no number: reported at the
    // initialisation, and no bat moves to a position that is no number.
    {
        enemytest::LogCapture log;
        SwarmScene::Options o;
        o.at = {2, 0, 0.5f};
        o.steerFactor = nan;
        SwarmScene s(o);
        s.Load();
        s.Start();
        s.w.Run(1.0f);
        ASSERT_TRUE(Runs(s.M(), 2, kFlightKey));
        ASSERT_EQ(s.Count(), 12);
        for (int32_t i = 0; i < s.Count(); ++i)
        {
            EXPECT_TRUE(Finite(s.Bat(i))) << i;
            EXPECT_TRUE(Finite(s.Mv().Get(av_Velocities, i))) << i;
            EXPECT_TRUE(Finite(s.Record(i).st_Matrix.T)) << i;
        }
        EXPECT_TRUE(Finite(PosOf(s.M())));
        EXPECT_NE(log.Count("f_SteerFactor"), 0u) << log.Text();
    }
    // A bat set up, or steered towards, a point that is no number.
    {
        enemytest::LogCapture log;
        SwarmScene::Options o;
        o.at = {8, 0, 0.5f};
        o.atOnce = 5;
        SwarmScene s(o);
        s.Load();
        s.Start();
        ASSERT_EQ(s.Count(), 5);
        const V bad{nan, 0, 0};
        SwarmManager_fnv_SetUpBat(s.M(), 2, &bad);
        EXPECT_EQ(s.Count(), 5);
        EXPECT_TRUE(Finite(s.Record(2).st_Matrix.T));
        EXPECT_NE(log.Count("not a number"), 0u) << log.Text();
        const V moving{4, 0, 0};
        V out{9, 9, 9};
        SwarmManager_fnv_Steer(s.M(), &out, &bad, &moving, 1);
        EXPECT_TRUE(out.x == 0.0f && out.y == 0.0f && out.z == 0.0f);
    }
}

TEST(SwarmMessages, ScatterSendsARunningSwarmAwayAndANewStartWhileRunningIsReported)
{
    enemytest::LogCapture log;
    SwarmScene::Options o;
    o.at = {2, 0, 0.5f};
    SwarmScene s(o);
    s.Load();
    Send(s.M(), 111);  // idle: nothing
    s.w.Frame();
    EXPECT_EQ(s.Mv().Get(i_State), kIdle);
    s.Start();
    s.w.Run(0.5f);
    ASSERT_EQ(s.Mv().Get(b_Active), 1);
    Send(s.M(), 2, 206);  // a second start: reported, nothing changes
    s.w.Frame();
    EXPECT_EQ(s.Count(), 12);
    EXPECT_TRUE(Runs(s.M(), 3, kAttackKey));
    EXPECT_NE(log.Count("a start message while the swarm runs"), 0u);
    Send(s.M(), 2, 207);
    s.w.Frame();
    EXPECT_EQ(s.Mv().Get(i_State), kFleeing);
    EXPECT_FLOAT_EQ(s.Mv().Get(f_Separation), 1.0f);
    EXPECT_TRUE(Empty(s.M(), 3));
    EXPECT_TRUE(Runs(s.M(), 2, kFlightKey));
    // While fleeing the target rises by the frame time each pass.
    const float rise = s.Mv().Get(v_RiseOffset).z;
    s.w.Frame();
    EXPECT_NEAR(s.Mv().Get(v_RiseOffset).z - rise, herotest::kFrame, 1e-5f);
}
}  // namespace swarm_test

namespace swarm_test
{
/// The swarm's three sounds on a loopback output, each a looping tone.
class SwarmSounds : public herotest::ToneRoad
{
protected:
    static constexpr uint32_t kRise = 0xf00500edu, kKill = 0xf0030107u, kGone = 0xf00500eeu;
    void SetUp() override { StartTones({kRise, kKill, kGone}); }
};

TEST_F(SwarmSounds, AKillAllPlaysTheGoneSoundOnceAndNoKillSounds)
{
    SwarmScene::Options o;
    o.at = {3, 0, 0.5f};
    SwarmScene s(o);
    s.Load();
    s.Start();
    s.w.Frame();
    ASSERT_EQ(s.Count(), 12);
    const herotest::Started before;
    Send(s.M(), 2, 527, 0x32000000);
    s.w.Frame();
    ASSERT_EQ(s.Count(), 0);
    EXPECT_EQ(before.Count(), 1u);
    EXPECT_EQ(herotest::Started::LastEffect(), kGone);
}

TEST_F(SwarmSounds, FleeingBatsGoAsTheyFallBehindTheViewAndTheLastTakesTheGoneSound)
{
    // View 0 with a display, its camera 12 m south of the swarm looking north.
    camtest::CameraHost::Screen screen(true);
    SwarmScene::Options o;
    o.at = {2, 0, 0.5f};
    SwarmScene s(o);
    s.Load();
    herotest::ViewCamera view;
    ASSERT_TRUE(view.InView());
    const V eye{0, -12, 2};
    AI_EvalFunc_OBJSetPos_C(AI_EvalFunc_VIEWGetCamera_C(0), &eye);
    view.Look({0, 1, 0}, {0, 0, 1});
    const auto frame = [&] {
        s.w.Frame();
        screen.Show(&s.w.world.world);
    };
    Kaelor_fn_SetWeaponActivation(s.Hero(), 0, 0);
    s.Start();
    for (int i = 0; i < 30; ++i) frame();
    ASSERT_EQ(s.Mv().Get(b_Active), 1);
    ASSERT_EQ(s.Count(), 12);
    Send(s.M(), 2, 207);
    for (int i = 0; i < 30; ++i) frame();
    ASSERT_EQ(s.Mv().Get(i_State), kFleeing);
    EXPECT_EQ(s.Count(), 12) << "in front of the view they flee on";
    // The camera turns round: every bat is behind it.
    const herotest::Started before;
    view.Look({0, -1, 0}, {0, 0, 1});
    for (int i = 0; i < 10 && s.Count() > 0; ++i)
    {
        frame();
        if (s.Count() > 0)
        {
            EXPECT_EQ(before.Count(), 0u) << "nothing while bats are left";
        }
    }
    EXPECT_EQ(s.Count(), 0);
    EXPECT_EQ(s.Mv().Get(i_State), kIdle);
    EXPECT_EQ(s.Mv().Get(b_Active), 0);
    EXPECT_EQ(before.Count(), 1u);
    EXPECT_EQ(herotest::Started::LastEffect(), kGone);
}
}  // namespace swarm_test
