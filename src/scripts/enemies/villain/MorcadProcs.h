#pragma once
// The villain's procedures that other models call (his fighting copies, the
// camera zones, the fight manager) and his activation. The villain comes
// first; on another object a procedure reports "not a villain object" and
// does nothing (the combat status excepted, see below).

#include <cstdint>

struct OBJ_tdst_GameObject;
struct MATH_tdst_Vector;

/// The word at byte 28 of the object's variables, unchanged: the villain's
/// combat status (the camera zones ask it of themselves); 0 without
/// variables there.
void Morcad_fni_GetCombatStatus(OBJ_tdst_GameObject* object, int32_t* out);

/// A copy's reports (the copy argument is not used): an attack raises hit
/// reaction A, a quick strike or counter B, the copy's own hit reaction C
/// (and restarts the pose glow); a clash re-arms and raises the clash spark.
void Morcad_fnv_NotifyAttack(OBJ_tdst_GameObject* villain, OBJ_tdst_GameObject* copy);
void Morcad_fnv_NotifyStrike(OBJ_tdst_GameObject* villain, OBJ_tdst_GameObject* copy);
void Morcad_fnv_NotifyClash(OBJ_tdst_GameObject* villain, OBJ_tdst_GameObject* copy);
void Morcad_fnv_NotifyCopyHurt(OBJ_tdst_GameObject* villain, OBJ_tdst_GameObject* copy);
/// A copy's weapon hit the hero: the copy has engaged him; a voice line
/// while the hero speaks, the pending taunt once.
void Morcad_fnv_OnWeaponHit(OBJ_tdst_GameObject* villain, OBJ_tdst_GameObject* copy);
/// A copy died: the second speaker calms down, the hero forgets the copy,
/// the copy counts as beaten and the materials and fade restart.
void Morcad_fnv_OnCopyDeath(OBJ_tdst_GameObject* villain, OBJ_tdst_GameObject* copy);
/// Layer 0 of the three material objects' sub-materials back to 0; the fade restarted.
void Morcad_fnv_ResetMaterials(OBJ_tdst_GameObject* villain);
/// The villain (and his staff and prop) switched on or off, with his place
/// in the actor manager and the fight manager's count (on leaving, only
/// while that count is above 0).
void Morcad_fnv_SetActive(OBJ_tdst_GameObject* villain, int32_t on);

/// The villain's bones 3, 40 and 50 (the head's type-23 modifiers off), his
/// sixteen effect objects by content key (the particle generators of the
/// 13th and 16th flagged 0x40000), the two bones' positions and their span.
void Morcad_fnv_SetupEffects(OBJ_tdst_GameObject* villain);
/// The distance between the points (the object is not used).
void fnf_GetDistance3D(OBJ_tdst_GameObject* object, float* out, const MATH_tdst_Vector* a, const MATH_tdst_Vector* b);

/// Registered functions: the initialisation (his hero, second speaker, main
/// track, effects, the ending object hidden), the ending phase (slot 2) and
/// the deactivation.
int Morcad_Init();
int Morcad_Trk_Ending();
int Morcad_Deactivate();
