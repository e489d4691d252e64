// The free camera's last stage: the line of sight and the reaction to a
// blocked view, the automatic turns (companion at the screen edge or too
// close, wall contact, side obstacle, idle orbit), the turn itself, and the
// placement through the position transition. An automatic turn is written
// already negated under the camera's x inversion, since the turn negates
// the stick value once more: only the player's stick is inverted.

#include "scripts/camera/CAMfree.h"

#include <cmath>

#include "scripts/camera/CAMinternal.h"
#include "scripts/camera/CAMprocs.h"

#include "ai/AIhandles.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFraycast.h"
#include "ai/functions/AIFtime.h"
#include "scripts/hero/HeroVars.h"

namespace cam::freecam
{
namespace
{
// Decides whether the view of the followed point is blocked, lets a chain of checks replace the
// stick's x value, and turns the result into a rotation and a final position. The stages share the
// Frame: several write f.camX, which Turn reads after them, and f.changed, which asks the last
// stage for a new transition. Their order matters, because a later check sees an earlier automatic
// turn as if the stick were held. Timers, trajectory position and distance outlive the frame in
// CameraVars.
constexpr int32_t kHangState = 7, kJumpSubState = 1042;
constexpr int32_t kOnlyCameraMaterial = 0x400;
constexpr float kBlockedDelay = 0.75f;

bool HasReport(OBJ_tdst_GameObject* camera, int32_t mask)
{
    return AI_EvalFunc_COLReportExists_C(camera, mask) != 0;
}

/// An automatic turn value, given negated under the inversion.
float Auto(const Frame& f, float b)
{
    // With inversion on, a wanted turn of -1 is stored as +1 and Turn negates it back to -1; with
    // it off, -1 passes through unchanged.
    return f.inverted ? -b : b;
}

bool SticksRest(const Frame& f)
{
    return Rests(f.camX) && Rests(f.camY);
}

MATH_tdst_Vector Lifted(const MATH_tdst_Vector& p, float z)
{
    return {p.x, p.y, p.z + z};
}

bool Blocked(Frame& f, int32_t slot, const MATH_tdst_Vector& from, const MATH_tdst_Vector& d, int32_t flags)
{
    int32_t blocked = 0;
    Camera_fnb_TestObstacleRay(f.camera, &blocked, slot, &from, &d, -1, 0, 0, flags);
    return blocked != 0;
}

bool SightBlocked(Frame& f)
{
    CameraVars& c = f.c;
    const MATH_tdst_Vector at = PosOf(f.camera);
    if (HeroState(f.hero) == kHangState)
    {
        if (SticksRest(f) && f.z.mb_NoHangSightTest == 0)
        {
            MATH_tdst_Vector d;
            MATH_SubVector(&d, &at, &c.mv_HeroPosition);
            const bool blocked = Blocked(f, -1, c.mv_HeroPosition, d, 0x61);
            // Set whether or not the ray hit, so that a transition started this frame begins at 0
            // instead of the zone's start value.
            f.changed = f.zeroStart = true;
            return blocked;
        }
        c.mb_SightTestDone = 0;
        return false;
    }
    MATH_tdst_Vector d;
    MATH_SubVector(&d, &at, &f.followed);
    // The start is lifted by 0.5 but the vector is not adjusted, so the ray ends 0.5 above the
    // camera. BlockedView later reads the hit material from slot 16.
    const bool blocked = Blocked(f, 16, Lifted(f.followed, 0.5f), d, 0x23);
    c.mb_SightTestDone = 1;
    return blocked;
}

/// A hand-off of the blocked view; the hero's hanging actions and sub-states
/// take kind 16.
void BlockedHandOff(Frame& f, int32_t kind)
{
    // The action bounds are exclusive, so 149 to 177 match; the sub-state range includes both its
    // ends.
    const int32_t action = f.c.mi_HeroAction, sub = HeroSubState(f.hero);
    if ((action > 148 && action < 178) || (sub >= 1093 && sub <= 1095)) kind = 16;
    HandOff(f, kind);
}

/// The blocked view at the near end turns toward the side whose next turn
/// step F still sees; elsewhere it pulls the camera in by 0.1 m.
void SideTest(Frame& f)
{
    CameraVars& c = f.c;
    const MATH_tdst_Vector at = PosOf(f.camera), from = Lifted(f.followed, 0.5f);
    const MATH_tdst_Vector flat{at.x - f.followed.x, at.y - f.followed.y, 0.0f};
    // The flat ray is cast only while there is room to come in by 0.1; if it is blocked, the
    // camera turns instead of coming in.
    if (c.mf_TrajPos - 0.1f <= f.min || Blocked(f, 18, from, flat, 0x63))
    {
        // The orbit angle holds one trial step, the 2 * time * speed that Turn also starts from,
        // while the ideal position is computed. It goes back to 0 so that the trial does not
        // linger in the camera's state.
        c.mf_OrbitAngle = 2.0f * UnscaledFrameTime() * c.mf_TurnSpeed;
        MATH_tdst_Vector p, d;
        Camera_fnv_ComputeIdealPosition(f.camera, &p);
        MATH_SubVector(&d, &p, &f.followed);
        const bool sideBlocked = Blocked(f, 17, from, d, 0x61);
        c.mf_OrbitAngle = 0.0f;
        f.camX = Auto(f, sideBlocked ? -1.0f : 1.0f);
        return;
    }
    f.changed = true;
    c.mf_TrajPos -= 0.1f;
    if (c.mf_TrajPos > f.min) c.mf_Distance -= 0.1f;
    c.mf_TrajPos = AI_EvalFunc_MATHClamp_C(c.mf_TrajPos, f.min, f.top);
    if (c.mf_TrajPos == f.min) c.mf_Distance = 8.0f + f.min;
}

// mf_BlockedSince is the time the block began, with 0 meaning that none is being timed. A clear
// view or the idle turn resets it, so the waits measure unbroken blocking. A hand-off does not end
// the frame: Place still runs the stages after it.
void BlockedView(Frame& f, bool blocked)
{
    CameraVars& c = f.c;
    if (f.useDefault && f.swing && !f.defaultTrajOnly) return;
    if (!blocked || c.mf_IdleTime >= c.mf_IdleDelay)
    {
        c.mf_BlockedSince = 0.0f;
        return;
    }
    if (c.mf_BlockedSince == 0.0f) c.mf_BlockedSince = AI_EvalFunc_TIMEGet_C();
    const bool waited = AI_EvalFunc_TIMEElapsed_C(c.mf_BlockedSince, kBlockedDelay) != 0;
    if (HeroState(f.hero) == kHangState)
    {
        if (c.mb_SightTestDone != 0 && AI_EvalFunc_TIMEElapsed_C(c.mf_BlockedSince, 0.15f) != 0 && SticksRest(f))
            BlockedHandOff(f, 16);
        return;
    }
    int32_t material = 0;
    Camera_fni_GetRaySlotMaterial(f.camera, &material, 16);
    if (material & kOnlyCameraMaterial)
    {
        // This material needs the full wait with both sticks at rest. For others the movement
        // stick does not count, and the jump sub-state hands off without waiting.
        if (waited && SticksRest(f) && Rests(f.moveX) && Rests(f.moveY)) BlockedHandOff(f, 7);
    }
    else if (HeroSubState(f.hero) == kJumpSubState || (waited && SticksRest(f)))
        BlockedHandOff(f, 7);
    else if (Rests(f.camX))
        SideTest(f);
}

// An x below 0.15 or above 0.85 sets a full turn; between them f.camX keeps its value. A null
// vector, or an x at or past the limit, clears the flag, which ends the watching until the flag is
// set again.
void WatchCompanion(Frame& f)
{
    if (f.c.mb_WatchCompanion == 0) return;
    MATH_tdst_Vector s;
    Camera_fnv_GetCompanionScreenEdge(f.camera, &s);
    if (s.x < 2147399936.0f && !MATH_b_NulVectorWithEpsilon(&s, 0.0f))
    {
        if (s.x < 0.15f) f.camX = Auto(f, -1.0f);
        if (s.x > 0.85f) f.camX = Auto(f, 1.0f);
    }
    else
        f.c.mb_WatchCompanion = 0;
}

// Acts when the camera is within 0.8 of a point 1.8 above the companion. Unless the stick's y is
// in use, the position moves out by 0.5, and the distance is rebuilt from it: 3.0 becomes 3.5,
// giving 11.5.
void CompanionTooClose(Frame& f)
{
    CameraVars& c = f.c;
    OBJ_tdst_GameObject* companion = AI_EvalFunc_AIGetMainActor_C(1);
    if (!companion || c.mf_IdleTime >= c.mf_IdleDelay) return;
    const MATH_tdst_Vector head = Lifted(PosOf(companion), 1.8f), at = PosOf(f.camera);
    if (MATH_f_Distance(&at, &head) >= 0.8f) return;
    if (Rests(f.camY)) c.mf_TrajPos += 0.5f;
    c.mf_Distance = 8.0f + c.mf_TrajPos;
    MATH_tdst_Vector toHead;
    MATH_SubVector(&toHead, &head, &at);
    const MATH_tdst_Vector sight = SightOf(f.camera);
    const float g = AI_EvalFunc_MATHSignedAngle_C(&toHead, &sight, &kUp);
    if (g < 0.0f)
        f.camX = f.camX >= 0.3f ? 0.0f : Auto(f, -1.0f);
    else
        f.camX = f.camX > 0.3f ? Auto(f, 1.0f) : 0.0f;
}

/// Contact with a wall turns the camera along it for 0.05 s.
void WallContact(Frame& f)
{
    CameraVars& c = f.c;
    bool turned = false;
    if (HasReport(f.camera, 0x80))
    {
        const int32_t m = AI_EvalFunc_COLGetReportMaterialFilter_C(f.camera, 0x80);
        OBJ_tdst_GameObject* other = AI_EvalFunc_COLGetReportOtherObject_C(f.camera, 0x80);
        const int32_t e = other ? AI_EvalFunc_COLGetFirstCobByte_C(other) : 0;
        // SticksRest also fails when an earlier stage has set f.camX, so that turn wins over the
        // wall turn.
        if (((m & 0x20e) || (e & 0x2)) && SticksRest(f) && c.mf_TrajPos >= f.min)
        {
            if (c.mf_WallTurnSince == 0.0f || AI_EvalFunc_TIMEElapsed_C(c.mf_WallTurnSince, 0.05f) == 0)
            {
                MATH_tdst_Vector n;
                AI_EvalFunc_COLGetReportNormal_C(f.camera, 0x80, &n);
                // Dropping z from both vectors makes the signed angle purely horizontal, so the
                // camera's pitch does not affect the side chosen.
                n.z = 0.0f;
                MATH_tdst_Vector v = SightOf(f.camera);
                v.z = 0.0f;
                f.camX = Auto(f, AI_EvalFunc_MATHSignedAngle_C(&n, &v, &kUp) >= 0.0f ? -1.0f : 1.0f);
                if (c.mf_WallTurnSince == 0.0f) c.mf_WallTurnSince = AI_EvalFunc_TIMEGet_C();
                turned = true;
            }
            else
                c.mb_WallTurnBlocked = 1;
        }
    }
    // The frame in which the 0.05 s run out also clears the time, so lasting contact can start a
    // new turn on the next frame.
    if (!turned) c.mf_WallTurnSince = 0.0f;
}

// The hit point is read back from the camera right after the cast, so no other ray may come
// between the two calls.
float SideDistance(Frame& f, float x)
{
    const MATH_tdst_Vector local{x, 0.0f, 0.0f};
    const MATH_tdst_Vector d = AI_EvalFunc_MATHLocalToWorldVector_C(f.camera, &local), at = PosOf(f.camera);
    Blocked(f, -1, at, d, 0x61);
    MATH_tdst_Vector hit;
    AI_EvalFunc_COLGetRayHitPoint_C(f.camera, &hit);
    return MATH_f_Distance(&at, &hit);
}

/// Something beside the camera while the hero runs toward it: the camera
/// comes in, or at the near half turns toward the farther side.
void SideObstacle(Frame& f)
{
    CameraVars& c = f.c;
    if (!SticksRest(f) || FloatOf(f.hero, hero::mf_MoveAmount.offset) == 0.0f) return;
    const MATH_tdst_Vector side{0.0f, 1.0f, 0.0f};
    const MATH_tdst_Vector d = AI_EvalFunc_MATHLocalToWorldVector_C(f.camera, &side), at = PosOf(f.camera);
    const bool blocked = Blocked(f, 19, at, d, 0x40);
    const MATH_tdst_Vector sight = SightOf(f.camera), heroSight = SightOf(f.hero);
    const float g = AI_EvalFunc_MATHSignedAngle_C(&sight, &heroSight, &kUp);
    if (!blocked || std::fabs(g) <= 1.570796f) return;
    f.changed = true;
    // A range of no length counts as its near end.
    const float range = f.max - f.min, share = range != 0.0f ? (c.mf_TrajPos - f.min) / range : 0.0f;
    // With a near end of 2, a far end of 6 and a position of 5, the share is 0.75: the position
    // drops to 4.5 and the distance becomes 12.5.
    if (share > 0.5f)
    {
        c.mf_TrajPos -= 0.5f;
        c.mf_Distance = 8.0f + c.mf_TrajPos;
        return;
    }
    const float left = SideDistance(f, 100.0f), right = SideDistance(f, -100.0f);
    // Sides less than 0.1 apart leave f.camX at rest, so nearly equal distances cause no turn.
    if (std::fabs(left - right) >= 0.1f) f.camX = right < left ? 1.0f : -1.0f;
    f.camX = Auto(f, f.camX);
}

// A hanging hero, or one blocked direction among the eight, sets the idle time to 0, so the whole
// delay must pass again before the orbit starts.
void IdleTurn(Frame& f)
{
    CameraVars& c = f.c;
    if (c.mf_IdleTime < c.mf_IdleDelay) return;
    if (HeroState(f.hero) == kHangState)
    {
        c.mf_IdleTime = 0.0f;
        return;
    }
    for (int32_t i = 0; i < 8; ++i)
    {
        int32_t free = 0;
        Camera_fnb_TryPlacementDirection(f.camera, &free, i, 0, 0);
        if (free == 0)
        {
            c.mf_IdleTime = 0.0f;
            return;
        }
    }
    if (HasReport(f.camera, 0x80)) Camera_fnv_ToggleIdleTurn(f.camera);
    f.changed = true;
    f.camX = c.mb_IdleTurnPositive == 1 ? 0.4f : -0.4f;
    // Holding the time above the delay keeps the orbit going and keeps BlockedView and
    // CompanionTooClose from acting on the following frames.
    c.mf_IdleTime = c.mf_IdleDelay + 1.0f;
    // The jump to the near end asks for a transition once. On later frames the request is
    // withdrawn, even one made by an earlier stage, so the orbit does not restart the transition
    // each frame.
    if (c.mf_TrajPos == f.min)
        f.changed = false;
    else
        c.mf_TrajPos = f.min;
}

// Rotates the desired position about the vertical through the followed point, which keeps its
// distance and height.
void Turn(Frame& f)
{
    CameraVars& c = f.c;
    if (Rests(f.camX))
    {
        c.mf_OrbitAngle = 0.0f;
        return;
    }
    float b = f.inverted ? -f.camX : f.camX;
    // In contact, or nearer than f.min, a push of 0.4 counts as 1, but the resulting angle is
    // halved.
    const bool full = HasReport(f.camera, 0x80) || c.mf_TrajPos < f.min;
    if (full) b = b > 0.0f ? 1.0f : -1.0f;
    c.mf_OrbitAngle = 2.0f * UnscaledFrameTime() * c.mf_TurnSpeed * Strength(b) * (full ? 0.5f : 1.0f);
    MATH_tdst_Vector d;
    MATH_SubVector(&d, &c.mv_DesiredPosition, &f.followed);
    d = AI_EvalFunc_MATHRotateVectorAroundAxis_C(&d, &kUp, -c.mf_OrbitAngle);
    MATH_AddVector(&c.mv_DesiredPosition, &f.followed, &d);
}

void StartOrStopTransition(Frame& f)
{
    CameraVars& c = f.c;
    if (f.stickUsed)
    {
        // A stored height of 0 means there is none to compare with. Otherwise a change of 0.1 or
        // more since the last frame with the stick in use requests a transition, unless the zone
        // follows tightly.
        if (c.mf_LastFollowZ != 0.0f && std::fabs(c.mf_LastFollowZ - f.followed.z) >= 0.1f &&
            f.z.mb_TightFollow == 0)
            f.changed = true;
        c.mf_LastFollowZ = f.followed.z;
    }
    if (c.mi_HeroAction == 292 || c.mi_HeroAction == 295 || c.mi_HeroAction == 296)
    {
        c.mb_TransitionActive = 0;
        f.changed = true;
    }
    // Contact or a position short of f.min takes precedence over f.changed: the transition is
    // stopped, not started.
    if (HasReport(f.camera, 0x80) || c.mf_TrajPos < f.min)
        Camera_fnv_StopTransition(f.camera);
    else if (f.changed && c.mb_InstantPlacement == 0)
    {
        float start = 0.0f;
        if (!f.zeroStart) CAM_Zone_fnf_GetTransitionStart(f.zone, &start);
        Camera_fnv_StartTransition(f.camera, start);
    }
}

void FinalPlacement(Frame& f)
{
    CameraVars& c = f.c;
    c.mv_TransitionEnd = c.mv_DesiredPosition;
    float shift = 0.0f, radius = 0.0f;
    Camera_fnf_ComputeZShift(f.camera, &shift, 0.0f, 0);
    c.mv_TransitionEnd.z += shift;
    Camera_fnf_UpdateCollisionRadius(f.camera, &radius, shift);
    StartOrStopTransition(f);
    c.mb_FollowUpdated = 1;
    c.mv_ZoneAxisSpeedLimits = f.z.mv_AxisSpeedLimits;
    int32_t arrived = 0;
    Camera_fnv_UpdateTransition(f.camera, &arrived);
    Camera_fnv_UpdateSight(f.camera);
    c.mb_FromCombat = 0;
    // Cleared after StartOrStopTransition has read it, so a request for instant placement lasts
    // for one placement.
    c.mb_InstantPlacement = 0;
    const MATH_tdst_Vector at = PosOf(f.camera);
    if (c.mb_ForcePlace == 1 && MATH_b_EqVectorWithEpsilon(&at, &c.mv_TransitionEnd, 0.01f)) c.mb_ForcePlace = 0;
    Camera_fnv_ApplyMode(f.camera, 2);
    c.mb_ZoneJustChanged = 0;
    // The position is read again because Camera_fnv_ApplyMode has run since the copy above was
    // taken.
    c.mv_LastCameraPosition = PosOf(f.camera);
    c.mv_LastFollowPoint = f.followed;
    if (c.mb_DrawTrajectory == 1) Camera_fnv_DrawTrajectory(f.camera);
}
}  // namespace

void Place(Frame& f)
{
    // SightBlocked runs even when BlockedView returns early, since it also updates
    // mb_SightTestDone and can request a transition.
    BlockedView(f, SightBlocked(f));
    WatchCompanion(f);
    CompanionTooClose(f);
    WallContact(f);
    SideObstacle(f);
    IdleTurn(f);
    Turn(f);
    FinalPlacement(f);
}
}  // namespace cam::freecam
