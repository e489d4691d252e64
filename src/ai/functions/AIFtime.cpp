// AI time functions and the AI clock (see AIFtime.h).

#include "ai/functions/AIFtime.h"

#include "ai/AIhandler.h"
#include "ai/functions/AIfunctions.h"
#include "anim/TIMErecorder.h"
#include "engine/OBJects/OBJgameobject.h"
#include "pc/TIMframe.h"
#include "sdk/ERRors/ERRlog.h"

float AI_gf_TimeMark = 0.0f;
uint64_t AI_gull_TimeMarkUs = 0;
int AI_gi_PauseCount = 0;
float AI_gf_PauseStartTime = -1.0f;
uint64_t AI_gull_PauseTimeUs = ~0ull;
float AI_gf_TimeScale = 1.0f;

int AI_EvalFunc_TIMEPause_C()
{
    if (AI_gi_PauseCount == 0)
    {
        AI_gf_PauseStartTime = TIM_gf_Time;
        AI_gull_PauseTimeUs = TIM_gull_TimeUs;
    }
    return ++AI_gi_PauseCount;
}

namespace
{
/// The last resume: every mark moves by the paused span.
void CloseLastPause()
{
    AI_gf_TimeMark += TIM_gf_Time - AI_gf_PauseStartTime;
    const uint64_t span = TIM_gull_TimeUs - AI_gull_PauseTimeUs;
    AI_gull_TimeMarkUs += span;
    TIM_gull_PlayTimeRef += span;
    if (ENG_gpst_TimeRecorder && ENG_gpst_TimeRecorder->IsRewinding())
        ENG_gpst_TimeRecorder->ShiftTimeBase(int64_t(span));
    AI_gull_PauseTimeUs = ~0ull;
    AI_gf_PauseStartTime = -1.0f;
}
}  // namespace

int AI_EvalFunc_TIMEResume_C()
{
    // A resume without an open pause leaves the count at 0: a later pause
    // then still records its start, and nested pauses keep pairing.
    if (AI_gi_PauseCount <= 0) return -1;
    if (AI_gi_PauseCount == 1) CloseLastPause();
    return --AI_gi_PauseCount;
}

float AI_EvalFunc_TIMEGet_C()
{
    return TIM_gf_Time - AI_gf_TimeMark;
}

int32_t AI_EvalFunc_TIMEElapsed_C(float start, float duration)
{
    const float elapsed = TIM_gf_Time - AI_gf_TimeMark - start;
    return elapsed >= duration ? 1 : 0;
}

float AI_EvalFunc_TIMEGetFrameTime_C()
{
    const OBJ_tdst_GameObject* o = AI_gpst_CurrentGameObject;
    const float factor = o && o->pst_Extended ? o->pst_Extended->f_TimeFactor : 1.0f;
    return TIM_gf_FrameTime * factor;
}

float AI_EvalFunc_TIMESetScale_C(float scale)
{
    AI_gf_TimeScale = scale;
    return scale;
}

float AI_EvalFunc_TIMEGetScale_C()
{
    return AI_gf_TimeScale;
}

void AI_EvalFunc_TIMEWait_C(float seconds)
{
    ERR_X_ErrorAssert(AI_gi_CurrentTrack >= 0 && AI_gi_CurrentTrack < 5, "AI Engine Error: the running slot is 0 to 4",
                      nullptr);
    if (AI_gpst_FuncInstance) AI_gpst_FuncInstance->af_WaitTimers[AI_gi_CurrentTrack] = seconds;
    AI_ResetFuncRegisters();
}

uint64_t AI_GetClockMicroseconds()
{
    return TIM_gull_TimeUs - AI_gull_TimeMarkUs;
}

namespace
{
int32_t AI_EvalFunc_TIMEIsPaused_C()
{
    return AI_gi_PauseCount != 0 ? 1 : 0;
}

void SetScale(float scale)
{
    AI_EvalFunc_TIMESetScale_C(scale);
}

void ResetPlayTime()
{
    TIM_ResetPlayTime();
}

/// The wait ends the slot's run for this frame; it goes on after the call
/// once the runner finds the timer run out.
AI_tdst_Node* AI_EvalFunc_TIMEWait(AI_tdst_Node* node)
{
    AI_EvalFunc_TIMEWait_C(AI_TakeFloat());
    ERR_X_ErrorAssert(AI_gppst_CurrentNode, "AI Engine Error: no node cursor", nullptr);
    *AI_gppst_CurrentNode = node + 1;
    return AI_Status(AI_Cl_Yield);
}

/// The low 32 bits of the AI clock, typed as the scripts' opaque time word.
AI_tdst_Node* AI_EvalFunc_TIMEGetMicroseconds(AI_tdst_Node* node)
{
    AI_ResetFuncRegisters();
    const uint32_t w = uint32_t(AI_GetClockMicroseconds());
    AI_PushValue(&w, AI_Cw_RowFunction);
    return node + 1;
}

/// (time word of 0x1bc3, duration in µs): 1 when at least the duration has
/// passed on the AI clock since that word, wrap-around included.
AI_tdst_Node* AI_EvalFunc_TIMEElapsedMicroseconds(AI_tdst_Node* node)
{
    AI_ResetFuncRegisters();
    const int64_t duration = AI_TakeInt();
    alignas(8) uint8_t start[AI_Cul_TakeBufferSize];
    AI_TakeValue(start);
    const uint32_t elapsed = uint32_t(AI_GetClockMicroseconds()) - uint32_t(AI_Word(start));
    AI_PushInt(int64_t(elapsed) >= duration ? 1 : 0);
    return node + 1;
}

const AI_tdst_FunctionRow kTimeRows[] = {
    AI_ROW(0x1bbb, TIMEIsPaused, AI_Handler<AI_EvalFunc_TIMEIsPaused_C>),
    AI_ROW(0x1bbc, TIMEWait, AI_EvalFunc_TIMEWait),
    AI_ROW(0x1bbd, TIMEGet, AI_Handler<AI_EvalFunc_TIMEGet_C>),
    AI_ROW(0x1bbe, TIMEElapsed, AI_Handler<AI_EvalFunc_TIMEElapsed_C>),
    AI_ROW(0x1bbf, TIMEGetFrameTime, AI_Handler<AI_EvalFunc_TIMEGetFrameTime_C>),
    AI_ROW(0x1bc0, TIMESetScale, AI_Handler<SetScale>),
    AI_ROW(0x1bc1, TIMEPause, AI_Handler<AI_EvalFunc_TIMEPause_C>),
    AI_ROW(0x1bc2, TIMEResume, AI_Handler<AI_EvalFunc_TIMEResume_C>),
    AI_ROW(0x1bc3, TIMEGetMicroseconds, AI_EvalFunc_TIMEGetMicroseconds),
    AI_ROW(0x1bc4, TIMEElapsedMicroseconds, AI_EvalFunc_TIMEElapsedMicroseconds),
    AI_ROW(0x1bc5, TIMEGetScale, AI_Handler<AI_EvalFunc_TIMEGetScale_C>),
    AI_ROW(0x1bc6, TIMEResetPlayTime, AI_Handler<ResetPlayTime>),
};
}  // namespace

extern const AI_tdst_FunctionTable AI_gst_TimeFunctions{"AIFtime.cpp", kTimeRows, sizeof kTimeRows / sizeof kTimeRows[0]};
