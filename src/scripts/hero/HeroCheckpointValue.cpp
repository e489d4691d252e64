// The value a checkpoint hands the hero.

#include "scripts/hero/HeroCheckpointValue.h"

#include "scripts/enemies/EnemyCommon.h"

void Kaelor_fnv_SetCheckpointValue(OBJ_tdst_GameObject* hero, int32_t value)
{
    if (!hero || value < 1 || value > 10) return;
    enemy::SetWordOf(hero, 660, value);
    for (uint32_t offset : {656u, 992u, 1792u}) enemy::SetWordOf(hero, offset, 0);
}
