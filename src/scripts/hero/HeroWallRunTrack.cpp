// The wall-run behaviour (track slot 2, state 5) after the walling entry:
// 1051 the contact (a run along the wall from an approach more than 30
// degrees off the wall's normal, a climb straight up from a closer one, a
// hang point above, or a bounce within 2 s of the block time), 1052 the
// climb, 1054 the top of the climb and 1056 the run along the wall.
// "Leave the wall" puts the sword back and stops the secondary action;
// "free" clears the dynamics flag that holds the hero against the wall.

#include <cmath>

#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynforces.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFlineevent.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFraycast.h"
#include "ai/functions/AIFtime.h"
#include "scripts/camera/CAMprocs.h"
#include "scripts/hero/HeroAir.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroEdge.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroProcs.h"
#include "sdk/ERRors/ERRlog.h"

using namespace hero;

namespace
{
// Each call runs one step of the wall run, chosen by i_SubState. Contact measures the wall's
// normal, stores it and picks the run or the climb; from then on Climb and Run go through their
// ways out in a fixed order, and the first that applies hands the hero to the air, hang or ground
// code and ends the pass. For the run, v_WallRunDir, v_WallNormal, v_WallLastNormal and
// v_WallRunSight carry the wall's course from frame to frame, and FollowWall keeps them in step as
// the wall bends.
constexpr MATH_tdst_Vector kZ{0, 0, 1}, kNull{0, 0, 0};
// kSteep is the cosine of 30 degrees, for comparison with a dot product; kSide is 30 degrees in
// radians, for comparison with an angle.
constexpr float kSteep = 0.866025f, kSide = 0.523599f;

float WallRunTrackNow()
{
    return AI_EvalFunc_TIMEGet_C();
}

void Free(OBJ_tdst_GameObject* hero)
{
    // Undoes the flag that StartWalling and Contact set; the last argument names the bits to
    // clear.
    AI_EvalFunc_DYNChangeFlags_C(hero, 0, 0x40000000);
}

// Does not release the hero from the wall: callers that need that call Free as well.
void LeaveWall(OBJ_tdst_GameObject* hero, Vars& v)
{
    v.Set(b_Action5Held, 0);
    AI_EvalFunc_ANIStopSecondaryAction_C(hero);
    Kaelor_fn_SnapSword(hero, 0, 3);
    Kaelor_fn_SetWeaponActivation(hero, 0, 0);
}

void Face(OBJ_tdst_GameObject* hero, const MATH_tdst_Vector& sight)
{
    AI_EvalFunc_OBJSetSightUp_C(hero, &sight, &kZ);
}

MATH_tdst_Vector Neg(const MATH_tdst_Vector& v)
{
    return {-v.x, -v.y, -v.z};
}

MATH_tdst_Vector Add1(const MATH_tdst_Vector& p)
{
    return {p.x, p.y, p.z + 1.0f};
}

bool Pressed(OBJ_tdst_GameObject* hero, Vars& v, int32_t action)
{
    int32_t out = 0;
    Kaelor_fnb_IsActionJustPressed(hero, &out, v.Get(i_Pad), action);
    return out != 0;
}

bool Ended(OBJ_tdst_GameObject* hero)
{
    return AI_EvalFunc_ACTGetStateBit_C(hero) != 0;
}

/// Off the wall into the air behaviour's wall action.
void JumpOff(OBJ_tdst_GameObject* hero, Vars& v, int32_t action)
{
    // Does not clear the holding flag itself, so both callers run Free first.
    AI_EvalFunc_ACTSetAction_C(hero, action);
    v.Set(b_Action5Held, 0);
    v.Set(i_State, 4);
    v.Set(i_SubState, 1043);
    AI_EvalFunc_AITrackCurChange_C(FunctionOfKey(kBhvAirKey));
    // The fall is counted from the point of the jump, not from where the wall run began.
    v.Set(v_FallStartPos, PosOf(hero));
    v.Set(f_FallStartZ, PosOf(hero).z);
    v.Set(b_FallStartKnown, 0);
}

bool IsNoPoint(const MATH_tdst_Vector& p)
{
    // Both kNoPoint and the zero vector mean that nothing was found, so a real point exactly at
    // the world origin counts as none too.
    return (p.x == kNoPoint.x && p.y == kNoPoint.y && p.z == kNoPoint.z) || (p.x == 0 && p.y == 0 && p.z == 0);
}

void HangTransition(OBJ_tdst_GameObject* hero, Vars& v, const MATH_tdst_Vector& p, const MATH_tdst_Vector& sight)
{
    Free(hero);
    AI_EvalFunc_COLChangeFilterMask_C(hero, 0x20, 0);
    const MATH_tdst_Vector off = v.Get(v_HangOffset);
    const MATH_tdst_Vector world = AI_EvalFunc_MATHLocalToWorldVector_C(hero, &off);
    // Moves the goal back by the hang offset, turned into world axes, so that the offset point and
    // not the hero's origin ends on p. With an offset of 2 straight up on an upright hero, the
    // goal lies 2 below p.
    const MATH_tdst_Vector target{p.x - world.x, p.y - world.y, p.z - world.z};
    const int32_t grab = v.Get(i_HangGrabAction);
    Kaelor_fn_SetNbBhv_OrientToObjectTransitions(hero, 1);
    Kaelor_fn_TransitionToBhv_OrientToObject(hero, 0, &target, &sight, &kZ, 0.4f, grab, 0,
                                             AI_ResolveKey('\'', kHangTrackKey), grab);
    Kaelor_fnv_StartBhv_OrientToObject(hero, 1, 1);
    const MATH_tdst_Vector blend{0, 0.3f, 0};
    Kaelor_fnv_StartZoneBlend(hero, &blend, 0.5f);
    v.Set(b_Action5Held, 0);
    v.Set(mi_HangSideDir, 0);
    v.Set(mb_Hanging, 0);
    v.Set(i_State, 7);
    v.Set(i_SubState, 1073);
}

/// A run along the wall, 45 degrees up, from a steep approach.
void StartRun(OBJ_tdst_GameObject* hero, Vars& v, const MATH_tdst_Vector& s, const MATH_tdst_Vector& n)
{
    const MATH_tdst_Vector back = Neg(s);
    // The sign tells on which side of the normal the hero came in. It picks action 93 or 94 here,
    // with exactly 0 giving 94.
    const float a = AI_EvalFunc_MATHSignedAngle_C(&n, &back, &kZ);
    const float along = MATH_f_DotProduct(&s, &n);
    MATH_tdst_Vector dir{s.x - along * n.x, s.y - along * n.y, 0};
    dir = AI_EvalFunc_MATHNormalizeVector_C(&dir);
    // The sign of a flips the turn, so that runs to either side lean the same way. The angle is in
    // radians; 0.707107 is about 40 degrees.
    dir = AI_EvalFunc_MATHRotateVectorAroundAxis_C(&dir, &n, -(a > 0 ? 1.0f : -1.0f) * 0.707107f);
    // The stored direction has length 6, and the turns made in FollowWall keep that length.
    v.Set(v_WallRunDir, MATH_tdst_Vector{6 * dir.x, 6 * dir.y, 6 * dir.z});
    AI_EvalFunc_ACTSetAction_C(hero, a > 0 ? 93 : 94);
    v.Set(i_SubState, 1056);
}

/// 1051 with a run allowed; true when the pass ends.
bool Contact(OBJ_tdst_GameObject* hero, Vars& v)
{
    // Ties the hero to the object that reported the wall contact.
    Kaelor_fnv_AttachToCarrier(hero, AI_EvalFunc_COLGetReportOtherObject_C(hero, 128));
    AI_EvalFunc_DYNSetSpeed_C(hero, &kNull);
    // Run reads this time to keep the first run action for at least 0.1 s, unless that action ends
    // sooner.
    v.Set(f_WallContactTime, WallRunTrackNow());
    const MATH_tdst_Vector s = SightOf(hero);
    MATH_tdst_Vector n;
    const AI_tdst_VectorRef ref{&n};
    // A climb looks for a report normal that fits the sight, so that a neighbouring wall does not
    // tilt the result; a run takes the average of the contacts.
    const bool found = v.Get(b_WallNormalBySight) ? AI_EvalFunc_COLFindReportNormal_C(hero, 128, &s, 0.707107f, &ref) != 0
                                                  : AI_EvalFunc_COLGetReportAverageNormal_C(hero, 128, &n) != 0;
    // Without a normal neither the holding vector nor the approach angle can be worked out, so the
    // hero goes to the air.
    if (!found)
    {
        v.Set(b_Action5Held, 0);
        ERR_LogPrintf("Kaelor->Bhv_WallRun : no wall normal\n");
        Kaelor_fn_TransitionToAir(hero, 59, 0, 0, -2, 0, 0, 0);
        return true;
    }
    AI_EvalFunc_MATHNormalizeHorizontal_C(&n);
    v.Set(v_WallNormal, n);
    // Zero tells FollowWall that the next pass is the first one of this run.
    v.Set(v_WallLastNormal, kNull);
    AI_EvalFunc_DYNChangeFlags_C(hero, 0x40000000, 0);
    const MATH_tdst_Vector back = Neg(n);
    AI_EvalFunc_DYNSetVector_C(hero, &back);
    // Holds with a factor of 0.3, where the entry used 0.1 on the way to the wall.
    AI_EvalFunc_DYNSetFactor_C(hero, 0.3f);
    const MATH_tdst_Vector ns = Neg(s);
    // Coming in 40 degrees off the normal gives 0.77 and starts a run; 20 degrees gives 0.94 and
    // goes on to the climb.
    if (MATH_f_DotProduct(&ns, &n) <= kSteep) return StartRun(hero, v, s, n), false;
    // Action 82 goes straight to the hang behaviour with no search for a hang point.
    if (v.Get(i_Action) == 82)
    {
        Free(hero);
        AI_EvalFunc_COLChangeFilterMask_C(hero, 0x20, 0);
        Face(hero, back);
        AI_EvalFunc_ACTSetAction_C(hero, 83);
        v.Set(b_Action5Held, 0);
        v.Set(i_State, 7);
        v.Set(i_SubState, 1071);
        v.Set(mi_HangSideDir, 0);
        v.Set(mb_Hanging, 0);
        AI_EvalFunc_AITrackCurChange_C(FunctionOfKey(kHangTrackKey));
        return true;
    }
    const MATH_tdst_Vector from = Add1(PosOf(hero));
    MATH_tdst_Vector dir = back, p;
    Kaelor_fn_vFindHangPoint(hero, &p, &from, &dir, 2.0f);
    // A hang point within the search range of 2 is taken at once, without climbing first.
    if (!IsNoPoint(p)) return HangTransition(hero, v, p, back), true;
    Face(hero, back);
    AI_EvalFunc_ACTSetAction_C(hero, 77);
    v.Set(i_SubState, 1052);
    return false;
}
}  // namespace

namespace
{
/// 1051 without a run allowed: the bounce off the wall by the approach side.
void Bounce(OBJ_tdst_GameObject* hero, Vars& v)
{
    v.Set(b_Action5Held, 0);
    Free(hero);
    MATH_tdst_Vector n;
    AI_EvalFunc_COLGetReportNormal_C(hero, 128, &n);
    AI_EvalFunc_MATHNormalizeHorizontal_C(&n);
    const MATH_tdst_Vector s = SightOf(hero), back = Neg(n);
    // Measures from the sight to the direction into the wall: 40 degrees gives action 102, -40
    // gives 101, and anything within 30 either way gives 88.
    const float a = AI_EvalFunc_MATHSignedAngle_C(&s, &back, &kZ);
    Kaelor_fn_TransitionToAir(hero, 59, 0, 0, a < -kSide ? 101 : a > kSide ? 102 : 88, 16, 0, 0);
}

void WallContact(OBJ_tdst_GameObject* hero, Vars& v)
{
    // The orient steps can end without touching the wall; the hero is then released and goes to
    // the air.
    if (!AI_EvalFunc_COLReportExists_C(hero, 128))
    {
        Free(hero);
        v.Set(b_Action5Held, 0);
        Kaelor_fn_TransitionToAir(hero, 59, 0, 0, -2, 0, 0, 0);
        return;
    }
    v.Set(i_FrontMaterial, AI_EvalFunc_COLGetReportMaterialType_C(hero, 128));
    const bool blocked = AI_EvalFunc_COLGetReportMaterialFilter_C(hero, 128) & 0x40000;
    // Bounces when the wall's material has bit 0x40000, or when fewer than 2 s have passed since
    // f_WallBlockTime.
    if (blocked || !AI_EvalFunc_TIMEElapsed_C(v.Get(f_WallBlockTime), 2.0f)) return Bounce(hero, v);
    Contact(hero, v);
}

void Climb(OBJ_tdst_GameObject* hero, Vars& v)
{
    const MATH_tdst_Vector local{0, -0.2f, 1};
    AI_EvalFunc_COLFindLineEventsSphereLocal_C(hero, 0, &local, 0.5f);
    int32_t caught = 0;
    Kaelor_fnb_TryCatchColumnOrLine(hero, &caught, 0);
    // A successful catch takes over the hero, so the rest of the climb must not run in this pass.
    if (caught) return v.Set(b_Action5Held, 0);
    const MATH_tdst_Vector pos = PosOf(hero), from = Add1(pos), s = SightOf(hero);
    MATH_tdst_Vector dir = s, p;
    Kaelor_fn_vFindHangPoint(hero, &p, &from, &dir, 2.1f);
    // The limit counts from where the wall run started, not from the hero's present height, so
    // climbing higher does not bring a far hang point within reach.
    if (!IsNoPoint(p) && p.z - v.Get(v_FallStartPos).z < 5.1f) return HangTransition(hero, v, p, s);
    // Reached when the point is too high above the start to hang from. With the start at 0, the
    // hero at 4.5 and the point at 5.5, the hang is refused, but 1.0 is below 1.2 and the climb
    // ends at the top.
    if (!IsNoPoint(p) && p.z - pos.z < 1.2f)
    {
        Free(hero);
        AI_EvalFunc_ACTSetAction_C(hero, 78);
        v.Set(f_WallTopTime, WallRunTrackNow());
        v.Set(i_SubState, 1054);
        return;
    }
    const MATH_tdst_Vector ray{s.x, s.y, s.z};
    int32_t held = 0;
    Kaelor_fnb_IsActionDown(hero, &held, v.Get(i_Pad), 5);
    const bool wall = AI_EvalFunc_COLRayCast_C(hero, &from, &ray, -1, 0, 0, 1) != nullptr;
    // The climb goes on only while input 5 is held and a ray along the sight, from 1 m above the
    // hero's position, still hits. A 0x100000 report or material bit 0x10000 ends it as well.
    if (!held || !wall || AI_EvalFunc_COLReportExists_C(hero, 0x100000) ||
        (AI_EvalFunc_COLGetReportMaterialFilter_C(hero, 0xffff) & 0x10000))
    {
        v.Set(b_Action5Held, 0);
        Kaelor_fn_TransitionToAir(hero, 89, 0, 0, -2, 0, 0, 0);
        return;
    }
    // Tested after the hold, so a jump pressed in the frame the hero loses the wall does not
    // count.
    if (Pressed(hero, v, 0))
    {
        Free(hero);
        v.Set(b_WallKickSide, 0);
        Camera_fnv_SetSlowMoTrigger(ObjectOfKey(kCameraKey), 2);
        return JumpOff(hero, v, 219);
    }
    // The climb also ends at the top step when its action has played out, even with no hang point
    // found.
    if (!Ended(hero)) return;
    Free(hero);
    AI_EvalFunc_ACTSetAction_C(hero, 78);
    v.Set(f_WallTopTime, WallRunTrackNow());
    v.Set(i_SubState, 1054);
}

/// 1056 steps 6 to 10: the wall's turns; true when the run ends.
bool FollowWall(OBJ_tdst_GameObject* hero, Vars& v, const MATH_tdst_Vector& w)
{
    const MATH_tdst_Vector last = v.Get(v_WallLastNormal);
    // First pass of a run: turns the hero along the wall and seeds the stored normals and sight
    // that later passes compare with.
    if (last.x == 0 && last.y == 0 && last.z == 0)
    {
        const MATH_tdst_Vector back = Neg(SightOf(hero));
        const float k = AI_EvalFunc_MATHSignedAngle_C(&w, &back, &kZ) > 0 ? 1.0f : -1.0f;
        const MATH_tdst_Vector up{0, 0, k};
        const MATH_tdst_Vector along = AI_EvalFunc_MATHCrossProduct_C(&w, &up);
        Face(hero, along);
        // Read after Face, because the hero's side points along the wall's normal only once he has
        // turned; k then makes it point the right way.
        const MATH_tdst_Vector side = SideOf(hero), ks{k * side.x, k * side.y, k * side.z};
        v.Set(v_WallLastNormal, ks);
        v.Set(v_WallNormal, ks);
        v.Set(v_WallRunSight, SightOf(hero));
    }
    const int32_t filter = AI_EvalFunc_COLGetReportMaterialFilter_C(hero, 128);
    // Bit 0x40000 or a recent block bounces with action 101; bits 0x10000 and 0x20000 just end the
    // run.
    if ((filter & 0x40000) || !AI_EvalFunc_TIMEElapsed_C(v.Get(f_WallBlockTime), 2.0f) || (filter & 0x30000))
    {
        LeaveWall(hero, v);
        Free(hero);
        const bool bounce = (filter & 0x40000) || !AI_EvalFunc_TIMEElapsed_C(v.Get(f_WallBlockTime), 2.0f);
        Kaelor_fn_TransitionToAir(hero, 59, 0, 0, bounce ? 101 : -2, bounce ? 16 : 0, 0, 1);
        return true;
    }
    const MATH_tdst_Vector s = SightOf(hero), wn = v.Get(v_WallNormal);
    // -0.087156 is the cosine of 95 degrees, so the run ends when the sight points more than 5
    // degrees into the wall as last stored.
    if (MATH_f_DotProduct(&s, &wn) < -0.087156f)
    {
        LeaveWall(hero, v);
        // A quarter turn of the normal about the up axis gives a direction along the wall; item
        // flag 2 says which of the two.
        const MATH_tdst_Vector turned = AI_EvalFunc_MATHRotateVectorAroundAxis_C(
            &wn, &kZ, AI_EvalFunc_ACTTestItemFlags_C(hero, 2) ? -1.570796f : 1.570796f);
        Face(hero, turned);
        Free(hero);
        const MATH_tdst_Vector friction{1, 1, 0};
        AI_EvalFunc_DYNSetFriction_C(hero, &friction);
        Kaelor_fn_TransitionToAir(hero, 59, 0, 0, -2, 0, 0, 1);
        return true;
    }
    // A tolerance of 0 makes the smallest change count. last was read before the first-pass setup,
    // so on that pass it is still zero and this branch runs as well.
    if (!AI_EvalFunc_MATHEqualVectorEps_C(&w, &last, 0.0f))
    {
        v.Set(v_WallRunSight, s);
        v.Set(v_WallNormal, w);
    }
    v.Set(v_WallLastNormal, w);
    const MATH_tdst_Vector back = Neg(w);
    // The push into the wall has to follow the new normal, or the hero would drift off where the
    // wall bends.
    AI_EvalFunc_DYNSetVector_C(hero, &back);
    MATH_tdst_Vector dir = v.Get(v_WallRunDir), flat{dir.x, dir.y, 0};
    MATH_tdst_Vector along = AI_EvalFunc_MATHCrossProduct_C(&kZ, &w);
    // The cross product gives one of the two ways along the wall; the flip keeps the one the hero
    // is already running.
    if (MATH_f_DotProduct(&along, &flat) < 0) along = Neg(along);
    Face(hero, along);
    const float turn = AI_EvalFunc_MATHSignedAngle_C(&flat, &along, &kZ);
    // Turning about the up axis changes only the heading, so the climbing part of the run survives
    // each bend.
    v.Set(v_WallRunDir, AI_EvalFunc_MATHRotateVectorAroundAxis_C(&dir, &kZ, turn));
    const MATH_tdst_Vector runSight = v.Get(v_WallRunSight), now = SightOf(hero);
    // v_WallRunSight still holds the sight from before the bend. The angle is signed: a bend of 70
    // degrees one way ends the run with a kick, while the same bend the other way does not.
    if (AI_EvalFunc_MATHSignedAngle_C(&now, &runSight, &kZ) <= 1.047198f) return false;
    LeaveWall(hero, v);
    Free(hero);
    MATH_tdst_Vector avg;
    AI_EvalFunc_COLGetReportAverageNormal_C(hero, 128, &avg);
    AI_EvalFunc_MATHNormalizeHorizontal_C(&avg);
    Face(hero, Neg(avg));
    v.Set(b_WallKickSide, 1);
    Kaelor_fn_SetActionAndState(hero, FunctionOfKey(kBhvAirKey), 217, 4, 1043);
    return true;
}

void Run(OBJ_tdst_GameObject* hero, Vars& v)
{
    // Puts the sword away after its swing but does not end the run. It also clears b_Action5Held,
    // which lets the switch to the second run action happen below.
    if (AI_EvalFunc_ANIIsSecondaryActionOver_C(hero)) LeaveWall(hero, v);
    int32_t caught = 0;
    Kaelor_fnb_TryCatchColumnOrLine(hero, &caught, -1);
    if (caught) return LeaveWall(hero, v);
    // Read once: the tests below go by the action the frame began with, even after a new one is
    // set.
    const int32_t action = v.Get(i_Action);
    if (Pressed(hero, v, 2) && (action == 93 || action == 95)) AI_EvalFunc_ANISetSecondaryAction_C(hero, 99);
    else if (Pressed(hero, v, 2) && (action == 94 || action == 96)) AI_EvalFunc_ANISetSecondaryAction_C(hero, 100);
    if (CatchesInAir(hero)) return LeaveWall(hero, v), Free(hero);
    if (!AI_EvalFunc_COLReportExists_C(hero, 128))
    {
        LeaveWall(hero, v);
        // Past the wall's end the hero faces the last stored run direction, so he leaves along the
        // wall.
        Face(hero, v.Get(v_WallRunSight));
        Free(hero);
        return Kaelor_fn_TransitionToAir(hero, 59, 0, 0, -2, 0, 0, 1);
    }
    MATH_tdst_Vector w;
    AI_EvalFunc_COLGetReportAverageNormal_C(hero, 128, &w);
    AI_EvalFunc_MATHNormalizeHorizontal_C(&w);
    if (FollowWall(hero, v, w)) return;
    const bool ended = Ended(hero);
    // The first action, 93 or 94, gives way to 95 or 96 once input 5 is released and 0.1 s have
    // passed since contact, or when it ends.
    if ((action == 93 || action == 94) &&
        ((!v.Get(b_Action5Held) && AI_EvalFunc_TIMEElapsed_C(v.Get(f_WallContactTime), 0.1f)) || ended))
        AI_EvalFunc_ACTSetAction_C(hero, action == 93 ? 95 : 96);
    // A run started at height 3 ends below 2, or when the second action has played out. As action
    // still holds the old value, a switch made just above cannot end the run in the same frame.
    if (PosOf(hero).z < v.Get(v_FallStartPos).z - 1.0f || ((action == 95 || action == 96) && ended))
    {
        LeaveWall(hero, v);
        Free(hero);
        return Kaelor_fn_TransitionToAir(hero, 59, 0, 0, AI_EvalFunc_ACTTestItemFlags_C(hero, 2) ? 97 : 98, 16, 4, 1);
    }
    if (AI_EvalFunc_COLReportExists_C(hero, 64))
    {
        LeaveWall(hero, v);
        Kaelor_fnv_SetFootIK(hero, 1, 10.0, 0);
        // The edge walk gets the first chance; plain movement starts only when it declines.
        if (!StartsEdgeWalk(hero)) Kaelor_fn_TransitionToMovement(hero, -1, -2, 0, 0);
        return;
    }
    // The jump comes last, so a fall or ground contact in the same frame wins over it.
    if (!Pressed(hero, v, 0)) return;
    LeaveWall(hero, v);
    Camera_fnv_SetSlowMoTrigger(ObjectOfKey(kCameraKey), 1);
    Free(hero);
    const bool two = AI_EvalFunc_ACTTestItemFlags_C(hero, 2), four = AI_EvalFunc_ACTTestItemFlags_C(hero, 4);
    if (!two && !four) ERR_LogPrintf("Kaelor->Bhv_WallRun : wall jump without a side\n");
    // Flag 2 wins over flag 4; with neither, both the stored side and the current action are kept.
    v.Set(b_WallKickSide, two ? 1 : four ? 0 : v.Get(b_WallKickSide));
    JumpOff(hero, v, two ? 107 : four ? 108 : v.Get(i_Action));
}
}  // namespace

int Kaelor_Bhv_WallRun()
{
    OBJ_tdst_GameObject* hero = AI_gpst_CurrentGameObject;
    if (!IsHero(hero)) return AI_Cl_CompiledDone;
    Vars v = CurrentVars();
    switch (v.Get(i_SubState))
    {
    case 1051: WallContact(hero, v); break;
    case 1052: Climb(hero, v); break;
    case 1054:
        // Climb stamps f_WallTopTime when it enters this step, so the top action plays for 0.2 s
        // before the hero goes to the air.
        if (AI_EvalFunc_TIMEElapsed_C(v.Get(f_WallTopTime), 0.2f))
        {
            v.Set(b_Action5Held, 0);
            Kaelor_fn_TransitionToAir(hero, 78, 0, 0, -2, 0, 0, 0);
        }
        break;
    case 1056: Run(hero, v); break;
    default: break;
    }
    return AI_Cl_CompiledDone;
}
