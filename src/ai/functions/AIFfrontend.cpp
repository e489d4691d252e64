// AI front-end and video functions (see AIFfrontend.h).

#include "ai/functions/AIFfrontend.h"

#include "ai/AIhandler.h"
#include "ai/functions/AIFsave.h"
#include "ai/functions/AIFtext.h"
#include "ai/functions/AIfunctions.h"
#include "engine/VIDeo/VIDEO.h"
#include "pc/GameSettingsMgr.h"
#include "pc/PCLoadingScreen.h"
#include "pc/PCProfile.h"
#include "pc/TIMframe.h"
#include "pc/frontend/PCMenuBridge.h"

// Gives scripts access to the loading screen, save and load results, game settings and movies. The
// work is done by the modules called, and no state is kept here. Script calls arrive through
// kFrontendRows, which pairs a function number with a handler; PlayFile takes its values off the
// AI stack itself, and the other rows wrap a plain function in AI_Handler.
void AI_EvalFunc_PCSetSavePoint_C(int32_t code)
{
    const int32_t row = AI_GetSavePointRow(code);
    // Rows 0 and 1 pass unchanged, row 2 becomes 3 and row 5 becomes 6. An absent code gives row
    // -1, which fails the test and goes on as 0xFFFFFFFF.
    PCHD_SetCurrentSavePoint(uint32_t(row >= 2 ? row + 1 : row));
}

void AI_EvalFunc_PCStartLoadingScreen_C()
{
    PCLoadingScreen::Get()->Start();
}

void AI_EvalFunc_PCSetNextMovie_C(int32_t kind, int32_t number)
{
    PCLoadingScreen::Get()->SetNextMovie(kind, number);
}

int32_t AI_EvalFunc_PCPollSaveResult_C(int32_t flag)
{
    return PC_GetSaveResult(flag != 0);
}

int32_t AI_EvalFunc_PCPollLoadResult_C()
{
    return PC_GetLoadResult();
}

float AI_EvalFunc_PCGetRealTime_C()
{
    // The scaling is done in double so that a large microsecond count is not rounded before it;
    // 1500000 gives 1.5.
    return float(double(TIM_gull_RealTimeUs) * 0.000001);
}

int32_t AI_EvalFunc_PCGetSettingsWord_C()
{
    return PC_gpst_GameSettingsMgr ? int32_t(PC_gpst_GameSettingsMgr->GetPackedSettings(0)) : 0;
}

int32_t AI_EvalFunc_VIDEOPlayFile_C(const char* name, int32_t skippable, int32_t loop)
{
    // A null name answers 0 and requests nothing.
    return name ? VIDEO_RequestByName(name, skippable, loop) : 0;
}

int32_t AI_EvalFunc_VIDEOPlayNumber_C(int32_t kind, int32_t number, int32_t skippable, int32_t loop)
{
    return VIDEO_RequestByNumber(kind, number, skippable, loop);
}

namespace
{
/// (string or text reference, skippable, loop).
AI_tdst_Node* PlayFile(AI_tdst_Node* node)
{
    AI_ResetFuncRegisters();
    // Values come off the stack last argument first, so this order must mirror the script's
    // argument list.
    const int32_t loop = AI_TakeInt();
    const int32_t skippable = AI_TakeInt();
    const char* name = AI_TakeString();
    AI_PushInt(AI_EvalFunc_VIDEOPlayFile_C(name, skippable, loop));
    return node + 1;
}

void SetNextMovie(int32_t kind, int32_t number)
{
    AI_EvalFunc_PCSetNextMovie_C(kind, number);
}

const AI_tdst_FunctionRow kFrontendRows[] = {
    AI_ROW(0x3f48, VIDEOPlayFile, PlayFile),
    AI_ROW(0x3f49, VIDEOPlayNumber, AI_Handler<AI_EvalFunc_VIDEOPlayNumber_C>),
    AI_ROW(0x3fb7, PCGetSettingsWord, AI_Handler<AI_EvalFunc_PCGetSettingsWord_C>),
    AI_ROW(0x4074, PCSetSavePoint, AI_Handler<AI_EvalFunc_PCSetSavePoint_C>),
    AI_ROW(0x4075, PCStartLoadingScreen, AI_Handler<AI_EvalFunc_PCStartLoadingScreen_C>),
    AI_ROW(0x4076, PCSetNextMovie, AI_Handler<SetNextMovie>),
    AI_ROW(0x4077, PCPollSaveResult, AI_Handler<AI_EvalFunc_PCPollSaveResult_C>),
    AI_ROW(0x4078, PCPollLoadResult, AI_Handler<AI_EvalFunc_PCPollLoadResult_C>),
    AI_ROW(0x4079, PCGetRealTime, AI_Handler<AI_EvalFunc_PCGetRealTime_C>),
};
}  // namespace

extern const AI_tdst_FunctionTable AI_gst_FrontEndFunctions{"AIFfrontend.cpp", kFrontendRows, sizeof kFrontendRows / sizeof kFrontendRows[0]};
