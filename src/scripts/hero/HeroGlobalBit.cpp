// The hero's bit word of the global game state, set by objects that grant
// the hero something when they break.

#include "scripts/enemies/EnemyCommon.h"
#include "scripts/hero/HeroProcs.h"

namespace
{
constexpr uint32_t kHeroBitWord = 184;
auto g_Keys = enemy::Keys(enemy::KeyRef{'(', enemy::kGameStateKey});
}  // namespace

void Kaelor_fnv_SetGlobalBit(OBJ_tdst_GameObject* hero, int32_t n)
{
    OBJ_tdst_GameObject* state = g_Keys.Object(0);
    if (!hero || !state || n < 0 || n > 2) return;
    enemy::SetWordOf(state, kHeroBitWord, enemy::WordOf(state, kHeroBitWord) | (1 << n));
}
