// The hero's kind test: whether the hero holds an object of a kind.

#include "scripts/enemies/EnemyCommon.h"
#include "scripts/hero/HeroProcs.h"

namespace
{
/// Set while the hero holds an object; the held object's kind.
constexpr uint32_t kHoldingWord = 1796, kKindWord = 1636;
constexpr int32_t kAnyKind = 5;
}  // namespace

void Kaelor_fnb_MatchesKind(OBJ_tdst_GameObject* obj, int32_t* out, int32_t kind)
{
    const int32_t held = enemy::WordOf(obj, kKindWord);
    *out = (enemy::WordOf(obj, kHoldingWord) != 0 && held == kind) || (kind == kAnyKind && held != 0) ? 1 : 0;
}
