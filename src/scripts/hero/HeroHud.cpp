// What the game interface and the narration ask of the hero: whether the
// interface should show itself for him, and his narration state.

#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroProcs.h"

using namespace hero;

void Kaelor_fnb_HudProbe(OBJ_tdst_GameObject* obj, int32_t* out)
{
    *out = 0;
    Target t(obj, "Kaelor_fnb_HudProbe");
    if (t && t.V().Get(mb_SpecialGround) != 0) *out = 1;
}

void Kaelor_fni_GetNarrationState(OBJ_tdst_GameObject* obj, int32_t* out)
{
    *out = 0;
    Target t(obj, "Kaelor_fni_GetNarrationState");
    if (t) *out = t.V().Get(mi_HurtKind);
}
