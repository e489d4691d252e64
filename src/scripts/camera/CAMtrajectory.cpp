// Camera trajectory geometry. The trajectory is one number, mf_TrajPos: the
// camera stands at horizontal distance 8 + mf_TrajPos from the point it
// follows, raised by the Z shift, a curve that rises by 3 over the range plus
// a term that grows steeply toward its far end. The current zone gives the
// range and curve (type 0); in combat the Camera's copies of the zone's
// combat values do (type 1).

#include "scripts/camera/CAMcommon.h"
#include "scripts/camera/CAMinternal.h"
#include "scripts/camera/CAMprocs.h"

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFraycast.h"
#include "engine/OBJects/OBJgameobject.h"
#include "scripts/hero/HeroProcs.h"

using namespace cam;

namespace
{
constexpr float kBaseDistance = 8.0f;
// Radians, in steps of an eighth of a turn. The order is a priority: PlacementTarget tries the
// entries from 0 up and keeps the first that is free. Entry 0 lies half a turn from entry 1, which
// is the heading itself.
constexpr float kDirectionAngles[8] = {3.141593f, 0.0f, 1.570796f, 4.712389f,
                                       3.926991f, 0.785398f, 2.356194f, 5.497787f};

// The range of mf_TrajPos runs from min to max. The offset off is added to the distance left
// before max, and e is the exponent of the steep term.
struct Curve
{
    float max, min, off, e;
};

/// The curve of the type; false when there is none (no zone, unknown type).
bool CurveOf(CameraVars& c, int32_t type, Curve* curve)
{
    // Combat reads the camera's own copies, so this type succeeds even with no current zone.
    if (type == 1)
    {
        *curve = {c.mf_CombatTrajMax, c.mf_CombatTrajMin, c.mf_CombatTrajOffset, c.mf_CombatTrajExponent};
        return true;
    }
    if (type != 0) return false;
    ZoneVars* z = ZoneOf(AI2C_RefToObject(c.mo_CurrentZone), "Camera_fnf_ComputeZShift");
    if (!z) return false;
    *curve = {z->mf_TrajMax, z->mf_TrajMin, z->mf_TrajOffset, z->mf_TrajExponent};
    return true;
}

}  // namespace

namespace cam
{
// The direction must be 0 to 7, as the table is read without a check.
float PlacementAngle(int32_t direction)
{
    return kDirectionAngles[direction];
}

// Gives the point at distance 8 + mf_TrajPos from f, on the side chosen by table angle t relative
// to heading a. With shift set, the height of the curve is added too.
MATH_tdst_Vector PlacementPoint(OBJ_tdst_GameObject* camera, CameraVars& c, const MATH_tdst_Vector& f, float a,
                                float t, int32_t type, bool shift)
{
    MATH_tdst_Vector v{0.0f, kBaseDistance + c.mf_TrajPos, 0.0f};
    // Turning about the down axis by t - a equals turning about the up axis by a - t, so the table
    // angle is mirrored with the sign of the heading. For t = 1.57, a heading of -0.5 turns by
    // 1.07 about the up axis and a heading of 0.5 by -1.07.
    if (a < 0.0f)
        v = AI_EvalFunc_MATHRotateVectorAroundAxis_C(&v, &kUp, t + a);
    else
    {
        const MATH_tdst_Vector down{0.0f, 0.0f, -1.0f};
        v = AI_EvalFunc_MATHRotateVectorAroundAxis_C(&v, &down, t - a);
    }
    MATH_tdst_Vector p;
    MATH_AddVector(&p, &f, &v);
    if (shift)
    {
        float s = 0.0f;
        Camera_fnf_ComputeZShift(camera, &s, 0.0f, type);
        p.z += s;
    }
    return p;
}

// A zero vector stays zero whatever the length, so callers need no test of their own before
// scaling.
MATH_tdst_Vector ScaledTo(const MATH_tdst_Vector& v, float length)
{
    MATH_tdst_Vector out;
    MATH_NormalizeVectorOrZero(&out, &v);
    MATH_ScaleEqualVector(&out, length);
    return out;
}

// In combat the offset is the camera's copied combat offset; otherwise Camera_fnv_GetTargetOffset
// replaces it with the zone's or the default one.
MATH_tdst_Vector FollowedPoint(OBJ_tdst_GameObject* camera, CameraVars& c, bool combat)
{
    MATH_tdst_Vector f, offset = c.mv_CombatTargetOffset;
    Camera_fnv_GetActorPosition(camera, &f, c.mo_TrackedActor);
    if (!combat) Camera_fnv_GetTargetOffset(camera, &offset, &c.mv_DefaultTargetOffset);
    MATH_AddVector(&f, &f, &offset);
    return f;
}

OBJ_tdst_GameObject* CastFromHero(OBJ_tdst_GameObject* camera, const MATH_tdst_Vector& from,
                                  const MATH_tdst_Vector& d, int32_t flags)
{
    const float lead = HeroSubState(KeyObject(kHeroKey)) == 1091 ? 1.0f : 0.1f;
    // The start moves forward by the lead and the ray is shortened by the same amount, so the end
    // stays at from + d. With a length of 8 and a lead of 0.1, the ray starts 0.1 along and is 7.9
    // long.
    MATH_tdst_Vector start = ScaledTo(d, lead), ray = ScaledTo(d, MATH_f_NormVector(&d) - lead);
    MATH_AddVector(&start, &from, &start);
    OBJ_tdst_GameObject* hit = nullptr;
    Camera_fnb_CastObstacleRay(camera, &hit, &start, &ray, -1, 0, 0, flags);
    return hit;
}

// Each axis is tested alone, so a stick at (0.25, 0.25) does not count although its length is
// about 0.35.
bool StickDeflected(const MATH_tdst_Vector& v)
{
    return !AI_EvalFunc_MATHNearlyEqual_C(std::fabs(v.x), 0.0f, 0.3f) ||
           !AI_EvalFunc_MATHNearlyEqual_C(std::fabs(v.y), 0.0f, 0.3f);
}

// Combat is recognised by the behaviour running in slot 2, not by the zone's settings or a flag.
bool InCombat()
{
    return SlotRuns(2, kCombatKey);
}

// A null hit clears all three fields, so no data from an earlier ray remains.
void RecordLastHit(CameraVars& c, OBJ_tdst_GameObject* hit)
{
    c.mi_LastRayCobByte = hit ? AI_EvalFunc_COLGetFirstCobByte_C(hit) : 0;
    c.mi_LastRayMaterial = hit ? AI_EvalFunc_COLGetReportMaterialFilter_C(hit, 0xffff) : 0;
    c.mo_LastRayHit = hit ? AI_ObjectToValue(hit) : 0;
}
}  // namespace cam

void Camera_fnf_GetUnscaledFrameTime(OBJ_tdst_GameObject* camera, float* out)
{
    *out = 0.0f;
    if (CameraTarget t{camera, "Camera_fnf_GetUnscaledFrameTime"}) *out = UnscaledFrameTime();
}

void Camera_fnv_GetActorPosition(OBJ_tdst_GameObject* camera, MATH_tdst_Vector* out, uint32_t actorRef)
{
    *out = {0.0f, 0.0f, 0.0f};
    CameraTarget t{camera, "Camera_fnv_GetActorPosition"};
    OBJ_tdst_GameObject* actor = AI2C_RefToObject(actorRef);
    if (!t || !actor) return;
    AI_tdst_Instance* instance = AI_InstanceOfObject(actor);
    AI_tdst_Model* heroModel = KeyModel(kHeroModelKey);
    // An actor of the hero's model gets the position kept in mv_HeroPosition, not its object's own
    // position. Code that compares the two points must allow for a difference.
    if (instance && heroModel && instance->pst_Model == heroModel)
        *out = t.C().mv_HeroPosition;
    else
        *out = PosOf(actor);
}

void Camera_fnv_GetHeroFocusPoint(OBJ_tdst_GameObject* camera, MATH_tdst_Vector* out)
{
    *out = {0.0f, 0.0f, 0.0f};
    CameraTarget t{camera, "Camera_fnv_GetHeroFocusPoint"};
    OBJ_tdst_GameObject* hero = KeyObject(kHeroKey);
    if (!t || !hero) return;
    if (t.C().mb_UseHeroFocusPoint != 0)
        Kaelor_fnv_GetFocusPoint(hero, out);
    else
        *out = PosOf(hero);
}

void Camera_fnv_GetTargetOffset(OBJ_tdst_GameObject* camera, MATH_tdst_Vector* out, const MATH_tdst_Vector* fallback)
{
    *out = *fallback;
    CameraTarget t{camera, "Camera_fnv_GetTargetOffset"};
    // Outside mode 1, or without a zone, the caller's fallback stands.
    if (!t || t.C().mi_CurrentMode != 1) return;
    ZoneVars* z = ZoneOf(AI2C_RefToObject(t.C().mo_CurrentZone), "Camera_fnv_GetTargetOffset");
    if (!z) return;
    *out = z->mv_TargetOffset;
    // The minimum height needs the zone's flag and hero state 7, and is skipped while the
    // follow-zone behaviour runs in slot 2.
    if (z->mb_HangMinHeight == 0 || SlotRuns(2, kFollowZoneKey) || HeroState(KeyObject(kHeroKey)) != 7) return;
    const int32_t action = t.C().mi_HeroAction;
    // An offset height of 2.0 is raised to 2.75 for action 150, but left alone for action 157,
    // whose minimum is 1.75.
    const float least = InRange(action, 149, 177) && action != 157 ? 2.75f : 1.75f;
    if (out->z < least) out->z = least;
}

void Camera_fnf_ComputeZShift(OBJ_tdst_GameObject* camera, float* out, float, int32_t type)
{
    *out = 0.0f;
    CameraTarget t{camera, "Camera_fnf_ComputeZShift"};
    Curve k;
    if (!t || !CurveOf(t.C(), type, &k)) return;
    const float h = t.C().mf_TrajPos;
    // Both ends of the range and everything outside it give 0. At min this agrees with the
    // formula, since a equals b there and the two powers cancel.
    if (h <= k.min || h >= k.max) return;
    const float a = k.max - h + k.off, r = k.max - k.min, b = r + k.off;
    // Keeps the divisions and the bases of the powers positive; an empty or reversed range ends
    // here with 0.
    if (a <= 0.0f || b <= 0.0f || r <= 0.0f) return;
    // With a range of -4 to 4, offset 0.2 and exponent 1.5, a position of 0 gives 1.5 + 0.116 -
    // 0.043, about 1.57. At 3.9 the linear part is 2.96, but the steep term brings the total to
    // about 9.0.
    const float s = 3.0f * (h - k.min) / r + AI_EvalFunc_MATHPow_C(1.0f / a, k.e) - AI_EvalFunc_MATHPow_C(1.0f / b, k.e);
    // A curve too steep for a float (a huge exponent, a NaN setting) gives 0.
    *out = std::isfinite(s) ? s : 0.0f;
}

void Camera_fnb_ClampTrajPos(OBJ_tdst_GameObject* camera, int32_t* out, float min, float max)
{
    *out = 0;
    CameraTarget t{camera, "Camera_fnb_ClampTrajPos"};
    if (!t) return;
    CameraVars& c = t.C();
    if (c.mf_TrajPos > max) c.mf_TrajPos = max;
    // The upper limit applies in every case, the lower one only for an instant or forced
    // placement. The result 1 reports that such a placement was under way, not that the value
    // changed.
    if (c.mb_InstantPlacement == 0 && c.mb_ForcePlace == 0) return;
    if (c.mf_TrajPos < min) c.mf_TrajPos = min;
    *out = 1;
}

void Camera_fnv_ComputeIdealPosition(OBJ_tdst_GameObject* camera, MATH_tdst_Vector* out)
{
    *out = {0.0f, 0.0f, 0.0f};
    CameraTarget t{camera, "Camera_fnv_ComputeIdealPosition"};
    if (!t) return;
    CameraVars& c = t.C();
    const bool combat = InCombat();
    const MATH_tdst_Vector f = FollowedPoint(camera, c, combat);
    MATH_tdst_Vector d;
    MATH_SubVector(&d, &c.mv_DesiredPosition, &f);
    // Only the bearing and the height of the desired position are used; the horizontal distance
    // comes from mf_TrajPos. The absolute value keeps the camera on its side: a position of -10
    // gives a distance of 2, not a flip through the followed point.
    MATH_tdst_Vector h = ScaledTo({d.x, d.y, 0.0f}, std::fabs(kBaseDistance + c.mf_TrajPos));
    h.z = d.z;
    h = AI_EvalFunc_MATHRotateVectorAroundAxis_C(&h, &kUp, -c.mf_OrbitAngle);
    float s = 0.0f;
    Camera_fnf_ComputeZShift(camera, &s, 0.0f, combat ? 1 : 0);
    MATH_AddVector(out, &f, &h);
    out->z += s;
}

void Camera_fnb_TryPlacementDirection(OBJ_tdst_GameObject* camera, int32_t* out, int32_t direction, int32_t type,
                                      int32_t apply)
{
    *out = 0;
    CameraTarget t{camera, "Camera_fnb_TryPlacementDirection"};
    if (!t || direction < 0 || direction > 7) return;
    CameraVars& c = t.C();
    float min = c.mf_CombatTrajMin;
    if (type != 1)
    {
        ZoneVars* z = ZoneOf(AI2C_RefToObject(c.mo_CurrentZone), "Camera_fnb_TryPlacementDirection");
        if (!z) return;
        min = z->mf_TrajMin;
    }
    const MATH_tdst_Vector f = FollowedPoint(camera, c, type == 1);
    // Must precede PlacementPoint, which reads mf_TrajPos. Combat starts from its minimum each
    // time, while a zone only raises a position below it. The write stays even if the direction is
    // then refused.
    if (apply && (type == 1 || c.mf_TrajPos < min)) c.mf_TrajPos = min;

    const MATH_tdst_Vector ahead{0.0f, 8.0f, 0.0f}, sight = SightOf(KeyObject(kHeroKey));
    const float a = AI_EvalFunc_MATHSignedAngle_C(&ahead, &sight, &kUp);
    const float angle = kDirectionAngles[direction];
    MATH_tdst_Vector p = PlacementPoint(camera, c, f, a, angle, type, true), d;
    MATH_SubVector(&d, &p, &f);
    OBJ_tdst_GameObject* hit = CastFromHero(camera, f, d, 0);
    RecordLastHit(c, hit);
    if (hit)
    {
        MATH_tdst_Vector point;
        AI_EvalFunc_COLGetRayHitPoint_C(camera, &point);
        MATH_tdst_Vector flat{point.x - f.x, point.y - f.y, 0.0f};
        const float dist = MATH_f_NormVector(&flat);
        // A blocked direction is still accepted if enough room is left before the hit. With min -4
        // and radius 0.5 the hit must lie beyond 4.5. A hit at 6 sets mf_TrajPos to -2.5, which
        // puts the camera at 5.5, one radius short of the obstacle.
        if (dist <= kBaseDistance + min + c.mf_CurrentCollisionRadius) return;
        if (apply) c.mf_TrajPos = dist - c.mf_CurrentCollisionRadius - kBaseDistance;
    }
    // The ray tests the point at its shifted height, but the stored position
    // carries no shift: every user of it (the ideal position, the transition's
    // target, the free and combat cameras' points) adds the trajectory's
    // height shift itself, so a shifted store would count it twice.
    if (apply) c.mv_DesiredPosition = PlacementPoint(camera, c, f, a, angle, type, false);
    *out = 1;
}

// Grows the collision sphere with the height shift. With limits 0 and 4 and radii 0.2 and 0.6, a
// shift of 1 gives 0.3. Below the low limit the default radius is restored, above the high one the
// far radius holds.
void Camera_fnf_UpdateCollisionRadius(OBJ_tdst_GameObject* camera, float* out, float shift)
{
    *out = 0.0f;
    CameraTarget t{camera, "Camera_fnf_UpdateCollisionRadius"};
    if (!t) return;
    CameraVars& c = t.C();
    const float lo = c.mf_RadiusLowShift, hi = c.mf_RadiusHighShift;
    if (shift < lo)
        Camera_fnv_SetCollisionRadiusDefault(camera);
    else
    {
        // A range of no length gives the far radius.
        const float r = shift > hi || hi == lo
                            ? c.mf_CollisionRadiusFar
                            : AI_EvalFunc_MATHLerp_C(c.mf_CollisionRadius, c.mf_CollisionRadiusFar, (shift - lo) / (hi - lo));
        // The stored radius and the size of collision zone 0 change together, since
        // TryPlacementDirection keeps its distance from obstacles by the stored value.
        c.mf_CurrentCollisionRadius = r;
        const MATH_tdst_Vector size{r, r, r};
        AI_EvalFunc_COLSetZoneSize_C(camera, 0, &size);
    }
    *out = c.mf_CurrentCollisionRadius;
}

void Camera_fnv_SetCollisionRadiusDefault(OBJ_tdst_GameObject* camera)
{
    CameraTarget t{camera, "Camera_fnv_SetCollisionRadiusDefault"};
    if (!t) return;
    const float r = t.C().mf_CollisionRadius;
    t.C().mf_CurrentCollisionRadius = r;
    const MATH_tdst_Vector size{r, r, r};
    AI_EvalFunc_COLSetZoneSize_C(camera, 0, &size);
}

void Camera_fnv_DrawTrajectory(OBJ_tdst_GameObject*) {}
