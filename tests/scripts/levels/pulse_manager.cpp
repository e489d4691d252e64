// The pulse manager and the pulse zones on kit-written objects: the queue
// filled through fnv_AddTimedPulse, the frame's output and ageing run by the
// manager's main function in the AI pass, the levels, the commands sent by
// message, and a zone feeding the manager while the hero stands near it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ai/AIload.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFparticles.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFrecorder.h"
#include "ai/functions/AIFview.h"
#include "contentkit/ParticleWriter.h"
#include "contentkit/WorldWriter.h"
#include "engine/WORld/WORlist.h"
#include "engine/WORld/WORsuper.h"
#include "ai/functions/AIFsfx.h"
#include "scripts/support/EnemyWorld.h"
#include "engine/WORld/WORobjects.h"
#include "gfx/PGENgenerator.h"
#include "engine/WORld/WORworld.h"
#include "pc/TIMframe.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/levels/LVLprops.h"
#include "scripts/support/PulseManager.h"
#include "sdk/ARRays/ARRtable.h"

namespace
{
using herotest::HeroWorld;
using namespace leveltest;

// The tests read this object's variable word at byte 12: 1 while the manager counts as present, 0
// after it has been removed.
constexpr uint32_t kGameState = 0xcc00008eu;
/// A frame time whose multiples are exact in floats.
constexpr float kStep = 0.125f;

// The content's initial words are raw 32-bit values, so a float goes in as its bit pattern.
// Passing the float itself would convert 50.0f to the integer 50. The memcpy copies the bits
// without breaking the aliasing rules.
uint32_t Bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

/// The pad outputs' calls and last strength after a step, from a mark.
struct Outputs
{
    // The two call counts only mean something as differences between two readings, because they
    // live in the global g_PadPulse and these tests do not reset them.
    uint32_t switches, strengths;
    int32_t strength;
    static Outputs Now() { return {lvl::g_PadPulse.ul_SwitchCalls, lvl::g_PadPulse.ul_StrengthCalls, lvl::g_PadPulse.l_Strength}; }
    // The counts are subtracted, but the strength is simply the latest one written. When strengths
    // comes out 0 the strength is left over from an earlier output, so check the count first.
    Outputs Since(const Outputs& mark) const { return {switches - mark.switches, strengths - mark.strengths, strength}; }
};

/// A world with the hero on a floor, the game-state object and the manager
/// (running or not), started; frames at kStep.
struct Manager
{
    /// more: the world's further objects and the manager's other content
    /// (event procedures, record flags), before the load.
    explicit Manager(bool run, std::map<uint32_t, uint32_t> initWords = {},
                     const std::function<void(HeroWorld&, HeroWorld::WordObject&, contentkit::LevelModel&)>& more = {})
    {
        // The steps up to Load only describe the world. The manager object does not exist until it
        // loads, so content has to be settled before that.
        w.room = {HeroWorld::Floor()};
        w.wordObjects.push_back({kGameState, 0x3d0f0002u, {}});
        HeroWorld::WordObject m = PulseManager(run);
        contentkit::LevelModel model;
        // With run false the first track gets no function, so nothing outputs or ages the queue
        // and a test can read the entries exactly as they were stored.
        model.initTracks[0] = run ? kManagerMain : 0;
        // The index is the event number: slot 5 holds the init procedure. Tests that need slots 6
        // or 7 enlarge this list in their callback.
        model.eventProcs = {0, 0, 0, 0, 0, kManagerInit};
        model.initWords = std::move(initWords);
        // The callback comes after the defaults, so it can change them, and before the variables
        // are built and the object is copied into the world's list. A change made to either after
        // those two steps would be lost.
        if (more) more(w, m, model);
        m.vars = contentkit::LevelVariables(model);
        w.wordObjects.push_back(m);
        w.Load();
        manager = w.Other(kManagerKey);
        // Loading leaves the manager unstarted, so it is started explicitly. The frame after it
        // makes kStep the frame time already in force when a test adds its first pulse, which is
        // why the expected durations are short by exactly kStep.
        Start(manager);
        w.Frame(kStep);
    }
    // This is a reference into the object's live variables, so a value read through it later shows
    // the state at that moment. It must not be used once the manager has been removed.
    const lvl::PulseManagerVars& V() const { return Vars(manager); }
    /// One frame; the outputs it drove.
    Outputs Frame()
    {
        // The mark is taken right before the frame, so calls made by earlier frames or by other
        // worlds are not counted.
        const Outputs mark = Outputs::Now();
        w.Frame(kStep);
        return Outputs::Now().Since(mark);
    }
    // Sends from the hero with the command number in the first integer. For message 8 with command
    // 50 the two floats are the pulse's duration and strength.
    void Send(int32_t id, int32_t value3, float first = 0, float second = 0)
    {
        AI_tdst_Message m{};
        m.ul_Sender = AI_ObjectToValue(w.hero);
        m.l_Id = id;
        m.l_Int1 = value3;
        m.f_Float1 = first;
        m.f_Float2 = second;
        AI_EvalFunc_MSGSend_C(manager, &m);
    }
    HeroWorld w;
    // The world owns the object; this is only a shortcut to it.
    OBJ_tdst_GameObject* manager = nullptr;
};

// The manager is not running here, so the zeros can only come from the start-up and not from a
// frame that aged or cleared something. The content's words are deliberately nonzero for that
// reason.
TEST(PulseManager, InitMarksItPresentAndEmptiesWhatTheContentHeld)
{
    // Content words: 3 pulses, a switch timer, a level, the word at 104.
    Manager m(false, {{0, 3}, {8, Bits(50.0f)}, {100, Bits(2.0f)}, {104, 7}, {116, 9}, {124, Bits(1.0f)}});
    const lvl::PulseManagerVars& v = m.V();
    EXPECT_EQ(AI_Word(AI_InstanceOfObject(m.w.Other(kGameState))->puc_Variables + 12), 1) << "present";
    EXPECT_EQ(v.i_PulseCount, 0);
    EXPECT_EQ(v.f_SwitchTimer, 0.0f);
    EXPECT_EQ(v.i_Cleared104, 0);
    EXPECT_EQ(v.i_LevelSum, 0);
    EXPECT_EQ(v.af_PulseStrength[0], 0.0f);
    EXPECT_EQ(v.af_PulseTime[0], 0.0f);
    // Clearing must stop at the values: this word sits among the array data but describes the
    // array, ten entries for the strengths, and the init has to leave it alone.
    EXPECT_EQ(v.l_StrengthDim, 10) << "the layout's array words stay";
}

TEST(PulseManager, TenPulsesAreQueuedAndTheEleventhDroppedButItsSwitchTimerKept)
{
    Manager m(false);
    // Duration, strength and overlap differ for each pulse, so an entry stored in the wrong place
    // or with swapped fields shows. Pulse 3, for example, is stored as 3.875 s, strength 30,
    // overlap 3.
    for (int i = 0; i < 10; ++i) fnv_AddTimedPulse(m.manager, 1, 1.0f + float(i), 10.0f * float(i), float(i));
    // Kind 2 feeds both the queue and the timer. The queue is full at ten, so only the timer half
    // takes effect: 20 - 0.125 = 19.875.
    fnv_AddTimedPulse(m.manager, 2, 20.0f, 500.0f, 500.0f);
    const std::vector<Queued> q = Queue(m.manager);
    ASSERT_EQ(q.size(), 10u);
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_FLOAT_EQ(q[i].time, 1.0f + float(i) - kStep) << i << ": the duration less the frame time";
        EXPECT_EQ(q[i].strength, 10.0f * float(i)) << i;
        EXPECT_EQ(q[i].overlap, float(i)) << i;
    }
    EXPECT_FLOAT_EQ(m.V().f_SwitchTimer, 20.0f - kStep) << "the dropped pulse still raises the timer";
}

TEST(PulseManager, KindsFeedTheQueueTheSwitchTimerOrBoth)
{
    // Kind 0 feeds only the timer, 1 only the queue and 2 both; 3 and -1 are ignored. A duration
    // no longer than the frame is stored as 0.0001 instead of zero or less: 0.01 - 0.125 would be
    // negative, and kStep - kStep would be 0.
    const struct
    {
        int32_t kind;
        float duration;
        size_t queued;
        float timer;
    } cases[] = {
        {0, 1.0f, 0, 1.0f - kStep}, {1, 1.0f, 1, 0.0f},     {2, 1.0f, 1, 1.0f - kStep},
        {3, 1.0f, 0, 0.0f},         {-1, 1.0f, 0, 0.0f},    {2, 0.01f, 1, 0.0001f},  // shorter than the frame
        {1, kStep, 1, 0.0f},
    };
    for (const auto& c : cases)
    {
        Manager m(false);
        fnv_AddTimedPulse(m.manager, c.kind, c.duration, 60.0f, 40.0f);
        const std::vector<Queued> q = Queue(m.manager);
        ASSERT_EQ(q.size(), c.queued) << c.kind;
        if (c.queued)
        {
            // The floor of 0.0001 keeps a very short pulse alive until the next output, so it is
            // felt once instead of being lost.
            EXPECT_FLOAT_EQ(q[0].time, std::max(c.duration - kStep, 0.0001f)) << c.kind << " " << c.duration;
        }
        EXPECT_FLOAT_EQ(m.V().f_SwitchTimer, c.timer) << c.kind << " " << c.duration;
        // Starts at -1, which is neither answer, so a call that failed to write its result would
        // not pass as "off".
        int32_t on = -1;
        Pulse_Manager_fnb_IsSwitchTimerOn(m.manager, &on);
        EXPECT_EQ(on, c.timer > 0 ? 1 : 0) << c.kind;
    }
    // Only a longer duration raises a running timer.
    Manager m(false);
    // The timer keeps the larger remaining time and does not add them up. 1 s leaves 0.875; 0.5 s
    // would leave 0.375 and changes nothing; 3 s raises it to 2.875.
    fnv_AddTimedPulse(m.manager, 0, 1.0f, 0, 0);
    fnv_AddTimedPulse(m.manager, 0, 0.5f, 0, 0);
    EXPECT_FLOAT_EQ(m.V().f_SwitchTimer, 1.0f - kStep);
    fnv_AddTimedPulse(m.manager, 0, 3.0f, 0, 0);
    EXPECT_FLOAT_EQ(m.V().f_SwitchTimer, 3.0f - kStep);
}

TEST(PulseManager, EachFrameOutputsTheQueueOnceAndAgesIt)
{
    Manager m(true);
    // Two equal pulses: the first counts whole, the second less its overlap.
    fnv_AddTimedPulse(m.manager, 1, 2 * kStep, 140.0f, 140.0f);
    // Each entry holds 0.25 - 0.125 = 0.125 s, which is one frame. The output is 140 + (140 - 140)
    // = 140, because an entry after the first adds only what exceeds its overlap.
    fnv_AddTimedPulse(m.manager, 1, 2 * kStep, 140.0f, 140.0f);
    Outputs o = m.Frame();
    EXPECT_EQ(o.strengths, 1u);
    EXPECT_EQ(o.strength, 140) << "not 280";
    EXPECT_EQ(o.switches, 0u) << "no timer, no request";
    // Both are spent after a frame of age, but the second, moved into the
    // first's place, is aged on the next frame only.
    ASSERT_EQ(Queue(m.manager).size(), 1u);
    // The second pulse now stands in slot 0 with its time untouched. The ageing loop does not
    // revisit a slot it has just refilled, so the pulse lasts one frame longer than its twin.
    EXPECT_FLOAT_EQ(Queue(m.manager)[0].time, kStep);
    o = m.Frame();
    EXPECT_EQ(o.strengths, 1u);
    // Overlap is taken off by position and not by pulse: as the first entry it counts its full
    // 140, where a frame earlier it added nothing.
    EXPECT_EQ(o.strength, 140) << "now first: whole";
    EXPECT_TRUE(Queue(m.manager).empty());
    o = m.Frame();
    EXPECT_EQ(o.strengths, 0u) << "nothing queued, nothing output";

    // A spent pulse takes the last entry, which is aged on the next frame.
    fnv_AddTimedPulse(m.manager, 1, 2 * kStep, 10.0f, 0.0f);   // one frame
    fnv_AddTimedPulse(m.manager, 1, 8 * kStep, 20.0f, 5.0f);   // seven
    fnv_AddTimedPulse(m.manager, 1, 4 * kStep, 40.0f, 30.0f);  // three
    o = m.Frame();
    // The first entry counts whole, the others less their overlap: 10 + (20 - 5) + (40 - 30) = 35.
    EXPECT_EQ(o.strength, 10 + 15 + 10);
    std::vector<Queued> q = Queue(m.manager);
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].strength, 40.0f) << "the last entry moved into the spent one's place";
    EXPECT_FLOAT_EQ(q[0].time, 3 * kStep) << "not aged on the frame it moved";
    // This entry was not moved, so it aged normally from 7 to 6 steps. Queue order is therefore
    // not insertion order once an entry has run out.
    EXPECT_FLOAT_EQ(q[1].time, 6 * kStep);
    o = m.Frame();
    // The moved pulse leads and counts its full 40; the other still gives 20 - 5 = 15.
    EXPECT_EQ(o.strength, 40 + 15);
    q = Queue(m.manager);
    EXPECT_FLOAT_EQ(q[0].time, 2 * kStep);

    // A pulse shorter than a frame is output once.
    Manager s(true);
    fnv_AddTimedPulse(s.manager, 1, 0.01f, 90.0f, 0.0f);
    // The pulse was stored with 0.0001 s left. The output comes before the ageing in a frame, so
    // it is output once and removed afterwards.
    EXPECT_EQ(s.Frame().strengths, 1u);
    EXPECT_EQ(s.Frame().strengths, 0u);
}

TEST(PulseManager, TheSwitchOutputRunsWhileTheTimerRuns)
{
    Manager m(true);
    // Stored as 0.3 - 0.125 = 0.175. The first frame outputs and leaves 0.05; the second still
    // finds time left, outputs, and stops at 0 instead of -0.075; the third finds nothing.
    fnv_AddTimedPulse(m.manager, 0, 0.3f, 0, 0);  // 0.175 left
    EXPECT_EQ(m.Frame().switches, 1u);
    EXPECT_EQ(m.Frame().switches, 1u) << "0.05 left at its start";
    EXPECT_EQ(m.V().f_SwitchTimer, 0.0f) << "not below 0";
    const Outputs o = m.Frame();
    EXPECT_EQ(o.switches, 0u);
    EXPECT_EQ(o.strengths, 0u) << "a switch pulse has no strength";
}

// Levels are requests for a single frame and have to be sent again each frame, unlike timed
// pulses, which stay queued until their time runs out.
TEST(PulseManager, LevelsOfAFrameAddByModeAndAreOutputOnce)
{
    Manager m(true);
    // The first level counts whole and rounded, 40.4 giving 40. The next of the same mode adds
    // what exceeds its overlap, 100 - 64 = 36, which makes 76.
    Pulse_Manager_fnv_AddLevel(m.manager, 1, 1, 40.4f, 64);   // 40
    Pulse_Manager_fnv_AddLevel(m.manager, 1, 1, 100.0f, 64);  // + (100 - 64)
    Pulse_Manager_fnv_AddLevel(m.manager, 1, 2, 50.0f, 64);   // another mode: the switch only
    Pulse_Manager_fnv_AddLevel(m.manager, 1, 3, 50.0f, 64);   // a third: nothing
    // The first level's mode becomes the frame's mode. The next different mode is noted and only
    // raises the switch request, and a third one leaves sum and modes as they are.
    EXPECT_EQ(m.V().i_LevelSum, 76);
    EXPECT_EQ(m.V().i_LevelMode, 1);
    EXPECT_EQ(m.V().i_OtherMode, 2);
    EXPECT_EQ(m.V().b_SwitchRequest, 1);
    // With a level present even the first queued pulse loses its overlap: 30 - 20 = 10 on top of
    // the 76.
    fnv_AddTimedPulse(m.manager, 1, 1.0f, 30.0f, 20.0f);  // with a level, less its overlap
    Outputs o = m.Frame();
    EXPECT_EQ(o.switches, 1u);
    EXPECT_EQ(o.strength, 76 + 10);
    // The sum, both modes and the switch request are all emptied after the output, otherwise the
    // next frame would add its levels to old ones.
    EXPECT_EQ(m.V().i_LevelSum, 0);
    EXPECT_EQ(m.V().i_LevelMode, 0);
    EXPECT_EQ(m.V().i_OtherMode, 0);
    EXPECT_EQ(m.V().b_SwitchRequest, 0);

    const struct
    {
        int32_t kind, mode;
        float amount;
        // The -1 speaks of the level alone: the queued pulse still goes out, so the test then
        // expects a strength of 10.
        int32_t strength;  // -1: no strength output
        uint32_t switches;
    } cases[] = {
        {0, 2, 1.0f, -1, 1},    // a switch source
        {0, 2, 0.0f, -1, 0},    // of no amount
        {1, 2, 300.0f, 255, 0}, // a level above 255 is cut, whatever is queued
        {1, 0, 12.6f, 23, 0},   // rounded to the nearest, the queue's 10 added
        {2, 1, 50.0f, -1, 0},   // no such kind
    };
    // A fresh manager for each case keeps a queue or timer of one case out of the next.
    for (const auto& c : cases)
    {
        Manager k(true);
        fnv_AddTimedPulse(k.manager, 1, 1.0f, 10.0f, 0.0f);  // the queue's 10 under a level
        // 12.6 rounds to 13 and the queue adds 10, giving 23. A level of 300 with the queue's 10
        // is cut to 255.
        Pulse_Manager_fnv_AddLevel(k.manager, c.kind, c.mode, c.amount, 0);
        o = k.Frame();
        EXPECT_EQ(o.switches, c.switches) << c.kind << " " << c.amount;
        EXPECT_EQ(o.strength, c.strength < 0 ? 10 : c.strength) << c.kind << " " << c.amount;
    }
}

TEST(PulseManager, CommandsQueueAndClearAndBroadcastsClear)
{
    Manager m(true);
    // The overlap is worked out by the command: half of the strength 100 is 50. The strength
    // output is still 100, since the pulse is first in the queue and no level is present.
    m.Send(8, 50, 0.5f, 100.0f);  // a pulse of both kinds, half its strength overlapping
    Outputs o = m.Frame();
    EXPECT_EQ(o.strength, 100);
    EXPECT_EQ(o.switches, 1u);
    std::vector<Queued> q = Queue(m.manager);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].overlap, 50.0f);
    // The message is handled at the start of the run: 0.5 loses one step when queued, leaving
    // 0.375, and another when aged in that same run, leaving 0.25.
    EXPECT_FLOAT_EQ(q[0].time, 0.5f - 2 * kStep) << "queued, then aged on the same run";
    // Message 7 clears with value 2 or 3, message 8 with command 51. The neighbouring values and
    // another id with 51 show that both id and value are checked.
    const struct
    {
        int32_t id, value;
        bool clears;
    } cases[] = {{7, 2, true}, {7, 3, true}, {7, 1, false}, {8, 51, true}, {8, 52, false}, {9, 51, false}};
    for (const auto& c : cases)
    {
        Manager k(true);
        // Five seconds outlasts the single frame by far, so an empty queue afterwards can only be
        // the work of the message.
        fnv_AddTimedPulse(k.manager, 1, 5.0f, 10.0f, 0.0f);
        k.Send(c.id, c.value);
        const Outputs o = k.Frame();
        EXPECT_EQ(Queue(k.manager).empty(), c.clears) << c.id << " " << c.value;
        EXPECT_EQ(o.strengths, c.clears ? 0u : 1u) << c.id << " " << c.value << ": cleared before the output";
    }
}

TEST(PulseManager, RemovingTheManagerMarksItAbsent)
{
    // Its detach procedure is the content's procedure of the removal event.
    Manager m(true, {}, [](HeroWorld&, HeroWorld::WordObject&, contentkit::LevelModel& model) {
        // The fixture's list ends at slot 5, so it is extended by one to hold event 6, the
        // removal.
        model.eventProcs.resize(7, 0);
        model.eventProcs[6] = kManagerDetach;
    });
    // The pointer belongs to the game-state object, which stays in the world, so it can still be
    // read after the manager is gone.
    const uint8_t* state = AI_InstanceOfObject(m.w.Other(kGameState))->puc_Variables;
    ASSERT_EQ(AI_Word(state + 12), 1) << "present";
    m.w.Frame(kStep);
    EXPECT_EQ(AI_Word(state + 12), 1) << "its runs keep it present";
    // The order matters: the object is deactivated, taken out of the world, and only then removed
    // itself. From here on the fixture's manager pointer is dead and must not be used.
    WOR_World_DeactivateObject(m.manager, &m.w.world);
    WOR_World_RemoveObject(&m.w.world, m.manager);
    OBJ_GameObject_Remove(m.manager, false);
    // The world's list would otherwise keep a pointer to the removed object.
    for (HeroWorld::WordObject& o : m.w.wordObjects)
        if (o.key == kManagerKey) o.object = nullptr;
    EXPECT_EQ(AI_Word(state + 12), 0) << "absent once removed";
}

TEST(PulseManager, TheRewindsLastStepEmptiesTheQueueAndTheEarlierStepsDoNot)
{
    // The manager is recorded for its AI only: the rewind runs it and sends
    // it the rewind event, whose procedure is the reset on exhaustion. A
    // second recorded at 60 frames a second, rewound at the same rate.
    Manager m(true, {}, [](HeroWorld&, HeroWorld::WordObject& manager, contentkit::LevelModel& model) {
        // Without a record flag the recorder would not handle the manager during the rewind. Slot
        // 7 is the rewind event; slot 6 stays empty here.
        manager.recordFlags = 0x0800;
        model.eventProcs.resize(8, 0);
        model.eventProcs[7] = kManagerExhausted;
    });
    // These clocks are globals shared with other tests, so their values are kept and put back
    // after the rewind.
    const uint64_t frameUs = TIM_gull_FrameTimeUs, timeUs = TIM_gull_TimeUs;
    TIM_gull_FrameTimeUs = 16667;
    m.w.recorder.Start();
    // 60 updates of 16667 microseconds record about one second. The clock is moved before each
    // update so that every sample has its own time.
    for (int i = 0; i < 60; ++i)
    {
        TIM_gull_TimeUs += TIM_gull_FrameTimeUs;
        m.w.recorder.Update();
    }
    m.w.recorder.Stop();
    // Queued after the recording, and 100 s long against one second of rewind, so they cannot run
    // out by age. Only the reset can empty the queue.
    fnv_AddTimedPulse(m.manager, 1, 100.0f, 50.0f, 0.0f);
    fnv_AddTimedPulse(m.manager, 2, 100.0f, 70.0f, 0.0f);
    AI_EvalFunc_EVEPlayerStartRewind_C();
    ASSERT_TRUE(m.w.recorder.IsRewinding());
    int steps = 0;
    // The bound of 100 steps keeps a rewind that does not end from hanging the run; the assertion
    // after the loop then reports it.
    while (m.w.recorder.IsRewinding() && steps < 100)
    {
        TIM_gull_TimeUs += TIM_gull_FrameTimeUs;
        m.w.recorder.RewindStep();
        ++steps;
        // The step that ends the rewind is the one that resets, so it is left out here and checked
        // after the loop.
        if (m.w.recorder.IsRewinding())
        {
            EXPECT_EQ(Queue(m.manager).size(), 2u) << "step " << steps << ": not exhausted yet";
            EXPECT_GT(m.V().f_SwitchTimer, 0.0f) << "step " << steps;
        }
    }
    TIM_gull_FrameTimeUs = frameUs;
    TIM_gull_TimeUs = timeUs;
    ASSERT_FALSE(m.w.recorder.IsRewinding());
    EXPECT_GT(steps, 1) << "the stored time takes several steps";
    EXPECT_TRUE(Queue(m.manager).empty()) << "reset in the last step";
    EXPECT_EQ(m.V().f_SwitchTimer, 0.0f);
    // Entry 1 held strength 70. Resetting only the count would leave that 70 behind, hidden from
    // Queue.
    EXPECT_EQ(m.V().af_PulseStrength[1], 0.0f) << "the entries are zeroed, not only the count";
}

// ---------------------------------------------------------------- one-shot commands

constexpr uint32_t kCamera = 0xcc000403u, kOtherCamera = 0x3d0f0022u, kTemplate = 0x33000d47u,
                   kSecond = 0x3d0f0021u;
// Byte offset in the camera's variables; command 110 is expected to set this word to 1. The kit
// camera has 128 words, 512 bytes, so offset 496 lies inside them.
constexpr uint32_t kCameraFlashWord = 496;
const MATH_tdst_Vector kSecondAt{1, 2, 0}, kSecondSight{1, 0, 0};

/// A second world loaded beside the world of the commands (the kit's empty
/// world of its own key), in the world table, the commands' world being the
/// super world as the first list's world is. The end gives the hero back to
/// the super world and unloads it.
struct SecondWorld
{
    static constexpr uint32_t kKey = 0x3d00f4b0u, kObjectsKey = 0x3d00f4b1u;
    // Has to run before the main world loads, because it only adds to the files that world is
    // given. The commands' fixture calls it from its callback.
    static void AddFiles(HeroWorld& w)
    {
        contentkit::Wow wow;
        wow.objectListKey = kObjectsKey;
        w.extraFiles.push_back({kKey, contentkit::WriteWow(wow, false)});
        w.extraFiles.push_back({kObjectsKey, contentkit::WriteObjectList({}, false)});
    }
    // The previous super world is saved in the initialiser, before the body replaces it. If the
    // load fails, w stays null and the destructor still restores the global.
    explicit SecondWorld(HeroWorld& main) : main(main), super(WOR_gpst_SuperWorld)
    {
        WOR_gpst_SuperWorld = &main.world;
        w = WOR_LoadWorldForMerge(kKey);
        if (!w) return;
        MergeWorld(WOR_gpst_SuperWorld, w);
        // Being in the world table is what lets a command find this world by its key. A key that
        // is not in the table leaves the hero where he is.
        WOR_AddToWorldTable(w);
    }
    ~SecondWorld()
    {
        // The hero goes home first, while the super world is still the commands' world. If he
        // stayed, he would point to a world that is freed just below.
        AI_EvalFunc_OBJResetWorld_C(main.hero);
        if (w)
        {
            WOR_RemoveWorld(WOR_gpst_SuperWorld, w);
            WOR_World_Free(w);
        }
        // Restored last, since the removal above still needs the commands' world as the super
        // world.
        WOR_gpst_SuperWorld = super;
    }
    // A copy would unload the same world a second time.
    SecondWorld(const SecondWorld&) = delete;
    SecondWorld& operator=(const SecondWorld&) = delete;
    HeroWorld& main;
    WOR_tdst_World* super;
    WOR_tdst_World* w = nullptr;
};

/// The commands' world: the camera object (its flash word at 496) and
/// another camera, both AI objects taking messages, the first in view 0;
/// the marker template; a second object for the commands to name, at
/// (1, 2, 0) looking along +x.
/// Objects showing a particle generator of their own (of these flags).
struct Generator
{
    // The default flags leave the particle flag 0x40000 clear; the tests of commands 1 and 2 pass
    // their own.
    uint32_t key, flags = 0x40;
};

struct Commands : Manager
{
    /// Worlds::Two: the files of SecondWorld among the world's.
    enum class Worlds { One, Two };
    // The callback holds the generators by reference. That is sound because the base constructor
    // calls it while the argument is still alive, and does not keep it.
    explicit Commands(std::vector<Generator> generators = {}, Worlds worlds = Worlds::One)
        : Manager(true, {}, [&generators, worlds](HeroWorld& w, HeroWorld::WordObject&, contentkit::LevelModel&) {
              if (worlds == Worlds::Two) SecondWorld::AddFiles(w);
              for (uint32_t key : {kCamera, kOtherCamera})
              {
                  HeroWorld::WordObject camera{key, 0x3d0f0003u, {}};
                  camera.wordCount = 128;
                  // Objects get messages only with this identity flag, and the tests read the
                  // camera's pulse from its message box.
                  camera.identity = OBJ_C_IdentityFlag_Msg;
                  w.wordObjects.push_back(camera);
              }
              // The marker template is a flash: a copy's start writes its keys.
              HeroWorld::WordObject flash{kTemplate, 0x3d0f0023u, {}};
              contentkit::LevelModel flashModel;
              flashModel.layout = contentkit::LevelLayout::FlashEffect;
              flashModel.eventProcs = {0, 0, 0, 0, 0, lvl::kFlashInitKey};
              flash.vars = contentkit::LevelVariables(flashModel);
              // The init procedure is listed so that it loads with the object; the event slot
              // above refers to it by key.
              flash.functionKeys = {lvl::kFlashInitKey};
              w.wordObjects.push_back(flash);
              // Has to stay the first marker pushed, because the constructor body takes the second
              // object from index 0. The generators' markers follow it.
              w.markers.push_back({kSecond});
              // The particle type must be installed before the world loads the graphics of that
              // type, and it is skipped when no test object needs it.
              if (!generators.empty()) PGEN_InstallType();
              for (const Generator& g : generators)
              {
                  contentkit::ParticleGenerator desc;
                  desc.flags = g.flags;
                  // The graphic needs a key of its own, so one bit of the object's key is flipped:
                  // 0x3d0f0030 becomes 0x2d0f0030.
                  const uint32_t graphic = g.key ^ 0x10000000u;
                  w.extraFiles.push_back({graphic, contentkit::WriteParticleGenerator(desc, 23)});
                  HeroWorld::Marker m{g.key};
                  m.visualKey = graphic;
                  w.markers.push_back(m);
              }
          })
    {
        camera = w.Other(kCamera);
        other = w.Other(kOtherCamera);
        // As the cameras' own start-up does.
        AI_EvalFunc_MSGEnable_C(camera);
        AI_EvalFunc_MSGEnable_C(other);
        AI_EvalFunc_VIEWSetCamera_C(camera, 0);
        second = w.markers[0].object;
        // Placed here, after the load, since the marker exists only from then on. The nonzero
        // position and the sight along +x let the tests tell it from the hero and from the origin.
        AI_EvalFunc_OBJSetPos_C(second, &kSecondAt);
        AI_EvalFunc_OBJSetSight_C(second, &kSecondSight);
    }
    // Runs before the base class takes the world down, so the objects are still there. View 0 is
    // global and would otherwise keep pointing to a camera of a world that is gone.
    ~Commands()
    {
        if (AI_EvalFunc_VIEWGetCamera_C(0) == camera || AI_EvalFunc_VIEWGetCamera_C(0) == other)
            AI_EvalFunc_VIEWSetCamera_C(nullptr, 0);
        // Copies made by commands are generated while the game runs and are not in the fixture's
        // lists, so each one a test has passed through Copy is destroyed here.
        for (OBJ_tdst_GameObject* copy : copies) AI_EvalFunc_OBJ_Destroy_C(copy);
    }
    Commands(const Commands&) = delete;
    Commands& operator=(const Commands&) = delete;
    /// Command c as a script sends it: from the hero, naming the second
    /// object (or none), with the vector, the first and the fourth values.
    void Command(int32_t c, MATH_tdst_Vector v = {0, 0, 0}, float first = 0, int32_t fourth = 0, bool named = true)
    {
        const MATH_tdst_Vector none{0, 0, 0};
        // Command numbers travel in message 8's first integer and the fourth value in its second.
        // The second vector and the second float are always zero.
        AI_EvalFunc_MSGSendFull_C(manager, 8, w.hero, named ? second : nullptr, &v, &none, first, 0.0f, c, fourth);
    }
    OBJ_tdst_GameObject* Copy(uint32_t ref)
    {
        OBJ_tdst_GameObject* o = AI_ValueToObject(ref);
        // Records each object once, since a second entry would destroy it twice at the end. A null
        // result is handed back but not recorded.
        if (o && std::find(copies.begin(), copies.end(), o) == copies.end()) copies.push_back(o);
        return o;
    }
    // Gives null for a key no marker has, so a test can only use the generators it asked for.
    OBJ_tdst_GameObject* Marker(uint32_t key) const
    {
        for (const HeroWorld::Marker& m : w.markers)
            if (m.key == key) return m.object;
        return nullptr;
    }
    OBJ_tdst_GameObject *camera = nullptr, *other = nullptr, *second = nullptr;
    std::vector<OBJ_tdst_GameObject*> copies;
};

/// The objects of the world's table.
std::vector<OBJ_tdst_GameObject*> WorldObjects(HeroWorld& w)
{
    std::vector<OBJ_tdst_GameObject*> all;
    // The table has holes where objects were removed, so free entries are skipped; a table without
    // storage gives an empty list.
    const auto& t = w.world.st_AllWorldObjects;
    for (const ARR_tdst_PtrValueEntry* e = t.p_Base; e && e < t.p_End; ++e)
        if (!ARR_IsFreeEntry(e->p)) all.push_back(static_cast<OBJ_tdst_GameObject*>(e->p));
    return all;
}

MATH_tdst_Vector PosOf(OBJ_tdst_GameObject* o)
{
    MATH_tdst_Vector p{};
    AI_EvalFunc_OBJGetPos_C(o, &p);
    return p;
}

TEST(PulseManagerCommands, TenToFifteenSendTheCameraOfViewZeroItsPulseAndNoOtherCommandDoes)
{
    // 9 and 16 border the range on both sides, and 21 lies further off, so a range check wrong by
    // one would show.
    const struct
    {
        int32_t command;
        MATH_tdst_Vector pulse;
    } cases[] = {{10, {0.3f, 1.05f, 1.05f}}, {11, {0.5f, 1.1f, 1.2f}}, {12, {0.7f, 1.1f, 1.3f}},
                 {13, {0.9f, 1.2f, 1.4f}},   {14, {1.5f, 1.3f, 1.45f}}, {15, {2.0f, 1.35f, 0.8f}},
                 {9, {}},                    {16, {}},                  {21, {}}};
    // Each case runs with either camera in view 0. The pulse has to follow the view and not a
    // fixed camera object.
    for (bool otherInView : {false, true})
        for (const auto& c : cases)
        {
            Commands k;
            if (otherInView) AI_EvalFunc_VIEWSetCamera_C(k.other, 0);
            OBJ_tdst_GameObject* view = otherInView ? k.other : k.camera;
            OBJ_tdst_GameObject* beside = otherInView ? k.camera : k.other;
            k.Command(c.command);
            k.Frame();
            const bool pulse = c.command >= 10 && c.command <= 15;
            EXPECT_EQ(AI_EvalFunc_MSGCount_C(beside), 0) << c.command << ": only view 0's camera";
            ASSERT_EQ(AI_EvalFunc_MSGCount_C(view), pulse ? 1 : 0) << c.command << " " << otherInView;
            if (!pulse) continue;
            const AI_tdst_Message* m = AI_EvalFunc_MSGGet_C(view, 0);
            EXPECT_EQ(m->l_Id, 115) << c.command;
            EXPECT_EQ(m->ul_Sender, AI_ObjectToValue(k.manager)) << c.command;
            EXPECT_EQ(m->af_Vector1[0], c.pulse.x) << c.command;
            EXPECT_EQ(m->af_Vector1[1], c.pulse.y) << c.command;
            EXPECT_EQ(m->af_Vector1[2], c.pulse.z) << c.command;
            for (float f : m->af_Vector2) EXPECT_EQ(f, 0.0f) << c.command << ": a null second vector";
        }
}

TEST(PulseManagerCommands, TwentyPlacesOneMarkerCopyThenMovesItAndTwentyTwoScalesANewCopyEachTime)
{
    Commands k;
    OBJ_tdst_GameObject* tmpl = k.w.Other(kTemplate);
    // The marker goes to the named object's position plus the vector: (1, 2, 0) + (0, 0, 1.5) =
    // (1, 2, 1.5).
    k.Command(20, {0, 0, 1.5f});
    k.Frame();
    const uint32_t marker = k.V().o_Marker;
    OBJ_tdst_GameObject* copy = k.Copy(marker);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, tmpl) << "a copy of the template";
    EXPECT_NE(copy->ul_IdentityFlags & OBJ_C_IdentityFlag_Generated, 0u);
    MATH_tdst_Vector p = PosOf(copy);
    EXPECT_FLOAT_EQ(p.x, 1.0f);
    EXPECT_FLOAT_EQ(p.y, 2.0f);
    EXPECT_FLOAT_EQ(p.z, 1.5f) << "the second object's position and the vector";
    EXPECT_FLOAT_EQ(PosOf(tmpl).z, 0.0f) << "the template stays";
    // The manager remembers its marker in o_Marker and reuses it, so the same reference must still
    // be there with the copy now at height 3.
    k.Command(20, {0, 0, 3.0f});
    k.Frame();
    EXPECT_EQ(k.V().o_Marker, marker) << "the marker moves; no second copy";
    p = PosOf(copy);
    EXPECT_FLOAT_EQ(p.z, 3.0f) << "kept where it was moved by its reinit";

    // 22: a copy each time, its scale keys multiplied by the first value,
    // the marker left alone.
    const std::vector<OBJ_tdst_GameObject*> before = WorldObjects(k.w);
    // The snapshot before the loop already contains the marker copy, so whatever is in the table
    // but not in it was made by command 22. The second round also leaves out the first flash.
    OBJ_tdst_GameObject* flashes[2] = {nullptr, nullptr};
    for (int i = 0; i < 2; ++i)
    {
        // Two different factors prove that each copy starts from the unscaled keys: 0.336 becomes
        // 0.84 and then 1.176. Scaling the template itself would multiply both factors together.
        const float factor = 2.5f + float(i);
        k.Command(22, {0.5f, 0, 0}, factor);
        k.Frame();
        for (OBJ_tdst_GameObject* o : WorldObjects(k.w))
            if (std::find(before.begin(), before.end(), o) == before.end() && o != flashes[0]) flashes[i] = o;
        ASSERT_NE(flashes[i], nullptr) << i << ": a new object";
        k.Copy(AI_ObjectToValue(flashes[i]));
        EXPECT_NE(flashes[i], copy) << i;
        EXPECT_NE(flashes[i], tmpl) << i;
        const auto* keys = reinterpret_cast<const lvl::FlashEffectVars*>(AI_InstanceOfObject(flashes[i])->puc_Variables);
        EXPECT_FLOAT_EQ(keys->av_ScaleKey[0].x, 0.336f * factor) << i << ": the first key scaled";
        EXPECT_FLOAT_EQ(keys->av_ScaleKey[4].z, 0.1f * factor) << i << ": the last key scaled";
        EXPECT_FLOAT_EQ(keys->af_ScaleTime[4], 0.9f) << i << ": the times kept";
        p = PosOf(flashes[i]);
        // The second object's x of 1 plus the vector's 0.5.
        EXPECT_FLOAT_EQ(p.x, 1.5f) << i;
        EXPECT_FLOAT_EQ(p.y, 2.0f) << i;
        EXPECT_EQ(k.V().o_Marker, marker) << i;
    }
    EXPECT_NE(flashes[0], flashes[1]);
}

// The id and the value number with which the tests read the flash's colour back from the manager.
constexpr int32_t kFlashId = 1023, kFlashColour = 25100;

TEST(PulseManagerCommands, OneHundredTenFlashesWhiteAndBringsTheHeroBackAtTheSecondObjectIntoTheWorldItNames)
{
    // The fourth value of command 110 is a world key. -1 and a key without a loaded world both
    // keep the hero in his world; the rest of the command still takes effect.
    const struct
    {
        const char* name;
        int32_t world;
        bool moves;
    } cases[] = {
        {"-1: his world kept", -1, false},
        {"the second world's key", int32_t(SecondWorld::kKey), true},
        {"no world of that key is loaded", 0x7e0000, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Commands k({}, Commands::Worlds::Two);
        // Declared after the fixture, so it is destroyed first: the hero is moved back and the
        // second world freed while the main world still exists.
        SecondWorld second(k.w);
        ASSERT_NE(second.w, nullptr);
        // Sets the flag beforehand so that the command has something to clear. The frame that
        // follows shows that an ordinary frame does not clear it.
        AI_EvalFunc_DYNChangeFlags_C(k.w.hero, 0x40000, 0);
        k.Frame();
        ASSERT_NE(AI_EvalFunc_DYNGetFlags_C(k.w.hero) & 0x40000, 0) << "kept without the command";
        ASSERT_NE(AI_EvalFunc_SFXGetInt_C(k.manager, kFlashId, kFlashColour), 0x00ffffff) << "no flash yet";
        WOR_tdst_World* before = k.w.hero->pst_World;
        ASSERT_EQ(before, &k.w.world);
        k.Command(110, {}, 0, c.world);
        k.Frame();
        // Stored low byte first, the bytes 255, 255, 255, 0 read as the integer 0x00ffffff.
        EXPECT_EQ(AI_EvalFunc_SFXGetInt_C(k.manager, kFlashId, kFlashColour), 0x00ffffff)
            << "the type-25 flash of bytes 255, 255, 255, 0";
        const MATH_tdst_Vector p = PosOf(k.w.hero);
        EXPECT_FLOAT_EQ(p.x, kSecondAt.x);
        EXPECT_FLOAT_EQ(p.y, kSecondAt.y);
        MATH_tdst_Vector sight{};
        AI_EvalFunc_OBJGetSight_C(k.w.hero, &sight);
        EXPECT_NEAR(sight.x, 1.0f, 1e-5f) << "the second object's sight";
        EXPECT_NEAR(sight.y, 0.0f, 1e-5f);
        EXPECT_EQ(AI_EvalFunc_DYNGetFlags_C(k.w.hero) & 0x40000, 0) << "gravity back on";
        EXPECT_EQ(AI_Word(AI_InstanceOfObject(k.camera)->puc_Variables + kCameraFlashWord), 1);
        hero::Vars v = k.w.Vars();
        // The hero is handed to a scripted state with his input off, so the player cannot move him
        // while he is being brought back.
        EXPECT_EQ(v.Get(hero::mi_BhvState), 24);
        EXPECT_EQ(v.Get(hero::mi_BhvSubState), 2401);
        EXPECT_EQ(v.Get(hero::mb_InputEnabled), 0);
        EXPECT_EQ(k.w.hero->pst_World, c.moves ? second.w : before);
        // The manager stays in the commands' world, so the two share a world exactly when the hero
        // was not moved.
        EXPECT_EQ(AI_EvalFunc_OBJSameWorld_C(k.w.hero, k.manager), c.moves ? 0 : 1);
    }
    // Another command leaves the hero and the camera alone.
    Commands k;
    const MATH_tdst_Vector at = PosOf(k.w.hero);
    // The command next to 110, with the second object named, must do none of this.
    k.Command(111);
    k.Frame();
    EXPECT_FLOAT_EQ(PosOf(k.w.hero).x, at.x);
    EXPECT_EQ(AI_Word(AI_InstanceOfObject(k.camera)->puc_Variables + kCameraFlashWord), 0);
    EXPECT_NE(AI_EvalFunc_SFXGetInt_C(k.manager, kFlashId, kFlashColour), 0x00ffffff) << "no flash";
}

TEST(PulseManagerCommands, TwentyTwentyTwoAndOneHundredTenWithoutASecondObjectDoNothingAndSaySo)
{
    for (int32_t command : {20, 22, 110})
    {
        SCOPED_TRACE(command);
        Commands k;
        const MATH_tdst_Vector at = PosOf(k.w.hero);
        const size_t objects = WorldObjects(k.w).size();
        enemytest::LogCapture log;
        // Sent twice but expected in the log once: the complaint is not repeated for every
        // message, which keeps a script that sends each frame from filling the log.
        for (int i = 0; i < 2; ++i)
        {
            k.Command(command, {0, 0, 1.5f}, 1.0f, 0, false);
            k.Frame();
        }
        EXPECT_EQ(log.Count("command " + std::to_string(command) + " names no second object: ignored"), 1u)
            << log.Text();
        EXPECT_EQ(k.V().o_Marker, 0u) << "no marker";
        EXPECT_EQ(WorldObjects(k.w).size(), objects) << "no copy";
        EXPECT_FLOAT_EQ(PosOf(k.w.hero).x, at.x) << "the hero stays";
        EXPECT_FLOAT_EQ(PosOf(k.w.hero).y, at.y);
        EXPECT_EQ(AI_Word(AI_InstanceOfObject(k.camera)->puc_Variables + kCameraFlashWord), 0);
        EXPECT_NE(AI_EvalFunc_SFXGetInt_C(k.manager, kFlashId, kFlashColour), 0x00ffffff) << "no flash";
        EXPECT_NE(k.w.Vars().Get(hero::mi_BhvState), 24) << "no scripted state";
    }
}

constexpr uint32_t kSender = 0x3d0f0030u, kSparks = 0x2e004f22u, kBurstA = 0x2e005831u, kBurstB = 0x2e005836u;
// The one flag commands 1 and 2 change. All cases also have 0x40 set, to show that the other bits
// survive.
constexpr int32_t kParticleFlag = 0x40000;

TEST(PulseManagerCommands, OneClearsAndTwoSetsTheSendersParticleFlagOrItsBonesWhenTheFourthValueNamesOne)
{
    // A fourth value of 0 or -1 means the sender itself, and 1 names a bone. Setting a set flag or
    // clearing a clear one changes nothing, and commands 0 and 3 border the pair.
    const struct
    {
        int32_t command, fourth;
        uint32_t before;
        bool after;
    } cases[] = {
        {2, 0, 0x40, true},           {1, 0, 0x40 | kParticleFlag, false}, {2, -1, 0x40, true},
        {1, 0, 0x40, false},          {2, 0, 0x40 | kParticleFlag, true},
        // Bone 1 of a sender without a skeleton: no target, the sender kept.
        {2, 1, 0x40, false},          {1, 1, 0x40 | kParticleFlag, true},
        {3, 0, 0x40, false},          {0, 0, 0x40 | kParticleFlag, true},
    };
    for (const auto& c : cases)
    {
        Commands k({{kSender, c.before}});
        OBJ_tdst_GameObject* sender = k.Marker(kSender);
        // Guards the setup: if the content's flags had not arrived, the cases that expect no
        // change would prove nothing.
        ASSERT_EQ((AI_EvalFunc_SFXParticleGetFlags_C(sender) & kParticleFlag) != 0, (c.before & kParticleFlag) != 0)
            << "the content's flags";
        const MATH_tdst_Vector none{0, 0, 0};
        // Sent directly and not through Command, because here the sender must be the particle
        // object and not the hero.
        AI_EvalFunc_MSGSendFull_C(k.manager, 8, sender, nullptr, &none, &none, 0.0f, 0.0f, c.command, c.fourth);
        k.Frame();
        EXPECT_EQ((AI_EvalFunc_SFXParticleGetFlags_C(sender) & kParticleFlag) != 0, c.after)
            << c.command << " " << c.fourth << " from " << std::hex << c.before;
        EXPECT_EQ(AI_EvalFunc_SFXParticleGetFlags_C(sender) & 0x40, 0x40) << "the other flags kept";
    }
}

TEST(PulseManagerCommands, ThirtyToThirtyTwoPutASparkSourceAtTheSecondObjectAndFortyOneOnEachBurstThatExists)
{
    // 30 to 32 feed only the sparks, 40 only the two bursts. 29, 33 and 41 border those ranges,
    // and the unnamed cases show that without a second object no source is added.
    const struct
    {
        int32_t command;
        bool named;
        int32_t added[3];  ///< sources added to the sparks and the two bursts
    } cases[] = {
        {30, true, {1, 0, 0}}, {31, true, {1, 0, 0}},  {32, true, {1, 0, 0}},  {40, true, {0, 1, 1}},
        {30, false, {0, 0, 0}}, {40, false, {0, 0, 0}}, {33, true, {0, 0, 0}}, {29, true, {0, 0, 0}},
        {41, true, {0, 0, 0}},
    };
    const uint32_t keys[3] = {kSparks, kBurstA, kBurstB};
    for (const auto& c : cases)
    {
        Commands k({{kSparks}, {kBurstA}, {kBurstB}});
        int32_t before[3];
        for (int i = 0; i < 3; ++i)
        {
            ASSERT_NE(PGEN_GetObjectEmitters(k.Marker(keys[i])), nullptr) << i;
            // Only the increase is compared, so it does not matter how many sources a generator
            // has from its own content.
            before[i] = PGEN_GetObjectEmitters(k.Marker(keys[i]))->l_Count;
        }
        k.Command(c.command, {0, 0, 0}, 0, 0, c.named);
        k.Frame();
        for (int i = 0; i < 3; ++i)
        {
            const PGEN_tdst_EmitterList* list = PGEN_GetObjectEmitters(k.Marker(keys[i]));
            ASSERT_EQ(list->l_Count - before[i], c.added[i]) << c.command << " " << c.named << " generator " << i;
            if (!c.added[i]) continue;
            const MATH_tdst_Matrix& frame = list->pst_Emitters[list->l_Count - 1].st_Frame;
            EXPECT_FLOAT_EQ(frame.T.x, kSecondAt.x) << c.command << " " << i << ": at the second object";
            EXPECT_FLOAT_EQ(frame.T.y, kSecondAt.y) << c.command << " " << i;
            EXPECT_NEAR(frame.I.x, kSecondSight.x, 1e-6f) << c.command << " " << i << ": along its sight";
            EXPECT_NEAR(frame.I.y, kSecondSight.y, 1e-6f) << c.command << " " << i;
        }
    }
    // Without the first burst, 40 still feeds the second.
    Commands k({{kSparks}, {kBurstB}});
    const int32_t before = PGEN_GetObjectEmitters(k.Marker(kBurstB))->l_Count;
    k.Command(40);
    k.Frame();
    EXPECT_EQ(PGEN_GetObjectEmitters(k.Marker(kBurstB))->l_Count, before + 1);
}

// ---------------------------------------------------------------- zones

constexpr uint32_t kZoneKey = 0x3d0f0010u, kZoneModel = 0x3d0f0011u;
// All four are listed in the zone's function keys. Init and start are bound to events 5 and 4, and
// the update is the function that Updates looks for in track slot 2.
constexpr uint32_t kListen = 0x32003649u, kZoneInit = 0x3200364cu, kZoneStart = 0x3200364du, kUpdate = 0x32003653u;

struct Zone
{
    /// A zone at distance from the hero along x, of the mode and output,
    /// started at once or by message 300 (stopped by 301).
    Zone(float distance, int32_t mode, int32_t output, bool startOn)
    {
        w.room = {HeroWorld::Floor()};
        w.wordObjects.push_back(PulseManager(true));
        contentkit::LevelModel z;
        z.layout = contentkit::LevelLayout::PulseZone;
        // Byte offsets into the zone's variables: 20 and 28 hold the start and stop message ids,
        // 36 whether it starts at once, 48 the mode and 52 the output.
        z.initWords = {{20, 300}, {28, 301}, {36, startOn ? 1u : 0u}, {48, uint32_t(mode)}, {52, uint32_t(output)}};
        z.eventProcs = {0, 0, 0, 0, kZoneStart, kZoneInit};
        HeroWorld::WordObject o{kZoneKey, kZoneModel, {}};
        o.vars = contentkit::LevelVariables(z);
        o.functionKeys = {kListen, kZoneInit, kZoneStart, kUpdate};
        // Lets the zone receive messages; without it 300 and 301 would not reach it.
        o.identity = OBJ_C_IdentityFlag_Msg;
        w.wordObjects.push_back(o);
        w.Load();
        zone = w.Other(kZoneKey);
        Start(w.Other(kManagerKey));
        // Init comes before start, because the start relies on the variables the init has filled,
        // among them the levels and the radius.
        for (int event : {5, 4}) AI_TriggerEvent(zone, event);
        w.Frame(kStep);
        // Off the origin, where a zone's last hero position starts.
        MATH_tdst_Vector at{}, h{};
        AI_EvalFunc_OBJGetPos_C(w.hero, &h);
        h.x += 0.25f;
        AI_EvalFunc_OBJSetPos_C(w.hero, &h);
        at = {h.x + distance, h.y, h.z};
        // The zone is placed relative to the hero's new position, so the requested distance is the
        // real one at this moment.
        AI_EvalFunc_OBJSetPos_C(zone, &at);
    }
    const lvl::PulseZoneVars& V() const
    {
        return *reinterpret_cast<const lvl::PulseZoneVars*>(AI_InstanceOfObject(zone)->puc_Variables);
    }
    bool Updates() const
    {
        // The zone is active when its update function sits in track slot 2, so the slot is
        // compared with the function the key resolves to.
        return AI_InstanceOfObject(zone)->aul_TrackFunctions[2] == AI_ResolveKey('\'', kUpdate);
    }
    // Measured from the current positions and not taken from the constructor, since the hero may
    // settle on the floor in the meantime.
    float Distance() const
    {
        MATH_tdst_Vector a{}, b{};
        AI_EvalFunc_OBJGetPos_C(zone, &a);
        AI_EvalFunc_OBJGetPos_C(w.hero, &b);
        return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
    }
    Outputs Frame()
    {
        const Outputs mark = Outputs::Now();
        w.Frame(kStep);
        return Outputs::Now().Since(mark);
    }
    HeroWorld w;
    OBJ_tdst_GameObject* zone = nullptr;
};

TEST(PulseZone, ByDistanceItFeedsTheManagerTheSameEveryFrameWhileTheHeroStands)
{
    Zone z(1.5f, 2, 2, true);
    EXPECT_EQ(z.V().i_CentreLevel, 32);
    EXPECT_EQ(z.V().i_EdgeLevel, 64);
    EXPECT_EQ(z.V().f_Radius, 3.0f);
    ASSERT_TRUE(z.Updates()) << "started at once";
    // The first frame after the move is run but not checked; the three that follow must all give
    // the same result.
    z.Frame();
    for (int i = 0; i < 3; ++i)
    {
        const Outputs o = z.Frame();
        // The level rises from 32 at the centre to 64 at the 3 m edge. At 1.5 m that is 32 + 32 *
        // 1.5 / 3 = 48.
        const int32_t level = int32_t(std::lround(32.0f + 32.0f * z.Distance() / 3.0f));
        EXPECT_EQ(o.switches, 1u) << i;
        EXPECT_EQ(o.strengths, 1u) << i;
        EXPECT_EQ(o.strength, level) << i;
        EXPECT_EQ(z.V().i_LastLevel, level) << i;
        EXPECT_EQ(z.V().i_LastSwitch, 1) << i;
    }
    // Outside 3 m: nothing, and the phase starts again.
    Zone far(3.5f, 2, 2, true);
    far.Frame();
    const Outputs o = far.Frame();
    EXPECT_EQ(o.switches + o.strengths, 0u);
    // 5 * 0.125 = 0.625 after two frames outside. Without a reset on each of them the phase would
    // have reached 1.25.
    EXPECT_EQ(far.V().f_Phase, 5.0f * kStep) << "reset, then grown by the frame";
}

TEST(PulseZone, OutputsSwitchOnlyLevelOnlyOrBothAndModeZeroSendsNothing)
{
    // Output 0 gives only the switch, 1 only the strength and 2 both. Modes 0 and 3 send nothing
    // even with output 2.
    const struct
    {
        int32_t mode, output;
        uint32_t switches, strengths;
    } cases[] = {{2, 0, 1, 0}, {2, 1, 0, 1}, {2, 2, 1, 1}, {1, 0, 1, 0}, {0, 2, 0, 0}, {3, 2, 0, 0}};
    for (const auto& c : cases)
    {
        Zone z(1.0f, c.mode, c.output, true);
        z.Frame();
        const Outputs o = z.Frame();
        EXPECT_EQ(o.switches, c.switches) << c.mode << " " << c.output;
        EXPECT_EQ(o.strengths, c.strengths) << c.mode << " " << c.output;
    }
}

TEST(PulseZone, StartAndStopMessagesPutTheUpdateInSlotTwoAndTakeItOut)
{
    Zone z(1.0f, 2, 2, false);
    EXPECT_FALSE(z.Updates());
    AI_EvalFunc_MSGSendId_C(z.zone, 300, 0);
    // The zone reads its messages in its own AI run, so a frame has to pass before the slot
    // changes.
    z.Frame();
    EXPECT_TRUE(z.Updates());
    AI_EvalFunc_MSGSendId_C(z.zone, 301, 0);
    z.Frame();
    EXPECT_FALSE(z.Updates());
    z.Frame();
    // One frame is let through after the stop, then the outputs must be silent although the hero
    // still stands inside the radius.
    EXPECT_EQ(z.Frame().strengths, 0u);
}
}  // namespace
