// The fight manager's attack layouts as the enemies see them: whether a
// layout has room, how crowded a target is, the slots an actor holds, the
// attack timers that limit how many attacks run at once on a target, and
// the choice between two candidate targets.

#include "scripts/encounters/managers/FightManagerProcs.h"

#include <cmath>

#include "ai/AIhandles.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "scripts/encounters/managers/FightManagerVars.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/layouts/LayoutCommon.h"
#include "scripts/enemies/layouts/LayoutProcs.h"

using namespace encounters::fight;
using enemy::layouts::Manager;
using enemy::layouts::Now;

namespace
{
constexpr int32_t kRunsAi = 0x40000, kHeroMoveSlow = 16, kWaveMoveA = 220, kWaveMoveB = 230;
// kNear is a distance; the others are spans of Now(). The two recovery values are how long a timer
// stays taken after its attack has ended.
constexpr float kNear = 4.0f, kRecovery = 1.75f, kSlowRecovery = 2.15f, kReadyAge = 1.0f;

bool RunsAi(OBJ_tdst_GameObject* actor)
{
    return actor && (AI_EvalFunc_OBJGetControlFlags_C(actor) & kRunsAi) != 0;
}

/// Occupants of target index t's layout (not the manager) at most 4 from it.
int32_t NearOccupants(const Manager& m, int32_t t)
{
    const MATH_tdst_Vector at = enemy::PosOf(m.TargetOf(t));
    int32_t n = 0;
    // Only the slots in use are walked, and those the manager holds itself are left out, so the
    // count covers real fighters.
    for (int32_t s = 0; s < m.SlotCount(t); ++s)
    {
        const uint32_t o = m.Occupant(t, s);
        if (o == 0 || m.IsBlocked(o)) continue;
        const MATH_tdst_Vector p = enemy::PosOf(AI2C_RefToObject(o));
        const float dx = p.x - at.x, dy = p.y - at.y, dz = p.z - at.z;
        // Compares squares, which saves the root; the limit is inclusive. An offset of (2, 2, 2)
        // gives 12 and counts, (3, 3, 0) gives 18 and does not.
        n += dx * dx + dy * dy + dz * dz <= kNear * kNear;
    }
    return n;
}

/// Occupants standing within 4 of the actor in its own layout; 0 when it is none.
int32_t NearOf(const Manager& m, OBJ_tdst_GameObject* actor)
{
    const int32_t t = m.IndexOf(actor);
    return t < 0 ? 0 : NearOccupants(m, t);
}

// The slot goes to -1 because 0 is a valid slot number.
void ResetWave(Vars& v)
{
    v.Set(i_WaveSlot, -1);
    v.Set(i_WaveSent, 0);
    v.Set(i_WaveState, 0);
}

bool Protected(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor)
{
    // Starts at 0, so an answer that is never written reads as not protected.
    int32_t out = 0;
    MatrixLayout_fnb_IsPriorityTarget(manager, &out, actor);
    return out != 0;
}
}  // namespace

// Starts from "full", so each early exit refuses entry. A slot the actor already holds counts as
// room: with all slots taken, a holder gets 0 and a newcomer 1.
void LayoutMatrix_IsFull(OBJ_tdst_GameObject* manager, int32_t* out, int32_t t, int32_t layout,
                         OBJ_tdst_GameObject* actor)
{
    const char* const name = "LayoutMatrix_IsFull";
    *out = 1;
    Manager m(manager, name);
    if (!m) return;
    // A missing actor is reported but does not end the check; only empty slots then count as room.
    if (!actor) enemy::Report(name, "LayoutMatrix_IsFull: Invalid Actor");
    // Indices outside the arrays answer full without reading them.
    const bool inside = t >= 0 && t < kLayouts;
    if (!inside) enemy::Report(name, "Invalid Actor index");
    if (layout != 0) enemy::Report(name, "Invalid Layout index");
    // Testing inside first keeps a bad index from reaching the array. The slot count is checked
    // because the loop below runs up to it and must stay within kSlots.
    const bool busting = inside && m.V().Get(ai_SlotCount, 0, t) > kSlots;
    if (busting) enemy::Report(name, "Were busting the array");
    if (!inside || layout != 0 || busting) return;
    for (int32_t s = 0; s < m.SlotCount(t); ++s)
    {
        const uint32_t o = m.Occupant(t, s);
        if (o == 0 || (actor && AI2C_RefToObject(o) == actor))
        {
            *out = 0;
            return;
        }
    }
}

// Answers 0, the only layout there is, when target t has room for the actor, and -1 otherwise.
void GetBestLayoutFromActor(OBJ_tdst_GameObject* manager, int32_t* out, int32_t t, OBJ_tdst_GameObject* actor)
{
    *out = -1;
    Manager m(manager, "GetBestLayoutFromActor");
    if (!m) return;
    if (!actor)
    {
        enemy::Report("GetBestLayoutFromActor", "GetBestLayoutFromActor: Invalid Actor");
        return;
    }
    // A width of 0 is what ClearTarget leaves behind, so it marks a target without a layout. The
    // index tests come first to guard that read.
    if (t < 0 || t >= kLayouts || m.V().Get(af_LayoutWidth, 0, t) == 0.0f) return;
    int32_t full = 1;
    LayoutMatrix_IsFull(manager, &full, t, 0, actor);
    if (!full) *out = 0;
}

// Unlike LayoutMatrix_IsFull it does not know who asks, so the asker's own slot counts as taken.
// The start value 255 reads as full for a missing manager or a bad index.
void Fight_Manager_fnb_IsLayoutFull(OBJ_tdst_GameObject* manager, int32_t* out, int32_t t, int32_t layout)
{
    *out = 255;
    Manager m(manager, "Fight_Manager_fnb_IsLayoutFull");
    if (!m) return;
    // Only indexes the arrays hold are read; any other answers full, named.
    if (t < 0 || t >= kLayouts || layout != 0)
    {
        enemy::Report("Fight_Manager_fnb_IsLayoutFull", layout != 0 ? "Invalid Layout index" : "Invalid Actor index");
        return;
    }
    // The companion's layout is full with one occupant, any other when the count equals the
    // capacity. One occupant at a capacity of 3 gives 1 for the companion and 0 for the hero.
    int32_t count = 0;
    for (int32_t s = 0; s < kSlots; ++s) count += m.Occupant(t, s) != 0;
    *out = m.TargetOf(t) && m.TargetOf(t) == AI2C_RefToObject(2) ? count > 0 : count == m.V().Get(i_LayoutCapacity);
}

// A target without a layout gives 0, the same as one with nobody near.
void Fight_Manager_fni_CountNearOccupants(OBJ_tdst_GameObject* manager, int32_t* out, OBJ_tdst_GameObject* target)
{
    *out = 0;
    Manager m(manager, "Fight_Manager_fni_CountNearOccupants");
    if (m) *out = NearOf(m, target);
}

// Counts the actor's own slots as free. With four slots, two of them held by A and B, A gets 3 and
// an outsider 2.
void Fight_Manager_fni_CountFreeSlots(OBJ_tdst_GameObject* manager, int32_t* out, OBJ_tdst_GameObject* target,
                                      OBJ_tdst_GameObject* actor)
{
    *out = 0;
    Manager m(manager, "Fight_Manager_fni_CountFreeSlots");
    // The manager is tested inside the expression so that IndexOf is never asked on an invalid
    // one; -1 then covers both failures.
    const int32_t t = m ? m.IndexOf(target) : -1;
    if (t < 0) return;
    for (int32_t s = 0; s < m.SlotCount(t); ++s)
    {
        const uint32_t o = m.Occupant(t, s);
        *out += o == 0 || (actor && AI2C_RefToObject(o) == actor);
    }
}

void Fight_Manager_fnf_GetCrowding(OBJ_tdst_GameObject* manager, float* out, OBJ_tdst_GameObject* target,
                                   int32_t code)
{
    *out = 0.0f;
    Manager m(manager, "Fight_Manager_fnf_GetCrowding");
    if (!m || m.IndexOf(target) < 0) return;
    // A capacity of 0 holds nobody: no crowding rather than a division by 0.
    const int32_t capacity = m.V().Get(i_LayoutCapacity);
    if (capacity == 0) return;
    float crowding = float(NearOf(m, target) / capacity);
    // These two moves see half a unit less crowding, and the result is kept from going negative: 1
    // becomes 0.5, while 0 stays 0.
    if (code == kWaveMoveA || code == kWaveMoveB) crowding -= 0.5f;
    *out = std::fmax(0.0f, crowding);
}

// Takes the first free timer of the target and stores when the attack will end. If all timers are
// taken, nothing is recorded.
void Fight_Manager_fnv_StartAttack(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* target, float duration)
{
    Manager m(manager, "Fight_Manager_fnv_StartAttack");
    if (!m) return;
    const int32_t t = m.IndexOf(target);
    if (t < 0)
    {
        enemy::Report("Fight_Manager_fnv_StartAttack", "Invalid actor. Not found in MAtrixLayout", target);
        return;
    }
    for (int32_t k = 0; k < kAttackTimers; ++k)
        if (m.V().Get(af_AttackTimers, k, t) == 0.0f)
        {
            // The stamp lies in the future while the attack runs. Started at 100 with duration 2
            // and a recovery of 1.75, the timer is freed at 103.75.
            m.V().Set(af_AttackTimers, k, t, Now() + duration);
            // Takes k + 1 as the number of running attacks: with a maximum of 2, the first timer
            // leaves the target open and the second closes it. StepAttackTimers later sets the
            // flag from a real count.
            m.V().Set(ab_AttackOpen, t, k + 1 < m.V().Get(ai_MaxAttacks, t));
            return;
        }
}

// Overwrites all timers of the target, including those of running attacks. The open flag is not
// touched here; it follows at the next StepAttackTimers.
void Fight_Manager_fnv_BlockAttacks(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* target, float duration)
{
    Manager m(manager, "Fight_Manager_fnv_BlockAttacks");
    if (!m) return;
    const int32_t t = m.IndexOf(target);
    if (t < 0)
    {
        enemy::Report("Fight_Manager_fnv_BlockAttacks", "Invalid actor. Not found in MAtrixLayout", target);
        return;
    }
    // Recovery is taken off because StepAttackTimers adds it again. At 100 with duration 5 and
    // recovery 1.75 the stamp is 103.25, and the timers are freed at 105.
    const float until = Now() + duration - m.V().Get(f_AttackRecovery);
    for (int32_t k = 0; k < kAttackTimers; ++k) m.V().Set(af_AttackTimers, k, t, until);
}

// Per-frame step: frees timers past their recovery, recounts the running attacks for each target
// and lets old ready flags lapse.
void Fight_Manager_fnv_StepAttackTimers(OBJ_tdst_GameObject* manager)
{
    Manager m(manager, "Fight_Manager_fnv_StepAttackTimers");
    if (!m) return;
    Vars& v = m.V();
    int32_t move = 0;
    Fight_Manager_fni_GetActorCombatMove(manager, &move, AI2C_RefToObject(1));
    const float recovery = move == kHeroMoveSlow ? kSlowRecovery : kRecovery;
    // Stored because BlockAttacks subtracts the same value when it sets its stamps.
    v.Set(f_AttackRecovery, recovery);
    // Advances by frame time, so a second call in one frame would make the phase run too fast.
    v.Set(f_RecoveryPhase, v.Get(f_RecoveryPhase) + 0.2f * enemy::layouts::FrameTime());
    const float now = Now();
    for (int32_t t = 0; t < kLayouts; ++t)
    {
        int32_t running = 0;
        for (int32_t k = 0; k < kAttackTimers; ++k)
        {
            const float stamp = v.Get(af_AttackTimers, k, t);
            if (stamp == 0.0f) continue;
            // Before the attack ends, now - stamp is negative, so the timer counts as running both
            // then and through the recovery after it.
            if (now - stamp >= recovery)
                v.Set(af_AttackTimers, k, t, 0.0f);
            else
                ++running;
        }
        v.Set(ab_AttackOpen, t, running < v.Get(ai_MaxAttacks, t));
        for (int32_t s = 0; s < m.SlotCount(t); ++s)
        {
            const uint32_t o = m.Occupant(t, s);
            if (o == 0 || !RunsAi(AI2C_RefToObject(o)) || !v.Get(ab_SlotReady, s, 0, t)) continue;
            const float ready = v.Get(af_SlotReadyTime, s, 0, t);
            // A ready time of 0 means none was noted, and such a flag does not lapse here. The
            // time itself stays when the flag is dropped.
            if (ready != 0.0f && now - ready >= kReadyAge) v.Set(ab_SlotReady, s, 0, t, 0);
        }
    }
}

// Searches the slots of all targets, not just one, since the actor may hold several.
void Fight_Manager_fnv_ReleaseActorSlots(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor)
{
    Manager m(manager, "Fight_Manager_fnv_ReleaseActorSlots");
    // A null actor must stop here: a stale reference that resolves to null would otherwise match
    // it and be released.
    if (!m || !actor) return;
    bool released = false;
    for (int32_t t = 0; t < kLayouts; ++t)
        for (int32_t s = 0; s < kSlots; ++s)
        {
            const uint32_t o = m.Occupant(t, s);
            if (!o || AI2C_RefToObject(o) != actor) continue;
            // Turn, ready flag and ready time go together with the occupant, so the next holder
            // does not inherit them.
            m.V().Set(ao_SlotOccupant, s, 0, t, 0u);
            m.V().Set(ai_SlotTurn, s, 0, t, 0);
            m.V().Set(ab_SlotReady, s, 0, t, 0);
            m.V().Set(af_SlotReadyTime, s, 0, t, 0.0f);
            released = true;
        }
    // The wave restarts only if a slot was really given up; a call for an actor without slots
    // leaves it running.
    if (released) ResetWave(m.V());
}

// Sends once per slot, so an actor holding two slots of this target receives the message twice.
void Fight_Manager_fnv_SendToOccupants(OBJ_tdst_GameObject* manager, int32_t t, const AI_tdst_Message* message)
{
    Manager m(manager, "Fight_Manager_fnv_SendToOccupants");
    if (!m || !message || t < 0 || t >= kLayouts) return;
    for (int32_t s = 0; s < m.SlotCount(t); ++s)
        if (OBJ_tdst_GameObject* o = AI2C_RefToObject(m.Occupant(t, s)))
        {
            // The send takes a non-const pointer, so each occupant gets a copy and the caller's
            // message stays as it was.
            AI_tdst_Message copy = *message;
            AI_EvalFunc_MSGSend_C(o, &copy);
        }
}

void Fight_Manager_fni_GetSlotNumber(OBJ_tdst_GameObject* manager, int32_t* out, int32_t a, int32_t b, int32_t c)
{
    *out = 0;
    Manager m(manager, "Fight_Manager_fni_GetSlotNumber");
    if (!m) return;
    int32_t set = 0;
    // Counts the layout targets in use. With two in use, a capacity of 3, a = 2, b = 1 and c = 1,
    // the result is 4 + 1 + 3 = 8.
    for (int32_t t = 0; t < kLayouts; ++t) set += m.V().Get(ao_LayoutTargets, t) != 0;
    *out = a * set + c + b * m.V().Get(i_LayoutCapacity);
}

void Fight_Manager_fno_ChooseTarget(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject** out,
                                    OBJ_tdst_GameObject* first, OBJ_tdst_GameObject* second)
{
    *out = nullptr;
    Manager m(manager, "Fight_Manager_fno_ChooseTarget");
    if (!m) return;
    // With one candidate missing the other is returned unchecked; with both missing the result is
    // null.
    if (!first || !second)
    {
        *out = first ? first : second;
        return;
    }
    // The order decides when both are protected: the first is tested first, so the second is
    // returned.
    if (Protected(manager, first))
        *out = second;
    else if (Protected(manager, second))
        *out = first;
    else
    {
        // With neither protected, the choice is between hero and companion whatever the candidates
        // were. The companion is taken only when at least three occupants are near the hero and
        // none near the companion.
        OBJ_tdst_GameObject* hero = AI2C_RefToObject(1);
        OBJ_tdst_GameObject* companion = AI2C_RefToObject(2);
        *out = NearOf(m, hero) >= 3 && NearOf(m, companion) == 0 ? companion : hero;
    }
}

void Fight_Manager_fnv_DrawLayout(OBJ_tdst_GameObject* manager, int32_t t, int32_t layout, int32_t)
{
    // Debug drawing compiles to nothing: the slot positions are not needed.
    Manager m(manager, "Fight_Manager_fnv_DrawLayout");
    (void)t;
    (void)layout;
}
