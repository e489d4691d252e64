// Hero procedures other models call for small services: a value stepped
// toward a target (the interface's bars), and an enemy forgotten when it
// leaves the fight.

#include <cmath>

#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroProcs.h"

using namespace hero;

void fnf_StepTowards(OBJ_tdst_GameObject*, float* out, float current, float target, float step)
{
    if (std::fabs(target - current) > step) *out = current < target ? current + step : current - step;
    else *out = target;
}

void Kaelor_fnv_ForgetEnemy(OBJ_tdst_GameObject* obj, OBJ_tdst_GameObject* actor)
{
    Target t(obj, "Kaelor_fnv_ForgetEnemy");
    if (!t || t.V().Get(mi_BhvState) == 16) return;
    if (actor && t.V().Object(mo_NearEnemy) == actor) t.V().Set(mo_NearEnemy, 0u);
}
