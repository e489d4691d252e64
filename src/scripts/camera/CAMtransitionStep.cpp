// The transition step: one frame of the camera's move from the start pose
// the transition behaviour recorded to its target pose. The progress grows
// by the unscaled frame time (slow motion does not slow a transition), the
// targets that follow the hero are computed again, and position, sight, up
// vector and focale are blended by the progress. A blocked way ends the
// move at once on the target. Also the target helpers of the first frame
// (look target, nearest and fixed-angle placement, head focale).

#include "scripts/camera/CAMtransition.h"

#include "scripts/camera/CAMinternal.h"
#include "scripts/camera/CAMprocs.h"

#include "ai/AIhandles.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFraycast.h"
#include "ai/functions/AIFview.h"
#include "scripts/hero/HeroVars.h"

using namespace cam;

namespace
{
// Radians, about 26 degrees, used twice: as the width of the band around straight opposition and
// as the turn that leads out of it.
constexpr float kOpposite = 0.45f;
constexpr float kPi = 3.141593f;

MATH_tdst_Vector Lerp(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b, float t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

float ZShift(OBJ_tdst_GameObject* camera)
{
    float s = 0.0f;
    Camera_fnf_ComputeZShift(camera, &s, 0.0f, 0);
    return s;
}

float HorizontalDistance(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    const MATH_tdst_Vector d{a.x - b.x, a.y - b.y, 0.0f};
    return MATH_f_NormVector(&d);
}

// A NaN or an infinity in one component carries into the sum, so one test covers all three; plus
// and minus infinity together add up to NaN and are refused too.
bool Finite(const MATH_tdst_Vector& v)
{
    return std::isfinite(v.x + v.y + v.z);
}

/// Step 2: the targets that follow the hero.
void RefreshTarget(OBJ_tdst_GameObject* camera, CameraVars& c)
{
    OBJ_tdst_GameObject* zone = AI2C_RefToObject(c.mo_CurrentZone);
    ZoneVars* z = ZoneOf(zone, "Camera_fnb_StepTransition");
    const int32_t kind = c.mi_HandOffReason;
    if ((kind == 0 || kind == 4) && z && z->mb_TightFollow != 0)
    {
        int32_t placed = 0;
        Camera_fnb_SetupLookTarget(camera, &placed);
    }
    else if ((kind == 3 || kind == 16) && z && z->mi_ZoneType == 4)
    {
        const float move = FloatOf(KeyObject(kHeroKey), hero::mf_MoveAmount.offset);
        // A standing hero in a zone without tight follow keeps the target of the earlier frames;
        // no new placement is probed.
        if (move == 0.0f && z->mb_TightFollow == 0) return;
        int32_t ok = 0;
        Camera_fnb_TryPlacementDirection(camera, &ok, c.mi_PlaceDirection, 0, 1);
        c.mv_TurnTarget = c.mv_DesiredPosition;
        c.mv_TurnTarget.z += ZShift(camera);
    }
    else if (kind == 2 && z)
    {
        OrbitPlacement(camera, c, *z, false);
        const MATH_tdst_Vector base = TransitionBase(camera, c);
        MATH_tdst_Vector d;
        MATH_SubVector(&d, &c.mv_TurnTarget, &base);
        OBJ_tdst_GameObject* hit = nullptr;
        Camera_fnb_CastObstacleRay(camera, &hit, &base, &d, -1, 0, 0, kRayFilter);
        RecordLastHit(c, hit);
        // An obstacle between the followed point and the target picks another direction. When all
        // eight are refused the index becomes 8 and mv_TurnTarget stays at the orbit placement
        // computed above.
        if (hit) c.mi_PlaceDirection = FirstFreeDirection(camera, c);
    }
    else if (kind == 8)
        c.mv_TurnTarget.z = TransitionBase(camera, c).z;
}

/// Step 6: the sight of the frame (not normalised yet).
MATH_tdst_Vector FrameSight(CameraVars& c, const MATH_tdst_Vector& at)
{
    OBJ_tdst_GameObject* zone = AI2C_RefToObject(c.mo_CurrentZone);
    ZoneVars* z = ZoneOf(zone, "Camera_fnb_StepTransition");
    const int32_t kind = c.mi_HandOffReason;
    const float t = c.mf_TransitionProgress;
    if ((kind == 2 || kind == 3 || kind == 8 || kind == 14) && z && z->mi_ZoneType == 4)
    {
        c.mv_TargetSight = AimSight(c, zone, at, -1.0f);
        // Kinds 8 and 14 look straight at the aim point from the first frame on; kinds 2 and 3
        // blend towards a sight that is computed anew from the position just reached.
        if (kind == 8 || kind == 14) return c.mv_TargetSight;
        return Lerp(c.mv_StartSight, c.mv_TargetSight, t);
    }
    if (kind == 9)
    {
        const MATH_tdst_Vector eye = HeroRaised(c, 0.75f);
        MATH_tdst_Vector d;
        MATH_SubVector(&d, &eye, &at);
        // The turn grows with the progress: an mv_AutoTurn.z of 90 degrees is 0.79 rad at progress
        // 0.5 and 1.57 rad at the end.
        d = AI_EvalFunc_MATHRotateVectorAroundAxis_C(&d, &kUp, c.mv_AutoTurn.z * 0.017453f * t);
        c.mv_TargetSight = AI_EvalFunc_MATHNormalizeVector_C(&d);
        return d;
    }
    return Lerp(c.mv_StartSight, c.mv_TargetSight, t);
}

/// Steps 7 and 8: orientation and up vector.
void OrientFrame(OBJ_tdst_GameObject* camera, CameraVars& c, const MATH_tdst_Vector& raw)
{
    const MATH_tdst_Vector sight = AI_EvalFunc_MATHNormalizeVector_C(&raw);
    MATH_tdst_Vector up = kUp;
    if (c.mi_HandOffReason == 10 || c.mi_HandOffReason == 11)
        up = MATH_b_NulVectorWithEpsilon(&c.mv_EndUp, 0.0f) ? kUp
                                                            : Lerp(c.mv_StartUp, c.mv_EndUp, c.mf_TransitionProgress);
    // A null or non-finite sight gives no usable orientation, so the camera keeps the one it has
    // and mv_Sight stays too.
    if (MATH_b_NulVectorWithEpsilon(&sight, 0.0f) || !Finite(sight)) return;
    // The sight goes in with the plain vertical first, because the local-to-world turn of the up
    // vector below works in the camera's axes and needs them to be this frame's.
    AI_EvalFunc_OBJSetSightUp_C(camera, &sight, &kUp);
    c.mv_Sight = sight;
    if (c.mb_UpInCameraFrame != 0) up = AI_EvalFunc_MATHLocalToWorldVector_C(camera, &up);
    if (!MATH_b_NulVectorWithEpsilon(&up, 0.0f) && Finite(up)) AI_EvalFunc_OBJSetUp_C(camera, &up);
}

/// Step 5: the hero hidden near the first-person view, shown away from it.
void HeroVisibility(OBJ_tdst_GameObject* camera, CameraVars& c, const MATH_tdst_Vector& at)
{
    const MATH_tdst_Vector head = HeroRaised(c, 1.5f);
    // The late test settles the state in the last tenth of the move: at progress 0.95 a hero still
    // far from the camera is hidden for kinds 0 and 4, and one still near is shown for kinds 1 and
    // 3.
    const bool near = MATH_f_Distance(&at, &head) < 0.75f, late = c.mf_TransitionProgress > 0.9f;
    const int32_t kind = c.mi_HandOffReason;
    if ((kind == 0 || kind == 4) && (near || late)) Camera_fnv_ShowHero(camera, 0);
    if ((kind == 1 || kind == 3) && (!near || late)) Camera_fnv_ShowHero(camera, 1);
}
}  // namespace

namespace cam
{
MATH_tdst_Vector HeroRaised(const CameraVars& c, float height)
{
    MATH_tdst_Vector p = c.mv_HeroPosition;
    p.z += height;
    return p;
}

MATH_tdst_Vector TransitionBase(OBJ_tdst_GameObject* camera, CameraVars& c)
{
    return FollowedPoint(camera, c, false);
}

void OrbitPlacement(OBJ_tdst_GameObject* camera, CameraVars& c, ZoneVars& z, bool firstFrame)
{
    const MATH_tdst_Vector base = TransitionBase(camera, c);
    if (z.mf_UseDefaultPlacement != 0.0f)
    {
        c.mf_TrajPos = z.mf_DefaultTrajPos;
        int32_t clamped = 0;
        Camera_fnb_ClampTrajPos(camera, &clamped, z.mf_TrajMin, z.mf_TrajMax - 0.2f);
    }
    else
        c.mf_TrajPos = (z.mf_TrajMin + z.mf_TrajMax) / 2.0f;
    // Eight units plus mf_TrajPos is the distance to the followed point: limits of 2 and 6 give
    // mf_TrajPos 4 and an offset 12 long.
    MATH_tdst_Vector offset{0.0f, 8.0f + c.mf_TrajPos, 0.0f};
    const bool angled = z.mf_DefaultAngle > 0.0f;
    if (angled)
    {
        const MATH_tdst_Vector x{1.0f, 0.0f, 0.0f};
        OBJ_tdst_GameObject* zone = AI2C_RefToObject(c.mo_CurrentZone);
        MATH_tdst_Vector axis = AI_EvalFunc_MATHLocalToWorldVector_C(zone, &x);
        axis = AI_EvalFunc_MATHRotateVectorAroundAxis_C(&axis, &kUp, z.mf_DefaultAngle * 0.017453f);
        offset = ScaledTo(axis, MATH_f_NormVector(&offset));
    }
    MATH_AddVector(&c.mv_DesiredPosition, &base, &offset);
    if (firstFrame) c.mf_Distance = HorizontalDistance(c.mv_DesiredPosition, base);
    if (!angled)
    {
        // Without a zone angle the camera keeps the side it is on: the world Y offset above only
        // supplied the length, and the horizontal part is replaced by the direction from the
        // followed point to the camera. The height stays as placed.
        const MATH_tdst_Vector at = PosOf(camera);
        const MATH_tdst_Vector flat = ScaledTo({at.x - base.x, at.y - base.y, 0.0f}, c.mf_Distance);
        c.mv_DesiredPosition.x = base.x + flat.x;
        c.mv_DesiredPosition.y = base.y + flat.y;
    }
    c.mv_TurnTarget = c.mv_DesiredPosition;
    CAM_Zone_fnf_GetFocale(AI2C_RefToObject(c.mo_CurrentZone), &c.mf_TargetFocal);
    c.mv_TurnTarget.z += ZShift(camera);
}

int32_t FirstFreeDirection(OBJ_tdst_GameObject* camera, CameraVars& c)
{
    for (int32_t d = 0; d < 8; ++d)
    {
        int32_t ok = 0;
        Camera_fnb_TryPlacementDirection(camera, &ok, d, 0, 1);
        if (!ok) continue;
        c.mv_TurnTarget = c.mv_DesiredPosition;
        c.mv_TurnTarget.z += ZShift(camera);
        return d;
    }
    return 8;
}

MATH_tdst_Vector AimSight(CameraVars& c, OBJ_tdst_GameObject* zone, const MATH_tdst_Vector& from,
                          float liftPosition)
{
    MATH_tdst_Vector o, aim, d;
    CAM_Zone_fnv_GetAimOffset(zone, &o);
    o = LookOffset(c, zone, o);
    MATH_AddVector(&aim, &c.mv_HeroPosition, &o);
    MATH_SubVector(&d, &aim, &from);
    float lift = 0.0f;
    CAM_Zone_fnf_GetAimLift(zone, &lift, liftPosition, 1);
    // Added before the vector is normalised, so the same lift tilts a near sight more than a far
    // one: 1 unit at a horizontal distance of 10 raises a level sight by about 5.7 degrees.
    d.z += lift;
    return AI_EvalFunc_MATHNormalizeVector_C(&d);
}

void TurnOppositeStart(CameraVars& c)
{
    const float a = AI_EvalFunc_MATHSignedAngle_C(&c.mv_StartSight, &c.mv_TargetSight, &kUp);
    // Two exactly opposite unit sights cancel out at progress 0.5 and leave nothing to normalise.
    // An angle beyond 2.69 rad, for example 3.0, therefore turns the start sight first.
    if (std::fabs(a) > kPi - kOpposite)
        c.mv_StartSight = AI_EvalFunc_MATHRotateVectorAroundAxis_C(&c.mv_StartSight, &kUp, kOpposite);
}
}  // namespace cam

void Camera_fnb_StepTransition(OBJ_tdst_GameObject* camera, int32_t* out, float speed)
{
    *out = 0;
    CameraTarget t{camera, "Camera_fnb_StepTransition"};
    if (!t) return;
    CameraVars& c = t.C();
    // At speed 1 the progress grows by 2 per second, so the move takes half a second; speed 0.5
    // takes a full one.
    c.mf_TransitionProgress += 2.0f * UnscaledFrameTime() * speed;
    // The cap stores exactly 1.0f, as the blocked branch does, so the equality test behind the
    // answer holds.
    if (c.mf_TransitionProgress > 1.0f) c.mf_TransitionProgress = 1.0f;
    RefreshTarget(camera, c);
    if (c.mb_NoTransitionRayTest == 0 && c.mf_TransitionProgress < 1.0f)
    {
        const MATH_tdst_Vector at = PosOf(camera);
        MATH_tdst_Vector d;
        MATH_SubVector(&d, &c.mv_TurnTarget, &at);
        int32_t blocked = 0;
        Camera_fnb_TestObstacleRay(camera, &blocked, 13, &at, &d, -1, 0, 0, kRayFilter);
        if (blocked) c.mf_TransitionProgress = 1.0f;
    }
    const MATH_tdst_Vector at = Lerp(c.mv_StartPosition, c.mv_TurnTarget, c.mf_TransitionProgress);
    Camera_fnv_SetPosition(camera, &at);
    HeroVisibility(camera, c, at);
    OrientFrame(camera, c, FrameSight(c, at));
    AI_EvalFunc_VIEWSetFocale_C(0, c.mf_StartFocal + (c.mf_TargetFocal - c.mf_StartFocal) * c.mf_TransitionProgress);
    *out = c.mf_TransitionProgress == 1.0f ? 1 : 0;
}

void Camera_fnb_SetupLookTarget(OBJ_tdst_GameObject* camera, int32_t* out)
{
    *out = 0;
    CameraTarget t{camera, "Camera_fnb_SetupLookTarget"};
    if (!t) return;
    CameraVars& c = t.C();
    OBJ_tdst_GameObject* hero = KeyObject(kHeroKey);
    c.mv_TurnTarget = HeroRaised(c, 1.5f);
    c.mv_TargetSight = SightOf(hero);
    OBJ_tdst_GameObject* zone = AI2C_RefToObject(c.mo_CurrentZone);
    // Without a zone the answer stays 0, though mv_TurnTarget and mv_TargetSight have already been
    // written.
    if (!ZoneOf(zone, "Camera_fnb_SetupLookTarget")) return;
    CAM_Zone_fnf_GetFocale(zone, &c.mf_TargetFocal);
    MATH_tdst_Vector v = c.mv_TargetSight;
    const int32_t sub = HeroSubState(hero);
    if (sub == 1091 || sub == 1092 || sub == 1093)
        MATH_AddScaleVector(&c.mv_TurnTarget, &c.mv_TurnTarget, &v, sub == 1091 ? -0.5f : -0.25f);
    else
    {
        // The probe reaches 0.75 ahead of the head point; a hit moves the target the same 0.75
        // backwards, away from the obstacle.
        v = ScaledTo(v, 0.75f);
        OBJ_tdst_GameObject* hit = nullptr;
        Camera_fnb_CastObstacleRay(camera, &hit, &c.mv_TurnTarget, &v, -1, 0, 0, kRayFilter);
        if (hit)
        {
            MATH_SubVector(&c.mv_TurnTarget, &c.mv_TurnTarget, &v);
            RecordLastHit(c, hit);
        }
    }
    TurnOppositeStart(c);
    *out = 1;
}

void Camera_fnb_PlaceAtAngle(OBJ_tdst_GameObject* camera, int32_t* out, int32_t index, int32_t mode, int32_t store)
{
    *out = 0;
    CameraTarget t{camera, "Camera_fnb_PlaceAtAngle"};
    if (!t || index < 0 || index > 7) return;
    CameraVars& c = t.C();
    float d = c.mf_CombatTrajMin;
    if (mode == 0)
    {
        ZoneVars* z = ZoneOf(AI2C_RefToObject(c.mo_CurrentZone), "Camera_fnb_PlaceAtAngle");
        if (!z) return;
        d = z->mf_TrajMin;
    }
    const MATH_tdst_Vector base = FollowedPoint(camera, c, mode == 1);
    // Mode 0 can push mf_TrajPos outwards to the zone's minimum but does not pull a larger value
    // in; the other modes overwrite it.
    if (store && (mode != 0 || d > c.mf_TrajPos)) c.mf_TrajPos = d;
    const MATH_tdst_Vector ahead{0.0f, 8.0f, 0.0f}, sight = SightOf(KeyObject(kHeroKey));
    const float a = AI_EvalFunc_MATHSignedAngle_C(&ahead, &sight, &kUp);
    MATH_tdst_Vector p = PlacementPoint(camera, c, base, a, PlacementAngle(index), mode, true), ray;
    MATH_SubVector(&ray, &p, &base);
    // The cast comes first in the condition, so it runs for a mere query as well; the placement is
    // shortened only when storing.
    if (CastFromHero(camera, base, ray, 0) && store)
    {
        MATH_tdst_Vector hit;
        AI_EvalFunc_COLGetRayHitPoint_C(camera, &hit);
        // Inverts the 8 plus mf_TrajPos distance with the collision radius kept free: a hit 12
        // away and a radius of 0.5 give 3.5, and the point is then placed again from that.
        c.mf_TrajPos = HorizontalDistance(hit, base) - c.mf_CurrentCollisionRadius - 8.0f;
        p = PlacementPoint(camera, c, base, a, PlacementAngle(index), mode, false);
    }
    if (store) c.mv_DesiredPosition = p;
    *out = 1;
}

void Camera_fnv_ChooseNearestDirection(OBJ_tdst_GameObject* camera, int32_t* out)
{
    *out = 0;
    CameraTarget t{camera, "Camera_fnv_ChooseNearestDirection"};
    if (!t) return;
    CameraVars& c = t.C();
    const MATH_tdst_Vector at = PosOf(camera);
    int32_t best = -1;
    float nearest = 0.0f;
    for (int32_t d = 0; d < 8; ++d)
    {
        int32_t ok = 0;
        Camera_fnb_TryPlacementDirection(camera, &ok, d, 0, 1);
        const float dist = HorizontalDistance(c.mv_DesiredPosition, at);
        // The strict comparison keeps the lower direction on a tie.
        if (ok && (best < 0 || dist < nearest)) best = d, nearest = dist;
    }
    int32_t ok = 0;
    if (best >= 0)
    {
        // The loop leaves mv_DesiredPosition as the last probe set it, so the winner is placed
        // once more.
        Camera_fnb_TryPlacementDirection(camera, &ok, best, 0, 1);
        *out = best;
        return;
    }
    Camera_fnb_PlaceAtAngle(camera, &ok, 0, 0, 1);
}

void Camera_fnv_ComputeHeadFocal(OBJ_tdst_GameObject* camera)
{
    CameraTarget t{camera, "Camera_fnv_ComputeHeadFocal"};
    // -1 marks the value as not computed; any other value returns at once, so the search does not
    // run again until the mark is set.
    if (!t || t.C().mf_HeadFocal != -1.0f) return;
    CameraVars& c = t.C();
    const MATH_tdst_Vector sight = SightOf(camera), at = PosOf(camera), eye = HeroRaised(c, 1.45f),
                           top = HeroRaised(c, 1.85f);
    MATH_tdst_Vector d;
    MATH_SubVector(&d, &eye, &at);
    if (!MATH_b_NulVectorWithEpsilon(&d, 0.0f)) AI_EvalFunc_OBJSetSightUp_C(camera, &d, &kUp);
    // One step is added because the loop subtracts before it tests, so the saved focale itself is
    // the first one tried.
    float f = c.mf_SavedFocal + 0.05f;
    // A saved focale that is not finite (or absurdly large) is not searched.
    for (int32_t steps = 0; std::isfinite(f) && f >= 0.05f && steps < 1000; ++steps)
    {
        f -= 0.05f;
        AI_EvalFunc_VIEWSetFocale_C(0, f);
        MATH_tdst_Vector screen{0.0f, 0.0f, 0.0f};
        // Through the camera as just turned: the display's camera still
        // stands where the last frame left it.
        AI_VIEWPointToScreenFromCameraObject(0, &top, &screen);
        // Ends the search when the screen y of the point 1.85 above the hero falls to 0.05 or
        // less. The step added after the loop goes back to the value before: a stop at 0.80 stores
        // 0.85, the last focale that kept the point clear.
        if (screen.y <= 0.05f) break;
    }
    AI_EvalFunc_VIEWSetFocale_C(0, c.mf_SavedFocal);
    if (!MATH_b_NulVectorWithEpsilon(&sight, 0.0f)) AI_EvalFunc_OBJSetSightUp_C(camera, &sight, &kUp);
    c.mf_HeadFocal = f + 0.05f;
}

void Camera_fnv_GetAimOffset(OBJ_tdst_GameObject* camera, MATH_tdst_Vector* out)
{
    *out = {0.0f, 0.0f, 0.0f};
    CameraTarget t{camera, "Camera_fnv_GetAimOffset"};
    if (!t) return;
    CameraVars& c = t.C();
    *out = c.mv_DefaultAimOffset;
    OBJ_tdst_GameObject* zone = AI2C_RefToObject(c.mo_CurrentZone);
    if (!zone || !AI2C_RefToObject(c.mo_TrackedActor)) return;
    MATH_tdst_Vector o;
    CAM_Zone_fnv_GetAimPointOffset(zone, &o);
    // A null offset from the zone counts as unset and leaves the camera's default.
    if (!MATH_b_NulVectorWithEpsilon(&o, 0.0f)) *out = o;
}
