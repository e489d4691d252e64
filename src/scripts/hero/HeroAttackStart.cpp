// Starting a fight action from outside the fight behaviour (a dash when the
// sword is sheathed and a target is close, the sub-state of the action, the
// sword drawn, the fight track bound), the companion notices, and sheathing
// with an action.

#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynforces.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjposition.h"
#include "scripts/flow/FLWprocs.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroFight.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/enemies/actors/ActorManagerProcs.h"

using namespace hero;

namespace
{
// Kaelor_fnv_StartAttack lets DashConversion swap the requested action, sets the sub-state for the
// result, starts it, and then has DrawForAction draw the sword. That order matters because the
// helpers share b_SwordDrawn: the dash test and the companion notice need its old value, and the
// draw step changes it. The draw step also comes late enough to overwrite the sub-state for a
// dash. The remaining methods stand on their own; the notice is also sent from the combo without
// an opponent.
constexpr float kDashRangeSqr = 16.0f;

/// A sheathed start (not of 451) becomes a dash when a target stands closer
/// than 4 m on the ground plane; answers the action to start.
int32_t DashConversion(OBJ_tdst_GameObject* hero, Vars& v, int32_t action)
{
    if (v.Get(b_SwordDrawn) || action == 451) return action;
    // An actor already stored is kept, and the search runs only when there is none. Its result is
    // stored even if it then proves too far for a dash.
    if (!v.Object(gao_InteractActor))
    {
        OBJ_tdst_GameObject* best = Actor_Manager_fno_GetBestActorForMultiTarget(
            ActorManager(), 1, hero, nullptr, SightOf(hero), 3.141593f, 6.0f, 6);
        v.Set(gao_InteractActor, best ? AI_ObjectToValue(best) : 0u);
    }
    OBJ_tdst_GameObject* target = v.Object(gao_InteractActor);
    // Squares are compared: a target at 3.9 gives 15.21 and dashes, one at exactly 4 gives 16 and
    // does not.
    if (!target || !(AI_EvalFunc_OBJDistSqrXY_C(hero, target) < kDashRangeSqr)) return action;
    v.Set(b_AttackNearTarget, 1);
    const MATH_tdst_Vector s = AI_EvalFunc_DYNGetSpeed_C(hero);
    // 9 is a ground speed of 3 squared. A speed of (2, 2.5) gives 10.25 and so action 455.
    return s.x * s.x + s.y * s.y > 9.0f ? 455 : 454;
}

/// The weapon effect of the recoils 593 and 594: particles and sound at the
/// weapon, the recoil sub-state and its time.
void WeaponEffect(OBJ_tdst_GameObject* hero, Vars& v, int32_t action)
{
    OBJ_tdst_GameObject* weapon = v.Object(action == 593 ? gao_Weapon : gao_Sword);
    // A missing weapon drops only the particles; the sound, sub-state and time below still follow.
    if (weapon)
    {
        const MATH_tdst_Vector p = PosOf(weapon), u = UpOf(weapon), s = SightOf(weapon);
        Global_fn_GenerateFootStepParticles(ObjectOfKey(kGlobalKey), 1, 64,
                                            {p.x + 0.5f * u.x, p.y + 0.5f * u.y, p.z + 0.5f * u.z},
                                            {-s.x, -s.y, -s.z});
    }
    PlaySound(hero, 0xf0030024u);
    v.Set(i_SubState, 1139);
    v.Set(f_WeaponEffectTime, Now());
}

// Actions not named here leave the sub-state as it was, while state 10 is set for all of them.
void SubStateOfAction(OBJ_tdst_GameObject* hero, Vars& v, int32_t action)
{
    v.Set(i_State, 10);
    v.Set(b_Action451Attack, 0);
    if (action == 450)
    {
        // The stance's 4 s without an opponent count from here.
        v.Set(i_SubState, 1106);
        v.Set(mf_StanceTime, Now());
    }
    else if (action == 451) v.Set(b_Action451Attack, 1);
    else if (action == 523 || action == 524) v.Set(i_SubState, 1131);
    else if (action == 593 || action == 594) WeaponEffect(hero, v, action);
}

void DrawForAction(OBJ_tdst_GameObject* hero, Vars& v, int32_t action, bool sheathed)
{
    if (action == 454 || action == 455 || action == 598)
    {
        // Only secondary action 437 is stopped, and only while it still runs; another one is left
        // to play.
        if (!AI_EvalFunc_ANIIsSecondaryActionOver_C(hero) && AI_EvalFunc_ANIGetSecondaryAction_C(hero) == 437)
            AI_EvalFunc_ANIStopSecondaryAction_C(hero);
        Kaelor_fnv_ClearComboInput(hero);
        v.Set(i_SubState, 1101);
        v.Set(b_DashAttack, 1);
        v.Set(i_DashStep, 0);
        v.Set(i_AttackStep, 0);
        // These actions mark the sword as drawn without secondary action 439, which the other
        // branch plays.
        v.Set(b_SwordDrawn, 1);
    }
    else if (sheathed)
    {
        AI_EvalFunc_ANISetSecondaryAction_C(hero, 439);
        v.Set(b_SwordDrawn, 1);
    }
}
}  // namespace

void Kaelor_fnv_StartAttack(OBJ_tdst_GameObject* obj, int32_t action)
{
    Target t(obj, "Kaelor_fnv_StartAttack");
    if (!t) return;
    Vars& v = t.V();
    // The reset comes before the writes below so that they stand.
    Kaelor_fnv_ResetAttackState(obj);
    v.Set(i_AttackStep, -1);
    v.Set(f_AttackValue, 15.0f);
    // Must be cleared before DashConversion, which sets it to 1 for a dash.
    v.Set(b_AttackNearTarget, 0);
    v.Set(i_AttackHits, 0);
    action = DashConversion(obj, v, action);
    SubStateOfAction(obj, v, action);
    v.Set(i_AttackPhase, 0);
    StartAction(obj, v, action);
    // Read before DrawForAction, which sets the flag; read later, a sheathed start would look
    // drawn.
    const bool sheathed = v.Get(b_SwordDrawn) == 0;
    if (sheathed)
    {
        Kaelor_fnv_NotifyCompanion(obj, 330, nullptr);
        v.Set(f_DrawTime, Now());
    }
    DrawForAction(obj, v, action, sheathed);
    Kaelor_fnv_RequestReactionEx(obj, 6, 1, 5.0f);
    // Comes after the steps that set a sub-state, so 1807 wins when 420 is the action now playing.
    if (AI_EvalFunc_ACTGetAction_C(obj) == 420) v.Set(i_SubState, 1807);
    AI_EvalFunc_DYNChangeFlags_C(obj, 0x40000000, 0);
    const MATH_tdst_Vector down{0, 0, -1}, none{0, 0, 0};
    AI_EvalFunc_DYNSetVector_C(obj, &down);
    AI_EvalFunc_DYNSetFriction_C(obj, &none);
    AI_EvalFunc_AITrackChange_C(2, AI_ValueToFunction(Fight().fightTrack));
}

void Kaelor_fnv_NotifyCompanion(OBJ_tdst_GameObject* obj, int32_t value, OBJ_tdst_GameObject* other)
{
    Target t(obj, "Kaelor_fnv_NotifyCompanion");
    OBJ_tdst_GameObject* companion = t ? AI_EvalFunc_AIGetMainActor_C(1) : nullptr;
    // Having no companion is normal and ends the call quietly, so callers need no test of their
    // own.
    if (!companion) return;
    AI_tdst_Message m{};
    m.ul_Sender = AI_ObjectToValue(obj);
    m.ul_Object2 = other ? AI_ObjectToValue(other) : 0u;
    m.l_Int1 = value;
    m.l_Id = 2;
    AI_EvalFunc_MSGSend_C(companion, &m);
}

void Kaelor_fnv_SheatheWithAction(OBJ_tdst_GameObject* obj, int32_t action)
{
    Target t(obj, "Kaelor_fnv_SheatheWithAction");
    // With the sword already away nothing plays. The flag falls as soon as the action is set, not
    // when it ends.
    if (!t || !t.V().Get(b_SwordDrawn)) return;
    AI_EvalFunc_ANISetSecondaryAction_C(obj, action);
    t.V().Set(b_SwordDrawn, 0);
}

void Kaelor_fnv_ClearComboInput(OBJ_tdst_GameObject* obj)
{
    Target t(obj, "Kaelor_fnv_ClearComboInput");
    if (t) t.V().Set(mi_ComboState, 0);
}
