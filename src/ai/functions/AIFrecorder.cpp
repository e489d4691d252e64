// AI time-recorder functions (see AIFrecorder.h).

#include "ai/functions/AIFrecorder.h"

#include "ai/AIhandler.h"
#include "ai/functions/AIfunctions.h"
#include "anim/TIMErecorder.h"
#include "engine/OBJects/OBJextraflags.h"

namespace
{
// Lets scripts drive the engine's one time recorder and read its state. Recorder() reads the
// global pointer afresh on each call and its users test it first, so with no recorder commands do
// nothing and queries answer 0. The table at the end binds script function numbers to these
// functions; those taking an object go through AI_ObjHandler, the others through AI_Handler. The
// extra-flag test shares the table but not the recorder.
CTimeRecorder* Recorder()
{
    return ENG_gpst_TimeRecorder;
}

// With no recorder this is 0 whatever state is asked, so a script cannot tell a missing recorder
// from one in another state.
int32_t InState(int32_t state)
{
    return Recorder() && Recorder()->GetState() == state ? 1 : 0;
}
}  // namespace

void AI_EvalFunc_EVEPlayerStart_C()
{
    if (Recorder()) Recorder()->Start();
}

void AI_EvalFunc_EVEPlayerStop_C()
{
    if (Recorder()) Recorder()->Stop();
}

void AI_EvalFunc_EVEPlayerPause_C()
{
    if (Recorder()) Recorder()->Pause();
}

void AI_EvalFunc_EVEPlayerResume_C()
{
    if (Recorder()) Recorder()->Resume();
}

void AI_EvalFunc_EVEPlayerStartRewind_C()
{
    if (Recorder()) Recorder()->StartRewind();
}

void AI_EvalFunc_EVEPlayerEndRewind_C()
{
    // Unlike EVEPlayerStop, this only files a request, so the recorder may still count as
    // rewinding after the call.
    if (Recorder()) Recorder()->RequestStop();
}

void AI_EvalFunc_EVEPlayerClearTime_C()
{
    if (Recorder()) Recorder()->ClearHistory();
}

void AI_EvalFunc_EVEPlayerUseTime_C(float seconds)
{
    // The recorder takes whole microseconds: 1.5 seconds becomes 1500000, and the cast drops any
    // fraction.
    if (Recorder()) Recorder()->UseTime(int64_t(seconds * 1000000.0f));
}

void AI_EvalFunc_EVEPlayerSetSpeed_C(float factor)
{
    if (Recorder()) Recorder()->SetRewindSpeed(factor);
}

float AI_EvalFunc_EVEPlayerGetTimeFraction_C()
{
    // Both sides become float before the division; as integers, any history shorter than the
    // maximum would give 0.
    return Recorder() ? float(Recorder()->GetHistory()) / float(CTimeRecorder::MaxHistory) : 0.0f;
}

int32_t AI_EvalFunc_EVEPlayerIsActive_C()
{
    return Recorder() && Recorder()->IsRewinding() ? 1 : 0;
}

int32_t AI_EvalFunc_EVEPlayerIsStarting_C()
{
    return InState(CTimeRecorder::Recording);
}

int32_t AI_EvalFunc_EVEPlayerIsExhausted_C()
{
    return InState(CTimeRecorder::LastStep);
}

void AI_EvalFunc_EVEPlayerEndTrack_C(OBJ_tdst_GameObject* object)
{
    if (Recorder()) Recorder()->ForceSample(object);
}

void AI_EvalFunc_EVEPlayerRemoveTrack_C(OBJ_tdst_GameObject* object)
{
    if (Recorder()) Recorder()->RemoveObject(object);
}

int32_t AI_EvalFunc_OBJTestExtraFlags_C(OBJ_tdst_GameObject* object, int32_t bits)
{
    // Passes only when all the asked bits come back from the mask: for bits 0x6 on an object with
    // only 0x2 set, the mask gives 0x2, so the answer is 0.
    return OBJ_MaskExtraFlags(object, uint32_t(bits)) == uint32_t(bits) ? 1 : 0;
}

namespace
{
void Restart()
{
    if (Recorder()) Recorder()->Restart();
}

float GetSpeed()
{
    return Recorder() ? Recorder()->GetRewindSpeed() : 0.0f;
}

// Numbers 0x3d89 and 0x3db2 both lead to EVEPlayerIsActive, so a change to that function reaches
// scripts through either.
const AI_tdst_FunctionRow kRecorderRows[] = {
    AI_ROW(0x3d86, EVEPlayerStartRewind, AI_Handler<AI_EvalFunc_EVEPlayerStartRewind_C>),
    AI_ROW(0x3d87, EVEPlayerRestart, AI_Handler<Restart>),
    AI_ROW(0x3d88, EVEPlayerEndRewind, AI_Handler<AI_EvalFunc_EVEPlayerEndRewind_C>),
    AI_ROW(0x3d89, EVEPlayerIsActive, AI_Handler<AI_EvalFunc_EVEPlayerIsActive_C>),
    AI_ROW(0x3d8a, EVEPlayerEndTrack, AI_ObjHandler<AI_EvalFunc_EVEPlayerEndTrack_C>),
    AI_ROW(0x3d8b, EVEPlayerGetSpeed, AI_Handler<GetSpeed>),
    AI_ROW(0x3d8c, EVEPlayerSetSpeed, AI_Handler<AI_EvalFunc_EVEPlayerSetSpeed_C>),
    AI_ROW(0x3d8d, EVEPlayerGetTimeFraction, AI_Handler<AI_EvalFunc_EVEPlayerGetTimeFraction_C>),
    AI_ROW(0x3da9, EVEPlayerStop, AI_Handler<AI_EvalFunc_EVEPlayerStop_C>),
    AI_ROW(0x3daa, EVEPlayerStart, AI_Handler<AI_EvalFunc_EVEPlayerStart_C>),
    AI_ROW(0x3dab, EVEPlayerPause, AI_Handler<AI_EvalFunc_EVEPlayerPause_C>),
    AI_ROW(0x3dac, EVEPlayerResume, AI_Handler<AI_EvalFunc_EVEPlayerResume_C>),
    AI_ROW(0x3dad, OBJTestExtraFlags, AI_ObjHandler<AI_EvalFunc_OBJTestExtraFlags_C>),
    AI_ROW(0x3dae, EVEPlayerClearTime, AI_Handler<AI_EvalFunc_EVEPlayerClearTime_C>),
    AI_ROW(0x3daf, EVEPlayerUseTime, AI_Handler<AI_EvalFunc_EVEPlayerUseTime_C>),
    AI_ROW(0x3db0, EVEPlayerRemoveTrack, AI_ObjHandler<AI_EvalFunc_EVEPlayerRemoveTrack_C>),
    AI_ROW(0x3db1, EVEPlayerIsStarting, AI_Handler<AI_EvalFunc_EVEPlayerIsStarting_C>),
    AI_ROW(0x3db2, EVEPlayerIsActive, AI_Handler<AI_EvalFunc_EVEPlayerIsActive_C>),
    AI_ROW(0x3db3, EVEPlayerIsExhausted, AI_Handler<AI_EvalFunc_EVEPlayerIsExhausted_C>),
};
}  // namespace

extern const AI_tdst_FunctionTable AI_gst_RecorderFunctions{"AIFrecorder.cpp", kRecorderRows, sizeof kRecorderRows / sizeof kRecorderRows[0]};
