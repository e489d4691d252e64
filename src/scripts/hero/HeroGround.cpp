// The hero on the ground: the fall check run first each frame, the stick's
// speed row, the return to movement, and the ground movement behaviour's
// steering and gait (standing, walking and running under the stick, the
// U-turn, the slide along walls and the walk to an object in go-to mode).
//
// Gaits: 0 stand, 1 walk, 2 run; -2 in both the gait and the previous gait
// makes the next gait change set the gait's action again. Stances: 0 sword
// sheathed, 1 drawn, 2 special ground; the action of a gait is
// mai_MoveActions[gait][stance].

#include <algorithm>
#include <cmath>

#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynforces.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFraycast.h"
#include "ai/functions/AIFtime.h"
#include "ai/functions/AIFview.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroProcs.h"
#include "sdk/ERRors/ERRlog.h"

using namespace hero;

namespace
{
constexpr MATH_tdst_Vector kUp{0, 0, 1}, kNull{0, 0, 0};
// Has two uses: as a previous gait it forces the next gait change to set its action, and as a
// transition it asks for a plain action change without blend values.
constexpr int32_t kKeep = -2;

struct GroundRefs
{
    AI2C_KeyCache cache;
    uint32_t self = 0, caster = 0;
    void Refresh()
    {
        if (!cache.Refresh()) return;
        self = AI_ResolveKey('(', kHeroObjectKey);
        caster = AI_ResolveKey('(', kCasterKey);
    }
};
GroundRefs g_Refs;

/// A procedure of later work: recorded, its answer scripted by tests (0).
float GroundNow()
{
    return AI_EvalFunc_TIMEGet_C();
}

MATH_tdst_Vector Horizontal(MATH_tdst_Vector v)
{
    AI_EvalFunc_MATHNormalizeHorizontal_C(&v);
    return v;
}

void SetAction(OBJ_tdst_GameObject* hero, int32_t action)
{
    AI_EvalFunc_ACTSetAction_C(hero, action);
}

/// The action of a gait and stance; none (-1) outside the table.
int32_t MoveAction(Vars& v, int32_t gait, int32_t stance)
{
    // Gaits such as kKeep do reach this point, so the range test must come before the table is
    // read. Callers check for a negative answer and then set no action.
    if (gait < 0 || gait >= int32_t(mai_MoveActions.outer) || stance < 0 || stance >= int32_t(mai_MoveActions.inner))
        return -1;
    return v.GetI(mai_MoveActions, gait, stance);
}

// ---------------------------------------------------------------- fall check

/// A ray of the caster straight down 2 m from 0.5 above the point; answers
/// whether it found ground within 0.2 m of the feet and keeps the hit.
bool ProbeStands(OBJ_tdst_GameObject* hero, const MATH_tdst_Vector& feet, const MATH_tdst_Vector& at, bool* hit)
{
    // The ray starts 0.5 above the probe and is 2 long, so it reaches 1.5 below it. Starting
    // higher up lets it find ground slightly above the feet.
    const MATH_tdst_Vector from{at.x, at.y, at.z + 0.5f}, ray{0, 0, -2};
    *hit = AI_EvalFunc_COLRayCastEx_C(AI2C_RefToObject(g_Refs.caster), &from, &ray, -1, 0, 0, 1,
                                      AI_EvalFunc_COLGetFilterMask_C(hero), AI2C_RefToObject(g_Refs.self)) != nullptr;
    if (!*hit) return false;
    MATH_tdst_Vector point;
    AI_EvalFunc_COLGetRayHitPoint_C(hero, &point);
    // The height is compared with the feet, not with the probe. With the feet at 10, ground at 9.9
    // holds the hero and ground at 9.7 does not; ground above the feet gives a negative difference
    // and holds him too.
    return feet.z - point.z < 0.2f;
}

/// The push off the edge: away from the ground report's point, else along
/// the sight.
MATH_tdst_Vector FallPush(OBJ_tdst_GameObject* hero, const MATH_tdst_Vector& pos, const MATH_tdst_Vector& sight)
{
    MATH_tdst_Vector d = sight;
    if (AI_EvalFunc_COLReportExists_C(hero, 0x40))
    {
        const MATH_tdst_Vector p = AI_EvalFunc_COLGetReportPoint_C(hero, 0x40);
        const MATH_tdst_Vector away{pos.x - p.x, pos.y - p.y, pos.z - p.z};
        // A contact point within 0.01 of the hero on both axes lies straight below him and gives
        // no usable horizontal direction, so the sight is kept.
        if (!AI_EvalFunc_MATHNearlyEqual_C(away.x, 0, 0.01f) || !AI_EvalFunc_MATHNearlyEqual_C(away.y, 0, 0.01f))
            d = away;
    }
    return Horizontal(d);
}

// Sets the speed a fall starts with: the current speed plus a fifth of the push, capped at 5, with
// the upward part held to 1. A run, or an action item with key 0x1000, is then slowed further and
// given friction. For example, a run at 6 pushed straight ahead goes to 6.2, is cut to 5 and
// leaves the edge at 3.5.
void FallSpeed(OBJ_tdst_GameObject* hero, Vars& v, const MATH_tdst_Vector& push)
{
    MATH_tdst_Vector s = AI_EvalFunc_DYNGetSpeed_C(hero);
    MATH_AddScaleVector(&s, &s, &push, 0.2f);
    const float n = MATH_f_NormVector(&s);
    if (n > 5.0f) MATH_ScaleEqualVector(&s, 5.0f / n);
    s.z = std::min(s.z, 1.0f);
    AI_EvalFunc_DYNSetSpeed_C(hero, &s);
    if (v.Get(mi_Gait) != 2 && !AI_EvalFunc_ACTTestNextItemKey_C(hero, 0x1000)) return;
    MATH_ScaleEqualVector(&s, 0.7f);
    AI_EvalFunc_DYNSetSpeed_C(hero, &s);
    // TransitionToMovement passes this flag the other way round and zeroes the friction, so the
    // two places must be changed together.
    AI_EvalFunc_DYNChangeFlags_C(hero, 0, 0x40000000);
    const MATH_tdst_Vector friction{3, 3, 0};
    AI_EvalFunc_DYNSetFriction_C(hero, &friction);
}

void StartFall(OBJ_tdst_GameObject* hero, Vars& v, int32_t flag, bool other, bool lastHit)
{
    // Position and sight are read before the hero is detached and set upright, so the push is
    // worked out from the pose he had on the edge.
    const MATH_tdst_Vector pos = PosOf(hero), sight = SightOf(hero);
    AI_EvalFunc_OBJDetachFromFather_C(hero);
    AI_EvalFunc_OBJSetUp_C(hero, &kUp);
    FallSpeed(hero, v, FallPush(hero, pos, sight));
    Kaelor_fn_SetWeaponActivation(hero, -1, 0);
    Kaelor_fn_SetWeaponModifierActivation(hero, -1, 0);
    Kaelor_fnv_SetFootIK(hero, 0, 10.0, 0);
    v.Set(mv_MoveDir, kNull);
    // In state 4 the hero gets the fall's speed and loses his father, but the airborne transition
    // is left out. Kaelor_fn_CheckFall still answers 1.
    if (v.Get(mi_BhvState) == 4) return;
    // Action 396 passes -2 on instead of a fall action. Otherwise 70 needs a nonzero flag and
    // either a ground object or a hit by the last probe; the rest, and every call with flag 0,
    // take 69.
    const int32_t action = AI_EvalFunc_ACTGetAction_C(hero) == 396 ? -2 : (flag && (other || lastHit)) ? 70 : 69;
    Kaelor_fn_TransitionToAirborne(hero, action, 0, 0, -2, 0, 0, flag ? 0 : 1);
}
}  // namespace

// Answers 1 when a fall was started and 0 when the hero stands. The call does more than test: by
// the time it answers 1, speed, father, weapons and, outside state 4, the behaviour have already
// been changed.
void Kaelor_fn_CheckFall(OBJ_tdst_GameObject* obj, int32_t* out, int32_t flag)
{
    *out = 0;
    Target t(obj, "Kaelor_fn_CheckFall");
    if (!t) return;
    g_Refs.Refresh();
    OBJ_tdst_GameObject* ground =
        AI_EvalFunc_COLReportExists_C(obj, 0x40) ? AI_EvalFunc_COLGetReportOtherObject_C(obj, 0x40) : nullptr;
    bool hit = false;
    // Ground with design flag 8 does not hold the hero: the probes are skipped and the fall starts
    // at once. With no ground report the probes still decide, so a lost contact alone does not
    // make him fall.
    if (!ground || !AI_EvalFunc_OBJTestDesignFlags_C(ground, 8))
    {
        const MATH_tdst_Vector p = PosOf(obj), s = SightOf(obj);
        MATH_tdst_Vector side;
        AI_EvalFunc_OBJGetSide_C(obj, &side);
        // Four points 0.2 from the hero: ahead, to both sides and behind. One of them over near
        // ground is enough to stand, so he falls only when all four fail.
        const MATH_tdst_Vector probes[4] = {{p.x + 0.2f * s.x, p.y + 0.2f * s.y, p.z + 0.2f * s.z},
                                            {p.x + 0.2f * side.x, p.y + 0.2f * side.y, p.z + 0.2f * side.z},
                                            {p.x - 0.2f * side.x, p.y - 0.2f * side.y, p.z - 0.2f * side.z},
                                            {p.x - 0.2f * s.x, p.y - 0.2f * s.y, p.z - 0.2f * s.z}};
        // Each probe overwrites hit, so after the loop it tells only whether the last one, behind
        // the hero, met ground too far down.
        for (const MATH_tdst_Vector& at : probes)
            if (ProbeStands(obj, p, at, &hit)) return;
    }
    StartFall(obj, t.V(), flag, ground != nullptr, hit);
    *out = 1;
}

// ---------------------------------------------------------------- speed rows and the return to movement

void Kaelor_fn_iGetMovementActionBasedOnJoy(OBJ_tdst_GameObject* obj, int32_t* out, float ratio)
{
    *out = 0;
    Target t(obj, "Kaelor_fn_iGetMovementActionBasedOnJoy");
    if (!t) return;
    // Only logs; the ratio is used as it is. The small margin lets a full stick with a rounding
    // error pass quietly.
    if (ratio > 1.0001f) ERR_LogPrintf("Kaelor->fn_iGetMovementActionBasedOnJoy : Ratio > 1\n");
    // The last threshold reached wins, so the table has to ascend. With thresholds of 0, 0.3 and
    // 0.8, for example, a ratio of 0.5 gives row 1, and a ratio below all of them gives row 0.
    for (uint32_t i = 0; i < af_JoyThresholds.count; ++i)
        if (ratio >= t.V().Get(af_JoyThresholds[i])) *out = int32_t(i);
}

void Kaelor_fnv_RestartIdle(OBJ_tdst_GameObject* obj)
{
    Target t(obj, "Kaelor_fnv_RestartIdle");
    if (!t) return;
    for (auto i : {i_IdleStep, i_IdleRepeat, i_IdleFirstPass}) t.V().Set(i, 0);
    t.V().Set(f_MoveStateTime, GroundNow());
}

namespace
{
/// The horizontal unit direction the hero now faces (up (0, 0, 1)); false
/// when the direction has no horizontal part, leaving the sight as it was.
bool FaceHorizontally(OBJ_tdst_GameObject* hero, Vars& v, MATH_tdst_Vector dir)
{
    AI_EvalFunc_MATHNormalizeHorizontal_C(&dir);
    if (dir.x == 0.0f && dir.y == 0.0f) return false;
    v.Set(v_OrientStartSight, dir);
    AI_EvalFunc_OBJSetSightUp_C(hero, &dir, &kUp);
    return true;
}
}  // namespace

// Turns the hero toward dir, then lets the stick correct the result. The answer is 1 only in state
// 3, where the standing gait is restarted as well; in other states he may have turned although the
// answer is 0.
void Kaelor_fnb_FaceDirection(OBJ_tdst_GameObject* obj, int32_t* out, const MATH_tdst_Vector* dir)
{
    *out = 0;
    Target t(obj, "Kaelor_fnb_FaceDirection");
    if (!t || !dir) return;
    Vars& v = t.V();
    const int32_t state = v.Get(i_State);
    if (state == 3 || state == 10)
    {
        v.Set(v_WantedSight, *dir);
        FaceHorizontally(obj, v, *dir);
    }
    float unused = 0.0f;
    Kaelor_fn_fGetStickCameraAngle(obj, &unused, 0);
    // A stick above 0.25 turns the hero from the sight he has now, which in states 3 and 10 is
    // already the one given by dir. The two turns therefore add up.
    if (v.Get(f_StickNorm) > 0.25f)
    {
        v.Set(b_StickAngleHeld, 0);
        v.Set(f_StickAngleScale, 1.0f);
        const MATH_tdst_Vector sight = SightOf(obj);
        const MATH_tdst_Vector turned =
            AI_EvalFunc_MATHRotateVectorAroundAxis_C(&sight, &kUp, -(v.Get(f_StickAngle) * v.Get(f_StickAngleScale)));
        // FaceHorizontally leaves the flattened direction in v_OrientStartSight, and the wanted
        // sight is copied from there so that both agree. A failed turn changes neither.
        if (FaceHorizontally(obj, v, turned)) v.Set(v_WantedSight, v.Get(v_OrientStartSight));
    }
    if (state != 3) return;
    SetAction(obj, 3);
    SetAction(obj, 1);
    v.Set(i_MoveAction, 0);
    v.Set(i_PrevMoveAction, kKeep);
    if (v.Get(b_SwordDrawn)) v.Set(f_MoveStateTime, GroundNow());
    for (auto i : {i_IdleStep, i_IdleRepeat, i_IdleFirstPass}) v.Set(i, 0);
    *out = 1;
}

// Brings the hero back to the ground behaviour from any other. A speedRow of -1 takes the row from
// the stick. A transition of -2 sets the action plainly, 23 forces the sheathed stance, and other
// values go with the two blends to the extended call.
void Kaelor_fn_TransitionToMovement(OBJ_tdst_GameObject* obj, int32_t speedRow, int32_t transition, int32_t blendA,
                                    int32_t blendB)
{
    Target t(obj, "Kaelor_fn_TransitionToMovement");
    if (!t) return;
    Vars& v = t.V();
    Kaelor_fnv_StopSecondary222(obj);
    // The alternate form wins over the sword, and a drawn sword counts only when the transition is
    // not 23.
    v.Set(i_Posture, v.Get(b_AltForm) ? 2 : (v.Get(b_SwordDrawn) && transition != 23) ? 1 : 0);
    if (speedRow == -1) Kaelor_fn_iGetMovementActionBasedOnJoy(obj, &speedRow, v.Get(f_StickNorm));
    // A row above 2 is logged and stored but has no action in a table of three gaits, so the
    // current action goes on.
    if (speedRow > 2) ERR_LogPrintf("Kaelor->fn_TransitionToMovement : Action is not wait walk or run\n");
    v.Set(i_MoveAction, speedRow);
    v.Set(i_PrevMoveAction, transition == 23 ? 0 : kKeep);
    v.Set(v_OrientStartSight, SightOf(obj));
    for (auto f : {f_MoveStopBlendLevel, f_MoveRunLevel}) v.Set(f, 0.0f);
    v.Set(b_StickAligned, 0);
    if (v.Get(i_Posture) == 1)
    {
        v.Set(f_MoveStateTime, GroundNow());
        v.Set(f_IdleDelay, 10.0f);
    }
    for (auto i : {i_IdleStep, i_IdleRepeat, i_IdleFirstPass}) v.Set(i, 0);
    const int32_t action = MoveAction(v, speedRow, v.Get(i_Posture));
    if (transition == kKeep)
    {
        if (speedRow != kKeep && action >= 0) SetAction(obj, action);
    }
    else if (action >= 0) AI_EvalFunc_ACTSetActionEx_C(obj, action, transition, blendA, blendB);
    // Has to be tested before i_State is overwritten below, since leaving state 4 asks for other
    // reactions than the usual return.
    if (v.Get(i_State) == 4)
    {
        Kaelor_fnv_RequestReactionEx(obj, 0, 0, -1.0f);
        Kaelor_fnv_RequestReaction(obj, 0, 0.5f);
    }
    else Kaelor_fnv_RequestReactionEx(obj, 0, 1, 1.0f);
    v.Set(i_State, 3);
    v.Set(i_SubState, 1031);
    Kaelor_SetupZde(obj, 0);
    AI_EvalFunc_COLChangeFilterMask_C(obj, 0, 0x220);
    AI_EvalFunc_DYNChangeFlags_C(obj, 0x40000000, 0);
    const MATH_tdst_Vector down{0, 0, -1};
    AI_EvalFunc_DYNSetVector_C(obj, &down);
    AI_EvalFunc_DYNSetFriction_C(obj, &kNull);
    // Comes last, once the state, flags and friction are ready for the ground behaviour. It
    // changes track 2, the one ExternalPush in HeroFrame.cpp looks at to decide whether a push
    // applies.
    AI_EvalFunc_AITrackChange_C(2, FunctionOfKey(kBhvGroundMovementKey));
}

// The hero is free when the controls are on and no listed action, state or sub-state is active.
// State 3 with sub-state 1031, as set by TransitionToMovement, passes, but one of the listed
// actions still blocks it.
void Kaelor_fnb_IsFree(OBJ_tdst_GameObject* obj, int32_t* out)
{
    *out = 0;
    Target t(obj, "Kaelor_fnb_IsFree");
    if (!t) return;
    Vars& v = t.V();
    if (!v.Get(b_ControlsEnabled)) return;
    const int32_t action = AI_EvalFunc_ACTGetAction_C(obj);
    for (int32_t blocking : {382, 383, v.Get(mi_UseEndAction), v.Get(mi_LifeUseActions), v.Get(mi_UseLoopAction)})
        if (action == blocking) return;
    for (int32_t state : {4, 5, 18, 19, 21})
        if (v.Get(i_State) == state) return;
    for (int32_t sub : {1033, 1074, 1101})
        if (v.Get(i_SubState) == sub) return;
    *out = 1;
}

void Kaelor_fn_vGetStickWorldDir(OBJ_tdst_GameObject* obj, MATH_tdst_Vector* out)
{
    *out = kNull;
    Target t(obj, "Kaelor_fn_vGetStickWorldDir");
    OBJ_tdst_GameObject* camera = t ? AI_EvalFunc_VIEWGetCamera_C(0) : nullptr;
    if (!camera) return;
    const MATH_tdst_Vector stick = t.V().Get(v_StickCam);
    *out = AI_EvalFunc_MATHLocalToWorldVector_C(camera, &stick);
    // Flattening takes out the camera's tilt, and normalising takes out how far the stick is
    // pushed; read f_StickNorm for that. Without a camera the answer is the null vector.
    AI_EvalFunc_MATHNormalizeHorizontal_C(out);
}

void Kaelor_fn_vSnapToObjectAxis(OBJ_tdst_GameObject* obj, MATH_tdst_Vector* out, OBJ_tdst_GameObject* object,
                                 MATH_tdst_Vector* dir)
{
    *out = kNull;
    Target t(obj, "Kaelor_fn_vSnapToObjectAxis");
    if (!t || !object) return;
    // Works on the caller's vector, which comes back flattened and normalised.
    AI_EvalFunc_MATHNormalizeHorizontal_C(dir);
    const MATH_tdst_Vector sight = SightOf(object), side = SideOf(object), up = UpOf(object);
    // The angle is measured around the object's own up axis, and the limits are 45 and 135
    // degrees. An angle of 0.5 gives the sight, 1.0 the reversed side, -1.0 the side and 3.0 the
    // reversed sight.
    const float a = AI_EvalFunc_MATHSignedAngle_C(dir, &sight, &up);
    constexpr float kQuarter = 0.785398f, kThreeQuarters = 2.356194f;
    if (std::fabs(a) < kQuarter) *out = sight;
    else if (a > kQuarter && a < kThreeQuarters) *out = {-side.x, -side.y, -side.z};
    else if (a < -kQuarter && a > -kThreeQuarters) *out = side;
    else *out = {-sight.x, -sight.y, -sight.z};
}

void Kaelor_fnv_DriftToTransPos(OBJ_tdst_GameObject* obj, float rate)
{
    Target t(obj, "Kaelor_fnv_DriftToTransPos");
    // The drift applies only during the action's first item, number 0; later items leave the
    // position alone.
    if (!t || AI_EvalFunc_ACTGetActionItem_C(obj) != 0) return;
    const MATH_tdst_Vector to = t.V().Get(mav_TransPos[0]);
    MATH_tdst_Vector p = PosOf(obj);
    // The share of the remaining distance covered in this frame: rate 5 at 0.02 s moves the hero a
    // tenth of the way, so he slows down as he gets near.
    const float k = AI_EvalFunc_TIMEGetFrameTime_C() * rate;
    p.x = AI_EvalFunc_MATHLerp_C(p.x, to.x, k);
    p.y = AI_EvalFunc_MATHLerp_C(p.y, to.y, k);
    // Height follows only in action 405; in other actions the hero keeps his own z.
    if (t.V().Get(i_Action) == 405) p.z = AI_EvalFunc_MATHLerp_C(p.z, to.z, k);
    AI_EvalFunc_OBJSetPos_C(obj, &p);
}
