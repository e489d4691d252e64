#pragma once
// The AI clock: the engine's game time minus every span the AI spent paused.
// Pauses nest; the clock stands still from the first pause to the last
// resume, and only then do the marks move by the paused span, so that AI
// time goes on from the value it had when the first pause began. The frame
// timer scales every frame time by AI_gf_TimeScale. Main thread only.

#include <cstdint>

/// Engine time (s) AI time counts from: AI time = TIM_gf_Time - mark.
extern float AI_gf_TimeMark;
/// The same mark in µs: AI clock = TIM_gull_TimeUs - mark.
extern uint64_t AI_gull_TimeMarkUs;
/// Open pauses; the AI clock stands still while it is above 0. Never below 0.
extern int AI_gi_PauseCount;
/// TIM_gf_Time when the first pause opened; -1 while none is open.
extern float AI_gf_PauseStartTime;
/// TIM_gull_TimeUs when the first pause opened; all ones while none is open.
extern uint64_t AI_gull_PauseTimeUs;
/// Factor of every frame time (1.0; the world reinitialisation puts it back).
extern float AI_gf_TimeScale;

/// Opens a pause; answers the new count (1 for the first).
int AI_EvalFunc_TIMEPause_C();
/// Closes a pause; the last one moves the marks (AI clock, play time, a
/// rewinding time recorder) by the paused span. Answers the pauses left, or
/// -1 when none was open (the count then stays 0).
int AI_EvalFunc_TIMEResume_C();
/// AI time in seconds.
float AI_EvalFunc_TIMEGet_C();
/// 1 when AI time - start >= duration (single precision), else 0.
int32_t AI_EvalFunc_TIMEElapsed_C(float start, float duration);
/// The frame time times the time factor of the object whose script runs.
float AI_EvalFunc_TIMEGetFrameTime_C();
/// Sets the time scale the frame timer applies from the next frame; answers it.
float AI_EvalFunc_TIMESetScale_C(float scale);
float AI_EvalFunc_TIMEGetScale_C();
/// Sets the wait timer of the running slot of the function instance and
/// resets the function registers (a compiled track then returns by itself).
void AI_EvalFunc_TIMEWait_C(float seconds);
/// The AI clock in µs.
uint64_t AI_GetClockMicroseconds();
