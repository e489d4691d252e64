// The AI clock and the time functions: pauses, marks, elapsed tests, waits,
// the time scale and the play time, on fixed 10 ms frames of the frame timer.

#include <gtest/gtest.h>

#include "ai/AIhandles.h"
#include "ai/functions/AIFtime.h"
#include "anim/TIMErecorder.h"
#include "pc/TIMframe.h"
#include "support/AITestActors.h"

using namespace kootest;

namespace
{
// Steps the engine's frame timer by hand and checks what the AI clock makes of it. The AI clock
// follows the engine's time less the time marks, and the resume that closes the last open pause
// moves those marks by the length of the pause. The pause count, the marks, the scale and the
// frame timer are all global, so SetUp puts them at their starting values and TearDown undoes what
// a test left behind. Tests reach the functions through the interpreter with Call and CallVoid, or
// directly where only the clock matters.
class AITime : public AITest
{
protected:
    void SetUp() override
    {
        AITest::SetUp();
        // The clock as the program starts it.
        AI_gf_TimeMark = 0.0f;
        // The clock is kept twice, as float seconds and as whole microseconds, so both marks and
        // both pause starts are set; -1 and all bits set mean that no pause has begun.
        AI_gull_TimeMarkUs = 0;
        AI_gi_PauseCount = 0;
        AI_gf_PauseStartTime = -1.0f;
        AI_gull_PauseTimeUs = ~0ull;
        TIM_Init();
        TIM_gull_FixedFrameUs = 10000;
    }
    void TearDown() override
    {
        // Resuming until the count is 0 closes pauses a failed test may have left open, so they
        // cannot reach the next one.
        TIM_gull_FixedFrameUs = 0;
        AI_EvalFunc_TIMESetScale_C(1.0f);
        while (AI_gi_PauseCount > 0) AI_EvalFunc_TIMEResume_C();
        AITest::TearDown();
    }
    static void Advance(int frames)
    {
        // At 10000 us a frame and scale 1, 100 updates are one second.
        for (int i = 0; i < frames; ++i) TIM_Update();
    }
    /// Runs one function id over the given constant arguments.
    void CallVoid(uint16_t id, std::initializer_list<float> floats = {})
    {
        AINodeAssembler a;
        for (float f : floats) a.ConstF(f);
        a.Func(id);
        RunToEnd(a.Finish());
    }
    /// The same; answers the one value it pushed (the stack is left empty).
    template <typename T>
    T Call(uint16_t id, std::initializer_list<float> floats = {})
    {
        CallVoid(id, floats);
        EXPECT_EQ(AI_gi_StackDepth, 1);
        // Top only reads the value, so the stack is dropped afterwards by its whole depth, even
        // when the check above has failed.
        const T v = Top<T>();
        AI_DropValues(AI_gi_StackDepth);
        return v;
    }
};

constexpr uint16_t kIsPaused = 0x1bbb, kWait = 0x1bbc, kGet = 0x1bbd, kElapsed = 0x1bbe, kFrameTime = 0x1bbf,
                   kSetScale = 0x1bc0, kPause = 0x1bc1, kResume = 0x1bc2, kGetUs = 0x1bc3, kElapsedUs = 0x1bc4,
                   kGetScale = 0x1bc5, kResetPlayTime = 0x1bc6;

TEST_F(AITime, TheLastResumeContinuesFromThePauseStart)
{
    struct Case
    {
        int pauses, resumes;
        bool stopped;  // the clock still stands after the resumes
    } cases[] = {{1, 1, false}, {2, 1, true}, {2, 2, false}, {3, 3, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.pauses << " pauses, " << c.resumes << " resumes");
        Advance(1000);  // 10 s
        const float atPause = AI_EvalFunc_TIMEGet_C();
        // Taken before the first pause, since earlier cases have already moved the marks; every
        // comparison below is relative to these values.
        const uint64_t atPauseUs = AI_GetClockMicroseconds(), markUs = AI_gull_TimeMarkUs;
        for (int i = 0; i < c.pauses; ++i)
        {
            EXPECT_EQ(Call<int32_t>(kPause), i + 1);
            Advance(100);
        }
        // Fills up to 300 frames whatever the number of pauses: two pauses have used 200, so 100
        // more follow. All cases therefore expect the same 3 s.
        Advance(300 - 100 * c.pauses);  // 3 s since the first pause
        for (int i = 0; i < c.resumes; ++i) EXPECT_EQ(Call<int32_t>(kResume), c.pauses - i - 1);
        EXPECT_EQ(Call<int32_t>(kIsPaused), c.stopped ? 1 : 0);
        if (c.stopped)
        {
            EXPECT_EQ(AI_gull_TimeMarkUs, markUs) << "the marks stay while a pause is open";
            EXPECT_EQ(AI_GetClockMicroseconds(), atPauseUs + 3000000) << "and the clock follows the engine's";
            // This extra resume closes the pause still open, so the checks below hold for every
            // case.
            EXPECT_EQ(AI_EvalFunc_TIMEResume_C(), 0);
        }
        EXPECT_FLOAT_EQ(Call<float>(kGet), atPause);
        EXPECT_EQ(AI_GetClockMicroseconds(), atPauseUs);
        EXPECT_EQ(AI_gull_PauseTimeUs, ~0ull);
        EXPECT_EQ(AI_gf_PauseStartTime, -1.0f);
    }
}

TEST_F(AITime, AResumeWithoutPauseAnswersMinusOneAndMovesNothing)
{
    Advance(200);
    const float mark = AI_gf_TimeMark;
    const uint64_t markUs = AI_gull_TimeMarkUs, playRef = TIM_gull_PlayTimeRef;
    EXPECT_EQ(Call<int32_t>(kResume), -1);
    EXPECT_EQ(AI_EvalFunc_TIMEResume_C(), -1);
    EXPECT_EQ(AI_gi_PauseCount, 0) << "the count never goes below 0";
    EXPECT_EQ(AI_gf_TimeMark, mark);
    EXPECT_EQ(AI_gull_TimeMarkUs, markUs);
    EXPECT_EQ(TIM_gull_PlayTimeRef, playRef);
    // The next pause is a first pause again: it records its start.
    EXPECT_EQ(AI_EvalFunc_TIMEPause_C(), 1);
    // The pause start is kept in engine time, not in AI time.
    EXPECT_EQ(AI_gull_PauseTimeUs, TIM_gull_TimeUs);
    Advance(100);
    EXPECT_EQ(AI_EvalFunc_TIMEResume_C(), 0);
    // The engine stands at 3 s, of which 1 s was paused, so the AI clock reads 2 s.
    EXPECT_FLOAT_EQ(AI_EvalFunc_TIMEGet_C(), 2.0f);
}

TEST_F(AITime, ElapsedComparesInSinglePrecision)
{
    // The test is time - start >= duration. 700 frames give 7 - 5 = 2, which just passes; 699 give
    // 1.99 and fail. A negative duration can pass before the start: 1 - 2 = -1.
    struct Case
    {
        int frames;
        float start, duration;
        int32_t expected;
    } cases[] = {{700, 5.0f, 2.0f, 1}, {699, 5.0f, 2.0f, 0}, {700, 7.0f, 0.0f, 1}, {100, 2.0f, -1.0f, 1}};
    for (const Case& c : cases)
    {
        // Puts the engine's time back to zero, so the frame count of a case is its absolute time.
        TIM_Init();
        Advance(c.frames);
        EXPECT_EQ(Call<int32_t>(kElapsed, {c.start, c.duration}), c.expected)
            << "AI time " << AI_EvalFunc_TIMEGet_C() << ", start " << c.start << ", duration " << c.duration;
    }
}

TEST_F(AITime, FrameTimeTakesTheRunningObjectsFactor)
{
    Advance(1);
    OBJ_tdst_GameObject* slow = Actor();
    // Created without extended data, so it has no time factor to read.
    OBJ_tdst_GameObject* plain = OBJ_GameObject_Create(0);
    slow->pst_Extended->f_TimeFactor = 0.5f;
    RunAs(slow);
    EXPECT_FLOAT_EQ(Call<float>(kFrameTime), 0.005f);
    // Not the function object's factor: the running object's.
    AI_gpst_CurrentGameObject = plain;
    EXPECT_FLOAT_EQ(AI_EvalFunc_TIMEGetFrameTime_C(), 0.01f) << "no extended data: factor 1";
    // With no running object the factor is 1 as well; clearing the pointer also means it no longer
    // names the object removed below.
    AI_gpst_CurrentGameObject = nullptr;
    EXPECT_FLOAT_EQ(AI_EvalFunc_TIMEGetFrameTime_C(), 0.01f);
    OBJ_GameObject_Remove(plain, false);
}

TEST_F(AITime, TheScaleActsFromTheNextFrame)
{
    Advance(1);
    CallVoid(kSetScale, {0.5f});
    EXPECT_EQ(AI_gi_StackDepth, 0);
    EXPECT_FLOAT_EQ(Call<float>(kGetScale), 0.5f);
    EXPECT_FLOAT_EQ(TIM_gf_FrameTime, 0.01f) << "this frame is already measured";
    const uint64_t before = TIM_gull_TimeUs;
    Advance(1);
    EXPECT_FLOAT_EQ(TIM_gf_FrameTime, 0.005f);
    // 10000 us at scale 0.5 add 5000 us to the engine's time.
    EXPECT_EQ(TIM_gull_TimeUs - before, 5000u);
}

TEST_F(AITime, PlayTimeStopsInAPauseAndResumesAfterIt)
{
    CallVoid(kResetPlayTime);
    EXPECT_EQ(AI_gi_StackDepth, 0);
    Advance(200);
    EXPECT_EQ(AI_EvalFunc_TIMEPause_C(), 1);
    Advance(500);
    EXPECT_EQ(TIM_GetPlayTimeSeconds(), 2u);
    EXPECT_EQ(AI_EvalFunc_TIMEResume_C(), 0);
    EXPECT_EQ(TIM_GetPlayTimeSeconds(), 2u) << "the resume moved the play-time reference by the pause";
    Advance(150);
    // 2 s before the pause and 1.5 s after it make 3.5 s, answered as whole seconds.
    EXPECT_EQ(TIM_GetPlayTimeSeconds(), 3u);
    // A reset closes an open pause first.
    AI_EvalFunc_TIMEPause_C();
    AI_EvalFunc_TIMEPause_C();
    CallVoid(kResetPlayTime);
    EXPECT_EQ(AI_gi_PauseCount, 0);
    EXPECT_EQ(AI_EvalFunc_TIMEResume_C(), -1);
}

TEST_F(AITime, TheLastResumeMovesARewindingRecordersTimeBase)
{
    // Only the last resume shifts the recorder's time, and by the paused time: 30 frames are
    // 300000 us. While recording, the base must stay.
    struct Case
    {
        int32_t state;
        bool moved;
    } cases[] = {{CTimeRecorder::Rewinding, true}, {CTimeRecorder::LastStep, true}, {CTimeRecorder::Recording, false}};
    CTimeRecorder recorder;
    // The global will point at a local object, so the old pointer has to be back before this
    // function returns.
    CTimeRecorder* saved = ENG_gpst_TimeRecorder;
    ENG_gpst_TimeRecorder = &recorder;
    for (const Case& c : cases)
    {
        recorder.SetState(c.state);
        const uint64_t base = recorder.GetTime();
        AI_EvalFunc_TIMEPause_C();
        Advance(30);
        AI_EvalFunc_TIMEResume_C();
        EXPECT_EQ(recorder.GetTime() - base, c.moved ? 300000u : 0u) << "state " << c.state;
    }
    recorder.SetState(CTimeRecorder::Idle);
    ENG_gpst_TimeRecorder = saved;
}

TEST_F(AITime, WaitSetsTheRunningSlotsTimerAndEndsItsRun)
{
    OBJ_tdst_GameObject* self = Actor();
    OBJ_tdst_GameObject* other = Actor();
    RunAs(self);
    // The track number picks the wait timer, hence index 3 in the checks below.
    AI_gi_CurrentTrack = 3;
    AINodeAssembler a;
    // The call is made on the other actor, so the timer set is the other's, although self is
    // running.
    a.Const(int32_t(AI_ObjectToValue(other)), ai::Object).Key(ai::CallOn).ConstF(0.25f).Func(kWait);
    a.Label("after").Const(1);
    AI_tdst_Function* f = a.Finish();
    const AIRunResult r = Run(f);
    EXPECT_EQ(r.end, AIRunEnd::Status);
    EXPECT_EQ(r.status, AI_Cl_Yield);
    EXPECT_EQ(m_Cursor, a.At("after")) << "the run goes on after the call";
    EXPECT_EQ(other->pst_Extended->pst_AI->af_WaitTimers[3], 0.25f) << "the function instance waits";
    EXPECT_EQ(self->pst_Extended->pst_AI->af_WaitTimers[3], 0.0f);
    EXPECT_EQ(AI_gpst_FuncGameObject, self);
    // The constant after the wait has not run yet, so nothing is on the stack.
    EXPECT_EQ(AI_gi_StackDepth, 0);
}

TEST_F(AITime, TheMicrosecondWordMeasuresElapsedTime)
{
    // 50 frames are exactly 500000 us and pass, 49 are 490000 us and do not. The duration -1
    // passes because it counts as signed; read unsigned it would be over four billion.
    struct Case
    {
        int frames;
        int32_t duration;
        int32_t expected;
    } cases[] = {{50, 500000, 1}, {49, 500000, 0}, {0, 0, 1}, {10, -1, 1}};
    Advance(100);
    for (const Case& c : cases)
    {
        const uint32_t word = Call<uint32_t>(kGetUs);
        EXPECT_EQ(word, uint32_t(AI_GetClockMicroseconds()));
        Advance(c.frames);
        // The start word is pushed by hand before the program runs, so it lies under the duration,
        // where the function expects it.
        AI_PushValue(&word, AI_Cw_RowFunction);
        AINodeAssembler a;
        a.Const(c.duration).Func(kElapsedUs);
        RunToEnd(a.Finish());
        ASSERT_EQ(AI_gi_StackDepth, 1);
        EXPECT_EQ(Top<int32_t>(), c.expected) << c.frames << " frames, " << c.duration << " us";
        AI_DropValues(1);
    }
}
}  // namespace
