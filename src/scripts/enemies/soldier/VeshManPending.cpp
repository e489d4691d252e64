// Recorded stand-ins of the soldier's procedures built by later work.

#include "scripts/enemies/soldier/VeshManPending.h"

#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "scripts/pending/SCRpending.h"

using scr::pending::Record;
using scr::pending::Ref;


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






void VeshMan_fnv_ResetNavigation(OBJ_tdst_GameObject* soldier)
{
    Record("VeshMan_fnv_ResetNavigation", {Ref(soldier)});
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

void VeshMan_fnv_AddHitParticles(OBJ_tdst_GameObject* soldier, int32_t action)
{
    Record("VeshMan_fnv_AddHitParticles", {Ref(soldier), double(action)});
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


void VeshMan_fnv_ScheduleSetSwitch(OBJ_tdst_GameObject* soldier)
{
    Record("VeshMan_fnv_ScheduleSetSwitch", {Ref(soldier)});
}






