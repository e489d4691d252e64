// What the soldiers tell the fight manager between its updates: a slot
// given up (the last layout pick is forgotten), a path asked of the grid,
// and the end of an attack (the attacker's ready state then runs out).

#include "scripts/encounters/managers/FightManagerProcs.h"

#include "ai/AIhandles.h"
#include "scripts/encounters/managers/FightManagerVars.h"
#include "scripts/enemies/layouts/LayoutCommon.h"

using namespace encounters::fight;
using enemy::layouts::Manager;

void Fight_Manager_fnv_ClearPick(OBJ_tdst_GameObject* manager)
{
    Manager m(manager, "Fight_Manager_fnv_ClearPick");
    if (!m) return;
    m.V().Set(i_SlotRing, -1);
    m.V().Set(i_SlotIndex, 0);
    m.V().Set(i_NextSlotIndex, 0);
}

void Fight_Manager_fnv_NotePathRequest(OBJ_tdst_GameObject* manager)
{
    Manager m(manager, "Fight_Manager_fnv_NotePathRequest");
    if (m) m.V().Set(i_FightScratch, 1);
}

void Fight_Manager_fnv_NoteAttackEnd(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* attacker,
                                     OBJ_tdst_GameObject* target)
{
    Manager m(manager, "Fight_Manager_fnv_NoteAttackEnd");
    if (!m || !attacker || !target) return;
    const int32_t t = m.IndexOf(target);
    if (t < 0) return;
    for (int32_t s = 0; s < kSlots; ++s)
    {
        const uint32_t o = m.Occupant(t, s);
        if (o && !m.IsBlocked(o) && AI2C_RefToObject(o) == attacker)
        {
            m.V().Set(af_SlotReadyTime, s, 0, t, enemy::layouts::Now());
            return;
        }
    }
}
