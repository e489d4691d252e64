// The soldier's engage tracks: once the current behaviour may be left, an
// engage track draws the weapons on the first engagement, settles the
// target from the active order, installs a decision track in slot 2 and
// empties slot 4. With a busy fight manager they only play the idle choice.

#include "scripts/enemies/soldier/VeshManDecide.h"

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynforces.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFgrid.h"
#include "scripts/enemies/soldier/VeshManCommon.h"
#include "scripts/enemies/soldier/VeshManProcs.h"
#include "scripts/enemies/soldier/VeshManTracks.h"
#include "scripts/enemies/soldier/VeshManVector.h"
#include "scripts/encounters/EncounterAliases.h"

using namespace enemy;
using namespace enemy::soldier;

namespace
{
// An engage track stays in slot 4 until its guards let it through, then prepares target, path and
// flags for the track that follows. The fight version settles a target from the order before
// facing it. The approach version drops the target and heads for the position and net node of its
// order. The decision version keeps or replaces the target, or hands slot 4 to the approach
// version when it has none. The last two also wait for an idle fight manager; the fight version
// does not.
constexpr int32_t kLeavesAtEnd = 0x04000000, kContinues = 0x02000000;
constexpr MATH_tdst_Vector kGravity{0.0f, 0.0f, -25.0f};

/// The common guard: false while the track waits.
bool MayEngage(OBJ_tdst_GameObject* self, const Vars& v)
{
    // Actions 94 and 98 are spared the reset. The state is read again below, so a reset that
    // brings it to 2 lets the track go on in the same call.
    if (v.Get(i_ActivityState) != 2 && !IsAction(self, 94) && !IsAction(self, 98)) VeshMan_fnv_ResetToActive(self);
    // Actions 5 and 4 skip the state and cinematic tests; b_TrackDone alone decides.
    if (IsAction(self, 5) || IsAction(self, 4)) return v.Get(b_TrackDone) != 0;
    if (v.Get(i_ActivityState) != 2 || CinematicOn("VeshMan engage")) return false;
    if (v.Get(i_ActionEntryFlags) & kLeavesAtEnd) return Ended(self);
    return v.Get(b_TrackDone) == 1;
}

/// The busy-manager rule: false (the idle choice played at the action's end).
bool ManagerFree(OBJ_tdst_GameObject* self, const Vars& v)
{
    if (ManagerIdle()) return true;
    if (Ended(self))
    {
        int32_t idle = -1;
        VeshMan_fni_ChooseIdle(self, &idle, v.Get(i_Behavior));
        VeshMan_fnv_StartRegisteredAction(self, idle, 1, 0);
    }
    return false;
}

void DrawOnce(OBJ_tdst_GameObject* self, Vars& v)
{
    // The per-frame track skips its combat steps, body contacts and target geometry until
    // b_Engaged is set, so this also opens those.
    if (!v.Get(b_Engaged))
    {
        VeshMan_fnv_DrawWeapons(self);
        v.Set(b_Engaged, 1);
    }
    VeshMan_fnv_CheckSuspendFreeze(self);
}

/// Collision zone 4 on, gravity back, no edge escape.
void Ground(OBJ_tdst_GameObject* self, Vars& v)
{
    AI_EvalFunc_COLChangeActiveZones_C(self, 4, 0);
    AI_EvalFunc_DYNSetGravity_C(self, &kGravity);
    v.Set(b_ContactSuspended, 0);
}

void TakeTarget(OBJ_tdst_GameObject* self, OBJ_tdst_GameObject* target)
{
    VeshMan_fnv_SetTarget(self, target);
    if (!target) return;
    const MATH_tdst_Vector speed = AI_EvalFunc_DYNGetSpeed_C(target);
    VeshMan_fnv_ResetTargetSpeedHistory(self, &speed);
}

// Reads o_NetNode, so a caller that changes the node must store it first, as ApproachOrder does.
void PathToBest(OBJ_tdst_GameObject* self, const Vars& v)
{
    MATH_tdst_Vector best = kZero;
    VeshMan_fnv_GetBestTargetPosition(self, &best, v.Object(o_NetNode));
    VeshMan_fnv_ComputePath(self, &best);
}

// ------------------------------------------------ engage for the fight track

/// Step 2: o_NewTarget from the active order's actor.
void TargetFromOrder(OBJ_tdst_GameObject* self, Vars& v)
{
    Ground(self, v);
    VeshMan_fnv_CancelTeleport(self);
    v.Set(i_CombatOptions2, v.Get(i_CombatOptions2) & ~0x10000000);
    OBJ_tdst_GameObject* o = AI2C_RefToObject(v.Message(msg_ActiveOrder)->ul_Object2);
    OBJ_tdst_GameObject* target = v.Object(o_Target);
    OBJ_tdst_GameObject* next = v.Object(o_NewTarget);
    if (!o && !next) Report("VeshMan_Trk_EngageForFight", "AI Error: order without actor");
    // If a target is held, an actor already waiting in o_NewTarget stays. Without a target, the
    // order's actor replaces it when the previous order named that same actor or when it is
    // strictly nearer: waiting at 6 m and ordered at 4 m gives the ordered one, while 5 m each
    // keeps the waiting one.
    if (target || !next)
    {
        if (!next) v.Set(o_NewTarget, RefOf(o));
    }
    else if (o)
    {
        const MATH_tdst_Vector pos = v.Get(v_Pos);
        if (o == AI2C_RefToObject(v.Message(msg_PrevOrder)->ul_Object2) ||
            Distance(PosOf(next), pos) > Distance(PosOf(o), pos))
            v.Set(o_NewTarget, RefOf(o));
    }
    VeshMan_fnv_ClearSetSwitchDelay(self);
}

/// Step 3: o_Target settled from o_NewTarget.
void Settle(OBJ_tdst_GameObject* self, Vars& v)
{
    OBJ_tdst_GameObject* target = v.Object(o_Target);
    OBJ_tdst_GameObject* next = v.Object(o_NewTarget);
    v.Set(b_TargetSettled, 0);
    if (target && !next) return;  // nothing to settle from: reported with a new order
    // Both locals hold the values from before the change. With target A and next B, B is taken and
    // o_NewTarget cleared; with A and A nothing is taken and o_NewTarget stays until the track
    // clears it.
    if (!target || next != target) TakeTarget(self, next);
    if (next != target) v.Set(o_NewTarget, 0u);
    v.Set(b_TargetSettled, 1);
}

/// Step 4: a new kind of order points the soldier at its target.
void FaceNewOrder(OBJ_tdst_GameObject* self, Vars& v)
{
    // Only l_Int1 is compared, so a repeat of the same kind leaves destination, cells, history and
    // wanted sight untouched.
    if (v.Message(msg_ActiveOrder)->l_Int1 == v.Message(msg_PrevOrder)->l_Int1) return;
    if (!v.Get(b_TargetSettled)) Report("VeshMan_Trk_EngageForFight", "AI Error: target not settled");
    const MATH_tdst_Vector to = v.Get(v_TargetPos);
    if (IsZero(to)) Report("VeshMan_Trk_EngageForFight", "AI Error: no target position");
    v.Set(v_Destination, to);
    MATH_tdst_Vector cell = kZero;
    AI_EvalFunc_GRIDSnapToCell_C(self, &to, &cell);
    v.Set(v_TargetCell, cell);
    v.Set(v_TargetCellPrev, cell);
    const MATH_tdst_Vector along = Sub(to, v.Get(v_Pos));
    // All five history entries, their average and the average distance restart from this one
    // vector. For along = (3, 4, 0) the distance is 5 and the sight below is (0.6, 0.8, 0).
    VeshMan_fnv_ResetTargetHistory(self, &along);
    const MATH_tdst_Vector sight = Unit(Flat(along));
    VeshMan_fnv_SetWantedSight(self, &sight, 1);
}
}  // namespace

// The order of steps matters: TargetFromOrder fills o_NewTarget, Settle turns it into o_Target,
// and FaceNewOrder then reads b_TargetSettled and the target position.
int VeshMan_Trk_EngageForFight()
{
    Vars v = CurrentVars();
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    if (!v.Valid() || !MayEngage(self, v)) return AI_Cl_CompiledDone;
    DrawOnce(self, v);
    int32_t active = 0;
    VeshMan_fnb_HasActiveOrder(self, &active);
    if (active) TargetFromOrder(self, v);
    Settle(self, v);
    FaceNewOrder(self, v);
    v.Set(o_NewTarget, 0u);
    VeshMan_fnv_ClearHitList(self);
    VeshMan_fnv_FollowPath(self);
    v.Set(b_TargetSearchDone, 1);
    if (!(v.Get(i_ActionEntryFlags) & kContinues)) v.Set(b_TrackDone, 1);
    SetTrack(2, kFightTrackKey);
    AI_EvalFunc_AITrackClear_C(4);
    return AI_Cl_CompiledDone;
}

namespace
{
// ------------------------------------------------ engage for the approach track

void ApproachOrder(OBJ_tdst_GameObject* self, Vars& v)
{
    Ground(self, v);
    const AI_tdst_Message* order = v.Message(msg_ActiveOrder);
    OBJ_tdst_GameObject* sender = AI2C_RefToObject(order->ul_Sender);
    // The old node is still in o_NetNode here and is overwritten just after, since this call takes
    // both.
    VeshMan_fnv_SetNetNode(self, v.Object(o_NetNode), sender);
    if (!sender) Report("VeshMan_Trk_EngageForApproach", "AI Error: order without node");
    v.Set(o_NetNode, RefOf(sender));
    const MATH_tdst_Vector destination{order->af_Vector1[0], order->af_Vector1[1], order->af_Vector1[2]};
    if (IsZero(destination)) Report("VeshMan_Trk_EngageForApproach", "AI Error: order without position");
    v.Set(v_Destination, destination);
    VeshMan_fnv_LookAtPosition(self, &destination);
    // Must come before b_TrackDone is set to 1 below, or the test would also pass for a track that
    // was not done.
    if (v.Get(b_TrackDone) && !(v.Get(i_ActionEntryFlags) & kLeavesAtEnd)) v.Set(i_ActionEntryFlags, 0);
    v.Set(i_MoveFlags, v.Get(i_MoveFlags) & ~1);
    SetTrack(2, kApproachTrackKey);
    v.Set(b_TeleportChanceOff, 0);
    if (OBJ_tdst_GameObject* target = v.Object(o_Target))
        Fight_Manager_fnv_SetAttackerEngaged(FightManager(), self, target, 0);
    v.Set(o_NewTarget, 0u);
    VeshMan_fnv_SetTarget(self, nullptr);
    v.Set(b_TargetSearchDone, 0);
    v.Set(b_TrackDone, 1);
    PathToBest(self, v);
    VeshMan_fnv_ClearSetSwitchDelay(self);
}
}  // namespace

int VeshMan_Trk_EngageForApproach()
{
    Vars v = CurrentVars();
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    if (!v.Valid() || !MayEngage(self, v) || !ManagerFree(self, v)) return AI_Cl_CompiledDone;
    DrawOnce(self, v);
    int32_t active = 0;
    VeshMan_fnb_HasActiveOrder(self, &active);
    if (active) ApproachOrder(self, v);
    // Without an active order slot 4 is emptied all the same, and slot 2 keeps its track.
    AI_EvalFunc_AITrackClear_C(4);
    return AI_Cl_CompiledDone;
}

int VeshMan_Trk_EngageDecision()
{
    Vars v = CurrentVars();
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    if (!v.Valid() || !MayEngage(self, v) || !ManagerFree(self, v)) return AI_Cl_CompiledDone;
    DrawOnce(self, v);
    v.Set(i_MoveFlags, v.Get(i_MoveFlags) & ~1);
    Ground(self, v);
    VeshMan_fnv_ClearSetSwitchDelay(self);
    VeshMan_fnv_CancelTeleport(self);
    OBJ_tdst_GameObject* target = v.Object(o_Target);
    OBJ_tdst_GameObject* next = v.Object(o_NewTarget);
    // The approach engage track replaces this one in slot 4, so the return must skip the clear at
    // the end.
    if (!target && !next)
    {
        SetTrack(4, kEngageApproachKey);
        return AI_Cl_CompiledDone;
    }
    // A missing next counts as different too: the placement point and layout index are reset
    // although the held target stays.
    if (target && target != next)
    {
        v.Set(v_PlacementPoint, kZero);
        v.Set(i_LayoutIndex, -1);
    }
    if (next) VeshMan_fnv_SetTarget(self, next);
    if (OBJ_tdst_GameObject* now = v.Object(o_Target))
    {
        const MATH_tdst_Vector speed = AI_EvalFunc_DYNGetSpeed_C(now);
        VeshMan_fnv_ResetTargetSpeedHistory(self, &speed);
        Fight_Manager_fnv_SetAttackerEngaged(FightManager(), self, now, 0);
    }
    PathToBest(self, v);
    VeshMan_fnv_FollowPath(self);
    // Here target is the one held on entry, so a soldier that came in with one sets b_TrackDone
    // even when its action continues.
    if (target || !(v.Get(i_ActionEntryFlags) & kContinues)) v.Set(b_TrackDone, 1);
    SetTrack(2, kFormationTrackKey);
    AI_EvalFunc_AITrackClear_C(4);
    return AI_Cl_CompiledDone;
}
