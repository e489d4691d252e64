// Small services of the soldier: the counters of behaviour kinds, the test
// the encounter managers ask before an attack, the attack-table lookups and
// the stack of time-factor steps (at most six; a duration of 100000000.0 is
// a step without end).

#include "scripts/enemies/soldier/VeshManProcs.h"

#include <algorithm>

#include "ai/functions/AIFcontrol.h"
#include "scripts/enemies/soldier/VeshManCommon.h"
#include "scripts/enemies/soldier/VeshManDecide.h"
#include "scripts/enemies/soldier/VeshManPending.h"
#include "scripts/pending/SCRpendingEncounters.h"

using namespace enemy;
using namespace enemy::soldier;

namespace
{
constexpr int32_t kPulses = 6;
constexpr float kEndless = 100000000.0f;

/// Index of the id among the attacks, -1 when absent.
int32_t AttackIndex(const Vars& v, int32_t id)
{
    for (int32_t i = 0; i < int32_t(ai_AttackActions.count); ++i)
        if (v.Get(ai_AttackActions, i) == id) return i;
    return -1;
}

void StartPulse(Vars& v, int32_t i, float duration, float factor)
{
    v.Set(af_TimePulseStarts, i, Now());
    v.Set(af_TimePulseDurations, i, duration);
    v.Set(af_TimePulseFactors, i, factor);
}
}  // namespace

void VeshMan_fnv_CountBehaviourKind(OBJ_tdst_GameObject* soldier, int32_t kind)
{
    Target t(soldier, "VeshMan_fnv_CountBehaviourKind");
    if (!t) return;
    const Var<VarType::I32> counters[3] = {i_SinceKind0, i_SinceKind1, i_SinceKind2};
    for (int32_t k = 0; k < 3; ++k) t.V().Set(counters[k], k == kind ? 0 : t.V().Get(counters[k]) + 1);
}

void VeshMan_fni_GetAttackFlags(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t id)
{
    *out = 0;
    Target t(soldier, "VeshMan_fni_GetAttackFlags");
    if (!t) return;
    if (t.V().Get(b_SecondActionSet)) id -= 150;
    const int32_t i = AttackIndex(t.V(), id);
    if (i >= 0) *out = t.V().Get(ai_AttackFlags, i);
}

void VeshMan_fnf_GetAttackHoldTime(OBJ_tdst_GameObject* soldier, float* out, int32_t id)
{
    *out = 0.0f;
    Target t(soldier, "VeshMan_fnf_GetAttackHoldTime");
    if (!t) return;
    const int32_t i = AttackIndex(t.V(), id);
    if (i >= 0) *out = t.V().Get(af_AttackHoldTimes, i);
}

void VeshMan_fnv_PushTimePulse(OBJ_tdst_GameObject* soldier, float duration, float factor)
{
    Target t(soldier, "VeshMan_fnv_PushTimePulse");
    if (!t) return;
    const int32_t n = t.V().Get(i_TimePulseCount);
    if (n < 0 || n >= kPulses) return;
    StartPulse(t.V(), n, duration, factor);
    t.V().Set(i_TimePulseCount, n + 1);
}

void VeshMan_fnv_SetTimePulse(OBJ_tdst_GameObject* soldier, int32_t index, float duration, float factor)
{
    Target t(soldier, "VeshMan_fnv_SetTimePulse");
    if (!t) return;
    // Refused before anything is written: the stack has six entries.
    if (index < 0 || index >= kPulses)
    {
        Report("VeshMan_fnv_SetTimePulse", "Array Out of bound");
        return;
    }
    StartPulse(t.V(), index, duration, factor);
}

void VeshMan_fnv_ShortenTimePulse(OBJ_tdst_GameObject* soldier, int32_t index, float amount)
{
    Target t(soldier, "VeshMan_fnv_ShortenTimePulse");
    if (!t || index < 0 || index >= kPulses) return;
    Vars& v = t.V();
    const int32_t n = v.Get(i_TimePulseCount);
    float d = v.Get(af_TimePulseDurations, index);
    if (d == kEndless) return;
    if (index == n - 1) d = std::max(0.0f, d - (Now() - v.Get(af_TimePulseStarts, index)));
    if (index < n) d = std::max(0.0f, d - amount);
    v.Set(af_TimePulseDurations, index, d);
}

void VeshMan_fnb_HasTimePulses(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    *out = 0;
    Target t(soldier, "VeshMan_fnb_HasTimePulses");
    if (t) *out = t.V().Get(i_TimePulseCount) >= 1;
}

void VeshMan_fnv_ClearEnemyHitCount(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_ClearEnemyHitCount");
    if (t) t.V().Set(i_EnemyHitCount, 0);
}

void VeshMan_fnv_ClearSideTracks(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_ClearSideTracks");
    if (!t) return;
    for (int32_t slot : {1, 2, 4}) AI_EvalFunc_AITrackClear_C(slot);
}

void VeshMan_fnb_MayStartAttack(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    *out = 0;
    Target t(soldier, "VeshMan_fnb_MayStartAttack");
    if (!t) return;
    const Vars& v = t.V();
    if (v.Get(i_SoldierClass) == 2) return;
    const int32_t reaction = v.Get(i_ReactionKind);
    if (reaction != 0)
    {
        *out = (reaction == 1 || reaction == 2) && v.Get(i_EnemyHitCount) > v.Get(i_HitCountLimit);
        return;
    }
    OBJ_tdst_GameObject* fm = FightManager();
    const int32_t behaviour = v.Get(i_BehaviorId);
    *out = v.Get(i_TimePulseCount) == 0 && behaviour != 13 && behaviour != 14 && !Fight_Manager_fnb_IsFightSuspended(fm) &&
           !Fight_Manager_fnb_IsHeroSlowMotion(fm) && v.Get(f_TargetHeightGap) <= 3.0f && v.Get(f_TargetDist) <= 6.0f &&
           AI_EvalFunc_AITrackIs_C(2, SoldierFunction(kFightTrackKey));
}
