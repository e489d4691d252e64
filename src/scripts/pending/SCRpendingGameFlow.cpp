// Recorded stand-ins of the game-flow scripts' procedures.

#include "scripts/pending/SCRpendingGameFlow.h"

#include "ai/AIhandles.h"

#include "scripts/pending/SCRpending.h"

using namespace scr::pending;

// The scripted number is taken as an object reference, so a test should script what Ref gives for
// the item. A 32-bit reference passes through the double unchanged.
void Menus_fn_PageAddFadableItem(OBJ_tdst_GameObject* page, OBJ_tdst_GameObject** out, uint32_t textKey,
                                 uint32_t textIndex)
{
    *out = AI_ValueToObject(uint32_t(Record("Menus_fn_PageAddFadableItem", {Ref(page), double(textKey), double(textIndex)})));
}

// Opens nothing: the recorded call, with the Global's reference as its one argument, is the whole
// effect.
void Global_fnv_OpenInGameMenu(OBJ_tdst_GameObject* global)
{
    Record("Global_fnv_OpenInGameMenu", {Ref(global)});
}

void InGameMenu_fnv_Pause(OBJ_tdst_GameObject* menu)
{
    Record("InGameMenu_fnv_Pause", {Ref(menu)});
}

void Menus_fnv_PauseMusic(OBJ_tdst_GameObject* menu)
{
    Record("Menus_fnv_PauseMusic", {Ref(menu)});
}

void Menus_fnv_ResumeMusic(OBJ_tdst_GameObject* menu)
{
    Record("Menus_fnv_ResumeMusic", {Ref(menu)});
}
