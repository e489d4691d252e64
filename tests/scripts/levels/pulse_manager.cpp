// The pulse manager and the pulse zones on kit-written objects: the queue
// filled through fnv_AddTimedPulse, the frame's output and ageing run by the
// manager's main function in the AI pass, the levels, the commands sent by
// message, and a zone feeding the manager while the hero stands near it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "ai/AIload.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjposition.h"
#include "scripts/support/PulseManager.h"

namespace
{
using herotest::HeroWorld;
using namespace leveltest;

constexpr uint32_t kGameState = 0xcc00008eu;
/// A frame time whose multiples are exact in floats.
constexpr float kStep = 0.125f;

uint32_t Bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

/// The pad outputs' calls and last strength after a step, from a mark.
struct Outputs
{
    uint32_t switches, strengths;
    int32_t strength;
    static Outputs Now() { return {lvl::g_PadPulse.ul_SwitchCalls, lvl::g_PadPulse.ul_StrengthCalls, lvl::g_PadPulse.l_Strength}; }
    Outputs Since(const Outputs& mark) const { return {switches - mark.switches, strengths - mark.strengths, strength}; }
};

/// A world with the hero on a floor, the game-state object and the manager
/// (running or not), started; frames at kStep.
struct Manager
{
    explicit Manager(bool run, std::map<uint32_t, uint32_t> initWords = {})
    {
        w.room = {HeroWorld::Floor()};
        w.wordObjects.push_back({kGameState, 0x3d0f0002u, {}});
        HeroWorld::WordObject m = PulseManager(run);
        contentkit::LevelModel model;
        model.initTracks[0] = run ? kManagerMain : 0;
        model.eventProcs = {0, 0, 0, 0, 0, kManagerInit};
        model.initWords = std::move(initWords);
        m.vars = contentkit::LevelVariables(model);
        w.wordObjects.push_back(m);
        w.Load();
        manager = w.Other(kManagerKey);
        Start(manager);
        w.Frame(kStep);
    }
    const lvl::PulseManagerVars& V() const { return Vars(manager); }
    /// One frame; the outputs it drove.
    Outputs Frame()
    {
        const Outputs mark = Outputs::Now();
        w.Frame(kStep);
        return Outputs::Now().Since(mark);
    }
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
    OBJ_tdst_GameObject* manager = nullptr;
};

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
    EXPECT_EQ(v.l_StrengthDim, 10) << "the layout's array words stay";
}

TEST(PulseManager, TenPulsesAreQueuedAndTheEleventhDroppedButItsSwitchTimerKept)
{
    Manager m(false);
    for (int i = 0; i < 10; ++i) fnv_AddTimedPulse(m.manager, 1, 1.0f + float(i), 10.0f * float(i), float(i));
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
            EXPECT_FLOAT_EQ(q[0].time, std::max(c.duration - kStep, 0.0001f)) << c.kind << " " << c.duration;
        }
        EXPECT_FLOAT_EQ(m.V().f_SwitchTimer, c.timer) << c.kind << " " << c.duration;
        int32_t on = -1;
        Pulse_Manager_fnb_IsSwitchTimerOn(m.manager, &on);
        EXPECT_EQ(on, c.timer > 0 ? 1 : 0) << c.kind;
    }
    // Only a longer duration raises a running timer.
    Manager m(false);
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
    fnv_AddTimedPulse(m.manager, 1, 2 * kStep, 140.0f, 140.0f);
    Outputs o = m.Frame();
    EXPECT_EQ(o.strengths, 1u);
    EXPECT_EQ(o.strength, 140) << "not 280";
    EXPECT_EQ(o.switches, 0u) << "no timer, no request";
    // Both are spent after a frame of age, but the second, moved into the
    // first's place, is aged on the next frame only.
    ASSERT_EQ(Queue(m.manager).size(), 1u);
    EXPECT_FLOAT_EQ(Queue(m.manager)[0].time, kStep);
    o = m.Frame();
    EXPECT_EQ(o.strengths, 1u);
    EXPECT_EQ(o.strength, 140) << "now first: whole";
    EXPECT_TRUE(Queue(m.manager).empty());
    o = m.Frame();
    EXPECT_EQ(o.strengths, 0u) << "nothing queued, nothing output";

    // A spent pulse takes the last entry, which is aged on the next frame.
    fnv_AddTimedPulse(m.manager, 1, 2 * kStep, 10.0f, 0.0f);   // one frame
    fnv_AddTimedPulse(m.manager, 1, 8 * kStep, 20.0f, 5.0f);   // seven
    fnv_AddTimedPulse(m.manager, 1, 4 * kStep, 40.0f, 30.0f);  // three
    o = m.Frame();
    EXPECT_EQ(o.strength, 10 + 15 + 10);
    std::vector<Queued> q = Queue(m.manager);
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].strength, 40.0f) << "the last entry moved into the spent one's place";
    EXPECT_FLOAT_EQ(q[0].time, 3 * kStep) << "not aged on the frame it moved";
    EXPECT_FLOAT_EQ(q[1].time, 6 * kStep);
    o = m.Frame();
    EXPECT_EQ(o.strength, 40 + 15);
    q = Queue(m.manager);
    EXPECT_FLOAT_EQ(q[0].time, 2 * kStep);

    // A pulse shorter than a frame is output once.
    Manager s(true);
    fnv_AddTimedPulse(s.manager, 1, 0.01f, 90.0f, 0.0f);
    EXPECT_EQ(s.Frame().strengths, 1u);
    EXPECT_EQ(s.Frame().strengths, 0u);
}

TEST(PulseManager, TheSwitchOutputRunsWhileTheTimerRuns)
{
    Manager m(true);
    fnv_AddTimedPulse(m.manager, 0, 0.3f, 0, 0);  // 0.175 left
    EXPECT_EQ(m.Frame().switches, 1u);
    EXPECT_EQ(m.Frame().switches, 1u) << "0.05 left at its start";
    EXPECT_EQ(m.V().f_SwitchTimer, 0.0f) << "not below 0";
    const Outputs o = m.Frame();
    EXPECT_EQ(o.switches, 0u);
    EXPECT_EQ(o.strengths, 0u) << "a switch pulse has no strength";
}

TEST(PulseManager, LevelsOfAFrameAddByModeAndAreOutputOnce)
{
    Manager m(true);
    Pulse_Manager_fnv_AddLevel(m.manager, 1, 1, 40.4f, 64);   // 40
    Pulse_Manager_fnv_AddLevel(m.manager, 1, 1, 100.0f, 64);  // + (100 - 64)
    Pulse_Manager_fnv_AddLevel(m.manager, 1, 2, 50.0f, 64);   // another mode: the switch only
    Pulse_Manager_fnv_AddLevel(m.manager, 1, 3, 50.0f, 64);   // a third: nothing
    EXPECT_EQ(m.V().i_LevelSum, 76);
    EXPECT_EQ(m.V().i_LevelMode, 1);
    EXPECT_EQ(m.V().i_OtherMode, 2);
    EXPECT_EQ(m.V().b_SwitchRequest, 1);
    fnv_AddTimedPulse(m.manager, 1, 1.0f, 30.0f, 20.0f);  // with a level, less its overlap
    Outputs o = m.Frame();
    EXPECT_EQ(o.switches, 1u);
    EXPECT_EQ(o.strength, 76 + 10);
    EXPECT_EQ(m.V().i_LevelSum, 0);
    EXPECT_EQ(m.V().i_LevelMode, 0);
    EXPECT_EQ(m.V().i_OtherMode, 0);
    EXPECT_EQ(m.V().b_SwitchRequest, 0);

    const struct
    {
        int32_t kind, mode;
        float amount;
        int32_t strength;  // -1: no strength output
        uint32_t switches;
    } cases[] = {
        {0, 2, 1.0f, -1, 1},    // a switch source
        {0, 2, 0.0f, -1, 0},    // of no amount
        {1, 2, 300.0f, 255, 0}, // a level above 255 is cut, whatever is queued
        {1, 0, 12.6f, 23, 0},   // rounded to the nearest, the queue's 10 added
        {2, 1, 50.0f, -1, 0},   // no such kind
    };
    for (const auto& c : cases)
    {
        Manager k(true);
        fnv_AddTimedPulse(k.manager, 1, 1.0f, 10.0f, 0.0f);  // the queue's 10 under a level
        Pulse_Manager_fnv_AddLevel(k.manager, c.kind, c.mode, c.amount, 0);
        o = k.Frame();
        EXPECT_EQ(o.switches, c.switches) << c.kind << " " << c.amount;
        EXPECT_EQ(o.strength, c.strength < 0 ? 10 : c.strength) << c.kind << " " << c.amount;
    }
}

TEST(PulseManager, CommandsQueueAndClearAndBroadcastsClear)
{
    Manager m(true);
    m.Send(8, 50, 0.5f, 100.0f);  // a pulse of both kinds, half its strength overlapping
    Outputs o = m.Frame();
    EXPECT_EQ(o.strength, 100);
    EXPECT_EQ(o.switches, 1u);
    std::vector<Queued> q = Queue(m.manager);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].overlap, 50.0f);
    EXPECT_FLOAT_EQ(q[0].time, 0.5f - 2 * kStep) << "queued, then aged on the same run";
    const struct
    {
        int32_t id, value;
        bool clears;
    } cases[] = {{7, 2, true}, {7, 3, true}, {7, 1, false}, {8, 51, true}, {8, 52, false}, {9, 51, false}};
    for (const auto& c : cases)
    {
        Manager k(true);
        fnv_AddTimedPulse(k.manager, 1, 5.0f, 10.0f, 0.0f);
        k.Send(c.id, c.value);
        const Outputs o = k.Frame();
        EXPECT_EQ(Queue(k.manager).empty(), c.clears) << c.id << " " << c.value;
        EXPECT_EQ(o.strengths, c.clears ? 0u : 1u) << c.id << " " << c.value << ": cleared before the output";
    }
}

// ---------------------------------------------------------------- zones

constexpr uint32_t kZoneKey = 0x3d0f0010u, kZoneModel = 0x3d0f0011u;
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
        z.initWords = {{20, 300}, {28, 301}, {36, startOn ? 1u : 0u}, {48, uint32_t(mode)}, {52, uint32_t(output)}};
        z.eventProcs = {0, 0, 0, 0, kZoneStart, kZoneInit};
        HeroWorld::WordObject o{kZoneKey, kZoneModel, {}};
        o.vars = contentkit::LevelVariables(z);
        o.functionKeys = {kListen, kZoneInit, kZoneStart, kUpdate};
        o.identity = OBJ_C_IdentityFlag_Msg;
        w.wordObjects.push_back(o);
        w.Load();
        zone = w.Other(kZoneKey);
        Start(w.Other(kManagerKey));
        for (int event : {5, 4}) AI_TriggerEvent(zone, event);
        w.Frame(kStep);
        // Off the origin, where a zone's last hero position starts.
        MATH_tdst_Vector at{}, h{};
        AI_EvalFunc_OBJGetPos_C(w.hero, &h);
        h.x += 0.25f;
        AI_EvalFunc_OBJSetPos_C(w.hero, &h);
        at = {h.x + distance, h.y, h.z};
        AI_EvalFunc_OBJSetPos_C(zone, &at);
    }
    const lvl::PulseZoneVars& V() const
    {
        return *reinterpret_cast<const lvl::PulseZoneVars*>(AI_InstanceOfObject(zone)->puc_Variables);
    }
    bool Updates() const
    {
        return AI_InstanceOfObject(zone)->aul_TrackFunctions[2] == AI_ResolveKey('\'', kUpdate);
    }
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
    z.Frame();
    for (int i = 0; i < 3; ++i)
    {
        const Outputs o = z.Frame();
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
    EXPECT_EQ(far.V().f_Phase, 5.0f * kStep) << "reset, then grown by the frame";
}

TEST(PulseZone, OutputsSwitchOnlyLevelOnlyOrBothAndModeZeroSendsNothing)
{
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
    z.Frame();
    EXPECT_TRUE(z.Updates());
    AI_EvalFunc_MSGSendId_C(z.zone, 301, 0);
    z.Frame();
    EXPECT_FALSE(z.Updates());
    z.Frame();
    EXPECT_EQ(z.Frame().strengths, 0u);
}
}  // namespace
