// The fight manager's answers about an actor by the AI model it runs.

#include "scripts/encounters/managers/FightManagerProcs.h"

#include "scripts/enemies/EnemyCommon.h"

namespace
{
constexpr int32_t kCompanionPriority = 128;

auto g_Models = enemy::Keys(enemy::KeyRef{'*', enemy::kHeroModelKey}, enemy::KeyRef{'*', enemy::kCompanionModelKey});
enum ModelIndex : size_t
{
    kHero,
    kCompanion,
};
}  // namespace

void GetActorPriority(OBJ_tdst_GameObject*, int32_t* out, OBJ_tdst_GameObject* actor)
{
    *out = 0;
    if (enemy::HasModel(actor, g_Models.Model(kHero))) return;
    if (enemy::HasModel(actor, g_Models.Model(kCompanion)))
        *out = kCompanionPriority;
    else
        enemy::Report("GetActorPriority", "GetActorPriority: Unknown actor model to use", actor);
}
