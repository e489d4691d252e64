// Landings: the reactions that take a landing before the landing proper
// (slopes, edges, objects and beams), then the landing by the height fallen
// (drop): above 8.75 the fall kills; above 6.25 it is a hard landing of 10
// points of damage unless the stick asks for a roll; 6.25 or less is soft.
// With K (the action planned the landing) every landing that does not kill
// goes into the hard-landing recovery. Two versions share these steps: the
// air behaviour's and the second airborne behaviour's (LandingKind); where
// they part:
//
//   step                      | Air                         | Second
//   ------------------------- | --------------------------- | ---------------------------
//   death with K              | action 63 (429, 430)        | Die(426, 400, 16, 2) (429, 430)
//   hard landing rolled       | needs no K                  | needs no K (same)
//   hard landing without roll | damage, companion 340       | damage, companion 340 (same)
//   soft landing with K       | recovery                    | recovery (same)
//   landing attacks (fight)   | b_FightMode, buffer [1]     | mb_AirAttack, mi_AirAttackKind
//                             | (the same words)            |
//   filter bit 0x200          | cleared on touching down    | left to the return to movement
//   fall death                | death cry, the hero stopped | neither
//   the return to movement    | stick behind: gait 0        | the gait as it is
//
// and the landing dust and effects put under a landing hero.

#include <algorithm>
#include <cmath>

#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynforces.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFparticles.h"
#include "ai/functions/AIFsound.h"
#include "ai/functions/AIFtime.h"
#include "scripts/hero/HeroAir.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroEdge.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/flow/FLWaliases.h"

using namespace hero;

namespace
{
constexpr float kDeadlyDrop = 8.75f, kHardDrop = 6.25f;
constexpr MATH_tdst_Vector kDown{0, 0, -1};
constexpr uint32_t kLandingFightManagerKey = 0x08002717u, kDeathSound = 0xf00f0043u;
constexpr uint32_t kCopiedKey = 0x33000d47u, kDustSourceKey = 0x2e010ecfu;

struct LandingRefs
{
    AI2C_KeyCache cache;
    uint32_t global = 0, fightManager = 0, copied = 0, dustSource = 0;
    void Refresh()
    {
        if (!cache.Refresh()) return;
        global = AI_ResolveKey('(', kGlobalKey);
        fightManager = AI_ResolveKey('(', kLandingFightManagerKey);
        copied = AI_ResolveKey('(', kCopiedKey);
        dustSource = AI_ResolveKey('(', kDustSourceKey);
    }
};
LandingRefs g_Refs;

void SetAction(OBJ_tdst_GameObject* hero, int32_t action)
{
    AI_EvalFunc_ACTSetAction_C(hero, action);
}

void StartAttack(OBJ_tdst_GameObject* hero, int32_t action)
{
    Kaelor_fnv_StartAttack(hero, action);
}

/// A fall death: the dying actions and the death, after 3 s.
void Die(OBJ_tdst_GameObject* hero, Vars& v, bool k, LandingKind kind)
{
    v.Set(b_FallDeath, 1);
    v.Set(mi_FollowAction, k ? 429 : 64);
    v.Set(mi_FollowEndAction, k ? 430 : 65);
    if (k && kind == LandingKind::Second) Kaelor_fnv_Die(hero, 426, 400, 16, 2, 3.0f, 0);
    else Kaelor_fnv_Die(hero, k ? 63 : 62, -2, 0, 0, 3.0f, 0);
}

/// The hard-landing recovery (state 18, sub-state 1804).
void Recover(OBJ_tdst_GameObject* hero, Vars& v)
{
    v.Set(i_State, 18);
    v.Set(i_SubState, 1804);
    Kaelor_fnv_RequestReaction(hero, 3, 1.5f);
    Kaelor_SetupZde(hero, 5);
    SetAction(hero, 400);
    AI_EvalFunc_AITrackChange_C(2, FunctionOfKey(kRecoveryTrackKey));
    Pulse(0.2f, 140, 140);
}

/// The ground finisher (state 10, sub-state 1143) with its action set by
/// the caller.
void Finisher(OBJ_tdst_GameObject* hero, Vars& v)
{
    AI_EvalFunc_DYNChangeFlags_C(hero, 0x40000000, 0);
    const MATH_tdst_Vector down{0, 0, -1}, none{0, 0, 0};
    AI_EvalFunc_DYNSetVector_C(hero, &down);
    AI_EvalFunc_DYNSetFriction_C(hero, &none);
    v.Set(i_State, 10);
    v.Set(i_SubState, 1143);
    AI_EvalFunc_AITrackChange_C(2, FunctionOfKey(kActorHoldTrackKey));
}

/// In fight mode: the landing attack of the jump's attack (506 or 507).
void FightLanding(OBJ_tdst_GameObject* hero, Vars& v, int32_t f, int32_t buffered)
{
    OBJ_tdst_GameObject* target = AI2C_RefToObject(v.Get(gao_InteractActor));
    int32_t attack = 510;
    if (f == 506)
    {
        if (buffered == 2) attack = 502;
        else if (buffered == 3 && v.Get(b_PowerEnabled) && target &&
                 Fight_Manager_fni_GetActorCombatStatus(AI2C_RefToObject(g_Refs.fightManager), target) != 2)
        {
            Finisher(hero, v);
            AI_EvalFunc_ACTSetActionEx_C(hero, 591, 504, 16, 4);
            Pulse(0.1f, 140, 140);
            return;
        }
    }
    else if (f == 507)
    {
        const bool accepted =
            buffered == 2 && target &&
            Fight_Manager_fni_DispatchActionInteraction(AI2C_RefToObject(g_Refs.fightManager), hero, target, 6) == 1;
        attack = accepted ? 503 : buffered == 2 ? 502 : buffered == 3 ? 501 : 510;
    }
    StartAttack(hero, attack);
    Pulse(0.1f, 140, 140);
}

/// A soft landing without K; true when it ended in an attack or finisher.
bool SoftLanding(OBJ_tdst_GameObject* hero, Vars& v, int32_t f, LandingKind kind)
{
    if (v.Get(i_Action) == 508)
    {
        Finisher(hero, v);
        SetAction(hero, 509);
        Pulse(0.1f, 140, 140);
        return true;
    }
    const bool fight = kind == LandingKind::Air ? v.Get(b_FightMode) != 0 : v.Get(mb_AirAttack) != 0;
    const int32_t buffered = kind == LandingKind::Air ? v.Get(ai_AttackBuffer[1]) : v.Get(mi_AirAttackKind);
    if (fight && (f == 506 || f == 507)) return FightLanding(hero, v, f, buffered), true;
    if (!fight && AI_EvalFunc_ACTTestItemFlags_C(hero, 8))
    {
        const int32_t attack = PressedWithin(hero, v, 2, 0.5f)                              ? 500
                               : v.Get(b_PowerEnabled) && PressedWithin(hero, v, 3, 0.5f) ? 501
                                                                                          : 510;
        StartAttack(hero, attack);
        Pulse(0.1f, 140, 140);
        return true;
    }
    if (!fight && (f == 523 || f == 524)) return StartAttack(hero, f), true;
    v.Set(i_MoveAction, f == 86 ? 0 : -1);
    return false;
}

/// Step 7: the pulse, then the fight or the return to movement.
void Tail(OBJ_tdst_GameObject* hero, Vars& v, LandingKind kind)
{
    Pulse(0.1f, 140, 140);
    if (v.Get(b_SwordDrawn) && AI2C_RefToObject(v.Get(gao_InteractActor))) return StartAttack(hero, 450);
    if (kind == LandingKind::Air && v.Get(i_MoveAction) == -1)
    {
        const MATH_tdst_Vector sight = SightOf(hero), up = UpOf(hero);
        const MATH_tdst_Vector stick = AI_EvalFunc_MATHRotateVectorAroundAxis_C(&sight, &up, -v.Get(f_StickAngle));
        if (AI_EvalFunc_MATHAngle_C(&sight, &stick) > 2.181662f) v.Set(i_MoveAction, 0);
    }
    Kaelor_fn_TransitionToMovement(hero, v.Get(i_MoveAction), -2, 0, 0);
}

/// Step 1 of the landing.
void Touch(OBJ_tdst_GameObject* hero, Vars& v, bool k, LandingKind kind)
{
    if (!k) Kaelor_fnv_SetFootIK(hero, 1, -1.0, 0);
    v.Set(b_WallKickArmed, 0);
    v.Set(b_Landed, 1);
    if (!v.Get(b_KeepInteractOnLand)) v.Set(gao_InteractObject, 0);
    v.Set(i_MoveAction, -2);
    if (kind == LandingKind::Air) AI_EvalFunc_COLChangeFilterMask_C(hero, 0, 0x200);
    Kaelor_fnv_AttachToCarrier(hero, AI_EvalFunc_COLGetReportOtherObject_C(hero, 64));
}

/// The particles of kind 0 around the point: n of them within r.
void Scatter(OBJ_tdst_GameObject* hero, const MATH_tdst_Vector& at, float height, int32_t material, bool source)
{
    const int32_t n = height < 2.0f ? 0 : height < 5.0f ? 2 : height < 8.0f ? 4 : 6;
    const float r = height < 5.0f ? 0.4f : height < 8.0f ? 0.6f : 0.8f;
    for (int32_t i = 0; i < n; ++i)
    {
        const float x = AI_EvalFunc_MATHRandFloat_C(-r, r), y = AI_EvalFunc_MATHRandFloat_C(-r, r);
        const MATH_tdst_Vector p{at.x + x, at.y + y, at.z};
        Global_fn_GenerateFootStepParticles(AI2C_RefToObject(g_Refs.global), 0, material, p, kDown);
        if (!source) continue;
        OBJ_tdst_GameObject* dust = AI2C_RefToObject(g_Refs.dustSource);
        const MATH_tdst_Vector below{p.x, p.y, p.z - 0.5f};
        if (dust) AI_EvalFunc_SFXParticleAddSource_C(dust, &below, nullptr, nullptr, nullptr, hero);
    }
}
}  // namespace

void hero::AirLanding(OBJ_tdst_GameObject* hero, Vars& v, const Touchdown& t)
{
    v.Set(b_AirContact, 0);
    v.Set(b_KnockedOff, 0);
    if (!AI_EvalFunc_TIMEElapsed_C(v.Get(f_EdgeCatchTime), 0.5f)) return;
    int32_t out = 0;
    if (Kaelor_fn_KnockBackOnSlope(hero, &out), out) return Pulse(0.15f, 180, 180);
    if (t.k && (Kaelor_fn_LandOnLedgeEdge(hero, &out), out)) return Pulse(0.15f, 180, 180);
    if (Kaelor_fnb_CheckLandingObject(hero, &out, 0), out)
    {
        Kaelor_fnb_NotifyCollided(hero, &out, 192, 1);
        Kaelor_fnb_PushAwayObjects(hero, &out, 192);
        if (out) Kaelor_fnv_RandomHop(hero, 5.0f, 3.0f);
        return;
    }
    if (Kaelor_fn_PushOffSlopedEdge(hero, &out), out)
    {
        Kaelor_fnb_NotifyCollided(hero, &out, 192, 0);
        Kaelor_fnb_PushAwayObjects(hero, &out, 192);
        return;
    }
    if (Kaelor_fnb_SlideOffBeam(hero, &out, 64), out) return;
    if (!v.Get(b_NoLandingReaction)) Land(hero, v, t, LandingKind::Air);
}

void hero::Land(OBJ_tdst_GameObject* hero, Vars& v, const Touchdown& t, LandingKind kind)
{
    g_Refs.Refresh();
    Touch(hero, v, t.k, kind);
    if (t.action == v.Get(i_HangAction7) && StartsEdgeWalk(hero))
        return Pulse(0.1f, 140, 140);
    Kaelor_fnv_LandingEffects(hero, t.drop);
    Kaelor_fnv_StopSecondary222(hero);
    if (t.drop > kDeadlyDrop)
    {
        Die(hero, v, t.k, kind);
        if (kind == LandingKind::Air) AI_EvalFunc_SNDPlay_C(hero, 2, int32_t(kDeathSound));
        Pulse(0.2f, 180, 180);
        MATH_tdst_Vector n;
        AI_EvalFunc_COLGetReportNormal_C(hero, 64, &n);
        AI_EvalFunc_OBJSetUp_C(hero, &n);
        if (kind == LandingKind::Second) return;
        const MATH_tdst_Vector none{0, 0, 0};
        AI_EvalFunc_DYNSetSpeed_C(hero, &none);
        return;
    }
    if (t.drop > kHardDrop)
    {
        int32_t roll = 0;
        Kaelor_fnb_TestStickTurn(hero, &roll, 1.047198f, 0.25f, 0);
        if (roll && !t.k) SetAction(hero, 60);
        else
        {
            v.Set(i_Life, std::max(0, v.Get(i_Life) - 10));
            if (v.Get(i_Life) < 1) return Die(hero, v, t.k, kind), Pulse(0.2f, 180, 180);
            Kaelor_fn_TellCompanion(hero, 340, nullptr);
            if (t.k) return Recover(hero, v);
            SetAction(hero, 61);
            Pulse(0.2f, 140, 140);
        }
    }
    else if (t.k) return Recover(hero, v);
    else if (SoftLanding(hero, v, t.action, kind)) return;
    Tail(hero, v, kind);
}

void Kaelor_fnv_LandingDust(OBJ_tdst_GameObject* obj, const MATH_tdst_Vector* pos, float height)
{
    Target t(obj, "Kaelor_fnv_LandingDust");
    if (!t) return;
    g_Refs.Refresh();
    const int32_t material = t.V().Get(i_GroundMaterial);
    if (material == -1) return;
    for (int32_t kind : {0, 2})
        Global_fn_GenerateFootStepParticles(AI2C_RefToObject(g_Refs.global), kind, material, *pos, kDown);
    Scatter(obj, *pos, height, material, false);
}

void Kaelor_fnv_LandingEffects(OBJ_tdst_GameObject* obj, float height)
{
    Target t(obj, "Kaelor_fnv_LandingEffects");
    if (!t || !AI_EvalFunc_COLReportExists_C(obj, 64)) return;
    g_Refs.Refresh();
    const MATH_tdst_Vector p = PosOf(obj);
    if (AI_EvalFunc_COLGetReportMaterialFilter_C(obj, 64) & 0x10)
    {
        const MATH_tdst_Vector at{p.x, p.y, p.z + 0.25f};
        OBJ_tdst_GameObject* source = AI2C_RefToObject(g_Refs.copied);
        if (OBJ_tdst_GameObject* copy = source ? AI_EvalFunc_OBJDuplicate_C(source, &at, obj) : nullptr)
            AI_EvalFunc_OBJResetWorld_C(copy);
        return;
    }
    const int32_t material = AI_EvalFunc_COLGetReportMaterialType_C(obj, 64);
    if (material == -1) return;
    Global_fn_GenerateFootStepParticles(AI2C_RefToObject(g_Refs.global), 0, material, p, kDown);
    OBJ_tdst_GameObject* other = AI_EvalFunc_COLGetReportOtherObject_C(obj, 64);
    const bool source = other && AI_EvalFunc_OBJTestDesignFlags_C(other, 4);
    OBJ_tdst_GameObject* dust = AI2C_RefToObject(g_Refs.dustSource);
    const MATH_tdst_Vector below{p.x, p.y, p.z - 0.5f};
    if (source && dust) AI_EvalFunc_SFXParticleAddSource_C(dust, &below, nullptr, nullptr, nullptr, obj);
    Scatter(obj, p, height, material, source);
}
