#pragma once
// The soldier's procedures that later work builds, and the one track that
// stands for the registered functions not built yet: each records its call
// through the scripts' bridge (scripts/pending/SCRpending.h: logged once,
// recorded with its arguments, objects as their references) and answers
// what a test scripted for its name (0 without one). Each later issue moves
// its procedures out of this file.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct AI_tdst_Message;
struct OBJ_tdst_GameObject;

/// The registered functions not built yet (behaviour, decision, engage and
/// body-removal tracks): records "VeshMan_Trk_Pending" with the running
/// function's key and ends its run.
int VeshMan_Trk_Pending();

// ---------------------------------------------------------------- weapons in hand, push-away motion and effects
/// A push-away motion along the direction, unless one runs or the soldier reacts.
void VeshMan_fnv_RequestPush(OBJ_tdst_GameObject* soldier, const MATH_tdst_Vector* direction, float duration, float speed);
void VeshMan_fnv_UpdateTimeFactor(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_UpdatePush(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_SetDeathDuration(OBJ_tdst_GameObject* soldier);
/// out = the weapon channel (0..2) of the bone number, -1 for none.
void VeshMan_fni_GetWeaponChannel(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t bone);
// ---------------------------------------------------------------- best-action selection and next action
/// out = an attack entry for the current entry, -1 for none.
void VeshMan_fni_ChooseAttack(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t current, int32_t depth, int32_t mask);
/// out = an idle entry for the current entry.
void VeshMan_fni_ChooseIdle(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t current);
/// out = 1 when the fall move 7 (resp. 4) is due.
void VeshMan_fnb_ShouldPlay7(OBJ_tdst_GameObject* soldier, int32_t* out);
void VeshMan_fnb_ShouldPlay4(OBJ_tdst_GameObject* soldier, int32_t* out);
/// out = the combat mode for the current entry and a draw of 0 to 99.
void VeshMan_fni_GetCombatMode(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t current, int32_t random);
// ---------------------------------------------------------------- visual effects
void VeshMan_fnv_UpdateScreenPulse(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_UpdateGlowSlots(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_SetBoneShapes(OBJ_tdst_GameObject* soldier, OBJ_tdst_GameObject* source, OBJ_tdst_GameObject* shape);
void VeshMan_fnv_ShowActionSetModifiers(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_ResetTimeFactor(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_BodyGlowOff(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_StopGlowSlots(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_ScreenPulseOff(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_SwayBone(OBJ_tdst_GameObject* soldier);
// ---------------------------------------------------------------- death effect
void VeshMan_fnv_StopBeamFlash(OBJ_tdst_GameObject* soldier);
// ---------------------------------------------------------------- weapon hits
void VeshMan_fnv_UpdateWeaponFades(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_ClearWeaponsActive(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_SetWeaponsActive(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_ClearHitList(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_SetWeaponState(OBJ_tdst_GameObject* soldier, int32_t channel, int32_t state);
/// out = 1 when the ray from the soldier's position raised by the height,
/// along -scale x (point - (0, 0, height)), hits something.
void VeshMan_fnb_RayBlocked(OBJ_tdst_GameObject* soldier, int32_t* out, const MATH_tdst_Vector* point, float height,
                            float scale);
/// out = 1 when the weapon's sweep this frame met objects.
void VeshMan_fnb_CheckWeaponCollision(OBJ_tdst_GameObject* soldier, int32_t* out, OBJ_tdst_GameObject* weapon,
                                      const MATH_tdst_Vector* offset);
/// out = 16, 8 or 0 by the zone-2 tag of an object touching the soldier.
void VeshMan_fni_GetGroundTag(OBJ_tdst_GameObject* soldier, int32_t* out);
/// out = 1 when the line of fire to the target is free.
void VeshMan_fnb_CanHitTarget(OBJ_tdst_GameObject* soldier, int32_t* out);
// ---------------------------------------------------------------- navigation
/// The navigation's part of the return to the active state.
void VeshMan_fnv_ResetNavigation(OBJ_tdst_GameObject* soldier);
// ---------------------------------------------------------------- death effect, guard rhythm and small services
void VeshMan_fnv_UpdateProximityTimer(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_UpdateDeathEffect(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_StopDeathEffect(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_KillNow(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_UpdateGuardRhythm(OBJ_tdst_GameObject* soldier);
/// out = a random delay before the next action-set decision.
void VeshMan_fnf_RandomSetSwitchDelay(OBJ_tdst_GameObject* soldier, float* out);
void VeshMan_fnv_StoreCinematicMessage(OBJ_tdst_GameObject* soldier, const AI_tdst_Message* message);

// ---------------------------------------------------------------- called by the behaviours, the hurt and the death
// weapons in hand and effects
void VeshMan_fnv_DrawWeapons(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_HideWeapons(OBJ_tdst_GameObject* soldier, int32_t destroy);
void VeshMan_fnv_WeaponsOffAtDeath(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_SetProximityWeight(OBJ_tdst_GameObject* soldier, const MATH_tdst_Vector* point);
void VeshMan_fnv_PlaceSliceBeam(OBJ_tdst_GameObject* soldier, int32_t direction);
void VeshMan_fnv_StartDeathEffects(OBJ_tdst_GameObject* soldier);
/// out = 1 when the body collides with something (a hurt sent).
void VeshMan_fnb_BodyCollisionHurt(OBJ_tdst_GameObject* soldier, int32_t* out, OBJ_tdst_GameObject* object);
// weapon hits
void VeshMan_fnv_SetAllWeaponStates(OBJ_tdst_GameObject* soldier, int32_t on);
void VeshMan_fnv_SendHurtMessage(OBJ_tdst_GameObject* soldier, OBJ_tdst_GameObject* target, int32_t a, int32_t b,
                                 int32_t c, int32_t d, int32_t e, int32_t f, float strength,
                                 const MATH_tdst_Vector* vector, float delay);
// best action
void VeshMan_fni_GetBestAction(OBJ_tdst_GameObject* soldier, int32_t* out);
// visual effects, death effect and glow slots
void VeshMan_fnv_EmitLandingParticles(OBJ_tdst_GameObject* soldier, float a, float b);
void VeshMan_fnv_StartScreenPulse(OBJ_tdst_GameObject* soldier);
void VeshMan_fnf_GetTimePulseRemaining(OBJ_tdst_GameObject* soldier, float* out);
void VeshMan_fnv_PlayHitEffect(OBJ_tdst_GameObject* soldier, int32_t value);
void VeshMan_fnv_AddGlowSlot(OBJ_tdst_GameObject* soldier, int32_t slot);
void VeshMan_fnv_StartDeathReaction(OBJ_tdst_GameObject* soldier, int32_t skipGlow);
void VeshMan_fnv_EndDeathEffect(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_PushShortPulse(OBJ_tdst_GameObject* soldier);
// guard rhythm, attack tables and small services
void VeshMan_fnv_CountBehaviourKind(OBJ_tdst_GameObject* soldier, int32_t kind);
void VeshMan_fnv_ScheduleSetSwitch(OBJ_tdst_GameObject* soldier);
void VeshMan_fni_GetAttackFlags(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t id);
void VeshMan_fnf_GetAttackHoldTime(OBJ_tdst_GameObject* soldier, float* out, int32_t id);
void VeshMan_fnv_PushTimePulse(OBJ_tdst_GameObject* soldier, float duration, float factor);
void VeshMan_fnv_SetTimePulse(OBJ_tdst_GameObject* soldier, int32_t index, float duration, float factor);
void VeshMan_fnv_ShortenTimePulse(OBJ_tdst_GameObject* soldier, int32_t index, float amount);
void VeshMan_fnv_ClearSideTracks(OBJ_tdst_GameObject* soldier);
