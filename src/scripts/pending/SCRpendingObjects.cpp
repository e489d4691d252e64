// Recorded stand-ins of the interactive objects' procedures the hero calls.

#include "scripts/pending/SCRpendingObjects.h"

#include "ai/AIhandles.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/pending/SCRpending.h"

using namespace scr::pending;

namespace
{
/// The scripted answer about the object; 0 without the object.
double Ask(const char* name, OBJ_tdst_GameObject* object, std::initializer_list<double> args)
{
    const double answer = Record(name, args);
    return object ? answer : 0.0;
}
}  // namespace

int32_t IO_fni_GetEventLength(OBJ_tdst_GameObject* object)
{
    return int32_t(Ask("IO_fni_GetEventLength", object, {Ref(object)}));
}

void MovableObject_fnb_CanMove(OBJ_tdst_GameObject* object, int32_t* out, const MATH_tdst_Vector& d)
{
    *out = int32_t(Ask("MovableObject_fnb_CanMove", object, {Ref(object), d.x, d.y, d.z}));
}

void MovableObject_fni_FilterDirection(OBJ_tdst_GameObject* object, int32_t* out, int32_t direction,
                                       int32_t fallback)
{
    const double answer =
        Record("MovableObject_fni_FilterDirection", {Ref(object), double(direction), double(fallback)});
    const bool allowed = object && direction >= 0 && direction < 31 && (int64_t(answer) >> direction & 1);
    *out = allowed ? direction : fallback;
}

void Fight_Manager_fno_GetNextNavNode(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject** out,
                                      OBJ_tdst_GameObject* actor, OBJ_tdst_GameObject* node, const MATH_tdst_Vector& p)
{
    *out = AI_ValueToObject(uint32_t(
        Ask("Fight_Manager_fno_GetNextNavNode", manager, {Ref(manager), Ref(actor), Ref(node), p.x, p.y, p.z})));
}

void Fight_Manager_fno_GetNearestListedActor(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject** out,
                                             OBJ_tdst_GameObject* actor, int32_t listKind, float radius)
{
    *out = AI_ValueToObject(uint32_t(Ask("Fight_Manager_fno_GetNearestListedActor", manager,
                                         {Ref(manager), Ref(actor), double(listKind), double(radius)})));
}


