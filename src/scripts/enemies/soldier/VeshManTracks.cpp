// The soldier's behaviour tracks of slot 3 for the standing, moving, attack,
// block, strike and hit-reaction behaviours: each watches its action until it
// has ended or may be left (b_TrackDone) and some chain to the next
// behaviour. Each begins its run with b_TrackDone 0 unless it says so.

#include "scripts/enemies/soldier/VeshManTracks.h"

#include <algorithm>

#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcoloverlap.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFtime.h"
#include "scripts/enemies/soldier/VeshManCommon.h"
#include "scripts/enemies/soldier/VeshManProcs.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/encounters/EncounterAliases.h"

using namespace enemy;
using namespace enemy::soldier;

namespace enemy::soldier
{
bool Ended(OBJ_tdst_GameObject* self)
{
    return AI_EvalFunc_ACTGetStateBit_C(self) != 0;
}

bool IsAction(OBJ_tdst_GameObject* self, int32_t id)
{
    // The match is left to VeshMan_fnb_IsCurrentAction because a plain comparison of ids would
    // miss the second set's actions. The result stays false if the call writes nothing.
    int32_t yes = 0;
    VeshMan_fnb_IsCurrentAction(self, &yes, AI_EvalFunc_ACTGetAction_C(self), id);
    return yes != 0;
}

// The tracks call this on many runs, so the mark is renewed for as long as all three conditions
// hold. When one fails nothing is written, and an earlier mark is not taken back here.
void SlotMark(OBJ_tdst_GameObject* self, const Vars& v)
{
    int32_t reach = 0;
    VeshMan_fnb_CanReachTarget(self, &reach, 1);
    if (reach && !v.Get(b_Frozen) && (v.Get(i_StateFlags) & 0x1000))
        Fight_Manager_fnv_SetAttackerEngaged(FightManager(), v.Object(o_Self), v.Object(o_Target), 1);
}

float AnimProgress(OBJ_tdst_GameObject* self)
{
    // Frame 12 of 40 gives 0.3. The check on the count avoids a division by zero, and the
    // resulting 0 reads as an animation that has just begun.
    const int32_t frames = AI_EvalFunc_ANIGetFrameCount_C(self, 0);
    return frames > 0 ? AI_EvalFunc_ANIGetFrame_C(self, 0) / float(frames) : 0.0f;
}
}  // namespace enemy::soldier

namespace
{
constexpr int32_t kStance = 16;

bool ToFirstOrSecondSet(OBJ_tdst_GameObject* self)
{
    // Actions 113 and 114 are the weapon set switches; while one plays, the wait and idle tracks
    // do not let the behaviour be left.
    return IsAction(self, 113) || IsAction(self, 114);
}

/// After a set switch the soldier stands (16 in a fight or on its link, else 0).
void StanceAfterSwitch(OBJ_tdst_GameObject* self, bool fightAware)
{
    int32_t waiting = 0;
    VeshMan_fnb_IsNetLinkWaiting(self, &waiting);
    const bool fight = Fight_Manager_fnb_IsFightOn(FightManager()) || waiting;
    // The condition groups as (not fightAware, or fight), so a caller that passes false gets
    // stance 16 whatever the fight manager and the link say.
    VeshMan_fnv_RequestAction(self, !fightAware || fight ? kStance : 0);
}

/// The weapon in the target's hand: the hero's equipped weapon; none for
/// other targets.
OBJ_tdst_GameObject* TargetWeapon(OBJ_tdst_GameObject* target)
{
    // Object reference 1 is the hero, and only its variables are read as hero variables. Null
    // means there is no weapon to block, and the caller then gives up.
    if (!target || target != AI2C_RefToObject(1)) return nullptr;
    const hero::Vars h(AI_InstanceOfObject(target));
    return h.Valid() ? AI2C_RefToObject(h.Get(hero::mo_EquippedWeapon)) : nullptr;
}

/// The hit-reaction block: the target attacks and its weapon touches the soldier.
void BlockDuringReaction(OBJ_tdst_GameObject* self, Vars& v, OBJ_tdst_GameObject* target)
{
    // The attack status is stored even when no block follows. The cheaper conditions come first,
    // and the overlap with the weapon is tested only once an attack is under way and a weapon is
    // known.
    v.Set(i_TargetAttackStatus, Fight_Manager_fni_GetActorAttackStatus(FightManager(), target));
    int32_t onAttack = 0;
    VeshMan_fnb_BlockOnAttack(self, &onAttack);
    if (v.Get(i_TargetAttackStatus) != 50 || !onAttack) return;
    OBJ_tdst_GameObject* weapon = TargetWeapon(target);
    if (!weapon || !AI_EvalFunc_COLBVIntersect_C(self, weapon)) return;
    // -1 stands for no result in both lookups. Without a block entry the soldier stays in its
    // reaction, and nothing has been changed yet apart from the stored status.
    int32_t entry = -1, direction = -1, taken = 0;
    VeshMan_fni_GetBlockEntry(self, &entry);
    if (entry == -1)
    {
        Report("VeshMan_Trk_HitReaction", "AI Error: Unable To Block");
        return;
    }
    VeshMan_fni_ChangeBehavior(self, &taken, entry);
    // Only the top byte of the entry becomes the flags: 0x0801003A leaves 0x08000000.
    v.Set(i_ActionEntryFlags, int32_t(uint32_t(entry) & 0xff000000u));
    VeshMan_fni_GetBlockDirectionEntry(self, &direction, v.Get(i_HurtDirection));
    // -1 has to be tested before masking, because -1 & 0xffff would turn into the id 0xffff. A
    // real entry keeps its low 16 bits and gets the top bit: 0x0801003B becomes 0x8000003B.
    VeshMan_fnv_RequestAction(self, direction == -1 ? -1 : (direction & 0xffff) | int32_t(0x80000000u));
    VeshMan_fnv_SetSight(self, target, 1.0f, 0);
}
}  // namespace

// Waiting can be left at any time except during a set switch. When the switch ends, this run still
// reports not done and only requests the stance; a later run that finds the new action current
// reports done.
int VeshMan_Trk_Wait()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = CurrentVars();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    VeshMan_fnv_CheckSuspendFreeze(self);
    const bool switching = ToFirstOrSecondSet(self);
    v.Set(b_TrackDone, switching ? 0 : 1);
    if (switching && Ended(self)) StanceAfterSwitch(self, true);
    if (v.Object(o_Target)) SlotMark(self, v);
    return AI_Cl_CompiledDone;
}

int VeshMan_Trk_Idle()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = CurrentVars();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    // Both frame tests must pass, so the glow slots are stopped only now and then and not on every
    // run.
    if (AI_EvalFunc_AIOneFrameIn11_C(self) && AI_EvalFunc_AIOneFrameIn5_C(self)) VeshMan_fnv_StopGlowSlots(self);
    VeshMan_fnv_CheckSuspendFreeze(self);
    const bool switching = ToFirstOrSecondSet(self);
    v.Set(b_TrackDone, 0);
    // An idle may be left once its action has ended, or as soon as the item key test for 1 fails.
    // During a set switch b_TrackDone stays 0, and its end leads to stance 16 without asking about
    // a fight, unlike in the wait track.
    if (!switching)
        v.Set(b_TrackDone, AI_EvalFunc_ACTTestNextItemKey_C(self, 1) && !Ended(self) ? 0 : 1);
    else if (Ended(self))
        VeshMan_fnv_RequestAction(self, kStance);
    SlotMark(self, v);
    return AI_Cl_CompiledDone;
}

int VeshMan_Trk_Walk()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = CurrentVars();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    // Either bit of 0x06000000 holds the walk until its action ends: entry flags 0x02000000 give
    // 0, 0x08000000 give 1.
    v.Set(b_TrackDone, (v.Get(i_ActionEntryFlags) & 0x06000000) ? 0 : 1);
    VeshMan_fnv_CheckSuspendFreeze(self);
    // The end overrides the flags above and returns before the slot mark.
    if (Ended(self))
    {
        v.Set(b_TrackDone, 1);
        return AI_Cl_CompiledDone;
    }
    if (v.Object(o_Target)) SlotMark(self, v);
    return AI_Cl_CompiledDone;
}

// A run never waits for its action to end, so another behaviour may take over on any frame.
int VeshMan_Trk_Run()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = CurrentVars();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    v.Set(b_TrackDone, 1);
    VeshMan_fnv_CheckSuspendFreeze(self);
    if (v.Object(o_Target)) SlotMark(self, v);
    return AI_Cl_CompiledDone;
}

int VeshMan_Trk_Attack()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = CurrentVars();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    v.Set(b_TrackDone, 0);
    int32_t flags = 0;
    VeshMan_fni_GetAttackFlags(self, &flags, v.Get(i_Behavior) & 0xffff);
    // The attack descriptor its blows' hurt messages carry (type, parameters,
    // direction): the key fields of the item playing.
    v.Set(i_AttackKey, AI_EvalFunc_ACTGetNextItemKey_C(self));
    // Both keys are refreshed on every run, before the test for the end, so hurt messages carry
    // the values of the item now playing and not those of an earlier one.
    v.Set(i_AttackKey2, AI_EvalFunc_ACTGetNextItemKey2_C(self));
    if (!Ended(self)) return AI_Cl_CompiledDone;
    v.Set(b_TrackDone, 1);
    // From here on the code runs only when the attack has ended: the hit list is emptied so that
    // blows of this attack do not count against the next, and an ordered attack is closed.
    VeshMan_fnv_ClearHitList(self);
    int32_t ordered = 0;
    VeshMan_fnb_OrderedAttackRunning(self, &ordered);
    if (ordered) VeshMan_fnv_EndOrderedAttack(self);
    if (OBJ_tdst_GameObject* target = v.Object(o_Target))
    {
        OBJ_tdst_GameObject* fm = FightManager();
        // Only the 0x1000 flag is asked here; the reach and frozen tests of SlotMark do not apply
        // after an attack.
        if (v.Get(i_StateFlags) & 0x1000) Fight_Manager_fnv_SetAttackerEngaged(fm, v.Object(o_Self), target, 1);
        Fight_Manager_fnv_NoteNearAttack(fm, target, v.Get(v_Pos));
        Fight_Manager_fnv_NoteAttackEnd(fm, v.Object(o_Self), target);
    }
    // Slot 3 is the one this track runs in. It is cleared last, after b_TrackDone and the fight
    // manager's notes are written.
    AI_EvalFunc_AITrackClear_C(3);
    return AI_Cl_CompiledDone;
}

int VeshMan_Trk_Block()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = CurrentVars();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    VeshMan_fnv_CheckSuspendFreeze(self);
    v.Set(b_TrackDone, 1);
    // 30 is the block's holding action: whichever other block action has just ended, the soldier
    // settles into it.
    if (Ended(self) && !IsAction(self, 30)) VeshMan_fnv_RequestAction(self, 30);
    // The block is held while its cooldown since the last block still runs and the recovery time
    // since the last hit is over. In all other cases it may be left, and b_TrackDone keeps the 1
    // set above.
    const bool holding = !AI_EvalFunc_TIMEElapsed_C(v.Get(f_LastBlockTime), v.Get(f_BlockCooldown)) &&
                         AI_EvalFunc_TIMEElapsed_C(v.Get(f_LastHitTime), v.Get(f_HitRecoverTime));
    if (holding)
        v.Set(b_TrackDone, 0);
    else if (IsAction(self, 30))
    {
        // Reached only when the block is no longer held and action 30 is current, so another block
        // action still playing neither gets these flags nor schedules a set switch.
        v.Set(i_ActionEntryFlags, 0x08010000);
        VeshMan_fnv_ScheduleSetSwitch(self);
        SlotMark(self, v);
    }
    return AI_Cl_CompiledDone;
}

int VeshMan_Trk_Strike()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = CurrentVars();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    v.Set(b_TrackDone, 0);
    // The behaviour's code is in the low 16 bits, with flags above it: 0x08000027 gives 39.
    const int32_t code = v.Get(i_Behavior) & 0xffff;
    if (Ended(self))
    {
        // Behaviour 121 ends in dying, not in a free choice: 0x80000058 is action 88 with the top
        // bit set, and b_TrackDone stays 0 so that nothing else is chosen in between.
        if (code == 121)
            VeshMan_fnv_StartDyingAction(self, int32_t(0x80000058u));
        else
            v.Set(b_TrackDone, 1);
        return AI_Cl_CompiledDone;
    }
    VeshMan_fnv_SetTurnTime(self, 0.0f);
    const float since = Now() - v.Get(f_StrikeTime);
    // Behaviour 39 turns its sight to the target over half a second: 0.2 seconds after the strike
    // the weight is 0.4. From 0.5 on the sight is no longer set here.
    if (code == 39 && since < 0.5f && v.Object(o_Target))
        VeshMan_fnv_SetSight(self, v.Object(o_Target), std::clamp(since / 0.5f, 0.0f, 1.0f), 0);
    // Behaviour 128 may be left 1.25 seconds after the strike even though its action still plays.
    if (code == 128 && since > 1.25f)
    {
        v.Set(f_StrikeTime, 0.0f);
        v.Set(b_TrackDone, 1);
    }
    return AI_Cl_CompiledDone;
}

int VeshMan_Trk_Strafe()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = CurrentVars();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    v.Set(b_TrackDone, 0);
    VeshMan_fnv_CheckSuspendFreeze(self);
    if (Ended(self))
    {
        // A look-at still in force would outlast the strafe, so it is cancelled before the track
        // is cleared.
        if (v.Get(i_LookAtMode)) VeshMan_fnv_CancelTwoPositions(self);
        v.Set(b_TrackDone, 1);
        AI_EvalFunc_AITrackClear_C(3);
        return AI_Cl_CompiledDone;
    }
    // Only behaviour 19 with b_BlendSide set blends its side channels; the other strafes just wait
    // for their end.
    if ((v.Get(i_Behavior) & 0xffff) != 19 || !v.Get(b_BlendSide)) return AI_Cl_CompiledDone;
    // The sight gap is scaled by 0.707107, the sine of 45 degrees, and capped: a gap of 0.353553
    // gives the goal 0.5, and anything from 0.707107 up gives 1.
    const float t = std::min(v.Get(f_SightGap), 0.707107f) / 0.707107f, step = FrameTime();
    // Channel 2 fades out by one frame time per run and stops at 0. It is worked out first because
    // its new weight limits channel 1.
    const float w2 = std::max(0.0f, AI_EvalFunc_ANIGetChannelWeight_C(self, 2) - step);
    float w1 = AI_EvalFunc_ANIGetChannelWeight_C(self, 1);
    // Channel 1 moves towards the goal by one step without passing it: with goal 0.5 and step
    // 0.03, 0.30 becomes 0.33 and 0.49 becomes 0.5.
    w1 = w1 < t ? std::min(t, w1 + step) : std::max(t, w1 - step);
    // The two weights together may not exceed 1: while channel 2 is at 0.8, channel 1 gets 0.2 at
    // most.
    w1 = std::clamp(std::min(w1, 1.0f - w2), 0.0f, 1.0f);
    AI_EvalFunc_ANISetChannelWeight_C(self, 2, w2);
    AI_EvalFunc_ANISetChannelWeight_C(self, 1, w1);
    return AI_Cl_CompiledDone;
}

int VeshMan_Trk_HitReaction()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = CurrentVars();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    v.Set(b_TrackDone, 0);
    // The end is handled before anything else, so a finished reaction can neither fall nor block.
    // Only bit 0x2000 is cleared, 0x3000 becoming 0x1000, which keeps the flag SlotMark depends
    // on.
    if (Ended(self))
    {
        v.Set(i_StateFlags, v.Get(i_StateFlags) & ~0x2000);
        v.Set(i_BlockStreak, 0);
        v.Set(i_EnemyHitCount, 0);
        v.Set(b_TrackDone, 1);
        VeshMan_fnv_StampSetSwitch(self);
        return AI_Cl_CompiledDone;
    }
    int32_t fall = 0;
    VeshMan_fnb_ShouldPlay7(self, &fall);
    // A due fall goes before a block and frees the behaviour without resetting the counters above.
    // A block is possible only past 0.35 of the animation: frame 14 of 40 is not enough, frame 15
    // is.
    if (fall)
        v.Set(b_TrackDone, 1);
    else if (OBJ_tdst_GameObject* target = v.Object(o_Target); target && AnimProgress(self) > 0.35f)
        BlockDuringReaction(self, v, target);
    return AI_Cl_CompiledDone;
}

// Turning cannot be left early; it is held until its action ends, and unlike action 41 it leaves
// the track slot alone.
int VeshMan_Trk_Turn()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = CurrentVars();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    v.Set(b_TrackDone, 0);
    if (Ended(self)) v.Set(b_TrackDone, 1);
    return AI_Cl_CompiledDone;
}

int VeshMan_Trk_Action41()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = CurrentVars();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    v.Set(b_TrackDone, 0);
    if (Ended(self))
    {
        // Done is reported before slot 3 is cleared, the same order as at the end of an attack.
        v.Set(b_TrackDone, 1);
        AI_EvalFunc_AITrackClear_C(3);
    }
    return AI_Cl_CompiledDone;
}

int VeshMan_Trk_Entry()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = CurrentVars();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    v.Set(b_TrackDone, 0);
    // Nothing happens until the entry action has ended. Then the set switch is scheduled, so that
    // the soldier changes weapon sets only after its entrance.
    if (!Ended(self)) return AI_Cl_CompiledDone;
    v.Set(b_TrackDone, 1);
    VeshMan_fnv_ScheduleSetSwitch(self);
    AI_EvalFunc_AITrackClear_C(3);
    return AI_Cl_CompiledDone;
}
