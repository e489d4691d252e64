#pragma once
// The soldier's procedures that later work builds: each records its call
// through the scripts' bridge (scripts/pending/SCRpending.h: logged once,
// recorded with its arguments, objects as their references) and answers
// what a test scripted for its name (0 without one). Each later issue moves
// its procedures out of this file.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct AI_tdst_Message;
struct OBJ_tdst_GameObject;


// ---------------------------------------------------------------- weapons in hand, push-away motion and effects
/// A push-away motion along the direction, unless one runs or the soldier reacts.
void VeshMan_fnv_RequestPush(OBJ_tdst_GameObject* soldier, const MATH_tdst_Vector* direction, float duration, float speed);
void VeshMan_fnv_UpdateTimeFactor(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_UpdatePush(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_SetDeathDuration(OBJ_tdst_GameObject* soldier);
/// out = the weapon channel (0..2) of the bone number, -1 for none.
void VeshMan_fni_GetWeaponChannel(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t bone);
// ---------------------------------------------------------------- best-action selection and next action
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
// ---------------------------------------------------------------- weapon hits
// ---------------------------------------------------------------- navigation
/// The navigation's part of the return to the active state.
void VeshMan_fnv_ResetNavigation(OBJ_tdst_GameObject* soldier);
// ---------------------------------------------------------------- death effect, guard rhythm and small services
void VeshMan_fnv_UpdateGuardRhythm(OBJ_tdst_GameObject* soldier);
/// out = a random delay before the next action-set decision.
void VeshMan_fnf_RandomSetSwitchDelay(OBJ_tdst_GameObject* soldier, float* out);
void VeshMan_fnv_StoreCinematicMessage(OBJ_tdst_GameObject* soldier, const AI_tdst_Message* message);

// ---------------------------------------------------------------- called by the behaviours, the hurt and the death
// weapons in hand and effects
void VeshMan_fnv_DrawWeapons(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_HideWeapons(OBJ_tdst_GameObject* soldier, int32_t destroy);
void VeshMan_fnv_WeaponsOffAtDeath(OBJ_tdst_GameObject* soldier);
/// A hit's particle source, its vectors by the hit reaction's action.
void VeshMan_fnv_AddHitParticles(OBJ_tdst_GameObject* soldier, int32_t action);
void VeshMan_fnv_SetProximityWeight(OBJ_tdst_GameObject* soldier, const MATH_tdst_Vector* point);
void VeshMan_fnv_PlaceSliceBeam(OBJ_tdst_GameObject* soldier, int32_t direction);
void VeshMan_fnv_StartDeathEffects(OBJ_tdst_GameObject* soldier);
/// out = 1 when the body collides with something (a hurt sent).
void VeshMan_fnb_BodyCollisionHurt(OBJ_tdst_GameObject* soldier, int32_t* out, OBJ_tdst_GameObject* object);
// weapon hits
// best action
// visual effects, death effect and glow slots
void VeshMan_fnv_EmitLandingParticles(OBJ_tdst_GameObject* soldier, float a, float b);
void VeshMan_fnv_StartScreenPulse(OBJ_tdst_GameObject* soldier);
void VeshMan_fnf_GetTimePulseRemaining(OBJ_tdst_GameObject* soldier, float* out);
// guard rhythm, attack tables and small services
void VeshMan_fnv_ScheduleSetSwitch(OBJ_tdst_GameObject* soldier);
