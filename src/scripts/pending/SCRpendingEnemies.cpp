// Recorded stand-ins of the enemy models' procedures.

#include "scripts/pending/SCRpendingEnemies.h"

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "scripts/pending/SCRpending.h"

using namespace scr::pending;

// Reads real memory and records nothing, so this question never appears among the calls. The size
// must be at least 32 because the word covers bytes 28 to 31; a smaller block gives 0.
void Morcad_fni_GetCombatStatus(OBJ_tdst_GameObject* object, int32_t* out)
{
    AI_tdst_Instance* instance = AI_InstanceOfObject(object);
    *out = instance && instance->puc_Variables && instance->ul_VariableSize >= 32 ? AI_Word(instance->puc_Variables + 28) : 0;
}

// This and the notices below change nothing in the villain or the copy. Each records the villain
// at argument 0 and the copy at 1, so a test can check both who was told and about whom.
void Morcad_fnv_NotifyAttack(OBJ_tdst_GameObject* villain, OBJ_tdst_GameObject* copy)
{
    Record("Morcad_fnv_NotifyAttack", {Ref(villain), Ref(copy)});
}

void Morcad_fnv_NotifyStrike(OBJ_tdst_GameObject* villain, OBJ_tdst_GameObject* copy)
{
    Record("Morcad_fnv_NotifyStrike", {Ref(villain), Ref(copy)});
}

void Morcad_fnv_NotifyClash(OBJ_tdst_GameObject* villain, OBJ_tdst_GameObject* copy)
{
    Record("Morcad_fnv_NotifyClash", {Ref(villain), Ref(copy)});
}

void Morcad_fnv_NotifyCopyHurt(OBJ_tdst_GameObject* villain, OBJ_tdst_GameObject* copy)
{
    Record("Morcad_fnv_NotifyCopyHurt", {Ref(villain), Ref(copy)});
}

void Morcad_fnv_OnCopyDeath(OBJ_tdst_GameObject* villain, OBJ_tdst_GameObject* copy)
{
    Record("Morcad_fnv_OnCopyDeath", {Ref(villain), Ref(copy)});
}

void Morcad_fnv_OnWeaponHit(OBJ_tdst_GameObject* villain, OBJ_tdst_GameObject* copy)
{
    Record("Morcad_fnv_OnWeaponHit", {Ref(villain), Ref(copy)});
}
