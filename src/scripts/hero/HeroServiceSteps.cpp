// Hero procedures other models call for small services: a value stepped
// toward a target (the interface's bars), an enemy forgotten when it leaves
// the fight, and the fight manager's questions about his move and aim.

#include <cmath>

#include "ai/functions/AIFobjposition.h"
#include "collision/COLzone.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroProcs.h"

using namespace hero;

namespace
{
/// The zone the weapons and the enemies' sight meet.
constexpr uint32_t kActorZone = 2;
}  // namespace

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

void Kaelor_fni_CombatMove(OBJ_tdst_GameObject* obj, int32_t* out)
{
    *out = 0;
    Target t(obj, "Kaelor_fni_CombatMove");
    if (t && t.V().Get(mi_BhvState) == 9) *out = t.V().Get(mi_Action);
}

void Kaelor_fnv_AimPoint(OBJ_tdst_GameObject* obj, MATH_tdst_Vector* out)
{
    *out = {0.0f, 0.0f, 0.0f};
    if (!obj) return;
    // The middle of his body: the centre of his actor zone, which his zone
    // sets raise and lower with his stance; where he stands without one.
    AI_EvalFunc_OBJGetPos_C(obj, out);
    COL_Zone_GetCenter(obj, kActorZone, out);
}
