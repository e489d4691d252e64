// The knock-down reaction (state 18): thrown down (1803) by the hurt
// actions 417-419, lying (1804) with the idle 422, guarding on the ground
// (1806) and struck while lying (1805). From lying the hero gets up into
// movement, into the combat stance, or straight into an attack.

#include <cmath>

#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFtime.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroFight.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/enemies/actors/ActorManagerProcs.h"

using namespace hero;

namespace
{
// Runs one step of the knock-down for each call of Kaelor_Bhv_KnockDown, chosen by mi_BhvSubState.
// The steps change course by writing the sub-state, which is read once at the start, so a new one
// takes effect on the next call. Lying is the hub: being thrown down, guarding and being struck
// all lead back to it, and from it the hero leaves for movement or the fight. An attack has to be
// started before UpIntoCombat, which hands the current track to the fight.
constexpr float kKnockPress = 0.2f;

bool Pressed(OBJ_tdst_GameObject* hero, Vars& v, int32_t input)
{
    return PressedWithin(hero, v, input, kKnockPress);
}

// Looks for material 32 in one contact report only: 64 if it exists, else 128. The position falls
// back to the given hero when the key resolves to no object.
void Repulse(OBJ_tdst_GameObject* hero)
{
    int32_t mask = 0;
    if (AI_EvalFunc_COLReportExists_C(hero, 64)) mask = 64;
    else if (AI_EvalFunc_COLReportExists_C(hero, 128)) mask = 128;
    if (!mask || AI_EvalFunc_COLReportFindByMaterial_C(hero, mask, 32) == -1) return;
    OBJ_tdst_GameObject* self = ObjectOfKey(kHeroObjectKey);
    const MATH_tdst_Vector at = self ? PosOf(self) : PosOf(hero);
    Actor_Manager_fn_Repulse_At(ActorManager(), self, at, 1.3f, 0.1f, 100.0f, -3, 3);
}

void FallOff(OBJ_tdst_GameObject* hero, Vars& v)
{
    Kaelor_fn_TransitionToAirborne(hero, 399, 0, 0, -2, 0, 0, 1);
    v.Set(mv_MoveDir, MATH_tdst_Vector{0, 0, 0});
}

void ThrownDown(OBJ_tdst_GameObject* hero, Vars& v)
{
    const bool ground = AI_EvalFunc_COLReportExists_C(hero, 64) != 0;
    // Action 419 can turn into a fall as soon as it is past frame 4, while the others wait for
    // action item 1. At frame 5 without ground 419 falls at once, but 417 plays on.
    if (v.Get(mi_Action) == 419 && AI_EvalFunc_ANIGetFrame_C(hero, 0) > 4.0f && !ground) return FallOff(hero, v);
    if (AI_EvalFunc_ACTGetActionItem_C(hero) != 1) return;
    if (!ground) return FallOff(hero, v);
    int32_t edge = 0;
    Kaelor_fn_LandOnLedgeEdge(hero, &edge);
    // The ledge reaction has taken over, so the lying sub-state must not be written over it.
    if (edge) return;
    Kaelor_SetupZde(hero, 5);
    v.Set(mf_KnockDownTime, Now());
    v.Set(mi_BhvSubState, 1804);
}

void Stamp(Vars& v)
{
    // The flag is renewed by the input track each frame, so this tells whether the hero is on such
    // ground now.
    if (v.Get(mb_SpecialGround)) v.Set(mf_StampA, Now());
}

void UpIntoCombat(OBJ_tdst_GameObject* hero, Vars& v)
{
    Kaelor_fnv_ResetAttackState(hero);
    v.Set(mf_PushSideBlend, 15.0f);
    v.Set(mb_Guarding, 0);
    v.Set(mi_ComboState, 0);
    Kaelor_fn_PlayPartPose(hero, 0, 1.0f);
    v.Set(mi_BhvState, 10);
    v.Set(mi_BhvSubState, 1808);
    AI_EvalFunc_DYNChangeFlags_C(hero, 0x40000000, 0);
    const MATH_tdst_Vector down{0, 0, -1};
    AI_EvalFunc_DYNSetVector_C(hero, &down);
    AI_EvalFunc_AITrackCurChange_C(AI_ValueToFunction(Fight().fightTrack));
}

/// Step 3.2: the attacks from the ground with the sword drawn; false when
/// none started.
bool DrawnAttack(OBJ_tdst_GameObject* hero, Vars& v)
{
    int32_t started = 0;
    Kaelor_fn_bTryMultiTargetAttack(hero, &started);
    if (started)
    {
        Stamp(v);
        // When the finisher already runs on track 2 it keeps control; UpIntoCombat would overwrite
        // its state and sub-state and change the track.
        if (!AI_EvalFunc_AITrackIs_C(2, AI_ValueToFunction(Fight().finisher))) UpIntoCombat(hero, v);
        return true;
    }
    const bool sword = Pressed(hero, v, 2);
    // Input 2 wins when both were pressed. Input 3 counts only with the power ability.
    if (!sword && !(v.Get(mb_PowerAbility) && Pressed(hero, v, 3))) return false;
    StartAction(hero, v, sword ? 551 : 555);
    Stamp(v);
    OBJ_tdst_GameObject* best = Actor_Manager_fno_GetBestActorForMultiTarget(ActorManager(), 1, hero, nullptr,
                                                                             SightOf(hero), 3.141593f, 4.5f, 5);
    // With no actor found the old enemy is cleared rather than kept.
    v.Set(mo_NearEnemy, best ? AI_ObjectToValue(best) : 0u);
    UpIntoCombat(hero, v);
    return true;
}

// The order sets the priority: guard, attack, drawing the sword, getting up, and the idle only
// when nothing was asked.
void Lying(OBJ_tdst_GameObject* hero, Vars& v)
{
    const bool drawn = v.Get(mb_SwordDrawn) != 0;
    if (v.Get(mb_SwordAbility) && !AI_EvalFunc_ACTTestItemFlags_C(hero, 1) && Held(hero, v, 5))
    {
        // GuardOnGround eases on from this value, so each guard has to start from the middle.
        v.Set(mf_GuardLean, 0.0f);
        if (drawn) StartAction(hero, v, 423);
        else AI_EvalFunc_ACTSetActionEx_C(hero, 423, 441, 64, 6), v.Set(mi_Action, 423);
        v.Set(mb_SwordDrawn, 1);
        return v.Set(mi_BhvSubState, 1806);
    }
    if (drawn && DrawnAttack(hero, v)) return;
    const bool attack = Pressed(hero, v, 2) || (v.Get(mb_PowerAbility) && Pressed(hero, v, 3));
    if (!drawn && v.Get(mb_SwordAbility) && attack)
    {
        // Stays in the lying sub-state; mi_Action is written by hand because this call bypasses
        // StartAction.
        AI_EvalFunc_ACTSetActionEx_C(hero, 442, 441, 16, 6);
        return v.Set(mi_Action, 442);
    }
    // Input 2 gets this far only without the sword ability, since the branches above take it in
    // the other cases.
    if (Pressed(hero, v, 0) || Pressed(hero, v, 2))
    {
        v.Set(mo_NearEnemy, 0u);
        v.Set(mo_TargetObject, 0u);
        Stamp(v);
        if (drawn) Kaelor_fn_EnterCombat(hero, 450);
        else Kaelor_fn_TransitionToMovement(hero, 0, 421, 80, 12);
        return Kaelor_fn_PlayPartPose(hero, 0, 1.0f);
    }
    if (AI_EvalFunc_ACTGetStateBit_C(hero)) StartAction(hero, v, 422);
}

void GuardOnGround(OBJ_tdst_GameObject* hero, Vars& v)
{
    // The guard ends only when both flags are clear and input 5 is up, so letting go early does
    // not cut it short.
    if (!AI_EvalFunc_ACTTestItemFlags_C(hero, 1) && !AI_EvalFunc_ACTTestPlayerFlag2_C(hero) &&
        !Held(hero, v, 5))
    {
        StartAction(hero, v, 422);
        return v.Set(mi_BhvSubState, 1804);
    }
    if (!AI_EvalFunc_ANIChannelIsValid_C(hero, 1)) return;
    const float rel = v.Get(mf_StickRelAngle);
    // Stick left gives 1 and right gives -1; at a tilt of 0.25 or less the lean returns to 0.
    const float target = v.Get(mf_StickMagnitudeRaw) > 0.25f ? (rel < 0.0f ? 1.0f : -1.0f) : 0.0f;
    // Moves a share of the way each frame: at a frame time of 0.02 the share is 0.14, so a lean of
    // 0 heading for 1 becomes 0.14.
    const float lean = AI_EvalFunc_MATHLerp_C(v.Get(mf_GuardLean), target, 7.0f * FrameTime());
    v.Set(mf_GuardLean, lean);
    AI_EvalFunc_ANIResetChannels_C(hero);
    // The sign picks the channel and the size is the weight: -0.3 puts 0.3 on channel 2.
    if (lean < 0.0f) AI_EvalFunc_ANISetChannelWeight_C(hero, 2, -lean);
    else AI_EvalFunc_ANISetChannelWeight_C(hero, 1, lean);
}
}  // namespace

int Kaelor_Bhv_KnockDown()
{
    OBJ_tdst_GameObject* hero = AI_gpst_CurrentGameObject;
    Target t(hero, "Kaelor_Bhv_KnockDown");
    if (!t) return AI_Cl_CompiledDone;
    Vars& v = t.V();
    const int32_t sub = v.Get(mi_BhvSubState);
    // Skipped while the hero is still being thrown down.
    if (sub != 1803) Repulse(hero);
    if (sub == 1803) ThrownDown(hero, v);
    else if (sub == 1804) Lying(hero, v);
    else if (sub == 1806) GuardOnGround(hero, v);
    else if (sub == 1805 && AI_EvalFunc_ACTGetStateBit_C(hero))
    {
        StartAction(hero, v, 422);
        v.Set(mi_BhvSubState, 1804);
    }
    return AI_Cl_CompiledDone;
}
