// The soldier's guard: the guard-state word that hits and the interaction
// handler's three guard modes advance, the decision whether a hurt is
// blocked, the hurt reaction chosen when it is not, and the per-frame guard
// timeout and counter readiness.
//
// The guard-state word: 0x80000000 guard active (every mode sets it); the
// modes evade 0x20000000 (steps 0x80000, 0x40000, 0x10000), counter
// 0x40000000 (steps 0x8000000, 0x4000000, 0x1000000, 0x800000, 0x200000),
// taunt 0x10000000 (steps 0x2000, 0x1000, 0x400, 0x200, 0x80), and the
// single step 0x20 of event 32. Events: 1 a hit, 2 a hit the interaction
// handler reports, 3 a freezing hit, 4 block, riposte or guard break (the
// word clears), 32 a hit of guard kind 1 or 2, and the three mode starts.

#include "scripts/encounters/spawners/SpawnerProcs.h"
#include "scripts/enemies/soldier/VeshManProcs.h"

#include <algorithm>
#include <cmath>

#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFtime.h"
#include "scripts/enemies/soldier/VeshManCommon.h"
#include "scripts/encounters/EncounterAliases.h"

using namespace enemy;
using namespace enemy::soldier;

namespace
{
// A start event stores its own bit together with kActive, and later steps are or-ed on top. A
// non-zero word built by NextGuardWord therefore carries 0x80000000, and testing that bit alone
// tells whether a guard is running.
constexpr uint32_t kActive = 0x80000000u, kEvade = 0x20000000u, kCounter = 0x40000000u, kTaunt = 0x10000000u;
constexpr uint32_t kFightDecisionTrack = 0x320007c0u;

// Asks for all of the bits at once, so a combined mask holds only when each part of it is set;
// compare Option, which is content with one.
bool Has(uint32_t word, uint32_t bits)
{
    return (word & bits) == bits;
}

/// The word after event e on word a: the first rule that takes it.
uint32_t NextGuardWord(uint32_t a, uint32_t e)
{
    // The rules are tried from top to bottom, so a later step has to stand before the step that
    // leads to it. In evade, event 1 turns 0xA0000000 into 0xA0080000, a second one gives
    // 0xA0090000, and a third finds no rule and clears the word.
    if (Has(a, 0x80000) && e == 1 && !Has(a, 0x10000)) return a | 0x10000;
    if (Has(a, kEvade) && e == 1 && !Has(a, 0x80000)) return a | 0x80000;
    if (Has(a, kEvade) && e == 2 && !Has(a, 0x40000)) return a | 0x40000;
    // A start builds a fresh word, which drops the steps of whatever mode ran before. Starting
    // evade while evade already runs matches no rule and ends in 0.
    if (e == kEvade && !Has(a, kEvade)) return kActive | kEvade;
    // Counter follows the same pattern: event 1 takes 0xC0000000 to 0xC8000000 and then to
    // 0xC9000000. Event 3 takes the other branch through 0x4000000.
    if (Has(a, 0x8000000) && e == 1 && !Has(a, 0x1000000)) return a | 0x1000000;
    if (Has(a, 0x8000000) && e == 2 && !Has(a, 0x800000)) return a | 0x800000;
    if (Has(a, 0x4000000) && e == 1 && !Has(a, 0x200000)) return a | 0x200000;
    if (Has(a, kCounter) && e == 1 && !Has(a, 0x8000000)) return a | 0x8000000;
    if (Has(a, kCounter) && e == 3 && !Has(a, 0x4000000)) return a | 0x4000000;
    // Unlike the evade and taunt starts, a repeated counter start does not clear the word; it
    // returns to 0xC0000000 without its steps.
    if (e == kCounter) return kActive | kCounter;
    if (Has(a, 0x2000) && e == 1 && !Has(a, 0x400)) return a | 0x400;
    if (Has(a, 0x2000) && e == 2 && !Has(a, 0x200)) return a | 0x200;
    if (Has(a, 0x1000) && e == 1 && !Has(a, 0x80)) return a | 0x80;
    // Reached with 0x2000 set only after the rule for 0x400 has declined. In taunt, three events 1
    // therefore give 0x90002000, then 0x90002400, then 0.
    if (Has(a, kTaunt) && e == 1) return Has(a, 0x2000) ? 0 : a | 0x2000;
    if (Has(a, kTaunt) && e == 3) return Has(a, 0x1000) ? 0 : a | 0x1000;
    if (e == kTaunt) return Has(a, kTaunt) ? 0 : kActive | kTaunt;
    if (e == 32) return Has(a, 32) ? 0 : kActive | 32;
    // An event that fits no rule ends the guard. Event 4 appears in none of them, which is how a
    // block, a riposte or a guard break clears the word from every state.
    return 0;
}

bool Pulsing(const Vars& v)
{
    return v.Get(i_TimePulseCount) >= 1;
}

// The stored value is a signed integer and an active word is negative in it, so it is converted to
// unsigned before the bits are compared.
bool GuardIs(const Vars& v, uint32_t bits)
{
    return Has(uint32_t(v.Get(i_GuardState)), bits);
}

// One matching bit is enough. The mask 0x810000, for instance, passes with either 0x800000 or
// 0x10000 in i_CombatOptions.
bool Option(const Vars& v, uint32_t bits)
{
    return (uint32_t(v.Get(i_CombatOptions)) & bits) != 0;
}

OBJ_tdst_GameObject* Hero()
{
    return AI2C_RefToObject(1);
}

int32_t EntryOf(OBJ_tdst_GameObject* soldier, int32_t id)
{
    // Starting from -1 lets a lookup that writes nothing read as "no entry", which the callers
    // pass on or test for.
    int32_t entry = -1;
    VeshMan_fni_GetRegisteredAction(soldier, &entry, id);
    return entry;
}

/// Line 4 of the block decision, with the attacker its target and the
/// guard active: 1 block, 0 no block, -1 go on.
int32_t GuardModeDecision(Vars& v)
{
    OBJ_tdst_GameObject* fm = FightManager();
    // These refusals come before any guard step is looked at: a running reaction, a pending time
    // pulse, a suspended fight or the hero's slow motion each answer 0 whatever the options allow.
    if (v.Get(i_ReactionKind) != 0 || Pulsing(v) || Fight_Manager_fnb_IsFightSuspended(fm) ||
        Fight_Manager_fnb_IsHeroSlowMotion(fm))
        return 0;
    if ((GuardIs(v, 0x8000000) && Option(v, 0x10000000)) || (GuardIs(v, 0x4000000) && Option(v, 0x8000000))) return 1;
    if ((GuardIs(v, 0x1000000) && Option(v, 0x810000)) || (GuardIs(v, 0x800000) && Option(v, 0x410000)))
    {
        // A maximum of -1 means blocks without limit and without counting. Otherwise the test is
        // "greater than": with a maximum of 2 and a count of 0, three calls answer block and leave
        // the count at 3, and the fourth resets it to 0 and lets the hit through.
        const int32_t most = v.Get(i_GuardChainMax);
        if (most != -1 && v.Get(i_GuardChainCount) > most)
        {
            v.Set(i_GuardChainCount, 0);
            return 0;
        }
        if (most != -1) v.Set(i_GuardChainCount, v.Get(i_GuardChainCount) + 1);
        return 1;
    }
    if ((GuardIs(v, 0x80000) && Option(v, 0x1000000)) || (GuardIs(v, 0x40000) && Option(v, 0x80000)) ||
        (GuardIs(v, 0x10000) && Option(v, 0x4000000)) || (GuardIs(v, 0x2000) && Option(v, 0x100000)) ||
        (GuardIs(v, 32) && Option(v, 0x200000)))
        return 1;
    // No guard step has a say in this hurt, so ShouldBlockHurt continues with its general rules.
    return -1;
}

/// Line 5: a guard step that opens the guard with its option bit.
bool GuardOpens(const Vars& v)
{
    // Each pair is a guard step and the option bit that makes it open. Step 32 stands here twice,
    // for options 4 and 0x100. MarkGuardBreak reads 0x100 and 0x200 again, so those two can turn
    // the unblocked hit into a guard break.
    constexpr uint32_t kOpens[][2] = {{0x40000, 1},    {0x80000, 2},     {32, 4},     {0x800000, 8},   {0x8000000, 0x10},
                                      {0x1000000, 0x20}, {0x10000, 0x40}, {32, 0x100}, {0x2000, 0x200}};
    for (const auto& [step, option] : kOpens)
        if (GuardIs(v, step) && Option(v, option)) return true;
    return false;
}

/// Whether the soldier faces its target (no target counts as facing).
bool Facing(const Vars& v)
{
    if (!v.Object(o_Target)) return true;
    const MATH_tdst_Vector s = v.Get(v_Sight), u = v.Get(v_UnitFromTarget);
    // The second vector points from the target to the soldier, so a negative product means the
    // soldier looks at its target. Looking along (1,0,0) with the target ahead gives the unit
    // vector (-1,0,0) and a product of -1. Exactly sideways gives 0 and counts as not facing.
    return s.x * u.x + s.y * u.y + s.z * u.z < 0.0f;
}

/// The reaction at life 0 (line 6 of the reaction choice).
int32_t DeathReaction(OBJ_tdst_GameObject* soldier, const Vars& v)
{
    const int32_t type = v.Get(i_HurtAttackType), reaction = v.Get(i_ReactionKind);
    int32_t entry = -1;
    // Life can be 0 while extra life is left. Such a soldier gets the ordinary facing reaction
    // here, before the death actions are considered.
    if (v.Get(i_ExtraLife) > 0)
        VeshMan_fni_GetFacingHurtReaction(soldier, &entry);
    else if (type == 7)
        Report("VeshMan_fni_GetHurtReaction", "Should Ignore All Hurt Message");
    else if (reaction == 9)
        entry = EntryOf(soldier, 74);
    else if (type == 3 || reaction == 2)
    {
        // A soldier already in action 87 or 88 gets 88, and one in another action gets 87.
        const int32_t current = AI_EvalFunc_ACTGetAction_C(soldier);
        entry = EntryOf(soldier, current == 88 || current == 87 ? 88 : 87);
    }
    else if (reaction == 1 && v.Get(i_ExtraLife) == 0 && v.Get(f_DesintegrateOnDeath) == 0.0f)
        entry = EntryOf(soldier, 121);
    else if (reaction == 0 || reaction == 1)
        VeshMan_fni_GetFacingHurtReaction(soldier, &entry);
    // Still -1 when no branch applied, for example with reaction kind 4, and then no reaction
    // starts.
    return entry;
}
}  // namespace

void VeshMan_fnv_GuardEvent(OBJ_tdst_GameObject* soldier, int32_t event)
{
    Target t(soldier, "VeshMan_fnv_GuardEvent");
    if (!t) return;
    // The time is stamped for each event, also for one that clears the word, because
    // UpdateGuardTimeout measures its three seconds from the latest event.
    t.V().Set(f_GuardStateTime, Now());
    t.V().Set(i_GuardState, int32_t(NextGuardWord(uint32_t(t.V().Get(i_GuardState)), uint32_t(event))));
}

// Answers 1 only when all bits of the mask are set. The hurt handling reads the guard word through
// this method.
void VeshMan_fnb_TestGuardState(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t mask)
{
    *out = 0;
    Target t(soldier, "VeshMan_fnb_TestGuardState");
    if (t) *out = GuardIs(t.V(), uint32_t(mask));
}

// The tests are ordered by priority and the first one that decides ends the method. Call it once
// per hurt: the guard-mode decision inside it advances or resets i_GuardChainCount, so a second
// call could answer differently.
void VeshMan_fnb_ShouldBlockHurt(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    *out = 0;
    Target t(soldier, "VeshMan_fnb_ShouldBlockHurt");
    if (!t) return;
    Vars& v = t.V();
    int32_t yes = 0;
    // A hurt of kind 1 kills, so it is refused even before the spawner's rule can ask for a block.
    if (v.Get(i_HurtKind) == 1) return;
    if (VeshMan_fnb_SpawnerKeepsBlocking(soldier, &yes), yes)
    {
        *out = 1;
        return;
    }
    // Break level 1 and a started stagger count rule out a block ahead of the guard modes. Break
    // level 2 is tested further down, so a guard mode that answers block still wins over it.
    if (v.Get(i_HurtBreak) == 1 || (v.Get(i_StaggerMax) != -1 && v.Get(i_StaggerCount) > 0)) return;
    // The guard modes judge only hits that come from the current target; a hit from somebody else
    // goes straight to the general rules.
    if (v.Object(o_Attacker) == v.Object(o_Target) && GuardIs(v, kActive))
    {
        const int32_t mode = GuardModeDecision(v);
        if (mode != -1)
        {
            *out = mode;
            return;
        }
    }
    if (GuardOpens(v) || v.Get(i_HurtKind) == 0 || v.Get(i_HurtBreak) == 2) return;
    const bool suspended = Fight_Manager_fnb_IsFightSuspended(FightManager()) != 0;
    // The soldier is already blocking, or its next action item allows a block. Blocked uses the
    // first two conditions again so that it does not start a new reaction over the running one.
    if (v.Get(i_BehaviorId) == 80 || v.Get(i_ReactionKind) == 3 ||
        (AI_EvalFunc_ACTTestNextItemKey_C(soldier, 0x8000) && !suspended))
    {
        *out = 1;
        return;
    }
    // Past the already-blocking cases, a soldier in any reaction takes the hit.
    if (v.Get(i_ReactionKind) != 0) return;
    int32_t onAttack = 0, onHits = 0, broken = 0;
    VeshMan_fnb_BlockOnAttack(soldier, &onAttack);
    VeshMan_fnb_BlockOnHits(soldier, &onHits);
    if (onAttack || onHits)
    {
        *out = 1;
        return;
    }
    // A streak that has reached its limit must not block again. The hit goes through, and
    // MarkGuardBreak can turn it into a guard break while b_GuardReady is still set.
    if (VeshMan_fnb_IsGuardBrokenByCount(soldier, &broken), broken) return;
    *out = v.Get(b_GuardReady) != 0;
}

// With option 0x2000000 the soldier blocks as long as its spawner counts more than one remaining.
// At a count of exactly 1 the answer is 0 and the other rules decide.
void VeshMan_fnb_SpawnerKeepsBlocking(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    *out = 0;
    Target t(soldier, "VeshMan_fnb_SpawnerKeepsBlocking");
    if (!t) return;
    OBJ_tdst_GameObject* spawner = t.V().Object(o_Spawner);
    *out = Option(t.V(), 0x2000000) && spawner && Spawner_fni_GetRemainingCount(spawner) > 1;
}

// A set b_GuardBroken counts first. Otherwise the streak is compared with its limit, except for
// attack type 3. A limit of 3 breaks at the third block in a row, and a limit below 1 switches the
// count off.
void VeshMan_fnb_IsGuardBrokenByCount(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    *out = 0;
    Target t(soldier, "VeshMan_fnb_IsGuardBrokenByCount");
    if (!t) return;
    const Vars& v = t.V();
    if (v.Get(b_GuardBroken))
        *out = 1;
    else if (v.Get(i_HurtAttackType) != 3)
        *out = v.Get(i_GuardBreakBlocks) >= 1 && v.Get(i_BlockStreak) >= v.Get(i_GuardBreakBlocks);
}

void VeshMan_fnb_BlockOnAttack(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    *out = 0;
    Target t(soldier, "VeshMan_fnb_BlockOnAttack");
    if (!t) return;
    const Vars& v = t.V();
    OBJ_tdst_GameObject* target = v.Object(o_Target);
    if (target && target == AI2C_RefToObject(2)) return;
    // This case blocks without asking b_GuardReady, while the idle case at the end answers with
    // that flag.
    if (Option(v, 0x1000000) && (v.Get(i_PrevBehavior) & 0xffff) == 39)
    {
        *out = 1;
        return;
    }
    if (!Option(v, 0x40000) && !(v.Get(i_CombatOptions2) & 0x20000)) return;
    // Only the low 16 bits hold the action id; the upper part is masked off before the comparison.
    const int32_t id = v.Get(i_Behavior) & 0xffff;
    int32_t idle = 0;
    VeshMan_fnb_IsIdleAction(soldier, &idle, id);
    if (idle || id == 19 || id == 20 || id == 21) *out = v.Get(b_GuardReady) != 0;
}

// Blocks once enough enemy hits have been counted while no guard, reaction or time pulse runs. A
// threshold of 0 is met without a single hit.
void VeshMan_fnb_BlockOnHits(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    *out = 0;
    Target t(soldier, "VeshMan_fnb_BlockOnHits");
    if (!t) return;
    const Vars& v = t.V();
    OBJ_tdst_GameObject* target = v.Object(o_Target);
    if (target && target == AI2C_RefToObject(2)) return;
    const int32_t most = v.Get(i_GuardBreakBlocks);
    // At the block limit the answer is no, which leaves room for the guard break by count. A limit
    // of 0 or less never stops the block here.
    if (most > 0 && v.Get(i_BlockStreak) >= most) return;
    *out = !GuardIs(v, kActive) && v.Get(i_EnemyHitCount) >= v.Get(i_BlockOnHits) && v.Get(i_ReactionKind) == 0 &&
           !Pulsing(v);
}

// The float argument has no influence; the answer depends on i_BehaviorId alone.
void VeshMan_fnb_IsIdleBehavior(OBJ_tdst_GameObject* soldier, int32_t* out, float ignored)
{
    (void)ignored;
    *out = 0;
    Target t(soldier, "VeshMan_fnb_IsIdleBehavior");
    if (!t) return;
    const int32_t id = t.V().Get(i_BehaviorId);
    *out = id == 10 || id == 11 || id == 12 || id == 15 || id == 90 || id == 120;
}

// A positive delay puts the last hit time into the future, so whatever is measured from it starts
// that much later. At time 40 with a delay of 2, the stored time is 42.
void VeshMan_fnv_ResetGuardChain(OBJ_tdst_GameObject* soldier, float delay)
{
    Target t(soldier, "VeshMan_fnv_ResetGuardChain");
    if (!t) return;
    t.V().Set(b_GuardReady, 0);
    t.V().Set(i_EnemyHitCount, 0);
    t.V().Set(i_CounterCount, 0);
    t.V().Set(f_LastHitTime, Now() + delay);
}

// The branches are exclusive, and their order decides between a special attack type, a broken
// guard, an ordinary hit and death. A special type whose conditions fail stays at -1 and does not
// fall through to the ordinary reactions.
void VeshMan_fni_GetHurtReaction(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    *out = -1;
    Target t(soldier, "VeshMan_fni_GetHurtReaction");
    if (!t) return;
    const Vars& v = t.V();
    const int32_t type = v.Get(i_HurtAttackType), reaction = v.Get(i_ReactionKind);
    // The attacker is tested for existence first, so a missing attacker and a missing hero do not
    // compare as equal.
    const bool byHero = v.Object(o_Attacker) && v.Object(o_Attacker) == Hero();
    int32_t broken = 0;
    if (type == 6)
    {
        if (v.Get(b_AllowShatter) && Pulsing(v) && (reaction == 0 || reaction == 1)) *out = EntryOf(soldier, 95);
    }
    else if (reaction == 9)
    {
        if (v.Get(b_SliceReady) && byHero) *out = EntryOf(soldier, 74);
    }
    else if (type == 7)
    {
        if (v.Get(b_SliceReady) && byHero && v.Get(b_Frozen)) *out = EntryOf(soldier, 76);
    }
    else if (v.Get(i_Life) > 0 && (VeshMan_fnb_IsGuardBrokenByCount(soldier, &broken), broken))
        *out = EntryOf(soldier, 126);
    else if (v.Get(i_Life) > 0)
    {
        // Directions 1 and 2 swap their actions when the soldier faces away: 28 and 27 when
        // facing, 27 and 28 otherwise. Other directions take 23 or 24, or 122 when the faced
        // target is in action 450 or 451.
        const int32_t direction = v.Get(i_HurtDirection);
        int32_t id = 0;
        if (Facing(v))
        {
            const int32_t targetAction = v.Object(o_Target) ? AI_EvalFunc_ACTGetAction_C(v.Object(o_Target)) : -1;
            id = direction == 1 ? 28 : direction == 2 ? 27 : targetAction == 450 || targetAction == 451 ? 122 : 23;
        }
        else
            id = direction == 1 ? 27 : direction == 2 ? 28 : 24;
        *out = EntryOf(soldier, id);
    }
    else
        *out = DeathReaction(soldier, v);
}

void VeshMan_fni_GetFacingHurtReaction(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    *out = -1;
    Target t(soldier, "VeshMan_fni_GetFacingHurtReaction");
    if (!t) return;
    // Unlike Facing, this reads the stored vectors directly and has no special answer for a
    // missing target.
    const MATH_tdst_Vector s = t.V().Get(v_Sight), u = t.V().Get(v_UnitFromTarget);
    *out = EntryOf(soldier, s.x * u.x + s.y * u.y + s.z * u.z < 0.0f ? 125 : 124);
}

// ---------------------------------------------------------------- guard-mode starts

void VeshMan_fnb_StartGuardTaunt(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    *out = 0;
    Target t(soldier, "VeshMan_fnb_StartGuardTaunt");
    if (!t) return;
    int32_t idle = 0;
    VeshMan_fnb_IsIdleBehavior(soldier, &idle, 100.0f);
    // The refusal comes before the guard event, so a soldier that is not idle keeps its guard word
    // and its counters.
    if (!idle) return;
    VeshMan_fnv_StartRegisteredAction(soldier, 128, 0, 1);
    VeshMan_fnv_GuardEvent(soldier, int32_t(kTaunt));
    VeshMan_fnv_ResetGuardChain(soldier, t.V().Get(f_HitRecoverTime));
    *out = 1;
}

// The answer is 1 on every path, including the one where no counter is made and the one where no
// action is found.
void VeshMan_fnb_StartGuardCounter(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    *out = 1;
    Target t(soldier, "VeshMan_fnb_StartGuardCounter");
    if (!t) return;
    Vars& v = t.V();
    // Counter mode is entered first in both cases. The refused counter keeps it, so later hits can
    // advance its steps; the successful one clears it again with event 4.
    VeshMan_fnv_GuardEvent(soldier, int32_t(kCounter));
    int32_t entry = -1;
    if (Pulsing(v) || !Option(v, 0x20000) || v.Get(i_CounterCount) == v.Get(i_CounterMax) ||
        Fight_Manager_fnb_IsHeroSlowMotion(FightManager()) || v.Get(i_ReactionKind) != 0)
    {
        // The reset also returns i_CounterCount to 0, so reaching i_CounterMax costs one refused
        // counter and then the count starts over.
        VeshMan_fnv_ResetGuardChain(soldier, 0.0f);
        VeshMan_fni_GetKnockAction(soldier, &entry);
    }
    else
    {
        const MATH_tdst_Vector zero{0.0f, 0.0f, 0.0f};
        VeshMan_fnv_SendHurtMessage(soldier, v.Object(o_Target), 5, 2, 5, 4, 2, v.Get(i_Rank), 5.0f, &zero, 0.25f);
        // Moving the counter time back by one interval makes more time seem to have passed when
        // UpdateCounterReadiness compares it. With a time of 20 and an interval of 4, it becomes
        // 16.
        v.Set(f_CounterTime, v.Get(f_CounterTime) - v.Get(f_CounterInterval));
        v.Set(i_CounterCount, v.Get(i_CounterCount) + 1);
        entry = EntryOf(soldier, 46);
        VeshMan_fnv_GuardEvent(soldier, 4);
    }
    if (entry != -1) VeshMan_fnv_StartRegisteredAction(soldier, entry, 1, 0);
}

void VeshMan_fnv_StartGuardEvade(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_StartGuardEvade");
    if (!t) return;
    Vars& v = t.V();
    // Flag 0x2000 is set only while the evade action is chosen and started. There is no return
    // between here and the clearing at the end, and a new early return would leave it set.
    v.Set(i_StateFlags, v.Get(i_StateFlags) | 0x2000);
    VeshMan_fnv_GuardEvent(soldier, int32_t(kEvade));
    int32_t entry = -1;
    VeshMan_fni_GetBestAction(soldier, &entry);
    if (entry != -1)
    {
        int32_t taken = 0;
        VeshMan_fni_ChangeBehavior(soldier, &taken, entry);
        // An entry packs status flags in its top byte and the action id in its low 16 bits. An
        // entry of 0x0100002E would store 0x01000000 here and request action 46.
        v.Set(i_ActionEntryFlags, int32_t(uint32_t(entry) & 0xff000000u));
        VeshMan_fnv_RequestAction(soldier, entry & 0xffff);
        VeshMan_fnv_SwitchActionSet(soldier, 0, 2);
        v.Set(f_TurnTime, 0.0f);
    }
    v.Set(i_StateFlags, v.Get(i_StateFlags) & ~0x2000);
}

// Bit 0x40000 lies outside the mask 0x38000 that makes the hurt handling refuse a message, so
// setting it does not by itself stop hits.
void VeshMan_fnv_SetSlicePending(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_SetSlicePending");
    if (t) t.V().Set(i_StateFlags, t.V().Get(i_StateFlags) | 0x40000);
}

void VeshMan_fnv_ClearSlicePending(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_ClearSlicePending");
    if (t) t.V().Set(i_StateFlags, t.V().Get(i_StateFlags) & ~0x40000);
}

// Clears 0x40000 together with 0x8000. The second bit is one of those that make EntryChecks turn
// hurts away, so clearing it removes that reason for refusing them.
void VeshMan_fnv_ClearSliceFlags(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_ClearSliceFlags");
    if (t) t.V().Set(i_StateFlags, t.V().Get(i_StateFlags) & ~0x48000);
}

// ---------------------------------------------------------------- per-frame updates

void VeshMan_fnv_UpdateGuardTimeout(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_UpdateGuardTimeout");
    if (!t) return;
    Vars& v = t.V();
    OBJ_tdst_GameObject* target = v.Object(o_Target);
    // All parts must hold for the word to survive this call: under three seconds old, a target
    // with collision report 64, and counter mode before its 0x8000000 step. Evade, taunt and event
    // 32 words are cleared by the next update.
    if (Now() - v.Get(f_GuardStateTime) < 3.0f && target && AI_EvalFunc_COLReportExists_C(target, 64) &&
        GuardIs(v, kCounter) && !GuardIs(v, 0x8000000))
        return;
    v.Set(i_GuardState, 0);
    v.Set(f_GuardStateTime, Now());
    // The stagger count goes with the word; left above 0 it would keep ShouldBlockHurt from
    // blocking.
    v.Set(i_StaggerCount, 0);
}

void VeshMan_fnv_UpdateCounterReadiness(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_UpdateCounterReadiness");
    if (!t) return;
    Vars& v = t.V();
    OBJ_tdst_GameObject* target = v.Object(o_Target);
    // One missing condition is enough to withdraw the readiness at once, without waiting for the
    // check interval below.
    const bool able = v.Get(b_OrderKind3Allowed) && target && v.Get(i_ReactionKind) == 0 &&
                      v.Get(i_LayoutIndex) == 0 && AI_EvalFunc_AITrackIs_C(2, SoldierFunction(kFightDecisionTrack)) &&
                      AI_EvalFunc_TIMEElapsed_C(v.Get(f_LastBlockTime), v.Get(f_BlockCooldown));
    if (!able)
    {
        v.Set(b_CounterReady, 0);
        return;
    }
    // Between two checks the earlier answer in b_CounterReady stays valid.
    if (!AI_EvalFunc_TIMEElapsed_C(v.Get(f_CounterCheckTime), v.Get(f_CounterCheckInterval))) return;
    // Wraps the roll into 0 to 100 before the next step is added, so 130 becomes 30.
    if (v.Get(f_CounterRoll) >= 100.0f) v.Set(f_CounterRoll, std::fmod(v.Get(f_CounterRoll), 100.0f));
    VeshMan_fnv_AddCounterRollStep(soldier);
    const float crowd = Fight_Manager_fnf_GetCrowdValue(FightManager(), target, v.Get(i_TargetAttackStatus));
    const float interval = v.Get(f_CounterInterval);
    // A higher roll and a larger crowd value shorten the wait. With an interval of 4, a roll of 50
    // and a crowd value of 0.25, it is 4 - 1 - 1 = 2 seconds. The lower bound of 0 catches sums
    // that would turn negative.
    const float wait = std::max(0.0f, interval - 2.0f * v.Get(f_CounterRoll) / 100.0f - crowd * interval);
    v.Set(b_CounterReady, AI_EvalFunc_TIMEElapsed_C(v.Get(f_CounterTime), wait) ? 1 : 0);
    v.Set(f_CounterCheckTime, Now());
}
