// Recorded stand-ins of the soldier's procedures built by later work.

#include "scripts/enemies/soldier/VeshManPending.h"

#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "scripts/pending/SCRpending.h"

using scr::pending::Record;
using scr::pending::Ref;

int VeshMan_Trk_Pending()
{
    const AI_tdst_Function* f = AI_gpst_CurrentFunction;
    Record("VeshMan_Trk_Pending", {Ref(AI_gpst_CurrentGameObject), double(f ? f->ul_Key : 0u)});
    return AI_Cl_CompiledDone;
}

void VeshMan_fni_ChangeBehavior(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t entry)
{
    *out = int32_t(Record("VeshMan_fni_ChangeBehavior", {Ref(soldier), double(entry)}));
}

void VeshMan_fnv_RequestPush(OBJ_tdst_GameObject* soldier, const MATH_tdst_Vector* direction, float duration, float speed)
{
    Record("VeshMan_fnv_RequestPush", {Ref(soldier), direction->x, direction->y, direction->z, double(duration), double(speed)});
}

void VeshMan_fnv_UpdateTimeFactor(OBJ_tdst_GameObject* soldier)
{
    Record("VeshMan_fnv_UpdateTimeFactor", {Ref(soldier)});
}

void VeshMan_fnv_UpdatePush(OBJ_tdst_GameObject* soldier)
{
    Record("VeshMan_fnv_UpdatePush", {Ref(soldier)});
}

void VeshMan_fnv_SetDeathDuration(OBJ_tdst_GameObject* soldier)
{
    Record("VeshMan_fnv_SetDeathDuration", {Ref(soldier)});
}

void VeshMan_fni_GetWeaponChannel(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t bone)
{
    *out = int32_t(Record("VeshMan_fni_GetWeaponChannel", {Ref(soldier), double(bone)}));
}

void VeshMan_fni_ChooseAttack(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t current, int32_t depth, int32_t mask)
{
    *out = int32_t(Record("VeshMan_fni_ChooseAttack", {Ref(soldier), double(current), double(depth), double(mask)}));
}

void VeshMan_fnb_IsNetLinkWaiting(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    *out = int32_t(Record("VeshMan_fnb_IsNetLinkWaiting", {Ref(soldier)}));
}

void VeshMan_fnb_CanReachTarget(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t mode)
{
    *out = int32_t(Record("VeshMan_fnb_CanReachTarget", {Ref(soldier), double(mode)}));
}

void VeshMan_fnv_LeaveBlockedCell(OBJ_tdst_GameObject* soldier)
{
    Record("VeshMan_fnv_LeaveBlockedCell", {Ref(soldier)});
}

void VeshMan_fnv_UpdateGridMark(OBJ_tdst_GameObject* soldier)
{
    Record("VeshMan_fnv_UpdateGridMark", {Ref(soldier)});
}

void VeshMan_fnv_CheckEdgeEscape(OBJ_tdst_GameObject* soldier)
{
    Record("VeshMan_fnv_CheckEdgeEscape", {Ref(soldier)});
}

void VeshMan_fnv_UpdateScreenPulse(OBJ_tdst_GameObject* soldier)
{
    Record("VeshMan_fnv_UpdateScreenPulse", {Ref(soldier)});
}

void VeshMan_fnv_UpdateGlowSlots(OBJ_tdst_GameObject* soldier)
{
    Record("VeshMan_fnv_UpdateGlowSlots", {Ref(soldier)});
}

void VeshMan_fnv_SetBoneShapes(OBJ_tdst_GameObject* soldier, OBJ_tdst_GameObject* source, OBJ_tdst_GameObject* shape)
{
    Record("VeshMan_fnv_SetBoneShapes", {Ref(soldier), Ref(source), Ref(shape)});
}

void VeshMan_fnv_ShowActionSetModifiers(OBJ_tdst_GameObject* soldier)
{
    Record("VeshMan_fnv_ShowActionSetModifiers", {Ref(soldier)});
}

void VeshMan_fnv_ResetTimeFactor(OBJ_tdst_GameObject* soldier)
{
    Record("VeshMan_fnv_ResetTimeFactor", {Ref(soldier)});
}

void VeshMan_fnv_BodyGlowOff(OBJ_tdst_GameObject* soldier)
{
    Record("VeshMan_fnv_BodyGlowOff", {Ref(soldier)});
}

void VeshMan_fnv_StopGlowSlots(OBJ_tdst_GameObject* soldier)
{
    Record("VeshMan_fnv_StopGlowSlots", {Ref(soldier)});
}

void VeshMan_fnv_ScreenPulseOff(OBJ_tdst_GameObject* soldier)
{
    Record("VeshMan_fnv_ScreenPulseOff", {Ref(soldier)});
}

void VeshMan_fnv_SwayBone(OBJ_tdst_GameObject* soldier)
{
    Record("VeshMan_fnv_SwayBone", {Ref(soldier)});
}

void VeshMan_fnv_FallOutDeath(OBJ_tdst_GameObject* soldier)
{
    Record("VeshMan_fnv_FallOutDeath", {Ref(soldier)});
}

void VeshMan_fnv_ClearHurt(OBJ_tdst_GameObject* soldier)
{
    Record("VeshMan_fnv_ClearHurt", {Ref(soldier)});
}

void VeshMan_fni_ProcessHurtMessage(OBJ_tdst_GameObject* soldier, int32_t* out, const AI_tdst_Message* message)
{
    *out = int32_t(Record("VeshMan_fni_ProcessHurtMessage", {Ref(soldier), double(message->l_Id), double(message->l_Int1)}));
}

void VeshMan_fnv_SetTurnTime(OBJ_tdst_GameObject* soldier, float seconds)
{
    Record("VeshMan_fnv_SetTurnTime", {Ref(soldier), double(seconds)});
}

void VeshMan_fnv_UpdateCounterReadiness(OBJ_tdst_GameObject* soldier)
{
    Record("VeshMan_fnv_UpdateCounterReadiness", {Ref(soldier)});
}

void VeshMan_fnv_UpdateGuardTimeout(OBJ_tdst_GameObject* soldier)
{
    Record("VeshMan_fnv_UpdateGuardTimeout", {Ref(soldier)});
}

void VeshMan_fnv_StartDesintegrationEffect(OBJ_tdst_GameObject* soldier, OBJ_tdst_GameObject* bone)
{
    Record("VeshMan_fnv_StartDesintegrationEffect", {Ref(soldier), Ref(bone)});
}

void VeshMan_fnv_StartDeath(OBJ_tdst_GameObject* soldier, int32_t immediate)
{
    Record("VeshMan_fnv_StartDeath", {Ref(soldier), double(immediate)});
}

void VeshMan_fnv_UpdateBeamFlash(OBJ_tdst_GameObject* soldier)
{
    Record("VeshMan_fnv_UpdateBeamFlash", {Ref(soldier)});
}

void VeshMan_fnv_StopBeamFlash(OBJ_tdst_GameObject* soldier)
{
    Record("VeshMan_fnv_StopBeamFlash", {Ref(soldier)});
}

void VeshMan_fnv_DesintegrateTowardsHero(OBJ_tdst_GameObject* soldier)
{
    Record("VeshMan_fnv_DesintegrateTowardsHero", {Ref(soldier)});
}

void VeshMan_fnv_UpdateWeaponFades(OBJ_tdst_GameObject* soldier)
{
    Record("VeshMan_fnv_UpdateWeaponFades", {Ref(soldier)});
}

void VeshMan_fnv_ClearWeaponsActive(OBJ_tdst_GameObject* soldier)
{
    Record("VeshMan_fnv_ClearWeaponsActive", {Ref(soldier)});
}

void VeshMan_fnv_SetWeaponsActive(OBJ_tdst_GameObject* soldier)
{
    Record("VeshMan_fnv_SetWeaponsActive", {Ref(soldier)});
}

void VeshMan_fnv_ClearHitList(OBJ_tdst_GameObject* soldier)
{
    Record("VeshMan_fnv_ClearHitList", {Ref(soldier)});
}

void VeshMan_fnv_SetWeaponState(OBJ_tdst_GameObject* soldier, int32_t channel, int32_t state)
{
    Record("VeshMan_fnv_SetWeaponState", {Ref(soldier), double(channel), double(state)});
}

void VeshMan_fnv_UpdateTeleportRequest(OBJ_tdst_GameObject* soldier)
{
    Record("VeshMan_fnv_UpdateTeleportRequest", {Ref(soldier)});
}

void VeshMan_fnv_CheckArrival(OBJ_tdst_GameObject* soldier)
{
    Record("VeshMan_fnv_CheckArrival", {Ref(soldier)});
}

void VeshMan_fnv_CancelTwoPositions(OBJ_tdst_GameObject* soldier)
{
    Record("VeshMan_fnv_CancelTwoPositions", {Ref(soldier)});
}

void VeshMan_fnv_LeaveSpawnerList(OBJ_tdst_GameObject* soldier)
{
    Record("VeshMan_fnv_LeaveSpawnerList", {Ref(soldier)});
}

void VeshMan_fnv_ProcessCombatOrders(OBJ_tdst_GameObject* soldier, int32_t keep, int32_t prefer)
{
    Record("VeshMan_fnv_ProcessCombatOrders", {Ref(soldier), double(keep), double(prefer)});
}

void VeshMan_fnb_HasActiveOrder(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    *out = int32_t(Record("VeshMan_fnb_HasActiveOrder", {Ref(soldier)}));
}

void VeshMan_fnv_TakeTwoPositions(OBJ_tdst_GameObject* soldier, const AI_tdst_Message* message)
{
    Record("VeshMan_fnv_TakeTwoPositions", {Ref(soldier), double(message->l_Id), double(message->l_Int1)});
}

void VeshMan_fnv_ApplyCombatOrder(OBJ_tdst_GameObject* soldier)
{
    Record("VeshMan_fnv_ApplyCombatOrder", {Ref(soldier)});
}

void VeshMan_fnv_EndRecall(OBJ_tdst_GameObject* soldier, int32_t key)
{
    Record("VeshMan_fnv_EndRecall", {Ref(soldier), double(key)});
}

void VeshMan_fnv_CheckWeaponMessage(OBJ_tdst_GameObject* soldier, const AI_tdst_Message* message)
{
    Record("VeshMan_fnv_CheckWeaponMessage", {Ref(soldier), double(message->l_Id), double(message->l_Int1)});
}

void VeshMan_fnv_CheckAllowedZone(OBJ_tdst_GameObject* soldier)
{
    Record("VeshMan_fnv_CheckAllowedZone", {Ref(soldier)});
}

void VeshMan_fnv_PushToTargetHistory(OBJ_tdst_GameObject* soldier)
{
    Record("VeshMan_fnv_PushToTargetHistory", {Ref(soldier)});
}

void VeshMan_fnv_UpdatePlacementPoint(OBJ_tdst_GameObject* soldier)
{
    Record("VeshMan_fnv_UpdatePlacementPoint", {Ref(soldier)});
}

void VeshMan_fnb_IsCloseIn(OBJ_tdst_GameObject* soldier, int32_t* out, OBJ_tdst_GameObject* actor, int32_t layoutIndex)
{
    *out = int32_t(Record("VeshMan_fnb_IsCloseIn", {Ref(soldier), Ref(actor), double(layoutIndex)}));
}

void VeshMan_fnv_StartFromSpawn(OBJ_tdst_GameObject* soldier, const AI_tdst_Message* message)
{
    Record("VeshMan_fnv_StartFromSpawn", {Ref(soldier), double(message->l_Id), double(message->l_Int1)});
}

void VeshMan_fnv_ResetNavigation(OBJ_tdst_GameObject* soldier)
{
    Record("VeshMan_fnv_ResetNavigation", {Ref(soldier)});
}

void VeshMan_fnv_UpdateTeleportEffect(OBJ_tdst_GameObject* soldier)
{
    Record("VeshMan_fnv_UpdateTeleportEffect", {Ref(soldier)});
}

void VeshMan_fnv_PushTargetSpeed(OBJ_tdst_GameObject* soldier, const MATH_tdst_Vector* speed)
{
    Record("VeshMan_fnv_PushTargetSpeed", {Ref(soldier), speed->x, speed->y, speed->z});
}

void VeshMan_fnv_UpdateSurroundings(OBJ_tdst_GameObject* soldier)
{
    Record("VeshMan_fnv_UpdateSurroundings", {Ref(soldier)});
}

void VeshMan_fnv_UpdateSight(OBJ_tdst_GameObject* soldier)
{
    Record("VeshMan_fnv_UpdateSight", {Ref(soldier)});
}

void VeshMan_fnv_SetSight(OBJ_tdst_GameObject* soldier, OBJ_tdst_GameObject* actor, float blend, int32_t allowReverse)
{
    Record("VeshMan_fnv_SetSight", {Ref(soldier), Ref(actor), double(blend), double(allowReverse)});
}

void VeshMan_fnv_UpdateProximityTimer(OBJ_tdst_GameObject* soldier)
{
    Record("VeshMan_fnv_UpdateProximityTimer", {Ref(soldier)});
}

void VeshMan_fnv_UpdateDeathEffect(OBJ_tdst_GameObject* soldier)
{
    Record("VeshMan_fnv_UpdateDeathEffect", {Ref(soldier)});
}

void VeshMan_fnv_StopDeathEffect(OBJ_tdst_GameObject* soldier)
{
    Record("VeshMan_fnv_StopDeathEffect", {Ref(soldier)});
}

void VeshMan_fnv_KillNow(OBJ_tdst_GameObject* soldier)
{
    Record("VeshMan_fnv_KillNow", {Ref(soldier)});
}

void VeshMan_fnv_UpdateGuardRhythm(OBJ_tdst_GameObject* soldier)
{
    Record("VeshMan_fnv_UpdateGuardRhythm", {Ref(soldier)});
}

void VeshMan_fnf_RandomSetSwitchDelay(OBJ_tdst_GameObject* soldier, float* out)
{
    *out = float(Record("VeshMan_fnf_RandomSetSwitchDelay", {Ref(soldier)}));
}

void VeshMan_fnv_OnRecall(OBJ_tdst_GameObject* soldier, int32_t key)
{
    Record("VeshMan_fnv_OnRecall", {Ref(soldier), double(key)});
}

void VeshMan_fnv_StoreCinematicMessage(OBJ_tdst_GameObject* soldier, const AI_tdst_Message* message)
{
    Record("VeshMan_fnv_StoreCinematicMessage", {Ref(soldier), double(message->l_Id), double(message->l_Int1)});
}

void Fight_Manager_fnv_LayoutRelease(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* target, OBJ_tdst_GameObject* attacker)
{
    Record("Fight_Manager_fnv_LayoutRelease", {Ref(manager), Ref(target), Ref(attacker)});
}
