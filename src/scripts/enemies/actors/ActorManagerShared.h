#pragma once
// What the actor manager's files share: the run of a procedure on the
// manager, the rows of its lists, and the tests the searches make of an
// actor.

#include "ai/AIcompiled.h"
#include "scripts/SCRmodelTarget.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/actors/ActorManagerVars.h"

namespace enemy::actors
{
/// True when the object's AI instance holds the Actor_Manager layout
/// (checked against its model once per load generation).
bool IsManager(OBJ_tdst_GameObject* object);

/// A procedure's run on the manager: the registers are switched to it for
/// the scope's life; false (and the report) for a null or wrong manager.
class Manager : public scripts::ModelTarget<Vars>
{
public:
    Manager(OBJ_tdst_GameObject* object, const char* procedure);
    /// Reports and answers false for a type outside 0..2.
    bool TypeOk(int32_t type) const;
    /// Reports and answers false for a null asking actor.
    bool ActorOk(OBJ_tdst_GameObject* actor) const;
    /// Occupied entries of the type's active row, as the count says (0 to 50).
    int32_t ActiveCount(int32_t type) const;
    /// Entry of the active row, as stored and as an object.
    uint32_t ActiveRef(int32_t type, int32_t slot) const { return V().Get(ao_ActiveActors, type, slot); }
    OBJ_tdst_GameObject* Active(int32_t type, int32_t slot) const;

private:
    const char* m_Procedure;
};

/// The actor's combat status and guard state, as the fight manager reports them.
int32_t CombatStatus(OBJ_tdst_GameObject* actor);
int32_t GuardState(OBJ_tdst_GameObject* actor);
int32_t Life(OBJ_tdst_GameObject* actor);
/// Line of sight: one type-1 ray from 1.2 above a to 1.2 above b hits b.
bool InSight(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b);
/// The unsigned angle between the direction and the horizontal unit vector
/// from p to q.
float FlatAngle(const MATH_tdst_Vector& direction, const MATH_tdst_Vector& p, const MATH_tdst_Vector& q);
}  // namespace enemy::actors
