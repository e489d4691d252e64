#pragma once
// Procedures of the game-flow scripts (the Global instance, in-game menus)
// that other scripts call, until those scripts land (recorded stand-ins, see
// SCRpending.h).

#include <cstdint>

struct OBJ_tdst_GameObject;

void Global_fnv_OpenInGameMenu(OBJ_tdst_GameObject* global);
/// 1 when the mask shares a bit with the Global's game-state word (byte 528).
int32_t Global_fnb_TestStateBits(OBJ_tdst_GameObject* global, int32_t mask);
void InGameMenu_fnv_Pause(OBJ_tdst_GameObject* menu);
/// Resumes the game after a menu pause (sound categories, input, the game
/// interface, the worlds' objects, the AI time).
void fnv_ResumeGameFromMenu(OBJ_tdst_GameObject* object);
/// The hero's narration line chosen by his situation, its handle kept in
/// the object's variables.
void fnv_PlaySituationVoice(OBJ_tdst_GameObject* object);
/// A fadable text item of the text on the menu page object; out := the
/// item (the scripted reference of the stand-in, none without one).
void Menus_fn_PageAddFadableItem(OBJ_tdst_GameObject* page, OBJ_tdst_GameObject** out, uint32_t textKey,
                                 uint32_t textIndex);
/// The game interface: a refresh of one part, the slow-motion display flag,
/// a whole refresh.
void GameInterfaceManager_fnv_Update(OBJ_tdst_GameObject* interface, int32_t part);
/// Stores the value in the interface object's power-state word (0 when a
/// rewind or slow motion ends).
void GameInterfaceManager_fnv_SetPowerState(OBJ_tdst_GameObject* interface, int32_t value);
/// out := 1 while the game interface is on: its deactivation count (word
/// 4) is 0; also 1 when there is no interface object.
void GameInterfaceManager_fnb_IsActive(OBJ_tdst_GameObject* interface, int32_t* out);
/// One more reason to keep the game interface off (balanced by an activation).
void GameInterfaceManager_fnv_Deactivate(OBJ_tdst_GameObject* interface);
void GameInterfaceManager_fnv_SetDisplayState(OBJ_tdst_GameObject* interface, int32_t on);
void GameInterfaceManager_fnv_Refresh(OBJ_tdst_GameObject* interface, int32_t all);
/// Shows the game interface for the seconds.
void GameInterfaceManager_fnv_ShowFor(OBJ_tdst_GameObject* interface, float seconds);
/// Shows one of the interface's event notices (gauge gained, ...).
void GameInterfaceManager_fnv_ShowEvent(OBJ_tdst_GameObject* interface, int32_t event);

/// The Global's hook run before the save box opens.
void Global_fnv_EmptyHook(OBJ_tdst_GameObject* global);
/// The save-game message box on the menu object, with the chapter and the vision's number.
void SaveGameMessageBox(OBJ_tdst_GameObject* menu, int32_t chapter, int32_t index);
