// The combat behaviour (track slot 2 in state 10): each frame it keeps an
// opponent within 6 m and in sight, moves the marker above it, runs the
// backward jump, the counter stance, the forward-jump attack, the guard, the
// attack choice, the stances and the timed power, turns the hero toward the
// opponent or the stick, and gives control back to the ground movement when
// the fight is over. Answering 1000 early ends the frame.

#include <cmath>

#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFraycast.h"
#include "ai/functions/AIFtime.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroEdge.h"
#include "scripts/hero/HeroFight.h"
#include "scripts/hero/HeroFightSteps.h"
#include "scripts/hero/HeroLever.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/enemies/actors/ActorManagerProcs.h"

using namespace hero;

namespace
{
constexpr float kFightRange = 6.0f;
constexpr int32_t kHiddenMaterial = 54;

bool Flag(OBJ_tdst_GameObject* hero, int32_t bit)
{
    return (AI_EvalFunc_ACTGetItemFlags_C(hero) & bit) != 0;
}

void SetEnemy(Vars& v, OBJ_tdst_GameObject* enemy)
{
    v.Set(mo_NearEnemy, enemy ? AI_ObjectToValue(enemy) : 0u);
}

/// A kept opponent out of sight: the object in the way when it is a fighter
/// of another class, the opponent itself behind material 54, else the best
/// other actor around.
void CheckLineOfSight(OBJ_tdst_GameObject* hero, Vars& v, OBJ_tdst_GameObject* enemy)
{
    const MATH_tdst_Vector p = PosOf(hero), d = FlatTo(hero, enemy);
    const MATH_tdst_Vector from{p.x, p.y, p.z + 1.2f};
    OBJ_tdst_GameObject* hit = CastFrom(hero, from, d);
    if (!hit) return;
    if (RayHitMaterialId() == kHiddenMaterial)
    {
        if (hit == enemy) return;
        OBJ_tdst_GameObject* fm = FightManager();
        if (!(Fight_Manager_fni_GetActorCombatStatus(fm, hit) & 0x46) && Fight_Manager_fnb_ClassDiffers(fm, 2, hit) == 1)
            SetEnemy(v, hit);
        return;
    }
    SetEnemy(v, Actor_Manager_fno_GetBestActorForMultiTarget(ActorManager(), 1, hero, enemy, SightOf(hero),
                                                             3.141593f, kFightRange, 1));
}

/// Step 6: the opponent is dropped when it fled, fell or went beyond 6 m,
/// then replaced by the nearest actor; a kept one must stay in sight.
void KeepOpponent(OBJ_tdst_GameObject* hero, Vars& v)
{
    if (Flag(hero, 16)) return;
    OBJ_tdst_GameObject* enemy = v.Object(mo_NearEnemy);
    if (!enemy) SetEnemy(v, nullptr);  // a removed opponent reads null through its handle
    else if ((Fight_Manager_fni_GetActorCombatStatus(FightManager(), enemy) & 0x44) && !v.Get(mb_AttackInProgress))
        enemy = nullptr;
    else if (Distance(hero, enemy) > kFightRange)
        enemy = nullptr;
    if (!enemy)
    {
        SetEnemy(v, Actor_Manager_fno_GetNearestActor(ActorManager(), 1, hero, kFightRange));
        return;
    }
    CheckLineOfSight(hero, v, enemy);
}

/// Step 7: the marker above the opponent; answers the distance to it (100
/// without one).
float PlaceMarker(OBJ_tdst_GameObject* hero, Vars& v, uint32_t before)
{
    OBJ_tdst_GameObject* marker = AI2C_RefToObject(Fight().marker);
    OBJ_tdst_GameObject* enemy = v.Object(mo_NearEnemy);
    if (!enemy)
    {
        if (before) v.Set(mf_EnemyLostTime, Now());
        if (marker) AI_EvalFunc_OBJSetPos_C(marker, &kNoPoint);
        return 100.0f;
    }
    v.Set(mb_EnemyEngaged, 1);
    const MATH_tdst_Vector b = PosOf(enemy);
    const MATH_tdst_Vector above{b.x, b.y, b.z + 2.0f};
    if (marker) AI_EvalFunc_OBJSetPos_C(marker, &above);
    return Distance(hero, enemy);
}

/// Step 8, in the backward jump; true when the frame ends.
bool JumpBackward(OBJ_tdst_GameObject* hero, Vars& v)
{
    if (v.Get(mi_BhvSubState) != 1112) return false;
    const float f = AI_EvalFunc_ANIGetFrame_C(hero, 0);
    const bool ground = AI_EvalFunc_COLReportExists_C(hero, 0x40) != 0;
    if (((f > 4.0f && f < 6.0f) || f > 8.7f) && !ground) AI_EvalFunc_DYNChangeFlags_C(hero, 0, 0x40000);
    if (!AI_EvalFunc_ACTGetStateBit_C(hero)) return false;
    if (!ground)
    {
        Kaelor_fn_TransitionToAir(hero, 59, 0, 0, -2, 0, 0, 0);
        return true;
    }
    if (Held(hero, v, 0))
    {
        StartAction(hero, v, AI_EvalFunc_MATHRandInt_C(0, 9) > 4 ? 465 : 466);
        return true;
    }
    Kaelor_fnv_SetFootIK(hero, 1, 5.0, 0);
    return false;
}

/// Step 10, in the forward jump: its attack; true when it started.
bool ForwardJumpAttack(OBJ_tdst_GameObject* hero, Vars& v)
{
    if (v.Get(mi_BhvSubState) != 1131) return false;
    const int32_t a = v.Get(mi_Action), item = AI_EvalFunc_ACTGetActionItem_C(hero);
    int32_t action = 0;
    if ((((a == 523 || a == 524) && AI_EvalFunc_ACTGetStateBit_C(hero)) || item == 1) && PressedWithin(hero, v, 2, 0.5f))
        action = 462;
    else if (v.Get(mb_PowerAbility) && item == 1 && PressedWithin(hero, v, 3, 0.5f)) action = 463;
    if (!action) return false;
    v.Set(mi_AttackClass, 0);
    StartAction(hero, v, action);
    v.Set(mi_BhvSubState, 1132);
    return true;
}

/// Steps 11 to 13: the attack's follow-up, the guard and the power button.
void GuardAndButtons(OBJ_tdst_GameObject* hero, Vars& v)
{
    if (Flag(hero, 64) && !v.Get(mb_AttackHit)) StartAction(hero, v, 577);
    const bool guard = v.Object(mo_NearEnemy) && Held(hero, v, 5);
    v.Set(mb_Guarding, guard ? 1 : 0);
    if (guard) v.Set(mi_ComboState, 0);
    if (JustPressed(hero, v, 3)) v.Set(mb_CounterWithPower, 0);
    if (!Held(hero, v, 3))
    {
        v.Set(mi_ComboState, 0);
        v.Set(mi_ChargeHold, 0);
    }
}

/// Step 14: an attack; true when the frame ends.
bool Attack(OBJ_tdst_GameObject* hero, Vars& v)
{
    const int32_t secondary = AI_EvalFunc_ANIGetSecondaryAction_C(hero);
    int32_t started = 0;
    if (secondary == 439 || secondary == 440)
    {
        if (!AI_EvalFunc_TIMEElapsed_C(v.Get(mf_SwordToggleTime), 0.3f)) return false;
        Kaelor_fn_bChooseAttack(hero, &started, std::fabs(v.Get(mf_StickRelAngle)));
        return started != 0;
    }
    const bool guarding = v.Get(mb_Guarding) != 0;
    if (!v.Get(mb_AttackInProgress))
    {
        if (guarding) return false;
        if (JustPressed(hero, v, 3) && UseObject(hero))
        {
            SetEnemy(v, nullptr);
            return true;
        }
    }
    if (guarding) return false;
    Kaelor_fn_bChooseAttack(hero, &started, std::fabs(v.Get(mf_StickRelAngle)));
    if (!started) return false;
    Kaelor_fnv_RequestReaction(hero, 1, 0.5f);
    Kaelor_fn_SetWeaponActivation(hero, -1, 0);
    Kaelor_fn_SetWeaponModifierActivation(hero, -1, 0);
    v.Set(mf_LastAttackTime, Now());
    return true;
}

/// Step 19: leaving the fight; true when the hero left.
bool Leave(OBJ_tdst_GameObject* hero, Vars& v)
{
    const bool sheathe = PressedWithin(hero, v, 1, 0.2f);
    OBJ_tdst_GameObject* enemy = v.Object(mo_NearEnemy);
    const int32_t sub = v.Get(mi_BhvSubState);
    const bool over =
        !enemy && ((sub == 1106 && AI_EvalFunc_TIMEElapsed_C(v.Get(mf_StanceTime), 4.0f)) || sub == 1102);
    if (!(sheathe || v.Get(mb_GotoMode) || over) || (Flag(hero, 1) && !Flag(hero, 2))) return false;
    if (sheathe)
    {
        AI_EvalFunc_ANISetSecondaryAction_C(hero, 437);
        v.Set(mb_SwordDrawn, 0);
        const int32_t kind = enemy ? Fight_Manager_fni_GetActorKind(FightManager(), enemy) : 2;
        if (kind != 2 && kind != 3) Kaelor_fnv_NotifyCompanion(hero, 341, nullptr);
    }
    int32_t forward = 0, gait = 0;
    Kaelor_fnb_TestStickTurn(hero, &forward, 1.570796f, 0.25f, 0);
    Kaelor_fn_iGetMovementActionBasedOnJoy(hero, &gait, forward ? v.Get(mf_StickMagnitudeRaw) : 0.0f);
    v.Set(mi_Gait, gait);
    Kaelor_fn_TransitionToMovement(hero, gait, -2, 0, 0);
    SetEnemy(v, nullptr);
    v.Set(mo_TargetObject, 0u);
    return true;
}

/// Steps 1 to 5.
bool Prologue(OBJ_tdst_GameObject* hero, Vars& v)
{
    const MATH_tdst_Vector down{0, 0, -1}, dyn = AI_EvalFunc_DYNGetVector_C(hero);
    if (dyn.x != down.x || dyn.y != down.y || dyn.z != down.z) AI_EvalFunc_DYNSetVector_C(hero, &down);
    int32_t fell = 0;
    if (AI_EvalFunc_TIMEElapsed_C(v.Get(mf_CombatStartTime), 0.3f))
    {
        Kaelor_fn_CheckFall(hero, &fell, 1);
        if (fell) return true;
    }
    const MATH_tdst_Vector s = AI_EvalFunc_DYNGetSpeed_C(hero);
    v.Set(mi_Gait, std::sqrt(s.x * s.x + s.y * s.y) > 1.0f ? 2 : 1);
    const int32_t a = v.Get(mi_Action);
    if (a != 465 && a != 466 && ChecksEdge(hero, 0)) return true;
    if (v.Get(mo_TargetObject) && AI_EvalFunc_TIMEElapsed_C(v.Get(mf_TargetObjectTime), 0.5f))
        v.Set(mo_TargetObject, 0u);
    return false;
}
}  // namespace

int Kaelor_Bhv_Combat()
{
    OBJ_tdst_GameObject* hero = AI_gpst_CurrentGameObject;
    if (!IsHero(hero)) return AI_Cl_CompiledDone;
    Vars v = CurrentVars();
    if (Prologue(hero, v)) return AI_Cl_CompiledDone;
    const uint32_t before = v.Get(mo_NearEnemy);
    KeepOpponent(hero, v);
    const float distance = PlaceMarker(hero, v, before);
    if (JumpBackward(hero, v)) return AI_Cl_CompiledDone;
    int32_t counter = 0;
    Kaelor_fn_bTryCounterStance(hero, &counter);
    if (counter || ForwardJumpAttack(hero, v)) return AI_Cl_CompiledDone;
    GuardAndButtons(hero, v);
    if (Attack(hero, v)) return AI_Cl_CompiledDone;
    fight::Stance(hero, v);
    if (fight::TimedPower(hero, v)) return AI_Cl_CompiledDone;
    fight::Face(hero, v, distance);
    if (!AI_EvalFunc_TIMEElapsed_C(v.Get(mf_SwordToggleTime), 0.5f)) return AI_Cl_CompiledDone;
    Leave(hero, v);
    return AI_Cl_CompiledDone;
}
