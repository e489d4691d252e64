// The soldier models' engagement answers to the fight manager.

#include "scripts/enemies/EncounterAnswers.h"

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/birds/VeshBirdVars.h"
#include "scripts/enemies/soldier/VeshManVars.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/encounters/groups/ActorGroupProcs.h"

void VeshMan_fnb_IsEngaged(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    using namespace enemy::soldier;
    *out = 0;
    const Vars v(AI_InstanceOfObject(soldier));
    if (!v.Valid() || v.Get(b_Dead)) return;
    *out = v.Get(b_Engaged);
}

OBJ_tdst_GameObject* Soldier_fno_GetEngagement(OBJ_tdst_GameObject* soldier)
{
    // The encounter soldier is the flying creature: its group is its sector.
    const enemy::bird::Vars v(AI_InstanceOfObject(soldier));
    OBJ_tdst_GameObject* group = v.Valid() ? v.Object(enemy::bird::o_Sector) : nullptr;
    return group && Actor_Group_fnb_IsHeroInZone(group) ? group : nullptr;
}
