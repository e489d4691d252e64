// The free camera's second stage: the sticks, the idle timer, the height
// catch-up, the camera stick's movement along the trajectory with its turn
// gesture at the near end, and the horizontal distance of the desired
// position.

#include "scripts/camera/CAMfree.h"

#include <cmath>

#include "scripts/camera/CAMinternal.h"
#include "scripts/camera/CAMprocs.h"

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFview.h"
#include "scripts/hero/HeroVars.h"

namespace cam::freecam
{
namespace
{
constexpr int32_t kWallState = 5, kClimbState = 4, kHangState = 7, kSwimState = 9;
constexpr int32_t kJumpSubState = 1042, kTakeOffAction = 21;
// The rise is in world units and the hold in seconds, but the back-off step is added once per
// frame and not scaled by frame time.
constexpr float kCatchUpRise = 3.75f, kBackOffStep = 0.15f, kGestureHold = 0.75f;

// Without a hero the result is -1, which equals none of the action numbers tested here.
int32_t ActionOf(OBJ_tdst_GameObject* hero)
{
    return hero ? AI_EvalFunc_ACTGetAction_C(hero) : -1;
}

bool Report(OBJ_tdst_GameObject* camera, int32_t mask)
{
    return AI_EvalFunc_COLReportExists_C(camera, mask) != 0;
}

bool WallOrClimb(int32_t state)
{
    return state == kWallState || state == kClimbState;
}

float ScreenY(const MATH_tdst_Vector& at, float lift)
{
    const MATH_tdst_Vector p{at.x, at.y, at.z + lift};
    MATH_tdst_Vector s{0.0f, 0.0f, 0.0f};
    AI_EvalFunc_VIEWPointToScreen_C(0, &p, &s);
    return s.y;
}

// Cancels the camera stick's y where the trajectory must not move. Positive y lengthens the
// distance, so contact report 0x80 stops only that direction. Below the zone's minimum y is
// dropped both ways, because BelowRange sets the distance there.
void ReadSticks(Frame& f)
{
    OBJ_tdst_GameObject* global = KeyObject(kGlobalObjectKey);
    const MATH_tdst_Vector cam = VectorElementOf(global, nb::kGlobalCameraStick, f.c.mi_PadIndex);
    const MATH_tdst_Vector move = VectorElementOf(global, nb::kGlobalMoveStick, f.c.mi_PadIndex);
    f.camY = cam.y, f.camX = cam.x, f.moveX = move.x, f.moveY = move.y;
    if (HeroState(f.hero) == kWallState) f.camY = 0.0f;
    if (Report(f.camera, 0x80) && f.camY > 0.0f) f.camY = 0.0f;
    if (f.c.mf_TrajPos < f.min) f.camY = 0.0f;
}

// The time grows only while tracking is on and the player is inactive; either one failing restarts
// it from 0.
void UpdateIdleTime(Frame& f)
{
    int32_t active = 0;
    if (f.c.mb_IdleTracking != 0) Camera_fnb_IsPlayerActive(f.camera, &active);
    f.c.mf_IdleTime = f.c.mb_IdleTracking != 0 && active == 0 ? f.c.mf_IdleTime + UnscaledFrameTime() : 0.0f;
}

// Casts along the camera's own downward axis, so the ray tilts with the camera instead of pointing
// straight down the world.
bool GroundBelowClear(Frame& f)
{
    const MATH_tdst_Vector down{0.0f, 0.0f, -1.0f};
    const MATH_tdst_Vector d = AI_EvalFunc_MATHLocalToWorldVector_C(f.camera, &down), at = PosOf(f.camera);
    int32_t blocked = 0;
    Camera_fnb_TestObstacleRay(f.camera, &blocked, 15, &at, &d, -1, 0, 0, 0x6f);
    return blocked == 0;
}

/// Step c: a catch-up unless the hero stays well framed and nothing asks for one.
bool NeedsCatchUp(Frame& f)
{
    const int32_t state = HeroState(f.hero), action = ActionOf(f.hero);
    const bool wallOrClimb = WallOrClimb(state);
    const float y1 = ScreenY(f.c.mv_HeroPosition, 0.75f);
    float limit = 0.1f, lift = 1.5f;
    // This request is made even when the answer turns out to be no; it then stays pending until
    // CatchUpHeight next runs a catch-up.
    if (wallOrClimb)
    {
        limit = 0.0f, lift = 1.0f;
        f.c.mb_StartTransition = 1;
    }
    const float y2 = ScreenY(f.c.mv_HeroPosition, lift);
    // Two points on the hero are tested on screen, one at 0.75 and one higher up, and F may differ
    // from the last caught-up height by at most 3.75. On a wall or climbing, only the first
    // point's 0.9 limit still counts.
    const bool framed = y1 <= 0.9f && (y2 >= limit || wallOrClimb) &&
                        (std::fabs(f.followed.z - f.c.mv_PrevFollowPoint.z) <= kCatchUpRise || wallOrClimb);
    const bool still = Rests(f.camX) && Rests(f.camY) && action != 97 && action != 98 && action != 128 &&
                       action != 362;
    const bool settled = state != kSwimState && state != kHangState &&
                         (f.z.mb_AlwaysCatchUp == 0 || wallOrClimb) && f.z.mb_TightFollow == 0;
    // The ray test stands last, so it is cast only when the cheaper conditions have all passed.
    return !(framed && still && settled && GroundBelowClear(f));
}

void DecideCatchUp(Frame& f)
{
    CameraVars& c = f.c;
    const int32_t state = HeroState(f.hero), action = ActionOf(f.hero);
    // An x of 0 marks a point reset by a placement. Taking F here makes the height difference 0,
    // so a catch-up already requested by ForcedPlacement starts its transition without shifting
    // the desired height.
    if (c.mv_PrevFollowPoint.x == 0.0f)
    {
        c.mv_PrevFollowPoint = f.followed;
        return;
    }
    if (state == kWallState && WordOf(f.hero, hero::mb_WallingInside.offset) != 0 && f.z.mb_TightFollow == 0)
    {
        c.mb_CatchUpHeight = 0;
        c.mb_StartTransition = 1;
    }
    else if (NeedsCatchUp(f))
        c.mb_CatchUpHeight = 1;
    // Comes after the wall case and can turn the catch-up it cleared back on.
    if (action == 1 && Rests(f.camX) && Rests(f.camY) && f.z.mb_TightFollow == 0)
    {
        c.mb_CatchUpHeight = 1;
        c.mb_StartTransition = 1;
        f.zeroStart = true;
    }
    // Requests only the transition, not a catch-up, so it takes effect together with the next one.
    if (action > 365 && action <= 373 && c.mf_IdleTime < c.mf_IdleDelay) c.mb_StartTransition = 1;
    int32_t slowMotion = 0;
    Camera_fnb_IsSlowMotionRunning(f.camera, &slowMotion);
    // Sets the frame's flags directly, so this transition starts even when no height catch-up is
    // due.
    if (HeroSubState(f.hero) == kJumpSubState && action != kTakeOffAction && slowMotion == 0)
        f.changed = f.zeroStart = true;
}

// Applies the decision from DecideCatchUp and consumes its flags, so it must run after it.
void CatchUpHeight(Frame& f)
{
    CameraVars& c = f.c;
    if (c.mf_StillTime >= 2.0f) c.mf_StillTime = 0.0f;
    if (c.mb_CatchUpHeight == 0)
    {
        c.mf_StillTime += UnscaledFrameTime();
        // The z is left behind on purpose: height differences add up until NeedsCatchUp sees more
        // than 3.75. Four rises of 1 give 4, and the desired position then moves up by 4 in one
        // go.
        c.mv_PrevFollowPoint.x = f.followed.x;
        c.mv_PrevFollowPoint.y = f.followed.y;
        return;
    }
    c.mf_StillTime = 0.0f;
    if (c.mb_StartTransition != 0)
    {
        f.changed = true;
        c.mb_StartTransition = 0;
    }
    c.mv_DesiredPosition.z += f.followed.z - c.mv_PrevFollowPoint.z;
    c.mv_PrevFollowPoint = f.followed;
    c.mb_CatchUpHeight = 0;
}

/// Below the range after an obstacle shortened it: the hero's movement sets
/// the distance, a still hero lets the camera back off while there is room.
void BelowRange(Frame& f)
{
    CameraVars& c = f.c;
    if (c.mf_TrajPos >= f.min) return;
    const MATH_tdst_Vector at = PosOf(f.camera);
    if (!Rests(f.moveX) || !Rests(f.moveY))
    {
        // Takes the real distance from F to the camera, height included: a camera 5 away gives a
        // trajectory position of -3.
        c.mf_Distance = MATH_f_Distance(&f.followed, &at);
        c.mf_TrajPos = c.mf_Distance - 8.0f;
        return;
    }
    if (Report(f.camera, 0x80) || Report(f.camera, 0x40)) return;
    MATH_tdst_Vector r = SightOf(f.camera);
    MATH_NegVector(&r, &r);
    if (MATH_b_NulVectorWithEpsilon(&r, 0.0f)) return;
    // The ray covers the missing part of the range plus the collision radius: with a minimum of
    // -4, a position of -5 and a radius of 0.3 it is 1.3 long. The camera backs off only if all of
    // that is free, though it moves just 0.15.
    r = ScaledTo({r.x, r.y, 0.0f}, (f.min - c.mf_TrajPos) + c.mf_CurrentCollisionRadius);
    int32_t blocked = 0;
    Camera_fnb_TestObstacleRay(f.camera, &blocked, -1, &at, &r, -1, 0, 0, 0x40);
    if (blocked) return;
    c.mf_Distance += kBackOffStep;
    c.mf_TrajPos = c.mf_Distance - 8.0f;
}

bool RearBlocked(Frame& f)
{
    const MATH_tdst_Vector at = PosOf(f.camera);
    MATH_tdst_Vector back = SightOf(f.camera);
    MATH_NegVector(&back, &back);
    back = ScaledTo(back, 0.5f);
    int32_t blocked = 0;
    Camera_fnb_TestObstacleRay(f.camera, &blocked, 5, &at, &back, -1, 0, 0, 0x40);
    return blocked != 0;
}

// The ray is as long as d itself, so d must be the whole segment and not a direction.
bool SegmentClear(Frame& f, const MATH_tdst_Vector& from, const MATH_tdst_Vector& d)
{
    int32_t blocked = 0;
    Camera_fnb_TestObstacleRay(f.camera, &blocked, -1, &from, &d, -1, 0, 0, 0x63);
    return blocked == 0;
}

/// The camera stick's y held against the near end: after 0.75 s a turn of
/// 0.3 rad toward the side of the stick's x, through the transition.
int TurnGesture(Frame& f)
{
    CameraVars& c = f.c;
    // The first frame only starts the timer; time is added from the next one on.
    if (c.mb_ZoomHoldActive == 0)
    {
        c.mb_ZoomHoldActive = 1;
        c.mf_ZoomHoldTime = 0.0f;
        return AI_Cl_CompiledDone;
    }
    c.mf_ZoomHoldTime += UnscaledFrameTime();
    if (c.mf_ZoomHoldTime < kGestureHold) return AI_Cl_CompiledDone;
    // Timer and arming are spent before the rays are cast, so a blocked turn also uses up the
    // gesture. The stick's y must change by at least 0.1 at the near end to arm it again.
    c.mf_ZoomHoldTime = -1.5f;
    c.mb_ZoomGestureArmed = 0;
    // The vector runs from the desired position to F, so adding its turned copy to F lands on the
    // far side. From 5 away, the target is about 4.78 past F and 1.48 to the side, at F's height.
    const MATH_tdst_Vector flat{f.followed.x - c.mv_DesiredPosition.x, f.followed.y - c.mv_DesiredPosition.y, 0.0f};
    const MATH_tdst_Vector d = AI_EvalFunc_MATHRotateVectorAroundAxis_C(&flat, &kUp, f.camX > 0.0f ? 0.3f : -0.3f);
    MATH_tdst_Vector to;
    MATH_AddVector(&to, &f.followed, &d);
    const MATH_tdst_Vector at = PosOf(f.camera);
    MATH_tdst_Vector toTarget;
    MATH_SubVector(&toTarget, &to, &at);
    // Both the line from F to the target and the camera's own straight way there must be free.
    if (!SegmentClear(f, f.followed, d) || !SegmentClear(f, at, toTarget)) return AI_Cl_CompiledDone;
    c.mv_TurnTarget = to;
    c.mi_HandOffReason = 8;
    c.mb_HandOff = 1;
    c.mb_FollowUpdated = 1;
    c.mv_DesiredPosition = to;
    if (c.mb_ForcePlace == 1) c.mb_ForcePlace = 0;
    // Unlike HandOff, this switches the track at once, and the returned answer can end the frame
    // before Walling, HorizontalDistance and Place.
    AI_tdst_Function* transition = KeyFunction(kTransitionKey);
    return transition ? AI_EvalFunc_AITrackCurChangeNow_C(transition) : AI_Cl_CompiledDone;
}

int MoveAlongTrajectory(Frame& f, bool zoomChanged)
{
    CameraVars& c = f.c;
    // Full deflection moves 5 units per second; a y of 0.65 has strength 0.5 and moves 2.5.
    const float step = UnscaledFrameTime() * 5.0f * Strength(f.camY);
    c.mf_TrajPos += step;
    // Inside the range the distance follows by the same step; at either end it is set exactly from
    // the clamped position, which is why the equality tests below work.
    if (c.mf_TrajPos > f.min && c.mf_TrajPos < f.top) c.mf_Distance += step;
    c.mf_TrajPos = AI_EvalFunc_MATHClamp_C(c.mf_TrajPos, f.min, f.top);
    if (c.mf_TrajPos == f.min)
    {
        c.mf_Distance = 8.0f + f.min;
        if (zoomChanged) c.mb_ZoomGestureArmed = 1;
        if (std::fabs(f.camX) < 0.4f && Rests(f.moveX) && Rests(f.moveY) && ActionOf(f.hero) != kTakeOffAction &&
            c.mb_ZoomGestureArmed != 0)
            return TurnGesture(f);
        // A failed condition drops the hold, so the gesture has to be held for its full time
        // again.
        c.mb_ZoomHoldActive = 0;
        return AI_Cl_CompiledDone;
    }
    c.mb_ZoomHoldActive = 0;
    if (c.mf_TrajPos == f.top) c.mf_Distance = 8.0f + f.top;
    return AI_Cl_CompiledDone;
}

/// The hero walling inside: the camera rises to the middle of the range
/// unless it touches something, which hands it over instead.
void Walling(Frame& f)
{
    CameraVars& c = f.c;
    if (HeroState(f.hero) != kWallState || WordOf(f.hero, hero::mb_WallingInside.offset) == 0) return;
    if (!Report(f.camera, 0x80) && !Report(f.camera, 0x40) && !Report(f.camera, 0x100000))
    {
        float m = (f.top - f.min) * 0.5f + f.min;
        // The middle is not taken nearer than -3 if the zone allows it: a range of -6 to -1 has
        // its middle at -3.5, which becomes -3 and a distance of 5.
        if (m < -3.0f) m = AI_EvalFunc_MATHClamp_C(-3.0f, f.min, f.top);
        if (c.mf_TrajPos < m)
        {
            f.changed = true;
            c.mf_TrajPos = m;
        }
    }
    else
        HandOff(f, 7);
    c.mf_Distance = 8.0f + c.mf_TrajPos;
}

// Shifts the desired position by F's horizontal movement since the last follow point, keeping its
// bearing; height is left to the catch-up.
void KeepFollowDelta(Frame& f)
{
    f.c.mv_DesiredPosition.x += f.followed.x - f.c.mv_LastFollowPoint.x;
    f.c.mv_DesiredPosition.y += f.followed.y - f.c.mv_LastFollowPoint.y;
}

void SwingToDefault(Frame& f)
{
    CameraVars& c = f.c;
    // Below the minimum the shortened position is kept, so the swing does not push the camera back
    // out against an obstacle.
    if (c.mf_TrajPos >= f.min)
    {
        if (std::fabs(c.mf_TrajPos - f.defaultPos) >= 0.01f) f.changed = true;
        c.mf_TrajPos = f.defaultPos;
    }
    if (!f.defaultTrajOnly)
    {
        const MATH_tdst_Vector d = ScaledTo(f.defaultDir, std::fabs(8.0f + c.mf_TrajPos));
        c.mv_DesiredPosition.x = f.followed.x + d.x;
        c.mv_DesiredPosition.y = f.followed.y + d.y;
        if (!WallOrClimb(HeroState(f.hero))) c.mv_DesiredPosition.z = f.followed.z + d.z;
        // The default direction may be tilted, so the horizontal distance can be shorter than 8
        // plus the trajectory position.
        c.mf_Distance = std::hypot(d.x, d.y);
        return;
    }
    c.mf_Distance = 8.0f + c.mf_TrajPos;
    if (f.z.mb_KeepFollowDelta != 0) KeepFollowDelta(f);
    SetHorizontalDistance(c.mv_DesiredPosition, f.followed, c.mf_Distance);
}

void HorizontalDistance(Frame& f)
{
    CameraVars& c = f.c;
    const bool stick = !Rests(f.camX) || !Rests(f.camY);
    if (!f.useDefault || !f.swing)
    {
        bool keep = false;
        if (f.z.mb_KeepFollowDelta != 0)
        {
            KeepFollowDelta(f);
            const MATH_tdst_Vector apart{c.mv_DesiredPosition.x - f.followed.x,
                                         c.mv_DesiredPosition.y - f.followed.y,
                                         c.mv_DesiredPosition.z - f.followed.z};
            // If the shifted point already lies at the wanted distance within 0.0001, it is left
            // untouched.
            keep = std::fabs(MATH_f_NormVector(&apart) - c.mf_Distance) <= 0.0001f;
        }
        if (!keep) SetHorizontalDistance(c.mv_DesiredPosition, f.followed, c.mf_Distance);
        if (stick) f.stickUsed = true;
    }
    else if ((!Rests(f.moveX) || !Rests(f.moveY)) && !stick)
        SwingToDefault(f);
    else
    {
        SetHorizontalDistance(c.mv_DesiredPosition, f.followed, c.mf_Distance);
        if (stick) f.stickUsed = true;
    }
}
}  // namespace

int Control(Frame& f)
{
    CameraVars& c = f.c;
    ReadSticks(f);
    UpdateIdleTime(f);
    DecideCatchUp(f);
    CatchUpHeight(f);
    BelowRange(f);
    // Compared before the rear test can cancel y, so a blocked way back does not count as a change
    // of the stick.
    const bool zoomChanged = std::fabs(f.camY - c.mf_LastZoomInput) >= 0.1f;
    if (zoomChanged) c.mf_LastZoomInput = f.camY;
    if (!Rests(f.camY) && f.camY > 0.0f && RearBlocked(f)) f.camY = 0.0f;
    if (!Rests(f.camY) && c.mb_ZoomLocked == 0)
    {
        const int answer = MoveAlongTrajectory(f, zoomChanged);
        if (answer != AI_Cl_CompiledDone) return answer;
    }
    // Letting go of the stick ends the hold, since MoveAlongTrajectory is not called then and
    // could not clear it.
    if (Rests(f.camY) || c.mb_ZoomLocked != 0) c.mb_ZoomHoldActive = 0;
    Walling(f);
    // Must come last, as it turns the distance set by the steps above into the desired position.
    HorizontalDistance(f);
    return AI_Cl_CompiledDone;
}
}  // namespace cam::freecam
