#pragma once
// Procedures of the game-flow scripts (the Global instance, in-game menus)
// that other scripts call, until those scripts land (recorded stand-ins, see
// SCRpending.h).

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

void Global_fnv_OpenInGameMenu(OBJ_tdst_GameObject* global);
/// Surface particles of a material (type 0 contact pairs, 1 material foot
/// step, 2 and 3 weapon-hit pairs) at a point, along a normal.
void Global_fn_GenerateFootStepParticles(OBJ_tdst_GameObject* global, int32_t type, int32_t material,
                                         const MATH_tdst_Vector& pos, const MATH_tdst_Vector& normal);
/// 1 while a cinematic runs.
int32_t Global_fnb_IsCinematicOn(OBJ_tdst_GameObject* global);
/// 1 when the mask shares a bit with the Global's game-state word (byte 528).
int32_t Global_fnb_TestStateBits(OBJ_tdst_GameObject* global, int32_t mask);
/// 1 when the mask shares a bit with the Global's flag word.
int32_t Global_fnb_TestFlagMask(OBJ_tdst_GameObject* global, int32_t mask);
/// A cinematic starts or ends (the Global's count of running cinematics).
void Global_fnv_RaiseCinematicCount(OBJ_tdst_GameObject* global);
void Global_fnv_LowerCinematicCount(OBJ_tdst_GameObject* global);
/// The actors' states after a cinematic.
void Global_fnv_ResetActorStates(OBJ_tdst_GameObject* global);
/// out := AI time of the last press of the pad's input action (-1000 when
/// none is known). Until the Global model keeps the times, the stand-in
/// stamps a press it sees in the action masks when asked in the press's
/// frame.
void Global_fn_fGetButtonPressTime(OBJ_tdst_GameObject* global, float* out, int32_t pad, int32_t action);
/// The Global stand-in's track (registered by the demo, key
/// scrdemo::kGlobalTrackKey): pad 0's sticks, negated, into element 0 of the
/// move stick (byte 484) and camera stick (byte 600) arrays of the running
/// instance, and the press of every input action just pressed stamped as
/// Global_fn_fGetButtonPressTime keeps it.
int Global_trk_StoreInput();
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
void GameInterfaceManager_fnv_SetDisplayState(OBJ_tdst_GameObject* interface, int32_t on);
void GameInterfaceManager_fnv_Refresh(OBJ_tdst_GameObject* interface, int32_t all);
/// Shows the game interface for the seconds.
void GameInterfaceManager_fnv_ShowFor(OBJ_tdst_GameObject* interface, float seconds);
/// Shows one of the interface's event notices (gauge gained, ...).
void GameInterfaceManager_fnv_ShowEvent(OBJ_tdst_GameObject* interface, int32_t event);

// The Global's words the encounter managers use, by byte offset of its
// instance's variables until the Global model lands: 528 the game-state
// word, 560 the request code (negative once handled).
/// Stores the request code (3: a checkpoint save) in word 560; recorded.
void Global_fnv_PostRequest(OBJ_tdst_GameObject* global, int32_t code);
/// 1 while word 560 is negative (no request waits).
int32_t Global_fnb_NoRequestPending(OBJ_tdst_GameObject* global);

// The game flags and the Global's flag word, by byte offset until the
// Global and game-state models land: the game-flag word is word 148 of the
// game-state object (0xcc00008e), the Global's flag word its word 652.
/// out := game flag n mod 32 as the masked bit (0 when clear or without the
/// game-state object); the Global only gives the calling context.
void Global_fnb_TestGameFlag(OBJ_tdst_GameObject* global, uint32_t* out, uint32_t n);
/// Sets (set not 0) or clears game flag n mod 32.
void Global_fnv_SetGameFlag(OBJ_tdst_GameObject* global, uint32_t n, int32_t set);
/// The Global's flag word := (word OR set) AND NOT clear; nothing without the Global.
void Global_fnv_ChangeFlags(OBJ_tdst_GameObject* global, uint32_t set, uint32_t clear);
/// The Global's hook run before the save box opens.
void Global_fnv_EmptyHook(OBJ_tdst_GameObject* global);
/// The save-game message box on the menu object, with the chapter and the vision's number.
void SaveGameMessageBox(OBJ_tdst_GameObject* menu, int32_t chapter, int32_t index);
