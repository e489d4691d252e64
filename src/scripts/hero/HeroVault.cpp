// The wall vault: the hero reaches the wall the attack choice sent it to
// (2201), touches it (2202), then kicks off it with an attack, drops off it
// without a jump press, or vaults toward the best enemy ahead (2203),
// rising toward the enemy's height at 3 m/s, and goes on in the vault
// continuation. Attack presses during the vault are queued for it.

#include <algorithm>
#include <cmath>

#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFobjposition.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroFight.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/enemies/actors/ActorManagerProcs.h"
#include "scripts/flow/FLWaliases.h"

using namespace hero;

namespace
{
// Runs one step of the vault per call, picked by mi_BhvSubState, and a step moves on by writing
// the next number there. Vault fixes how far the hero has to rise or sink, and Rise spreads that
// over the frames, with mf_VaultHeight as the goal and mf_VaultRise as the part already done.
// mb_VaultJumpPressed and the two queued inputs carry button presses from one step to a later one.
// Kaelor_fn_QueueAttackInput also serves the leap over an actor.
constexpr float kRiseSpeed = 3.0f, kPressWindow = 0.3f;

/// The best enemy in front (any angle within 6 m) as the opponent.
OBJ_tdst_GameObject* BestInFront(OBJ_tdst_GameObject* hero, Vars& v)
{
    OBJ_tdst_GameObject* e = Actor_Manager_fno_GetBestActorForMultiTarget(ActorManager(), 1, hero, nullptr,
                                                                          SightOf(hero), 3.141593f, 6.0f, 1);
    // Writes 0 when nobody is found, so an opponent from an earlier search does not stay set.
    v.Set(mo_NearEnemy, e ? AI_ObjectToValue(e) : 0u);
    return e;
}

void Reach(OBJ_tdst_GameObject* hero, Vars& v)
{
    if (AI_EvalFunc_COLReportExists_C(hero, 128))
    {
        const int32_t type = AI_EvalFunc_COLGetReportMaterialType_C(hero, 128);
        if (type != -1)
        {
            const MATH_tdst_Vector p = PosOf(hero), s = SideOf(hero);
            Global_fn_GenerateFootStepParticles(ObjectOfKey(kGlobalKey), 0, type, p, s);
        }
        // The clamp keeps the last index within 0 to 3: a row of 5 reads entry 3 and a row of -1
        // reads entry 0.
        StartAction(hero, v, v.GetI(mai_WallActions, 1, std::clamp(v.Get(mi_VaultRow), 0, 3)));
        v.Set(mi_BhvSubState, 2202);
    }
    // Not an else: when wall and ground report in the same frame, this transition runs after the
    // wall step.
    if (AI_EvalFunc_COLReportExists_C(hero, 64)) Kaelor_fn_TransitionToAirborne(hero, 59, 0, 0, 59, 16, 10, 1);
}

void Kick(OBJ_tdst_GameObject* hero, Vars& v, bool sword)
{
    if (OBJ_tdst_GameObject* e = BestInFront(hero, v)) FaceAlong(hero, FlatTo(hero, e));
    MATH_tdst_Vector back{0, -0.1f, 0};
    // The step is in the hero's own axes, so the turn toward the enemy has to come first.
    AI_EvalFunc_OBJMoveLocal_C(hero, &back);
    StartAction(hero, v, sword ? 523 : 524);
    v.Set(mi_BhvSubState, 2204);
}

void Vault(OBJ_tdst_GameObject* hero, Vars& v)
{
    // With goal and rise both 0, Rise leaves the height alone when there is no usable enemy.
    v.Set(mf_VaultHeight, 0.0f);
    v.Set(mf_VaultRise, 0.0f);
    float k = 0.5f;
    if (OBJ_tdst_GameObject* e = BestInFront(hero, v))
    {
        // An enemy of kind 3 is dropped as if none had been found: the goal stays 0 and k stays
        // 0.5.
        if (Fight_Manager_fni_GetActorKind(FightManager(), e) == 3) v.Set(mo_NearEnemy, 0u);
        else
        {
            const MATH_tdst_Vector d = FlatTo(hero, e);
            v.Set(mf_VaultHeight, PosOf(e).z - PosOf(hero).z + 0.5f);
            // Turns distance into a weight from 0 to 1. At 3.47 m: less 0.5 is 2.97, less 1.27 is
            // 1.7, over 3.4 gives 0.5. Up to 1.77 m gives 0, and from 5.17 m on gives 1.
            k = (std::clamp(Length(d) - 0.5f, 1.27f, 4.67f) - 1.27f) / 3.4f;
            if (Length(d) > 0.0f) FaceAlong(hero, d);
            Fight_Manager_fni_DispatchActionInteraction(FightManager(), hero, e, 9);
        }
    }
    StartAction(hero, v, 521);
    AI_EvalFunc_ANIResetChannels_C(hero);
    AI_EvalFunc_ANISetChannelWeight_C(hero, 1, k);
    AI_EvalFunc_ANISetChannelFlags_C(hero, 1, 1, 0);
    // -1 marks a free slot. Presses left from before the vault would otherwise take the places of
    // new ones.
    v.Set(mai_QueuedInputs[0], -1);
    v.Set(mai_QueuedInputs[1], -1);
    v.Set(mv_FallStartPos, PosOf(hero));
    v.Set(mi_BhvSubState, 2203);
}

void OnWall(OBJ_tdst_GameObject* hero, Vars& v)
{
    if (!AI_EvalFunc_ACTGetStateBit_C(hero)) return;
    const bool sword = PressedWithin(hero, v, 2, kPressWindow);
    // An attack press beats a jump press, and input 2 beats input 3, which counts only with
    // mb_PowerAbility set.
    if (sword || (v.Get(mb_PowerAbility) && PressedWithin(hero, v, 3, kPressWindow))) return Kick(hero, v, sword);
    if (v.Get(mb_VaultJumpPressed)) return Vault(hero, v);
    v.Set(mv_MoveDir, MATH_tdst_Vector{0, 0, 0});
    Kaelor_fn_TransitionToAirborne(hero, 520, 0, 0, -2, 0, 0, 0);
}

void Rise(OBJ_tdst_GameObject* hero, Vars& v)
{
    Kaelor_fn_QueueAttackInput(hero);
    const float height = v.Get(mf_VaultHeight), rise = v.Get(mf_VaultRise);
    const float sign = height < 0.0f ? -1.0f : 1.0f;
    float next = rise + sign * kRiseSpeed * FrameTime();
    // Stops exactly at the goal from either side. With a goal of 1.2 and 0.02 s frames, each frame
    // adds 0.06 until 1.2; a goal of -0.5 sinks the hero the same way.
    next = sign > 0.0f ? std::fmin(next, height) : std::fmax(next, height);
    MATH_tdst_Vector p = PosOf(hero);
    // Adds only this frame's share to the current height, so other vertical movement is kept.
    p.z += next - rise;
    AI_EvalFunc_OBJSetPos_C(hero, &p);
    v.Set(mf_VaultRise, next);
    if (!AI_EvalFunc_ACTGetStateBit_C(hero)) return;
    v.Set(mi_VaultRow, 0);
    StartAction(hero, v, 522);
    v.Set(mi_BhvState, 16);
    // 1603 is the landing step of the leap over an actor, which lets an attack start at once while
    // action 522 plays.
    v.Set(mi_BhvSubState, 1603);
    AI_EvalFunc_AITrackChange_C(2, AI_ValueToFunction(Fight().walling));
}

void KickOff(OBJ_tdst_GameObject* hero, Vars& v)
{
    if (!(AI_EvalFunc_ANIGetFrame_C(hero, 0) > 6.0f)) return;
    const MATH_tdst_Vector p = PosOf(hero);
    v.Set(mv_FallStartPos, p);
    v.Set(mb_FallDescending, 1);
    v.Set(mf_FallStartZ, p.z);
    AI_EvalFunc_DYNChangeFlags_C(hero, 0, 0x40000);
    v.Set(mv_MoveDir, MATH_tdst_Vector{0, 0, 0});
    Kaelor_fn_TransitionToAirborne(hero, -2, 0, 0, -2, 0, 0, 1);
}
}  // namespace

void Kaelor_fn_QueueAttackInput(OBJ_tdst_GameObject* obj)
{
    Target t(obj, "Kaelor_fn_QueueAttackInput");
    if (!t) return;
    Vars& v = t.V();
    // When both are pressed in one frame, input 2 is taken and input 3 is lost.
    const int32_t input = JustPressed(obj, v, 2) ? 2 : JustPressed(obj, v, 3) ? 3 : 0;
    if (!input) return;
    for (uint32_t k = 0; k < 2; ++k)
    {
        // Fills the first free slot; with both taken, a further press is dropped.
        if (v.Get(mai_QueuedInputs[k]) != -1) continue;
        v.Set(mai_QueuedInputs[k], input);
        v.Set(maf_QueuedInputTimes[k], Now());
        return;
    }
}

int Kaelor_Bhv_WallVault()
{
    OBJ_tdst_GameObject* hero = AI_gpst_CurrentGameObject;
    Target t(hero, "Kaelor_Bhv_WallVault");
    if (!t) return AI_Cl_CompiledDone;
    Vars& v = t.V();
    // Latched before the switch, so a jump pressed while still reaching the wall, or in this very
    // frame, counts in OnWall.
    if (JustPressed(hero, v, 0)) v.Set(mb_VaultJumpPressed, 1);
    switch (v.Get(mi_BhvSubState))
    {
    case 2201: Reach(hero, v); break;
    case 2202: OnWall(hero, v); break;
    case 2203: Rise(hero, v); break;
    case 2204: KickOff(hero, v); break;
    default: break;
    }
    return AI_Cl_CompiledDone;
}
