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

// ---------------------------------------------------------------- behaviours
/// The behaviour of the registered-action entry starts; out = the entry.
void VeshMan_fni_ChangeBehavior(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t entry);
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
/// out = 1 while the soldier waits on its navigation link.
void VeshMan_fnb_IsNetLinkWaiting(OBJ_tdst_GameObject* soldier, int32_t* out);
/// out = 1 when the target is within reach.
void VeshMan_fnb_CanReachTarget(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t mode);
// ---------------------------------------------------------------- grid cells and edge avoidance
void VeshMan_fnv_LeaveBlockedCell(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_UpdateGridMark(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_CheckEdgeEscape(OBJ_tdst_GameObject* soldier);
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
// ---------------------------------------------------------------- hurt, guard and death
void VeshMan_fnv_FallOutDeath(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_ClearHurt(OBJ_tdst_GameObject* soldier);
/// out = the hurt result (0 to 4).
void VeshMan_fni_ProcessHurtMessage(OBJ_tdst_GameObject* soldier, int32_t* out, const AI_tdst_Message* message);
void VeshMan_fnv_SetTurnTime(OBJ_tdst_GameObject* soldier, float seconds);
void VeshMan_fnv_UpdateCounterReadiness(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_UpdateGuardTimeout(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_StartDesintegrationEffect(OBJ_tdst_GameObject* soldier, OBJ_tdst_GameObject* bone);
void VeshMan_fnv_StartDeath(OBJ_tdst_GameObject* soldier, int32_t immediate);
void VeshMan_fnv_UpdateBeamFlash(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_StopBeamFlash(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_DesintegrateTowardsHero(OBJ_tdst_GameObject* soldier);
// ---------------------------------------------------------------- weapon hits
void VeshMan_fnv_UpdateWeaponFades(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_ClearWeaponsActive(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_SetWeaponsActive(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_ClearHitList(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_SetWeaponState(OBJ_tdst_GameObject* soldier, int32_t channel, int32_t state);
// ---------------------------------------------------------------- message handlers and combat orders
void VeshMan_fnv_UpdateTeleportRequest(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_CheckArrival(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_CancelTwoPositions(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_LeaveSpawnerList(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_ProcessCombatOrders(OBJ_tdst_GameObject* soldier, int32_t keep, int32_t prefer);
/// out = 1 while a combat order is obeyed.
void VeshMan_fnb_HasActiveOrder(OBJ_tdst_GameObject* soldier, int32_t* out);
void VeshMan_fnv_TakeTwoPositions(OBJ_tdst_GameObject* soldier, const AI_tdst_Message* message);
void VeshMan_fnv_ApplyCombatOrder(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_EndRecall(OBJ_tdst_GameObject* soldier, int32_t key);
void VeshMan_fnv_CheckWeaponMessage(OBJ_tdst_GameObject* soldier, const AI_tdst_Message* message);
// ---------------------------------------------------------------- placement, navigation, teleport and sight
void VeshMan_fnv_CheckAllowedZone(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_PushToTargetHistory(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_UpdatePlacementPoint(OBJ_tdst_GameObject* soldier);
/// out = 1 when the soldier is close in on the actor.
void VeshMan_fnb_IsCloseIn(OBJ_tdst_GameObject* soldier, int32_t* out, OBJ_tdst_GameObject* actor, int32_t layoutIndex);
void VeshMan_fnv_StartFromSpawn(OBJ_tdst_GameObject* soldier, const AI_tdst_Message* message);
/// The navigation's part of the return to the active state.
void VeshMan_fnv_ResetNavigation(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_UpdateTeleportEffect(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_PushTargetSpeed(OBJ_tdst_GameObject* soldier, const MATH_tdst_Vector* speed);
void VeshMan_fnv_UpdateSurroundings(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_UpdateSight(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_SetSight(OBJ_tdst_GameObject* soldier, OBJ_tdst_GameObject* actor, float blend, int32_t allowReverse);
// ---------------------------------------------------------------- death effect, guard rhythm and small services
void VeshMan_fnv_UpdateProximityTimer(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_UpdateDeathEffect(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_StopDeathEffect(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_KillNow(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_UpdateGuardRhythm(OBJ_tdst_GameObject* soldier);
/// out = a random delay before the next action-set decision.
void VeshMan_fnf_RandomSetSwitchDelay(OBJ_tdst_GameObject* soldier, float* out);
void VeshMan_fnv_OnRecall(OBJ_tdst_GameObject* soldier, int32_t key);
void VeshMan_fnv_StoreCinematicMessage(OBJ_tdst_GameObject* soldier, const AI_tdst_Message* message);
// ---------------------------------------------------------------- attack layouts
/// Frees the attacker's ring-0 slots of the target's layout.
void Fight_Manager_fnv_LayoutRelease(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* target, OBJ_tdst_GameObject* attacker);
