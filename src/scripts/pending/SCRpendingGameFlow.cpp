// Recorded stand-ins of the game-flow scripts' procedures.

#include "scripts/pending/SCRpendingGameFlow.h"

#include "ai/AIhandles.h"

#include "scripts/pending/SCRpending.h"
#include "scripts/enemies/EnemyCommon.h"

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

void InGameMenu_fnv_Pause(OBJ_tdst_GameObject* menu)
{
    Record("InGameMenu_fnv_Pause", {Ref(menu)});
}

void GameInterfaceManager_fnv_Update(OBJ_tdst_GameObject* interface, int32_t part)
{
    Record("GameInterfaceManager_fnv_Update", {Ref(interface), double(part)});
}

void GameInterfaceManager_fnv_Deactivate(OBJ_tdst_GameObject* interface)
{
    Record("GameInterfaceManager_fnv_Deactivate", {Ref(interface)});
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

void GameInterfaceManager_fnb_IsActive(OBJ_tdst_GameObject* interface, int32_t* out)
{
    Record("GameInterfaceManager_fnb_IsActive", {Ref(interface)});
    *out = !interface || enemy::WordOf(interface, 4) == 0 ? 1 : 0;
}
