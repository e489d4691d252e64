// The soldier's behaviour tracks of falls, staggers, downs and dying, and
// the body removal of slot 2: a downed soldier gets up after f_DeathDuration
// unless b_DieForGood is set; a dying one ends in VeshMan_fnv_StartDeath,
// which installs the body removal.

#include "scripts/enemies/soldier/VeshManTracks.h"

#include <cmath>

#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFmodifier.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFrecorder.h"
#include "ai/functions/AIFtime.h"
#include "scripts/enemies/soldier/VeshManCommon.h"
#include "scripts/enemies/soldier/VeshManProcs.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/encounters/rewind/VCRManagerProcs.h"

using namespace enemy;
using namespace enemy::soldier;

namespace
{
// Takes a soldier from losing its footing to standing again or being removed, with one track for
// each phase. The behaviour tracks hold b_TrackDone at 0 while their phase lasts and start the
// next action when one ends, so the sequence is carried by action numbers: a fall 87 or 121 leads
// to lying 88, and that to 44 or to 90. They share their state through the soldier's variables:
// f_ReactionTime is the clock for lying and holding, f_LastGroundTime tells a landing, and
// b_DieForGood picks the ending. Body removal is the last phase and destroys the object.
constexpr int32_t kStance = 16, kDynamicsHold = 0x40000000;
constexpr int32_t kAll = -1;
constexpr int32_t kGroundReport = 64, kSecondaryPlayer = 4, kLoopsAtSpeed = 2;

bool Landed(const Vars& v, float within)
{
    // The caller chooses how old the last ground contact may be: 0.02 s for a fall, 0.05 s for a
    // throw.
    return Now() - v.Get(f_LastGroundTime) < within;
}

/// A throw whose secondary action loops (mode 2) lands on a frame that
/// touches the ground: in its first item only past half the item's frames,
/// in its second at once.
bool LoopedThrowLands(OBJ_tdst_GameObject* self)
{
    if (!AI_EvalFunc_COLReportExists_C(self, kGroundReport)) return false;
    const int32_t item = AI_EvalFunc_ACTGetActionItem_C(self);
    // Contact at 40% of the first item is ignored and the soldier flies on; at 60% it lands. Items
    // after the second never land here.
    return (item == 0 && AnimProgress(self) > 0.5f) || item == 1;
}

/// A fall's hard landing: no life left, the landing 43 as a behaviour (its
/// track ends in death).
void FallDeath(OBJ_tdst_GameObject* self, Vars& v)
{
    // The extra life is counted apart from i_Life, so both are emptied before the landing starts.
    v.Set(i_ExtraLife, 0);
    v.Set(i_Life, 0);
    VeshMan_fnv_EmitLandingParticles(self, 4.0f, 1.0f);
    VeshMan_fnv_StartRegisteredAction(self, 43, 0, 1);
}

/// The end of a stagger: back to the fight with a third of the life.
void StaggerOver(OBJ_tdst_GameObject* self, Vars& v)
{
    v.Set(b_TrackDone, 1);
    v.Set(i_ReactionKind, 0);
    v.Set(b_ContactSuspended, 0);
    // This clears the four bits 0x100 to 0x800 together: 0x540 becomes 0x40.
    v.Set(i_StateFlags, v.Get(i_StateFlags) & ~0xf00);
    MATH_tdst_Vector best{};
    int32_t idle = 0;
    if (OBJ_tdst_GameObject* target = v.Object(o_Target))
    {
        if (target == AI2C_RefToObject(2)) Fight_Manager_fnv_NoteNearAttack(FightManager(), target, v.Get(v_Pos));
        // The path is computed before the order track starts, so that it is in place when that
        // track takes over.
        VeshMan_fnv_GetBestTargetPosition(self, &best, nullptr);
        VeshMan_fnv_ComputePath(self, &best);
        VeshMan_fnv_StartOrderTrack(self);
    }
    else if (Fight_Manager_fnb_IsIdle(FightManager(), &idle), idle)
    {
        // Without a target the orders are processed first, so that the best position is asked for
        // after them; with a busy manager there is neither an order nor a path.
        VeshMan_fnv_ProcessCombatOrders(self, 1, 0);
        VeshMan_fnv_GetBestTargetPosition(self, &best, nullptr);
        VeshMan_fnv_ComputePath(self, &best);
    }
    VeshMan_fnv_ScheduleSetSwitch(self);
    VeshMan_fnv_ClearDeathGlowStates(self);
    v.Set(i_ExtraLife, v.Get(i_ExtraLifeMax));
    // Integer division rounds down: a maximum of 100 gives 33, and one below 3 gives 0, which the
    // check below reports.
    v.Set(i_Life, v.Get(i_LifeMax) / 3);
    if (v.Get(i_Life) < 1) Report("VeshMan_Trk_Stagger", "AI Error: life after a stagger below 1");
    VeshMan_fnv_StartRegisteredAction(self, kStance, 0, 1);
}

/// Action 88 lying: the death effects near the end, then death or getting up.
void Lying(OBJ_tdst_GameObject* self, Vars& v)
{
    const float lying = Now() - v.Get(f_ReactionTime), duration = v.Get(f_DeathDuration);
    // Lying ends with the action or after f_DeathDuration, whichever comes first. With a duration
    // of 6 s the death effects start at 4 s, and b_DeathEffectsOn keeps them from starting again
    // on each run.
    if (!Ended(self) && lying < duration)
    {
        if (lying >= duration - 2.0f && !v.Get(b_DeathEffectsOn)) VeshMan_fnv_StartDeathEffects(self);
        return;
    }
    // State bit 0x40000 holds back getting up: nothing is started and the soldier lies on until a
    // later run finds the bit clear. It doesn't hold back action 90.
    if (v.Get(b_DieForGood))
        VeshMan_fnv_StartRegisteredAction(self, 90, 0, 1);
    else if (!(v.Get(i_StateFlags) & 0x40000))
        VeshMan_fnv_StartRegisteredAction(self, 44, 0, 1);
}

/// The fall to the ground (87, 121): its ground effect once, then 88 or 90.
void Falling(OBJ_tdst_GameObject* self, Vars& v)
{
    if (Ended(self))
    {
        VeshMan_fnv_ScheduleSetSwitch(self);
        if (v.Get(b_DieForGood))
            VeshMan_fnv_StartRegisteredAction(self, 90, 0, 1);
        else
        {
            VeshMan_fnv_StartRegisteredAction(self, 88, 0, 1);
            // Lying measures its time from this stamp, so it is set as action 88 starts.
            v.Set(f_ReactionTime, Now());
        }
        // The effect is armed again here for the next fall.
        v.Set(b_DownEffectPending, 1);
    }
    else if (v.Get(b_DownEffectPending))
    {
        const float progress = AnimProgress(self);
        // On material 53 the effect comes after 30% of the animation, on other ground after 70%;
        // clearing the pending flag limits it to one per fall.
        if (v.Get(b_GroundMaterial53) && progress > 0.3f)
        {
            VeshMan_fnv_SendEventMessage22(self);
            v.Set(b_DownEffectPending, 0);
        }
        else if (!v.Get(b_GroundMaterial53) && progress > 0.7f)
        {
            VeshMan_fnv_EmitLandingParticles(self, 6.0f, 1.5f);
            v.Set(b_DownEffectPending, 0);
        }
    }
    int32_t hit = 0;
    VeshMan_fnb_BodyCollisionHurt(self, &hit, v.Object(o_Self));
}
}  // namespace

int VeshMan_Trk_GetUp()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = CurrentVars();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    v.Set(b_TrackDone, 0);
    if (!Ended(self))
    {
        // The target is followed on only one frame in five, which spreads the cost over time.
        if (v.Object(o_Target) && AI_EvalFunc_AIOneFrameIn5_C(self))
        {
            const MATH_tdst_Vector at = v.Get(v_TargetPos);
            VeshMan_fnv_LookAtPosition(self, &at);
        }
        return AI_Cl_CompiledDone;
    }
    v.Set(b_TrackDone, 1);
    for (auto field : {i_ReactionKind, b_ContactSuspended, i_GuardChainCount, i_StaggerCount, i_CounterCount})
        v.Set(field, 0);
    // Getting up restores half of the life, rounded down (75 gives 37), where the end of a stagger
    // gives only a third; the extra life comes back in full.
    v.Set(i_Life, v.Get(i_LifeMax) / 2);
    v.Set(i_ExtraLife, v.Get(i_ExtraLifeMax));
    VeshMan_fnv_CheckSuspendFreeze(self);
    // With a target the soldier goes straight back to its order track; without one it has its
    // waiting orders processed instead.
    if (v.Object(o_Target))
        VeshMan_fnv_StartOrderTrack(self);
    else
        VeshMan_fnv_ProcessCombatOrders(self, 1, 0);
    VeshMan_fnv_ClearDeathGlowStates(self);
    VeshMan_fnv_StartRegisteredAction(self, kStance, 0, 1);
    return AI_Cl_CompiledDone;
}

int VeshMan_Trk_Fall()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = CurrentVars();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    v.Set(b_TrackDone, 0);
    AI_EvalFunc_DYNChangeFlags_C(self, 0, kDynamicsHold);
    // The fall passes through three actions: 7 in the air, 43 for the landing and 6 after it. Only
    // the end of 6 sets b_TrackDone.
    if (IsAction(self, 7))
    {
        if (Landed(v, 0.02f))
        {
            // Only the height difference counts, not the distance covered. From z = 12, landing at
            // 6 is a drop of 6 and kills, landing at 9 is a drop of 3 and plays 43, and a drop of
            // 0.2 or less leaves action 7 running. Ten seconds without ground contact kill as
            // well.
            const float h = std::fabs(v.Get(v_FallStartPos).z - v.Get(v_Pos).z);
            if (h > 5.0f)
                FallDeath(self, v);
            else if (h > 0.2f)
            {
                VeshMan_fnv_EmitLandingParticles(self, 4.0f, 1.0f);
                // A survivable landing only requests the action and stays in this track, while
                // FallDeath starts 43 as a behaviour of its own.
                VeshMan_fnv_RequestAction(self, 43);
            }
        }
        else if (AI_EvalFunc_TIMEElapsed_C(v.Get(f_LastGroundTime), 10.0f))
            FallDeath(self, v);
    }
    else if (IsAction(self, 43) && Ended(self))
    {
        VeshMan_fnv_EmitLandingParticles(self, 4.0f, 1.0f);
        VeshMan_fnv_RequestAction(self, 6);
    }
    else if (IsAction(self, 6) && Ended(self))
    {
        AI_EvalFunc_DYNChangeFlags_C(self, 0, kDynamicsHold);
        v.Set(b_ContactSuspended, 0);
        v.Set(f_LastGroundTime, Now());
        v.Set(b_TrackDone, 1);
    }
    return AI_Cl_CompiledDone;
}

int VeshMan_Trk_Thrown()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = CurrentVars();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    v.Set(b_TrackDone, 0);
    const MATH_tdst_Vector a = v.Get(v_FallStartPos), b = v.Get(v_Pos);
    // A throw that doesn't loop lands only when it is more than 0.8 from its start, so ground
    // contact at take-off isn't taken for a landing. With 0.6 sideways and 0.8 up the distance is
    // 1.0, which is enough.
    const float d = std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
    if (IsAction(self, 5))
    {
        AI_EvalFunc_DYNChangeFlags_C(self, kDynamicsHold, 0);
        if (Ended(self))
        {
            // One write clears 0x400000 and sets 0x2, leaving the other state bits as they were.
            v.Set(i_StateFlags, (v.Get(i_StateFlags) & ~0x400000) | 0x2);
            v.Set(b_TrackDone, 1);
            v.Set(b_ContactSuspended, 0);
        }
        return AI_Cl_CompiledDone;
    }
    if (!IsAction(self, 4)) return AI_Cl_CompiledDone;
    bool lands = false;
    if (AI_EvalFunc_ACTGetPlayerWord_C(self, kSecondaryPlayer) == kLoopsAtSpeed)
    {
        lands = LoopedThrowLands(self);
        // A looping throw has no end of its own, so after 7 s without ground contact the soldier
        // dies in the air instead of looping on.
        if (!lands && AI_EvalFunc_TIMEElapsed_C(v.Get(f_LastGroundTime), 7.0f))
        {
            DieInTheAir(self, v, "VeshMan_Trk_Thrown");
            return AI_Cl_CompiledDone;
        }
    }
    else
        lands = d > 0.8f && Landed(v, 0.05f);
    if (lands)
    {
        VeshMan_fnv_EmitLandingParticles(self, 2.0f, 1.0f);
        VeshMan_fnv_RequestAction(self, 5);
    }
    return AI_Cl_CompiledDone;
}

int VeshMan_Trk_Stagger()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = CurrentVars();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    v.Set(b_TrackDone, 0);
    // Both turn values are zeroed on every run, which keeps the soldier from turning while it
    // staggers.
    VeshMan_fnv_SetTurnSpeed(self, 0.0f);
    VeshMan_fnv_SetTurnTime(self, 0.0f);
    OBJ_tdst_GameObject* target = v.Object(o_Target);
    const bool held = IsAction(self, 124) || IsAction(self, 125);
    if (target && held)
    {
        const int32_t theirs = AI_EvalFunc_ACTGetAction_C(target);
        // Actions 124 and 125 depend on what the target is doing: while it plays 450 or 451, the
        // soldier's speed is set to zero on each run.
        if (theirs == 450 || theirs == 451)
        {
            const MATH_tdst_Vector still{0.0f, 0.0f, 0.0f};
            AI_EvalFunc_DYNSetSpeed_C(self, &still);
            AI_EvalFunc_ANISetPlayerMode_C(self, 0, 3);
        }
    }
    if (Ended(self))
    {
        // The end of 124 or 125 isn't the end of the stagger: action 89 follows, and only the end
        // of another action returns the soldier to the fight.
        if (held)
            VeshMan_fnv_RequestAction(self, 89);
        else
            StaggerOver(self, v);
        return AI_Cl_CompiledDone;
    }
    int32_t fall = 0;
    // A stagger still playing can turn into a fall, so this is asked on each run until the action
    // ends.
    VeshMan_fnb_ShouldPlay7(self, &fall);
    if (fall)
    {
        int32_t entry = -1;
        VeshMan_fni_GetAction7(self, &entry);
        VeshMan_fnv_StartRegisteredAction(self, entry, 0, 0);
    }
    return AI_Cl_CompiledDone;
}

int VeshMan_Trk_Down()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = CurrentVars();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    v.Set(b_TrackDone, 0);
    const int32_t flags = v.Get(i_StateFlags);
    // Bit 0x400 comes before everything else: for 3 s after f_ReactionTime the track does nothing
    // more.
    if (flags & 0x400)
    {
        if (AI_EvalFunc_TIMEElapsed_C(v.Get(f_ReactionTime), 3.0f))
        {
            // The clock restarts when the hold ends, so the held time doesn't count towards the
            // time spent lying.
            v.Set(f_ReactionTime, Now());
            VeshMan_fnv_ClearSlicePending(self);
            VeshMan_fnv_ClearSliceFlags(self);
            // The flags are read again because the two calls above may have changed them; writing
            // back the earlier copy would undo that.
            v.Set(i_StateFlags, v.Get(i_StateFlags) & ~0x400);
        }
        return AI_Cl_CompiledDone;
    }
    if (flags & 0x100)
    {
        // Clearing the whole group also removes 0x100, so this branch doesn't repeat on the next
        // run.
        v.Set(i_StateFlags, flags & ~0xf00);
        if (v.Get(b_DeathEffectsOn)) VeshMan_fnv_EndDeathEffect(self);
        if (IsAction(self, 88))
        {
            // This is action 88 (0x58) with the force bit on top, because 88 is already playing
            // and has to start over.
            VeshMan_fnv_RequestAction(self, int32_t(0x80000058u));
            VeshMan_fnv_StartDeathReaction(self, 0);
        }
        return AI_Cl_CompiledDone;
    }
    if (IsAction(self, 88))
        Lying(self, v);
    else
        Falling(self, v);
    return AI_Cl_CompiledDone;
}

int VeshMan_Trk_Reaction84()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = CurrentVars();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    v.Set(b_TrackDone, 0);
    if (v.Get(i_StateFlags) & 0x40000)
    {
        // While bit 0x40000 is set the soldier waits up to 25 s, and each run renews the 2.5 hold
        // on the target timers. After that the wait is reported and the reaction goes on without
        // it.
        if (!AI_EvalFunc_TIMEElapsed_C(v.Get(f_ReactionTime), 25.0f))
        {
            // Being static, the key list is built on the first run that gets here and shared by
            // all soldiers after that.
            static auto keys = Keys(KeyRef{'(', kHeroObjectKey});
            Fight_Manager_fnv_HoldTargetTimers(FightManager(), keys.Object(0), 2.5f);
            return AI_Cl_CompiledDone;
        }
        Report("VeshMan_Trk_Reaction84", "AI Error: the interaction never came");
        VeshMan_fnv_ClearSliceFlags(self);
    }
    OfferRewind("VeshMan_Trk_Reaction84", 2.0f);
    AI_EvalFunc_EVEPlayerRemoveTrack_C(self);
    const MATH_tdst_Vector still{0.0f, 0.0f, 0.0f};
    AI_EvalFunc_DYNSetSpeed_C(self, &still);
    AI_EvalFunc_DYNChangeFlags_C(self, 0, int32_t(0x80000000u));
    AI_EvalFunc_COLChangeActiveZones_C(self, 0, kAll);
    AI_EvalFunc_COLChangeActiveCobs_C(self, 0, kAll);
    if (v.Get(i_ReactionKind) == 8)
    {
        // A run that finds either of these bits only clears them; action 90 starts on a later run
        // that finds both clear.
        if (v.Get(i_StateFlags) & 0x30000)
            v.Set(i_StateFlags, v.Get(i_StateFlags) & ~0x30000);
        else
        {
            v.Set(b_TrackDone, 1);
            VeshMan_fnv_StartRegisteredAction(self, 90, 0, 1);
        }
    }
    else if (v.Get(i_ReactionKind) == 11)
    {
        VeshMan_fnv_StartRegisteredAction(self, 97, 0, 1);
        v.Set(i_StateFlags, v.Get(i_StateFlags) & ~0x80000);
        v.Set(b_TrackDone, 0);
    }
    return AI_Cl_CompiledDone;
}

int VeshMan_Trk_Dying()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = CurrentVars();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    v.Set(b_TrackDone, 0);
    // Death starts only after the current action has played out; until then each run does no more
    // than hold b_TrackDone at 0.
    if (!Ended(self)) return AI_Cl_CompiledDone;
    VeshMan_fnv_ScheduleSetSwitch(self);
    VeshMan_fnv_StartDeath(self, 0);
    return AI_Cl_CompiledDone;
}

int VeshMan_Trk_Shatter()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = CurrentVars();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    v.Set(b_TrackDone, 0);
    if (!Ended(self)) return AI_Cl_CompiledDone;
    VeshMan_fnv_ScheduleSetSwitch(self);
    // The soldier goes over to lying, where the choice between getting up and dying is made.
    VeshMan_fnv_StartRegisteredAction(self, 88, 0, 1);
    return AI_Cl_CompiledDone;
}

int VeshMan_Trk_BodyRemoval()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = CurrentVars();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    if (v.Get(b_HasDesintegration) && AI_EvalFunc_MDF28GetParam_C(v.Object(o_HeadBone), 0, 12) >= 0.75f)
    {
        VeshMan_fnv_PushShortPulse(self);
        // Clearing the flag makes the pulse a single one, although the parameter may stay at 0.75
        // or above on later runs.
        v.Set(b_HasDesintegration, 0);
    }
    // Messages are dropped on every run, so none pile up for a body waiting to be removed.
    AI_EvalFunc_MSGClearAll_C(self);
    OBJ_tdst_GameObject* vcr = VcrManager();
    if (!vcr) ReportMissing("VeshMan_Trk_BodyRemoval", kVcrManagerKey);
    // The rewind check is reached only after the action has ended and with a manager present, so a
    // null manager is never asked.
    const bool allowed = Ended(self) && vcr && VCR_Manager_fnb_CheckRewindTime(vcr);
    // A body without b_DieForGood goes 15 s after f_DeathTime even if the rewind check never
    // agrees; one with the flag has to wait for that check.
    const bool expired = !v.Get(b_DieForGood) && AI_EvalFunc_TIMEElapsed_C(v.Get(f_DeathTime), 15.0f);
    if (!allowed && !expired) return AI_Cl_CompiledDone;
    VeshMan_fnv_HideWeapons(self, 1);
    // Destroying comes last, and its result is returned directly, so nothing uses the soldier
    // afterwards.
    return AI_EvalFunc_OBJ_Destroy_C(self);
}
