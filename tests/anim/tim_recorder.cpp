// The time recorder driven frame by frame with an injected game clock:
// timing numbers, states, round trips of positions and hierarchy, objects
// created or registered during the recording, cuts, and recording without
// allocations.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "anim/EVErecord.h"
#include "anim/TIMErecorder.h"
#include "base/memory/Allocator.h"
#include "collision/DYNdynamics.h"
#include "engine/Sound/SNDinterface.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/WORld/WORworld.h"
#include "pc/TIMframe.h"
#include "sdk/MATHs/MATHinit.h"
#include "sdk/MATHs/MATHquaternion.h"

namespace
{
// Microseconds, slightly under a 60th of a second: 60 frames make 999,960 µs, just short of a full
// second.
constexpr uint64_t kFrame = 16666;
// Bits of an object's uw_RecordFlags, which choose what is recorded for it.
constexpr uint16_t kPosition = 0x0100, kRotation = 0x0200, kHierarchy = 0x0001;

class Recorder : public testing::Test
{
protected:
    void SetUp() override
    {
        MATH_Init();
        // The same value as m_Start, so Seconds() counts from 0.
        TIM_gull_TimeUs = 1000000000;
        TIM_gull_FrameTimeUs = kFrame;
        TIM_gf_FrameTime = float(kFrame) / 1e6f;
        // Engine code reaches the recorder through this global; creating a duplicate or removing
        // an object in the tests below changes this recorder's entries.
        ENG_gpst_TimeRecorder = &m_Recorder;
    }
    void TearDown() override
    {
        // The entries go before the objects they refer to, and the global pointer is cleared last,
        // because removing an object may still look for the recorder.
        m_Recorder.RemoveAll();
        for (OBJ_tdst_GameObject* o : m_Objects) OBJ_GameObject_Remove(o, false);
        ENG_gpst_TimeRecorder = nullptr;
        // A test may end in the middle of a rewind, which leaves sound switched off.
        SND_gi_SoundAllowed = 1;
    }
    // The fixture removes the object in TearDown, so a test that removes one itself must also take
    // it out of m_Objects. The extended part is requested for every object because the record
    // flags live there.
    OBJ_tdst_GameObject* NewObject(uint16_t recordFlags, uint32_t identity = 0)
    {
        OBJ_tdst_GameObject* o =
            OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject | identity);
        o->pst_Extended->uw_RecordFlags = recordFlags;
        m_Objects.push_back(o);
        return o;
    }
    /// The scene at game time t (µs since the start): x moves at 0.5 unit/s,
    /// the yaw turns at 0.3 rad/s.
    static MATH_tdst_Vector PositionAt(double seconds) { return {float(0.5 * seconds), 1.0f, 2.0f}; }
    static float YawAt(double seconds) { return float(0.3 * seconds); }
    void Place(OBJ_tdst_GameObject* o, double seconds)
    {
        MATH_tdst_Matrix* m = o->pst_Matrices;
        const float a = YawAt(seconds);
        MATH_SetIdentityMatrix(m);
        m->I = MATH_tdst_Vector{std::cos(a), std::sin(a), 0.0f};
        m->J = MATH_tdst_Vector{-std::sin(a), std::cos(a), 0.0f};
        m->T = PositionAt(seconds);
        m->lType |= MATH_Cul_TypeTranslation | MATH_Cul_TypeRotation;
    }
    double Seconds() const { return double(TIM_gull_TimeUs - m_Start) / 1e6; }
    /// One recorded frame: time moves, the scene follows, the recorder samples.
    void RecordFrame(const std::vector<OBJ_tdst_GameObject*>& moving)
    {
        // The clock has to move first: Place reads it through Seconds(), and the recorder then
        // samples a scene that matches the new time.
        TIM_gull_TimeUs += kFrame;
        for (OBJ_tdst_GameObject* o : moving) Place(o, Seconds());
        m_Recorder.Update();
    }
    // The game clock runs forward here too, and no object is placed, so whatever moves is moved by
    // the recorder.
    void RewindFrame()
    {
        TIM_gull_TimeUs += kFrame;
        m_Recorder.RewindStep();
    }
    CTimeRecorder m_Recorder;
    std::vector<OBJ_tdst_GameObject*> m_Objects;
    uint64_t m_Start = 1000000000;
};

TEST_F(Recorder, WithoutEntriesEveryCallLeavesItIdle)
{
    NewObject(0);  // records nothing: never registered
    m_Recorder.AddObject(m_Objects[0]);
    EXPECT_EQ(m_Recorder.GetEntryCount(), 0u);
    for (auto call : {&CTimeRecorder::Start, &CTimeRecorder::Pause, &CTimeRecorder::Resume, &CTimeRecorder::Restart,
                      &CTimeRecorder::StartRewind, &CTimeRecorder::RewindStep, &CTimeRecorder::Update})
    {
        (m_Recorder.*call)();
        EXPECT_EQ(m_Recorder.GetState(), CTimeRecorder::Idle);
    }
}

TEST_F(Recorder, HistoryStepAndStartOfARewind)
{
    OBJ_tdst_GameObject* o = NewObject(kPosition);
    m_Recorder.AddObject(o);
    m_Recorder.Start();
    // 1200 frames are about 20 s, by which time the history has reached its cap.
    for (int i = 0; i < 20 * 60; ++i) RecordFrame({o});
    EXPECT_EQ(m_Recorder.GetHistory(), CTimeRecorder::MaxHistory);
    m_Recorder.StartRewind();
    EXPECT_EQ(m_Recorder.GetState(), CTimeRecorder::Rewinding);
    // Starting a rewind gives up some of the history, at most one sample's length.
    EXPECT_LT(m_Recorder.GetHistory(), CTimeRecorder::MaxHistory);
    EXPECT_GE(m_Recorder.GetHistory(), CTimeRecorder::MaxHistory - CTimeRecorder::SampleLength);
    EXPECT_EQ(SND_gi_SoundAllowed, 0) << "no new sound while rewinding";
    WOR_tdst_World world{};
    world.f_TimeMarker = 3.0f;
    WOR_gpst_CurrentWorld = &world;
    RewindFrame();
    // The world is a local variable, so the global must not keep its address.
    WOR_gpst_CurrentWorld = nullptr;
    EXPECT_EQ(world.f_TimeMarker, 0.0f) << "the world's time marker is cleared";
    // A frame of 16,666 µs rounds to 17 ms. A rewind at normal speed therefore goes back 17,000 µs
    // a frame, a little more than recording goes forward.
    EXPECT_EQ(m_Recorder.GetRewindStep(), -17000);
    m_Recorder.SetRewindSpeed(2.0f);
    RewindFrame();
    EXPECT_EQ(m_Recorder.GetRewindStep(), -33000) << "-33,332 rounded to whole ms, less one";
}

TEST_F(Recorder, StatesAsATable)
{
    OBJ_tdst_GameObject* o = NewObject(kPosition);
    m_Recorder.AddObject(o);
    struct Step
    {
        void (CTimeRecorder::*call)();
        // The state expected after the call. The rows build on each other, so their order matters;
        // a stop requested while recording leaves the state as it is.
        int32_t state;
    } steps[] = {
        {&CTimeRecorder::Start, CTimeRecorder::Recording}, {&CTimeRecorder::Pause, CTimeRecorder::Paused},
        {&CTimeRecorder::Resume, CTimeRecorder::Recording}, {&CTimeRecorder::Update, CTimeRecorder::Recording},
        {&CTimeRecorder::Stop, CTimeRecorder::Idle},         {&CTimeRecorder::Start, CTimeRecorder::Recording},
        {&CTimeRecorder::RequestStop, CTimeRecorder::Recording},
    };
    for (const Step& s : steps)
    {
        TIM_gull_TimeUs += kFrame;
        (m_Recorder.*s.call)();
        EXPECT_EQ(m_Recorder.GetState(), s.state);
    }
    // About 2 s of recording, so that the rewind has something to go back over.
    for (int i = 0; i < 120; ++i) RecordFrame({o});
    m_Recorder.StartRewind();
    EXPECT_EQ(m_Recorder.GetState(), CTimeRecorder::Rewinding);
    m_Recorder.RequestStop();
    EXPECT_EQ(m_Recorder.GetState(), CTimeRecorder::StopRequested);
    // The stop takes effect at the end of the current sample (at most half a second).
    int frames = 0;
    // The limit of 60 frames ends the loop even when the stop does not take effect.
    while (m_Recorder.IsRewinding() && frames < 60)
    {
        RewindFrame();
        ++frames;
    }
    EXPECT_FALSE(m_Recorder.IsRewinding());
    // Half a second at 17 ms a frame takes 30 frames; one more is allowed.
    EXPECT_LE(frames, 31);
    EXPECT_EQ(m_Recorder.GetState(), CTimeRecorder::Recording) << "it was recording when the rewind started";
    EXPECT_EQ(TIM_gull_TimeUs, m_Recorder.GetTime()) << "the game clock is the recorder's";
    EXPECT_EQ(SND_gi_SoundAllowed, 1);
}

TEST_F(Recorder, RewindReproducesTheRecordedPositions)
{
    OBJ_tdst_GameObject* o = NewObject(kPosition | kRotation);
    // Placed before it is registered, so that the first state recorded already lies on the path.
    Place(o, 0);
    m_Recorder.AddObject(o);
    m_Recorder.Start();
    for (int i = 0; i < 20 * 60; ++i) RecordFrame({o});
    m_Recorder.StartRewind();
    const uint64_t end = m_Recorder.GetTime();
    for (int i = 0; i < 2 * 60 && m_Recorder.IsRewinding(); ++i)
    {
        RewindFrame();
        // The recorder's own clock, not the game's, tells which moment of the path is being shown.
        const double t = double(m_Recorder.GetTime() - m_Start) / 1e6;
        const MATH_tdst_Vector want = PositionAt(t);
        ASSERT_NEAR(o->pst_Matrices->T.x, want.x, 1e-3) << "frame " << i;
        ASSERT_NEAR(o->pst_Matrices->T.y, want.y, 1e-5);
        const float yaw = std::atan2(o->pst_Matrices->I.y, o->pst_Matrices->I.x);
        // atan2 gives an angle between -pi and pi, but the yaw has grown to about 6 rad after 20
        // s, so the expected angle is folded the same way: 5.9 becomes about -0.38.
        ASSERT_NEAR(yaw, std::remainder(YawAt(t), 2.0 * M_PI), 2e-3) << "frame " << i;
    }
    // 120 frames of 17,000 µs go back 2,040,000 µs.
    EXPECT_NEAR(double(end - m_Recorder.GetTime()), 120 * 17000.0, 1.0);
    // Ended by a stop: the game clock is the recorder's, the tracks end at the present.
    m_Recorder.RequestStop();
    while (m_Recorder.IsRewinding()) RewindFrame();
    const uint64_t back = TIM_gull_TimeUs;
    EXPECT_EQ(back, m_Recorder.GetTime());
    const CTimeRecorderEntry* e = m_Recorder.FindEntry(o);
    ASSERT_NE(e, nullptr);
    const EVE_tdst_Track& track = e->pst_Tracks->pst_Data->pst_AllTracks[0];
    // A copy of the count, while track is a reference and shows the events added later.
    const uint16_t cut = track.uw_NumEvents;
    EXPECT_LT(cut, CTimeRecorder::FastCapacity - 15) << "the rewound events are dropped";
    // Playing on records into the cut tracks, and a second rewind goes back over them.
    const double resumed = double(back - 1000000000) / 1e6;
    for (int i = 0; i < 60; ++i)
    {
        TIM_gull_TimeUs += kFrame;
        Place(o, resumed + double(i + 1) * double(kFrame) / 1e6);
        m_Recorder.Update();
    }
    EXPECT_EQ(m_Recorder.GetState(), CTimeRecorder::Recording);
    EXPECT_GT(track.uw_NumEvents, cut + 5) << "recording goes on in the cut track";
    m_Recorder.StartRewind();
    // 30 frames go back 0.51 s, which stays within the second recorded since the cut.
    for (int i = 0; i < 30; ++i) RewindFrame();
    const double t = double(m_Recorder.GetTime() - back) / 1e6 + resumed;
    EXPECT_NEAR(o->pst_Matrices->T.x, PositionAt(t).x, 2e-3);
}

TEST_F(Recorder, HierarchyChangesAreRecordedAtOnceAndRestatedEveryFiveSeconds)
{
    // With no record flags it gets no entry of its own; it serves as the father that the rewind
    // has to restore.
    OBJ_tdst_GameObject* father = NewObject(0);
    OBJ_tdst_GameObject* o = NewObject(kHierarchy | kPosition, OBJ_C_IdentityFlag_Hierarchy);
    // Set before the object is registered, so the first recorded state already has the father and
    // the local matrix.
    o->pst_Base->pst_Hierarchy->pst_Father = father;
    o->pst_Base->pst_Hierarchy->st_LocalMatrix.T = MATH_tdst_Vector{3, 0, 0};
    m_Recorder.AddObject(o);
    m_Recorder.Start();
    const CTimeRecorderEntry* e = m_Recorder.FindEntry(o);
    // ac_Track gives the index of the track that holds each kind of data for this entry.
    const EVE_tdst_Track& h = e->pst_Tracks->pst_Data->pst_AllTracks[e->ac_Track[CTimeRecorderEntry::Hierarchy]];
    const uint16_t first = h.uw_NumEvents;
    for (int i = 0; i < 60; ++i) RecordFrame({});
    EXPECT_EQ(h.uw_NumEvents, first) << "unchanged for a second";
    // Detached: recorded in the same frame.
    OBJ_ChangeIdentityFlags(o, o->ul_IdentityFlags & ~OBJ_C_IdentityFlag_Hierarchy, o->ul_IdentityFlags);
    RecordFrame({});
    EXPECT_EQ(h.uw_NumEvents, first + 1);
    // 301 frames are 5.017 s; 300 would be 4.9998 s and fall just short of the interval.
    for (int i = 0; i < 5 * 60 + 1; ++i) RecordFrame({});
    EXPECT_EQ(h.uw_NumEvents, first + 2) << "restated after 5 s";
    // A rewind over the detach puts the father and the local matrix back.
    m_Recorder.StartRewind();
    // Up to 7.14 s back, more than the roughly 6 s recorded, so the rewind is sure to pass the
    // detach made after the first second.
    for (int i = 0; i < 7 * 60 && m_Recorder.IsRewinding(); ++i) RewindFrame();
    EXPECT_TRUE(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy);
    EXPECT_EQ(o->pst_Base->pst_Hierarchy->pst_Father, father);
    EXPECT_EQ(o->pst_Base->pst_Hierarchy->st_LocalMatrix.T.x, 3.0f);
}

TEST_F(Recorder, DynamicsComeBackOnlyAtTheStartOfTheirEvent)
{
    OBJ_tdst_GameObject* o = NewObject(0x2000 | kPosition, OBJ_C_IdentityFlag_Dyna);
    DYN_tdst_Dynamics* d = DYN_GetObjectDynamics(o);
    ASSERT_NE(d, nullptr);
    DYN_SetFlags(d, DYN_C_Active | DYN_C_HasForces, d->ul_Flags);
    m_Recorder.AddObject(o);
    m_Recorder.Start();
    std::vector<float> recorded;
    for (int i = 0; i < 120; ++i)
    {
        // Momentum and gravity carry the same frame number with opposite signs, so the last check
        // can tell that both came from one event.
        d->st_Momentum.x = float(i);  // changes every frame
        d->pst_Forces->st_Gravity.z = -float(i);
        RecordFrame({});
        recorded.push_back(float(i));
    }
    // Taken away before the rewind, so that finding it afterwards proves it was restored.
    DYN_SetFlags(d, DYN_C_Active, d->ul_Flags);  // the forces record goes
    m_Recorder.StartRewind();
    std::vector<float> seen;
    for (int i = 0; i < 60 && m_Recorder.IsRewinding(); ++i)
    {
        RewindFrame();
        // Keeps one value for each change, so the length of seen counts how often the dynamics
        // were set.
        if (seen.empty() || seen.back() != d->st_Momentum.x) seen.push_back(d->st_Momentum.x);
    }
    // Half-second samples: about two changes in a second, each to a recorded value.
    EXPECT_LE(seen.size(), 3u);
    EXPECT_LT(seen.back(), 100.0f);
    // An exact match: a value interpolated between two samples would as a rule fall between the
    // whole numbers recorded.
    for (float m : seen) EXPECT_NE(std::find(recorded.begin(), recorded.end(), m), recorded.end()) << m;
    EXPECT_TRUE(d->ul_Flags & DYN_C_HasForces) << "the recorded flags bring the forces record back";
    ASSERT_NE(d->pst_Forces, nullptr);
    EXPECT_EQ(d->pst_Forces->st_Gravity.z, -seen.back());
}

TEST_F(Recorder, ObjectsCreatedOrRegisteredDuringTheRecording)
{
    OBJ_tdst_GameObject* keeper = NewObject(kPosition);
    m_Recorder.AddObject(keeper);
    m_Recorder.Start();
    for (int i = 0; i < 120; ++i) RecordFrame({keeper});
    // Created during play (duplicated): removed when the rewind passes its creation.
    OBJ_tdst_GameObject* spawned = OBJ_GameObject_Duplicate(nullptr, keeper, false, false, nullptr);
    // The duplicate is not added to m_Objects, because the rewind removes it and TearDown would
    // otherwise remove it again.
    ASSERT_NE(m_Recorder.FindEntry(spawned), nullptr) << "a duplicate registers itself";
    // Registered late but loaded: freezes instead.
    OBJ_tdst_GameObject* late = NewObject(kPosition);
    m_Recorder.AddObject(late);
    for (int i = 0; i < 30; ++i) RecordFrame({keeper, spawned, late});
    const MATH_tdst_Vector frozen = late->pst_Matrices->T;
    ASSERT_EQ(m_Recorder.GetEntryCount(), 3u);
    m_Recorder.StartRewind();
    // 60 frames go back 1.02 s, past the half second in which the spawned and the late object have
    // existed for the recorder.
    for (int i = 0; i < 60 && m_Recorder.IsRewinding(); ++i) RewindFrame();
    EXPECT_EQ(m_Recorder.GetEntryCount(), 2u) << "the spawned object went with its entry";
    EXPECT_EQ(m_Recorder.FindEntry(spawned), nullptr);
    EXPECT_NE(m_Recorder.FindEntry(keeper), nullptr);
    // From the first to the last of its 30 frames the late object moves about 0.24 units, so 0.3
    // allows for its earliest recorded position and nothing much beyond.
    EXPECT_NEAR(late->pst_Matrices->T.x, frozen.x, 0.3) << "no older state to go to";
}

TEST_F(Recorder, ForcedSampleCutsSoTheRewindJumps)
{
    OBJ_tdst_GameObject* o = NewObject(kPosition);
    Place(o, 0);
    m_Recorder.AddObject(o);
    m_Recorder.Start();
    for (int i = 0; i < 60; ++i) RecordFrame({o});
    // Teleport 100 units away and say so.
    o->pst_Matrices->T.x += 100.0f;
    // Called after the move and before the next Update, so that the new position starts afresh
    // instead of being joined to the last one by interpolation.
    m_Recorder.ForceSample(o);
    TIM_gull_TimeUs += kFrame;
    m_Recorder.Update();
    for (int i = 0; i < 60; ++i)
    {
        TIM_gull_TimeUs += kFrame;
        o->pst_Matrices->T.x += 0.01f;
        m_Recorder.Update();
    }
    m_Recorder.StartRewind();
    float previous = o->pst_Matrices->T.x;
    float largest = 0.0f, jumps = 0;
    // 90 frames go back 1.53 s, while the teleport lies about 1.02 s before the end.
    for (int i = 0; i < 90 && m_Recorder.IsRewinding(); ++i)
    {
        RewindFrame();
        const float move = std::fabs(o->pst_Matrices->T.x - previous);
        // Ordinary motion is about 0.01 units a frame and the teleport 100, so a limit of 1 tells
        // them apart.
        if (move > 1.0f) ++jumps;
        else largest = std::max(largest, move);
        previous = o->pst_Matrices->T.x;
    }
    EXPECT_EQ(jumps, 1) << "one jump back across the teleport";
    EXPECT_LT(largest, 0.1f) << "no slide across it";
    // The rewind has ended on the near side of the teleport, where x was below 1.
    EXPECT_LT(previous, 50.0f);
}

TEST_F(Recorder, RecordingAllocatesNothingPerFrame)
{
    ixo::Allocator* heap = MEM_GetDefaultAllocator();
    std::vector<OBJ_tdst_GameObject*> objects;
    for (int i = 0; i < 5; ++i)
    {
        objects.push_back(NewObject(kPosition | kRotation | kHierarchy));
        m_Recorder.AddObject(objects.back());
    }
    m_Recorder.Start();
    // A first second of recording lets allocations made on first use happen before the count is
    // taken.
    for (int i = 0; i < 60; ++i) RecordFrame(objects);
    const uint32_t live = heap->GetLiveCount();
    // About 16.7 s, long enough for the five-second restatement of the hierarchy to come round
    // three times.
    for (int i = 0; i < 1000; ++i) RecordFrame(objects);
    EXPECT_EQ(heap->GetLiveCount(), live);
}

TEST_F(Recorder, RestartEmptiesTheTracksAndRemovalDropsTheEntry)
{
    OBJ_tdst_GameObject* o = NewObject(kPosition);
    m_Recorder.AddObject(o);
    m_Recorder.Start();
    for (int i = 0; i < 120; ++i) RecordFrame({o});
    // Empties the tracks but keeps the entry, so the object need not be registered again.
    m_Recorder.Restart();
    EXPECT_EQ(m_Recorder.GetHistory(), 0);
    const CTimeRecorderEntry* e = m_Recorder.FindEntry(o);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->pst_Tracks->pst_Data->pst_AllTracks[0].uw_NumEvents, 0u);
    OBJ_GameObject_Remove(o, false);
    // The object is already gone, and TearDown would remove it a second time if it stayed in the
    // list.
    m_Objects.clear();
    EXPECT_EQ(m_Recorder.GetEntryCount(), 0u) << "removing an object drops its entry";
}
}  // namespace
