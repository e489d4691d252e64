#pragma once
// The frame timer: real time measured once per frame and turned into the
// engine's frame time, a whole number of 1 ms steps between 1 ms and 100 ms
// with the rounding remainder carried, scaled by the AI time scale. Also the
// game time (sum of frame times) and the play time saved games record.
// Main thread only.

#include <cstdint>

#include "base/core/Clock.h"

extern ixo::Stopwatch TIM_gst_Stopwatch;
extern uint64_t TIM_gull_RealTimeUs;      // real µs since TIM_Init, at the last update
extern uint64_t TIM_gull_PrevRealTimeUs;  // the same at the update before
extern int64_t TIM_gll_RemainderUs;       // real time measured but not yet given out
extern uint64_t TIM_gull_FixedFrameUs;    // non-zero: every frame lasts this long, in game and real time (repeatable runs)
extern uint64_t TIM_gull_FrameTimeUs;     // frame time (µs), scaled
extern uint64_t TIM_gull_TimeUs;          // game time (µs): sum of frame times
extern float TIM_gf_FrameTime;            // frame time in seconds, what the engine integrates with
extern float TIM_gf_RealFrameTime;        // the same before the AI time scale: what sound output advances by
extern float TIM_gf_Time;                 // game time in seconds
extern float TIM_gf_SyncTime;             // while above 0 the frame time follows it (seconds)
extern float TIM_gf_LastSyncTime;         // sync time of the previous synchronised frame
extern int TIM_gb_KeepFrameTime;          // repeat the previous frame time once
extern uint64_t TIM_gull_PlayTimeUs;      // play time accumulated up to the reference
extern uint64_t TIM_gull_PlayTimeRef;     // game time when the play-time measure restarted

/// Restarts the stopwatch and zeroes every counter.
void TIM_Init();
/// Once per frame: computes the frame time and advances the game time.
void TIM_Update();
/// Play time 0 from now (resumes a paused AI time first).
void TIM_ResetPlayTime();
/// Play time = seconds from now (a loaded game).
void TIM_SetPlayTimeSeconds(uint32_t seconds);
/// Play time in whole seconds; stops while the AI time is paused.
uint32_t TIM_GetPlayTimeSeconds();
