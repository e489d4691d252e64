// Recorded stand-ins of the game-flow scripts' procedures.

#include "scripts/pending/SCRpendingGameFlow.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"

#include "ai/functions/AIFinput.h"
#include "ai/functions/AIFtime.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/pending/SCRpending.h"
#include "scripts/levels/UniverseVars.h"

using namespace scr::pending;

void GameInterfaceManager_fnv_SetPowerState(OBJ_tdst_GameObject* interface, int32_t value)
{
    Record("GameInterfaceManager_fnv_SetPowerState", {Ref(interface), double(value)});
}

void fnv_ResumeGameFromMenu(OBJ_tdst_GameObject* object)
{
    Record("fnv_ResumeGameFromMenu", {Ref(object)});
}

void fnv_PlaySituationVoice(OBJ_tdst_GameObject* object)
{
    Record("fnv_PlaySituationVoice", {Ref(object)});
}

void Menus_fn_PageAddFadableItem(OBJ_tdst_GameObject* page, OBJ_tdst_GameObject** out, uint32_t textKey,
                                 uint32_t textIndex)
{
    *out = AI_ValueToObject(uint32_t(Record("Menus_fn_PageAddFadableItem", {Ref(page), double(textKey), double(textIndex)})));
}

void Global_fnv_OpenInGameMenu(OBJ_tdst_GameObject* global)
{
    Record("Global_fnv_OpenInGameMenu", {Ref(global)});
}

void Global_fn_GenerateFootStepParticles(OBJ_tdst_GameObject* global, int32_t type, int32_t material,
                                         const MATH_tdst_Vector& pos, const MATH_tdst_Vector& normal)
{
    Record("Global_fn_GenerateFootStepParticles",
           {Ref(global), double(type), double(material), pos.x, pos.y, pos.z, normal.x, normal.y, normal.z});
}

int32_t Global_fnb_IsCinematicOn(OBJ_tdst_GameObject* global)
{
    return int32_t(Record("Global_fnb_IsCinematicOn", {Ref(global)}));
}

int32_t Global_fnb_TestFlagMask(OBJ_tdst_GameObject* global, int32_t mask)
{
    return int32_t(Record("Global_fnb_TestFlagMask", {Ref(global), double(mask)}));
}

void Global_fnv_RaiseCinematicCount(OBJ_tdst_GameObject* global)
{
    Record("Global_fnv_RaiseCinematicCount", {Ref(global)});
}

void Global_fnv_LowerCinematicCount(OBJ_tdst_GameObject* global)
{
    Record("Global_fnv_LowerCinematicCount", {Ref(global)});
}

void Global_fnv_ResetActorStates(OBJ_tdst_GameObject* global)
{
    Record("Global_fnv_ResetActorStates", {Ref(global)});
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

int Global_trk_StoreInput()
{
    (void)g_Registered;
    AI_tdst_Instance* instance = AI_gpst_CurrentInstance;
    constexpr uint32_t kMoveStick = 484, kCameraStick = 600;
    if (!instance || !instance->puc_Variables || instance->ul_VariableSize < kCameraStick + 4 + 12)
        return AI_Cl_CompiledDone;
    MATH_tdst_Vector move{}, look{};
    AI_EvalFunc_INOGetStick0_C(0, &move);
    AI_EvalFunc_INOGetStick1_C(0, &look);
    const std::pair<uint32_t, MATH_tdst_Vector> sticks[] = {{kMoveStick, move}, {kCameraStick, look}};
    for (const auto& [offset, v] : sticks)
    {
        uint8_t* array = instance->puc_Variables + offset;
        // An array without an entry for pad 0 is left alone.
        if ((AI_Word(array) & 0x3FFFFFFFu) == 0) continue;
        const MATH_tdst_Vector negated{-v.x, -v.y, -v.z};
        std::memcpy(AI_Array_GetElement1D(AI_Cw_RowVector, array, 0), &negated, sizeof negated);
    }
    for (int32_t action = 0; action < 32; ++action)
        if (AI_EvalFunc_INOIsActionJustPressed_C(0, action)) g_PressTimes[action] = AI_EvalFunc_TIMEGet_C();
    return AI_Cl_CompiledDone;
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

void GameInterfaceManager_fnv_ShowEvent(OBJ_tdst_GameObject* interface, int32_t event)
{
    Record("GameInterfaceManager_fnv_ShowEvent", {Ref(interface), double(event)});
}

void Global_fnv_PostRequest(OBJ_tdst_GameObject* global, int32_t code)
{
    Record("Global_fnv_PostRequest", {Ref(global), double(code)});
    enemy::SetWordOf(global, 560, code);
}

void Global_fnv_EmptyHook(OBJ_tdst_GameObject* global)
{
    Record("Global_fnv_EmptyHook", {Ref(global)});
}

void SaveGameMessageBox(OBJ_tdst_GameObject* menu, int32_t chapter, int32_t index)
{
    Record("SaveGameMessageBox", {Ref(menu), double(chapter), double(index)});
}

int32_t Global_fnb_TestStateBits(OBJ_tdst_GameObject* global, int32_t mask)
{
    return (enemy::WordOf(global, 528) & mask) != 0 ? 1 : 0;
}

int32_t Global_fnb_NoRequestPending(OBJ_tdst_GameObject* global)
{
    return enemy::WordOf(global, 560) < 0 ? 1 : 0;
}

namespace
{
auto g_GameFlagKeys = enemy::Keys(enemy::KeyRef{'(', lvl::universe::kObjectKey});
}  // namespace

void Global_fnb_TestGameFlag(OBJ_tdst_GameObject* global, uint32_t* out, uint32_t n)
{
    AI2C_ScopedTarget scope(global);
    const uint32_t word = uint32_t(enemy::WordOf(g_GameFlagKeys.Object(0), lvl::universe::kGameFlags));
    *out = word & (1u << (n & 31u));
}

void Global_fnv_SetGameFlag(OBJ_tdst_GameObject* global, uint32_t n, int32_t set)
{
    AI2C_ScopedTarget scope(global);
    OBJ_tdst_GameObject* state = g_GameFlagKeys.Object(0);
    const uint32_t word = uint32_t(enemy::WordOf(state, lvl::universe::kGameFlags));
    const uint32_t mask = 1u << (n & 31u);
    enemy::SetWordOf(state, lvl::universe::kGameFlags, int32_t(set ? word | mask : word & ~mask));
}

void Global_fnv_ChangeFlags(OBJ_tdst_GameObject* global, uint32_t set, uint32_t clear)
{
    if (!global) return;
    AI2C_ScopedTarget scope(global);
    const uint32_t word = uint32_t(enemy::WordOf(global, lvl::global::kFlagWord));
    enemy::SetWordOf(global, lvl::global::kFlagWord, int32_t((word | set) & ~clear));
}
