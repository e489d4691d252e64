// The soldier's hurt handling: one hurt message (id 1, from the message track
// or the fight manager's hurt dispatch) becomes nothing, a block, a hit with
// its reaction, a riposte or death, answered by a result code (0 not taken,
// 1 hit, 2 blocked, 3 guard chain broken, 4 riposte). The guard state, the
// block decision and the reaction choice are VeshManGuard.cpp's; death is
// VeshManDeath.cpp's.
//
// The handling runs in phases: the entry checks (steps that change nothing
// when they refuse), the preparation and the reading of the message, the
// early answers (killing hurt, running reactions, stagger riposte), then
// block or hit, and the reaction start. i_HurtKind and b_GuardBroken live
// only during one call: every path past the entry checks clears them.

#include "scripts/encounters/spawners/SpawnerProcs.h"
#include "scripts/enemies/soldier/VeshManProcs.h"

#include <cmath>

#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFmodifier.h"
#include "ai/functions/AIFparticles.h"
#include "ai/functions/AIFsound.h"
#include "scripts/enemies/soldier/VeshManCommon.h"
#include "scripts/enemies/soldier/VeshManHurtWord.h"
#include "scripts/encounters/EncounterAliases.h"

using namespace enemy;
using namespace enemy::soldier;

namespace
{
constexpr int32_t kForce = int32_t(0x80000000u);
// The killing strength is compared for equality, so a strength of 1001 is not treated as a killing
// one by that comparison.
constexpr float kKillingStrength = 1000.0f, kEndless = 100000000.0f;
constexpr uint32_t kStandInHeroModelKey = 0x057ccbb2u, kProjectileModelKey = 0x32000f85u,
                   kPassiveAttackerModelKey = 0x32002491u;
// The entries are looked up through KeyIndex by position, so the table and the enumeration have to
// keep the same order.
auto g_Keys = Keys(KeyRef{'*', kStandInHeroModelKey}, KeyRef{'*', kProjectileModelKey},
                   KeyRef{'*', kPassiveAttackerModelKey});
enum KeyIndex : size_t
{
    kStandInHero,
    kProjectile,
    kPassiveAttacker,
};

OBJ_tdst_GameObject* Hero()
{
    return AI2C_RefToObject(1);
}
OBJ_tdst_GameObject* Companion()
{
    return AI2C_RefToObject(2);
}

bool Suspended()
{
    return Fight_Manager_fnb_IsFightSuspended(FightManager()) != 0;
}

/// Rewind time offered to the player, unless the fight is suspended.
void OfferRewindUnlessSuspended(const char* caller, float seconds)
{
    if (!Suspended()) OfferRewind(caller, seconds);
}

/// The soldier's layout slot at its target given up.
void ReleaseSlot(OBJ_tdst_GameObject* soldier, const Vars& v)
{
    // Without a target there is no slot to give up, and the manager is not called.
    if (OBJ_tdst_GameObject* target = v.Object(o_Target))
        Fight_Manager_fnv_SetAttackerEngaged(FightManager(), soldier, target, 0);
}

// Returns the guard test as a plain value, so that several steps can be combined in one condition.
bool GuardHolds(OBJ_tdst_GameObject* soldier, int32_t mask)
{
    int32_t holds = 0;
    VeshMan_fnb_TestGuardState(soldier, &holds, mask);
    return holds != 0;
}

/// The death action (95 with the desintegration, else 87) and the death.
void DieOfHurt(OBJ_tdst_GameObject* soldier, const Vars& v)
{
    // A positive f_DesintegrateOnDeath selects the desintegrating death. The death itself is
    // started by the callers, after this action has been requested.
    if (v.Get(f_DesintegrateOnDeath) > 0.0f)
    {
        VeshMan_fnv_RequestAction(soldier, 95);
        VeshMan_fnv_StartDesintegration(soldier);
    }
    else
        VeshMan_fnv_RequestAction(soldier, 87);
}

// ------------------------------------------------ phases of ProcessHurtMessage

/// Steps 1 to 4; false with the answer when the hurt goes no further. The
/// message's sender may be replaced by the hero (suspended fight).
bool EntryChecks(OBJ_tdst_GameObject* soldier, Vars& v, AI_tdst_Message& m, int32_t& result)
{
    result = hurt::kNotTaken;
    OBJ_tdst_GameObject* spawner = v.Object(o_Spawner);
    // Without a spawner, or while its link is not closed, the hurt is refused before anything else
    // happens, and the attack slot is kept.
    if (!spawner || !Spawner_fnb_IsLinkClosed(spawner)) return false;
    const int32_t reaction = v.Get(i_ReactionKind);
    if (CinematicOn("VeshMan_fni_ProcessHurtMessage") || v.Get(b_Dead) || !v.Get(b_WeaponsOut) || reaction == 8 ||
        reaction == 10 || reaction == 11 || (v.Get(i_StateFlags) & 0x38000))
    {
        // A soldier that cannot be hurt now also gives up its slot at the target, which the two
        // refusals on the spawner do not do.
        ReleaseSlot(soldier, v);
        return false;
    }
    if (Suspended())
    {
        OBJ_tdst_GameObject* sender = AI2C_RefToObject(m.ul_Sender);
        if (!sender) return false;
        if (sender != Hero())
        {
            if (!HasModel(sender, g_Keys.Model(kStandInHero))) return false;
            m.ul_Sender = AI_ObjectToValue(Hero());
        }
    }
    if (v.Get(b_HasDesintegration) && AI_EvalFunc_MDF28GetParam_C(v.Object(o_HeadBone), 0, 12) != 0.0f)
    {
        VeshMan_fnv_StartDeath(soldier, 1);
        return false;
    }
    // Answers blocked without Prepare, so neither the guard word nor the block streak changes.
    if (AI_EvalFunc_ACTTestNextItemKey_C(soldier, 4))
    {
        result = hurt::kBlocked;
        return false;
    }
    return true;
}

/// Steps 5 to 11: the weapons and requests dropped, the target's
/// bookkeeping, the message read, the guard event and the type adjustments.
void Prepare(OBJ_tdst_GameObject* soldier, Vars& v, const AI_tdst_Message& m)
{
    // Whatever the soldier was doing with its weapons, its walk to a position or its teleport ends
    // here, before the message is judged. A hit that is later blocked therefore interrupts them as
    // well.
    VeshMan_fnv_ClearHitList(soldier);
    VeshMan_fnv_ClearWeaponsActive(soldier);
    VeshMan_fnv_SetAllWeaponStates(soldier, 0);
    VeshMan_fnv_CancelTwoPositions(soldier);
    VeshMan_fnv_CancelTeleport(soldier);
    v.Set(b_WasHurt, 1);
    if (OBJ_tdst_GameObject* target = v.Object(o_Target))
    {
        Fight_Manager_fnv_NoteHeroHit(FightManager(), target);
        Fight_Manager_fnv_CountHit(FightManager(), target);
    }
    else
    {
        v.Set(v_PlacementPoint, MATH_tdst_Vector{0.0f, 0.0f, 0.0f});
        // Without a target the attacker supplies one: an order is made from the message, queued,
        // chosen with preference and applied at once. An id of 0 means that no order came of it.
        AI_tdst_Message order{};
        VeshMan_fnv_MakeAttackerOrder(soldier, &order, &m);
        if (order.l_Id != 0)
        {
            VeshMan_fnv_PostCombatOrder(soldier, &order);
            VeshMan_fnv_ProcessCombatOrders(soldier, 0, 1);
            VeshMan_fnv_ApplyCombatOrder(soldier);
        }
        VeshMan_fnv_CheckSuspendFreeze(soldier);
    }
    if (v.Get(b_OrderedAttackRunning)) VeshMan_fnv_InterruptOrderedAttack(soldier);
    // The fields have to be unpacked first, since the guard event and all adjustments below read
    // them instead of the message.
    VeshMan_fnv_ReadHurtMessage(soldier, &m);
    const int32_t guardKind = v.Get(i_HurtGuardKind);
    // Guard kinds 1 and 2 come first and send event 32, even for a freezing hit. Otherwise kind 6
    // sends 3 and the rest send 1.
    VeshMan_fnv_GuardEvent(soldier, guardKind == 1 || guardKind == 2 ? 32 : v.Get(i_HurtKind) == 6 ? 3 : 1);
    // The word is tested after the event, so a step reached by this very hit already counts. A
    // frozen soldier then takes the hit as attack type 7.
    if (v.Get(b_Frozen) && v.Get(i_HurtAttackType) != 7 &&
        (GuardHolds(soldier, 0x8000000) || GuardHolds(soldier, 32) || GuardHolds(soldier, 0x2000) ||
         (v.Get(i_HurtExtraFlags) & 1)))
        v.Set(i_HurtAttackType, 7);
    // Break level 1 survives only with the option that belongs to its break kind: 0x1000 for 1,
    // 0x400 for 2 and 0x800 for 3. Kind 2 without 0x400 falls back to level 0.
    const int32_t breakKind = v.Get(i_HurtBreakKind), options = v.Get(i_CombatOptions);
    if (v.Get(i_HurtBreak) == 1 && ((breakKind == 2 && !(options & 0x400)) || (breakKind == 3 && !(options & 0x800)) ||
                                    (breakKind == 1 && !(options & 0x1000))))
        v.Set(i_HurtBreak, 0);
}

/// The riposte of steps 15 and 18, counted in the counter given.
void Riposte(OBJ_tdst_GameObject* soldier, Vars& v, Var<VarType::I32> counter)
{
    int32_t entry = -1;
    VeshMan_fni_ChooseAttack(soldier, &entry, v.Get(i_Behavior), 0, 512);
    VeshMan_fnv_StartRegisteredAction(soldier, entry, 1, 0);
    VeshMan_fnv_ClearHurt(soldier);
    // Clears the guard word, so the next hit starts without the steps that led to this riposte.
    VeshMan_fnv_GuardEvent(soldier, 4);
    Fight_Manager_fnv_HoldTargetTimers(FightManager(), v.Object(o_Target), 3.5f);
    // The caller passes the counter, so the same steps serve the stagger limit and the guard-break
    // limit separately.
    v.Set(counter, v.Get(counter) + 1);
    AI_EvalFunc_SNDPlay_C(soldier, 2, int32_t(0xf00300ecu));
}

/// Steps 12 to 15; true with the answer when one of them ends the handling.
bool EarlyAnswer(OBJ_tdst_GameObject* soldier, Vars& v, int32_t& result)
{
    const char* const name = "VeshMan_fni_ProcessHurtMessage";
    // A killing hurt is answered before the block decision, so no guard can stop it. The hurt
    // fields are cleared before the death starts.
    if (v.Get(i_HurtKind) == 1)
    {
        OfferRewindUnlessSuspended(name, 0.3f);
        DieOfHurt(soldier, v);
        VeshMan_fnv_ClearHurt(soldier);
        VeshMan_fnv_StartDeath(soldier, 0);
        result = hurt::kHit;
        return true;
    }
    const int32_t reaction = v.Get(i_ReactionKind);
    result = hurt::kNotTaken;
    // Reactions 2 and 3 and an unfrozen soldier of behavior class 256 ignore the hit. Prepare has
    // already run, so the guard event has been counted all the same.
    if (reaction == 2 || reaction == 3 || (v.Get(i_BehaviorClass) == 256 && !v.Get(b_Frozen)))
    {
        VeshMan_fnv_ClearHurt(soldier);
        return true;
    }
    const int32_t staggerMax = v.Get(i_StaggerMax);
    // A maximum of 2 allows two ripostes, at counts 0 and 1. The third hit goes on; the count
    // above 0 then keeps ShouldBlockHurt from blocking, and MarkGuardBreak resets it.
    if ((uint32_t(v.Get(i_CombatOptions)) & 0x80000000u) && GuardHolds(soldier, 0x80000) && staggerMax != -1 &&
        v.Get(i_StaggerCount) < staggerMax)
    {
        Riposte(soldier, v, i_StaggerCount);
        VeshMan_fnv_ClearHurt(soldier);
        result = hurt::kRiposte;
        return true;
    }
    return false;
}

/// Step 17: whether the hit breaks the guard chain; the guard is down after it.
void MarkGuardBreak(OBJ_tdst_GameObject* soldier, Vars& v)
{
    // Read once at the start, because the flag is cleared at the end of this step. A guard that
    // was not ready cannot be marked as broken here.
    const bool ready = v.Get(b_GuardReady) != 0;
    if (v.Get(i_HurtBreak) == 1 && ready) v.Set(b_GuardBroken, 1);
    if (GuardHolds(soldier, 0x80000) && v.Get(i_StaggerCount) > 0)
    {
        v.Set(i_StaggerCount, 0);
        // Event 4 empties the guard word, so the tests below see no step any more and only the
        // block count can still break the guard.
        VeshMan_fnv_GuardEvent(soldier, 4);
    }
    const int32_t options = v.Get(i_CombatOptions);
    int32_t byCount = 0;
    // The count matters only outside a guard mode; during one, the steps and their options decide.
    if (ready && !GuardHolds(soldier, int32_t(0x80000000u))) VeshMan_fnb_IsGuardBrokenByCount(soldier, &byCount);
    if (ready && ((GuardHolds(soldier, 32) && (options & 0x100)) || (GuardHolds(soldier, 0x2000) && (options & 0x200)) ||
                  byCount))
        v.Set(b_GuardBroken, 1);
    // Cleared for each hit that gets through, broken guard or not. IsHurtDeadly relies on this for
    // soldiers that do not use life.
    v.Set(b_GuardReady, 0);
}

/// Step 18; true with the riposte's answer, else the result becomes 3.
bool GuardBroken(OBJ_tdst_GameObject* soldier, Vars& v, int32_t& result)
{
    // A maximum of -1 allows no riposte here. With 1, the first guard break is answered by a
    // riposte and the next one takes the path below.
    const int32_t most = v.Get(i_RiposteMax);
    if ((v.Get(i_CombatOptions) & 0x40000000) && most != -1 && v.Get(i_RiposteCount) < most)
    {
        Riposte(soldier, v, i_RiposteCount);
        VeshMan_fnv_ClearHurt(soldier);
        result = hurt::kRiposte;
        return true;
    }
    // From here on this soldier answers no guard break with a riposte until the maximum is raised
    // again.
    v.Set(i_RiposteMax, 0);
    AI_EvalFunc_SNDPlay_C(soldier, 2, int32_t(0xf00300ebu));
    VeshMan_fnv_GuardEvent(soldier, 4);
    VeshMan_fnv_ResetGuardChain(soldier, v.Get(f_HitRecoverTime));
    // This is only provisional: a later phase can still end the handling with not taken or, for a
    // deadly hit, with hit.
    result = hurt::kGuardBroken;
    return false;
}

/// Step 19 for the freezing kinds (2 and 6); false when the hurt ends (0).
bool Freeze(OBJ_tdst_GameObject* soldier, Vars& v)
{
    const int32_t kind = v.Get(i_HurtKind), reaction = v.Get(i_ReactionKind);
    // Other hurt kinds pass through untouched, and the handling goes on to the damage.
    if (kind != 2 && kind != 6) return true;
    // Freezing needs reaction kind 0 or 1 and a positive f_DesintegrateOnDeath; otherwise the hurt
    // ends without an effect.
    if ((reaction != 0 && reaction != 1) || !(v.Get(f_DesintegrateOnDeath) > 0.0f))
    {
        VeshMan_fnv_ClearHurt(soldier);
        return false;
    }
    VeshMan_fnv_GuardEvent(soldier, 3);
    OBJ_tdst_GameObject* head = v.Object(o_HeadBone);
    if (kind == 2)
    {
        // Kind 2 depends on the hero's position: only a proximity weight of exactly 0 freezes the
        // soldier, and then for the endless time.
        const MATH_tdst_Vector heroAt = PosOf(Hero());
        VeshMan_fnv_SetProximityWeight(soldier, &heroAt);
        if (v.Get(f_ProximityWeight) == 0.0f)
        {
            VeshMan_fnv_SetDesintegrationTimingRaw(soldier, head, kEndless);
            VeshMan_fnv_Freeze(soldier, kEndless);
        }
    }
    else if (!v.Get(b_Frozen))
    {
        // Kind 6 freezes for f_FreezeTime. An already frozen soldier skips this, so repeated hits
        // do not extend the freeze.
        VeshMan_fnv_SetDesintegrationTiming(soldier, head, v.Get(f_FreezeTime));
        VeshMan_fnv_Freeze(soldier, v.Get(f_FreezeTime));
    }
    return true;
}

/// Step 20; false when the reaction kind lets the hurt go no further (0).
bool Damage(OBJ_tdst_GameObject* soldier, Vars& v)
{
    switch (v.Get(i_ReactionKind))
    {
    case 0:
    case 1:
        // The hit that breaks the guard costs no life but still shows its effect.
        if (!v.Get(b_GuardBroken)) VeshMan_fnv_ApplyHurtDamage(soldier);
        VeshMan_fnv_PlayHitEffect(soldier, v.Get(i_HurtDirection));
        return true;
    case 9:
    {
        const int32_t kind = v.Get(i_HurtKind);
        // In reaction 9 the hit is let through without damage, and only for the hero's
        // non-freezing hits stronger than 10. A strength of exactly 10 is turned away.
        if (v.Object(o_Attacker) == Hero() && kind != 6 && kind != 2 && v.Get(f_HurtStrength) > 10.0f) return true;
        break;
    }
    default: break;
    }
    VeshMan_fnv_ClearHurt(soldier);
    return false;
}

/// Step 21 for a deadly hit: the death reactions and the death.
void DeadlyHit(OBJ_tdst_GameObject* soldier, Vars& v)
{
    OfferRewindUnlessSuspended("VeshMan_fni_ProcessHurtMessage", 1.0f);
    if (v.Get(f_DesintegrateOnDeath) > 0.0f)
    {
        VeshMan_fnv_StartRegisteredAction(soldier, 95, 1, 1);
        VeshMan_fnv_AddGlowSlot(soldier, 5);
        VeshMan_fnv_StartDesintegration(soldier);
        OBJ_tdst_GameObject* hitPoint = v.Object(o_HitPoint);
        // Each of the three blood references may be empty and is skipped then. The sources are
        // placed at the hit point with plain unit axes.
        if (v.Get(b_UsesLife))
            for (int32_t i = 0; i < 3; ++i)
                if (OBJ_tdst_GameObject* blood = AI2C_RefToObject(v.Get(a_BloodObjects, i)))
                {
                    const MATH_tdst_Vector o{0, 0, 0}, x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
                    AI_EvalFunc_SFXParticleAddSource_C(blood, &o, &x, &y, &z, hitPoint);
                }
    }
    else
        VeshMan_fnv_RequestAction(soldier, 87);
    VeshMan_fnv_GlowSlotsOff(soldier);
    VeshMan_fnv_ClearHurt(soldier);
    VeshMan_fnv_StartDeath(soldier, 0);
}

/// Step 21 for a hit the soldier survives; answers the reaction entry.
int32_t SurvivedHit(OBJ_tdst_GameObject* soldier, Vars& v)
{
    VeshMan_fnv_DueGuardRoll(soldier);
    v.Set(f_TurnTime, 0.0f);
    v.Set(f_TurnSpeed, 0.0f);
    const int32_t kind = v.Get(i_HurtKind);
    // Notes a hit of kind 4 from source 1, unless it broke the guard.
    if (!v.Get(b_GuardBroken) && kind == 4 && v.Get(i_HurtSource) == 1) v.Set(b_WeaponHitTaken, 1);
    // Hits from others do not count. BlockOnHits compares this number with its threshold to decide
    // on a later block.
    if (Fight_Manager_fnb_IsEnemy(FightManager(), v.Get(i_ActorType), v.Object(o_Attacker)))
        v.Set(i_EnemyHitCount, v.Get(i_EnemyHitCount) + 1);
    // This can change the target, so the target is read only afterwards and the reaction is chosen
    // against the new one.
    if (kind == 4 || kind == 6) VeshMan_fnv_TargetAfterHit(soldier);
    OBJ_tdst_GameObject* target = v.Object(o_Target);
    if (target && target == Companion()) AI_EvalFunc_MSGSendId_C(target, msg::kEvent, 334);
    // A time of 0 stands for none noted, so a series of hits keeps the time of its first one.
    if (v.Get(f_LastHitTime) == 0.0f) v.Set(f_LastHitTime, Now());
    int32_t entry = -1;
    VeshMan_fni_GetHurtReaction(soldier, &entry);
    return entry;
}

/// Step 22: the block; answers the block reaction's entry (-1 none).
int32_t Blocked(OBJ_tdst_GameObject* soldier, Vars& v)
{
    const char* const name = "VeshMan_fni_ProcessHurtMessage";
    // The word must be empty and the guard ready before the two questions below: BlockOnHits
    // refuses during an active guard, and BlockOnAttack can answer with b_GuardReady.
    VeshMan_fnv_GuardEvent(soldier, 4);
    v.Set(b_GuardReady, 1);
    ReleaseSlot(soldier, v);
    const float now = Now();
    // Set back by the recovery time, as if the recovery had already passed: at time 50 with 3
    // seconds, the stored time is 47.
    v.Set(f_LastHitTime, now - v.Get(f_HitRecoverTime));
    int32_t entry = -1;
    // A soldier already in its block starts no second one. The entry stays -1, but the bookkeeping
    // below still runs.
    if (v.Get(i_ReactionKind) != 3 && v.Get(i_BehaviorId) != 80)
    {
        OBJ_tdst_GameObject* attacker = v.Object(o_Attacker);
        if (!attacker) Report(name, "AI Error: AI Invalid Attacker");
        OBJ_tdst_GameObject* next = nullptr;
        VeshMan_fno_GetTargetAfterHurt(soldier, &next, attacker);
        // A block changes the target only towards the hero; another candidate is left alone.
        if (next && next != v.Object(o_Target) && next == Hero())
        {
            VeshMan_fnv_SetTarget(soldier, next);
            if (!v.Object(o_Target)) Report(name, "AI Error: Invalid Hurt Message Target");
        }
        // Finds out which rule would have caused the block. A block on attack starts the streak
        // anew, so the increment below leaves it at 1.
        int32_t onAttack = 0, onHits = 0;
        VeshMan_fnb_BlockOnAttack(soldier, &onAttack);
        if (onAttack)
            v.Set(i_BlockStreak, 0);
        else if (VeshMan_fnb_BlockOnHits(soldier, &onHits), onHits)
            v.Set(i_EnemyHitCount, 0);
        const int32_t direction = v.Get(i_HurtDirection);
        VeshMan_fni_GetRegisteredAction(soldier, &entry, direction == 1 ? 59 : direction == 2 ? 58 : 60);
    }
    v.Set(i_BlockStreak, v.Get(i_BlockStreak) + 1);
    v.Set(i_EnemyHitCount, 0);
    const bool enemy = Fight_Manager_fnb_IsEnemy(FightManager(), v.Get(i_ActorType), v.Object(o_Attacker)) != 0;
    // A block against somebody who is no enemy costs only a quarter of the cooldown: at time 20
    // with a cooldown of 4, the stored time is 17 and one second remains.
    v.Set(f_LastBlockTime, enemy ? now : now - 0.75f * v.Get(f_BlockCooldown));
    VeshMan_fnv_ClearHurt(soldier);
    VeshMan_fnv_DueGuardRoll(soldier);
    if (OBJ_tdst_GameObject* target = v.Object(o_Target))
    {
        const MATH_tdst_Vector from = PosOf(soldier), at = PosOf(target);
        const MATH_tdst_Vector d{from.x - at.x, from.y - at.y, from.z - at.z};
        // The vector points from the target to the soldier, and dividing by its length gives the
        // cosine against the sight. The limit 0.707107 is that of 45 degrees, so the turn starts
        // only when the soldier looks almost straight away. The length test avoids a division by
        // zero.
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        const MATH_tdst_Vector sight = v.Get(v_Sight);
        // Its back to the target: it turns towards it over the next frames.
        if (length > 0.0f && (sight.x * d.x + sight.y * d.y + sight.z * d.z) / length > 0.707107f)
            VeshMan_fnv_LookAtPosition(soldier, &at);
    }
    return entry;
}

/// Step 23: the reaction of the entry starts (nothing for -1).
void StartReaction(OBJ_tdst_GameObject* soldier, Vars& v, int32_t entry)
{
    // A hit without a fitting action ends here and leaves the running behavior alone.
    if (entry == -1) return;
    int32_t taken = 0;
    VeshMan_fni_ChangeBehavior(soldier, &taken, entry);
    const int32_t flags = int32_t(uint32_t(entry) & 0xff000000u);
    v.Set(i_ActionEntryFlags, flags);
    // An entry without status flags is reported, yet its action is still requested.
    if (flags == 0) Report("VeshMan_fni_ProcessHurtMessage", "AI Error: Invalid Action Status");
    // When the lowest bit of the next item's key is set, the top bit is added to the request. The
    // action id keeps its low 16 bits either way.
    const bool force = (AI_EvalFunc_ACTGetNextItemKey_C(soldier) & 1) != 0;
    VeshMan_fnv_RequestAction(soldier, (entry & 0xffff) | (force ? kForce : 0));
}
}  // namespace

void VeshMan_fni_ProcessHurtMessage(OBJ_tdst_GameObject* soldier, int32_t* out, const AI_tdst_Message* message)
{
    *out = hurt::kNotTaken;
    Target t(soldier, "VeshMan_fni_ProcessHurtMessage");
    if (!t || !message) return;
    Vars& v = t.V();
    // Works on a copy, because the entry checks may replace the sender while the caller's message
    // must stay as it is.
    AI_tdst_Message m = *message;
    int32_t result = hurt::kNotTaken;
    if (!EntryChecks(soldier, v, m, result))
    {
        *out = result;
        return;
    }
    Prepare(soldier, v, m);
    if (EarlyAnswer(soldier, v, result))
    {
        *out = result;
        return;
    }
    int32_t blocks = 0, entry = -1;
    // Asked exactly once per hurt, since the question itself moves the guard chain count. It comes
    // after Prepare, which has read the fields it judges.
    VeshMan_fnb_ShouldBlockHurt(soldier, &blocks);
    if (blocks)
    {
        entry = Blocked(soldier, v);
        result = hurt::kBlocked;
    }
    else
    {
        result = hurt::kHit;
        MarkGuardBreak(soldier, v);
        // True here means a riposte has answered and the hit goes no further. A broken guard
        // without a riposte continues through damage and reaction with result 3.
        if (v.Get(b_GuardBroken) && GuardBroken(soldier, v, result))
        {
            *out = result;
            return;
        }
        ReleaseSlot(soldier, v);
        // The order matters: a hurt that Freeze has ended must not reach Damage, which would take
        // life or show an effect. Both clear the hurt fields themselves before they answer false.
        if (!Freeze(soldier, v) || !Damage(soldier, v))
        {
            *out = hurt::kNotTaken;
            return;
        }
        int32_t deadly = 0;
        // Asked after the damage, because for a soldier that uses life the answer depends on what
        // is left of it.
        VeshMan_fnb_IsHurtDeadly(soldier, &deadly, v.Get(f_HurtStrength));
        if (deadly)
        {
            DeadlyHit(soldier, v);
            *out = hurt::kHit;
            return;
        }
        entry = SurvivedHit(soldier, v);
    }
    StartReaction(soldier, v, entry);
    // Runs also when no reaction started, so the kind and the broken flag do not reach the next
    // hurt.
    VeshMan_fnv_ClearHurt(soldier);
    *out = result;
}

void VeshMan_fnv_ReadHurtMessage(OBJ_tdst_GameObject* soldier, const AI_tdst_Message* message)
{
    const char* const name = "VeshMan_fnv_ReadHurtMessage";
    Target t(soldier, name);
    if (!t || !message) return;
    Vars& v = t.V();
    OBJ_tdst_GameObject* sender = AI2C_RefToObject(message->ul_Sender);
    // A message from the soldier itself is dropped before a field is written, so the values of the
    // previous hurt remain.
    if (sender == soldier) return;
    const HurtFields f = UnpackHurt(message->l_Int1, message->l_Int2);
    v.Set(i_HurtKind, f.kind);
    v.Set(i_HurtSource, f.source);
    v.Set(i_HurtAttackType, f.attackType);
    v.Set(i_HurtDirection, f.direction);
    v.Set(i_HurtBreak, f.breakLevel);
    v.Set(i_HurtGuardKind, f.guardKind);
    v.Set(i_HurtBreakKind, f.breakKind);
    v.Set(i_HurtExtraFlags, f.extraFlags);
    v.Set(i_AttackerRank, f.rank);
    OBJ_tdst_GameObject* attacker = sender;
    // A hit by the projectile is credited to the companion when there is one; otherwise the
    // projectile itself is the attacker.
    if (sender && HasModel(sender, g_Keys.Model(kProjectile)) && Companion()) attacker = Companion();
    v.Set(o_Attacker, AI_ObjectToValue(attacker));
    const MATH_tdst_Vector at = PosOf(attacker), pos = v.Get(v_Pos);
    v.Set(v_AttackerPos, at);
    MATH_tdst_Vector d{at.x - pos.x, at.y - pos.y, at.z - pos.z};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Next to the attacker the length is close to 0, and the difference is kept unscaled instead
    // of being divided by it.
    if (length > 1e-7f) d = {d.x / length, d.y / length, d.z / length};
    v.Set(v_DirToAttacker, d);
    // A strength that is no number, infinite or negative does no damage.
    float strength = message->f_Float1;
    if (!std::isfinite(strength) || strength < 0.0f)
    {
        Report(name, "AI Error: Invalid hurt strength, taken as 0", soldier);
        strength = 0.0f;
    }
    v.Set(f_HurtStrength, strength);
    if (f.direction == 0)
    {
        Report(name, "AI ERROR: No Direction found in Attack Message");
        // Direction 3 is neither 1 nor 2, so the reaction and block choices take their general
        // action for it.
        v.Set(i_HurtDirection, 3);
    }
    // Attack type 3 keeps its full effect from the hero and the companion. From others, a lower
    // rank than the soldier's makes it type 0, and an equal or higher rank makes it type 6 on a
    // frozen soldier.
    if (f.attackType == 3 && attacker != Hero() && attacker != Companion())
    {
        if (f.rank < v.Get(i_Rank))
            v.Set(i_HurtAttackType, 0);
        else if (v.Get(b_Frozen))
            v.Set(i_HurtAttackType, 6);
    }
}

// Kinds other than 1 and 4 cost no life. An ordinary hit is subtracted and rounded: life 10 and
// strength 3.2 give 6.8, stored as 7. What exceeds the life is lost and does not touch extra life;
// a later hit with a positive strength then removes all extra life at once.
void VeshMan_fnv_ApplyHurtDamage(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_ApplyHurtDamage");
    if (!t) return;
    Vars& v = t.V();
    const int32_t kind = v.Get(i_HurtKind);
    const float strength = v.Get(f_HurtStrength);
    if (kind == 1)
    {
        v.Set(i_Life, 0);
        v.Set(i_ExtraLife, 0);
    }
    else if (kind != 4)
        return;
    else if (v.Get(b_NoLifeLoss) == 0)
    {
        // Reached when b_NoLifeLoss is 0: the hit refills both values to their maximum. A value
        // other than 0 lets the hit cost life.
        v.Set(i_Life, v.Get(i_LifeMax));
        v.Set(i_ExtraLife, v.Get(i_ExtraLifeMax));
    }
    else if (v.Get(i_HurtAttackType) == 3 || strength == kKillingStrength)
    {
        // Attack type 3 and the killing strength skip the subtraction and take the extra life
        // along with the life.
        v.Set(i_Life, 0);
        v.Set(i_ExtraLife, 0);
    }
    else if (v.Get(i_Life) > 0)
        v.Set(i_Life, int32_t(std::nearbyint(std::max(0.0f, float(v.Get(i_Life)) - strength))));
    else if (strength > 0.0f)
        v.Set(i_ExtraLife, 0);
}

void VeshMan_fnb_IsHurtDeadly(OBJ_tdst_GameObject* soldier, int32_t* out, float strength)
{
    *out = 0;
    Target t(soldier, "VeshMan_fnb_IsHurtDeadly");
    if (!t) return;
    const Vars& v = t.V();
    // With life in use, a remaining life of 0 decides. Without it, only the exact killing strength
    // kills, and only when the guard is not ready.
    if (v.Get(b_UsesLife))
    {
        int32_t life = 0;
        VeshMan_fni_GetLife(soldier, &life);
        *out = life == 0;
    }
    else
        *out = strength == kKillingStrength && v.Get(b_GuardReady) == 0;
}

void VeshMan_fno_GetTargetAfterHurt(OBJ_tdst_GameObject* soldier, OBJ_tdst_GameObject** out,
                                    OBJ_tdst_GameObject* attacker)
{
    *out = nullptr;
    Target t(soldier, "VeshMan_fno_GetTargetAfterHurt");
    if (!t) return;
    const Vars& v = t.V();
    OBJ_tdst_GameObject* target = v.Object(o_Target);
    *out = target;
    // Without an attacker, or when it is the target already, the answer stays the current target.
    if (!attacker || attacker == target) return;
    OBJ_tdst_GameObject* fm = FightManager();
    const int32_t team = v.Get(i_ActorType);
    OBJ_tdst_GameObject* kept = nullptr;
    // The attacker itself is considered first and the owner of a projectile second. If neither is
    // an enemy, the current target stays; otherwise the manager chooses between the two.
    if (Fight_Manager_fnb_IsEnemy(fm, team, attacker))
        kept = attacker;
    else if (OBJ_tdst_GameObject* owner = Fight_Manager_fno_GetProjectileOwner(fm, attacker);
             owner && Fight_Manager_fnb_IsEnemy(fm, team, owner))
        kept = owner;
    if (kept) *out = Fight_Manager_fno_ChooseTarget(fm, target, kept);
}

void VeshMan_fnv_MakeAttackerOrder(OBJ_tdst_GameObject* soldier, AI_tdst_Message* out, const AI_tdst_Message* message)
{
    *out = AI_tdst_Message{};
    Target t(soldier, "VeshMan_fnv_MakeAttackerOrder");
    if (!t || !message) return;
    const Vars& v = t.V();
    OBJ_tdst_GameObject* hero = Hero();
    OBJ_tdst_GameObject* sender = AI2C_RefToObject(message->ul_Sender);
    const bool projectile = sender && HasModel(sender, g_Keys.Model(kProjectile));
    OBJ_tdst_GameObject* fm = FightManager();
    OBJ_tdst_GameObject* about = nullptr;
    // With this option the hero is named no matter who sent the message, unless he is the target
    // already.
    if (v.Get(i_CombatOptions2) & 0x800)
        about = v.Object(o_Target) == hero ? nullptr : hero;
    else if (v.Object(o_Target))
        about = projectile ? Fight_Manager_fno_ChooseTarget(fm, hero, Companion()) : hero;
    else if (sender && sender == hero)
        about = hero;
    else if (projectile)
        about = Fight_Manager_fno_ChooseTarget(fm, hero, Companion());
    // With nobody to name, the output keeps its zeroed id, which Prepare takes as no order.
    if (about) Fight_Manager_fnv_MakeOrderKind3(fm, out, about);
}

void VeshMan_fnv_TargetAfterHit(OBJ_tdst_GameObject* soldier)
{
    const char* const name = "VeshMan_fnv_TargetAfterHit";
    Target t(soldier, name);
    if (!t) return;
    Vars& v = t.V();
    OBJ_tdst_GameObject* attacker = v.Object(o_Attacker);
    OBJ_tdst_GameObject* target = v.Object(o_Target);
    if (!attacker || attacker == target)
    {
        if (!target) Report(name, "AI Error: Cannot have a hurt without any target");
        return;
    }
    // During a reaction the target stays as it is. The hurt fields are cleared for the passive
    // attacker model and for attackers other than the hero.
    if (v.Get(i_ReactionKind) != 0)
    {
        if (HasModel(attacker, g_Keys.Model(kPassiveAttacker)))
            VeshMan_fnv_ClearHurt(soldier);
        else if (attacker != Hero())
        {
            VeshMan_fnv_ClearHurt(soldier);
            if (!target) Report(name, "AI Error: Cannot have a hurt without any target");
        }
        return;
    }
    OBJ_tdst_GameObject* next = nullptr;
    VeshMan_fno_GetTargetAfterHurt(soldier, &next, attacker);
    if (next && next != target)
    {
        // The new target is stored and marked as unsettled before the order is posted and
        // processed, and SetTarget then completes the change.
        v.Set(o_NewTarget, AI_ObjectToValue(next));
        v.Set(b_TargetSettled, 0);
        AI_tdst_Message order{};
        Fight_Manager_fnv_MakeOrderKind2(FightManager(), &order, next);
        VeshMan_fnv_PostCombatOrder(soldier, &order);
        VeshMan_fnv_ProcessCombatOrders(soldier, 0, 0);
        VeshMan_fnv_SetTarget(soldier, next);
    }
    else if (!target)
        VeshMan_fnv_SetTarget(soldier, Hero());
}

// Resets the two values that must not outlive one hurt. Strength, direction and the other fields
// stay until the next message is read.
void VeshMan_fnv_ClearHurt(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_ClearHurt");
    if (!t) return;
    t.V().Set(i_HurtKind, 0);
    t.V().Set(b_GuardBroken, 0);
}

// ---------------------------------------------------------------- freezes

void VeshMan_fnv_Freeze(OBJ_tdst_GameObject* soldier, float duration)
{
    Target t(soldier, "VeshMan_fnv_Freeze");
    if (!t) return;
    Vars& v = t.V();
    OfferRewindUnlessSuspended("VeshMan_fnv_Freeze", 0.5f);
    v.Set(b_Frozen, 1);
    // Earlier time steps are dropped first, then a long pulse and a short closing one are pushed.
    // A freeze of 3 seconds gives a pulse of 2.8, and one below 0.2 seconds gives 0 instead of a
    // negative time.
    VeshMan_fnv_ResetTimeFactor(soldier);
    VeshMan_fnv_PushTimePulse(soldier, std::max(0.0f, duration - 0.2f), 0.1f);
    VeshMan_fnv_PushTimePulse(soldier, 0.1f, 0.1f);
    if (v.Get(b_FreezeEffect)) AI_EvalFunc_MDF28Request_C(v.Object(o_HeadBone), 0, 1);
}

void VeshMan_fnv_CheckSuspendFreeze(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_CheckSuspendFreeze");
    if (!t || !Suspended()) return;
    const Vars& v = t.V();
    const MATH_tdst_Vector pos = v.Get(v_Pos);
    // Only during a suspended fight: near the suspend point the soldier freezes, except class 4,
    // and a frozen soldier away from it is released.
    if (Fight_Manager_fnb_IsNearSuspendPoint(FightManager(), pos))
    {
        if (!v.Get(b_Frozen) && v.Get(i_SoldierClass) != 4) VeshMan_fnv_FreezeOnSuspend(soldier);
    }
    else if (v.Get(b_Frozen))
        VeshMan_fnv_UnfreezeOnResume(soldier);
}

void VeshMan_fnv_FreezeOnSuspend(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_FreezeOnSuspend");
    if (!t) return;
    Vars& v = t.V();
    VeshMan_fnv_ClearHitList(soldier);
    VeshMan_fnv_ClearWeaponsActive(soldier);
    VeshMan_fnv_ResetTimeFactor(soldier);
    VeshMan_fnv_PushTimePulse(soldier, kEndless, 0.1f);
    VeshMan_fnv_PushTimePulse(soldier, 0.1f, 0.1f);
    // The time pulses apply to each soldier that comes here. The modifier and the frozen flag
    // follow only with the freeze effect, so a soldier without it stays unmarked.
    if (!v.Get(b_FreezeEffect) || v.Get(b_Frozen)) return;
    OBJ_tdst_GameObject* head = v.Object(o_HeadBone);
    VeshMan_fnv_SetDesintegrationTiming(soldier, head, kEndless);
    AI_EvalFunc_MDF28Request_C(head, 0, 1);
    v.Set(b_Frozen, 1);
}

void VeshMan_fnv_UnfreezeOnResume(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_UnfreezeOnResume");
    if (!t) return;
    Vars& v = t.V();
    VeshMan_fnv_ResetTimeFactor(soldier);
    // Without the freeze effect only the time factor is reset, and b_Frozen keeps its value.
    if (!v.Get(b_FreezeEffect)) return;
    v.Set(b_Frozen, 0);
    OBJ_tdst_GameObject* head = v.Object(o_HeadBone);
    VeshMan_fnv_ResetDesintegrationTiming(soldier, head);
    AI_EvalFunc_MDF28Request_C(head, 0, 4);
}

// Only a soldier whose head bone carries the desintegration modifier leaves
// its suspension here (its time steps and the head bone's timing reset); any
// other waits for its own time-step walk once the fight runs again.
void VeshMan_fnv_ResumeAfterSuspension(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_ResumeAfterSuspension");
    if (t && t.V().Get(b_HasDesintegration)) VeshMan_fnv_UnfreezeOnResume(soldier);
}

void VeshMan_fnv_FallOutDeath(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_FallOutDeath");
    if (!t) return;
    Vars& v = t.V();
    // Does not pass through the hurt handling, so no guard or reaction can stop this death. Both
    // life values are zeroed before it starts.
    v.Set(i_ExtraLife, 0);
    v.Set(i_Life, 0);
    v.Set(f_AltDeath, 0.0f);
    OfferRewindUnlessSuspended("VeshMan_fnv_FallOutDeath", 0.3f);
    DieOfHurt(soldier, v);
    VeshMan_fnv_StartDeath(soldier, 0);
}

// ---------------------------------------------------------------- setters

void VeshMan_fnv_SetTurnTime(OBJ_tdst_GameObject* soldier, float seconds)
{
    Target t(soldier, "VeshMan_fnv_SetTurnTime");
    if (t) t.V().Set(f_TurnTime, seconds);
}

void VeshMan_fnv_SetTurnSpeed(OBJ_tdst_GameObject* soldier, float speed)
{
    Target t(soldier, "VeshMan_fnv_SetTurnSpeed");
    if (t) t.V().Set(f_TurnSpeed, speed);
}

// Sets the same flag that SurvivedHit sets for a hit of kind 4 from source 1, here without any
// hurt being handled.
void VeshMan_fnv_MarkWeaponHitTaken(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_MarkWeaponHitTaken");
    if (t) t.V().Set(b_WeaponHitTaken, 1);
}
