// The hero's death: the dying procedure every fatal path ends in, and the
// death behaviour on slot 2 (key 0xbb000017). While the time recorder still
// holds stored time the player may escape by rewinding (input action 4 with
// a power tank left); once the stored time is used up the hero lies dead and
// the in-game menu opens after a delay. Sub-states of state 21: 2101 falling
// to death, 2102 dying, 2103 dead on the ground with the stored time running
// out, 2104 waiting for the menu.

#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFparticles.h"
#include "ai/functions/AIFrecorder.h"
#include "ai/functions/AIFsfx.h"
#include "ai/functions/AIFsound.h"
#include "ai/functions/AIFtime.h"
#include "scripts/hero/HeroAir.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/encounters/rewind/VCRManagerProcs.h"
#include "scripts/enemies/actors/ActorManagerProcs.h"
#include "scripts/flow/FLWaliases.h"
#include "scripts/flow/FLWmenus.h"

using namespace hero;

namespace
{
constexpr uint32_t kDeathFightManagerKey = 0x08002717u, kVcrManagerKey = 0x0a000411u, kActorManagerKey = 0x080003b6u;
constexpr uint32_t kMarkerKey = 0xbb0000ddu, kDeathParticleKey = 0x2e005825u;
constexpr uint32_t kRewindSound = 0xf00f0011u, kFallDeathSound = 0xf00f0043u;
constexpr uint32_t kDeathTrackKey = 0xbb000017u;
constexpr float kRewindPressWindow = 0.35f, kMinStoredFraction = 0.01f;

// Object references behind the content keys used here. O() reads only what the last Refresh()
// stored, so the procedures that use these references call Refresh() first.
struct DeathRefs
{
    AI2C_KeyCache cache;
    uint32_t fightManager = 0, vcr = 0, actorManager = 0, global = 0, marker = 0, particle = 0;
    void Refresh()
    {
        // The six lookups are repeated only when the cache asks for it, which keeps the call cheap
        // enough for each pass of the behaviour.
        if (!cache.Refresh()) return;
        fightManager = AI_ResolveKey('(', kDeathFightManagerKey);
        vcr = AI_ResolveKey('(', kVcrManagerKey);
        actorManager = AI_ResolveKey('(', kActorManagerKey);
        global = AI_ResolveKey('(', kGlobalKey);
        marker = AI_ResolveKey('(', kMarkerKey);
        particle = AI_ResolveKey('(', kDeathParticleKey);
    }
    static OBJ_tdst_GameObject* O(uint32_t ref) { return AI2C_RefToObject(ref); }
};
DeathRefs g_DeathRefs;

// Turns the out parameter into a plain answer. Both callers ask only after they have found the
// hero on the ground.
bool KnockedBack(OBJ_tdst_GameObject* hero)
{
    int32_t out = 0;
    Kaelor_fn_KnockBackAtLedge(hero, &out);
    return out != 0;
}

void DeathSound(OBJ_tdst_GameObject* hero, uint32_t key, bool forced)
{
    if (forced) AI_EvalFunc_SNDPlayForced_C(hero, 2, int32_t(key));
    else AI_EvalFunc_SNDPlay_C(hero, 2, int32_t(key));
}

/// Time scale 1 and the slow-motion variables cleared.
void ClearSlowMotion(Vars& v)
{
    AI_EvalFunc_TIMESetScale_C(1.0f);
    v.Set(b_SlowMoOn, 0);
    v.Set(f_SlowMoLeft, 0.0f);
    v.Set(b_SlowMoStarted, 0);
    v.Set(f_SlowMoScale, 1.0f);
}

/// The end-of-dying reset: no slow motion, the game-over delay from the
/// stored time, the recording stopped.
void EndOfDying(Vars& v)
{
    ClearSlowMotion(v);
    v.Set(f_DeathTime, AI_EvalFunc_TIMEGet_C());
    // Half of the stored time left gives 5 seconds. LieDead writes both the time and the delay
    // again before sub-state 2104 compares them.
    v.Set(f_GameOverDelay, AI_EvalFunc_EVEPlayerGetTimeFraction_C() * 10.0f);
    // DrainStoredTime does nothing while this same test holds, so the recording is stopped before
    // the stored time is meant to run down.
    if (AI_EvalFunc_EVEPlayerIsStarting_C()) AI_EvalFunc_EVEPlayerStop_C();
}

bool OnGround(OBJ_tdst_GameObject* hero)
{
    return AI_EvalFunc_COLReportExists_C(hero, 64) != 0;
}

void DeathPulse()
{
    Pulse(0.2f, 180, 180);
}

/// A press of input action 4 within 0.35 s, a power tank and stored time
/// left: the rewind starts (its sound plays even with effects off).
bool TryRewind(OBJ_tdst_GameObject* hero, Vars& v)
{
    if (v.Get(i_SubState) == 2104 || !v.Get(b_PowerEnabled) || v.Get(i_PowerTanks) <= 0) return false;
    // The margin closes the escape slightly before death is final: at a fraction between 0 and
    // 0.01 no rewind starts, yet LieDead still waits for 0.
    if (AI_EvalFunc_EVEPlayerIsActive_C() || AI_EvalFunc_EVEPlayerGetTimeFraction_C() <= kMinStoredFraction)
        return false;
    if (!PressedWithin(hero, v, 4, kRewindPressWindow)) return false;
    int32_t started = 0;
    VCR_Manager_fnb_StartRewind(DeathRefs::O(g_DeathRefs.vcr), &started, 0, 1, 0);
    // The manager may decline, so the sound and the cost come only after it reports a start. A
    // refused press costs no tank.
    if (!started) return false;
    DeathSound(hero, kRewindSound, true);
    v.Set(i_PowerTanks, v.Get(i_PowerTanks) - 1);
    return true;
}

/// The dead step: the dead action (unless the fall's own action stays), off
/// the actor manager's player category, waiting for the menu.
void LieDead(OBJ_tdst_GameObject* hero, Vars& v, bool fallAction, float delay)
{
    // The clock restarts here, so the delay counts from lying dead and not from the fatal blow.
    v.Set(f_DeathTime, AI_EvalFunc_TIMEGet_C());
    v.Set(f_GameOverDelay, delay);
    if (!fallAction) AI_EvalFunc_ACTSetAction_C(hero, v.Get(mi_FollowEndAction));
    Actor_Manager_fnv_RemoveActor(DeathRefs::O(g_DeathRefs.actorManager), 0, hero);
    v.Set(i_SubState, 2104);
}

/// Sub-state 2101; true when the pass ends.
bool FallingToDeath(OBJ_tdst_GameObject* hero, Vars& v, bool keyed, bool fallAction)
{
    // Action 346 gets its first ten frames undisturbed: no landing is tested and, since the pass
    // ends, no stored time drains.
    if (AI_EvalFunc_ACTGetAction_C(hero) == 346 && AI_EvalFunc_ANIGetFrame_C(hero, 0) < 10.0f) return true;
    // Contact counts only during a fall action or when the animation item carries the key, so a
    // body brushing the ground in another pose keeps falling.
    if ((keyed || fallAction) && OnGround(hero))
    {
        Kaelor_fnv_LandingEffects(hero, 6.0f);
        // Ends the pass with the sub-state still 2101, so the landing is tried again on the next
        // one.
        if (KnockedBack(hero)) return true;
        EndOfDying(v);
        // The two follow actions are played later, the first by Dying and the second by LieDead. A
        // fall therefore runs 62, 64, 65, and any other landing 63, 429, 430.
        v.Set(mi_FollowAction, fallAction ? 64 : 429);
        v.Set(mi_FollowEndAction, fallAction ? 65 : 430);
        AI_EvalFunc_ACTSetAction_C(hero, fallAction ? 62 : 63);
        DeathSound(hero, kFallDeathSound, false);
        Kaelor_fnv_LandingEffects(hero, 6.0f);
        DeathPulse();
        v.Set(i_SubState, 2102);
        return true;
    }
    // Falling on with time left returns false, which lets the behaviour go on to drain it. When it
    // runs out in mid-air the hero counts as dead without ever landing.
    if (AI_EvalFunc_EVEPlayerGetTimeFraction_C() > 0.0f) return false;
    LieDead(hero, v, fallAction, 1.0f);
    return true;
}

// Sends a dying body without ground back to sub-state 2101. Action 399 is not one of the two fall
// actions, so the landing there depends on the item key.
void FallAgain(OBJ_tdst_GameObject* hero, Vars& v)
{
    AI_EvalFunc_ACTSetAction_C(hero, 399);
    AI_EvalFunc_DYNChangeFlags_C(hero, 0, 0x40000000);
    v.Set(i_SubState, 2101);
}

/// Sub-state 2102; true when the pass ends.
bool Dying(OBJ_tdst_GameObject* hero, Vars& v, bool fallAction)
{
    const int32_t action = v.Get(i_Action);
    if (AI_EvalFunc_ACTGetAction_C(hero) == 387) Kaelor_fnv_DriftToTransPos(hero, 2.0f);
    if (AI_EvalFunc_ACTGetAction_C(hero) == 405) Kaelor_fnv_DriftToTransPos(hero, 6.0f);
    const bool hurtDown = action >= 417 && action <= 419, knocked = action == 393 || action == 395;
    // Action 419 is tested from frame 4 on, without waiting for item 1 as the test below does. The
    // comma expressions run the change and then end the pass.
    if (action == 419 && AI_EvalFunc_ANIGetFrame_C(hero, 0) > 4.0f && !OnGround(hero)) return FallAgain(hero, v), true;
    if ((hurtDown || knocked) && AI_EvalFunc_ACTGetActionItem_C(hero) == 1)
    {
        if (!OnGround(hero)) return FallAgain(hero, v), true;
        // Only the sub-state changes here, since the knock-back has just been carried out by the
        // call itself.
        if (KnockedBack(hero)) return v.Set(i_SubState, 2101), true;
    }
    // Until the state bit is set the hero is still dying. Returning false keeps the stored time
    // draining meanwhile.
    if (!AI_EvalFunc_ACTGetStateBit_C(hero)) return false;
    AI_EvalFunc_COLChangeActiveZones_C(hero, 0, 4);
    AI_EvalFunc_OBJDetachFromFather_C(hero);
    EndOfDying(v);
    // A fall action is kept, because LyingDown recognises by it that the body has yet to hit the
    // ground.
    if (!fallAction) AI_EvalFunc_ACTSetAction_C(hero, v.Get(mi_FollowAction));
    v.Set(i_SubState, 2103);
    // False is deliberate: the behaviour tests 2103 next, so LyingDown already runs in this same
    // pass.
    return false;
}

/// Sub-state 2103; true when the pass ends.
bool LyingDown(OBJ_tdst_GameObject* hero, Vars& v, bool fallAction)
{
    // Landing after the dying ended in the air. It happens once, because action 64 replaces the
    // fall action and the next pass no longer sees one.
    if (fallAction && OnGround(hero))
    {
        Kaelor_fnv_LandingEffects(hero, 6.0f);
        DeathPulse();
        v.Set(mi_FollowEndAction, 65);
        AI_EvalFunc_ACTSetActionEx_C(hero, 64, 62, 16, 10);
        AI_EvalFunc_COLChangeActiveZones_C(hero, 0, 4);
    }
    if (AI_EvalFunc_EVEPlayerGetTimeFraction_C() > 0.0f) return false;
    LieDead(hero, v, fallAction, 2.0f);
    return true;
}

/// Stored time drains by the frame time while the player could still rewind
/// (a tank and the power, action 1 not held), ten times faster otherwise.
void DrainStoredTime(OBJ_tdst_GameObject* hero, Vars& v)
{
    if (v.Get(i_SubState) == 2104 || AI_EvalFunc_EVEPlayerIsStarting_C()) return;
    const float dt = AI_EvalFunc_TIMEGetFrameTime_C();
    // Holding action 1 gives up the chance to rewind and hurries the end. A frame of 0.02 s then
    // uses 0.2 s of stored time.
    const bool canRewind = v.Get(i_PowerTanks) > 0 && v.Get(b_PowerEnabled) && !Held(hero, v, 1);
    AI_EvalFunc_EVEPlayerUseTime_C(canRewind ? dt : 10.0f * dt);
}
}  // namespace

void Kaelor_fnv_EndSlowMotion(OBJ_tdst_GameObject* obj, int32_t)
{
    Target t(obj, "Kaelor_fnv_EndSlowMotion");
    if (t) ClearSlowMotion(t.V());
}

// Puts the hero into state 21 and hands over to the death behaviour. A second call is ignored
// unless forced. The follow actions are not set here although the behaviour plays them, so the
// caller has to set mi_FollowAction and mi_FollowEndAction beforehand.
void Kaelor_fnv_Die(OBJ_tdst_GameObject* obj, int32_t action, int32_t blendA, int32_t blendB, int32_t blendC,
                    float delay, int32_t force)
{
    Target t(obj, "Kaelor_fnv_Die");
    if (!t || (t.V().Get(i_State) == 21 && !force)) return;
    g_DeathRefs.Refresh();
    OBJ_tdst_GameObject* hero = t.Obj();
    Vars& v = t.V();
    ClearSlowMotion(v);
    Fight_Manager_fnv_MarkHeroDead(DeathRefs::O(g_DeathRefs.fightManager), hero);
    Kaelor_fn_PlayPartAnimation(hero, 8, 0, 1.0f);
    Kaelor_fn_PlayPartPose(hero, 4, 1.0f);
    Kaelor_fn_SetWeaponActivation(hero, -1, 0);
    Kaelor_fn_SetWeaponModifierActivation(hero, -1, 0);
    Kaelor_fnv_SetFootIK(hero, 0, 5.0f, 0.0f);
    v.Set(i_State, 21);
    // Dying on the spot is the default. A caller whose hero is still falling overwrites this with
    // 2101 after the call, as Kaelor_fnv_KnockOffHold does.
    v.Set(i_SubState, 2102);
    // A blendA of -2 means no blend was asked for, and the other two blend values are then
    // ignored.
    if (blendA == -2) AI_EvalFunc_ACTSetAction_C(hero, action);
    else AI_EvalFunc_ACTSetActionEx_C(hero, action, blendA, blendB, blendC);
    v.Set(i_Life, 0);
    v.Set(mb_Invulnerable, 0);
    v.Set(mf_DeathDelay, delay);
    v.Set(mf_DeathTime, AI_EvalFunc_TIMEGet_C());
    AI_EvalFunc_SNDSkipVoice_C();
    Kaelor_fnv_NotifyCompanion(hero, 331, nullptr);
    // Comes last, so the behaviour finds the state, sub-state and action already in place on its
    // first pass.
    AI_EvalFunc_AITrackChange_C(2, FunctionOfKey(kDeathTrackKey));
}

// One pass of the death. The sub-states are tested in rising order, so a step that moves on and
// returns false is followed by the next one at once. A step returning true ends the pass before
// the drain.
int Kaelor_Bhv_Rewind()
{
    OBJ_tdst_GameObject* hero = AI_gpst_CurrentGameObject;
    Target t(hero, "Kaelor_Bhv_Rewind");
    if (!t) return AI_Cl_CompiledDone;
    g_DeathRefs.Refresh();
    Vars& v = t.V();
    // Read once before anything changes it, so the steps judge the pass by the action it began
    // with.
    const int32_t current = AI_EvalFunc_ACTGetAction_C(hero);
    const bool keyed = AI_EvalFunc_ACTTestNextItemKey_C(hero, 0x1000) != 0;
    const bool fallAction = current == 59 || current == 396;
    // Tried before the steps, so a press wins over a landing or a final death falling in the same
    // pass.
    if (TryRewind(hero, v)) return AI_Cl_CompiledDone;
    if (v.Get(i_SubState) == 2101 && FallingToDeath(hero, v, keyed, fallAction)) return AI_Cl_CompiledDone;
    if (v.Get(i_SubState) == 2102 && Dying(hero, v, fallAction)) return AI_Cl_CompiledDone;
    if (v.Get(i_SubState) == 2103 && LyingDown(hero, v, fallAction)) return AI_Cl_CompiledDone;
    if (v.Get(i_SubState) == 2104)
    {
        if (AI_EvalFunc_TIMEGet_C() - v.Get(f_DeathTime) >= v.Get(f_GameOverDelay))
        {
            Global_fnv_OpenInGameMenu(DeathRefs::O(g_DeathRefs.global));
            // Clearing the track ends this behaviour, which keeps the menu from being opened again
            // on the next pass.
            AI_EvalFunc_AITrackCurClear_C();
        }
        return AI_Cl_CompiledDone;
    }
    DrainStoredTime(hero, v);
    return AI_Cl_CompiledDone;
}

void Kaelor_fnv_ResetAfterCheckpoint(OBJ_tdst_GameObject* obj)
{
    Target t(obj, "Kaelor_fnv_ResetAfterCheckpoint");
    if (!t) return;
    g_DeathRefs.Refresh();
    OBJ_tdst_GameObject* hero = t.Obj();
    Vars& v = t.V();
    // Without the marker the hero stays where he is and the rest of the reset still runs.
    if (OBJ_tdst_GameObject* marker = DeathRefs::O(g_DeathRefs.marker)) AI_EvalFunc_OBJCopyWorld_C(hero, marker);
    AI_EvalFunc_OBJDetachFromFather_C(hero);
    Kaelor_fn_TransitionToMovement(hero, 0, -2, 0, 0);
    v.Set(b_KeepInteractOnLand, 0);
    v.Set(b_Dead, 1);
    v.Set(gao_InteractObject, 0u);
    // -1 stands for no effect. Writing it back keeps a later reset from touching an effect already
    // handled.
    if (const int32_t effect = v.Get(i_SlowMoEffect); effect != -1)
    {
        AI_EvalFunc_SFXSetInt_C(hero, effect, 26100, 2);
        v.Set(i_SlowMoEffect, -1);
    }
    Kaelor_fnv_StopLayerFlash(hero);
    Kaelor_fnv_SetGlow(hero, 0.0f);
    AI_EvalFunc_SFXParticleSetFlags_C(DeathRefs::O(g_DeathRefs.particle), 0x40000, 0);
}

void Kaelor_fni_GetLife(OBJ_tdst_GameObject* obj, int32_t* out)
{
    *out = 0;
    Target t(obj, "Kaelor_fni_GetLife");
    if (t) *out = t.V().Get(i_Life);
}

void Kaelor_fnb_DiedOfFall(OBJ_tdst_GameObject* obj, int32_t* out)
{
    *out = 0;
    Target t(obj, "Kaelor_fnb_DiedOfFall");
    if (t) *out = t.V().Get(b_FallDeath);
}
