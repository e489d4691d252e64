// The narrow-ledge behaviour (track slot 2, key 0x4e000910): the hero stands
// with its back to the wall on a ledge of the flags 0x1000a and moves
// sideways along it under the stick (199 left along its side vector, 200
// right, 194/195 the turns between, 197/198 the rests). The ledge is
// followed round its joints; the hero stops near an end, or steps off a free
// end onto the ground; it jumps up to a hang point above, hops in place,
// jumps backwards, steps onto a beam, attacks or drops to hang.

#include <algorithm>
#include <cmath>
#include <utility>

#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynforces.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFlineevent.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjectarray.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFraycast.h"
#include "ai/functions/AIFtime.h"
#include "engine/Sound/SNDinterface.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroProcs.h"

using namespace hero;

namespace
{
namespace narrowledge
{
using V = MATH_tdst_Vector;
constexpr uint32_t kLedgeHopKey = 0x330007ecu, kAttackPoseKey = 0x33000dbeu, kBeamWalkKey = 0x057cca46u;
constexpr uint32_t kJumpMarker = 0xbb0000ddu, kMarkerA = 0xbb0000d9u, kMarkerB = 0xbb0000dau;
constexpr int32_t kLedgeFlags = 0x1000a, kBeamFlags = 0x80400, kGoesOnFlags = 0x43e00f, kJointFlags = 0x426000;
constexpr int32_t kZones = 0x13, kDynNoGravity = 0x40000000;
constexpr float kStickRest = 0.25f, kLatchTurn = 0.174533f, kPi = 3.14159265f, kTwoPi = 6.2831853f;
constexpr float kBackJump = 2.094396f, kToBeam = 2.356155f;
constexpr V kZ{0, 0, 1}, kOrigin{0, 0, 0}, kKeep{100000.0f, 100000.0f, 100000.0f};

V Add(const V& a, const V& b, float k = 1.0f)
{
    return {a.x + k * b.x, a.y + k * b.y, a.z + k * b.z};
}

float Dot(const V& a, const V& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

float Dist(const V& a, const V& b)
{
    const V d = Add(a, b, -1.0f);
    return std::sqrt(Dot(d, d));
}

bool Item(OBJ_tdst_GameObject* hero, int32_t flags)
{
    return AI_EvalFunc_ACTTestItemFlags_C(hero, flags) != 0;
}

void Mark(uint32_t key, const V& at)
{
    if (OBJ_tdst_GameObject* marker = ObjectOfKey(key)) AI_EvalFunc_OBJSetPos_C(marker, &at);
}

void ClearNoGravity(OBJ_tdst_GameObject* hero)
{
    AI_EvalFunc_DYNChangeFlags_C(hero, 0, kDynNoGravity);
}

/// Step 3: the stick's direction is latched while it is pushed, so the
/// camera turning does not turn the hero; a stick moved 10 degrees latches
/// again.
void Latch(Vars& v, int32_t a)
{
    if (v.Get(mf_StickMagnitudeRaw) <= kStickRest || a == 202 || a == 203)
    {
        v.Set(mf_LatchedStickAngle, 0.0f);
        v.Set(mf_LatchedStickPadAngle, -1000.0f);
        return;
    }
    if (v.Get(mf_LatchedStickPadAngle) < -900.0f)
    {
        v.Set(mf_LatchedStickPadAngle, v.Get(mf_StickPadAngle));
        v.Set(mf_LatchedStickAngle, v.Get(mf_StickRelAngle));
    }
    const float latched = AI_EvalFunc_MATHModFloat_C(v.Get(mf_LatchedStickPadAngle) + kPi + kLatchTurn, kTwoPi);
    const float now = AI_EvalFunc_MATHModFloat_C(v.Get(mf_StickPadAngle) + kPi + kLatchTurn, kTwoPi);
    if (!AI_EvalFunc_MATHNearlyEqual_C(latched, now, kLatchTurn))
    {
        v.Set(mf_LatchedStickPadAngle, v.Get(mf_StickPadAngle));
        v.Set(mf_LatchedStickAngle, v.Get(mf_StickRelAngle));
    }
}

/// Step 5: the drop button lowers the hero to hang from the ledge.
bool DropToHang(OBJ_tdst_GameObject* hero, Vars& v)
{
    if (!Held(hero, v, 1)) return false;
    int32_t took = 0;
    Kaelor_fn_CheckEdge(hero, &took, 0);
    if (!took) return false;
    const V sight = SightOf(hero), from = Add(Add(PosOf(hero), {0, 0, -1}), sight, 0.5f);
    Kaelor_fnv_UpdateWallMaterial(hero, &from, &sight, 1);
    return true;
}

/// Step 6: backwards off the ledge, up to a hang point above, or a hop.
bool Jump(OBJ_tdst_GameObject* hero, Vars& v)
{
    if (!Held(hero, v, 0)) return false;
    Kaelor_fnv_SetFootIK(hero, 0, 10.0, 0);
    if (std::fabs(v.Get(mf_StickRelAngle)) > kBackJump)
    {
        ClearNoGravity(hero);
        V sight = SightOf(hero);
        const V back = Add(PosOf(hero), sight, -0.01f);
        AI_EvalFunc_OBJSetPos_C(hero, &back);
        AI_EvalFunc_MATHNormalizeHorizontal_C(&sight);
        AI_EvalFunc_OBJSetSightUp_C(hero, &sight, &kZ);
        v.Set(mb_BackJumpAlt, 0);
        Kaelor_fn_SetActionAndState(hero, FunctionOfKey(kBhvFallKey), 218, 4, 1043);
        const V at = PosOf(hero);
        v.Set(mv_FallStartPos, at);
        v.Set(mf_FallStartZ, at.z);
        v.Set(mb_FallDescending, 0);
        AI_EvalFunc_COLChangeActiveZones_C(hero, kZones, 0);
        return true;
    }
    v.Set(mb_JumpUpToHang, 1);
    V p{};
    Kaelor_fn_FindHangPoint(hero, &p, -1.0f, 1.0f, 2.0f, 3.2f);
    if (p.x == kNoPoint.x && p.y == kNoPoint.y && p.z == kNoPoint.z)
    {
        v.Set(mb_LedgeHopAlt, 0);
        ClearNoGravity(hero);
        AI_EvalFunc_ACTSetAction_C(hero, 206);
        Kaelor_fn_PlayPartPose(hero, 0, 0.5f);
        AI_EvalFunc_AITrackCurChange_C(FunctionOfKey(kLedgeHopKey));
        return true;
    }
    v.Set(mf_JumpRunUp, 0.0f);
    v.Set(mb_HangJump, 1);
    Kaelor_fn_SetupHangType(hero, v.Get(mi_HangType));
    int32_t action = 150;
    if (v.Get(mi_HangType) == 1)
    {
        action = 121;
        const V from = Add(PosOf(hero), kZ), sight = SightOf(hero);
        Kaelor_fnv_UpdateWallMaterial(hero, &from, &sight, 1);
    }
    Mark(kJumpMarker, p);
    AI_EvalFunc_COLChangeActiveZones_C(hero, kZones, 0);
    const V offset = v.Get(mv_HangOffset);
    V target = Add(p, v.Get(mv_HangNormal), -offset.y);
    target.z = p.z - offset.z;
    v.Set(mv_JumpTarget, target);
    Kaelor_fn_TransitionToAirborne(hero, action, 1, 1, -2, 0, 0, 0);
    return true;
}

/// Step 7: a stick pulled back toward a beam end beside the hero steps
/// onto the beam.
bool OntoBeam(OBJ_tdst_GameObject* hero, Vars& v)
{
    if (!(std::fabs(v.Get(mf_LatchedStickAngle)) > kToBeam)) return false;
    const V pos = PosOf(hero), sight = SightOf(hero), back{-sight.x, -sight.y, -sight.z};
    AI_EvalFunc_COLFindLineEventsSphereLocal_C(hero, 0, &kOrigin, 0.3f);
    const int32_t i = AI_EvalFunc_COLFindNearestLineEvent_C(0, &pos, 1, kBeamFlags);
    if (i < 0) return false;
    AI_EvalFunc_COLOrientLineEvent_C(0, i, &back);
    const V e = AI_EvalFunc_COLGetLineEventEnd_C(0, i, 0);
    if (!(Dist(e, pos) < 0.3f)) return false;
    const V to = Add(e, sight, -0.5f);
    Kaelor_fn_SetNbBhv_OrientToObjectTransitions(hero, 1);
    Kaelor_fn_TransitionToBhv_OrientToObject(hero, 0, &to, &kKeep, &kZ, AI_EvalFunc_ACTGetActionDuration_C(hero, 329),
                                             329, 0, AI_ResolveKey('\'', kBeamWalkKey), -2);
    Kaelor_fn_StartBhv_OrientToObject(hero, 0, 0);
    Kaelor_fn_PlayPartAnimation(hero, 3, 1, 1.0f);
    AI_EvalFunc_COLChangeFilterMask_C(hero, 0x20, 0);
    v.Set(mi_BhvState, 15);
    v.Set(mi_BhvSubState, 1501);
    return true;
}

/// Step 8: the attack from the ledge.
bool Attack(OBJ_tdst_GameObject* hero, Vars& v)
{
    if (!JustPressed(hero, v, 2)) return false;
    v.Set(mi_LedgeAttackPose, AI_EvalFunc_ACTGetItemFlags_C(hero) & 0x18);
    v.Set(mb_CanReturnToHang, 0);
    v.Set(mb_SwordDrawn, 1);
    v.Set(mb_AttackRequest, 1);
    v.Set(mf_WalkBlend, 0.0f);
    v.Set(mi_HangSideDir, 0);
    AI_EvalFunc_ACTSetAction_C(hero, Item(hero, 8) ? 209 : 210);
    Kaelor_fn_PlayPartAnimation(hero, 6, 1, 3.0f);
    v.Set(mi_BhvSubState, 1082);
    AI_EvalFunc_AITrackCurChange_C(FunctionOfKey(kAttackPoseKey));
    return true;
}

/// Step 9: rest, move, or turn first when the stick reverses.
void Choose(OBJ_tdst_GameObject* hero, Vars& v)
{
    const float s = v.Get(mf_LatchedStickAngle);
    const int32_t gait = v.Get(mi_Gait);
    if (v.Get(mf_StickMagnitude) < kStickRest || std::fabs(s) <= 0.1f || std::fabs(s) >= 3.0f)
    {
        if (Item(hero, 8)) v.Set(mi_Gait, 197);
        else if (Item(hero, 16)) v.Set(mi_Gait, 198);
        v.Set(mf_WalkBlend, 0.0f);
    }
    else if (s > 0.0f)
    {
        if (gait == 194 || gait == 197 || gait == 199) v.Set(mi_Gait, 195), v.Set(mf_WalkBlend, 0.0f);
        else v.Set(mi_Gait, 200);
    }
    else
    {
        if (gait == 195 || gait == 198 || gait == 200) v.Set(mi_Gait, 194), v.Set(mf_WalkBlend, 0.0f);
        else v.Set(mi_Gait, 199);
    }
}

/// The rest pose of the way the hero was moving.
void Stop(OBJ_tdst_GameObject* hero, Vars& v)
{
    const int32_t gait = v.Get(mi_Gait);
    if (gait == 199) v.Set(mi_Gait, 197);
    else if (gait == 200) v.Set(mi_Gait, 198);
    AI_EvalFunc_ACTSetAction_C(hero, v.Get(mi_Gait));
}

/// Step 4 of the follower: the hero kept between the points where the ledge
/// leaves a sphere of 0.5 round it, its back to the wall.
void Place(OBJ_tdst_GameObject* hero)
{
    constexpr uint32_t kMost = 3;
    int32_t entries[kMost] = {};
    V points[kMost] = {};
    const AI_tdst_IntArray ints{reinterpret_cast<uint8_t*>(entries), kMost};
    const AI_tdst_VectorArray vecs{reinterpret_cast<uint8_t*>(points), kMost};
    const int32_t m =
        AI_EvalFunc_COLIntersectLineEventsLocal_C(0, &kOrigin, 0.5f, 1, kLedgeFlags, &ints, &vecs, int32_t(kMost));
    if (m != 2) return;
    const V pos = PosOf(hero), side = SideOf(hero);
    V q1 = points[0], q2 = points[1];
    if (Dot(Add(q2, pos, -1.0f), side) < 0.0f) std::swap(q1, q2);
    Mark(kMarkerA, q1);
    Mark(kMarkerB, q2);
    const V mid = Add(q1, Add(q2, q1, -1.0f), 0.5f);
    const V to = AI_EvalFunc_MATHBlendVector_C(&pos, &mid, 4.0f * AI_EvalFunc_TIMEGetFrameTime_C());
    AI_EvalFunc_OBJSetPos_C(hero, &to);
    // The horizontal direction from q1 to q2 turned a quarter clockwise.
    V along = Add(q2, q1, -1.0f);
    along.z = 0.0f;
    const V facing{along.y, -along.x, 0.0f};
    if (Dot(facing, facing) > 0.0f) AI_EvalFunc_OBJSetSightUp_C(hero, &facing, &kZ);
}

/// Step 7 of the follower: off a free end onto the ground when nothing
/// stands beside the hero there; else a stop.
bool StepOffEnd(OBJ_tdst_GameObject* hero, Vars& v, float d)
{
    const V side = SideOf(hero), from = Add(Add(PosOf(hero), SightOf(hero), 0.2f), kZ, 0.5f);
    const V ray{0.8f * d * side.x, 0.8f * d * side.y, 0.8f * d * side.z};
    if (AI_EvalFunc_COLRayCastEx_C(ObjectOfKey(kCasterKey), &from, &ray, -1, 0, 0, 1,
                                   AI_EvalFunc_COLGetFilterMask_C(hero), ObjectOfKey(kHeroObjectKey)))
    {
        Stop(hero, v);
        return false;
    }
    AI_EvalFunc_COLChangeActiveZones_C(hero, kZones, 0);
    AI_EvalFunc_DYNChangeFlags_C(hero, kDynNoGravity, 0);
    const V down{0, 0, -1};
    AI_EvalFunc_DYNSetVector_C(hero, &down);
    AI_EvalFunc_DYNSetFriction_C(hero, &kOrigin);
    v.Set(mv_Facing, V{d * side.x, d * side.y, d * side.z});
    v.Set(mi_PrevGait, -2);
    v.Set(mi_Gait, 1);
    v.Set(mf_SmoothSpeed, 0.0f);
    AI_EvalFunc_ACTSetActionEx_C(hero, 3, d > 0.0f ? 204 : 205, 80, 10);
    v.Set(mi_BhvState, 3);
    v.Set(mi_BhvSubState, 1031);
    AI_EvalFunc_AITrackCurChange_C(FunctionOfKey(kBhvGroundMovementKey));
    return true;
}

/// Step 10: the ledge follower for the direction d; true when the frame
/// ends there.
bool Follow(OBJ_tdst_GameObject* hero, Vars& v, float d)
{
    const V pos = PosOf(hero);
    AI_EvalFunc_COLFindLineEventsSphereLocal_C(hero, 0, &kOrigin, 1.44f);
    const int32_t i = AI_EvalFunc_COLFindNearestLineEvent_C(0, &pos, 1, kLedgeFlags);
    SND_SetObjectSoundParam(hero, AI_EvalFunc_COLGetLineEventValue_C(0, i));
    if (i < 0) return false;
    const V side = SideOf(hero), way{d * side.x, d * side.y, d * side.z};
    AI_EvalFunc_COLOrientLineEvent_C(0, i, &way);
    AI_EvalFunc_COLFindNextLineEvent_C(0, i, 1, kGoesOnFlags, 1);
    const int32_t n = AI_EvalFunc_COLFindNextLineEvent_C(0, i, 1, kGoesOnFlags, 0);
    const V a = AI_EvalFunc_COLGetLineEventEnd_C(0, i, 0), b = AI_EvalFunc_COLGetLineEventEnd_C(0, i, 1);
    const V c = AI_EvalFunc_MATHClosestPointOnSegment_C(&pos, &a, &b);
    const float r = Dist(b, c);
    Place(hero);
    if (n < 0)
    {
        if (r < 0.84f) return Stop(hero, v), true;
        return false;
    }
    const int32_t f = AI_EvalFunc_COLGetLineEventFlags_C(0, n);
    if ((f & kJointFlags) && r < 0.6f) return Stop(hero, v), true;
    if (!(f & kLedgeFlags) && r < 0.6f && StepOffEnd(hero, v, d)) return true;
    if (r >= 1.2f) return false;
    int32_t joint = 0;
    Kaelor_fni_ClassifyLedgeJoint(hero, &joint, 0, i, n);
    if (joint != 1) return false;
    return Stop(hero, v), true;
}

/// Step 11: the ledge action, and the sideways speed setting the playing
/// rate from 5 to 20.
void Move(OBJ_tdst_GameObject* hero, Vars& v)
{
    const int32_t gait = v.Get(mi_Gait);
    AI_EvalFunc_ACTSetAction_C(hero, gait);
    if (gait != 199 && gait != 200) return;
    const float t = std::clamp((v.Get(mf_StickMagnitude) - kStickRest) / 0.75f, 0.0f, 1.0f);
    v.Set(mf_WalkBlend, AI_EvalFunc_MATHLerp_C(v.Get(mf_WalkBlend), t, 2.0f * AI_EvalFunc_TIMEGetFrameTime_C()));
    float rate = 0.0f;
    Kaelor_fn_fGetCoefNormWithBoundary(hero, &rate, v.Get(mf_WalkBlend), 5.0f, 20.0f);
    AI_EvalFunc_ANISetFrequency_C(hero, 0, rate);
}

int Frame()
{
    OBJ_tdst_GameObject* hero = AI_gpst_CurrentGameObject;
    if (!IsHero(hero)) return AI_Cl_CompiledDone;
    Vars v = CurrentVars();
    AI_EvalFunc_COLChangeActiveZones_C(hero, 0, kZones);
    const V probe = Add(Add(PosOf(hero), kZ, 0.5f), SightOf(hero), 0.25f);
    Kaelor_fnv_ScanGroundMaterial(hero, &probe, 0);
    const int32_t a = v.Get(mi_Action);
    const bool turning = a == 194 || a == 195;
    Latch(v, a);
    const bool settled = !AI_EvalFunc_ACTGetStateBit_C(hero);
    if (settled && Item(hero, 1) && !turning)
    {
        if (a == 202 || a == 203) return AI_Cl_CompiledDone;
    }
    else
    {
        if (DropToHang(hero, v) || Jump(hero, v) || OntoBeam(hero, v) || Attack(hero, v)) return AI_Cl_CompiledDone;
        if (!(turning && settled)) Choose(hero, v);
    }
    const int32_t gait = v.Get(mi_Gait);
    if ((gait == 199 || gait == 200) && Follow(hero, v, gait == 199 ? 1.0f : -1.0f)) return AI_Cl_CompiledDone;
    Move(hero, v);
    return AI_Cl_CompiledDone;
}
}  // namespace narrowledge
}  // namespace

int Kaelor_Bhv_NarrowLedge()
{
    return narrowledge::Frame();
}
