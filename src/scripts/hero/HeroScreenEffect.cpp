// The hero's screen-effect level raised from outside (a convoy passing
// near him): the level only grows here; the hero's glow track lets it fall.

#include <algorithm>
#include <cmath>

#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroProcs.h"

void Kaelor_fnv_RaiseScreenEffect(OBJ_tdst_GameObject* obj, float level)
{
    hero::Target t(obj, "Kaelor_fnv_RaiseScreenEffect");
    if (!t || !t.V().Get(hero::b_GlowEnabled) || !std::isfinite(level)) return;
    t.V().Set(hero::f_GlowTarget, std::max(t.V().Get(hero::f_GlowTarget), level));
}
