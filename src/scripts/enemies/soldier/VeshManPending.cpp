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

void VeshMan_fnv_ResetNavigation(OBJ_tdst_GameObject* soldier)
{
    Record("VeshMan_fnv_ResetNavigation", {Ref(soldier)});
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


void VeshMan_fni_ChooseIdle(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t current)
{
    *out = int32_t(Record("VeshMan_fni_ChooseIdle", {Ref(soldier), double(current)}));
}

void VeshMan_fnb_ShouldPlay7(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    *out = int32_t(Record("VeshMan_fnb_ShouldPlay7", {Ref(soldier)}));
}

void VeshMan_fnb_ShouldPlay4(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    *out = int32_t(Record("VeshMan_fnb_ShouldPlay4", {Ref(soldier)}));
}

void VeshMan_fni_GetCombatMode(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t current, int32_t random)
{
    *out = int32_t(Record("VeshMan_fni_GetCombatMode", {Ref(soldier), double(current), double(random)}));
}

void VeshMan_fnb_RayBlocked(OBJ_tdst_GameObject* soldier, int32_t* out, const MATH_tdst_Vector* point, float height,
                            float scale)
{
    *out = int32_t(Record("VeshMan_fnb_RayBlocked",
                          {Ref(soldier), point->x, point->y, point->z, double(height), double(scale)}));
}

void VeshMan_fnb_CheckWeaponCollision(OBJ_tdst_GameObject* soldier, int32_t* out, OBJ_tdst_GameObject* weapon,
                                      const MATH_tdst_Vector* offset)
{
    *out = int32_t(
        Record("VeshMan_fnb_CheckWeaponCollision", {Ref(soldier), Ref(weapon), offset->x, offset->y, offset->z}));
}

void VeshMan_fni_GetGroundTag(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    *out = int32_t(Record("VeshMan_fni_GetGroundTag", {Ref(soldier)}));
}

void VeshMan_fnb_CanHitTarget(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    *out = int32_t(Record("VeshMan_fnb_CanHitTarget", {Ref(soldier)}));
}
