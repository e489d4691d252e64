#pragma once
// Procedures of the game-flow scripts (the Global instance, in-game menus,
// the game interface) that other scripts call. Most have their bodies in
// scripts/flow/; the rest are recorded stand-ins (SCRpendingGameFlow.cpp,
// see SCRpending.h) until their scripts land.

#include <cstdint>

#include "scripts/flow/FLWmenus.h"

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
/// One reason less to keep the game interface off.
void GameInterfaceManager_fnv_Activate(OBJ_tdst_GameObject* interface);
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

/// The Menus model's steps the save road calls: the game paused for the
/// menu, the close to the game of the front-end commands, the backdrop
/// shown or hidden (immediate: without its fade), the settings stored into
/// the settings word, the music paused and resumed.
void Menus_fnv_PauseGame(OBJ_tdst_GameObject* menu);
void Menus_fnv_CloseToGame(OBJ_tdst_GameObject* menu);
void Menus_fnv_UpdateBackdrop(OBJ_tdst_GameObject* menu, int32_t immediate);
void Menus_fnv_StoreSettings(OBJ_tdst_GameObject* menu);
void Menus_fnv_PauseMusic(OBJ_tdst_GameObject* menu);
void Menus_fnv_ResumeMusic(OBJ_tdst_GameObject* menu);
