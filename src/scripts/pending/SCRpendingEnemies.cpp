// Recorded stand-ins of the enemy models' procedures.

#include "scripts/pending/SCRpendingEnemies.h"

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "scripts/pending/SCRpending.h"

using namespace scr::pending;

void Morcad_fni_GetCombatStatus(OBJ_tdst_GameObject* object, int32_t* out)
{
    AI_tdst_Instance* instance = AI_InstanceOfObject(object);
    *out = instance && instance->puc_Variables && instance->ul_VariableSize >= 32 ? AI_Word(instance->puc_Variables + 28) : 0;
}
