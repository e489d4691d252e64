// Small services of the soldier: the counters of behaviour kinds, the test
// the encounter managers ask before an attack, the attack-table lookups, the
// stack of time-factor steps (at most six; a duration of 100000000.0 is a
// step without end), the guard rhythm, the scheduling of the action-set
// switch, the store of a cinematic message and the spawner's alert flag.

#include "scripts/enemies/soldier/VeshManProcs.h"

#include <algorithm>
#include <cmath>

#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmath.h"
#include "scripts/enemies/soldier/VeshManCommon.h"
#include "scripts/enemies/soldier/VeshManDecide.h"
#include "scripts/encounters/EncounterAliases.h"

using namespace enemy;
using namespace enemy::soldier;

namespace
{
// Answers questions about the soldier's attacks and keeps the timers and counters other steps
// read. The time steps lie in three parallel arrays under one count, and a count above zero both
// bars a normal attack start and can hold the guard down. The guard update first lets fixed rules
// decide b_GuardReady and rolls only when none applies. Lookups write a default result before they
// resolve the soldier, so a caller gets 0 when that fails.
constexpr int32_t kPulses = 6;
constexpr float kEndless = 100000000.0f;
constexpr uint32_t kAttackTrackKey = 0x320007beu;

/// Index of the id among the attacks, -1 when absent.
int32_t AttackIndex(const Vars& v, int32_t id)
{
    // The first match wins. Empty slots hold 0, so looking for id 0 finds the first empty slot,
    // not -1.
    for (int32_t i = 0; i < int32_t(ai_AttackActions.count); ++i)
        if (v.Get(ai_AttackActions, i) == id) return i;
    return -1;
}

void StartPulse(Vars& v, int32_t i, float duration, float factor)
{
    // The index is not checked here; both callers test it against kPulses first.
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
    // With counts 4, 2, 7 and kind 1 the result is 5, 0, 8. A kind outside 0 to 2 raises all
    // three.
    for (int32_t k = 0; k < 3; ++k) t.V().Set(counters[k], k == kind ? 0 : t.V().Get(counters[k]) + 1);
}

void VeshMan_fni_GetAttackFlags(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t id)
{
    *out = 0;
    Target t(soldier, "VeshMan_fni_GetAttackFlags");
    if (!t) return;
    // Undoes the 150 that a request adds for the second set: id 170 is looked up as 20, the form
    // the attack table holds.
    if (t.V().Get(b_SecondActionSet)) id -= 150;
    const int32_t i = AttackIndex(t.V(), id);
    if (i >= 0) *out = t.V().Get(ai_AttackFlags, i);
}

void VeshMan_fnf_GetAttackHoldTime(OBJ_tdst_GameObject* soldier, float* out, int32_t id)
{
    *out = 0.0f;
    Target t(soldier, "VeshMan_fnf_GetAttackHoldTime");
    if (!t) return;
    // The id is compared as given, so it must be in the form stored in ai_AttackActions.
    const int32_t i = AttackIndex(t.V(), id);
    if (i >= 0) *out = t.V().Get(af_AttackHoldTimes, i);
}

void VeshMan_fnv_PushTimePulse(OBJ_tdst_GameObject* soldier, float duration, float factor)
{
    Target t(soldier, "VeshMan_fnv_PushTimePulse");
    if (!t) return;
    const int32_t n = t.V().Get(i_TimePulseCount);
    // A seventh step is dropped without a report, and the running ones stay untouched.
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
    // The count is not raised, so a step written at or above it is not seen by
    // VeshMan_fnb_HasTimePulses.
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
    // Only the top step also loses the time it has already run. With duration 5, started 2 ago and
    // an amount of 1, the top step gets 2, while a lower one gets 4. An index at or above the
    // count keeps its duration.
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
    // Track 3, which GuardRule tests, is left alone. Track 2 is the one an attack start needs to
    // be running the fight function.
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
    // During a reaction the distance, behaviour and track tests are skipped: only kinds 1 and 2
    // can pass, and only above the limit. With a limit of 3, three hits refuse and four allow.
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

// ---------------------------------------------------------------- guard rhythm

void VeshMan_fnv_AddGuardRate(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_AddGuardRate");
    if (t) t.V().Set(f_BlockAccumulator, t.V().Get(f_BlockAccumulator) + t.V().Get(f_BlockBonus));
}

namespace
{
/// The rules that decide the guard before its rolls; false when none applies.
bool GuardRule(OBJ_tdst_GameObject* self, Vars& v, int32_t* ready)
{
    // The first matching rule wins, so order is priority. A held guard beats every refusal, and
    // the 0x20000 option beats a running attack but not a reaction, a suspended fight or a zero
    // f_BlockBase.
    int32_t holding = 0;
    VeshMan_fnb_TestGuardState(self, &holding, int32_t(0x80000000u));
    OBJ_tdst_GameObject* fm = FightManager();
    const float now = Now();
    if (holding) *ready = 1;
    else if (v.Get(o_Target) != 0 && v.Object(o_Target) == AI_EvalFunc_AIGetMainActor_C(1)) *ready = 0;
    else if (v.Get(i_ReactionKind) != 0 || Fight_Manager_fnb_IsHeroSlowMotion(fm) ||
             Fight_Manager_fnb_IsFightSuspended(fm) || v.Get(f_BlockBase) == 0.0f)
        *ready = 0;
    else if (v.Get(i_CombatOptions2) & 0x20000) *ready = 1;
    else if (AI_EvalFunc_AITrackIs_C(3, SoldierFunction(kAttackTrackKey))) *ready = 0;
    else if (AI_EvalFunc_ACTTestNextItemKey_C(self, 0x8000)) *ready = 1;
    else if (v.Get(i_TimePulseCount) > 0 || now - v.Get(f_LastHitTime) < v.Get(f_HitRecoverTime)) *ready = 0;
    else
    {
        // The recovery is over here. Clearing the time keeps an old hit from counting again, and a
        // new hit time starts the recovery anew.
        v.Set(f_LastHitTime, 0.0f);
        // Soon after a block the guard stays up; once the cooldown has passed, the decision goes
        // to the rolls.
        if (now - v.Get(f_LastBlockTime) >= v.Get(f_BlockCooldown)) return false;
        *ready = 1;
    }
    return true;
}
}  // namespace

void VeshMan_fnv_UpdateGuardRhythm(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_UpdateGuardRhythm");
    if (!t) return;
    Vars& v = t.V();
    int32_t ready = 0;
    if (GuardRule(soldier, v, &ready))
    {
        v.Set(b_GuardReady, ready);
        // The roll time is not moved here, so a roll may be due at once when the rules stop
        // deciding.
        return;
    }
    // A roll every period: the accumulator crosses 100 on f_BlockBonus percent of them.
    if (Now() - v.Get(f_GuardRollTime) < v.Get(f_GuardRollPeriod)) return;
    const float kept = v.Get(f_BlockAccumulator);
    // Wrapped before adding, so the surplus carries over. A bonus of 30 from 0 gives 30, 60, 90,
    // 120, then 50, 80, 110, then 40, 70, 100: three ready results in ten rolls.
    if (kept >= 100.0f) v.Set(f_BlockAccumulator, std::fmod(kept, 100.0f));
    VeshMan_fnv_AddGuardRate(soldier);
    v.Set(b_GuardReady, v.Get(f_BlockAccumulator) >= 100.0f ? 1 : 0);
    v.Set(f_GuardRollTime, Now());
}

// ---------------------------------------------------------------- action-set switch and cinematic store

void VeshMan_fnf_RandomSetSwitchDelay(OBJ_tdst_GameObject* soldier, float* out)
{
    *out = 0.0f;
    Target t(soldier, "VeshMan_fnf_RandomSetSwitchDelay");
    if (!t) return;
    const bool fighting = AI_EvalFunc_AITrackIs_C(2, SoldierFunction(kFightTrackKey)) != 0;
    const bool second = t.V().Get(b_SecondActionSet) != 0;
    // The first index is the set in use, the second whether the fight function runs. The first set
    // in a fight waits 2 to 4, outside one 35 to 60.
    const float bounds[2][2][2] = {{{35.0f, 60.0f}, {2.0f, 4.0f}}, {{25.0f, 40.0f}, {35.0f, 40.0f}}};
    const float* b = bounds[second][fighting];
    *out = AI_EvalFunc_MATHRandFloat_C(b[0], b[1]);
}

void VeshMan_fnv_ScheduleSetSwitch(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_ScheduleSetSwitch");
    if (!t || !t.V().Get(b_HasSecondActionSet)) return;
    Vars& v = t.V();
    if (!v.Get(b_SecondActionSet)) v.Set(f_SetSwitchTime, Now());
    else
    {
        VeshMan_fnv_ClearSetSwitchDelay(soldier);
        VeshMan_fnv_SwitchActionSet(soldier, 1, 2);
    }
    float delay = 0.0f;
    // Drawn after any switch, because the range depends on b_SecondActionSet as it stands now.
    VeshMan_fnf_RandomSetSwitchDelay(soldier, &delay);
    v.Set(f_SetSwitchDelay, delay);
}

void VeshMan_fnv_StoreCinematicMessage(OBJ_tdst_GameObject* soldier, const AI_tdst_Message* message)
{
    Target t(soldier, "VeshMan_fnv_StoreCinematicMessage");
    if (!t || !message) return;
    Vars& v = t.V();
    v.Set(b_CinematicMessage, 1);
    v.Set(f_CinematicStartTime, message->f_Float1);
    // A request for action 130 is accepted only if it equals this value; otherwise it is replaced
    // by action 16. Store the message before making that request.
    v.Set(i_CinematicAction, message->l_Int2);
    v.Set(f_CinematicFreq, message->f_Float2);
    v.Set(v_CinematicPos, MATH_tdst_Vector{message->af_Vector2[0], message->af_Vector2[1], message->af_Vector2[2]});
    // Rounded to the nearest integer, halves to the even one.
    v.Set(i_CinematicStartAction, int32_t(std::nearbyint(message->af_Vector1[0])));
}

// ---------------------------------------------------------------- the spawner's alert

void Spawner_fnv_SetAlerted(OBJ_tdst_GameObject* spawner, int32_t value)
{
    // The spawner's alert flag, word 36 of its variables.
    SetWordOf(spawner, 36, value);
}
