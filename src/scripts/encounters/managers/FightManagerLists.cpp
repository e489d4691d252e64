// The fight manager's fighter lists: five targets (each given an attack
// layout by the enemies' layout builder) and twenty attackers. An actor
// stands once in its list; an actor that leaves is forgotten by the hero
// and the companion as their enemy, and the wave attack starts over.

#include "scripts/encounters/managers/FightManagerProcs.h"

#include "ai/AIhandles.h"
#include "scripts/companion/TalweProcs.h"
#include "scripts/encounters/managers/FightManagerVars.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/layouts/LayoutCommon.h"
#include "scripts/enemies/layouts/LayoutProcs.h"
#include "scripts/hero/HeroProcs.h"

using namespace encounters::fight;
using enemy::layouts::Manager;

namespace
{
constexpr int32_t kAttacker = 1, kTarget = 2;

/// The entry of the list that holds the actor; -1 when absent.
int32_t Find(const Vars& v, Words<VarType::Obj> list, OBJ_tdst_GameObject* actor)
{
    for (int32_t i = 0; i < int32_t(list.count); ++i)
    {
        const uint32_t ref = v.Get(list, i);
        if (ref && AI2C_RefToObject(ref) == actor) return i;
    }
    return -1;
}

/// Puts the actor into the list once; false when the list is full.
bool Enter(Vars& v, Words<VarType::Obj> list, OBJ_tdst_GameObject* actor, bool* isNew)
{
    *isNew = false;
    if (Find(v, list, actor) >= 0) return true;
    for (int32_t i = 0; i < int32_t(list.count); ++i)
        if (!v.Get(list, i))
        {
            v.Set(list, i, enemy::RefOf(actor));
            *isNew = true;
            return true;
        }
    return false;
}

void ResetWave(Vars& v)
{
    v.Set(i_WaveSlot, -1);
    v.Set(i_WaveSent, 0);
    v.Set(i_WaveState, 0);
}
}  // namespace

void Fight_Manager_fnb_AddActor(OBJ_tdst_GameObject* manager, int32_t* out, int32_t type, OBJ_tdst_GameObject* actor)
{
    *out = 0;
    Manager m(manager, "Fight_Manager_fnb_AddActor");
    if (!m) return;
    if (type != kAttacker && type != kTarget)
    {
        enemy::Report("Fight_Manager_fnb_AddActor", "Unknown type of actor");
        *out = 1;
        return;
    }
    if (!actor) return;
    bool isNew = false;
    *out = Enter(m.V(), type == kTarget ? ao_Targets : ao_Attackers, actor, &isNew) ? 1 : 0;
    if (isNew && type == kTarget)
    {
        int32_t attached = 0;
        MatrixLayout_fni_AttachTarget(manager, &attached, actor);
    }
}

void Fight_Manager_fnv_RemoveActor(OBJ_tdst_GameObject* manager, int32_t type, OBJ_tdst_GameObject* actor)
{
    Manager m(manager, "Fight_Manager_fnv_RemoveActor");
    if (!m) return;
    if (OBJ_tdst_GameObject* hero = AI2C_RefToObject(1)) Kaelor_fnv_ForgetEnemy(hero, actor);
    if (OBJ_tdst_GameObject* companion = AI2C_RefToObject(2)) Talwe_fnv_ForgetEnemy(companion, actor);
    if (type == kAttacker || type == kTarget)
    {
        const Words<VarType::Obj> list = type == kTarget ? ao_Targets : ao_Attackers;
        const int32_t i = actor ? Find(m.V(), list, actor) : -1;
        if (i < 0)
        {
            enemy::Report("Fight_Manager_fnv_RemoveActor", "The actor was not found inside the available actor");
            return;
        }
        if (type == kTarget) MatrixLayout_fnv_DetachTarget(manager, actor);
        m.V().Set(list, i, 0u);
    }
    ResetWave(m.V());
}

void Fight_Manager_fnv_ResetWave(OBJ_tdst_GameObject* manager)
{
    Manager m(manager, "Fight_Manager_fnv_ResetWave");
    if (m) ResetWave(m.V());
}
