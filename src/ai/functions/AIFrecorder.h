#pragma once
// C implementations of the time-recorder functions: they drive the engine's
// one recorder (start, stop, pause and resume recording, rewind and its end,
// the stored time and the rewind speed) and do nothing while it does not
// exist. Also the extra-flag test of an object.

#include <cstdint>

struct OBJ_tdst_GameObject;

void AI_EvalFunc_EVEPlayerStart_C();
void AI_EvalFunc_EVEPlayerStop_C();
void AI_EvalFunc_EVEPlayerPause_C();
void AI_EvalFunc_EVEPlayerResume_C();
void AI_EvalFunc_EVEPlayerStartRewind_C();
/// A running rewind is asked to end; any other state is kept.
void AI_EvalFunc_EVEPlayerEndRewind_C();
void AI_EvalFunc_EVEPlayerClearTime_C();
/// Spends stored time (never below 0).
void AI_EvalFunc_EVEPlayerUseTime_C(float seconds);
void AI_EvalFunc_EVEPlayerSetSpeed_C(float factor);
/// Stored time over the 9 s the recorder keeps at most.
float AI_EvalFunc_EVEPlayerGetTimeFraction_C();
/// 1 while rewinding (the rewind, its end asked, its last step).
int32_t AI_EvalFunc_EVEPlayerIsActive_C();
/// 1 while recording.
int32_t AI_EvalFunc_EVEPlayerIsStarting_C();
/// 1 once the rewind has used the stored time up.
int32_t AI_EvalFunc_EVEPlayerIsExhausted_C();
/// The object's entry records an event at the next update.
void AI_EvalFunc_EVEPlayerEndTrack_C(OBJ_tdst_GameObject* object);
void AI_EvalFunc_EVEPlayerRemoveTrack_C(OBJ_tdst_GameObject* object);
/// 1 when every bit is set in the object's extra-flag word (bits 0: always 1).
int32_t AI_EvalFunc_OBJTestExtraFlags_C(OBJ_tdst_GameObject* object, int32_t bits);
