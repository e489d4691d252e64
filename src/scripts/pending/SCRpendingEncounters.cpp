// Recorded stand-ins of the interactive objects' and encounter managers'
// procedures.

#include "scripts/pending/SCRpendingEncounters.h"

#include "scripts/pending/SCRpending.h"

using namespace scr::pending;

void Actor_Manager_fnv_AddActor(OBJ_tdst_GameObject* manager, int32_t kind, OBJ_tdst_GameObject* actor)
{
    Record("Actor_Manager_fnv_AddActor", {Ref(manager), double(kind), Ref(actor)});
}

void Fight_Manager_fnb_AddActor(OBJ_tdst_GameObject* manager, int32_t* out, int32_t type, OBJ_tdst_GameObject* actor)
{
    *out = int32_t(Record("Fight_Manager_fnb_AddActor", {Ref(manager), double(type), Ref(actor)}));
}

void Fight_Manager_fnv_SetSlowMotion(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* caller, int32_t on)
{
    Record("Fight_Manager_fnv_SetSlowMotion", {Ref(manager), Ref(caller), double(on)});
}

void VCR_Manager_fnv_RaiseAvailableTime(OBJ_tdst_GameObject* manager, float seconds)
{
    Record("VCR_Manager_fnv_RaiseAvailableTime", {Ref(manager), double(seconds)});
}

float IO_fnv_TakeReserve(OBJ_tdst_GameObject* object, float amount)
{
    return float(Record("IO_fnv_TakeReserve", {Ref(object), double(amount)}));
}

int32_t IO_fni_GetReserve(OBJ_tdst_GameObject* object)
{
    return int32_t(Record("IO_fni_GetReserve", {Ref(object)}));
}

void IO_fnv_StartPushed(OBJ_tdst_GameObject* object, const MATH_tdst_Vector& push)
{
    Record("IO_fnv_StartPushed", {Ref(object), push.x, push.y, push.z});
}
