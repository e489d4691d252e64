// The pooled creature's answers to its launcher.

#include "scripts/enemies/PoolCreature.h"

#include "ai/AIcompiled.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmodifier.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "scripts/enemies/EnemyCommon.h"

namespace
{
// Answers a launcher through two of the actor's numbered words, and on recall also undoes what
// ties the actor to the scene.
constexpr uint32_t kOutOfPlayWord = 48, kStateWord = 28;
}  // namespace

void PoolCreature_fnb_IsInPlay(OBJ_tdst_GameObject* actor, int32_t* out)
{
    *out = enemy::WordOf(actor, kOutOfPlayWord) == 0 ? 1 : 0;
}

void PoolCreature_fnv_Recall(OBJ_tdst_GameObject* actor)
{
    if (!actor) return;
    enemy::SetWordOf(actor, kOutOfPlayWord, 0);
    enemy::SetWordOf(actor, kStateWord, 0);
    AI_EvalFunc_OBJDetachFromFather_C(actor);
    AI_EvalFunc_MDF9Enable_C(actor, -1, 0);
    AI_EvalFunc_COLChangeActiveZones_C(actor, 0, 0xffff);
    // The steps above need no AI instance; emptying a track slot does.
    if (!AI_InstanceOfObject(actor)) return;
    // The track call takes a slot but no object, so the scope names the actor it works on.
    AI2C_ScopedTarget scope(actor);
    AI_EvalFunc_AITrackClear_C(2);
}
