// How the soldier plays an action: the request (checked, moved to the action
// set in use, handed to the action engine), the turn limits chosen at each
// request, and the frequency control of animation player 0, which keeps the
// ratio of applied to authored frequency across action and item changes and
// moves the applied frequency toward its target by at most 50 a second.
// Reports name the soldier; the values they concern are not logged (a log
// line is said once per load generation).

#include "scripts/enemies/soldier/VeshManProcs.h"

#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "scripts/enemies/soldier/VeshManCommon.h"

using namespace enemy;
using namespace enemy::soldier;

namespace
{
constexpr int32_t kForce = int32_t(0x80000000u), kSecondSet = 150, kCinematicId = 130, kStance = 16;
constexpr float kFrequencyRate = 50.0f, kTolerance = 0.0001f;

/// Any grid cell around the soldier is not free.
bool CellsBlocked(const Vars& v)
{
    const int32_t here = v.Get(i_CellHere);
    return v.Get(i_CellFront) != 0 || v.Get(i_CellLeft) != 0 || (here & cell::kWall) ||
           (here & cell::kNoStandPair) == cell::kNoStandPair || v.Get(i_CellRight) != 0 || v.Get(i_CellBack) != 0;
}
}  // namespace

void VeshMan_fnv_RequestAction(OBJ_tdst_GameObject* soldier, int32_t request)
{
    const char* const name = "VeshMan_fnv_RequestAction";
    Target t(soldier, name);
    if (!t) return;
    Vars& v = t.V();
    if (request == -1)
    {
        // Reported; nothing is played for it.
        Report(name, "AI Error: Invalid Action");
        return;
    }
    if ((request & 0x7fffffff) > 500)
        Report(name, "AI Error: Invalid Action: The Action mask was probably not called", soldier);
    const int32_t previous = AI_EvalFunc_ACTGetAction_C(soldier);
    if ((request & 0xffff) == kCinematicId && request != v.Get(i_CinematicAction))
    {
        Report(name, "AI Error: trying to setup a cinematic action who's not existing");
        request = kStance;
    }
    if (v.Get(b_SecondActionSet) == 1) request += kSecondSet;
    AI_EvalFunc_ACTSetAction_C(soldier, request);
    VeshMan_fnv_SetupTurnForRequest(soldier, AI_EvalFunc_ACTTestItemFlags_C(soldier, 1));
    if (previous != request || (request & kForce)) VeshMan_fnv_RefreshAnimRatio(soldier);
}

void VeshMan_fnv_SetupTurnForRequest(OBJ_tdst_GameObject* soldier, int32_t itemFlag)
{
    Target t(soldier, "VeshMan_fnv_SetupTurnForRequest");
    if (!t) return;
    Vars& v = t.V();
    v.Set(f_SpeedBoost, CellsBlocked(v) ? 1.5f : 1.0f);
    if (v.Get(i_PrevBehavior) == v.Get(i_Behavior)) return;
    v.Set(b_ItemTurnFlag, itemFlag);
    int32_t attack = 0, close = 0;
    VeshMan_fnb_IsAttackAction(soldier, &attack, v.Get(i_Behavior) & 0xffff);
    if (!attack) VeshMan_fnb_IsCloseIn(soldier, &close, v.Object(o_Target), v.Get(i_LayoutIndex));
    float speed = v.Get(f_BaseMaxTurnSpeed), accel = v.Get(f_BaseTurnAccel);
    if (attack)
        speed = v.Get(f_AttackMaxTurnSpeed), accel = v.Get(f_AttackTurnAccel);
    else if (close)
        speed = v.Get(f_CloseMaxTurnSpeed), accel = v.Get(f_CloseTurnAccel);
    else if (v.Get(b_OnNetLink) && (v.Get(i_CombatOptions2) & 0x1000000))
        speed = v.Get(f_RunMaxTurnSpeed), accel = v.Get(f_RunTurnAccel);
    v.Set(f_MaxTurnSpeed, speed * v.Get(f_SpeedBoost));
    v.Set(f_TurnAccel, accel * v.Get(f_SpeedBoost));
}

void VeshMan_fnv_RefreshAnimRatio(OBJ_tdst_GameObject* soldier)
{
    const char* const name = "VeshMan_fnv_RefreshAnimRatio";
    Target t(soldier, name);
    if (!t) return;
    Vars& v = t.V();
    v.Set(i_FreqAction, AI_EvalFunc_ACTGetAction_C(soldier));
    v.Set(i_FreqActionItem, AI_EvalFunc_ACTGetActionItem_C(soldier));
    float ratio = 1.0f;
    if (v.Get(f_AnimBaseFreq) == 0.0f)
        v.Set(f_AnimFreq, AI_EvalFunc_ANIGetFrequency_C(soldier, 0));
    else
    {
        ratio = v.Get(f_AnimFreq) / v.Get(f_AnimBaseFreq);
        if (ratio > v.Get(f_AnimMaxRatio)) Report(name, "Invalid Anim Ratio");
    }
    const float base = AI_EvalFunc_ANIGetFrequency_C(soldier, 0), most = v.Get(f_AnimMaxRatio);
    v.Set(f_AnimBaseFreq, base);
    v.Set(f_AnimTargetFreq, v.Get(b_ScaleAnimSpeed) ? base * most : base);
    v.Set(f_AnimFreq, base * ratio);
    if (base * most < base * ratio - kTolerance) Report(name, "Invalid Anim Frequency");
}

void VeshMan_fnv_UpdateAnimFrequency(OBJ_tdst_GameObject* soldier)
{
    const char* const name = "VeshMan_fnv_UpdateAnimFrequency";
    Target t(soldier, name);
    if (!t || CinematicOn(name)) return;
    Vars& v = t.V();
    if (AI_EvalFunc_ACTGetAction_C(soldier) != v.Get(i_FreqAction) ||
        AI_EvalFunc_ACTGetActionItem_C(soldier) != v.Get(i_FreqActionItem))
        VeshMan_fnv_RefreshAnimRatio(soldier);
    if (v.Get(f_AnimBaseFreq) == 0.0f) return;
    const float want = v.Get(f_AnimTargetFreq) * v.Get(f_SpeedRatio), step = kFrequencyRate * FrameTime();
    float f = v.Get(f_AnimFreq);
    f = f < want ? (want - f <= step ? want : f + step) : (f - want <= step ? want : f - step);
    const float cap = v.Get(f_AnimBaseFreq) * v.Get(f_AnimMaxRatio);
    if (f > cap && f - cap <= kTolerance)
        f = cap;
    else if (f > cap)
        Report(name, "Invalid Anim Frequency Processing", soldier);
    v.Set(f_AnimFreq, f);
    AI_EvalFunc_ANISetFrequency_C(soldier, 0, f);
}
