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

void VeshMan_fnv_StopBeamFlash(OBJ_tdst_GameObject* soldier)
{
    Record("VeshMan_fnv_StopBeamFlash", {Ref(soldier)});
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

void VeshMan_fnv_DrawWeapons(OBJ_tdst_GameObject* soldier)
{
    Record("VeshMan_fnv_DrawWeapons", {Ref(soldier)});
}

void VeshMan_fnv_HideWeapons(OBJ_tdst_GameObject* soldier, int32_t destroy)
{
    Record("VeshMan_fnv_HideWeapons", {Ref(soldier), double(destroy)});
}

void VeshMan_fnv_WeaponsOffAtDeath(OBJ_tdst_GameObject* soldier)
{
    Record("VeshMan_fnv_WeaponsOffAtDeath", {Ref(soldier)});
}

void VeshMan_fnv_SetProximityWeight(OBJ_tdst_GameObject* soldier, const MATH_tdst_Vector* point)
{
    Record("VeshMan_fnv_SetProximityWeight", {Ref(soldier), point->x, point->y, point->z});
}

void VeshMan_fnv_PlaceSliceBeam(OBJ_tdst_GameObject* soldier, int32_t direction)
{
    Record("VeshMan_fnv_PlaceSliceBeam", {Ref(soldier), double(direction)});
}

void VeshMan_fnv_StartDeathEffects(OBJ_tdst_GameObject* soldier)
{
    Record("VeshMan_fnv_StartDeathEffects", {Ref(soldier)});
}

void VeshMan_fnb_BodyCollisionHurt(OBJ_tdst_GameObject* soldier, int32_t* out, OBJ_tdst_GameObject* object)
{
    *out = int32_t(Record("VeshMan_fnb_BodyCollisionHurt", {Ref(soldier), Ref(object)}));
}

void VeshMan_fnv_SetAllWeaponStates(OBJ_tdst_GameObject* soldier, int32_t on)
{
    Record("VeshMan_fnv_SetAllWeaponStates", {Ref(soldier), double(on)});
}

void VeshMan_fnv_SendHurtMessage(OBJ_tdst_GameObject* soldier, OBJ_tdst_GameObject* target, int32_t a, int32_t b,
                                 int32_t c, int32_t d, int32_t e, int32_t f, float strength,
                                 const MATH_tdst_Vector* vector, float delay)
{
    Record("VeshMan_fnv_SendHurtMessage", {Ref(soldier), Ref(target), double(a), double(b), double(c), double(d),
                                           double(e), double(f), double(strength), vector->x, vector->y, vector->z,
                                           double(delay)});
}

void VeshMan_fni_GetBestAction(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    *out = int32_t(Record("VeshMan_fni_GetBestAction", {Ref(soldier)}));
}

void VeshMan_fnv_EmitLandingParticles(OBJ_tdst_GameObject* soldier, float a, float b)
{
    Record("VeshMan_fnv_EmitLandingParticles", {Ref(soldier), double(a), double(b)});
}

void VeshMan_fnv_StartScreenPulse(OBJ_tdst_GameObject* soldier)
{
    Record("VeshMan_fnv_StartScreenPulse", {Ref(soldier)});
}

void VeshMan_fnf_GetTimePulseRemaining(OBJ_tdst_GameObject* soldier, float* out)
{
    *out = float(Record("VeshMan_fnf_GetTimePulseRemaining", {Ref(soldier)}));
}

void VeshMan_fnv_PlayHitEffect(OBJ_tdst_GameObject* soldier, int32_t value)
{
    Record("VeshMan_fnv_PlayHitEffect", {Ref(soldier), double(value)});
}

void VeshMan_fnv_AddGlowSlot(OBJ_tdst_GameObject* soldier, int32_t slot)
{
    Record("VeshMan_fnv_AddGlowSlot", {Ref(soldier), double(slot)});
}

void VeshMan_fnv_StartDeathReaction(OBJ_tdst_GameObject* soldier, int32_t skipGlow)
{
    Record("VeshMan_fnv_StartDeathReaction", {Ref(soldier), double(skipGlow)});
}

void VeshMan_fnv_EndDeathEffect(OBJ_tdst_GameObject* soldier)
{
    Record("VeshMan_fnv_EndDeathEffect", {Ref(soldier)});
}

void VeshMan_fnv_PushShortPulse(OBJ_tdst_GameObject* soldier)
{
    Record("VeshMan_fnv_PushShortPulse", {Ref(soldier)});
}

void VeshMan_fnv_CountBehaviourKind(OBJ_tdst_GameObject* soldier, int32_t kind)
{
    Record("VeshMan_fnv_CountBehaviourKind", {Ref(soldier), double(kind)});
}

void VeshMan_fnv_ScheduleSetSwitch(OBJ_tdst_GameObject* soldier)
{
    Record("VeshMan_fnv_ScheduleSetSwitch", {Ref(soldier)});
}

void VeshMan_fni_GetAttackFlags(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t id)
{
    *out = int32_t(Record("VeshMan_fni_GetAttackFlags", {Ref(soldier), double(id)}));
}

void VeshMan_fnf_GetAttackHoldTime(OBJ_tdst_GameObject* soldier, float* out, int32_t id)
{
    *out = float(Record("VeshMan_fnf_GetAttackHoldTime", {Ref(soldier), double(id)}));
}

void VeshMan_fnv_PushTimePulse(OBJ_tdst_GameObject* soldier, float duration, float factor)
{
    Record("VeshMan_fnv_PushTimePulse", {Ref(soldier), double(duration), double(factor)});
}

void VeshMan_fnv_SetTimePulse(OBJ_tdst_GameObject* soldier, int32_t index, float duration, float factor)
{
    Record("VeshMan_fnv_SetTimePulse", {Ref(soldier), double(index), double(duration), double(factor)});
}

void VeshMan_fnv_ShortenTimePulse(OBJ_tdst_GameObject* soldier, int32_t index, float amount)
{
    Record("VeshMan_fnv_ShortenTimePulse", {Ref(soldier), double(index), double(amount)});
}

void VeshMan_fnv_ClearSideTracks(OBJ_tdst_GameObject* soldier)
{
    Record("VeshMan_fnv_ClearSideTracks", {Ref(soldier)});
}
