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

void VCR_Manager_fnb_StartRewind(OBJ_tdst_GameObject* manager, int32_t* out, int32_t a, int32_t b, int32_t c)
{
    *out = int32_t(Record("VCR_Manager_fnb_StartRewind", {Ref(manager), double(a), double(b), double(c)}));
}

int32_t Fight_Manager_fnb_IsSlowMotion(OBJ_tdst_GameObject* manager)
{
    return int32_t(Record("Fight_Manager_fnb_IsSlowMotion", {Ref(manager)}));
}

int32_t Fight_Manager_fnb_IsFightSuspended(OBJ_tdst_GameObject* manager)
{
    return int32_t(Record("Fight_Manager_fnb_IsFightSuspended", {Ref(manager)}));
}
