// Attacks from special stances: the attack pose on a narrow ledge, and the
// attacks from a pole, a hang and a beam. Each chains attack after attack
// while the attack input keeps coming (every attack restarts its action),
// and goes back to its stance's behaviour when the player moves, jumps or
// lets the attacks run out.

#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFtime.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroFight.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroProcs.h"

using namespace hero;

namespace
{
// Runs four attack behaviours, one pass per call, on the current game object; a pass does nothing
// when its Target cannot be set up. Stick movement is noted in mb_CanReturnToHang, and further
// choices wait until the running action allows a change. Another attack is tested before leaving
// the stance, so an attack press wins over a jump or a move made at the same time. Attacks go
// through NextAttack; the ways out clear mb_AttackRequest, set the action and call Bind last to
// switch the track.
constexpr int32_t kRestartBit = int32_t(0x80000000u);
constexpr uint32_t kPoseExitKey = 0x4e000910u, kPoleKey = 0xbb000024u, kHangTrackKey = 0xbb000019u;
constexpr uint32_t kBeamWalkKey = 0x057cca46u;

/// The stick in the sector (any non-zero sector for 5); never without input.
bool InSector(Vars& v, int32_t sector)
{
    // With input disabled this is false for sector 0 too, so a false answer does not mean that the
    // stick is pushed.
    if (!v.Get(mb_InputEnabled)) return false;
    const int32_t s = v.Get(mi_StickSector);
    return sector == 5 ? s != 0 : s == sector;
}

bool JustEntered(OBJ_tdst_GameObject* hero, float seconds, int32_t sector)
{
    // Starts at 0, so an answer that the procedure leaves unwritten counts as no.
    int32_t out = 0;
    Kaelor_fnb_StickJustEnteredSector(hero, &out, seconds, sector);
    return out != 0;
}

bool PadInSector(OBJ_tdst_GameObject* hero, int32_t sector)
{
    int32_t out = 0;
    Kaelor_fnb_StickPadInSector(hero, &out, sector);
    return out != 0;
}

bool Within(OBJ_tdst_GameObject* hero, Vars& v, int32_t input, float seconds)
{
    return PressedWithin(hero, v, input, seconds);
}

/// The next attack: the request served, the hit list emptied, the action
/// restarted.
void NextAttack(OBJ_tdst_GameObject* hero, Vars& v, int32_t action)
{
    // The request is cleared before the action starts; left set, it would make AttackWanted true
    // again at the next opening and chain an attack nobody asked for.
    v.Set(mb_AttackRequest, 0);
    v.Set(mi_EventValue, 0);
    Kaelor_fnv_ClearHitList(hero);
    // The top bit asks for a restart even when the same action is already running, as with 212
    // after 212. StartAction strips it before recording mi_Action.
    StartAction(hero, v, action | kRestartBit);
}

// True once the action's state bit is set, or while its item does not carry flag 1; an item with
// flag 1 and no state bit holds the behaviour back.
bool Ready(OBJ_tdst_GameObject* hero)
{
    return AI_EvalFunc_ACTGetStateBit_C(hero) || !AI_EvalFunc_ACTTestItemFlags_C(hero, 1);
}

void Bind(uint32_t key)
{
    AI_EvalFunc_AITrackCurChange_C(FunctionOfKey(key));
}

// Either a stored request or a press of input 2 in the last 0.2 s counts, so a press made 0.15 s
// before the action opens up still chains.
bool AttackWanted(OBJ_tdst_GameObject* hero, Vars& v)
{
    return v.Get(mb_AttackRequest) || Within(hero, v, 2, 0.2f);
}

/// Step 3 of the hang attack: the hang is lost when it touches ground or a
/// wall other than the mover it sits on.
void HangLoss(OBJ_tdst_GameObject* hero, Vars& v)
{
    // The first half second after mf_HangBlockTimeA is exempt, and so is action 372. The return
    // keeps the hero from being dropped a second time below.
    if (AI_EvalFunc_TIMEElapsed_C(v.Get(mf_HangBlockTimeA), 0.5f) && AI_EvalFunc_COLReportExists_C(hero, 64) &&
        v.Get(mi_Action) != 372)
        return Kaelor_fnv_DropFromHang(hero, -2);
    // Stays 0 without a report of kind 128, so the second test applies only to a hero that is on
    // its mover father.
    int32_t onMover = 0;
    if (AI_EvalFunc_COLReportExists_C(hero, 128)) Kaelor_fnb_IsOnMoverFather(hero, &onMover);
    if (!onMover) return;
    // Touching the father itself is normal; the drop comes only when the reported object is a
    // different one.
    if (AI_EvalFunc_OBJGetFatherOrNull_C(hero) != AI_EvalFunc_COLGetReportOtherObject_C(hero, 128))
        Kaelor_fnv_DropFromHang(hero, -2);
}
}  // namespace

int Kaelor_Bhv_AttackPose()
{
    OBJ_tdst_GameObject* hero = AI_gpst_CurrentGameObject;
    Target t(hero, "Kaelor_Bhv_AttackPose");
    if (!t) return AI_Cl_CompiledDone;
    Vars& v = t.V();
    if (InSector(v, 0) || JustEntered(hero, 0.01f, 3) || JustEntered(hero, 0.01f, 4)) v.Set(mb_CanReturnToHang, 1);
    // The same condition as !Ready: the attack is still in its closed part, so neither input nor
    // the idle pose may replace it.
    if (!AI_EvalFunc_ACTGetStateBit_C(hero) && AI_EvalFunc_ACTTestItemFlags_C(hero, 1)) return AI_Cl_CompiledDone;
    if (AttackWanted(hero, v))
    {
        NextAttack(hero, v, 212);
        Kaelor_fn_PlayPartPose(hero, 1, 0.5f);
        return AI_Cl_CompiledDone;
    }
    if (Within(hero, v, 1, 0.2f) || Within(hero, v, 0, 0.2f))
    {
        Kaelor_fn_SetWeaponActivation(hero, 0, 0);
        v.Set(mb_AttackRequest, 0);
        v.Set(mb_SwordDrawn, 0);
        // Bit 8 picks the whole set: a pose value of 12 gives action 197 with parameter 80, a
        // value of 4 gives 198 with 16.
        const bool narrow = (v.Get(mi_LedgeAttackPose) & 8) != 0;
        v.Set(mi_Gait, narrow ? 197 : 198);
        AI_EvalFunc_ACTSetActionEx_C(hero, narrow ? 197 : 198, 213, narrow ? 80 : 16, 4);
        // ACTSetActionEx is called directly here, not through StartAction, so mi_Action has to be
        // written by hand to stay in step with the engine.
        v.Set(mi_Action, narrow ? 197 : 198);
        Kaelor_fn_PlayPartAnimation(hero, 4, 1, 3.0f);
        v.Set(mi_BhvSubState, 1081);
        Bind(kPoseExitKey);
        return AI_Cl_CompiledDone;
    }
    // Needs the state bit itself, not just an open item; otherwise an action without flag 1 would
    // be replaced by 211 on each pass.
    if (AI_EvalFunc_ACTGetStateBit_C(hero)) StartAction(hero, v, 211);
    return AI_Cl_CompiledDone;
}

int Kaelor_Bhv_PoleAttack()
{
    OBJ_tdst_GameObject* hero = AI_gpst_CurrentGameObject;
    Target t(hero, "Kaelor_Bhv_PoleAttack");
    if (!t) return AI_Cl_CompiledDone;
    Vars& v = t.V();
    OBJ_tdst_GameObject* held = v.Object(mo_HeldObject);
    // Tested before Ready, so a held object with design flag 8 releases the hero even in the
    // middle of an attack.
    if (held && AI_EvalFunc_OBJTestDesignFlags_C(held, 8))
        return Kaelor_fn_ReleaseFromColumn(hero, -2), AI_Cl_CompiledDone;
    if (JustEntered(hero, 0.01f, 5)) v.Set(mb_CanReturnToHang, 1);
    if (!Ready(hero)) return AI_Cl_CompiledDone;
    if (AttackWanted(hero, v))
    {
        // Only pole action 228 has directional attacks: pad sector 1 gives 240, sector 2 gives
        // 242, anything else 241. Every other pole action attacks with 274.
        const int32_t action = v.Get(mi_PoleAction) != 228 ? 274 : PadInSector(hero, 1) ? 240 : PadInSector(hero, 2) ? 242 : 241;
        NextAttack(hero, v, action);
        Kaelor_fn_PlayPartPose(hero, 1, 0.5f);
        return AI_Cl_CompiledDone;
    }
    if (Within(hero, v, 1, 0.2f) || Within(hero, v, 0, 0.1f))
    {
        Kaelor_fn_SetWeaponActivation(hero, 0, 0);
        v.Set(mb_AttackRequest, 0);
        v.Set(mb_SwordDrawn, 0);
        // The attacks leave mi_PoleAction and mi_PoleSecondaryAction alone, so they still hold the
        // pair to go back to.
        StartAction(hero, v, v.Get(mi_PoleAction));
        AI_EvalFunc_ANISetSecondaryAction_C(hero, v.Get(mi_PoleSecondaryAction));
        Bind(kPoleKey);
        return AI_Cl_CompiledDone;
    }
    if (AI_EvalFunc_ACTGetStateBit_C(hero)) StartAction(hero, v, v.Get(mi_PoleAttackLoopAction));
    return AI_Cl_CompiledDone;
}

int Kaelor_Bhv_HangAttack()
{
    OBJ_tdst_GameObject* hero = AI_gpst_CurrentGameObject;
    Target t(hero, "Kaelor_Bhv_HangAttack");
    if (!t) return AI_Cl_CompiledDone;
    Vars& v = t.V();
    if (InSector(v, 0) || JustEntered(hero, 0.01f, 3) || JustEntered(hero, 0.01f, 4)) v.Set(mb_CanReturnToHang, 1);
    const int32_t action = AI_EvalFunc_ACTGetAction_C(hero);
    // The hang's own attack also opens up after frame 8, so the next one can be chained before the
    // action has ended.
    const bool phase = Ready(hero) ||
                       (action == v.Get(mi_HangAttackAction) && AI_EvalFunc_ANIGetFrame_C(hero, 0) > 8.0f);
    if (phase)
    {
        if (AttackWanted(hero, v)) return NextAttack(hero, v, v.Get(mi_HangAttackRepeatAction)), AI_Cl_CompiledDone;
        // The stick leaves the attack only once mb_CanReturnToHang is set, which the test above
        // does when the stick is in sector 0 or newly enters 3 or 4. Inputs 0 and 1 do not need
        // it.
        if ((v.Get(mb_CanReturnToHang) && (InSector(v, 3) || InSector(v, 4))) || Within(hero, v, 1, 0.2f) ||
            Within(hero, v, 0, 0.2f))
        {
            v.Set(mb_AttackRequest, 0);
            v.Set(mb_SwordDrawn, 0);
            AI_EvalFunc_ACTSetActionEx_C(hero, v.Get(mi_HangIdleAction), v.Get(mi_HangReturnAction), 16, 4);
            v.Set(mi_Action, v.Get(mi_HangIdleAction));
            Bind(kHangTrackKey);
            return AI_Cl_CompiledDone;
        }
        // The state bit is required here because phase may be true from frame 8 on; without it the
        // idle action would cut the attack short.
        if (AI_EvalFunc_ACTGetStateBit_C(hero)) StartAction(hero, v, v.Get(mi_HangAttackIdleAction));
    }
    // Reached while the attack is still closed as well, so contact can end the hang mid-attack.
    // Passes that chain an attack or return to the hang leave before it.
    HangLoss(hero, v);
    return AI_Cl_CompiledDone;
}

int Kaelor_Bhv_BeamAttack()
{
    OBJ_tdst_GameObject* hero = AI_gpst_CurrentGameObject;
    Target t(hero, "Kaelor_Bhv_BeamAttack");
    if (!t) return AI_Cl_CompiledDone;
    Vars& v = t.V();
    if (JustEntered(hero, 0.01f, 5)) v.Set(mb_CanReturnToHang, 1);
    if (!Ready(hero)) return AI_Cl_CompiledDone;
    if (AttackWanted(hero, v))
    {
        // Sectors 2, 3 and 4 give 341, 342 and 343. Sector 1, a stick at rest and disabled input
        // all fall to 340.
        NextAttack(hero, v, InSector(v, 2) ? 341 : InSector(v, 3) ? 342 : InSector(v, 4) ? 343 : 340);
        Kaelor_fn_PlayPartPose(hero, 1, 0.5f);
        return AI_Cl_CompiledDone;
    }
    // A raw stick above 0.25 leaves for the walk without waiting for the state bit, but only after
    // Ready has let the pass through.
    if (AI_EvalFunc_ACTGetStateBit_C(hero) || v.Get(mf_StickMagnitudeRaw) > 0.25f)
    {
        v.Set(mb_AttackRequest, 0);
        StartAction(hero, v, 339);
        v.Set(mi_BhvSubState, 1501);
        Bind(kBeamWalkKey);
    }
    return AI_Cl_CompiledDone;
}
