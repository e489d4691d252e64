// Object event-track functions: starting, stopping, pausing, resetting and
// seeking the track list an object file names, its time and duration, and
// the music lock without music, called as scripts call them.

#include <gtest/gtest.h>

#include <memory>

#include "ai/AIhandles.h"
#include "ai/functions/AIFevents.h"
#include "anim/ANIplayer.h"
#include "anim/EVEplay.h"
#include "anim/EVEtrack.h"
#include "contentkit/TrackListWriter.h"
#include "engine/WORld/WORobjects.h"
#include "pc/TIMframe.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/BigTestSupport.h"
#include "support/AIArgs.h"
#include "support/AIObjectFixture.h"

using namespace kootest;

namespace
{
// Plays the event tracks of an object, calls their script functions on it and compares the answers
// with the track parameters. The fixture writes two track lists into a container; WithTracks hangs
// one on a new object and resolves it, Play advances it by a chosen step, and CallOn and Get run
// one function on it as a script would. Time moves through the global frame time, which Play
// overwrites and the teardown puts back.
constexpr uint16_t kStartAll = 0x3b60, kStopAll = 0x3b61, kPauseAll = 0x3b62, kUnpauseAll = 0x3b63,
                   kStartTrack = 0x3b64, kStopTrack = 0x3b65, kPauseTrack = 0x3b66, kUnpauseTrack = 0x3b67,
                   kResetAll = 0x3b68, kResetTrack = 0x3b69, kIsStopped = 0x3b6a, kAllStopped = 0x3b6b,
                   kSeekEnd = 0x3b6c, kSetTime = 0x3b6d, kDuration = 0x3b6e, kGetTime = 0x3b6f, kSync = 0x3b70;
constexpr uint32_t kList = 0x2F000001u, kEmptyList = 0x2F000002u;

// Durations count sixtieths of a second: 60 is 1 s and 30 is 0.5 s, which together give the 1.5 s
// that kDuration answers below.
contentkit::TrackEvent Wait(uint16_t duration)
{
    contentkit::TrackEvent e;
    e.duration = duration;
    return e;
}

// Bit 0 of the flags tells whether the track runs at reset: 0x8001 does, 0x8000 waits for a start
// call.
contentkit::Track TrackOf(uint16_t flags, std::vector<contentkit::TrackEvent> events)
{
    contentkit::Track t;
    t.flags = flags;
    t.value = 0xFFFF;
    t.events = std::move(events);
    return t;
}

class AIEvents : public AIObjectTest
{
protected:
    void SetUp() override
    {
        AIObjectTest::SetUp();
        LOA_InitAddressTables();
        // Track 0 runs at reset (1 s then 0.5 s), track 1 waits to be
        // started (2 s), track 2 runs at reset without events.
        contentkit::TrackList l;
        l.tracks = {TrackOf(0x8001, {Wait(60), Wait(30)}), TrackOf(0x8000, {Wait(120)}), TrackOf(0x8001, {})};
        contentkit::TrackList only;
        only.tracks = {TrackOf(0x8001, {})};
        contentkit::ContainerWriter w;
        w.AddFile(kList, contentkit::TrackListWriter::Write(l));
        w.AddFile(kEmptyList, contentkit::TrackListWriter::Write(only));
        m_Open = std::make_unique<bigtest::OpenContainer>(w.Build());
        m_Runner = Actor();
        RunAs(m_Runner);
        m_Saved = TIM_gf_FrameTime;
    }
    // The base teardown runs while the container and the address tables still exist; then the
    // container goes before the tables, the reverse of their making.
    void TearDown() override
    {
        TIM_gf_FrameTime = m_Saved;
        AIObjectTest::TearDown();
        m_Open.reset();
        LOA_ClearAddressTables();
    }
    /// An object of the world whose file names the list, loaded and played once.
    OBJ_tdst_GameObject* WithTracks(uint32_t key = kList)
    {
        OBJ_tdst_GameObject* o = InWorld(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject);
        // The flag and the key have to be set before the content is queued, and the queue resolved
        // before the list can be fetched.
        OBJ_ChangeIdentityFlags(o, o->ul_IdentityFlags | OBJ_C_IdentityFlag_Events, 0xFFFFFFFFu);
        o->st_Keys.ul_Events = key;  // as the object reader keeps it
        ANI_QueueObjectContent(o);
        LOA_Resolve();
        OBJ_World_MarkLive(m_World);  // the world is entered
        // A step of zero plays the list without moving time, so the tests start from 0.
        Play(o, 0.0f);
        const EVE_tdst_TrackList* list = EVE_GetObjectTrackList(o);
        // ASSERT needs a function that returns void, so a missing list is recorded as a failure
        // here and the object is still returned.
        if (!list || !list->pst_Params) ADD_FAILURE() << "the list is not ready";
        return o;
    }
    static void Play(OBJ_tdst_GameObject* o, float dt)
    {
        TIM_gf_FrameTime = dt;
        EVE_PlayObjectTracks(o);
    }
    // Neither the list nor the index is checked: ask only for a track the object has.
    static const EVE_tdst_TrackParams& Params(OBJ_tdst_GameObject* o, int i)
    {
        return EVE_GetObjectTrackList(o)->pst_Params[i];
    }
    // The object is pushed after the arguments, and ai::CallOn makes the function act on it
    // instead of on m_Runner, whose instance runs the script.
    void CallOn(OBJ_tdst_GameObject* o, uint16_t id, const std::vector<AIArg>& args = {})
    {
        AINodeAssembler a;
        AIPushArgs(a, args);
        a.Const(int32_t(AI_ObjectToValue(o)), ai::Object).Key(ai::CallOn).Func(id);
        RunToEnd(a.Finish());
    }
    template <typename T>
    T Get(OBJ_tdst_GameObject* o, uint16_t id, const std::vector<AIArg>& args = {})
    {
        CallOn(o, id, args);
        // The answer must be the one value on the stack; dropping it lets the next Get expect a
        // depth of 1 again.
        EXPECT_EQ(AI_gi_StackDepth, 1) << std::hex << id;
        const T v = Top<T>();
        AI_DropValues(AI_gi_StackDepth);
        return v;
    }
    std::unique_ptr<bigtest::OpenContainer> m_Open;
    OBJ_tdst_GameObject* m_Runner = nullptr;
    float m_Saved = 0.0f;
};

TEST_F(AIEvents, StartAllKeepsRunningTracksRestartsStoppedOnesAndLeavesPauses)
{
    OBJ_tdst_GameObject* o = WithTracks();
    ASSERT_NE(EVE_GetObjectTrackList(o), nullptr);
    EXPECT_EQ(Get<int32_t>(o, kIsStopped, {1}), 1);
    Play(o, 0.25f);
    CallOn(o, kStartAll);
    EXPECT_NEAR(Params(o, 0).f_Time, 0.25f, 1e-6f) << "a running track goes on";
    EXPECT_EQ(Get<int32_t>(o, kIsStopped, {1}), 0) << "a stopped one starts";
    CallOn(o, kPauseAll);
    // While paused, the 0.25 s step adds nothing: the time stays 0.25 instead of reaching 0.5.
    Play(o, 0.25f);
    CallOn(o, kStartAll);
    EXPECT_TRUE(Params(o, 0).uw_Flags & EVE_C_ParamFlag_Paused) << "a paused running track stays paused";
    EXPECT_NEAR(Params(o, 0).f_Time, 0.25f, 1e-6f);
    CallOn(o, kUnpauseAll);
    CallOn(o, kStopAll);
    EXPECT_EQ(Get<int32_t>(o, kAllStopped), 1);
    EXPECT_NEAR(Params(o, 0).f_Time, 0.25f, 1e-6f) << "stopping keeps the place";
    CallOn(o, kStartAll);
    EXPECT_EQ(Params(o, 0).f_Time, 0.0f) << "stopped, then started: from the beginning";
    EXPECT_EQ(Get<int32_t>(o, kAllStopped), 0);
}

TEST_F(AIEvents, OneTrackAtATimeAndTheReset)
{
    OBJ_tdst_GameObject* o = WithTracks();
    CallOn(o, kStartTrack, {1});
    CallOn(o, kPauseTrack, {1});
    // Of the two 0.5 s steps the paused one does not count, so track 1 ends at 0.5 and not at 1.0.
    Play(o, 0.5f);
    EXPECT_EQ(Params(o, 1).f_Time, 0.0f) << "paused";
    CallOn(o, kUnpauseTrack, {1});
    Play(o, 0.5f);
    EXPECT_NEAR(Params(o, 1).f_Time, 0.5f, 1e-6f);
    CallOn(o, kStopTrack, {0});
    EXPECT_EQ(Get<int32_t>(o, kIsStopped, {0}), 1);
    CallOn(o, kResetTrack, {1});
    EXPECT_EQ(Get<int32_t>(o, kIsStopped, {1}), 1) << "track 1 does not run at reset";
    // Track 0 was stopped above; the reset runs it again from 0 because its flags have bit 0 set.
    CallOn(o, kResetAll);
    EXPECT_EQ(Get<int32_t>(o, kIsStopped, {0}), 0);
    EXPECT_EQ(Params(o, 0).f_Time, 0.0f);
    // Indices beyond the list change nothing and answer stopped.
    for (int32_t n : {-1, 3, 70000})
    {
        // -1 lies below the list, 3 is just past its last track, and 70000 is more than 16 bits
        // hold.
        for (uint16_t id : {kStartTrack, kStopTrack, kPauseTrack, kUnpauseTrack, kResetTrack, kSeekEnd})
            CallOn(o, id, {n});
        EXPECT_EQ(Get<int32_t>(o, kIsStopped, {n}), 1) << n;
    }
    // Track 0 still runs, so no stop call above reached it through a wrong index.
    EXPECT_EQ(Get<int32_t>(o, kIsStopped, {0}), 0);
}

TEST_F(AIEvents, TimeDurationSeekAndTheMusicLock)
{
    OBJ_tdst_GameObject* o = WithTracks();
    // This is (60 + 30) / 60 from track 0; the 2 s of track 1, which is stopped, do not show.
    EXPECT_EQ(Get<float>(o, kDuration), 1.5f);
    Play(o, 1.25f);
    EXPECT_NEAR(Get<float>(o, kGetTime), 1.25f, 1e-5f);
    CallOn(o, kSetTime, {0.5f});
    EXPECT_NEAR(Get<float>(o, kGetTime), 0.5f, 1e-5f);
    // -1 + 0.5 gives -0.5, so the time set before stays; the next call gives -1 + 1.75 = 0.75.
    CallOn(o, kSync, {0.5f});
    EXPECT_NEAR(Get<float>(o, kGetTime), 0.5f, 1e-5f) << "no music: -1 + 0.5 is before the start";
    CallOn(o, kSync, {1.75f});
    EXPECT_NEAR(Get<float>(o, kGetTime), 0.75f, 1e-5f) << "no music counts from -1";
    CallOn(o, kSeekEnd, {0});
    // The seek goes to the last event, index 1, and f_Time counts from the start of that event: 30
    // / 60 = 0.5 s, its full length.
    EXPECT_EQ(Params(o, 0).uw_CurrentEvent, 1);
    EXPECT_NEAR(Params(o, 0).f_Time, 0.5f, 1e-6f);
    CallOn(o, kSeekEnd, {2});  // no events: left alone
    EXPECT_EQ(Params(o, 2).uw_CurrentEvent, 0);
}

TEST_F(AIEvents, TracksWithoutEventsCountAsStoppedAndNoListAnswersZero)
{
    OBJ_tdst_GameObject* o = WithTracks(kEmptyList);
    // Asked for by its index, the track counts as running; the question about all tracks passes
    // over those without events, so the same list also answers stopped.
    EXPECT_EQ(Get<int32_t>(o, kIsStopped, {0}), 0) << "it runs";
    EXPECT_EQ(Get<int32_t>(o, kAllStopped), 1) << "but has no events";
    // This object has neither the events flag nor a list key, so the calls must leave it alone and
    // the getters need an answer without a list.
    OBJ_tdst_GameObject* bare = InWorld(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject);
    for (uint16_t id : {kStartAll, kStopAll, kResetAll, kPauseAll, kUnpauseAll}) CallOn(bare, id);
    CallOn(bare, kSetTime, {1.0f});
    EXPECT_EQ(Get<float>(bare, kDuration), 0.0f);
    EXPECT_EQ(Get<float>(bare, kGetTime), 0.0f);
    EXPECT_EQ(Get<int32_t>(bare, kAllStopped), 1);
}
}  // namespace
