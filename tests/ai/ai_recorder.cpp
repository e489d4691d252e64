// Time-recorder functions: recording, rewinding and its end, the stored
// time and its fraction, the rewind speed and one object's entry, called as
// scripts call them on the engine's recorder; and the extra-flag test.

#include <gtest/gtest.h>

#include "ai/AIhandles.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFrecorder.h"
#include "anim/TIMErecorder.h"
#include "engine/Sound/SNDinterface.h"
#include "pc/TIMframe.h"
#include "sdk/MATHs/MATHinit.h"
#include "support/AIObjectFixture.h"

using namespace kootest;

namespace
{
// Function ids as a script names them. Call and Get run them through an assembled script, so the
// id binding and the argument order are tested along with the recorder.
constexpr uint16_t kStartRewind = 0x3d86, kRestart = 0x3d87, kEndRewind = 0x3d88, kIsActive = 0x3d89,
                   kEndTrack = 0x3d8a, kGetSpeed = 0x3d8b, kSetSpeed = 0x3d8c, kFraction = 0x3d8d, kStop = 0x3da9,
                   kStart = 0x3daa, kPause = 0x3dab, kResume = 0x3dac, kTestExtra = 0x3dad, kClear = 0x3dae,
                   kUseTime = 0x3daf, kRemoveTrack = 0x3db0, kIsStarting = 0x3db1, kIsActive2 = 0x3db2,
                   kExhausted = 0x3db3;
// Microseconds per frame, so 60 frames make 999960, just short of one second.
constexpr uint64_t kFrame = 16666;

// Each test gets its own recorder with one recorded object in it, and drives time by hand through
// the global clock.
class AIRecorder : public AIObjectTest
{
protected:
    void SetUp() override
    {
        AIObjectTest::SetUp();
        MATH_Init();
        TIM_gull_TimeUs = 1000000000;
        TIM_gull_FrameTimeUs = kFrame;
        // The same frame time in seconds. The two globals have to agree, as engine code may read
        // either one.
        TIM_gf_FrameTime = float(kFrame) / 1e6f;
        // The script functions find the recorder through this global. It points at a fixture
        // member, so TearDown has to clear it before the fixture goes away.
        ENG_gpst_TimeRecorder = &m_Recorder;
        m_Runner = Actor();
        RunAs(m_Runner);
        // A recorded object: its scripts ask for the position to be recorded.
        m_Object = InWorld(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject);
        AI_EvalFunc_OBJSetExtraFlags_C(m_Object, 0x0100, 0);
        // Without an entry kStart leaves the recorder idle, so the tests of recording depend on
        // this object.
        m_Recorder.AddObject(m_Object);
    }
    void TearDown() override
    {
        // The entries refer to objects of the base fixture, so they are removed before the base
        // class tears down.
        m_Recorder.RemoveAll();
        ENG_gpst_TimeRecorder = nullptr;
        // This global outlives the test, so it is set back to 1 whatever value a rewind left in
        // it.
        SND_gi_SoundAllowed = 1;
        AIObjectTest::TearDown();
    }
    // Advances the clock before each Update, so every update sees one new frame of time.
    // Record(60) stands for about one second.
    void Record(int frames)
    {
        for (int i = 0; i < frames; i++)
        {
            TIM_gull_TimeUs += kFrame;
            m_Recorder.Update();
        }
    }
    void Call(uint16_t id, std::initializer_list<float> floats = {}, OBJ_tdst_GameObject* on = nullptr)
    {
        AINodeAssembler a;
        for (float f : floats) a.ConstF(f);
        // The call-on key has to come right before the function and after its arguments. With no
        // object given, the function runs for the runner.
        if (on) a.Const(int32_t(AI_ObjectToValue(on)), ai::Object).Key(ai::CallOn);
        a.Func(id);
        RunToEnd(a.Finish());
    }
    // Runs the function and takes its single result from the value stack.
    template <typename T>
    T Get(uint16_t id, std::initializer_list<float> floats = {}, OBJ_tdst_GameObject* on = nullptr)
    {
        Call(id, floats, on);
        EXPECT_EQ(AI_gi_StackDepth, 1) << std::hex << id;
        const T v = Top<T>();
        // Drops whatever is left, not just one value, so that a wrong depth reported above does
        // not spoil the following calls.
        AI_DropValues(AI_gi_StackDepth);
        return v;
    }
    CTimeRecorder m_Recorder;
    OBJ_tdst_GameObject* m_Runner = nullptr;
    OBJ_tdst_GameObject* m_Object = nullptr;
};

TEST_F(AIRecorder, TheStateQueriesFollowRecordingRewindAndItsEnd)
{
    // The rows build on each other: each call starts from the state the row before it left, so
    // their order matters.
    struct Step
    {
        uint16_t call;
        int32_t state, starting, active, exhausted;
    } steps[] = {
        {kStart, CTimeRecorder::Recording, 1, 0, 0},
        {kEndRewind, CTimeRecorder::Recording, 1, 0, 0},  // not rewinding: no change
        {kPause, CTimeRecorder::Paused, 0, 0, 0},
        {kResume, CTimeRecorder::Recording, 1, 0, 0},
        {kStartRewind, CTimeRecorder::Rewinding, 0, 1, 0},
        {kEndRewind, CTimeRecorder::StopRequested, 0, 1, 0},
    };
    Record(120);
    for (const Step& s : steps)
    {
        Call(s.call);
        // No frame passes after the two rewind calls, so the state is read just as the call left
        // it; the others run for half a second to show that the state holds.
        Record(s.call == kStartRewind || s.call == kEndRewind ? 0 : 30);
        SCOPED_TRACE(testing::Message() << "after 0x" << std::hex << s.call);
        EXPECT_EQ(m_Recorder.GetState(), s.state);
        EXPECT_EQ(Get<int32_t>(kIsStarting), s.starting);
        // A rewind that has been asked to stop still counts as active, which is why the last row
        // expects StopRequested together with 1.
        EXPECT_EQ(Get<int32_t>(kIsActive), s.active);
        EXPECT_EQ(Get<int32_t>(kIsActive2), s.active) << "both ids answer alike";
        EXPECT_EQ(Get<int32_t>(kExhausted), s.exhausted);
    }
    // The rewind plays back until the stored time is used up.
    for (int i = 0; i < 2000 && m_Recorder.IsRewinding() && m_Recorder.GetState() != CTimeRecorder::LastStep; i++)
    {
        TIM_gull_TimeUs += kFrame;
        // Playback is driven by RewindStep instead of Update. The limit of 2000 steps keeps a
        // rewind that does not end from hanging the test.
        m_Recorder.RewindStep();
    }
    Call(kStop);
    EXPECT_EQ(Get<int32_t>(kIsStarting), 0);
}

TEST_F(AIRecorder, TheStoredTimeFractionIsCappedAndSpendingStopsAtZero)
{
    Call(kStart);
    Record(60);
    const float second = Get<float>(kFraction);
    // One second out of nine is about 0.111. The tolerance of 0.02 is 0.18 s, or some ten frames.
    EXPECT_NEAR(second, 1.0f / 9.0f, 0.02f);
    Record(600);  // 10 s more
    EXPECT_EQ(Get<float>(kFraction), 1.0f) << "9 s at most";
    Call(kUseTime, {4.5f});
    // Spending 4.5 s of the full 9 s leaves exactly half.
    EXPECT_EQ(Get<float>(kFraction), 0.5f);
    Call(kUseTime, {20.0f});
    EXPECT_EQ(Get<float>(kFraction), 0.0f) << "never below 0";
    // The fraction is already 0 at this point, so without new frames the check after kClear would
    // prove nothing.
    Record(60);
    Call(kClear);
    EXPECT_EQ(Get<float>(kFraction), 0.0f);
    Call(kStartRewind);
    EXPECT_EQ(Get<int32_t>(kIsActive), 0) << "nothing stored: no rewind";
    Call(kRestart);
    EXPECT_EQ(Get<int32_t>(kIsStarting), 1);
}

TEST_F(AIRecorder, SpeedAndTheObjectEntry)
{
    // The speed can be set and read back before any recording has started.
    Call(kSetSpeed, {2.5f});
    EXPECT_EQ(Get<float>(kGetSpeed), 2.5f);
    Call(kStart);
    Call(kEndTrack, {}, m_Object);
    // Has to be an ASSERT, since the next line dereferences the entry. kEndTrack marks the entry
    // by its i_Force and does not remove it.
    ASSERT_NE(m_Recorder.FindEntry(m_Object), nullptr);
    EXPECT_EQ(m_Recorder.FindEntry(m_Object)->i_Force, 1);
    Call(kEndTrack, {}, m_Runner);  // no entry: nothing
    Call(kRemoveTrack, {}, m_Object);
    EXPECT_EQ(m_Recorder.GetEntryCount(), 0u);
    // A second removal finds no entry and must simply do nothing.
    Call(kRemoveTrack, {}, m_Object);
    Call(kStart);
    EXPECT_EQ(Get<int32_t>(kIsStarting), 0) << "no entry left: idle";
}

TEST_F(AIRecorder, WithoutRecorderEveryCallAnswersIdle)
{
    // TearDown works on the member and not on this pointer, so clearing it here does no harm to
    // the cleanup.
    ENG_gpst_TimeRecorder = nullptr;
    for (uint16_t id : {kStart, kStop, kPause, kResume, kStartRewind, kEndRewind, kClear, kRestart}) Call(id);
    Call(kUseTime, {1.0f});
    Call(kSetSpeed, {2.0f});
    Call(kEndTrack, {}, m_Object);
    // Get also checks the stack depth, so each query still has to push one value when there is no
    // recorder.
    EXPECT_EQ(Get<float>(kFraction), 0.0f);
    EXPECT_EQ(Get<int32_t>(kIsActive), 0);
    EXPECT_EQ(Get<int32_t>(kIsStarting), 0);
}

TEST_F(AIRecorder, ExtraFlagsTestNeedsEveryBit)
{
    // Created without the extended identity flag, to show that asking for no bits succeeds even
    // there, while asking for one fails.
    OBJ_tdst_GameObject* bare = InWorld(OBJ_C_IdentityFlag_BaseObject);
    // The flags add to the 0x0100 from SetUp, giving 0x0105. Asking for 0x0104 finds both bits;
    // 0x0006 finds only 0x0004 and fails.
    AI_EvalFunc_OBJSetExtraFlags_C(m_Object, 0x0005, 0);
    struct Case
    {
        OBJ_tdst_GameObject* object;
        int32_t bits, result;
    } cases[] = {{m_Object, 0, 1}, {bare, 0, 1}, {bare, 1, 0}, {m_Object, 0x0104, 1}, {m_Object, 0x0006, 0}};
    for (const Case& c : cases)
    {
        AINodeAssembler a;
        a.Const(c.bits).Const(int32_t(AI_ObjectToValue(c.object)), ai::Object).Key(ai::CallOn).Func(kTestExtra);
        RunToEnd(a.Finish());
        EXPECT_EQ(AI_TakeInt(), c.result) << c.bits;
    }
}
}  // namespace
