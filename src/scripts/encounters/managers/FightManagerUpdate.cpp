// The fight update, once per frame in the manager's track: cinematic time
// kept out of the stamps, the hit series ended after 5 s without a hit, the
// turn counters shuffled now and then, the targets' grid marks, the rings
// turned and their slots placed, stale slots freed, the attack timers and
// cooldowns counted down, the wave attack's step, then the fight's state
// rule and the frame end.

#include "scripts/encounters/managers/FightManagerProcs.h"

#include <cmath>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjflags.h"
#include "scripts/encounters/managers/FightManagerVars.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/layouts/LayoutCommon.h"
#include "scripts/enemies/layouts/LayoutProcs.h"
#include "scripts/enemies/soldier/VeshManProcs.h"
#include "scripts/flow/FLWaliases.h"

using namespace encounters::fight;
using enemy::layouts::Manager;
using enemy::layouts::Now;

namespace
{
constexpr int32_t kRunsAi = 0x40000;
constexpr float kSeriesEnd = 5.0f, kShuffleAge = 5.0f, kSelfHold = 1.0f, kHold = 5.0f;

auto g_Keys = enemy::Keys(enemy::KeyRef{'(', enemy::kGlobalKey}, enemy::KeyRef{'*', enemy::kVeshManModelKey});
enum KeyIndex : size_t
{
    kGlobal,
    kVeshMan,
};

bool RunsAi(OBJ_tdst_GameObject* actor)
{
    return actor && (AI_EvalFunc_OBJGetControlFlags_C(actor) & kRunsAi) != 0;
}

/// How many target indexes the update processes: the hero's, and the
/// companion's with him (hers alone when only she exists).
int32_t ProcessedTargets()
{
    const bool hero = AI2C_RefToObject(1) != nullptr, companion = AI2C_RefToObject(2) != nullptr;
    return hero ? (companion ? 2 : 1) : (companion ? 1 : 0);
}

/// Cinematic time does not count: every running stamp moves forward.
void HoldStamps(Vars& v, float dt)
{
    v.Set(f_LastHitTime, v.Get(f_LastHitTime) + dt);
    v.Set(f_EnemyStamp, v.Get(f_EnemyStamp) + dt);
    v.Set(f_LastTeleportTime, v.Get(f_LastTeleportTime) + dt);
    if (v.Get(f_HitSeriesStart) != 0.0f) v.Set(f_HitSeriesStart, v.Get(f_HitSeriesStart) + dt);
    for (int32_t t = 0; t < kLayouts; ++t)
        if (v.Get(af_TargetEngageTime, t) != 0.0f) v.Set(af_TargetEngageTime, t, v.Get(af_TargetEngageTime, t) + dt);
}

/// Targets engaged at least 5 s ago get new, random turn counters 0..2.
void ShuffleTurns(Manager& m)
{
    Vars& v = m.V();
    for (int32_t t = 0; t < kLayouts; ++t)
    {
        if (!m.TargetOf(t) || !(Now() - v.Get(af_TargetEngageTime, t) >= kShuffleAge)) continue;
        for (int32_t s = 0; s < kSlots; ++s)
        {
            if (!m.Occupant(t, s)) continue;
            v.Set(af_SlotReadyTime, s, 0, t, 0.0f);
            v.Set(ai_SlotTurn, s, 0, t, AI_EvalFunc_MATHRandInt_C(0, 3));
        }
    }
}

/// Every soldier attacker takes its own grid mark off (false) or puts it back (true).
void SoldierMarks(Manager& m, bool on)
{
    for (int32_t i = 0; i < kAttackers; ++i)
    {
        OBJ_tdst_GameObject* a = AI2C_RefToObject(m.V().Get(ao_Attackers, i));
        if (!a || !enemy::HasModel(a, g_Keys.Model(kVeshMan))) continue;
        if (on)
            VeshMan_fnv_RemarkGridCell(a);
        else
            VeshMan_fnv_RestoreGridCell(a);
    }
}

/// Slots whose holder did not refresh them in time are freed: the
/// manager's own after 1 s, any other after 5 s.
void ExpireSlots(Manager& m, int32_t t)
{
    Vars& v = m.V();
    if (v.Get(ai_SlotCount, 0, t) > 4) enemy::Report("Fight_Manager_Trk_Update", "Fight_Manager_Trk_Update");
    const float now = Now();
    for (int32_t s = 0; s < m.SlotCount(t); ++s)
    {
        const uint32_t o = m.Occupant(t, s);
        if (o && now - v.Get(af_SlotTime, s, 0, t) >= (m.IsBlocked(o) ? kSelfHold : kHold))
            v.Set(ao_SlotOccupant, s, 0, t, 0u);
    }
}

/// Without fighters: slots of other holders than the manager 5 s stale
/// are released with their turn and ready state.
bool ReleaseStale(Manager& m)
{
    Vars& v = m.V();
    const float now = Now();
    bool released = false;
    for (int32_t t = 0; t < kLayouts; ++t)
        for (int32_t s = 0; s < kSlots; ++s)
        {
            const uint32_t o = m.Occupant(t, s);
            if (!o || m.IsBlocked(o) || !(now - v.Get(af_SlotTime, s, 0, t) >= kHold)) continue;
            v.Set(ao_SlotOccupant, s, 0, t, 0u);
            v.Set(ai_SlotTurn, s, 0, t, 0);
            v.Set(ab_SlotReady, s, 0, t, 0);
            v.Set(af_SlotReadyTime, s, 0, t, 0.0f);
            released = true;
        }
    return released;
}

void WithFighters(Manager& m, int32_t processed, bool forced, bool in5, bool in11)
{
    OBJ_tdst_GameObject* manager = m.Obj();
    Vars& v = m.V();
    if (forced || in11)
    {
        if (Now() - v.Get(f_LastHitTime) >= kSeriesEnd) Fight_Manager_fnv_ResetHitSeries(manager);
        ShuffleTurns(m);
    }
    SoldierMarks(m, false);
    for (int32_t t = 0; t < processed; ++t)
    {
        if (!RunsAi(m.TargetOf(t))) continue;
        if (forced || in5) Fight_Manager_fnv_MarkTargetCell(manager, t, 0);
        const float angle = enemy::layouts::Wrap(v.Get(af_LayoutSpin, 0, t) * enemy::layouts::kTwoPi *
                                                     enemy::layouts::FrameTime() +
                                                 v.Get(af_LayoutAngle, 0, t));
        v.Set(af_LayoutAngle, 0, t, angle);
        MatrixLayout_fnv_PlaceSlots(manager, t, 0, v.Get(i_LayoutCapacity), v.Get(af_LayoutParamB, 0),
                                    v.Get(af_LayoutParamA, 0), angle);
        if (forced || in5) ExpireSlots(m, t);
        if (v.Get(b_DebugDraw)) Fight_Manager_fnv_DrawLayout(manager, t, 0, 0);
    }
    SoldierMarks(m, true);
    Fight_Manager_fnv_StepAttackTimers(manager);
    Fight_Manager_fnv_CountDownCooldowns(manager);
    Fight_Manager_fnv_StepWave(manager);
    v.Set(b_ForceUpdate, 0);
}

void WithoutFighters(Manager& m, int32_t processed, bool forced, bool in5, bool in11)
{
    OBJ_tdst_GameObject* manager = m.Obj();
    Fight_Manager_fnv_ResetHitSeries(manager);
    if (in11) ReleaseStale(m);
    Fight_Manager_fnv_ResetWave(manager);
    if (!(forced || in5)) return;
    for (int32_t t = 0; t < processed; ++t)
        if (RunsAi(m.TargetOf(t))) Fight_Manager_fnv_MarkTargetCell(manager, t, 0);
}
}  // namespace

int Fight_Manager_Trk_Update()
{
    OBJ_tdst_GameObject* manager = AI_gpst_CurrentGameObject;
    Manager m(manager, "Fight_Manager_Trk_Update");
    if (!m) return AI_Cl_CompiledDone;
    Vars& v = m.V();
    const int32_t processed = ProcessedTargets();
    if (Global_fnb_IsCinematicOn(g_Keys.Object(kGlobal))) HoldStamps(v, enemy::layouts::FrameTime());
    const bool forced = v.Get(b_ForceUpdate) != 0;
    const bool in5 = AI_EvalFunc_AIOneFrameIn5_C(manager) != 0, in11 = AI_EvalFunc_AIOneFrameIn11_C(manager) != 0;
    if (v.Get(i_FighterCount) > 0)
        WithFighters(m, processed, forced, in5, in11);
    else
        WithoutFighters(m, processed, forced, in5, in11);
    v.Set(i_FrameCount16, ((v.Get(i_FrameCount16) % 16 + 16) % 16 + 1) % 16);
    Fight_Manager_fnv_UpdateFightState(manager);
    Fight_Manager_fnv_EndUpdateFrame(manager);
    return AI_Cl_CompiledDone;
}
