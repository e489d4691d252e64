// The time-rewind manager on a kit world whose recorder records: the start
// of a rewind, its speed frame by frame against the blend computed here,
// its end by the player's release or by running out of stored time, the
// rewind effect's messages, the no-rewind window and the time lock; and
// the sounds of a start and an end, with the game's sound started on a
// loopback output.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ai/AIcompiled.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFinput.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFrecorder.h"
#include "ai/functions/AIFsfx.h"
#include "ai/functions/AIFtime.h"
#include "anim/TIMErecorder.h"
#include "pc/TIMframe.h"
#include "scripts/encounters/managers/FightManagerVars.h"
#include "scripts/encounters/rewind/VCRManagerProcs.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/flow/FLWinterface.h"
#include "scripts/hero/hero_tone_bank.h"
#include "scripts/support/InterfaceLog.h"
#include "scripts/support/ObjectsWorld.h"

namespace vcr_manager_test
{
using namespace encounters::vcr;
using objectstest::ObjectsWorld;

constexpr float kFrame = herotest::kFrame;
// The pad action held down to keep a player-controlled rewind going, and the design flag that is
// clear while a rewind runs and set again once it has ended.
constexpr int32_t kRewindAction = 4, kAtRest = 0x4000;
// Slot 2 of the VCR object holds this track exactly while a rewind runs, so the tests read the
// slot to tell a running rewind from an ended one.
constexpr uint32_t kRewindTrackKey = 0x0a00040du;

/// A loaded world whose recorder has recorded the seconds.
struct Rewind
{
    // Builds the world in a fixed order: model variables and world objects first, then the load,
    // then the frames that let the opening window run out, then the recording. With recorded at 0
    // the Record call is skipped, but the 30 frames may still have stored some time.
    explicit Rewind(float recorded = 9.0f, bool suspended = false)
    {
        // Set on the model before Load, so that the loaded fight manager starts out suspended.
        if (suspended) w.e.fightManagerModel.Set(encounters::fight::b_FightSuspended, 1);
        // The game interface, whose bar shows the rewind.
        w.e.world.wordObjects.push_back(flowtest::InterfaceWordObject());
        w.Load();
        // The hero's start opens a window of 0.25 s: recorded time counts after it.
        for (int i = 0; i < 30; ++i) w.Frame();
        if (recorded > 0.0f) w.Record(recorded);
    }
    OBJ_tdst_GameObject* M() const { return w.vcr; }
    Vars V() const { return w.Vcr(); }
    // Returns the manager's answer: 1 for a rewind begun, 0 for a refusal. The -1 put in
    // beforehand would show a call that wrote no answer at all.
    int32_t Start(int32_t playerControlled, float seconds = 0.0f, int32_t clear = 0)
    {
        int32_t out = -1;
        VCR_Manager_fnb_StartRewind(M(), &out, seconds, playerControlled, clear);
        return out;
    }
    /// The key of the track in the VCR object's slot, 0 for none.
    uint32_t Slot(int32_t slot) const
    {
        // An empty slot converts to a null function, which is reported as key 0.
        const AI_tdst_Function* f = AI_ValueToFunction(AI_InstanceOfObject(M())->aul_TrackFunctions[slot]);
        return f ? f->ul_Key : 0;
    }
    bool AtRest() const { return AI_EvalFunc_OBJTestDesignFlags_C(M(), kAtRest) != 0; }
    int32_t EffectInt(int32_t id, int32_t param) const { return AI_EvalFunc_SFXGetInt_C(M(), id, param); }
    ObjectsWorld w;
};

/// The speed after one frame of the blend, for a rewind that started at
/// start and a stick deflection m.
float NextSpeed(float speed, float elapsed, float m, float dt)
{
    // The case past the first second with the stick at 0.3 or less: settle at half speed, closing
    // 5 * dt of the gap each frame.
    float target = 0.5f, rate = 5.0f * dt;
    // During the first second the stick has no say and the target is 0.7. After it, a deflection
    // above 0.3 is mapped linearly onto 0.5 to 2.0: at 0.65 the target is 0.5 + 1.5 * 0.35 / 0.7 =
    // 1.25.
    if (elapsed < 1.0f)
        target = 0.7f, rate = 2.0f * dt;
    else if (m > 0.3f)
        target = 0.5f + 1.5f * (m - 0.3f) / 0.7f, rate = 2.0f * dt;
    // Capped at 1 so that a long frame lands on the target instead of passing it. At 5 * dt that
    // happens from 0.2 s on.
    const float t = rate > 1.0f ? 1.0f : rate;
    // The first frame of a rewind at 60 frames a second: 0.01 + (0.7 - 0.01) * 2 / 60 = 0.033.
    return speed + (target - speed) * t;
}

/// The first stick's deflection as the pad gives it (capped at 1).
float Deflection()
{
    // Read back from the input module, not taken from the value the test gave the pad, so the
    // expected speed uses the same input as the scripts.
    MATH_tdst_Vector s{0, 0, 0};
    AI_EvalFunc_INOGetStick0_C(0, &s);
    const float m = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
    return m > 1.0f ? 1.0f : m;
}

// The expected speed is carried from frame to frame on its own and never reset from the manager's
// value, so a small lasting difference in the blend would add up and break the tolerance.
TEST(VcrRewind, SpeedFollowsTheBlendEveryFrameAndTheEffectAndRecorderFollowIt)
{
    struct Case
    {
        const char* name;
        bool playerControlled;
        float stickX;
        float settle;  ///< the speed it nears after 3 s
    } cases[] = {
        {"not player-controlled", false, 1.0f, 0.5f},
        {"the stick full", true, 1.0f, 2.0f},
        {"the stick at 0.3", true, 0.3f, 0.5f},
        {"the stick at 0.2", true, 0.2f, 0.5f},
    };
    for (const Case& c : cases)
    {
        Rewind r;
        // Held before the start and through the whole run, because a player-controlled rewind ends
        // in the frame the action is released.
        r.w.e.world.pad.Button(kRewindAction, true);
        r.w.e.world.pad.Stick(c.stickX, 0.0f);
        r.w.Frame();  // the pad's state reaches the input module
        ASSERT_EQ(r.Start(c.playerControlled), 1) << c.name;
        const int32_t effect = r.V().Get(mi_EffectId);
        ASSERT_NE(effect, -1) << c.name << ": the effect is made";
        // Phase 1 means the effect is running; ending the rewind turns it to 2.
        EXPECT_EQ(r.EffectInt(effect, kParamPhase), 1) << c.name;
        EXPECT_FLOAT_EQ(r.V().Get(mf_RewindSpeed), 0.01f) << c.name;
        EXPECT_EQ(r.w.Recorder().GetState(), CTimeRecorder::Rewinding) << c.name;
        EXPECT_EQ(r.Slot(2), kRewindTrackKey) << c.name;
        EXPECT_FALSE(r.AtRest()) << c.name;
        const float start = r.V().Get(mf_RewindStartTime);
        float expected = 0.01f;
        // 180 frames are 3 s: one second toward 0.7, then two toward the target chosen by the
        // stick.
        for (int frame = 0; frame < 180; ++frame)
        {
            r.w.Frame(kFrame);
            // Without player control the stick counts as 0, so the first case nears 0.5 although
            // its stick is pushed fully.
            const float m = c.playerControlled ? Deflection() : 0.0f;
            expected = NextSpeed(expected, AI_EvalFunc_TIMEGet_C() - start, m, kFrame);
            ASSERT_NEAR(r.V().Get(mf_RewindSpeed), expected, 1e-5f) << c.name << " frame " << frame;
            ASSERT_FLOAT_EQ(AI_EvalFunc_SFXGetFloat_C(r.M(), effect, kParamSpeed), r.V().Get(mf_RewindSpeed))
                << c.name << " frame " << frame;
            ASSERT_FLOAT_EQ(r.w.Recorder().GetRewindSpeed(), r.V().Get(mf_RewindSpeed)) << c.name;
            // After 60 frames at a rate of 1/30 the gap of 0.69 has shrunk to about 0.13 of
            // itself, which gives about 0.61.
            if (frame == 59)
            {
                EXPECT_GT(expected, 0.55f) << c.name << ": toward 0.7 in the first second";
            }
        }
        // The 9 s recorded outlast this run, which uses at most 3 s at double speed, so running
        // out of stored time cannot end it.
        EXPECT_TRUE(r.w.Recorder().IsRewinding()) << c.name << ": still rewinding";
        // Slowest to settle is the full stick: from about 0.61 it reaches roughly 1.98 after two
        // more seconds, inside the 0.1 allowed.
        EXPECT_NEAR(r.V().Get(mf_RewindSpeed), c.settle, 0.1f) << c.name;
    }
}

TEST(VcrRewind, ReleasingTheInputEndsTheRewindThatFrameAndTheRecorderAfterItsSample)
{
    Rewind r;
    r.w.e.world.pad.Button(kRewindAction, true);
    r.w.Frame();
    ASSERT_EQ(r.Start(1), 1);
    // Kept in a local because the manager's own id goes back to -1 at the end, while the effect's
    // phase is still to be read.
    const int32_t effect = r.V().Get(mi_EffectId);
    for (int i = 0; i < 30; ++i) r.w.Frame();
    ASSERT_EQ(r.Slot(2), kRewindTrackKey) << "held: it goes on";
    ASSERT_EQ(r.w.Recorder().GetState(), CTimeRecorder::Rewinding);
    // The bar shows the power meanwhile (as the hero's power sets it).
    OBJ_tdst_GameObject* ui = r.w.e.world.Other(flow::kInterfaceKey);
    // Moves the display away from the rewind time first, so that the bar mode of 0 checked below
    // has to come from the end of the rewind.
    GameInterfaceManager_fnv_SetDisplayState(ui, 3);
    r.w.e.world.pad.Button(kRewindAction, false);
    r.w.Frame();
    EXPECT_EQ(r.V().Get(mb_RewindDone), 1);
    EXPECT_EQ(r.Slot(2), 0u) << "slot 2 emptied";
    EXPECT_TRUE(r.AtRest()) << "flag 0x4000 set";
    EXPECT_EQ(r.EffectInt(effect, kParamPhase), 2) << "the effect ends";
    EXPECT_EQ(r.V().Get(mi_EffectId), -1);
    EXPECT_FLOAT_EQ(r.V().Get(mf_RewindEndTime), AI_EvalFunc_TIMEGet_C());
    EXPECT_FLOAT_EQ(r.V().Get(mf_LastRewindTime), AI_EvalFunc_TIMEGet_C());
    EXPECT_EQ(r.w.Recorder().GetState(), CTimeRecorder::StopRequested) << "3 becomes 4";
    ASSERT_NE(flow::InterfaceOf(ui), nullptr);
    EXPECT_EQ(flow::InterfaceOf(ui)->i_BarMode, 0) << "the interface's bar back to the rewind time";
    // The script side is finished in the release frame, but the recorder has only been asked to
    // stop. The limit of 60 frames makes a recorder that never stops fail the test instead of
    // hanging it.
    int frames = 0;
    while (r.w.Recorder().IsRewinding() && frames < 60) r.w.Frame(), ++frames;
    EXPECT_FALSE(r.w.Recorder().IsRewinding()) << "stopped after its sample";
    EXPECT_LT(frames, 60);
    EXPECT_EQ(r.w.Recorder().GetState(), CTimeRecorder::Recording) << "back to recording";
    EXPECT_GT(r.w.Recorder().GetHistory(), 0) << "the stored time is kept";
}

TEST(VcrRewind, UsingUpTheStoredTimeEndsItByItselfAndClearAtEndEmptiesWhatIsLeft)
{
    for (int32_t clear : {0, 1})
    {
        // Only about half a second is stored and the start is not player-controlled, so no button
        // is needed and the end comes from the store running out.
        Rewind r(0.5f);
        ASSERT_EQ(r.Start(0, 0.0f, clear), 1);
        int frames = 0;
        while (r.Slot(2) == kRewindTrackKey && frames < 600) r.w.Frame(), ++frames;
        EXPECT_LT(frames, 600) << clear;
        EXPECT_EQ(r.V().Get(mb_RewindDone), 1) << clear;
        EXPECT_TRUE(r.AtRest()) << clear;
        EXPECT_FALSE(r.w.Recorder().IsRewinding()) << clear;
        // The length is the one asked for, not the time available: 0 is replaced by 10 s even
        // though far less is stored.
        EXPECT_FLOAT_EQ(r.V().Get(mf_RewindLength), 10.0f) << "0 asks for 10 s";
        r.w.Frame();
        if (clear)
        {
            // One frame's worth is allowed because the recorder is recording again and may have
            // stored the frame just run.
            EXPECT_LE(r.w.Recorder().GetHistory(), int64_t(TIM_gull_FrameTimeUs)) << "emptied at the end";
        }
    }
}

// Each case snapshots the manager, recorder, slot and flag, asks for a rewind, and expects the
// answer 0 with the snapshot unchanged.
TEST(VcrRewind, AStartTheRecorderWouldRefuseAnswersNoAndChangesNothing)
{
    struct Case
    {
        const char* name;
        float recorded;
        float window;
        bool running;
    } cases[] = {
        {"nothing stored", 0.0f, 0.0f, false},
        {"an open window", 5.0f, 2.0f, false},
        {"a rewind runs", 5.0f, 0.0f, true},
    };
    for (const Case& c : cases)
    {
        Rewind r(c.recorded);
        // The hero's start has the recorder record every frame: empty it.
        if (c.recorded == 0.0f) AI_EvalFunc_EVEPlayerClearTime_C();
        if (c.window > 0.0f)
        {
            // Each frame's first step (the rewind manager runs early) empties
            // the stored time, before any script of the frame could ask.
            VCR_Manager_fnv_RaiseAvailableTime(r.M(), c.window);
            r.w.Frame(1.0f);
            // Repeats the emptying step by hand after the frame, since that frame's own recording
            // came later than its first step. The store is then exactly 0 when the start is asked
            // for.
            VCR_Manager_fnv_UpdateAvailableTime(r.M());
            ASSERT_EQ(r.w.Recorder().GetHistory(), 0);
        }
        if (c.running)
        {
            ASSERT_EQ(r.Start(0), 1) << c.name;
        }
        const float speed = r.V().Get(mf_RewindSpeed), started = r.V().Get(mf_RewindStartTime);
        const int32_t effect = r.V().Get(mi_EffectId), state = r.w.Recorder().GetState();
        const uint32_t slot = r.Slot(2);
        const bool atRest = r.AtRest();
        // Asks with player control and 3 s, unlike the running rewind, which was started with
        // neither; a refused call that still wrote its arguments would show in
        // mb_PlayerControlled.
        EXPECT_EQ(r.Start(1, 3.0f), 0) << c.name;
        EXPECT_EQ(r.V().Get(mf_RewindSpeed), speed) << c.name;
        EXPECT_EQ(r.V().Get(mf_RewindStartTime), started) << c.name;
        EXPECT_EQ(r.V().Get(mi_EffectId), effect) << c.name;
        EXPECT_EQ(r.V().Get(mb_PlayerControlled), 0) << c.name;
        EXPECT_EQ(r.w.Recorder().GetState(), state) << c.name;
        EXPECT_EQ(r.Slot(2), slot) << c.name;
        EXPECT_EQ(r.AtRest(), atRest) << c.name;
    }
}

TEST(VcrWindow, RaiseWidensOnlyAboveTheWindowAndAlwaysEndsTheHerosSlowMotion)
{
    struct Case
    {
        // The window before, the value it is raised to, and the window expected. An equal value
        // changes nothing, and the last row shows this is no plain maximum: raising -1 to 0 leaves
        // -1.
        float before, raise, after;
        // Whether the raise also empties the stored time, which happens just when the window is
        // widened.
        bool spends;
    } cases[] = {
        {0.0f, 0.0f, 0.0f, false}, {1.0f, 0.5f, 1.0f, false}, {1.0f, 1.0f, 1.0f, false},
        {1.0f, 2.0f, 2.0f, true},  {0.0f, 0.65f, 0.65f, true}, {-1.0f, 0.0f, -1.0f, false},
    };
    for (const Case& c : cases)
    {
        Rewind r(5.0f);
        VCR_Manager_fnv_SetAvailableTime(r.M(), c.before);
        // Taken after the window is set, which leaves the store alone, and with no frame in
        // between, so a change seen below can come only from the raise.
        const int64_t stored = r.w.Recorder().GetHistory();
        ASSERT_GT(stored, 0);
        VCR_Manager_fnv_RaiseAvailableTime(r.M(), c.raise);
        EXPECT_FLOAT_EQ(r.V().Get(mf_AvailableTime), c.after) << c.before << " raised to " << c.raise;
        EXPECT_EQ(r.w.Recorder().GetHistory(), c.spends ? 0 : stored) << c.before << " raised to " << c.raise;
    }
}

TEST(VcrWindow, SetAndRaiseEndTheHerosSlowMotionEvenWhenTheyChangeNothing)
{
    // The hero's slow motion slows the AI clock; its end puts it back.
    for (int raise : {0, 1})
    {
        Rewind r(1.0f);
        // With the window already at 1, neither the raise to 0.5 nor the second set to 1 alters
        // it, which leaves the clock's scale as the only thing to change.
        VCR_Manager_fnv_SetAvailableTime(r.M(), 1.0f);
        AI_EvalFunc_TIMESetScale_C(0.5f);
        if (raise)
            VCR_Manager_fnv_RaiseAvailableTime(r.M(), 0.5f);
        else
            VCR_Manager_fnv_SetAvailableTime(r.M(), 1.0f);
        EXPECT_FLOAT_EQ(AI_EvalFunc_TIMEGetScale_C(), 1.0f) << raise;
        EXPECT_FLOAT_EQ(r.V().Get(mf_AvailableTime), 1.0f) << raise;
        // Restored by hand too, so that a failed check above does not leave the clock at half
        // speed for what runs next.
        AI_EvalFunc_TIMESetScale_C(1.0f);
    }
}

TEST(VcrWindow, WhileTheWindowRunsNothingIsStoredAndItRunsOutByTheFrameTime)
{
    Rewind r(5.0f);
    VCR_Manager_fnv_RaiseAvailableTime(r.M(), 0.5f);
    int frames = 0;
    while (r.V().Get(mf_AvailableTime) > 0.0f && frames < 100)
    {
        r.w.Frame();
        ++frames;
        // Skipped in the frame where the window reaches 0, as the limit on the store is claimed
        // only while it is open.
        if (r.V().Get(mf_AvailableTime) > 0.0f)
        {
            ASSERT_LE(r.w.Recorder().GetHistory(), int64_t(TIM_gull_FrameTimeUs))
                << "frame " << frames << ": only this frame's recording";
        }
    }
    EXPECT_NEAR(frames, 30, 1) << "0.5 s of frames";
    EXPECT_EQ(r.V().Get(mf_AvailableTime), 0.0f) << "not below 0";
    for (int i = 0; i < 30; ++i) r.w.Frame();
    // 30 frames were run and more than 25 must be stored, which leaves a little slack around the
    // end of the window.
    EXPECT_GT(r.w.Recorder().GetHistory(), int64_t(25 * TIM_gull_FrameTimeUs)) << "stored again afterwards";

    // Counting down applies only to a window above 0, so a negative one stays as set through a
    // frame.
    VCR_Manager_fnv_SetAvailableTime(r.M(), -2.0f);
    EXPECT_EQ(r.V().Get(mf_AvailableTime), -2.0f) << "a negative window is kept";
    r.w.Frame();
    EXPECT_EQ(r.V().Get(mf_AvailableTime), -2.0f) << "and not lowered";
}

// The limit is strict: a window of 0.2 is not locked and 0.21 is. A suspended fight locks time
// even with the window at 0. No frame runs after the window is set, so it is tested at its full
// value.
TEST(VcrWindow, TimeLockedAboveTwoTenthsOrWhileTheFightIsSuspended)
{
    struct Case
    {
        float window;
        bool suspended;
        int32_t locked;
    } cases[] = {{0.2f, false, 0}, {0.21f, false, 1}, {0.0f, true, 1}, {0.0f, false, 0}, {-1.0f, false, 0}};
    for (const Case& c : cases)
    {
        Rewind r(1.0f, c.suspended);
        VCR_Manager_fnv_SetAvailableTime(r.M(), c.window);
        int32_t out = -1;
        VCR_Manager_fnb_IsTimeLocked(r.M(), &out);
        EXPECT_EQ(out, c.locked) << c.window << " " << c.suspended;
        // The same answer given as a return value instead of through an out parameter; the two
        // must agree.
        EXPECT_EQ(VCR_Manager_fnb_CheckRewindTime(r.M()), c.locked);
    }
}

TEST(VcrEffect, MessagesMakeAndEndTheEffectWithoutLosingOne)
{
    Rewind r(1.0f);
    // Sending only queues the message. The manager handles it in the next frame, which is why a
    // Frame call follows before each check.
    auto send = [&](int32_t id) {
        AI_tdst_Message m{};
        m.l_Id = id;
        AI_EvalFunc_MSGSend_C(r.M(), &m);
    };
    send(151);
    r.w.Frame();
    EXPECT_EQ(r.V().Get(mi_EffectId), -1) << "151 with none held: nothing";
    send(150);
    r.w.Frame();
    const int32_t first = r.V().Get(mi_EffectId);
    ASSERT_NE(first, -1);
    EXPECT_EQ(r.EffectInt(first, kParamPhase), 1);
    EXPECT_EQ(r.EffectInt(first, kParamMode), 0);
    send(150);
    r.w.Frame();
    const int32_t second = r.V().Get(mi_EffectId);
    ASSERT_NE(second, -1);
    EXPECT_NE(second, first);
    EXPECT_EQ(r.EffectInt(first, kParamPhase), 2) << "the one held is ended before another is made";
    EXPECT_EQ(r.EffectInt(second, kParamPhase), 1);
    // Both wait in the queue for the same frame: 3 ends the effect, and 77, which the manager does
    // not know, must still be taken out.
    send(3);
    send(77);
    r.w.Frame();
    EXPECT_EQ(r.EffectInt(second, kParamPhase), 2) << "3 ends it";
    EXPECT_EQ(r.V().Get(mi_EffectId), -1);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(r.M()), 0) << "other ids are dropped";
}

/// The rewind's four sounds, each a looping tone.
class VcrSounds : public herotest::ToneRoad
{
protected:
    static constexpr uint32_t kStart1 = 0xf0030003u, kStart2 = 0xf0030001u, kEnd1 = 0xf0030004u, kEnd2 = 0xf0030002u;
    void SetUp() override { StartTones({kStart1, kStart2, kEnd1, kEnd2}); }
};

TEST_F(VcrSounds, AStartPlaysTwoSoundsTheRewindKeepsAndTheEndTwoForcedOnesLast)
{
    Rewind r;
    r.w.e.world.pad.Button(kRewindAction, true);
    r.w.Frame();
    // Counts the sounds started from here on, so it is made right before the action it measures.
    const herotest::Started beforeStart;
    const Heard start = Listen([&] { ASSERT_EQ(r.Start(1), 1); });
    EXPECT_EQ(beforeStart.Count(), 2u) << "both start sounds play";
    EXPECT_EQ(start.count, 2u) << "in the effects category, entered in the rewind ring";
    EXPECT_EQ(start.last, kStart2) << "0xf0030003, then 0xf0030001";
    for (int i = 0; i < 30; ++i) r.w.Frame();
    const herotest::Started beforeEnd;
    r.w.e.world.pad.Button(kRewindAction, false);
    // The end has no call of its own here: the release is noticed during the frame, so the frame
    // is what gets listened to.
    const Heard end = Listen([&] { r.w.Frame(); });
    ASSERT_EQ(r.V().Get(mb_RewindDone), 1);
    EXPECT_EQ(beforeEnd.Count(), 2u) << "both end sounds play";
    EXPECT_EQ(end.count, 0u) << "forced: kept out of the rewind ring";
    // The ring stayed empty, so the order of the end sounds is read from the last effect started
    // instead.
    EXPECT_EQ(herotest::Started::LastEffect(), kEnd2) << "0xf0030004, then 0xf0030002";
}

TEST_F(VcrSounds, AStartWhileARewindRunsPlaysNothing)
{
    Rewind r;
    ASSERT_EQ(r.Start(0), 1);
    r.w.Frame();
    const herotest::Started before;
    // Asked for with player control while an uncontrolled rewind runs; the refusal has to come
    // before any start sound is played.
    const Heard start = Listen([&] { EXPECT_EQ(r.Start(1), 0); });
    EXPECT_EQ(before.Count(), 0u);
    EXPECT_EQ(start.count, 0u);
}

TEST(VcrStart, InitialisationSetsTheGameStateFlagOrderAndTracks)
{
    Rewind r(0.0f);
    // The game state's variables are read as raw bytes: offset 4 is its second 32-bit word.
    const uint8_t* state = AI_InstanceOfObject(r.w.e.gameState)->puc_Variables;
    EXPECT_EQ(AI_Word(state + 4), 1) << "the rewind-manager flag";
    // Slots 4 and 0 have their tracks as soon as the world is loaded, while slot 2 stays empty
    // until a rewind starts.
    EXPECT_EQ(r.Slot(4), 0x3200582fu);
    EXPECT_EQ(r.Slot(0), 0x24020a2au);
    EXPECT_EQ(r.Slot(2), 0u);
}
}  // namespace vcr_manager_test
