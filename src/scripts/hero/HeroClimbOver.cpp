// The climb-over behaviour (key 0x057ccadb): from a hang
// with the climb button held the hero pulls up over the edge step by step
// (actions 348 to 353, 355). Every frame the hands stay on the edge; the
// player can drop, jump off at the next step, turn back, or let go of the
// climb button to return to the hang. A swing pole the hero holds is bent
// toward him and let go when he leaves it.
//
// The swing pole's release lives here too: only the hero lets go of a pole.

#include <cmath>
#include <cstring>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFlineevent.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFparticles.h"
#include "ai/functions/AIFtime.h"
#include "engine/Sound/SNDinterface.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroHang.h"
#include "scripts/hero/HeroProcs.h"
#include "sdk/ERRors/ERRlog.h"

using namespace hero;

namespace
{
namespace climbover
{
using V = MATH_tdst_Vector;
constexpr uint32_t kSwingPoleModel = 0x33000f88u, kHangKey = 0xbb000019u, kHandsMarker = 0xbb0000ddu;
constexpr uint32_t kWobbleKey = 0x33000f9bu, kReleaseParticles = 0x2e005b37u;
constexpr int32_t kEdgeFlags = 0x4ff40f, kTurnedFlags = 0x4c1400, kAutoOrientMask = 592;
constexpr float kStickRest = 0.25f, kTurnBack = 2.094395f, kQuarter = 0.785398f, kThreeQuarters = 2.356194f;
constexpr V kZ{0, 0, 1}, kNull{0, 0, 0};

/// The swing pole's variable bytes: wobble amplitude, the sight kept at the
/// release, the wobble phase and the rest sight.
constexpr uint32_t kWobbleAmp = 4, kReleaseSight = 8, kWobblePhase = 20, kRestSight = 24, kPoleEnd = kRestSight + 12;

V Add(const V& a, const V& b, float k = 1.0f)
{
    return {a.x + k * b.x, a.y + k * b.y, a.z + k * b.z};
}

float Dot(const V& a, const V& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

bool Item(OBJ_tdst_GameObject* hero, int32_t flags)
{
    return AI_EvalFunc_ACTTestItemFlags_C(hero, flags) != 0;
}

void HandTargets(OBJ_tdst_GameObject* hero, int32_t mode, float rate)
{
    Kaelor_fnv_StartHandTargets(hero, mode, rate);
}

/// The pole's variables when the object carries the pole's block; null (and
/// a log line naming the caller) otherwise.
uint8_t* PoleVars(OBJ_tdst_GameObject* pole, const char* who)
{
    AI_tdst_Instance* instance = pole ? AI_InstanceOfObject(pole) : nullptr;
    if (!instance || !instance->puc_Variables || instance->ul_VariableSize < kPoleEnd)
    {
        ERR_LogPrintf("%s: not a swing pole\n", who);
        return nullptr;
    }
    return instance->puc_Variables;
}

/// The held object when it is a swing pole; null otherwise.
OBJ_tdst_GameObject* HeldPole(Vars& v)
{
    OBJ_tdst_GameObject* held = v.Object(mo_HeldObject);
    AI_tdst_Model* model = ModelOfKey(kSwingPoleModel);
    return held && model && AI_EvalFunc_AIHasModel_C(held, model) ? held : nullptr;
}

/// A held swing pole is let go; the held object is cleared.
void LetGoOfPole(Vars& v)
{
    if (OBJ_tdst_GameObject* pole = HeldPole(v)) SwingPole_fnv_Release(pole);
    v.Set(mo_HeldObject, 0u);
}

/// Steps 2 to 4: the hands kept on the nearest edge. With no edge within
/// 1.3 m the hero stays where it is this frame.
void KeepOnEdge(OBJ_tdst_GameObject* hero, Vars& v, int32_t action, int32_t item)
{
    const V offset = v.Get(mv_HangOffset), w = AI_EvalFunc_MATHLocalToWorldVector_C(hero, &offset);
    const V l = Add(PosOf(hero), w);
    AI_EvalFunc_COLFindLineEventsSphereLocal_C(hero, 0, &offset, 1.3f);
    const int32_t i = AI_EvalFunc_COLFindNearestLineEvent_C(0, &l, 1, kEdgeFlags);
    if (i < 0) return;
    const V e0 = AI_EvalFunc_COLGetLineEventEnd_C(0, i, 0), e1 = AI_EvalFunc_COLGetLineEventEnd_C(0, i, 1);
    V n = AI_EvalFunc_COLGetLineEventPoint_C(0, i);
    const int32_t flags = AI_EvalFunc_COLGetLineEventFlags_C(0, i);
    v.Set(mi_HangEdgeFlags, flags);
    if ((flags & kTurnedFlags) && Dot(n, SightOf(hero)) > 0.0f) n = {-n.x, -n.y, -n.z};
    const V p = HangPointOnEdge(l, e0, e1, n), at = Add(p, w, -1.0f);
    if (!std::isfinite(at.x) || !std::isfinite(at.y) || !std::isfinite(at.z)) return;
    if (OBJ_tdst_GameObject* marker = ObjectOfKey(kHandsMarker)) AI_EvalFunc_OBJSetPos_C(marker, &at);
    SND_SetObjectSoundParam(hero, AI_EvalFunc_COLGetLineEventValue_C(0, i));
    if (Item(hero, 8))
    {
        V q = PosOf(hero);
        q.z = at.z;
        AI_EvalFunc_OBJSetPos_C(hero, &q);
        return;
    }
    AI_EvalFunc_OBJSetPos_C(hero, &at);
    if (action == 355 && item <= 0) return;
    const V s = SightOf(hero), to{-n.x, -n.y, -n.z};
    const V blended = AI_EvalFunc_MATHBlendVector_C(&s, &to, AI_EvalFunc_TIMEGetFrameTime_C() * 10.0f);
    AI_EvalFunc_OBJSetSightUp_C(hero, &blended, &kZ);
}

/// Step 6: letting go of the edge.
void Drop(OBJ_tdst_GameObject* hero, Vars& v)
{
    int32_t action = 0;
    Kaelor_fni_GetClimbDropAction(hero, &action);
    v.Set(mf_DropTime, AI_EvalFunc_TIMEGet_C());
    LetGoOfPole(v);
    Kaelor_fn_SetCameraFocusPoint(hero, &kNull);
    Kaelor_fn_TransitionToAirborne(hero, action, 0, 0, -2, 0, 0, 0);
    HandTargets(hero, 0, 5.0f);
}

/// Step 7: the jump off: 357 toward an edge ahead within 4 m, else 356.
void JumpOff(OBJ_tdst_GameObject* hero, Vars& v)
{
    int32_t jump = 356;
    const V corner{0, -1, 1}, s = SightOf(hero);
    if (AI_EvalFunc_COLFindLineEventsRect_C(hero, 0, &corner, 6.0f, 5.0f))
    {
        const V p = PosOf(hero), above = Add(p, {0, 0, 2});
        const int32_t i = AI_EvalFunc_COLFindNearestLineEvent_C(0, &above, 1, kEdgeFlags);
        if (i >= 0)
        {
            const V n = AI_EvalFunc_COLGetLineEventPoint_C(0, i);
            const bool facingAway = !(AI_EvalFunc_COLGetLineEventFlags_C(0, i) & kTurnedFlags) && Dot(n, s) >= 0.0f;
            V c = AI_EvalFunc_COLGetLineEventClosestPoint_C(0, i, &above);
            c.z = p.z;
            if (!facingAway && std::sqrt(Dot(Add(c, p, -1.0f), Add(c, p, -1.0f))) < 4.0f) jump = 357;
        }
    }
    LetGoOfPole(v);
    Kaelor_fn_SetCameraFocusPoint(hero, &kNull);
    v.Set(mv_Facing, s);
    V dir{0, 0, 0};
    Kaelor_fn_vScanForNearbyAutoOrientObject(hero, &dir, &s, 3.0f, 6.0f, 0.5236f, kAutoOrientMask);
    v.Set(mv_MoveDir, dir);
    v.Set(mf_TransStartTime, AI_EvalFunc_TIMEGet_C());
    Kaelor_fnv_SetDefaultZoneCenters(hero);
    Kaelor_fn_TransitionToAirborne(hero, jump, 0, 0, -2, 0, 0, 0);
}

/// Back to the hang behaviour with the action.
void ToHang(OBJ_tdst_GameObject* hero, Vars& v, int32_t action)
{
    HandTargets(hero, 1, 10.0f);
    Kaelor_fn_SetActionAndState(hero, FunctionOfKey(kHangKey), action, 7, 1073);
    v.Set(mb_Hanging, 0);
    v.Set(mi_HangSideDir, 0);
}

/// Step 12: the climb steps by the stick and the climb button; true when
/// the frame ends.
bool Steps(OBJ_tdst_GameObject* hero, Vars& v, int32_t a, float turn)
{
    const bool hanging = a == 151 || a == 152 || a == 353;
    if (v.Get(mf_StickMagnitudeRaw) > kStickRest && hanging)
    {
        if (turn <= kQuarter || turn >= kThreeQuarters) AI_EvalFunc_ACTSetAction_C(hero, 354);
        else ToHang(hero, v, 152);
        return true;
    }
    if (Item(hero, 0x20)) return true;
    if (!v.Get(mb_HoldAction5))
    {
        if (a == 349) return ToHang(hero, v, 352), true;
        if (a == 348 || a == 355 || a == 350) return ToHang(hero, v, 351), true;
        return false;
    }
    if (hanging || a == 352) AI_EvalFunc_ACTSetAction_C(hero, 349);
    else if (a == 349 || a == 351) AI_EvalFunc_ACTSetAction_C(hero, 350);
    else if (a == 350) AI_EvalFunc_ACTSetAction_C(hero, 348);
    else if (a == 348 || a == 355)
    {
        v.Set(mi_ClimbStep, v.Get(mi_ClimbStep) + 1);
        AI_EvalFunc_ACTSetAction_C(hero, 348);
    }
    return false;
}

/// Step 14: the hang attack's way back to the hang, the body bone's place.
void Tail(OBJ_tdst_GameObject* hero, Vars& v)
{
    if (PressedWithin(hero, v, 2, 0.5f) && AI_EvalFunc_ACTGetAction_C(hero) == 152)
    {
        HandTargets(hero, 1, 10.0f);
        Kaelor_fn_SetActionAndState(hero, FunctionOfKey(kHangKey), 152, 7, 1073);
        v.Set(mb_HoldAction5, 0);
        v.Set(mi_HangSideDir, 0);
        v.Set(mb_Hanging, 0);
    }
    if (OBJ_tdst_GameObject* body = v.Object(mo_Bone3)) v.Set(mv_Bone3Pos, PosOf(body));
}

int Frame()
{
    OBJ_tdst_GameObject* hero = AI_gpst_CurrentGameObject;
    if (!IsHero(hero)) return AI_Cl_CompiledDone;
    Vars v = CurrentVars();
    const float turn = std::fabs(v.Get(mf_StickRelAngle));
    const int32_t a = AI_EvalFunc_ACTGetAction_C(hero), item = AI_EvalFunc_ACTGetActionItem_C(hero);
    FollowSwingPole(hero, v);
    KeepOnEdge(hero, v, a, item);
    if (!v.Get(mb_JumpOffRequest) && PressedWithin(hero, v, 0, 0.3f) && Item(hero, 4)) v.Set(mb_JumpOffRequest, 1);
    if (Item(hero, 0x80)) v.Set(mb_JumpOffRequest, 0);
    if (!v.Get(mb_HoldAction5) && JustPressed(hero, v, 1) && a != 355) return Drop(hero, v), AI_Cl_CompiledDone;
    if (v.Get(mb_JumpOffRequest) == 1 && item != v.Get(mi_HangPrevItem) && item == 1 && (a == 348 || a == 351))
        return JumpOff(hero, v), AI_Cl_CompiledDone;
    if (!Item(hero, 4 | 0x80)) v.Set(mb_JumpOffRequest, 0);
    if (Item(hero, 0x20) && v.Get(mf_StickMagnitudeRaw) > kStickRest && turn > kTurnBack)
    {
        v.Set(mb_CanReturnToHang, 0);
        v.Set(mi_ClimbStep, 0);
        AI_EvalFunc_ACTSetAction_C(hero, 355);
        return AI_Cl_CompiledDone;
    }
    if (!Held(hero, v, 5)) v.Set(mb_HoldAction5, 0);
    else if (JustPressed(hero, v, 5)) v.Set(mb_HoldAction5, 1);
    if (a == 348 && !v.Get(mb_HoldAction5) && item == 2)
    {
        const bool same = v.Get(mi_HangPrevItem) == item;
        AI_EvalFunc_ACTSetActionEx_C(hero, 352, same ? 361 : 360, 16, same ? 4 : 0);
        v.Set(mi_BhvState, 7);
        v.Set(mi_BhvSubState, 1073);
        v.Set(mb_Hanging, 0);
        v.Set(mi_HangSideDir, 0);
        AI_EvalFunc_AITrackCurChange_C(FunctionOfKey(kHangKey));
        return AI_Cl_CompiledDone;
    }
    v.Set(mi_HangPrevItem, item);
    const bool waiting = !AI_EvalFunc_ACTGetStateBit_C(hero) && Item(hero, 1);
    if (!waiting && Steps(hero, v, a, turn)) return AI_Cl_CompiledDone;
    Tail(hero, v);
    return AI_Cl_CompiledDone;
}
}  // namespace climbover
}  // namespace

int Kaelor_Bhv_ClimbOver()
{
    return climbover::Frame();
}

void SwingPole_fnv_EmitReleaseParticles(OBJ_tdst_GameObject* pole)
{
    using namespace climbover;
    if (!PoleVars(pole, "SwingPole_fnv_EmitReleaseParticles")) return;
    OBJ_tdst_GameObject* source = ObjectOfKey(kReleaseParticles);
    if (!source) return;
    const V at = Add(PosOf(pole), SightOf(pole), 0.1f), i{1, 0, 0}, j{0, 0, 1}, k{0, 1, 0};
    AI_EvalFunc_SFXParticleAddSource_C(source, &at, &i, &j, &k, nullptr);
}

void SwingPole_fnv_Release(OBJ_tdst_GameObject* pole)
{
    using namespace climbover;
    uint8_t* vars = PoleVars(pole, "SwingPole_fnv_Release");
    if (!vars) return;
    SwingPole_fnv_EmitReleaseParticles(pole);
    const V sight = SightOf(pole);
    const float amplitude = 1.0f, phase = 0.0f;
    std::memcpy(vars + kReleaseSight, &sight, sizeof sight);
    std::memcpy(vars + kWobbleAmp, &amplitude, sizeof amplitude);
    std::memcpy(vars + kWobblePhase, &phase, sizeof phase);
    AI_tdst_Function* wobble = FunctionOfKey(kWobbleKey);
    if (!wobble)
    {
        ERR_LogPrintf("SwingPole_fnv_Release: no wobble behaviour\n");
        return;
    }
    AI2C_ScopedTarget scope(pole);
    AI_EvalFunc_AITrackChange_C(2, wobble);
}
