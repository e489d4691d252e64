// The frame timer (see TIMframe.h). The stopwatch reads ticks of the clock;
// tests install their own tick source through ixo::Clock::SetSource.

#include "pc/TIMframe.h"

#include "ai/functions/AIFtime.h"

// Turns stopwatch ticks into one frame time per TIM_Update call. The length comes from the fixed
// frame, the sync time, the previous frame or the measured real time, in that order of preference,
// and is then scaled by AI_gf_TimeScale. Scaled frames add up to the game time, and play time is
// measured as a distance on it. TIM_Init runs first, then TIM_Update once per frame.
ixo::Stopwatch TIM_gst_Stopwatch;
uint64_t TIM_gull_RealTimeUs = 0;
uint64_t TIM_gull_PrevRealTimeUs = 0;
int64_t TIM_gll_RemainderUs = 0;
uint64_t TIM_gull_FixedFrameUs = 0;
uint64_t TIM_gull_FrameTimeUs = 0;
uint64_t TIM_gull_TimeUs = 0;
float TIM_gf_FrameTime = 0.0f;
float TIM_gf_RealFrameTime = 0.0f;
float TIM_gf_Time = 0.0f;
// Starts below 0, so ChooseFrameUs ignores it until a sync time is set.
float TIM_gf_SyncTime = -1.0f;
float TIM_gf_LastSyncTime = 0.0f;
int TIM_gb_KeepFrameTime = 0;
uint64_t TIM_gull_PlayTimeUs = 0;
uint64_t TIM_gull_PlayTimeRef = 0;

namespace
{

constexpr int64_t kStepUs = 1000;
constexpr int64_t kLongestUs = 100000;
constexpr float kLongestSeconds = 0.1f;

// Real time quantised to whole steps, the remainder carried.
int64_t RealFrameUs()
{
    const int64_t d = int64_t(TIM_gull_RealTimeUs - TIM_gull_PrevRealTimeUs);
    // Rounds to the nearest step: 16400 µs becomes 16000 and leaves 400 for the remainder.
    int64_t f = ((d + kStepUs / 2) / kStepUs) * kStepUs;
    TIM_gll_RemainderUs += d - f;
    // Three frames of 16400 µs bring the remainder to 1200, so the third lasts 17000 and 200
    // stays.
    while (TIM_gll_RemainderUs >= kStepUs)
    {
        f += kStepUs;
        TIM_gll_RemainderUs -= kStepUs;
    }
    // Time beyond 100 ms is not carried over: after a stall of 250 ms the game advances 100 ms and
    // the rest is lost.
    if (f >= kLongestUs) f = kLongestUs;
    return f;
}

int64_t ChooseFrameUs()
{
    if (TIM_gf_SyncTime > 0.0f)
    {
        // A sync time that stands still gives 0 here, which TIM_Update raises to one step.
        const int64_t f = int64_t((TIM_gf_SyncTime - TIM_gf_LastSyncTime) * 1000000.0f);
        TIM_gf_LastSyncTime = TIM_gf_SyncTime;
        return f;
    }
    if (TIM_gb_KeepFrameTime)
    {
        TIM_gb_KeepFrameTime = 0;
        return int64_t(TIM_gull_FrameTimeUs);
    }
    return RealFrameUs();
}

void ResumeAITime()
{
    if (AI_gi_PauseCount > 0)
    {
        // However many pauses are nested, the count is cut to 1 so that the single resume call
        // stands for the last one.
        AI_gi_PauseCount = 1;
        AI_EvalFunc_TIMEResume_C();
    }
}

}  // namespace

// The fixed frame length, the sync times and the keep flag retain their values.
void TIM_Init()
{
    TIM_gst_Stopwatch.Restart();
    TIM_gull_RealTimeUs = 0;
    TIM_gull_PrevRealTimeUs = 0;
    TIM_gull_FrameTimeUs = 0;
    TIM_gull_TimeUs = 0;
    TIM_gull_PlayTimeUs = 0;
    TIM_gull_PlayTimeRef = 0;
    TIM_gll_RemainderUs = 0;
}

void TIM_Update()
{
    // Saved before the new reading, since RealFrameUs works on the difference of the two.
    TIM_gull_PrevRealTimeUs = TIM_gull_RealTimeUs;
    if (TIM_gull_FixedFrameUs)
    {
        // A repeatable run: what reads real time (the menus' held-arrow
        // repeat, the scripts' real clock) sees the fixed frames too, not how
        // long the machine took to draw them.
        TIM_gull_RealTimeUs += TIM_gull_FixedFrameUs;
    }
    else
    {
        const uint64_t perUs = ixo::Clock::GetInstance()->GetTicksPerMicrosecond();
        TIM_gull_RealTimeUs = perUs ? TIM_gst_Stopwatch.GetElapsed() / perUs : 0;
    }

    int64_t f = TIM_gull_FixedFrameUs ? int64_t(TIM_gull_FixedFrameUs) : ChooseFrameUs();
    // The 1 ms floor comes before the time scale, so a scale of 0 still stops game time.
    if (f <= kStepUs) f = kStepUs;
    float seconds = float(f) * 1e-6f;
    if (seconds > kLongestSeconds) seconds = kLongestSeconds;
    TIM_gull_FrameTimeUs = uint64_t(float(f) * AI_gf_TimeScale);
    TIM_gf_FrameTime = AI_gf_TimeScale * seconds;
    TIM_gf_RealFrameTime = seconds;
    TIM_gull_TimeUs += TIM_gull_FrameTimeUs;
    TIM_gf_Time = float(TIM_gull_TimeUs) * 1e-6f;
}

void TIM_ResetPlayTime()
{
    // Comes first, because a paused play time is read from AI_gull_PauseTimeUs, which may lie
    // before the new reference.
    ResumeAITime();
    TIM_gull_PlayTimeUs = 0;
    TIM_gull_PlayTimeRef = TIM_gull_TimeUs;
}

void TIM_SetPlayTimeSeconds(uint32_t seconds)
{
    ResumeAITime();
    TIM_gull_PlayTimeUs = uint64_t(seconds) * 1000000ull;
    TIM_gull_PlayTimeRef = TIM_gull_TimeUs;
}

uint32_t TIM_GetPlayTimeSeconds()
{
    const uint64_t now = AI_gi_PauseCount > 0 ? AI_gull_PauseTimeUs : TIM_gull_TimeUs;
    // With 60 s stored, the reference at 10 s and the game time at 25.5 s, the answer is 75. The
    // signed type lets a time before the reference show up as negative, which gives 0.
    const int64_t e = int64_t(TIM_gull_PlayTimeUs + (now - TIM_gull_PlayTimeRef));
    if (e < 0) return 0;
    return uint32_t(e / 1000000);
}
