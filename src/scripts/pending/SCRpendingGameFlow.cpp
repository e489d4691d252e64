// Recorded stand-ins of the game-flow scripts' procedures.

#include "scripts/pending/SCRpendingGameFlow.h"

#include <algorithm>
#include <iterator>

#include "ai/functions/AIFinput.h"
#include "ai/functions/AIFtime.h"
#include "scripts/pending/SCRpending.h"

using namespace scr::pending;

void Global_fnv_OpenInGameMenu(OBJ_tdst_GameObject* global)
{
    Record("Global_fnv_OpenInGameMenu", {Ref(global)});
}

int32_t Global_fnb_IsCinematicOn(OBJ_tdst_GameObject* global)
{
    return int32_t(Record("Global_fnb_IsCinematicOn", {Ref(global)}));
}

namespace
{
constexpr float kNeverPressed = -1000.0f;
float g_PressTimes[32];

void ForgetPresses()
{
    std::fill(std::begin(g_PressTimes), std::end(g_PressTimes), kNeverPressed);
}

const bool g_Registered = (ForgetPresses(), OnClear(&ForgetPresses), true);
}  // namespace

void Global_fn_fGetButtonPressTime(OBJ_tdst_GameObject* global, float* out, int32_t pad, int32_t action)
{
    (void)g_Registered;
    Record("Global_fn_fGetButtonPressTime", {Ref(global), double(pad), double(action)});
    const uint32_t bit = uint32_t(action) & 31u;
    if (AI_EvalFunc_INOIsActionJustPressed_C(pad, action)) g_PressTimes[bit] = AI_EvalFunc_TIMEGet_C();
    *out = pad == 0 ? g_PressTimes[bit] : kNeverPressed;
}

void InGameMenu_fnv_Pause(OBJ_tdst_GameObject* menu)
{
    Record("InGameMenu_fnv_Pause", {Ref(menu)});
}

void GameInterfaceManager_fnv_Update(OBJ_tdst_GameObject* interface, int32_t part)
{
    Record("GameInterfaceManager_fnv_Update", {Ref(interface), double(part)});
}

void GameInterfaceManager_fnv_SetDisplayState(OBJ_tdst_GameObject* interface, int32_t on)
{
    Record("GameInterfaceManager_fnv_SetDisplayState", {Ref(interface), double(on)});
}

void GameInterfaceManager_fnv_Refresh(OBJ_tdst_GameObject* interface, int32_t all)
{
    Record("GameInterfaceManager_fnv_Refresh", {Ref(interface), double(all)});
}

void GameInterfaceManager_fnv_ShowFor(OBJ_tdst_GameObject* interface, float seconds)
{
    Record("GameInterfaceManager_fnv_ShowFor", {Ref(interface), double(seconds)});
}
