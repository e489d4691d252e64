// The soldier's decision tracks (slot 2), every frame: the fight track while
// it has a target to attack, the approach track while it moves to a
// destination or has no target, the formation track while it waits in a
// layout position. Each executes combat orders, walks its path, looks for a
// layout target, posts orders to itself and turns the next-action choice
// into behaviour changes through the entry-flag rules.

#include "scripts/encounters/spawners/SpawnerProcs.h"
#include "scripts/enemies/soldier/VeshManDecide.h"

#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmodifier.h"
#include "scripts/enemies/layouts/LayoutProcs.h"
#include "scripts/enemies/soldier/VeshManCommon.h"
#include "scripts/enemies/soldier/VeshManProcs.h"
#include "scripts/enemies/soldier/VeshManVector.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/encounters/managers/FightManagerProcs.h"

using namespace enemy;
using namespace enemy::soldier;

namespace enemy::soldier
{
// Runs one decision for a soldier: each track first applies or posts combat orders and moves along
// the path, and only when no step has ended the run does it choose an entry and hand it to
// ApplyEntryRules. Those rules compare the entry with the flags the last ChangeTo stored, so the
// two functions depend on each other across frames. Step helpers such as Walk or KeepTarget return
// true when they have used up the run, and the caller then returns. Many steps wait for an idle
// fight manager; while it is busy they are passed over and tried again on a later run.
bool ManagerIdle()
{
    int32_t idle = 0;
    Fight_Manager_fnb_IsIdle(FightManager(), &idle);
    return idle != 0;
}

void SetTrack(int32_t slot, uint32_t key)
{
    // A key that yields no function leaves the slot as it is, because the change is skipped on
    // null.
    if (AI_tdst_Function* f = SoldierFunction(key)) AI_EvalFunc_AITrackChange_C(slot, f);
}

void OrderStep(OBJ_tdst_GameObject* self, int32_t keep, int32_t prefer)
{
    // Processing has to come first, so that the apply step acts on the orders as processing left
    // them; keep and prefer matter only to the processing.
    VeshMan_fnv_ProcessCombatOrders(self, keep, prefer);
    VeshMan_fnv_ApplyCombatOrder(self);
}

void PostOrder(OBJ_tdst_GameObject* self, int32_t kind, OBJ_tdst_GameObject* actor)
{
    AI_tdst_Message order{};
    // Only 2 selects the attack order; any other kind, not just 3, builds the waiting one.
    if (kind == 2) Fight_Manager_fnv_MakeOrderKind2(FightManager(), &order, actor);
    else Fight_Manager_fnv_MakeOrderKind3(FightManager(), &order, actor);
    VeshMan_fnv_PostCombatOrder(self, &order);
    OrderStep(self, 0, 0);
}

// The entry packs an action number in its low 16 bits and the entry flags in its top byte:
// 0x04000010 stores the flags 0x04000000 and requests action 16.
void ChangeTo(OBJ_tdst_GameObject* self, Vars& v, int32_t entry, bool force)
{
    int32_t taken = 0;
    VeshMan_fni_ChangeBehavior(self, &taken, entry);
    v.Set(i_ActionEntryFlags, int32_t(uint32_t(entry) & 0xff000000u));
    // The top bit marks the request as forced; it can't collide with the action number, which is
    // masked to 16 bits.
    VeshMan_fnv_RequestAction(self, (entry & 0xffff) | (force ? int32_t(0x80000000u) : 0));
}

// The flags are tested in the order 0x02000000, 0x04000000, 0x08000000, and only the first match
// counts. With none of them set, a valid entry is taken at once, whatever blend and b_TrackDone
// say. With one set, the change also needs b_TrackDone, a blend other than 20 and an entry other
// than -1.
void ApplyEntryRules(OBJ_tdst_GameObject* self, Vars& v, int32_t entry, int32_t blend, Chooser chooser)
{
    const int32_t flags = v.Get(i_ActionEntryFlags);
    // This decides the 0x04000000 case below: a blend of 2 may cut into an action still playing,
    // while a 5 has to wait until it has ended.
    const bool ended = AI_EvalFunc_ACTGetStateBit_C(self) != 0;
    bool allowed = true;
    if (flags & 0x02000000)
    {
        // A keep value of 20 becomes 5 once the action has ended, so this kind of entry can still
        // be left; before the end the run stops with nothing changed.
        if (blend == 20)
        {
            blend = 5;
            if (!ended) return;
        }
        else
        {
            // Any other value may break in, so b_TrackDone is raised here to pass the test further
            // down without waiting for the track itself.
            v.Set(b_TrackDone, 1);
            VeshMan_fnv_CancelTwoPositions(self);
        }
    }
    else if (flags & 0x04000000)
        allowed = ended || blend < 3;
    else if (flags & 0x08000000)
    {
        // This kind gives way only to a different entry, and b_TrackDone is raised only when such
        // a change is really due.
        allowed = entry != v.Get(i_Behavior);
        if (allowed && blend != 20) v.Set(b_TrackDone, 1);
    }
    else
    {
        if (entry != -1) return ChangeTo(self, v, entry, false);
        if (Now() - v.Get(f_ErrorRepeatTime) >= 0.5f)
        {
            v.Set(f_ErrorRepeatTime, Now());
            Report("VeshMan decision", "AI Error: No entry to apply");
        }
        return;
    }
    const int32_t current = v.Get(i_Behavior);
    if (entry == -1 || blend == 20 || !allowed || !v.Get(b_TrackDone)) return;
    // Choosing the current entry again restarts it only if it carries 0x02000000 or 0x04000000;
    // otherwise it simply plays on.
    if (entry == current && !(uint32_t(entry) & 0x06000000u)) return;
    // The hit list empties as the behaviour changes, not on every frame the
    // change would be allowed: an attack still playing hurts each actor once.
    if (!(flags & 0x02000000) && (flags & 0x04000000)) VeshMan_fnv_ClearHitList(self);
    if (chooser == Chooser::Fight) VeshMan_fni_FindAttackWithTarget(self, entry & 0xffff);
    else VeshMan_fni_FindAttackNotWanted(self, entry & 0xffff);
    // Force is asked for only when the same entry is started again and bit 0 of the next item key
    // is set; a different entry goes in unforced.
    ChangeTo(self, v, entry, entry == current && (AI_EvalFunc_ACTGetNextItemKey_C(self) & 1));
}
}  // namespace enemy::soldier

namespace
{
bool Ask(void (*proc)(OBJ_tdst_GameObject*, int32_t*), OBJ_tdst_GameObject* self)
{
    // Starting from 0 means that a proc which writes no answer counts as a no.
    int32_t out = 0;
    proc(self, &out);
    return out != 0;
}

bool CloseIn(OBJ_tdst_GameObject* self, OBJ_tdst_GameObject* actor, int32_t ring)
{
    // The ring is the soldier's own layout index in the fight and formation tracks, but the slot
    // ring read from the manager in the approach track.
    int32_t out = 0;
    VeshMan_fnb_IsCloseIn(self, &out, actor, ring);
    return out != 0;
}

/// The guards every decision track starts with: false ends the run.
bool MayDecide(OBJ_tdst_GameObject* self, const Vars& v, const char* caller)
{
    // Fields are read here, so the tracks test Valid before they call this. An activity state
    // other than 2 stops even the walking, since this guard comes before it.
    return !CinematicOn(caller) && !Ask(VeshMan_fnb_IsLifeZero, self) && v.Get(i_ActivityState) == 2;
}

/// The layout-target search (half-angle given): the found target or null.
OBJ_tdst_GameObject* SearchLayoutTarget(OBJ_tdst_GameObject* self, const Vars& v, float halfAngle)
{
    MATH_tdst_Vector probe = kZero;
    VeshMan_fnv_GetProbeVector(self, &probe);
    int32_t mask = 0;
    VeshMan_fni_GetDecisionMask(self, &mask);
    // The zone's floor and ceiling are stored relative to the net node's height: with the node at
    // z = 10, a floor of -1 and a ceiling of 3 search from 9 to 13.
    const float base = PosOf(v.Object(o_NetNode)).z;
    OBJ_tdst_GameObject* found = nullptr;
    Fight_Manager_fno_FindLayoutTarget(FightManager(), &found, v.Get(i_ActorType), self, v.Get(v_Pos), probe,
                                       halfAngle, base + v.Get(f_ZoneFloor), base + v.Get(f_ZoneCeiling), mask);
    return found;
}

int32_t Blend(OBJ_tdst_GameObject* self, int32_t entry)
{
    // The start value 20 means keep, so an entry without a written transition isn't treated as a
    // wanted change.
    int32_t blend = 20;
    VeshMan_fni_GetTransitionBlend(self, &blend, entry);
    return blend;
}

// ------------------------------------------------ fight track

/// Step 8: the target given up and, with an idle manager, a manager order.
void GiveUpTarget(OBJ_tdst_GameObject* self, const Vars& v)
{
    // The slots are released before the target is set to null, because the test needs the old
    // target.
    if (v.Object(o_Target)) Fight_Manager_fnv_ReleaseAttackSlots(FightManager(), self);
    VeshMan_fnv_SetTarget(self, nullptr);
    // With a busy manager the soldier is left without a target; the fight track then comes back
    // here on its next run and tries for an order again.
    if (!ManagerIdle()) return;
    AI_tdst_Message order{};
    VeshMan_fnv_MakeManagerOrder(self, &order, 0);
    VeshMan_fnv_PostCombatOrder(self, &order);
    OrderStep(self, 0, 0);
}

/// Step 3 for a dead target; true when the run ends.
bool TargetDied(OBJ_tdst_GameObject* self, Vars& v)
{
    VeshMan_fnv_SetTarget(self, nullptr);
    v.Set(v_TargetCell, kZero);
    v.Set(v_TargetCellPrev, kZero);
    if (AI_EvalFunc_MDF28GetParam_C(v.Object(o_HeadBone), 0, 12) != 0.0f)
        Report("VeshMan_Trk_FightDecision", "AI Error: target lost while desintegrating");
    // Pi as the half-angle searches the full circle, where the approach track looks only 45
    // degrees to each side.
    OBJ_tdst_GameObject* found = SearchLayoutTarget(self, v, 3.141593f);
    v.Set(o_NewTarget, RefOf(found));
    if (found)
    {
        SetTrack(4, kEngageFightKey);
        return true;
    }
    int32_t roll = 0;
    VeshMan_fnb_RollAction41(self, &roll, AI_EvalFunc_MATHRandFloat_C(0.0f, 100.0f));
    // A won roll ends the run whether or not action 41 has an entry, so giving up the target waits
    // for a later run.
    if (roll)
    {
        int32_t entry = -1;
        VeshMan_fni_GetAction41(self, &entry);
        if (entry == -1) Report("VeshMan_Trk_FightDecision", "AI Error: Action 41 not registered");
        else ChangeTo(self, v, entry, false);
        return true;
    }
    if (ManagerIdle()) GiveUpTarget(self, v);
    return true;
}

/// Step 4: an unreachable target far off gets an attack order; true when the run ends.
bool OrderTowardsTarget(OBJ_tdst_GameObject* self, Vars& v, OBJ_tdst_GameObject* target)
{
    VeshMan_fnv_UpdateDestination(self);
    int32_t reach = 0;
    VeshMan_fnb_CanReachTarget(self, &reach, 0);
    if (reach) return false;
    const MATH_tdst_Vector to = v.Get(v_ToTarget);
    VeshMan_fnv_ResetTargetHistory(self, &to);
    if (Ask(VeshMan_fnb_IsInHoldZone, self)) return false;
    int32_t attack = 0, blocked = 0;
    VeshMan_fnb_IsAttackAction(self, &attack, v.Get(i_Behavior) & 0xffff);
    // An attack that is still playing isn't interrupted by a new order.
    if (attack && AI_EvalFunc_ACTGetStateBit_C(self) == 0) return false;
    // A soldier with a layout position is sent after its target from beyond 6, one without (-1)
    // only from beyond 10. At a distance of 7 with the cell free and the soldier close in, the
    // first gets the order and the second doesn't.
    const float limit = v.Get(i_LayoutIndex) != -1 ? 6.0f : 10.0f;
    Fight_Manager_fnb_IsTargetCellBlocked(FightManager(), &blocked, target);
    if (v.Get(f_TargetDist) <= limit && !blocked && CloseIn(self, target, v.Get(i_LayoutIndex))) return false;
    // The bit is set before the post, because PostOrder already processes and applies the order
    // within the call.
    v.Set(i_StateFlags, v.Get(i_StateFlags) | 0x40);
    PostOrder(self, 2, target);
    return true;
}

void NoteTarget(const Vars& v)
{
    OBJ_tdst_GameObject* target = v.Object(o_Target);
    OBJ_tdst_GameObject* spawner = v.Object(o_Spawner);
    if (spawner && !Spawner_fnb_IsAlerted(spawner))
    {
        // Only the object behind reference 1 alerts the spawner. Once the spawner answers as
        // alerted this whole block is skipped, so the hero hit is no longer noted either.
        if (target && target == AI2C_RefToObject(1)) Spawner_fnv_SetAlerted(spawner, 1);
        Fight_Manager_fnv_NoteHeroHit(FightManager(), target);
    }
    if (target) Fight_Manager_fnv_CountHit(FightManager(), target);
}

void LookAlongPath(OBJ_tdst_GameObject* self, const Vars& v)
{
    const int32_t index = v.Get(i_PathIndex);
    // An index outside the path array means there is no current point, and the look position is
    // left alone.
    if (index < 0 || index >= int32_t(av_Path.count)) return;
    const MATH_tdst_Vector point = v.Get(av_Path, index);
    VeshMan_fnv_LookAtPosition(self, &point);
}
}  // namespace

int VeshMan_Trk_FightDecision()
{
    Vars v = CurrentVars();
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    if (!v.Valid() || !MayDecide(self, v, "VeshMan_Trk_FightDecision")) return AI_Cl_CompiledDone;
    // A waiting order outranks everything else in this track: it is applied before the soldier
    // walks or looks at its target.
    if (Ask(VeshMan_fnb_HasNextOrderOut, self))
    {
        VeshMan_fnv_ClearHitList(self);
        VeshMan_fnv_ApplyCombatOrder(self);
        return AI_Cl_CompiledDone;
    }
    VeshMan_fnv_FollowPath(self);
    const int32_t state = v.Get(i_StateFlags);
    // Both groups must have a bit set: 0x104 empties the list, while 0x100 or 0x004 alone doesn't.
    if ((state & 0x1c) && (state & 0xf00)) VeshMan_fnv_ClearHitList(self);
    OBJ_tdst_GameObject* target = v.Object(o_Target);
    if (!target)
    {
        GiveUpTarget(self, v);
        return AI_Cl_CompiledDone;
    }
    // The target's life isn't checked while the soldier is on a net link or recalled, so the
    // target is kept until both flags are clear.
    if (!v.Get(b_OnNetLink) && !v.Get(b_Recalled) && Fight_Manager_fni_GetActorTotalLife(FightManager(), target) == 0)
    {
        TargetDied(self, v);
        return AI_Cl_CompiledDone;
    }
    if (OrderTowardsTarget(self, v, target)) return AI_Cl_CompiledDone;
    NoteTarget(v);
    int32_t entry = -1;
    VeshMan_fni_GetBestAction(self, &entry);
    // An entry of -1 needs no check here, since the rules never apply it.
    ApplyEntryRules(self, v, entry, Blend(self, entry), Chooser::Fight);
    // The target is read afresh, because the calls above may have changed it since the local copy
    // was taken.
    if (v.Get(b_ContactSuspended) || !v.Object(o_Target)) LookAlongPath(self, v);
    return AI_Cl_CompiledDone;
}

namespace
{
/// The best position (by o_NetNode) and a path to it.
void PathToBest(OBJ_tdst_GameObject* self, const Vars& v)
{
    MATH_tdst_Vector best = kZero;
    VeshMan_fnv_GetBestTargetPosition(self, &best, v.Object(o_NetNode));
    VeshMan_fnv_ComputePath(self, &best);
}

bool AtDestination(OBJ_tdst_GameObject* self)
{
    return Ask(VeshMan_fnb_IsAtDestination, self);
}

// ------------------------------------------------ approach track

/// Step 1; true when the run ends.
bool Walk(OBJ_tdst_GameObject* self, const Vars& v)
{
    // With an order waiting and the manager idle the walk is left out, and the run goes on with
    // the search.
    if (Ask(VeshMan_fnb_HasNextOrderOut, self) && ManagerIdle()) return false;
    VeshMan_fnv_FollowPath(self);
    if (AtDestination(self))
    {
        if (!ManagerIdle()) return false;
        OrderStep(self, 1, 1);
        return true;
    }
    // A missing path point is made good by a new path to the same destination; FollowPath has
    // already run, so the walk resumes on the next run.
    if (!Ask(VeshMan_fnb_PathPointReady, self) && ManagerIdle())
    {
        const MATH_tdst_Vector destination = v.Get(v_Destination);
        VeshMan_fnv_ComputePath(self, &destination);
    }
    return false;
}

/// Whether the approach keeps from searching a target.
bool SearchHeld(OBJ_tdst_GameObject* self, const Vars& v)
{
    // The last condition makes option bit 0x10 hold the search back until the soldier has been
    // hurt.
    return v.Object(o_Target) || !Ask(VeshMan_fnb_NetLinkAllowsAction, self) || v.Get(b_Recalled) ||
           Ask(VeshMan_fnb_IsSpawnLinkOpen, self) || ((v.Get(i_CombatOptions2) & 0x10) && !v.Get(b_WasHurt));
}

// None goes on with the usual checks, CloseIn asks for the close-in step even during action 51,
// and Ended stops the run because the search has already dealt with it.
enum class Found
{
    None,
    CloseIn,
    Ended,
};

/// Step 2: the layout-target search.
Found Search(OBJ_tdst_GameObject* self, Vars& v)
{
    if (SearchHeld(self, v))
    {
        if (v.Object(o_Target)) v.Set(b_TargetSearchDone, 1);
        return Found::None;
    }
    const int32_t behaviour = v.Get(i_BehaviorId);
    if (behaviour == 13 || behaviour == 14) return Found::None;
    v.Set(v_TargetCell, kZero);
    v.Set(v_TargetCellPrev, kZero);
    v.Set(b_TargetSearchDone, 1);
    OBJ_tdst_GameObject* found = SearchLayoutTarget(self, v, 0.785398f);
    if (!found) return Found::None;
    // This must be read before o_NewTarget is overwritten: only a first find goes on to the roll
    // below, while a later one just refreshes the candidate.
    const bool had = v.Object(o_NewTarget) != nullptr;
    v.Set(o_NewTarget, RefOf(found));
    if (had) return Found::None;
    int32_t far = 0;
    VeshMan_fnb_FarFromTarget(self, &far, AI_EvalFunc_MATHRandFloat_C(1.0f, 100.0f));
    if (!far) return Found::CloseIn;
    int32_t entry = -1;
    VeshMan_fni_GetAction51(self, &entry);
    VeshMan_fni_FindAttackNotWanted(self, 51);
    // The run ends even without an entry for 51; later runs reach the close-in step through
    // o_NewTarget once that action is over.
    if (entry != -1) ChangeTo(self, v, entry, false);
    return Found::Ended;
}

/// Step 3: a slot at the new target and, close in, an attack order; true when the run ends.
bool CloseInOnNewTarget(OBJ_tdst_GameObject* self, Vars& v)
{
    OBJ_tdst_GameObject* target = v.Object(o_NewTarget);
    if (!target) return false;
    v.Set(b_OnNetLink, 0);
    MatrixLayout(FightManager(), target, self, 63);
    int32_t ring = -1;
    // The ring query names no soldier, so it relies on the layout call just before it.
    Fight_Manager_fni_GetSlotRing(FightManager(), &ring);
    if (!CloseIn(self, target, ring) || !ManagerIdle()) return false;
    PostOrder(self, 2, target);
    return true;
}

void LookAhead(OBJ_tdst_GameObject* self, const Vars& v)
{
    // The look point is the current path point if there is one, else the destination, else the net
    // node; a zero destination counts as unset.
    MATH_tdst_Vector at = v.Get(v_Destination);
    const int32_t index = v.Get(i_PathIndex);
    if (index >= 0 && index < int32_t(av_Path.count)) at = v.Get(av_Path, index);
    else if (IsZero(at)) at = PosOf(v.Object(o_NetNode));
    VeshMan_fnv_LookAtPosition(self, &at);
}
}  // namespace

int VeshMan_Trk_ApproachDecision()
{
    Vars v = CurrentVars();
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    if (!v.Valid() || !MayDecide(self, v, "VeshMan_Trk_ApproachDecision")) return AI_Cl_CompiledDone;
    if (Walk(self, v)) return AI_Cl_CompiledDone;
    const Found found = Search(self, v);
    if (found == Found::Ended) return AI_Cl_CompiledDone;
    int32_t in51 = 0;
    VeshMan_fnb_InAction51(self, &in51);
    // A candidate from an earlier run has to wait until action 51 is over, so that an attack order
    // doesn't cut the action short.
    if ((found == Found::CloseIn || (v.Object(o_NewTarget) && !in51)) && CloseInOnNewTarget(self, v))
        return AI_Cl_CompiledDone;
    if (!Ask(VeshMan_fnb_CanEngageNow, self) || !ManagerIdle())
    {
        int32_t entry = -1;
        VeshMan_fni_GetNextAction(self, &entry, v.Get(i_Behavior));
        ApplyEntryRules(self, v, entry, Blend(self, entry), Chooser::Other);
        LookAhead(self, v);
        return AI_Cl_CompiledDone;
    }
    PostOrder(self, 3, v.Object(o_Target));
    return AI_Cl_CompiledDone;
}

namespace
{
// ------------------------------------------------ formation track

/// Step 4; true when the run ends.
bool KeepTarget(OBJ_tdst_GameObject* self, Vars& v)
{
    if (!CloseIn(self, v.Object(o_Target), v.Get(i_LayoutIndex)))
    {
        // Away from its position the soldier ends the run only if it can't engage now and the
        // manager is idle; otherwise the later steps still get their turn.
        if (Ask(VeshMan_fnb_CanEngageNow, self) || !ManagerIdle()) return false;
        OrderStep(self, 1, 1);
        return true;
    }
    if (Ask(VeshMan_fnb_IsTargetAlive, self)) return false;
    int32_t taken = 0;
    // The replacement is looked for even with a busy manager, but its result is used only when the
    // manager is idle.
    VeshMan_fnb_TakeNearestTarget(self, &taken, v.Object(o_Target));
    if (!ManagerIdle()) return false;
    if (!taken)
    {
        OrderStep(self, 1, 0);
        return true;
    }
    VeshMan_fnv_SetTarget(self, v.Object(o_NewTarget));
    // The candidate has just become the target, so it is cleared here to keep it from being taken
    // for a pending one.
    v.Set(o_NewTarget, 0u);
    PathToBest(self, v);
    VeshMan_fnv_FollowPath(self);
    return false;
}

/// Step 5; true when the run ends.
bool HoldOrMove(OBJ_tdst_GameObject* self, Vars& v)
{
    VeshMan_fnv_UpdateDestination(self);
    if (Ask(VeshMan_fnb_IsInHoldZone, self))
    {
        if (!ManagerIdle()) return false;
        AI_tdst_Message order{};
        Fight_Manager_fnv_MakeOrderKind3(FightManager(), &order, v.Object(o_Target));
        VeshMan_fnv_PostCombatOrder(self, &order);
        // PostOrder doesn't fit here because it ends in an order step of (0, 0), while this order
        // needs prefer set to 1.
        OrderStep(self, 0, 1);
        return true;
    }
    if (Ask(VeshMan_fnb_PathPointReady, self) && !AtDestination(self)) return false;
    // At this point the path has run out or the destination is reached. A soldier that has arrived
    // or is close in gets a path to the best position; any other has its orders processed again.
    if (AtDestination(self) || CloseIn(self, v.Object(o_Target), v.Get(i_LayoutIndex)))
    {
        if (ManagerIdle()) PathToBest(self, v);
        return false;
    }
    if (!ManagerIdle()) return false;
    OrderStep(self, 1, 0);
    return true;
}
}  // namespace

int VeshMan_Trk_FormationDecision()
{
    Vars v = CurrentVars();
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    if (!v.Valid() || !MayDecide(self, v, "VeshMan_Trk_FormationDecision")) return AI_Cl_CompiledDone;
    // Counting comes before the order check, so runs that end early are counted too.
    if (OBJ_tdst_GameObject* target = v.Object(o_Target)) Fight_Manager_fnv_CountHit(FightManager(), target);
    // Unlike in the fight track, a waiting order is applied only when the manager is idle; until
    // then the soldier walks on.
    if (Ask(VeshMan_fnb_HasNextOrderOut, self) && ManagerIdle())
    {
        VeshMan_fnv_ApplyCombatOrder(self);
        return AI_Cl_CompiledDone;
    }
    VeshMan_fnv_FollowPath(self);
    if (KeepTarget(self, v) || HoldOrMove(self, v)) return AI_Cl_CompiledDone;
    // The mask joins the three flags that ApplyEntryRules tests. When none is set, the next action
    // is chosen as if entry 1 were the current one.
    const bool flagged = v.Get(i_ActionEntryFlags) & 0x0e000000;
    int32_t entry = -1;
    VeshMan_fni_GetNextAction(self, &entry, flagged ? v.Get(i_Behavior) : 1);
    ApplyEntryRules(self, v, entry, Blend(self, entry), Chooser::Other);
    // Only a soldier that isn't under way is turned here, to its placement point first and else to
    // the target's position; if both are zero, nothing changes.
    if (v.Get(i_PathIndex) == -1 || AtDestination(self))
    {
        const MATH_tdst_Vector place = v.Get(v_PlacementPoint), target = v.Get(v_TargetPos);
        if (!IsZero(place)) VeshMan_fnv_LookAtPosition(self, &place);
        else if (!IsZero(target)) VeshMan_fnv_LookAtPosition(self, &target);
    }
    return AI_Cl_CompiledDone;
}
