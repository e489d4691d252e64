// The teleport track (behaviour 94) and the cinematic action track
// (behaviour 130). The teleport runs its steps in i_ActivityState: 2 the
// vanish (action 94) starts, 6 the soldier vanished, 8 the wait is set by
// the distance to the target, 10 it waits for its time and an idle fight
// manager, 12 it reappears (action 98), and may strike its target.

#include "scripts/encounters/spawners/SpawnerProcs.h"
#include "scripts/enemies/soldier/VeshManTracks.h"

#include <algorithm>
#include <cmath>

#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjphysics.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "ai/functions/AIFview.h"
#include "scripts/enemies/layouts/LayoutProcs.h"
#include "scripts/enemies/soldier/VeshManCommon.h"
#include "scripts/enemies/soldier/VeshManProcs.h"
#include "scripts/encounters/EncounterAliases.h"

using namespace enemy;
using namespace enemy::soldier;

namespace
{
// The same ids serve for requesting an action and for testing the current one: 94 drives the
// vanish, 98 the reappearance, and 16 is the stance the cinematic track falls back to.
constexpr int32_t kVanish = 94, kAppear = 98, kStance = 16;

// Projects the head bone and stores the result in v_HeadScreenPos. The teleport refreshes it on
// each run during item 1 of the vanish, and once more after the jump.
void HeadToScreen(Vars& v)
{
    MATH_tdst_Vector screen{};
    const MATH_tdst_Vector head = PosOf(v.Object(o_HeadBone));
    AI_EvalFunc_VIEWPointToScreen_C(0, &head, &screen);
    v.Set(v_HeadScreenPos, screen);
}

float Distance(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

/// The reappearance's slot at the target, reserved in its layout.
void ReserveSlot(OBJ_tdst_GameObject* self, Vars& v, OBJ_tdst_GameObject* target)
{
    // The getters below name neither soldier nor target, only the fight manager, so they have to
    // follow the MatrixLayout call made for this pair.
    OBJ_tdst_GameObject* fm = FightManager();
    MatrixLayout(fm, target, self, 63);
    MATH_tdst_Vector dest{}, pos{};
    Fight_Manager_fnv_GetSlotDest(fm, &dest);
    Fight_Manager_fnv_GetSlotPos(fm, &pos);
    // The placement point is the midpoint of the slot's two positions: dest.x 4 and pos.x 2 give
    // 3.
    const MATH_tdst_Vector point{(dest.x + pos.x) / 2, (dest.y + pos.y) / 2, (dest.z + pos.z) / 2};
    v.Set(v_PlacementPoint, point);
    float ratio = 0.0f, radial = 0.0f, offset = 0.0f;
    int32_t ring = 0;
    Fight_Manager_fnf_GetSlotAngleRatio(fm, &ratio);
    Fight_Manager_fnf_GetSlotRadial(fm, &radial);
    Fight_Manager_fni_GetSlotRing(fm, &ring);
    Fight_Manager_fnf_GetSlotOffset(fm, &offset);
    v.Set(f_LayoutAngleRatio, ratio);
    // The radial value is stored relative to 0.5, and its sign carries over to the distance. A
    // radial of 0.2 gives a gap of -0.3, so a point 3 units away is stored as -3; a radial of
    // exactly 0.5 counts as positive.
    v.Set(f_LayoutRadialGap, radial - 0.5f);
    const float sign = radial - 0.5f < 0.0f ? -1.0f : 1.0f;
    v.Set(f_LayoutSignedDist, sign * Distance(v.Get(v_Pos), point));
    v.Set(i_LayoutIndex, ring);
    v.Set(f_LayoutOffset, offset);
}

/// Action 98 ended: back to an idle, a new slot reserved.
void Reappeared(OBJ_tdst_GameObject* self, Vars& v)
{
    if (v.Get(i_ActivityState) != 12) Report("VeshMan_Trk_Teleport", "AI Error: teleport step out of order");
    // The state must leave 12 here. Otherwise the next run that finds neither teleport action
    // current would ask for action 98 again instead of beginning a new vanish.
    v.Set(i_ActivityState, 2);
    const MATH_tdst_Vector zero{0.0f, 0.0f, 0.0f};
    VeshMan_fnv_ResetTargetSpeedHistory(self, &zero);
    VeshMan_fnv_ResetTargetHistory(self, &zero);
    OBJ_tdst_GameObject* target = v.Object(o_Target);
    const MATH_tdst_Vector p = v.Get(v_PlacementPoint);
    // An all-zero placement point counts as not chosen, and only then is a slot reserved. A point
    // that is already set is kept, and without a target nothing is reserved.
    if (target && p.x == 0.0f && p.y == 0.0f && p.z == 0.0f) ReserveSlot(self, v, target);
    VeshMan_fnv_CheckSuspendFreeze(self);
    // The idle is chosen from the current behaviour; -1 is what gets started if the chooser writes
    // no id.
    int32_t idle = -1;
    VeshMan_fni_ChooseIdle(self, &idle, v.Get(i_Behavior));
    VeshMan_fnv_StartRegisteredAction(self, idle, 1, 0);
}

/// The strike on reappearing, when allowed.
void TeleportAttack(OBJ_tdst_GameObject* self, Vars& v, OBJ_tdst_GameObject* target)
{
    // The fight manager is asked first, but its answer counts only together with the soldier's own
    // b_TeleportAttack and an alerted spawner. The teleport is stamped after all of these hold, so
    // a refused strike leaves no stamp.
    OBJ_tdst_GameObject* fm = FightManager();
    OBJ_tdst_GameObject* spawner = v.Object(o_Spawner);
    int32_t allowed = 0;
    Fight_Manager_fnb_CanTeleportAttack(fm, &allowed, target, self);
    if (!v.Get(b_TeleportAttack) || !spawner || !Spawner_fnb_IsAlerted(spawner) || !allowed) return;
    Fight_Manager_fnv_StampTeleport(fm);
    const MATH_tdst_Vector zero{0.0f, 0.0f, 0.0f};
    VeshMan_fnv_SendHurtMessage(self, target, v.Get(i_TeleportAttackKind), 2, 5, 4, 2, v.Get(i_Rank), 0.0f, &zero,
                                0.0f);
    const MATH_tdst_Vector a = v.Get(v_Pos), b = v.Get(v_TargetPos);
    // The soldier is put 0.9999 of the way from its own position to the target's, just short of
    // the same point: from x 0 to x 10 it lands at 9.999. The collision zones get the same point
    // so that they move with the body.
    const MATH_tdst_Vector at{a.x + 0.9999f * (b.x - a.x), a.y + 0.9999f * (b.y - a.y), a.z + 0.9999f * (b.z - a.z)};
    AI_EvalFunc_OBJSetPos_C(self, &at);
    AI_EvalFunc_COLSetZonesOffset_C(self, &at);
    VeshMan_fnv_SetTarget(self, target);
}

/// Step 10 once its time has come: the jump, the reappearance, the strike.
void Reappear(OBJ_tdst_GameObject* self, Vars& v)
{
    // Runs while the soldier is still inactive from step 6. The jump and the switch to action 98
    // come before the inactive flag is cleared, so it becomes active again already at its new
    // place and in its new action.
    VeshMan_fnv_Teleport(self);
    VeshMan_fnv_SampleCells(self);
    // The top bit is set beside the id, so 98 goes in as 0x80000062. The duration query further
    // down takes the plain id.
    AI_EvalFunc_ACTSetAction_C(self, kAppear | int32_t(0x80000000u));
    AI_EvalFunc_OBJSetInactive_C(self, 0);
    HeadToScreen(v);
    OBJ_tdst_GameObject* target = v.Object(o_Target);
    const bool cinematic = CinematicOn("VeshMan_Trk_Teleport");
    if (target && !cinematic) VeshMan_fnv_StartScreenPulse(self);
    v.Set(i_TeleportFxState, 4);
    v.Set(f_ReappearDuration, AI_EvalFunc_ACTGetActionDuration_C(self, kAppear));
    // Without a target the strike and the engagement are skipped, but the soldier still turns to
    // v_TargetPos and moves on to step 12, so the reappearance can finish.
    if (target)
    {
        int32_t holds = 0;
        Fight_Manager_fnb_LayoutHoldsPosition(FightManager(), &holds, target);
        if (!holds) VeshMan_fnv_SetTarget(self, target);
        TeleportAttack(self, v, target);
        int32_t reach = 0;
        VeshMan_fnb_CanReachTarget(self, &reach, 1);
        // The same reach and frozen test as in SlotMark, but without its 0x1000 state flag, so a
        // reappearing soldier is marked engaged even when that flag is clear.
        if (reach && !v.Get(b_Frozen))
            Fight_Manager_fnv_SetAttackerEngaged(FightManager(), v.Object(o_Self), target, 1);
    }
    const MATH_tdst_Vector at = v.Get(v_TargetPos);
    VeshMan_fnv_LookAtPosition(self, &at);
    // Step 12 tells the track that action 98 is due: it requests 98 again if neither teleport
    // action is current, and Reappeared expects this value when 98 ends.
    v.Set(i_ActivityState, 12);
}

/// Item 2 of the vanish by step.
void VanishItem2(OBJ_tdst_GameObject* self, Vars& v)
{
    // The step is read once, so each run advances by one step at most and a vanish needs several
    // runs to get from 6 to 12. Finding 12 here means action 94 is still current after Reappear;
    // the step goes back to 10 and the reappearance is tried again.
    const int32_t step = v.Get(i_ActivityState);
    // Still step 2 in item 2 means no run handled item 1. The same start is made up for here, with
    // a tiny vanish duration instead of the length of item 1.
    if (step == 2)
    {
        v.Set(i_TeleportFxState, 1);
        v.Set(f_SetSwitchTime, 0.0f);
        v.Set(f_TeleportRequestTime, Now());
        v.Set(i_ActivityState, 6);
        v.Set(f_VanishDuration, 0.0001f);
    }
    else if (step == 6)
    {
        AI_EvalFunc_OBJSetInactive_C(self, 1);
        if (v.Object(o_Target) && !CinematicOn("VeshMan_Trk_Teleport")) VeshMan_fnv_StartScreenPulse(self);
        v.Set(f_TeleportRequestTime, Now());
        AI_EvalFunc_MDFDisable_C(v.Object(o_HeadBone), 23, 8, 1);
        v.Set(i_ActivityState, 8);
    }
    else if (step == 8)
    {
        const float d = Distance(v.Get(v_Pos), PosOf(v.Object(o_Target)));
        // The first half unit of distance is free and the amount added tops out at 0.75. A
        // distance of 8 adds 0.75 * 7.5 / 15 = 0.375, while 0.5 or less adds nothing and 15.5 or
        // more adds the full 0.75.
        v.Set(f_SetSwitchTime, v.Get(f_SetSwitchTime) + 0.75f * std::clamp(d - 0.5f, 0.0f, 15.0f) / 15.0f);
        v.Set(f_TeleportRequestTime, Now());
        v.Set(i_ActivityState, 10);
    }
    else if (step == 10)
    {
        int32_t idle = 0;
        Fight_Manager_fnb_IsIdle(FightManager(), &idle);
        // If either condition fails the step stays 10, so both are asked again on the next run.
        if (AI_EvalFunc_TIMEElapsed_C(v.Get(f_SetSwitchTime), 0.0f) && idle) Reappear(self, v);
    }
    else if (step == 12)
        v.Set(i_ActivityState, 10);
}

/// While the vanish plays, by its item.
void Vanishing(OBJ_tdst_GameObject* self, Vars& v)
{
    // Item 0 turns the soldier to its placement point, item 1 starts the timing, and item 2 hands
    // over to the step machine. Other items do nothing.
    const int32_t item = AI_EvalFunc_ACTGetActionItem_C(self);
    if (item == 0)
    {
        const MATH_tdst_Vector at = v.Get(v_PlacementPoint);
        VeshMan_fnv_LookAtPosition(self, &at);
    }
    else if (item == 1)
    {
        // The test for step 2 lets this start happen once per vanish; later runs in item 1 only
        // refresh the head's screen position.
        if (v.Get(i_ActivityState) == 2)
        {
            v.Set(i_TeleportFxState, 1);
            v.Set(f_SetSwitchTime, 0.0f);
            v.Set(f_TeleportRequestTime, Now());
            v.Set(i_ActivityState, 6);
            v.Set(f_VanishDuration, AI_EvalFunc_ACTGetActionItemDuration_C(self, kVanish, 1));
        }
        HeadToScreen(v);
    }
    else if (item == 2)
        VanishItem2(self, v);
}
}  // namespace

// Requests the vanish, lets Vanishing carry it through to the reappearance, and finishes through
// Reappeared once action 98 has ended. b_TrackDone is 1 only after a run that saw that end.
int VeshMan_Trk_Teleport()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = CurrentVars();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    // b_Engaged keeps the weapons from being drawn again on every run.
    if (!v.Get(b_Engaged))
    {
        VeshMan_fnv_DrawWeapons(self);
        v.Set(b_Engaged, 1);
    }
    v.Set(b_TrackDone, 0);
    // Something else has replaced the teleport's action. After the jump (step 12) only the
    // reappearance is asked for again; at any earlier step the whole sequence restarts from the
    // vanish.
    if (!IsAction(self, kVanish) && !IsAction(self, kAppear))
    {
        if (v.Get(i_ActivityState) == 12)
            VeshMan_fnv_RequestAction(self, kAppear);
        else
        {
            v.Set(i_ActivityState, 2);
            VeshMan_fnv_RequestAction(self, kVanish);
        }
    }
    if (IsAction(self, kAppear) && Ended(self))
    {
        v.Set(b_ContactSuspended, 0);
        v.Set(b_TrackDone, 1);
        v.Set(f_TeleportRequestTime, 0.0f);
        // Step 6 at the end of action 98 means a vanish is pending rather than a finished
        // teleport, so action 94 is requested from step 2 and the return to idle in Reappeared is
        // skipped.
        if (v.Get(i_ActivityState) == 6)
        {
            v.Set(i_ActivityState, 2);
            VeshMan_fnv_RequestAction(self, kVanish);
            return AI_Cl_CompiledDone;
        }
        Reappeared(self, v);
        return AI_Cl_CompiledDone;
    }
    if (IsAction(self, kVanish)) Vanishing(self, v);
    return AI_Cl_CompiledDone;
}

// ---------------------------------------------------------------- the cinematic action

int VeshMan_Trk_Cinematic()
{
    // The cases are tried in order: leaving, ending on request, starting, and falling back to the
    // stance. Only the first sets b_TrackDone, so the track holds the soldier until no cinematic
    // flag is left.
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = CurrentVars();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    v.Set(b_TrackDone, 0);
    const bool cinematic = CinematicOn("VeshMan_Trk_Cinematic");
    if (!v.Get(b_InCinematic) && !v.Get(b_CinematicEndRequest) && !cinematic)
    {
        v.Set(b_TrackDone, 1);
        v.Set(b_CinematicStarted, 1);
        // -1 means there is no action to resume. It is written back after the start so that the
        // action is resumed once.
        if (const int32_t resume = v.Get(i_ResumeAction); resume != -1)
        {
            VeshMan_fnv_StartRegisteredAction(self, resume, 0, 1);
            v.Set(i_ResumeAction, -1);
        }
        // Entry flags with bit 0x10000 are left as they are; others are replaced whole, not
        // merged.
        if (!(v.Get(i_ActionEntryFlags) & 0x10000)) v.Set(i_ActionEntryFlags, 0x08000000);
        v.Set(i_PathIndex, -1);
        SlotMark(self, v);
        return AI_Cl_CompiledDone;
    }
    // b_CinematicStarted is set here as well, which keeps the start block below from running with
    // the action just reset to -1.
    if (v.Get(b_CinematicEndRequest) == 1)
    {
        VeshMan_fnv_EndCinematic(self);
        if (v.Get(f_SavedFreq) != 0.0f) AI_EvalFunc_ANISetFrequency_C(self, 0, v.Get(f_SavedFreq));
        v.Set(b_CinematicStarted, 1);
        v.Set(i_CinematicAction, -1);
        return AI_Cl_CompiledDone;
    }
    // Runs once, when the start time has come; b_CinematicStarted shuts it afterwards. The
    // position and the collision zones are set together.
    if (Now() >= v.Get(f_CinematicStartTime) && !v.Get(b_CinematicStarted))
    {
        const int32_t action = v.Get(i_CinematicAction);
        if (action == -1) Report("VeshMan_Trk_Cinematic", "AI Error: no cinematic action");
        VeshMan_fnv_RequestAction(self, action);
        v.Set(b_CinematicStarted, 1);
        const MATH_tdst_Vector at = v.Get(v_CinematicPos);
        AI_EvalFunc_OBJSetPos_C(self, &at);
        AI_EvalFunc_COLSetZonesOffset_C(self, &at);
        if (v.Get(f_CinematicFreq) != 0.0f)
        {
            // The running frequency must be read before it is overwritten, since both the end
            // request and the end of the action restore it from f_SavedFreq. There, 0 means
            // nothing was saved.
            v.Set(f_SavedFreq, AI_EvalFunc_ANIGetFrequency_C(self, 0));
            AI_EvalFunc_ANISetFrequency_C(self, 0, v.Get(f_CinematicFreq));
        }
    }
    if (v.Get(b_CinematicStarted) && Ended(self))
    {
        VeshMan_fnv_RequestAction(self, kStance);
        v.Set(i_ActionEntryFlags, 0x08000000);
        if (v.Get(f_SavedFreq) != 0.0f) AI_EvalFunc_ANISetFrequency_C(self, 0, v.Get(f_SavedFreq));
    }
    return AI_Cl_CompiledDone;
}
