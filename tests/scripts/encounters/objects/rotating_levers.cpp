// Rotating levers and their followers in a kit room: levers of the model's
// content turned through the procedures the hero's lever behaviours call,
// their targets and followers kit actors (which keep what they are sent)
// or real followers; the registry's listener a kit actor.

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

#include "MechanismTest.h"
#include "ai/functions/AIFcontrol.h"
#include "contentkit/EnemyWriter.h"
#include "scripts/encounters/objects/MechanismProcs.h"
#include "scripts/encounters/objects/RotatingFollowerVars.h"
#include "scripts/encounters/objects/RotatingLeverVars.h"
#include "scripts/hero/hero_tone_bank.h"

namespace rotating_levers_test
{
using namespace mechanismtest;
using namespace encounters::lever;
namespace fol = encounters::follower;

// Turns real levers through their procedures and drives real followers with message 213, then
// reads back angles, flags and whatever the kit actors received. Room wires one lever to a target,
// a follower and a listener; FollowerRoom holds a follower alone. A turn changes the angle and
// notifies at once, while messages sent with Tell and the end of a turn need a frame before they
// show. Reading an actor's messages also empties them, so a later check sees just what came since
// the last one.
constexpr V kLever{2, 2, 0};

struct Room
{
    EncounterWorld w;
    // Indexes rather than pointers: the constructor needs the actors' keys before the load, and
    // Actor looks the objects up afterwards.
    size_t target = 0, follower = 0, listener = 0;
    OBJ_tdst_GameObject* lever = nullptr;

    /// A lever of the content with a kit target (codes 1 up, 2 down, 1 turn
    /// end) and a kit follower.
    explicit Room(contentkit::EnemyModel m)
    {
        w.registry = true;
        target = w.e.AddActor({-3, 0, 0});
        follower = w.e.AddActor({-3, 2, 0});
        listener = w.e.AddActor({-3, 4, 0});
        m.SetKey(mao_Targets, 0, w.e.ActorKey(target));
        m.SetKey(mao_Followers, 0, w.e.ActorKey(follower));
        // Codes pair with targets by index, so entry 0 of these three arrays belongs to target 0.
        // In the tests code 1 arrives as value 206 and code 2 as 207.
        m.Set(mai_UpperCodes, 0, 1);
        m.Set(mai_LowerCodes, 0, 2);
        m.Set(mai_TurnEndCodes, 0, 1);
        w.AddMechanism(m, contentkit::kRotatingLeverModelKey, kLever);
        w.Load();
        lever = w.Mechanism(0);
        w.Listen(Actor(listener));
        // Drops whatever the setup sent, so a test's first read holds the results of its own
        // turns.
        Clear();
    }
    OBJ_tdst_GameObject* Actor(size_t i) const { return w.e.actors.at(i); }
    Vars L() const { return Vars(AI_InstanceOfObject(lever)); }
    // Returns the angle really applied, which is smaller than delta when a limit or notch cuts the
    // step short.
    float Turn(float delta, int32_t notify = 1)
    {
        float applied = 0.0f;
        IO_RotatingLever_fnf_Turn(lever, &applied, delta, notify);
        return applied;
    }
    int32_t Flags() const { return L().Get(mi_Flags); }
    void Clear()
    {
        for (size_t i : {target, follower, listener}) EncounterWorld::Take(Actor(i));
    }
};

// Takes degrees, as the content does. Passing 0 for both limits gives a lever without limits. Key
// 7 is what the listener should get back in value 4.
contentkit::EnemyModel Limited(float upper, float lower)
{
    contentkit::EnemyModel m = contentkit::RotatingLeverModel();
    m.Set(mf_MaxAngle, upper);
    m.Set(mf_MinAngle, lower);
    m.Set(mi_Key, 7);
    return m;
}

TEST(RotatingLever, LimitsClampSendTheirEventOnceAndFollowersReadTheFraction)
{
    Room r(Limited(90.0f, 0.0f));
    // The expected value uses the factor 0.017453, so 90 degrees becomes 1.57077 and not 1.570796;
    // the clamp checks below depend on that same figure.
    EXPECT_FLOAT_EQ(r.L().Get(mf_MaxAngle), 90.0f * 0.017453f) << "degrees in the content, radians once set up";
    EXPECT_EQ(r.Flags() & kAtLower, kAtLower) << "set up at its lower limit (0)";
    r.Turn(0.5f);
    r.Turn(0.5f);
    r.Turn(0.5f);
    EXPECT_TRUE(Received(r.Actor(r.target)).empty()) << "no limit yet";
    // Three steps reached 1.5, still under 1.57077. This one would reach 2.0, an overshoot of
    // 0.42923, so about 0.07077 is applied.
    const float applied = r.Turn(0.5f);
    EXPECT_FLOAT_EQ(r.L().Get(mf_Angle), 1.57077f) << "clamped";
    EXPECT_NEAR(applied, 0.5f - (2.0f - 1.57077f), 1e-5f) << "the step less the overshoot";
    EXPECT_EQ(r.Flags() & kAtUpper, kAtUpper);
    auto got = Received(r.Actor(r.target));
    ASSERT_EQ(got.size(), 1u) << "the upper-limit event";
    EXPECT_EQ(got[0], (Got{2, 206}));
    EXPECT_FLOAT_EQ(got[0].value1, 1.57077f) << "the lever's angle";
    auto notice = Received(r.Actor(r.listener));
    ASSERT_EQ(notice.size(), 1u);
    EXPECT_EQ(notice[0], (Got{2, 352}));
    EXPECT_EQ(notice[0].value4, 7) << "the lever's key";
    auto follows = Received(r.Actor(r.follower));
    // The follower was notified during the earlier turns as well, so the test looks at the last
    // message.
    ASSERT_FALSE(follows.empty());
    EXPECT_EQ(follows.back(), (Got{213, 1}));
    EXPECT_FLOAT_EQ(follows.back().value1, 0.0f) << "the fraction at the upper limit";
    // Further the same way: nothing more; back: the flag goes.
    r.Turn(0.5f);
    EXPECT_TRUE(Received(r.Actor(r.target)).empty());
    // Goes back to 1.07077, which clears the flag without sending the target anything: the single
    // message counted below comes from the next turn.
    r.Turn(-0.5f);
    EXPECT_EQ(r.Flags() & kAtUpper, 0);
    // Would end at -0.92923 and is clamped to 0. The fraction runs against the angle: 0 at the
    // upper limit, 1 at the lower.
    r.Turn(-2.0f);
    EXPECT_EQ(r.L().Get(mf_Angle), 0.0f);
    got = Received(r.Actor(r.target));
    ASSERT_EQ(got.size(), 1u) << "the lower-limit event";
    EXPECT_EQ(got[0], (Got{2, 207})) << "code 2";
    EXPECT_FLOAT_EQ(Received(r.Actor(r.follower)).back().value1, 1.0f) << "the fraction at the lower limit";
}

/// The lever's sounds on the game's sound (a loopback output whose bank's
/// events each play a looping tone, so every started sound stays counted).
class LeverSounds : public herotest::ToneRoad
{
};

TEST_F(LeverSounds, ReachingTheUpperLimitPlaysItsSoundOnceAndLeavingItTheOther)
{
    constexpr uint32_t kUpper = 0xf00e0311u, kLeaveUpper = 0xf00e0312u;
    StartTones({kUpper, kLeaveUpper});
    contentkit::EnemyModel m = Limited(90.0f, 0.0f);
    m.Set(mi_SoundKind, 2);
    m.Set(mk_SoundUpper, int32_t(kUpper));
    m.Set(mk_SoundLeaveUpper, int32_t(kLeaveUpper));
    // With the other sounds set to 0, a rise in the count can come just from the two events under
    // test.
    for (const auto quiet : {mk_SoundLower, mk_SoundLeaveLower, mk_SoundStop, mk_SoundTurnPlus, mk_SoundTurnMinus})
        m.Set(quiet, 0);
    Room r(m);
    const herotest::Started started;
    const struct
    {
        // From 0 the angle goes 0.5, 1.0, 1.5, then is held at 1.57077 for two steps, then falls
        // to 1.07077 and 0.77077.
        float turn;
        uint32_t count, last;
    } steps[] = {
        {0.5f, 0, 0},           {0.5f, 0, 0},           {0.5f, 0, 0},
        {0.5f, 1, kUpper},      // reaches the limit
        {0.5f, 1, kUpper},      // pushed against it: nothing more
        {-0.5f, 2, kLeaveUpper},  // leaves it
        {-0.3f, 2, kLeaveUpper},
    };
    for (size_t i = 0; i < std::size(steps); ++i)
    {
        r.Turn(steps[i].turn);
        EXPECT_EQ(started.Count(), steps[i].count) << "step " << i;
        // Rows with a count of 0 have no last effect to compare, so their last column is not read.
        if (steps[i].count)
        {
            EXPECT_EQ(herotest::Started::LastEffect(), steps[i].last) << "step " << i;
        }
    }
}

TEST(RotatingLever, WithoutLimitsItsFractionFollowersReadZero)
{
    // Equal limits would make a fraction a division by a range of 0. The follower is still sent
    // one mode 1 message per turn, with 0 as its value.
    Room r(Limited(0.0f, 0.0f));
    for (const float step : {0.3f, -0.7f})
    {
        r.Turn(step);
        const auto follows = Received(r.Actor(r.follower));
        ASSERT_EQ(follows.size(), 1u) << step;
        EXPECT_EQ(follows[0], (Got{213, 1})) << step;
        EXPECT_EQ(follows[0].value1, 0.0f) << step << ": no range, no fraction";
    }
}

TEST(RotatingLever, ANotchedLeverStopsExactlyAtTheQuarterTurnAndTheWatcherEndsTheTurn)
{
    contentkit::EnemyModel m = contentkit::RotatingLeverModel();
    m.Set(mf_MaxAngle, 0.0f);
    m.Set(mb_Notched, 1);
    m.Set(mb_DeltaMode, 1);
    Room r(m);
    float last = 0.0f;
    // The cap of 200 steps ends the loop if the notch is missed, and the exact count below then
    // fails.
    int steps = 0;
    while (!(r.Flags() & kAtNotch) && steps < 200) last = r.Turn(0.02f), ++steps;
    // 78 steps give 1.56 and 79 give 1.58, the first past the notch at 1.570796, so the last step
    // shrinks from 0.02 to about 0.0108.
    EXPECT_EQ(steps, 79);
    EXPECT_EQ(r.L().Get(mf_Angle), 1.570796f) << "exactly on the notch";
    EXPECT_NEAR(last, 0.02f - (79 * 0.02f - 1.570796f), 1e-4f) << "the last step less its overshoot";
    EXPECT_TRUE(Received(r.Actor(r.target)).empty()) << "the turn has not ended yet";
    // Turn raises the notch flag but not the turn-end event. That comes from the watcher, which
    // needs this frame without a turn in it.
    r.w.Frame();
    EXPECT_EQ(r.Flags() & kTurning, 0) << "the watcher ended the turn";
    auto got = Received(r.Actor(r.target));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (Got{2, 206})) << "turn-end code 1";
    // Back to the notch at 0: the last step is never larger than the step.
    steps = 0;
    while (steps == 0 || (!(r.Flags() & kAtNotch) && steps < 200)) last = r.Turn(-0.03f), ++steps;
    // The loop's first step is unconditional, because the notch flag from the way out may still be
    // set and would stop it at once. From 1.570796, 52 steps of 0.03 leave 0.0108, so the 53rd is
    // cut to that.
    EXPECT_EQ(r.L().Get(mf_Angle), 0.0f);
    EXPECT_LE(std::fabs(last), 0.03f);
    EXPECT_LT(last, 0.0f);
}

TEST(RotatingLever, NegativeLimitsFreezeTheLeverAndALockStopsTheHerosStep)
{
    Room r(Limited(90.0f, -90.0f));
    r.Turn(0.3f);
    // Negative limits pin the lever at its present angle and raise both limit flags together,
    // which turning alone cannot do between two separate limits.
    IO_RotatingLever_fnv_SetLimits(r.lever, -1.0f, -1.0f);
    EXPECT_EQ(r.Flags() & (kAtUpper | kAtLower), kAtUpper | kAtLower);
    // Frozen at 0.3 (both limits above 0): nothing turns, nothing is applied.
    EXPECT_NEAR(r.Turn(0.2f), 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(r.L().Get(mf_Angle), 0.3f);
    EXPECT_NEAR(r.Turn(-0.2f), 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(r.L().Get(mf_Angle), 0.3f);
    // Limits again, a quarter turn either way; then locked by message 111.
    IO_RotatingLever_fnv_SetTurnLimits(r.lever, 1.570796f, 1.570796f);
    // Turn limits are radians counted from the present angle, not from 0: around 0.3 they become
    // 1.870796 and -1.270796.
    EXPECT_FLOAT_EQ(r.L().Get(mf_MaxAngle), 0.3f + 1.570796f);
    EXPECT_FLOAT_EQ(r.L().Get(mf_MinAngle), 0.3f - 1.570796f);
    float step = 0.0f;
    IO_RotatingLever_fnf_GetTurnStep(r.lever, &step, r.w.Hero(), 0.6f, 1);
    EXPECT_NE(step, 0.0f);
    // The lock is a message, so it needs the next frame before the lever obeys it.
    Tell(r.lever, 111);
    r.w.Frame();
    IO_RotatingLever_fnf_GetTurnStep(r.lever, &step, r.w.Hero(), 0.6f, 1);
    // The variable still held the non-zero step from before, so a 0 shows that the procedure wrote
    // its answer even when refusing.
    EXPECT_EQ(step, 0.0f) << "locked";
    // Starts as the opposite of the expected answer, so a call that wrote nothing would fail.
    int32_t can = 1;
    IO_RotatingLever_fnb_CanTurn(r.lever, &can, V{1, 0, 0});
    EXPECT_EQ(can, 0);
    Tell(r.lever, 110);
    r.w.Frame();
    IO_RotatingLever_fnb_CanTurn(r.lever, &can, V{1, 0, 0});
    EXPECT_EQ(can, 1) << "unlocked";
}

TEST(RotatingLever, AReleaseBeforeTheHoldDelaySendsNothingAndAfterItSends261)
{
    const struct
    {
        float held;
        std::vector<int32_t> events;
    } cases[] = {{0.2f, {}}, {0.7f, {260, 261}}};
    for (const auto& c : cases)
    {
        contentkit::EnemyModel m = Limited(90.0f, 0.0f);
        // With hold messages on and a delay of 0.5 s, a hold of 0.2 s ends before anything is
        // sent. One of 0.7 s sends 260 once the delay is over, and its release sends 261.
        m.Set(mb_HoldMessages, 1);
        m.Set(mf_HoldDelay, 0.5f);
        Room r(m);
        int32_t out = 0;
        IO_RotatingLever_fnb_Grab(r.lever, &out);
        EXPECT_EQ(out, 1);
        // The second grab is refused through its output and does not disturb the hold that
        // follows.
        IO_RotatingLever_fnb_Grab(r.lever, &out);
        EXPECT_EQ(out, 0) << "already held";
        std::vector<int32_t> seen;
        for (float t = 0.0f; t < c.held; t += herotest::kFrame)
        {
            r.w.Frame();
            // Reading after each frame collects the events in order, and a 260 repeated while the
            // lever is held would show up as an extra entry.
            for (const Got& g : Received(r.Actor(r.target))) seen.push_back(g.value3);
        }
        IO_RotatingLever_fnb_Release(r.lever, &out);
        r.w.Frame();
        for (const Got& g : Received(r.Actor(r.target))) seen.push_back(g.value3);
        EXPECT_EQ(seen, c.events) << c.held;
        EXPECT_EQ(r.Flags() & kGrabbed, 0);
    }
}

TEST(RotatingLever, ATargetCodeOutsideOneAndTwoGetsNothing)
{
    contentkit::EnemyModel m = Limited(10.0f, 0.0f);
    m.Set(mi_Key, -1);
    Room r(m);
    encounters::lever::Vars v = r.L();
    // Written after the load, because the Room constructor sets this code to 1 and would overwrite
    // a value put in the model beforehand.
    v.Set(mai_UpperCodes, 0, 5);
    r.Turn(1.0f);
    // The 10 degree limit is about 0.175 rad, so a turn of 1 passes it. The flag proves the limit
    // was reached, and that the silence below comes from the code and the key.
    EXPECT_EQ(r.Flags() & kAtUpper, kAtUpper);
    EXPECT_TRUE(Received(r.Actor(r.target)).empty());
    EXPECT_TRUE(Received(r.Actor(r.listener)).empty()) << "key -1: no notice";
}

// ---------------------------------------------------------------- followers

struct FollowerRoom
{
    EncounterWorld w;
    OBJ_tdst_GameObject* follower = nullptr;
    // The limits are degrees, so 45 turns into about 0.7854 in the follower's variables. The ratio
    // scales what message 213 asks for.
    explicit FollowerRoom(float upper, float lower, float ratio)
    {
        contentkit::EnemyModel m = contentkit::RotatingFollowerModel();
        m.Set(fol::mf_MaxAngle, upper);
        m.Set(fol::mf_MinAngle, lower);
        m.Set(fol::mf_Ratio, ratio);
        w.AddMechanism(m, contentkit::kRotatingFollowerModelKey, {1, 1, 0});
        w.Load();
        follower = w.Mechanism(0);
    }
    fol::Vars F() const { return fol::Vars(AI_InstanceOfObject(follower)); }
};

TEST(RotatingFollower, WithoutLimitsItTurnsWithoutEndAndReportsNoLimit)
{
    FollowerRoom r(0.0f, 0.0f, 2.0f);
    for (int i = 0; i < 10; ++i)
    {
        // Mode 3 adds value times ratio: 1 x 2 each time, 20 rad after ten messages. The angle is
        // kept as a running total and is not wrapped to one turn.
        Tell(r.follower, 213, 3, 1.0f);
        r.w.Frame();
    }
    EXPECT_FLOAT_EQ(r.F().Get(fol::mf_Angle), 20.0f) << "ratio 2, ten deltas of 1";
    EXPECT_EQ(r.F().Get(fol::mi_TurnFlags), fol::kTurning);
    // The object faces its angle.
    const V s = enemy::SightOf(r.follower), b = r.F().Get(fol::mv_BaseSight);
    // The dot product of the two sights is the cosine of the angle between them, so whole turns
    // drop out. It does not tell the direction of the turn.
    EXPECT_NEAR(s.x * b.x + s.y * b.y, std::cos(20.0f), 1e-3f);
}

TEST(RotatingFollower, AFractionIsTheLowerLimitBlendTimesTheRatioClamped)
{
    const struct
    {
        // The blend is lower + fraction x (upper - lower), then times the ratio, then clamped.
        // Fraction 1 with ratio 0.5 gives 0.785398 x 0.5 = 0.392699; fraction 0 with ratio 3 gives
        // -2.356, cut to -0.785398.
        float fraction, ratio, angle;
        int32_t flags;
    } cases[] = {
        {0.0f, 1.0f, -0.785398f, fol::kAtLower},  // the lower limit times 1: at it
        {0.0f, 3.0f, -0.785398f, fol::kAtLower},  // -2.36 clamped to the lower limit
        {1.0f, 0.5f, 0.392699f, fol::kTurning},   // half the upper limit
        {0.5f, 1.0f, 0.0f, 0},                   // the middle: a delta of 0 does not turn
    };
    for (const auto& c : cases)
    {
        // A new follower per case, since the flags depend on the move from the previous angle,
        // here 0.
        FollowerRoom r(45.0f, -45.0f, c.ratio);
        Tell(r.follower, 213, 1, c.fraction);
        r.w.Frame();
        EXPECT_NEAR(r.F().Get(fol::mf_Angle), c.angle, 1e-4f) << c.fraction << " " << c.ratio;
        EXPECT_EQ(r.F().Get(fol::mi_TurnFlags), c.flags) << c.fraction << " " << c.ratio;
    }
}

TEST(RotatingFollower, ALeverDrivesItByDeltaAndAnUnknownModeLeavesIt)
{
    EncounterWorld w;
    contentkit::EnemyModel f = contentkit::RotatingFollowerModel();
    f.Set(fol::mf_Ratio, 0.5f);
    w.AddMechanism(f, contentkit::kRotatingFollowerModelKey, {1, 1, 0});
    contentkit::EnemyModel l = Limited(90.0f, 0.0f);
    l.Set(mb_DeltaMode, 1);
    l.Set(mf_DeltaRatio, 2.0f);
    w.AddMechanism(l, contentkit::kRotatingLeverModelKey, kLever);
    l.SetKey(mao_Followers, 0, 0);
    // The follower is the lever's first follower.
    w.Load();
    OBJ_tdst_GameObject* follower = w.Mechanism(0);
    OBJ_tdst_GameObject* lever = w.Mechanism(1);
    // The follower is a real mechanism here, so its reference is put into the lever's slot once
    // both are loaded. The count has to match, as the lever goes by it.
    Vars(AI_InstanceOfObject(lever)).Set(mao_Followers, 0, enemy::RefOf(follower));
    Vars(AI_InstanceOfObject(lever)).Set(mi_FollowerCount, 1);
    float applied = 0.0f;
    IO_RotatingLever_fnf_Turn(lever, &applied, 0.4f, 1);
    w.Frame();
    // Both ratios apply: the lever scales its step of 0.4 by 2 and the follower scales the result
    // by 0.5, which gives 0.4 again.
    EXPECT_FLOAT_EQ(fol::Vars(AI_InstanceOfObject(follower)).Get(fol::mf_Angle), 0.5f * 2.0f * 0.4f);
    Tell(follower, 213, 7, 1.0f);
    w.Frame();
    EXPECT_FLOAT_EQ(fol::Vars(AI_InstanceOfObject(follower)).Get(fol::mf_Angle), 0.4f) << "mode 7 turns by 0";
}
}  // namespace rotating_levers_test
