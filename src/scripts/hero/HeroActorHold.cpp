// The hold of another actor (sub-states 1143 and 1144): the hero faces the
// actor it holds through a timed action; the hold breaks when the actor goes
// or moves more than 4 m away on the ground plane or 1 m up or down. A hold
// played to its end gains a power pickup. Every step is reported to the
// actor through the fight manager; the counter's hold (action 591) uses its
// own interaction ids, and the actor may refuse it. Afterwards the hero
// stands in the fight stance.
//
// A power pickup fills a power tank, or with all tanks full a power point;
// sixteen counted pickups raise the points' maximum by two (up to twice the
// tanks) and refill the points.

#include <algorithm>
#include <cmath>

#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFtime.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroFight.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/flow/FLWaliases.h"
#include "scripts/flow/FLWinterface.h"
#include "scripts/levels/LVLpulse.h"

using namespace hero;

namespace
{
constexpr uint32_t kHoldSound = 0xf00300edu, kBrokenSound = 0xf003010au, kActorHoldPulseObjectKey = 0x320031fau;
constexpr int32_t kCounterHold = 591;
constexpr float kReach = 4.0f, kHeightReach = 1.0f, kPulseNotice = 0.3f;
constexpr int32_t kPickupsPerRaise = 16;

/// The interaction of a step: the counter's hold has ids of its own.
int32_t Told(OBJ_tdst_GameObject* hero, Vars& v, int32_t plain, int32_t counter)
{
    const int32_t id = v.Get(i_Action) == kCounterHold ? counter : plain;
    return Fight_Manager_fni_DispatchActionInteraction(FightManager(), hero, v.Object(gao_InteractActor), id);
}

void ActorHoldPulse(int32_t kind, float seconds, float strength)
{
    fnv_AddTimedPulse(ObjectOfKey(kActorHoldPulseObjectKey), kind, seconds, strength, strength);
}

void Face(OBJ_tdst_GameObject* hero, Vars& v)
{
    OBJ_tdst_GameObject* actor = v.Object(gao_InteractActor);
    if (!actor || AI_EvalFunc_ACTTestItemFlags_C(hero, 4)) return;
    const MATH_tdst_Vector d = FlatTo(hero, actor);
    const float l = Length(d);
    if (!(l > 0.0f)) return;
    const MATH_tdst_Vector wanted{d.x / l, d.y / l, 0.0f}, sight = SightOf(hero);
    v.Set(v_WantedSight, wanted);
    const MATH_tdst_Vector blend = AI_EvalFunc_MATHBlendDirections_C(&sight, &wanted, 0.3f);
    v.Set(v_OrientStartSight, blend);
    FaceAlong(hero, blend);
}

/// Sub-state 1143: the hold starts, unless the actor refuses the counter's.
void Start(OBJ_tdst_GameObject* hero, Vars& v)
{
    v.Set(f_HoldPulseTime, Now());
    if (v.Get(i_Action) == kCounterHold)
    {
        if (Told(hero, v, 7, 7) == 0) return Kaelor_fnv_StartAttack(hero, 594);
    }
    else Told(hero, v, 3, 3);
    PlaySound(hero, kHoldSound);
    Kaelor_fnv_StartLayerFlash(hero, 1, -1.0f);
    Kaelor_fnv_RequestReaction(hero, 1, 0.0f);
    ActorHoldPulse(0, 0.1f, 0.0f);
    v.Set(i_SubState, 1144);
}

bool Broken(OBJ_tdst_GameObject* hero, OBJ_tdst_GameObject* actor)
{
    if (!actor) return true;
    const MATH_tdst_Vector d = FlatTo(hero, actor);
    return Length(d) > kReach || std::fabs(PosOf(actor).z - PosOf(hero).z) > kHeightReach;
}

/// The hold over: the flash off, the fight stance with the attack set-up.
void Finish(OBJ_tdst_GameObject* hero, Vars& v)
{
    Kaelor_fnv_StartLayerFlash(hero, 0, -1.0f);
    Kaelor_fnv_RequestReactionEx(hero, 6, 1, 5.0f);
    StartAction(hero, v, 450);
    v.Set(i_DashStep, -1);
    v.Set(i_AttackStep, -1);
    v.Set(mf_AttackInputWindow, 0.3f);
    v.Set(f_AttackValue, 15.0f);
    v.Set(f_HoldEndTime, Now());
    v.Set(i_SubState, 1106);
    AI_EvalFunc_AITrackChange_C(2, AI_ValueToFunction(Fight().fightTrack));
}

/// Sub-state 1144: the hold goes on, completes or breaks.
void Hold(OBJ_tdst_GameObject* hero, Vars& v)
{
    OBJ_tdst_GameObject* actor = v.Object(gao_InteractActor);
    const bool broken = Broken(hero, actor);
    if (actor)
    {
        const float count = float(AI_EvalFunc_ANIGetFrameCount_C(hero, 0));
        const float f = count > 0.0f ? std::clamp(AI_EvalFunc_ANIGetFrame_C(hero, 0) / count, 0.0f, 1.0f) : 0.0f;
        ActorHoldPulse(1, 0.05f, 80.0f * f + 80.0f);
        const float began = v.Get(f_HoldPulseTime);
        if (began != -1.0f && AI_EvalFunc_TIMEElapsed_C(began, kPulseNotice))
        {
            v.Set(f_HoldPulseTime, -1.0f);
            Told(hero, v, 12, 12);
        }
    }
    const bool ended = AI_EvalFunc_ACTGetStateBit_C(hero) != 0;
    if (!ended && !broken) return;
    if (!broken)
    {
        Kaelor_fnv_AddPowerPickup(hero);
        Told(hero, v, 11, 10);
    }
    else
    {
        Told(hero, v, 5, 8);
        PlaySound(hero, kBrokenSound);
    }
    Finish(hero, v);
}
}  // namespace

int Kaelor_Bhv_ActorHold()
{
    OBJ_tdst_GameObject* hero = AI_gpst_CurrentGameObject;
    Target t(hero, "Kaelor_Bhv_ActorHold");
    if (!t) return AI_Cl_CompiledDone;
    Vars& v = t.V();
    Face(hero, v);
    int32_t onObject = 0;
    if (Kaelor_fnb_CheckLandingObject(hero, &onObject, 1), onObject)
    {
        Told(hero, v, 5, 8);
        return AI_Cl_CompiledDone;
    }
    if (AI_EvalFunc_ACTTestItemFlags_C(hero, 1) && !AI_EvalFunc_ACTGetStateBit_C(hero)) return AI_Cl_CompiledDone;
    v.Set(mb_CounterWithPower, 1);
    v.Set(mi_ChargeHold, 1);
    switch (v.Get(i_SubState))
    {
    case 1143: Start(hero, v); break;
    case 1144: Hold(hero, v); break;
    default: break;
    }
    return AI_Cl_CompiledDone;
}

void Kaelor_fnv_AddPowerPickup(OBJ_tdst_GameObject* obj)
{
    Target t(obj, "Kaelor_fnv_AddPowerPickup");
    if (!t) return;
    Vars& v = t.V();
    OBJ_tdst_GameObject* ui = AI2C_RefToObject(Fight().interfaceManager);
    const int32_t tanks = v.Get(i_PowerTanks), tanksMax = v.Get(i_PowerTanksMax);
    if (tanks < tanksMax)
    {
        v.Set(i_PowerTanks, tanks + 1);
        GameInterfaceManager_fnv_ShowEvent(ui, 4);
    }
    else if (tanks == tanksMax)
    {
        v.Set(i_PowerPoints, std::min(v.Get(i_PowerPoints) + 1, v.Get(i_PowerPointsMax)));
        GameInterfaceManager_fnv_ShowEvent(ui, 8);
    }
    if (!(v.Get(i_PowerPointsMax) / 2 < tanksMax)) return;
    const int32_t count = v.Get(i_PickupCount) + 1;
    if (count < kPickupsPerRaise)
    {
        v.Set(i_PickupCount, count);
        GameInterfaceManager_fnv_ShowEvent(ui, 5);
        return;
    }
    // A count past 16 (a bad saved value) raises the maximum as 16 does.
    v.Set(i_PickupCount, 0);
    const int32_t raised = std::min(v.Get(i_PowerPointsMax) + 2, 2 * tanksMax);
    v.Set(i_PowerPointsMax, raised);
    v.Set(i_PowerPoints, raised);
    GameInterfaceManager_fnv_ShowEvent(ui, 6);
}
