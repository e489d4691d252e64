// Recorded stand-ins of the fight manager's navigation procedures the hero calls.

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
    // The call is recorded before the object is tested, so a call with a null object still leaves
    // its record and only its answer becomes 0.
    const double answer = Record(name, args);
    return object ? answer : 0.0;
}
}  // namespace

// Writes out on each call, so out must not be null. The position is recorded as three plain
// numbers after the three references.
void Fight_Manager_fno_GetNextNavNode(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject** out,
                                      OBJ_tdst_GameObject* actor, OBJ_tdst_GameObject* node, const MATH_tdst_Vector& p)
{
    *out = AI_ValueToObject(uint32_t(
        Ask("Fight_Manager_fno_GetNextNavNode", manager, {Ref(manager), Ref(actor), Ref(node), p.x, p.y, p.z})));
}

// The list kind needs its explicit cast because a braced list of doubles rejects a narrowing
// conversion from a 32-bit integer variable.
void Fight_Manager_fno_GetNearestListedActor(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject** out,
                                             OBJ_tdst_GameObject* actor, int32_t listKind, float radius)
{
    *out = AI_ValueToObject(uint32_t(Ask("Fight_Manager_fno_GetNearestListedActor", manager,
                                         {Ref(manager), Ref(actor), double(listKind), double(radius)})));
}


