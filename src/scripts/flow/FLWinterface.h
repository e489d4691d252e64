#pragma once
// The game interface manager (model `GameInterfaceManager`, object
// 0x0e00027f): the sprites of the hero's life bar, second bar, segment and
// tank columns and counter, and the companion indicator. It copies the
// hero's values every frame, reacts to the ones that rose, shows itself for
// a while after a change and fades out, hides while letterboxed or
// deactivated, and sounds the low-life warning.
//
// Procedures take the manager first and run with it as the current object;
// nothing happens on a target without the manager's variables. Other
// scripts call some bodies by other names: GameInterfaceManager_fnv_ShowEvent
// and _Update are _Notify; _SetDisplayState and _SetPowerState store the bar
// mode; _ShowFor starts a show period.

#include <cstdint>

struct OBJ_tdst_GameObject;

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

/// One deactivation less; at 0 the interface comes back after its 0.5 s
/// delay. An activation too many leaves the count at 0 (traced).
void GameInterfaceManager_fnv_Activate(OBJ_tdst_GameObject* manager);
/// Reacts to an increase of a watched value: 0 life maximum, 1 marker, 2
/// segments, 4 filled segments, 5 counter, 6 tanks, 8 tank fill (3 and 7
/// nothing).
void GameInterfaceManager_fnv_Notify(OBJ_tdst_GameObject* manager, int32_t kind);
/// Computes the visibility and applies it to both effects.
void GameInterfaceManager_fnv_UpdateVisibility(OBJ_tdst_GameObject* manager);
/// Starts a fade-in of the seconds unless one runs.
void GameInterfaceManager_fnv_StartFadeIn(OBJ_tdst_GameObject* manager, float seconds);
void GameInterfaceManager_fnv_HideAll(OBJ_tdst_GameObject* manager);
void GameInterfaceManager_fnv_ResetAll(OBJ_tdst_GameObject* manager);
/// The life bar (slot 1: value life / 100, at least 0.04 while alive; its
/// second value the maximum / 100) and the companion indicator; instant 0
/// steps each value by at most 3 x the frame time.
void GameInterfaceManager_fnv_UpdateLifeBars(OBJ_tdst_GameObject* manager, int32_t instant);

// Registered functions.
int GameInterfaceManager_trk_Init();
int GameInterfaceManager_trk_Main();
int GameInterfaceManager_trk_Messages();
int GameInterfaceManager_trk_Activating();
int GameInterfaceManager_trk_Deactivated();
