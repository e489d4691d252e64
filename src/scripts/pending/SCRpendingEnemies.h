#pragma once
// Procedures of the enemy models and their managers that other scripts
// call, until those scripts land (recorded stand-ins, see SCRpending.h).

#include <cstdint>

struct OBJ_tdst_GameObject;

/// The object's variable word at byte 28 (whatever its model; 0 without
/// variables there).
void Morcad_fni_GetCombatStatus(OBJ_tdst_GameObject* object, int32_t* out);

/// The villain's answers to his fighting copies (the copy as the argument).
void Morcad_fnv_NotifyAttack(OBJ_tdst_GameObject* villain, OBJ_tdst_GameObject* copy);
void Morcad_fnv_NotifyStrike(OBJ_tdst_GameObject* villain, OBJ_tdst_GameObject* copy);
void Morcad_fnv_NotifyClash(OBJ_tdst_GameObject* villain, OBJ_tdst_GameObject* copy);
void Morcad_fnv_NotifyCopyHurt(OBJ_tdst_GameObject* villain, OBJ_tdst_GameObject* copy);
void Morcad_fnv_OnCopyDeath(OBJ_tdst_GameObject* villain, OBJ_tdst_GameObject* copy);
void Morcad_fnv_OnWeaponHit(OBJ_tdst_GameObject* villain, OBJ_tdst_GameObject* copy);
