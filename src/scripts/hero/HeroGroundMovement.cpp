// The ground movement behaviour (track slot 2): each frame the fall check,
// the direction from the stick (or toward the go-to target), the U-turn,
// the gait and its action and animation blend, the slide along a wall, the
// facing and the smoothed speed.

#include <algorithm>
#include <cmath>

#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroEdge.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/hero/HeroPole.h"

using namespace hero;

namespace
{
// Rotated and AngleAboutUp both turn about kUp, so the movement angles below are measured in the
// horizontal sense. kNull stands for "no direction" in mv_MoveDir.
constexpr MATH_tdst_Vector kUp{0, 0, 1}, kNull{0, 0, 0};
// Angles are in radians: 2.181662 is 125 degrees, 0.785398 is 45 and 1.570796 is 90. A stick
// magnitude of kRest or less counts as released.
constexpr float kRest = 0.25f, kUTurnAngle = 2.181662f, kQuarter = 0.785398f, kHalfPi = 1.570796f;
// kKeep is a gait value outside the 0 to 2 range that marks the previous gait as not comparable,
// so the next gait step starts an action even when the gait itself is the same as before. The
// other two are GoTo's answers.
constexpr int32_t kKeep = -2, kEndFrame = 0, kGoOn = 1;
constexpr uint32_t kWalkBlendFlagOffset = 480;

struct MoveRefs
{
    AI2C_KeyCache cache;
    uint32_t global = 0, afterGoto = 0, debugProbes = 0;
    void Refresh()
    {
        // The keys are resolved again only when the cache's Refresh answers true; on other frames
        // the values from the last resolve stay in use.
        if (!cache.Refresh()) return;
        global = AI_ResolveKey('(', kGlobalKey);
        afterGoto = AI_ResolveKey('\'', 0x33000fe7u);
        debugProbes = AI_ResolveKey('\'', 0xbb000023u);
    }
};
// Kaelor_Bhv_GroundMovement refreshes this before its steps read it. The four steps exported at
// the end of the namespace's code do not read it, so they need no refresh.
MoveRefs g_Refs;

float GroundMovementNow()
{
    return AI_EvalFunc_TIMEGet_C();
}

float GroundMovementFrameTime()
{
    return AI_EvalFunc_TIMEGetFrameTime_C();
}

bool IsNull(const MATH_tdst_Vector& v)
{
    // The test is for exact zero, which works because a missing direction is stored as kNull
    // itself; a tiny non-zero vector still counts as a direction.
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

MATH_tdst_Vector Rotated(const MATH_tdst_Vector& v, float angle)
{
    return AI_EvalFunc_MATHRotateVectorAroundAxis_C(&v, &kUp, angle);
}

float AngleAboutUp(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    return AI_EvalFunc_MATHSignedAngle_C(&a, &b, &kUp);
}

int32_t MoveAction(Vars& v, int32_t gait, int32_t stance)
{
    // A gait or stance outside the table, such as kKeep, answers -1, which SetAction then ignores.
    if (gait < 0 || gait >= int32_t(mai_MoveActions.outer) || stance < 0 || stance >= int32_t(mai_MoveActions.inner))
        return -1;
    return v.GetI(mai_MoveActions, gait, stance);
}

void SetAction(OBJ_tdst_GameObject* hero, int32_t action)
{
    // Negative actions are dropped, except 0x80000001, which is negative as an int32_t and so has
    // to be let through by name; GaitAnimation uses it.
    if (action >= 0 || action == int32_t(0x80000001u)) AI_EvalFunc_ACTSetAction_C(hero, action);
}

int End()
{
    return AI_Cl_CompiledDone;
}

// ---------------------------------------------------------------- direction

void Steer(OBJ_tdst_GameObject* hero, Vars& v)
{
    // The ramp grows by 2 per second up to 1, so it takes half a second from 0. At 0.5 a stick
    // angle of 90 degrees turns the direction by 45. It stands still while mb_KeepMoveDir is set.
    if (!v.Get(mb_KeepMoveDir) && v.Get(mf_TurnRamp) < 1.0f)
        v.Set(mf_TurnRamp, std::min(v.Get(mf_TurnRamp) + 2.0f * GroundMovementFrameTime(), 1.0f));
    // A magnitude of exactly 0.25 is still at rest. The null direction stored here is what makes
    // Face keep the present sight and UTurn answer false.
    if (!(v.Get(mf_StickMagnitude) > kRest))
    {
        v.Set(mv_MoveDir, kNull);
        v.Set(mf_MoveAmount, 0.0f);
        return;
    }
    MATH_tdst_Vector dir = v.Get(mv_MoveDir);
    // The stick angle is applied to the hero's sight of this frame, so the same stick gives a new
    // direction as the hero turns.
    if (!v.Get(mb_KeepMoveDir)) dir = Rotated(SightOf(hero), -(v.Get(mf_StickAngle) * v.Get(mf_TurnRamp)));
    // A kept direction can still be null from an earlier rest; the sight replaces it so that a
    // pushed stick gives a usable direction.
    if (IsNull(dir)) dir = SightOf(hero);
    else MATH_NormalizeVectorOrZero(&dir, &dir);
    v.Set(mv_MoveDir, dir);
    v.Set(mf_MoveAmount, v.Get(mf_StickMagnitude));
}

/// Arrival at the go-to target: the orient transition toward the target's
/// sight, or the end of go-to mode with the flags' clean-up.
void Arrive(OBJ_tdst_GameObject* hero, Vars& v, const MATH_tdst_Vector& target)
{
    Kaelor_fn_ResetMovementState(hero);
    AI_EvalFunc_OBJSetUp_C(hero, &kUp);
    const int32_t flags = v.Get(mi_GotoFlags);
    const MATH_tdst_Vector sight = v.Get(mv_GotoSight);
    // Flag 1 hands over to the orient behaviour and returns before go-to mode is cleared here. The
    // bits 0x10, 8 and 2 are looked at only when flag 1 is clear.
    if (flags & 1)
    {
        Kaelor_fn_SetNbBhv_OrientToObjectTransitions(hero, 1);
        Kaelor_fn_TransitionToBhv_OrientToObject(hero, 0, &target, &sight, &kUp, 0.3f, 1, 0, g_Refs.afterGoto, -2);
        Kaelor_fn_StartBhv_OrientToObject(hero, 1, 1);
        return;
    }
    v.Set(mb_GotoMode, 0);
    v.Set(mb_Dead, 1);
    v.Set(mo_HeldObject, 0u);
    if (flags & 0x10)
    {
        AI_EvalFunc_ANIStopSecondaryAction_C(hero);
        Kaelor_fn_SnapSword(hero, 0, 3);
    }
    // Arrival is accepted up to 0.4 away, so flag 8 closes the gap by placing the hero on the
    // target. Facing and both gaits are written along with it, so the next frame compares against
    // the new sight and sees no gait change while standing.
    if (flags & 8)
    {
        AI_EvalFunc_OBJSetPos_C(hero, &target);
        AI_EvalFunc_OBJSetUpSight_C(hero, &kUp, &sight);
        v.Set(mv_Facing, sight);
        v.Set(mi_PrevGait, 0);
        v.Set(mi_Gait, 0);
        SetAction(hero, 1);
        AI_EvalFunc_DYNSetSpeed_C(hero, &kNull);
    }
    if (flags & 2) AI_EvalFunc_AITrackCurClear_C();
}

/// Go-to mode in place of the stick: toward the held object; a target that
/// is gone ends the mode at once.
int32_t GoTo(OBJ_tdst_GameObject* hero, Vars& v)
{
    OBJ_tdst_GameObject* target = v.Object(mo_HeldObject);
    if (!target)
    {
        v.Set(mb_GotoMode, 0);
        v.Set(mb_Dead, 1);
        v.Set(mo_HeldObject, 0u);
        return kEndFrame;
    }
    MATH_tdst_Vector at, pos;
    AI_EvalFunc_OBJGetPos_C(target, &at);
    AI_EvalFunc_OBJGetPos_C(hero, &pos);
    // The height is left out, so distance and direction are horizontal: a target straight above
    // the hero counts as reached.
    MATH_tdst_Vector dir{at.x - pos.x, at.y - pos.y, 0};
    const float length = MATH_f_NormVector(&dir);
    // Dividing by a length near 0 would give a useless direction, so the sight is used on top of
    // the target.
    if (length < 1e-4f) dir = SightOf(hero);
    else MATH_ScaleEqualVector(&dir, 1.0f / length);
    v.Set(mv_MoveDir, dir);
    if (AI_EvalFunc_COLReportExists_C(hero, 0x80))
    {
        int32_t pushed = 0;
        Kaelor_fn_PushAsideActors(hero, &pushed, 0xc0);
    }
    // Flag 0x10 puts a drawn sword away during the walk to the target; Arrive does the final snap
    // for the same flag.
    if (v.Get(mb_SwordDrawn) && (v.Get(mi_GotoFlags) & 0x10) && v.Get(mi_Gait) == 1)
        Kaelor_fn_PutSwordAway(hero, 437);
    if (length < 0.4f)
    {
        Arrive(hero, v, at);
        return kEndFrame;
    }
    // This takes the place of the stick magnitude that Steer would store, and Gait turns it into a
    // gait in the same way.
    v.Set(mf_MoveAmount, 0.7f);
    return kGoOn;
}

// ---------------------------------------------------------------- gait

/// A stick turned more than 125 degrees against the facing: the U-turn of
/// the gait (a run U-turn again within 0.7 s, or from action 11, is 14).
bool UTurn(OBJ_tdst_GameObject* hero, Vars& v)
{
    const MATH_tdst_Vector facing = v.Get(mv_Facing), dir = v.Get(mv_MoveDir);
    // With no facing or no direction there is no angle to measure, so standing with the stick at
    // rest does not turn.
    if (IsNull(facing) || IsNull(dir) || !(std::fabs(AngleAboutUp(facing, dir)) > kUTurnAngle)) return false;
    // The new direction is stored as the facing at once; otherwise the next test would measure the
    // same large angle and start the turn again.
    v.Set(mv_Facing, dir);
    if (v.Get(mb_ResetGaitOnTurn))
    {
        v.Set(mb_ResetGaitOnTurn, 0);
        v.Set(mi_Gait, 0);
    }
    // Comes after the reset above, so a hero still moving faster than 3.3 gets the run turn even
    // if the gait was just set to 0 or has already dropped.
    if (v.Get(mf_SmoothSpeed) > 3.3f) v.Set(mi_Gait, 2);
    if (v.Get(mi_Gait) == kKeep) v.Set(mi_Gait, 0);
    const int32_t gait = v.Get(mi_Gait);
    // The time is stamped again with each run turn, so the window moves along: after a turn at
    // 10.0 s, turns at 10.5 and 11.1 s both use action 14.
    if (gait == 2 && (v.Get(mi_Action) == 11 || !AI_EvalFunc_TIMEElapsed_C(v.Get(mf_UTurnTime), 0.7f)))
    {
        v.Set(mf_UTurnTime, GroundMovementNow());
        SetAction(hero, 14);
    }
    else
    {
        if (gait == 2) v.Set(mf_UTurnTime, GroundMovementNow());
        // A gait outside the table starts no action, but the turn still counts and ends the gait
        // step.
        if (gait >= 0 && uint32_t(gait) < mai_UTurnActions.count) SetAction(hero, v.Get(mai_UTurnActions[uint32_t(gait)]));
    }
    // With both set to kKeep, the first gait step after the turn sees a change and starts that
    // gait's action, which replaces the turn's.
    v.Set(mi_Gait, kKeep);
    v.Set(mi_PrevGait, kKeep);
    return true;
}

/// Pushing into a wall caps the gait (walk after 1 s, stand after 2 s); a
/// stick 45 to 90 degrees off the wall slides along it.
void WallApproach(OBJ_tdst_GameObject* hero, Vars& v)
{
    if (!AI_EvalFunc_COLReportExists_C(hero, 0x80) || (AI_EvalFunc_COLGetReportMaterialFilter_C(hero, 0x80) & 0x220))
        return;
    MATH_tdst_Vector dir = v.Get(mv_MoveDir), n;
    // With the stick at rest the sight stands in and is stored, so the wall test and Face work
    // with a direction that is not null.
    if (IsNull(dir)) dir = SightOf(hero);
    v.Set(mv_MoveDir, dir);
    AI_EvalFunc_COLGetReportAverageNormal_C(hero, 0x80, &n);
    // A normal without a horizontal part cannot be made horizontal, so the wall is taken to be
    // straight ahead of the hero.
    if (n.x == 0.0f && n.y == 0.0f)
    {
        const MATH_tdst_Vector s = SightOf(hero);
        n = {-s.x, -s.y, -s.z};
    }
    else AI_EvalFunc_MATHNormalizeHorizontal_C(&n);
    const MATH_tdst_Vector into{-n.x, -n.y, -n.z};
    const float signedAngle = AngleAboutUp(into, v.Get(mv_MoveDir));
    const float a = std::fabs(signedAngle);
    if (a < kQuarter)
    {
        // The start time is taken once per push; stamping it on later frames would keep the 1 s
        // and 2 s limits from being reached.
        if (!v.Get(mb_PushingWall))
        {
            v.Set(mb_PushingWall, 1);
            v.Set(mf_WallPushTime, GroundMovementNow());
        }
        // The 2 s test comes first because the 1 s test holds by then as well and would leave the
        // gait at 1.
        if (AI_EvalFunc_TIMEElapsed_C(v.Get(mf_WallPushTime), 2.0f)) v.Set(mi_Gait, 0);
        else if (AI_EvalFunc_TIMEElapsed_C(v.Get(mf_WallPushTime), 1.0f) && v.Get(mi_Gait) > 1) v.Set(mi_Gait, 1);
        return;
    }
    v.Set(mb_PushingWall, 0);
    // With the wall's normal at (-1, 0, 0) and a direction of (0.5, 0.866, 0), 60 degrees off the
    // wall, the new direction is (0, 1, 0), along the wall on the side the stick chose. Beyond 90
    // degrees the hero is leaving the wall and the direction stays.
    if (a <= kHalfPi) v.Set(mv_MoveDir, Rotated(n, -kHalfPi * AI_EvalFunc_MATHSign_C(signedAngle)));
}

// Stance 2 is for special ground, 1 for a drawn sword, 0 for neither. It changes here only on
// entering or leaving special ground, and kKeep then makes Gait start the new stance's action
// although the gait is unchanged. A sword change alone is picked up in GaitAction.
void Stance(Vars& v)
{
    const bool special = v.Get(mb_SpecialGround) != 0;
    if (special && v.Get(mi_Stance) != 2)
    {
        v.Set(mi_Stance, 2);
        v.Set(mi_PrevGait, kKeep);
    }
    else if (!special && v.Get(mi_Stance) == 2)
    {
        v.Set(mi_Stance, v.Get(mb_SwordDrawn) != 0);
        v.Set(mi_PrevGait, kKeep);
    }
}

void GaitAction(OBJ_tdst_GameObject* hero, Vars& v)
{
    const int32_t gait = v.Get(mi_Gait), prev = v.Get(mi_PrevGait);
    // A run starts at 12, and RunFrequency raises the value from there.
    if (gait == 2) v.Set(mf_RunAnimFreq, 12.0f);
    // WalkBlend aims no higher than 0.5, so a blend above 0.55 is left over from the 1.0 that
    // RunFrequency writes: the hero has come from a run through a short walk, and the stop gets
    // its own transition.
    if (prev == 1 && gait == 0 && v.Get(mf_WalkBlend) > 0.55f)
    {
        const int32_t stance = v.Get(mi_Stance);
        if (stance == 2 && v.Get(mb_SwordDrawn)) AI_EvalFunc_ACTSetActionEx_C(hero, 2, 18, 8, 10);
        else AI_EvalFunc_ACTSetActionEx_C(hero, MoveAction(v, 0, stance), stance == 1 ? 18 : 17, 8, 10);
    }
    else
    {
        v.Set(mf_GaitChangeTime, GroundMovementNow());
        if (prev == 1 && gait == 0 && AI_EvalFunc_ACTGetAction_C(hero) == 9 && AI_EvalFunc_ACTGetActionItem_C(hero) == 0)
            AI_EvalFunc_ACTSetActionEx_C(hero, MoveAction(v, 0, v.Get(mi_Stance)), 8, 81, 0);
        else
        {
            // The stance is worked out afresh, so a sword drawn or put away since the last gait
            // change takes effect with this action.
            v.Set(mi_Stance, v.Get(mb_SpecialGround) ? 2 : v.Get(mb_SwordDrawn) != 0);
            const bool drawnStand = v.Get(mi_Stance) == 2 && v.Get(mb_SwordDrawn) && gait == 0;
            SetAction(hero, drawnStand ? 2 : MoveAction(v, gait, v.Get(mi_Stance)));
        }
    }
    if (gait == 0)
    {
        v.Set(mf_IdleDelay, 10.0f);
        if (v.Get(mb_SwordDrawn)) v.Set(mf_IdleTime, GroundMovementNow());
        // Standing restarts the idle sequence from its first step, before GaitAnimation plays it
        // later in the same frame.
        for (auto i : {mi_IdleStep, mi_IdleStepCount, mb_IdleStarted}) v.Set(i, 0);
    }
}

/// The walk's blend toward the run: a threshold of 1 or more gives no blend.
void WalkBlend(OBJ_tdst_GameObject* hero, Vars& v)
{
    // While another action is queued or channel 1 is not valid, the blend keeps its value instead
    // of moving on.
    if (AI_EvalFunc_ACTHasNextAction_C(hero) || !AI_EvalFunc_ANIChannelIsValid_C(hero, 1)) return;
    const float th = v.Get(maf_GaitThresholds[1]);
    // With a threshold of 0.5, an amount of 0.7 gives 1.2 * 0.2 / 0.5 = 0.48, and 0.8 gives 0.72,
    // which is capped to 0.5. The test on the threshold also keeps the division away from 0.
    float r = th < 1.0f ? std::min(1.2f * (v.Get(mf_MoveAmount) - th) / (1.0f - th), 0.5f) : 0.0f;
    if (v.Get(mb_SpecialGround)) r = 0.0f;
    const float blend = v.Get(mf_WalkBlend), ft = GroundMovementFrameTime();
    // The blend eases toward r, more slowly above 0.5, where it is coming down from a run. A
    // non-zero word in the global object fades it to 0 instead, at 15 per second.
    if (!WordOfObject(AI2C_RefToObject(g_Refs.global), kWalkBlendFlagOffset))
        v.Set(mf_WalkBlend, AI_EvalFunc_MATHLerp_C(blend, r, (blend > 0.5f ? 3.0f : 5.0f) * ft));
    else v.Set(mf_WalkBlend, AI_EvalFunc_MATHLerp_C(blend, 0.0f, 15.0f * ft));
    // Doubling makes 0.5, the highest value r can take, a full channel weight of 1.
    AI_EvalFunc_ANISetChannelWeight_C(hero, 1, std::min(2.0f * v.Get(mf_WalkBlend), 1.0f));
    AI_EvalFunc_ANISetMainChannelFlag_C(hero, 1);
    float freq = 0.0f;
    Kaelor_fn_fGetCoefNormWithBoundary(hero, &freq, v.Get(mf_WalkBlend), 20.0f, 75.0f);
    AI_EvalFunc_ANISetFrequency_C(hero, 0, freq);
}

void RunFrequency(OBJ_tdst_GameObject* hero, Vars& v)
{
    const int32_t action = AI_EvalFunc_ACTGetAction_C(hero);
    if (action == 4 || action == 5)
    {
        float slope = 0.0f;
        if (AI_EvalFunc_COLReportExists_C(hero, 0x40))
        {
            MATH_tdst_Vector n, side;
            AI_EvalFunc_COLGetReportAverageNormal_C(hero, 0x40, &n);
            AI_EvalFunc_OBJGetSide_C(hero, &side);
            const MATH_tdst_Vector sight = SightOf(hero);
            // The quarter turn makes level ground, whose normal stands at a right angle to the
            // sight, come out as 0. The angle is then limited to 30 degrees either way and scaled
            // to -1 to 1, so 15 degrees gives half.
            const float a = AI_EvalFunc_MATHSignedAngle_C(&sight, &n, &side) + kHalfPi;
            slope = std::clamp(a, -0.523599f, 0.523599f) / 0.523599f;
        }
        // The base grows by 2 per second between 12 and 16. The slope's share is added outside the
        // clamp, so the stored frequency lies between 10 and 18.
        v.Set(mf_RunAnimFreq, 2.0f * slope + std::clamp(v.Get(mf_RunAnimFreq) + 2.0f * GroundMovementFrameTime(), 12.0f, 16.0f));
        AI_EvalFunc_ANISetFrequency_C(hero, 0, v.Get(mf_RunAnimFreq));
    }
    // Left at full so that slowing to a walk blends down from the run, and so that GaitAction can
    // recognise a stop that follows one.
    v.Set(mf_WalkBlend, 1.0f);
}

void GaitAnimation(OBJ_tdst_GameObject* hero, Vars& v)
{
    switch (v.Get(mi_Gait))
    {
    case 0:
        if (v.Get(mb_InputEnabled)) Kaelor_fn_PlayIdleSequence(hero);
        else if (AI_EvalFunc_ACTGetAction_C(hero) == 1 && AI_EvalFunc_ACTGetStateBit_C(hero))
            SetAction(hero, int32_t(0x80000001u));
        // A walk started from standing therefore blends up from 0.
        v.Set(mf_WalkBlend, 0.0f);
        break;
    case 1: WalkBlend(hero, v); break;
    case 2: RunFrequency(hero, v); break;
    default: break;
    }
}

/// Steps of the gait; false when the frame ends inside them.
bool Gait(OBJ_tdst_GameObject* hero, Vars& v)
{
    // The turn goes first and ends the step, because it leaves both gaits at kKeep and the steps
    // below would overwrite them.
    if (UTurn(hero, v)) return false;
    v.Set(mb_ResetGaitOnTurn, 0);
    // The parity flips once per frame, so the ledge is tested on every second frame at most, and
    // only with the stick almost fully pushed.
    if (v.Get(mb_FrameParity) && v.Get(mf_StickMagnitude) > 0.99f && ClimbsLedge(hero, 0x40103))
        return false;
    int32_t bar = 0;
    if (v.Get(mf_StickMagnitude) > kRest) Kaelor_fn_GrabHorizontalBar(hero, &bar, -1);
    if (bar) return Kaelor_fn_PutSwordAway(hero, 437), false;
    int32_t jump = 0;
    Kaelor_fn_bInputJustPressed(hero, &jump, v.Get(mi_PadIndex), 0);
    if (jump && PoleGrabbed(hero, -2)) return Kaelor_fn_PutSwordAway(hero, 437), false;
    // The previous gait is saved before the new one is read from the stick. A kKeep is left in
    // place so that the comparison below still sees a change.
    if (v.Get(mi_PrevGait) != kKeep) v.Set(mi_PrevGait, v.Get(mi_Gait));
    int32_t gait = 0;
    Kaelor_fn_iGetMovementActionBasedOnJoy(hero, &gait, v.Get(mf_MoveAmount));
    v.Set(mi_Gait, gait);
    // Has to follow the gait from the stick, which it may lower, and come before the comparison,
    // so that the action matches the lowered gait.
    WallApproach(hero, v);
    int32_t edge = 0;
    Kaelor_fn_bInputJustPressed(hero, &edge, v.Get(mi_PadIndex), 1);
    if (ChecksEdge(hero, edge)) return false;
    // Runs before the comparison because it can set the previous gait to kKeep to force a new
    // action.
    Stance(v);
    if (v.Get(mi_Gait) != v.Get(mi_PrevGait)) GaitAction(hero, v);
    // The mark has done its work; left in place it would start the action again on the next frame.
    if (v.Get(mi_PrevGait) == kKeep) v.Set(mi_PrevGait, v.Get(mi_Gait));
    GaitAnimation(hero, v);
    return true;
}

// ---------------------------------------------------------------- facing and speed

void Face(OBJ_tdst_GameObject* hero, Vars& v)
{
    // Action items with flag 0x10 keep control of the sight, and the stored facing stays as it
    // was.
    if (AI_EvalFunc_ACTTestItemFlags_C(hero, 0x10)) return;
    const MATH_tdst_Vector dir = v.Get(mv_MoveDir), sight = SightOf(hero);
    MATH_tdst_Vector facing = sight;
    if (!IsNull(dir))
    {
        // The rate is the share of the turn made per second. At a frame time of 0.02 s the shares
        // are 0.2 in go-to mode, 0.06 in action 42 and 0.1 otherwise; the cap at 1 keeps a long
        // frame from turning past the direction.
        const float k = v.Get(mb_GotoMode) ? 10.0f : AI_EvalFunc_ACTGetAction_C(hero) == 42 ? 3.0f : 5.0f;
        facing = AI_EvalFunc_MATHBlendVector_C(&sight, &dir, std::min(k * GroundMovementFrameTime(), 1.0f));
    }
    v.Set(mv_Facing, facing);
    AI_EvalFunc_OBJSetUpSight_C(hero, &kUp, &facing);
}

void SmoothSpeed(OBJ_tdst_GameObject* hero, Vars& v)
{
    const MATH_tdst_Vector s = AI_EvalFunc_DYNGetSpeed_C(hero);
    const float h = std::sqrt(s.x * s.x + s.y * s.y);
    const float smooth = v.Get(mf_SmoothSpeed);
    // A rise is taken at once and a fall is eased. From 5 to a sudden stop, frames of 0.02 s give
    // 4 and then 3.2, so for a moment UTurn still treats the hero as running.
    v.Set(mf_SmoothSpeed, smooth <= h ? h : AI_EvalFunc_MATHLerp_C(smooth, h, 10.0f * GroundMovementFrameTime()));
}

void Gravity(OBJ_tdst_GameObject* hero)
{
    const MATH_tdst_Vector down{0, 0, -1}, g = AI_EvalFunc_DYNGetVector_C(hero);
    if (g.x != down.x || g.y != down.y || g.z != down.z) AI_EvalFunc_DYNSetVector_C(hero, &down);
}

/// Another object's side push: along its side axis, away from it.
void SidePush(OBJ_tdst_GameObject* hero)
{
    if (!AI_EvalFunc_COLReportExists_C(hero, 0x100000)) return;
    OBJ_tdst_GameObject* other = AI_EvalFunc_COLGetReportOtherObject_C(hero, 0x100000);
    if (!other) return;
    MATH_tdst_Vector a, b, side;
    AI_EvalFunc_OBJGetPos_C(other, &a);
    AI_EvalFunc_OBJGetPos_C(hero, &b);
    AI_EvalFunc_OBJGetSide_C(other, &side);
    MATH_tdst_Vector d{a.x - b.x, a.y - b.y, 0};
    // When both stand on the same spot there is no direction between them, so the other object's
    // side axis is used.
    if (IsNull(d)) d = side;
    else AI_EvalFunc_MATHNormalizeHorizontal_C(&d);
    // The sign picks the hero's side of the other object. With side (1, 0, 0) and the other object
    // 2 ahead in x, d is (1, 0, 0) and k is -1, so the speed changes by -1 in x, away from it.
    const float k = AI_EvalFunc_MATHSign_C(-(side.x * d.x + side.y * d.y));
    MATH_tdst_Vector speed = AI_EvalFunc_DYNGetSpeed_C(hero);
    MATH_AddScaleVector(&speed, &speed, &side, k);
    AI_EvalFunc_DYNSetSpeed_C(hero, &speed);
}

/// Running: the body leans into the turn of the facing since last frame.
void RunLean(OBJ_tdst_GameObject* hero, Vars& v)
{
    if (v.Get(mi_Gait) != 2 || !AI_EvalFunc_ANIChannelIsValid_C(hero, 1))
    {
        v.Set(mf_RunLean, 0.0f);
        return;
    }
    // The change of facing over one frame is enlarged 15 times: 6 degrees gives the full 90, 3
    // degrees gives half and a lean target of 0.35. Below 10 degrees after scaling the target is
    // 0, so small corrections do not tilt the body.
    const float a = std::clamp(AngleAboutUp(v.Get(mv_Facing), v.Get(mv_PrevFacing)) * 15.0f, -kHalfPi, kHalfPi);
    const float t = std::fabs(a) < 0.174533f ? 0.0f : a / kHalfPi;
    const float lean = AI_EvalFunc_MATHLerp_C(v.Get(mf_RunLean), 0.7f * t, 5.0f * GroundMovementFrameTime());
    v.Set(mf_RunLean, lean);
    AI_EvalFunc_ANIResetChannels_C(hero);
    // The sign picks the channel, 1 for a negative lean and 2 for a positive one, and the weight
    // is its size.
    if (lean < 0.0f) AI_EvalFunc_ANISetChannelWeight_C(hero, 1, -lean);
    else AI_EvalFunc_ANISetChannelWeight_C(hero, 2, lean);
    AI_EvalFunc_ANISetMainChannelFlag_C(hero, 1);
}

/// Steps after the facing: buttons, run lean, ground object, debug probes.
int AfterFacing(OBJ_tdst_GameObject* hero, Vars& v)
{
    int status = AI_Cl_CompiledDone;
    // GroundButtons answers true when it ends the frame and leaves the status to return; an action
    // item with flag 2 holds the buttons back.
    if (!AI_EvalFunc_ACTTestItemFlags_C(hero, 2) && GroundButtons(hero, v, &status)) return status;
    RunLean(hero, v);
    if (AI_EvalFunc_COLReportExists_C(hero, 0x40))
        Kaelor_fn_AttachToGroundObject(hero, AI_EvalFunc_COLGetReportOtherObject_C(hero, 0x40));
    if (v.Get(mb_DebugDraw))
    {
        const int32_t status = AI_EvalFunc_AIExecute_C(AI_ValueToFunction(g_Refs.debugProbes));
        // A status other than done is passed up at once, and the two updates below do not run on
        // that frame.
        if (status != AI_Cl_CompiledDone) return status;
    }
    // Must come after RunLean, which needs the facing of the frame before.
    v.Set(mv_PrevFacing, v.Get(mv_Facing));
    SmoothSpeed(hero, v);
    return AI_Cl_CompiledDone;
}
}  // namespace

// This and the three functions below open single steps of the behaviour to other code. They work
// on the caller's Vars and end no frame by themselves.
void hero::GroundSteer(OBJ_tdst_GameObject* hero, Vars& v)
{
    Steer(hero, v);
}
bool hero::GroundUTurn(OBJ_tdst_GameObject* hero, Vars& v)
{
    return UTurn(hero, v);
}
void hero::GroundFace(OBJ_tdst_GameObject* hero, Vars& v)
{
    Face(hero, v);
}
void hero::GroundSmoothSpeed(OBJ_tdst_GameObject* hero, Vars& v)
{
    SmoothSpeed(hero, v);
}

int Kaelor_Bhv_GroundMovement()
{
    OBJ_tdst_GameObject* hero = AI_gpst_CurrentGameObject;
    if (!IsHero(hero)) return End();
    Vars v = CurrentVars();
    g_Refs.Refresh();
    v.Set(mb_FrameParity, v.Get(mb_FrameParity) ? 0 : 1);
    Gravity(hero);
    SidePush(hero);
    int32_t notified = 0;
    Kaelor_fn_NotifyNearbyObjects(hero, &notified, 64, 0);
    int32_t fell = 0;
    Kaelor_fn_CheckFall(hero, &fell, 1);
    if (fell) return End();
    // The direction comes before the gait and the facing, since both read mv_MoveDir. Go-to mode
    // replaces the stick here and can end the frame on arrival or when its target is gone.
    if (!v.Get(mb_GotoMode)) Steer(hero, v);
    else if (GoTo(hero, v) == kEndFrame) return End();
    const int32_t action = v.Get(mi_Action);
    // Done ahead of the gait because the condition below can hold Gait back, and with it the edge
    // check inside.
    if ((action == 11 || action == 42 || action == 60) && ChecksEdge(hero, 0)) return End();
    // An action item with flag 2 holds the gait back until the action's state bit is set; facing
    // and the steps after it go on meanwhile.
    if ((!(AI_EvalFunc_ACTGetItemFlags_C(hero) & 2) || AI_EvalFunc_ACTGetStateBit_C(hero)) && !Gait(hero, v))
        return End();
    Face(hero, v);
    return AfterFacing(hero, v);
}
