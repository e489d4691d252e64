#pragma once
// The companion links: an object she carries in her hand
// (Talwe_HeldObject), an object that enters and leaves the fight manager's
// object list (FightListObject), a trigger that sends her an order after a
// delay (CompanionOrderRelay), and the companion procedures that the level
// scripts, the encounter managers and her own main track call on her block.

#include <cstdint>

#include "scripts/companion/CompanionAliases.h"
#include "scripts/encounters/managers/FightManagerProcs.h"

struct OBJ_tdst_GameObject;

// ---------------------------------------------------------------- registered functions
int Talwe_HeldObject_Release();       ///< 0x64008ca4
int Talwe_HeldObject_Take();          ///< 0x64008ca5
int FightListObject_Leave();          ///< 0x64000504
int FightListObject_Enter();          ///< 0x64000505
int CompanionOrderRelay_Trk_Messages();  ///< 0x0a000552
int CompanionOrderRelay_Trk_Relay();     ///< 0x0a000554
int CompanionOrderRelay_Init();          ///< 0x0a000555

// ---------------------------------------------------------------- procedures
/// Attaches the object to her hand bone and makes it the object in her
/// hand; nothing without her or without a hand bone.
void Talwe_HeldObject_fnv_Take(OBJ_tdst_GameObject* object);
/// Detaches the object; her hand is empty afterwards when she exists.
void Talwe_HeldObject_fnv_Release(OBJ_tdst_GameObject* object);

/// Her voice set word (a level script's value).
void Talwe_fnv_SetVoiceBank(OBJ_tdst_GameObject* companion, int32_t value);
/// Her encounter flag word (an encounter manager's 0 or 1).
void Talwe_fnv_SetRestoreFlag(OBJ_tdst_GameObject* companion, int32_t value);
/// Her attack status for the fight manager: in combat 110 while an attack
/// action plays, else 50; 0 outside combat.
void Talwe_fni_GetCombatPriority(OBJ_tdst_GameObject* companion, int32_t* out);

// The names the other scripts call them by.
inline constexpr auto& Talwe_fnv_SetVoiceSet = Talwe_fnv_SetVoiceBank;
inline constexpr auto& Talwe_fnv_SetEncounterFlag = Talwe_fnv_SetRestoreFlag;
inline constexpr auto& Talwe_fnv_ReactToHero = Talwe_fnv_IdleReactions;
inline constexpr auto& Talwe_fni_GetAttackStatus = Talwe_fni_GetCombatPriority;
/// The fight manager's object list is its list of watchers.
inline constexpr auto& Fight_Manager_fnv_RegisterObject = Fight_Manager_fnv_AddWatcher;
inline constexpr auto& Fight_Manager_fnv_UnregisterObject = Fight_Manager_fnv_RemoveWatcher;
