#pragma once
// The villain's procedures that other models call (his fighting copies, the
// camera zones, the fight manager) and his activation. The villain comes
// first; on another object a procedure reports "not a villain object" and
// does nothing (the combat status excepted, see below).

#include <cstdint>

struct OBJ_tdst_GameObject;
struct MATH_tdst_Vector;
struct AI_tdst_Message;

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

/// The confrontation's procedures. Hurt: 2 (only the shield shown) while
/// not vulnerable, else 1; in the vulnerable window one hit beats him,
/// elsewhere the third counted hit makes him a target (status 8), the
/// fourth beats him. Command (value 3 = 1): value 4 picks an effect, a new
/// copy (4) or the copy shown (5). Cinematic (id 7): a start freezes him
/// (the first also gives him his props), the first end starts the fight,
/// the second the ending; 1 handled, 0 not.
void Morcad_fni_ProcessHurtMessage(OBJ_tdst_GameObject* villain, int32_t* out, const AI_tdst_Message* message);
void Morcad_fni_ProcessCommandMessage(OBJ_tdst_GameObject* villain, int32_t* out, const AI_tdst_Message* message);
void Morcad_fni_ProcessCinematicMessage(OBJ_tdst_GameObject* villain, int32_t* out, const AI_tdst_Message* message);
/// Accepts counters, walling attacks and id 9; the frozen status only while
/// his status is 8; refuses the others (unknown ids reported).
void Morcad_fni_Action_ActionInterraction(OBJ_tdst_GameObject* villain, int32_t* out, int32_t id);
/// A copy duplicated from o_CopyTemplate at the origin, facing the hero from
/// the spawn point, mastered and numbered, dropped onto the ground below.
void Morcad_fnv_SpawnCopy(OBJ_tdst_GameObject* villain, OBJ_tdst_GameObject* spawnPoint, int32_t index);
/// The copy's three glow objects made unique and lit, the copy placed at
/// the spawn point, the second speaker alerted, the copy glow started.
void Morcad_fnv_ShowCopy(OBJ_tdst_GameObject* villain);
void Morcad_fnv_SetVulnerable(OBJ_tdst_GameObject* villain, int32_t value);
void Morcad_fnb_StartFight(OBJ_tdst_GameObject* villain, int32_t* out);
void Morcad_fnv_MoveToAnchor(OBJ_tdst_GameObject* villain, int32_t n);
void Morcad_fnv_Freeze(OBJ_tdst_GameObject* villain);
/// Turns his sight towards the point by at most frame time x 135 degrees x
/// factor; out 1 once he faces it (within a degree).
void Morcad_fnb_TurnToward(OBJ_tdst_GameObject* villain, int32_t* out, const MATH_tdst_Vector* point, float factor);
/// The effect track's triggers (the speaker's also stores its anchor).
void Morcad_fnv_StartFxCommand1(OBJ_tdst_GameObject* villain);
void Morcad_fnv_StartFxCommand2(OBJ_tdst_GameObject* villain);
void Morcad_fnv_StartFxCommand3(OBJ_tdst_GameObject* villain);
void Morcad_fnv_StartFxCommand6(OBJ_tdst_GameObject* villain);
void Morcad_fnv_StartFxShield(OBJ_tdst_GameObject* villain);
void Morcad_fnv_StartFxVulnerable(OBJ_tdst_GameObject* villain);
void Morcad_fnv_StartFxPhase(OBJ_tdst_GameObject* villain);
void Morcad_fnv_StartFxSpeaker(OBJ_tdst_GameObject* villain, OBJ_tdst_GameObject* anchor);
/// A cleared message of the id (value 3 = value, sender the current
/// object) sent to the target (the sender argument is not used).
void fnv_SendMessageId(OBJ_tdst_GameObject* sender, OBJ_tdst_GameObject* target, int32_t id, int32_t value);

/// Registered functions of the confrontation: the message track (slot 0),
/// the start by input, the per-frame track (slot 1), the hit reaction and
/// the phases 0 to 6 (slot 3), and the effect track.
int Morcad_Trk_Messages();
int Morcad_Trk_StartByInput();
int Morcad_Trk_Frame();
int Morcad_Trk_HitReaction();
int Morcad_Trk_Phase0();
int Morcad_Trk_Phase1();
int Morcad_Trk_Phase2();
int Morcad_Trk_Phase3();
int Morcad_Trk_Phase4();
int Morcad_Trk_Phase5();
int Morcad_Trk_Phase6();
int Morcad_Trk_Effects();

/// Registered functions: the initialisation (his hero, second speaker, main
/// track, effects, the ending object hidden), the ending phase (slot 2) and
/// the deactivation.
int Morcad_Init();
int Morcad_Trk_Ending();
int Morcad_Deactivate();
