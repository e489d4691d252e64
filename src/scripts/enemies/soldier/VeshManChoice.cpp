// The soldier's next action outside the combat modes (asked by its
// behaviour tracks when a behaviour ends on its way): an action that must
// run to its end, the fall moves, an occasional action 50, a teleport when
// it is far from where it must be, an idle while something holds it back,
// else the move toward the first point of its path; and the small
// predicates the choosers share (reach, hold zone, engagement, teleport,
// link waits, arrival).

#include "scripts/encounters/spawners/SpawnerProcs.h"
#include "scripts/enemies/soldier/VeshManProcs.h"

#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFtime.h"
#include "scripts/enemies/layouts/LayoutProcs.h"
#include "scripts/enemies/soldier/VeshManCells.h"
#include "scripts/enemies/soldier/VeshManCommon.h"
#include "scripts/enemies/soldier/VeshManVector.h"
#include "scripts/encounters/EncounterAliases.h"

using namespace enemy;
using namespace enemy::soldier;

namespace
{
// kForce is the top bit, or-ed onto the entry of action 19 when the move chooser picks it. An
// entry of -1 already has every bit set, so it still reads as -1 afterwards.
constexpr int32_t kForce = int32_t(0x80000000u), kWalk = 1, kRun = 3, kApproach = 19, kTeleport = 94;
constexpr int32_t kHeld = 0x40000, kHeldMask = 0x6000, kCanHit = 0x1000;
constexpr int32_t kNoTeleport = 0x400, kRunOnLinks = 0x1000000, kIdleWithoutTarget = 0x10000000;
constexpr float kTeleportDistance = 8.5f, kTeleportHeight = 1.5f, kFrontContactSeconds = 1.0f;

// The entry starts at -1, so a lookup that writes nothing gives -1, which callers treat as no
// entry.
int32_t EntryOf(OBJ_tdst_GameObject* self, int32_t id)
{
    int32_t entry = -1;
    VeshMan_fni_GetRegisteredAction(self, &entry, id);
    return entry;
}

int32_t Idle(OBJ_tdst_GameObject* self, int32_t current)
{
    int32_t entry = -1;
    VeshMan_fni_ChooseIdle(self, &entry, current);
    return entry;
}

// Turns a predicate with an out parameter into a plain condition. The result starts at 0, so a
// predicate that writes nothing counts as a no.
template <typename Proc, typename... A>
bool Ask(Proc proc, OBJ_tdst_GameObject* self, A... args)
{
    int32_t out = 0;
    proc(self, &out, args...);
    return out != 0;
}

/// The common start of the reach tests: a target and not recalled.
bool Targeted(const Vars& v)
{
    return v.Object(o_Target) && !v.Get(b_Recalled);
}

// Passes the target on without a test of its own, so callers check that there is one first,
// through Targeted or an earlier term of the same condition.
bool CellBlocked(const Vars& v)
{
    int32_t blocked = 0;
    Fight_Manager_fnb_IsTargetCellBlocked(FightManager(), &blocked, v.Object(o_Target));
    return blocked != 0;
}

/// The common end: the height band of the node.
bool InZone(const Vars& v)
{
    // Without a node the answer is no. Floor and ceiling are offsets from the node's height and
    // both ends count: node at 10, floor -1, ceiling 2 accepts heights 9 to 12.
    OBJ_tdst_GameObject* node = v.Object(o_NetNode);
    if (!node) return false;
    const float z = v.Get(v_Pos).z, base = PosOf(node).z;
    return base + v.Get(f_ZoneFloor) <= z && z <= base + v.Get(f_ZoneCeiling);
}

/// Step 2 of the next action: the current entry goes on.
bool KeepsCurrent(OBJ_tdst_GameObject* self, const Vars& v, int32_t current)
{
    // The action id sits in the low 16 bits; higher bits such as kForce must be masked off before
    // it is compared.
    const int32_t id = current & 0xffff;
    // Attacks are sorted out first, so the state flags below can't hold the soldier in one.
    if (Ask(VeshMan_fnb_IsAttackAction, self, id)) return false;
    // A reaction is decided by the state bit alone: it goes on until that bit is set, and the
    // flags below are not consulted for it.
    if (Ask(VeshMan_fnb_IsHitReaction, self, id) || Ask(VeshMan_fnb_IsHeldReaction, self, id))
        return !AI_EvalFunc_ACTGetStateBit_C(self);
    const int32_t flags = v.Get(i_StateFlags);
    return (flags & kHeld) || (flags & kHeldMask) || v.Get(i_ReactionKind) != 0;
}

/// Steps 3 to 9 of the next action, after the roll.
int32_t NextOnTheWay(OBJ_tdst_GameObject* self, Vars& v, int32_t current, float roll)
{
    // The tests run in order of priority and the first yes decides, so moving one changes which
    // action wins when several apply.
    if (!v.Object(o_Target) && (v.Get(i_CombatOptions2) & kIdleWithoutTarget)) return Idle(self, current);
    if (Ask(VeshMan_fnb_ShouldPlay7, self)) return EntryOf(self, 7);
    if (Ask(VeshMan_fnb_ShouldPlay4, self)) return EntryOf(self, 4);
    // Must come after 7 and 4: a yes from this test restarts the timer of action 50, which would
    // be wasted if another action were then played.
    if (Ask(VeshMan_fnb_ShouldPlay50, self, roll)) return EntryOf(self, 50);
    Vector best = kZero;
    VeshMan_fnv_GetBestTargetPosition(self, &best, v.Object(o_NetNode));
    // The roll that failed for action 50 is used again here. With the interval over and a chance
    // of 10 for action 50, only rolls of 10 or more get this far, so a teleport chance of 10 can't
    // succeed by the roll.
    if (Ask(VeshMan_fnb_ShouldTeleport, self, static_cast<const Vector*>(&best), roll)) return EntryOf(self, kTeleport);
    if (Ask(VeshMan_fnb_HadFrontContact, self) || Ask(VeshMan_fnb_IsNetLinkWaiting, self)) return Idle(self, current);
    int32_t entry = -1;
    // A combat mode is chosen only for a soldier that has arrived, has a target and is outside the
    // hold zone; all others go straight to the move chooser.
    if (!Ask(VeshMan_fnb_IsAtDestination, self) || Ask(VeshMan_fnb_IsInHoldZone, self) || v.Get(o_Target) == 0)
    {
        VeshMan_fni_ChooseMoveToDestination(self, &entry, current);
        return entry;
    }
    int32_t mode = 0;
    // The roll can reach 100, so it is capped to keep the whole number within 0 to 99.
    VeshMan_fni_GetCombatMode(self, &mode, current, AI_FloatToInt(roll) > 99 ? 99 : AI_FloatToInt(roll));
    v.Set(i_CombatMode, mode);
    VeshMan_fni_ChooseMoveToDestination(self, &entry, current);
    return entry == -1 ? Idle(self, current) : entry;
}
}  // namespace

// The current entry is written first and so stays the answer when the target can't be resolved, a
// cinematic is on or the action must go on. Otherwise NextOnTheWay replaces it.
void VeshMan_fni_GetNextAction(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t current)
{
    const char* const name = "VeshMan_fni_GetNextAction";
    *out = current;
    Target t(soldier, name);
    if (!t) return;
    const float roll = AI_EvalFunc_MATHRandFloat_C(0.0f, 100.0f);
    if (CinematicOn(name) || KeepsCurrent(soldier, t.V(), current)) return;
    *out = NextOnTheWay(soldier, t.V(), current, roll);
}

// Picks teleport, idle, run or approach for the first point of the path, the first matching case
// winning. The answer stays -1 if the soldier can't be resolved or the chosen action has no entry.
void VeshMan_fni_ChooseMoveToDestination(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t current)
{
    *out = -1;
    Target t(soldier, "VeshMan_fni_ChooseMoveToDestination");
    if (!t) return;
    Vars& v = t.V();
    // A fresh roll, separate from the one in VeshMan_fni_GetNextAction, so a teleport refused
    // there gets a second chance here, now measured to the path's first point.
    const float roll = AI_EvalFunc_MATHRandFloat_C(0.0f, 100.0f);
    float nearBy = 0.25f, far = 1.5f;
    const bool running = Ask(VeshMan_fnb_IsCurrentAction, soldier, AI_EvalFunc_ACTGetAction_C(soldier), kRun);
    const int32_t frames = AI_EvalFunc_ANIGetFrameCount_C(soldier, 0);
    // The share of the animation already played; the test on frames avoids a division by zero.
    const float progress = frames > 0 ? AI_EvalFunc_ANIGetFrame_C(soldier, 0) / float(frames) : 0.0f;
    const Vector end = v.Get(av_Path, 0);
    if (Ask(VeshMan_fnb_ShouldTeleport, soldier, &end, roll))
        *out = EntryOf(soldier, kTeleport);
    else if (Ask(VeshMan_fnb_IsAtDestination, soldier))
        *out = Idle(soldier, current);
    else if (v.Get(b_OnNetLink) && (v.Get(i_CombatOptions2) & kRunOnLinks))
        *out = EntryOf(soldier, kRun);
    else if (!Ask(VeshMan_fnb_IsWayAheadClear, soldier))
        *out = Idle(soldier, current);
    else
    {
        const Vector at = v.Get(v_TargetPos);
        // When the path's first point is the target's own position, everything within 2.5 becomes
        // an approach and the running test below no longer matters.
        if (AI2C_VectorsEqual(&at, &end)) nearBy = 2.5f, far = 2.0f;
        const Vector pos = v.Get(v_Pos);
        // The end takes the soldier's own height, so only the flat distance counts.
        const float d = Distance(pos, {end.x, end.y, pos.z});
        const bool target = v.Object(o_Target) != nullptr;
        if (!target)
            *out = EntryOf(soldier, kWalk);
        else if (d <= nearBy || (d <= 2.5f && (d <= far || !running || progress <= 0.5f)))
            *out = EntryOf(soldier, kApproach) | kForce;
        else
            *out = EntryOf(soldier, kRun);
    }
}

// Three stages: nothing may forbid the teleport, the fight manager must count a free attacker
// slot, and one reason must hold (roll, distance or height). Only then does the manager's delay
// decide the answer.
void VeshMan_fnb_ShouldTeleport(OBJ_tdst_GameObject* soldier, int32_t* out, const Vector* point, float random)
{
    *out = 0;
    Target t(soldier, "VeshMan_fnb_ShouldTeleport");
    if (!t || !point) return;
    const Vars& v = t.V();
    const int32_t id = v.Get(i_Behavior) & 0xffff, behavior = v.Get(i_BehaviorId);
    OBJ_tdst_GameObject* target = v.Object(o_Target);
    // The target is tested before CellBlocked, which hands it to the fight manager.
    if (!v.Get(b_CanTeleport) || (v.Get(i_CombatOptions2) & kNoTeleport) || Ask(VeshMan_fnb_IsHitReaction, soldier, id) ||
        Ask(VeshMan_fnb_IsHeldReaction, soldier, id) || Ask(VeshMan_fnb_IsUnavailable, soldier) || behavior == 13 ||
        behavior == 14 || !target || v.Get(i_LayoutIndex) != 0 || CellBlocked(v))
        return;
    OBJ_tdst_GameObject* fm = FightManager();
    int32_t free = 0;
    Fight_Manager_fni_CountFreeAttackerSlots(fm, &free, target, soldier);
    if (free == 0) return;
    const float chance = v.Get(f_TeleportChance);
    const bool rolled = chance > 0.0f && chance > random && !v.Get(b_TeleportChanceOff);
    const bool far = Distance(*point, v.Get(v_Pos)) >= kTeleportDistance;
    // Measured to the placement point, not to the point passed in, and upward only: 1.6 above the
    // soldier counts, 1.6 below does not.
    const bool below = v.Get(v_PlacementPoint).z - v.Get(v_Pos).z > kTeleportHeight;
    if (rolled || far || below) Fight_Manager_fnb_TeleportDelayOver(fm, out, target);
}

void VeshMan_fnb_CanReachTarget(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t flag)
{
    *out = 0;
    Target t(soldier, "VeshMan_fnb_CanReachTarget");
    if (!t || !Targeted(t.V())) return;
    const Vars& v = t.V();
    const int32_t id = v.Get(i_BehaviorId);
    // The margin shortens the reach: with a range of 3, a target at 2.7 is in reach without it but
    // not with it, the limit then being 2.5.
    const float margin = flag || id == 11 || id == 12 || id == 90 ? 0.5f : 0.0f;
    *out = v.Get(f_AvgTargetDist) <= v.Get(f_MaxAttackRange) - margin && v.Get(i_LayoutIndex) == 0 && !CellBlocked(v) &&
           InZone(v);
}

// Unlike VeshMan_fnb_CanReachTarget, the margin here is added to the attack range. The height gap
// limit of 2 is dropped when f_DesintegrateOnDeath is not zero.
void VeshMan_fnb_IsInHoldZone(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    *out = 0;
    Target t(soldier, "VeshMan_fnb_IsInHoldZone");
    if (!t || !Targeted(t.V())) return;
    const Vars& v = t.V();
    *out = v.Get(b_OrderKind3Allowed) && v.Get(f_AvgTargetDist) <= v.Get(f_AttackReachMargin) + v.Get(f_MaxAttackRange) &&
           v.Get(i_LayoutIndex) == 0 && !CellBlocked(v) &&
           (v.Get(f_DesintegrateOnDeath) != 0.0f || v.Get(f_TargetHeightGap) <= 2.0f) && InZone(v);
}

void VeshMan_fnb_CanEngageNow(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    const char* const name = "VeshMan_fnb_CanEngageNow";
    *out = 0;
    Target t(soldier, name);
    if (!t || !Targeted(t.V())) return;
    const Vars& v = t.V();
    if (!(v.Get(i_StateFlags) & kCanHit) || CinematicOn(name) || v.Get(b_OnNetLink) || v.Get(i_LayoutIndex) != 0 ||
        CellBlocked(v))
        return;
    OBJ_tdst_GameObject* spawner = v.Object(o_Spawner);
    // f_OrderWeight serves as a distance limit here, and only while there is no spawner or it is
    // not alerted.
    if ((!spawner || !Spawner_fnb_IsAlerted(spawner)) &&
        Distance(v.Get(v_Pos), v.Get(v_TargetPos)) > v.Get(f_OrderWeight))
        return;
    *out = InZone(v);
}

// Asking has an effect: a yes restarts the interval, so the caller should play the action. A
// failed roll leaves the time alone, and the next call may roll again.
void VeshMan_fnb_ShouldPlay50(OBJ_tdst_GameObject* soldier, int32_t* out, float random)
{
    *out = 0;
    Target t(soldier, "VeshMan_fnb_ShouldPlay50");
    if (!t) return;
    Vars& v = t.V();
    if (!AI_EvalFunc_TIMEElapsed_C(v.Get(f_Action50Time), v.Get(f_Action50Interval)) ||
        !(v.Get(f_Action50Chance) > random))
        return;
    v.Set(f_Action50Time, Now());
    *out = 1;
}

void VeshMan_fnb_RollAction41(OBJ_tdst_GameObject* soldier, int32_t* out, float random)
{
    *out = 0;
    Target t(soldier, "VeshMan_fnb_RollAction41");
    if (t) *out = t.V().Get(f_Action41Chance) > random;
}

// Off a link the answer is yes; on one, either of the two bits in 0xc0 is enough.
void VeshMan_fnb_NetLinkAllowsAction(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    *out = 0;
    Target t(soldier, "VeshMan_fnb_NetLinkAllowsAction");
    if (t) *out = !t.V().Get(b_OnNetLink) || (t.V().Get(i_NetLinkFlags) & 0xc0);
}

void VeshMan_fnb_HadFrontContact(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    *out = 0;
    Target t(soldier, "VeshMan_fnb_HadFrontContact");
    if (t) *out = !AI_EvalFunc_TIMEElapsed_C(t.V().Get(f_FrontContactTime), kFrontContactSeconds);
}

void VeshMan_fnb_IsLifeZero(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    *out = 0;
    Target t(soldier, "VeshMan_fnb_IsLifeZero");
    if (t) *out = t.V().Get(i_Life) == 0;
}

// One condition is enough, and each activity state other than 2 counts as unavailable.
void VeshMan_fnb_IsUnavailable(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    *out = 0;
    Target t(soldier, "VeshMan_fnb_IsUnavailable");
    if (t) *out = t.V().Get(b_TeleportRequested) || t.V().Get(i_ActivityState) != 2 || t.V().Get(i_BehaviorId) == 80;
}

void VeshMan_fnb_IsAtDestination(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    *out = 0;
    Target t(soldier, "VeshMan_fnb_IsAtDestination");
    if (!t) return;
    const Vars& v = t.V();
    // A path index of -1 counts as arrived, without a look at the positions.
    if (v.Get(i_PathIndex) == -1)
    {
        *out = 1;
        return;
    }
    // Off the grids the positions themselves are compared.
    Vector here = v.Get(v_Pos), there = v.Get(av_Path, 0);
    // Both points move to their cell centres, so two points in the same cell match wherever they
    // lie within it.
    SnapToCell(soldier, here, &here);
    SnapToCell(soldier, there, &there);
    *out = AI_EvalFunc_MATHEqualVectorEps_C(&here, &there, 0.5f);
}

void VeshMan_fnb_IsNetLinkWaiting(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    *out = 0;
    Target t(soldier, "VeshMan_fnb_IsNetLinkWaiting");
    if (!t || !t.V().Get(b_OnNetLink)) return;
    const int32_t flags = t.V().Get(i_NetLinkFlags);
    // The waits of the set bits add up: 0x400 with 0x1000 gives 10 seconds, all four give 26. With
    // none set the wait is 0 and time already passed can't be below it.
    const float wait = (flags & 0x400 ? 2.0f : 0.0f) + (flags & 0x800 ? 5.0f : 0.0f) + (flags & 0x1000 ? 8.0f : 0.0f) +
                       (flags & 0x2000 ? 11.0f : 0.0f);
    *out = Now() - t.V().Get(f_NetLinkTime) < wait;
}
