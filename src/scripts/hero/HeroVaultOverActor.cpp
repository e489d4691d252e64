// The leap over an actor (state 16): the hero meets the actor (1601), is
// carried along the leap's curve to a point beyond it (1602), and lands
// (1603) into the air behaviour with the action of its kind, or with a jump
// attack when an attack was queued during the leap. The actor hears of the
// leap through the fight manager (interaction 2).

#include <algorithm>

#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFobjposition.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroFight.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/enemies/actors/ActorManagerProcs.h"

using namespace hero;

namespace
{
constexpr float kBeyond = 1.25f, kLandHeight = 1.62f, kPressWindow = 0.3f;
constexpr int32_t kWallReport = 128, kGroundReport = 64;

/// The vault action of a step (rows 1 to 3) for the leap's kind; a kind
/// outside the table's columns reads column 0.
int32_t VaultAction(Vars& v, int32_t step)
{
    const int32_t kind = v.Get(i_VaultKind);
    return v.GetI(ai_VaultActions, step, kind >= 0 && kind <= 3 ? kind : 0);
}

void Meet(OBJ_tdst_GameObject* hero, Vars& v)
{
    if (AI_EvalFunc_COLReportExists_C(hero, kWallReport))
    {
        Fight_Manager_fni_DispatchActionInteraction(FightManager(), hero, v.Object(gao_InteractActor), 2);
        v.Set(v_VaultStart, PosOf(hero));
        StartAction(hero, v, VaultAction(v, 1));
        v.Set(i_SubState, 1602);
    }
    if (AI_EvalFunc_COLReportExists_C(hero, kGroundReport)) Kaelor_fn_TransitionToAir(hero, 59, 0, 0, 59, 16, 10, 1);
}

/// The leap's point: behind the actor along the sight turned by the vault
/// angle, at the actor's height plus 1.62 m.
void Carry(OBJ_tdst_GameObject* hero, Vars& v)
{
    if (OBJ_tdst_GameObject* actor = v.Object(gao_InteractActor))
    {
        const MATH_tdst_Vector r = RotatedAboutUp(SightOf(hero), -v.Get(f_VaultAngle)), at = PosOf(actor);
        const MATH_tdst_Vector to{at.x - kBeyond * r.x, at.y - kBeyond * r.y, at.z + kLandHeight};
        const MATH_tdst_Vector from = v.Get(v_VaultStart);
        const float count = float(AI_EvalFunc_ANIGetFrameCount_C(hero, 0));
        const float f = count > 0.0f ? std::clamp(AI_EvalFunc_ANIGetFrame_C(hero, 0) / count, 0.0f, 1.0f) : 1.0f;
        const MATH_tdst_Vector p{from.x + f * (to.x - from.x), from.y + f * (to.y - from.y),
                                 from.z + f * (to.z - from.z)};
        AI_EvalFunc_OBJSetPos_C(hero, &p);
    }
    if (!AI_EvalFunc_ACTGetStateBit_C(hero)) return;
    StartAction(hero, v, VaultAction(v, 2));
    const MATH_tdst_Vector still{0, 0, 0};
    AI_EvalFunc_DYNSetSpeed_C(hero, &still);
    v.Set(i_SubState, 1603);
}

void VaultOverActorLand(OBJ_tdst_GameObject* hero, Vars& v, int32_t action)
{
    v.Set(v_WantedSight, MATH_tdst_Vector{0, 0, 0});
    Kaelor_fn_TransitionToAir(hero, action, 0, 0, -2, 0, 0, 0);
}

void Landing(OBJ_tdst_GameObject* hero, Vars& v)
{
    if (AI_EvalFunc_COLReportExists_C(hero, kWallReport))
        Actor_Manager_fn_Repulse_At(ActorManager(), hero, PosOf(hero), 1.3f, 0.1f, 100.0f, -3, 3);
    if (AI_EvalFunc_ACTGetActionItem_C(hero) == 1 || v.Get(i_Action) == 522)
    {
        if (v.Get(ai_AttackBuffer[0]) == 2) return VaultOverActorLand(hero, v, 506);
        if (v.Get(b_PowerEnabled) && PressedWithin(hero, v, 3, kPressWindow))
        {
            OBJ_tdst_GameObject* actor = v.Object(gao_InteractActor);
            const bool weak = actor && Fight_Manager_fni_GetActorCombatStatus(FightManager(), actor) == 2;
            return VaultOverActorLand(hero, v, weak ? 508 : 507);
        }
    }
    if (AI_EvalFunc_ACTGetStateBit_C(hero)) VaultOverActorLand(hero, v, VaultAction(v, 3));
}
}  // namespace

int Kaelor_Bhv_VaultOverActor()
{
    OBJ_tdst_GameObject* hero = AI_gpst_CurrentGameObject;
    Target t(hero, "Kaelor_Bhv_VaultOverActor");
    if (!t) return AI_Cl_CompiledDone;
    Vars& v = t.V();
    Kaelor_fn_QueueAttackInput(hero);
    switch (v.Get(i_SubState))
    {
    case 1601: Meet(hero, v); break;
    case 1602: Carry(hero, v); break;
    case 1603: Landing(hero, v); break;
    default: break;
    }
    return AI_Cl_CompiledDone;
}
