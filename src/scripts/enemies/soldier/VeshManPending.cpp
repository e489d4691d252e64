// Recorded stand-ins of the soldier's procedures built by later work.

#include "scripts/enemies/soldier/VeshManPending.h"

#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "scripts/pending/SCRpending.h"

using scr::pending::Record;
using scr::pending::Ref;

















void VeshMan_fnv_StopBeamFlash(OBJ_tdst_GameObject* soldier)
{
    Record("VeshMan_fnv_StopBeamFlash", {Ref(soldier)});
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








