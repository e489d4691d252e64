// Attack turns around a layout target: the occupants of its slots declare
// themselves ready, and of the ready ones the highest turn counter attacks
// next (the lower slot on a tie). The winner starts over from a counter of
// 3 or 4, and every other live occupant's counter grows by 3 or 4, so that
// the turn goes round the ring with a little chance in its order.

#include "scripts/encounters/managers/FightManagerProcs.h"

#include "ai/AIhandles.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjflags.h"
#include "scripts/encounters/managers/FightManagerVars.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/layouts/LayoutCommon.h"

using namespace encounters::fight;
using enemy::layouts::Manager;

namespace
{
constexpr int32_t kRunsAi = 0x40000;

bool RunsAi(OBJ_tdst_GameObject* actor)
{
    return actor && (AI_EvalFunc_OBJGetControlFlags_C(actor) & kRunsAi) != 0;
}

/// The slot of the target's layout the actor holds; -1 when none.
int32_t SlotOf(const Manager& m, int32_t t, OBJ_tdst_GameObject* actor)
{
    for (int32_t s = 0; s < kSlots; ++s)
    {
        const uint32_t o = m.Occupant(t, s);
        if (o && !m.IsBlocked(o) && AI2C_RefToObject(o) == actor) return s;
    }
    return -1;
}

/// The actor's slot in the target's layout made ready (the target then open
/// to an attack) or not ready, its ready time 0; nothing without both or
/// when the actor holds no slot there.
void SetReady(const char* caller, OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor,
              OBJ_tdst_GameObject* target, bool ready)
{
    Manager m(manager, caller);
    if (!m || !actor || !target) return;
    const int32_t t = m.IndexOf(target);
    const int32_t s = t < 0 ? -1 : SlotOf(m, t, actor);
    if (s < 0) return;
    m.V().Set(ab_SlotReady, s, 0, t, ready ? 1 : 0);
    m.V().Set(af_SlotReadyTime, s, 0, t, 0.0f);
    if (ready) m.V().Set(ab_AttackOpen, t, 1);
}

/// The ready occupant with the highest counter; -1 when none is ready.
int32_t NextReady(const Manager& m, int32_t t)
{
    int32_t best = -1, bestTurn = -1;
    for (int32_t s = 0; s < kSlots; ++s)
    {
        OBJ_tdst_GameObject* o = AI2C_RefToObject(m.Occupant(t, s));
        if (!RunsAi(o) || !m.V().Get(ab_SlotReady, s, 0, t)) continue;
        const int32_t turn = m.V().Get(ai_SlotTurn, s, 0, t);
        if (turn > bestTurn)
        {
            best = s;
            bestTurn = turn;
        }
    }
    return best;
}

/// After slot w's attack: its counter restarts, every live occupant gains 3 or 4.
void PassTurn(Manager& m, int32_t t, int32_t w)
{
    m.V().Set(ai_SlotTurn, w, 0, t, 0);
    for (int32_t s = 0; s < kSlots; ++s)
    {
        const uint32_t o = m.Occupant(t, s);
        if (o && !m.IsBlocked(o) && RunsAi(AI2C_RefToObject(o)))
            m.V().Set(ai_SlotTurn, s, 0, t, m.V().Get(ai_SlotTurn, s, 0, t) + AI_EvalFunc_MATHRandInt_C(3, 5));
        else
            m.V().Set(ai_SlotTurn, s, 0, t, 0);
    }
}
}  // namespace

void Fight_Manager_fnv_AddTurn(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* target, OBJ_tdst_GameObject* actor)
{
    Manager m(manager, "Fight_Manager_fnv_AddTurn");
    if (!m) return;
    const int32_t t = m.IndexOf(target);
    const int32_t s = t < 0 ? -1 : SlotOf(m, t, actor);
    if (s >= 0) m.V().Set(ai_SlotTurn, s, 0, t, m.V().Get(ai_SlotTurn, s, 0, t) + 1);
}

void Fight_Manager_fnv_DeclareReady(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor,
                                    OBJ_tdst_GameObject* target)
{
    SetReady("Fight_Manager_fnv_DeclareReady", manager, actor, target, true);
}

void Fight_Manager_fnv_SetAttackerEngaged(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* attacker,
                                          OBJ_tdst_GameObject* target, int32_t engaged)
{
    SetReady("Fight_Manager_fnv_SetAttackerEngaged", manager, attacker, target, engaged != 0);
}

void Fight_Manager_fnb_TakeAttackTurn(OBJ_tdst_GameObject* manager, int32_t* out, OBJ_tdst_GameObject* actor,
                                      OBJ_tdst_GameObject* target)
{
    *out = 0;
    Manager m(manager, "Fight_Manager_fnb_TakeAttackTurn");
    if (!m) return;
    const int32_t t = m.IndexOf(target);
    if (t < 0)
    {
        enemy::Report("Fight_Manager_fnb_TakeAttackTurn", "Invalid actor. Not found in MAtrixLayout", target);
        return;
    }
    if (!m.V().Get(ab_AttackOpen, t)) return;
    const int32_t next = NextReady(m, t);
    if (next < 0 || AI2C_RefToObject(m.Occupant(t, next)) != actor) return;
    *out = 1;
    PassTurn(m, t, next);
}
