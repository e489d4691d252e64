// The reference follow behaviour (zones of type 3): the camera stands on
// the far side of the hero as seen from the zone's reference object, 5 to
// 15 m from the reference, and closes in on that point axis by axis with a
// speed that accelerates, brakes near the point and decays once within
// tolerance.

#include "scripts/camera/CAMcommon.h"
#include "scripts/camera/CAMinternal.h"
#include "scripts/camera/CAMprocs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"

using namespace cam;

namespace
{
constexpr float kNearest = 5.0f, kFarthest = 15.0f, kBehind = 0.5f;
constexpr float kTolerance[3] = {0.001f, 0.01f, 0.001f};
constexpr float kDecay[3] = {0.8f, 0.5f, 0.5f};

float& Axis(MATH_tdst_Vector& v, int a)
{
    return a == 0 ? v.x : a == 1 ? v.y : v.z;
}

float Axis(const MATH_tdst_Vector& v, int a)
{
    return a == 0 ? v.x : a == 1 ? v.y : v.z;
}

/// Step 4: the point behind the hero seen from the reference, at a clamped
/// distance. A hero right above the reference gives no direction: the
/// camera then stands behind the reference along its own sight.
MATH_tdst_Vector Point(OBJ_tdst_GameObject* zone, const MATH_tdst_Vector& hero)
{
    uint32_t ref = 0;
    CAM_Zone_fno_GetReference(zone, &ref);
    OBJ_tdst_GameObject* reference = AI2C_RefToObject(ref);
    const MATH_tdst_Vector r = PosOf(reference);
    MATH_tdst_Vector u{hero.x - r.x, hero.y - r.y, 0.0f};
    const float across = std::sqrt(u.x * u.x + u.y * u.y);
    if (across > 0.0f)
        u = {u.x / across, u.y / across, 0.0f};
    else
    {
        const MATH_tdst_Vector s = SightOf(reference);
        u = ScaledTo({s.x, s.y, 0.0f}, 1.0f);
    }
    const float f = std::clamp(across + kBehind, kNearest, kFarthest);
    MATH_tdst_Vector aim{0.0f, 0.0f, 0.0f};
    CAM_Zone_fnv_GetAimOffset(zone, &aim);
    const MATH_tdst_Vector p{r.x + f * u.x + aim.x, r.y + f * u.y + aim.y, hero.z + aim.z};
    MATH_tdst_Vector out = p;
    CAM_Zone_fnv_ClampToBox(zone, &out, &p);
    return out;
}

/// Step 6: one frame of the axis-by-axis approach; the point reached.
MATH_tdst_Vector Approach(CameraVars& c, OBJ_tdst_GameObject* zone, const MATH_tdst_Vector& at,
                          const MATH_tdst_Vector& p)
{
    const bool moved = std::fabs(p.x - c.mv_LastCameraPosition.x) > 0.001f ||
                       std::fabs(p.y - c.mv_LastCameraPosition.y) > 0.001f ||
                       std::fabs(p.z - c.mv_LastCameraPosition.z) > 0.001f;
    const FollowSpeeds s = ChooseFollowSpeeds(c, zone, moved);
    const float dt = UnscaledFrameTime(), k = s.accel * dt, brake = 5.0f * k;
    MATH_tdst_Vector step{0.0f, 0.0f, 0.0f};
    for (int a = 0; a < 3; ++a)
    {
        const float d = std::fabs(Axis(at, a) - Axis(p, a));
        if (d <= 0.0f) continue;
        float& v = Axis(c.mv_AxisSpeed, a);
        if (2.0f * (brake + v) < d)
            v = std::clamp(v + k, 0.0f, 0.2f * d);
        else if (d < v - brake)
        {
            if (brake < v - d) v -= 0.5f * k;
        }
        else if (v != 0.0f)
            v = std::fabs(v) < kTolerance[a] ? 0.0f : v * kDecay[a];
        v = std::clamp(v, 0.0f, dt * Axis(s.limits, a));
        Axis(step, a) = Axis(at, a) > Axis(p, a) ? -v : v;
    }
    const MATH_tdst_Vector d{std::fabs(at.x - p.x), std::fabs(at.y - p.y), std::fabs(at.z - p.z)};
    const int widest = d.x >= d.y && d.x >= d.z ? 0 : d.y >= d.z ? 1 : 2;
    const float t = Axis(d, widest) != 0.0f ? std::fabs(Axis(step, widest) / Axis(d, widest)) : 1.0f;
    if (dt > 0.0f)
    {
        // mf_TransitionSpeed and the two words after it hold the speed per second.
        const float perSecond[2] = {c.mv_AxisSpeed.y / dt, c.mv_AxisSpeed.z / dt};
        c.mf_TransitionSpeed = c.mv_AxisSpeed.x / dt;
        std::memcpy(c.pad_1032, perSecond, sizeof perSecond);
    }
    c.mv_SettledPosition = at;
    return {at.x + (p.x - at.x) * t, at.y + (p.y - at.y) * t, at.z + (p.z - at.z) * t};
}

/// Step 9: the point to look at.
MATH_tdst_Vector LookPoint(CameraVars& c, OBJ_tdst_GameObject* zone, const MATH_tdst_Vector& at,
                           const MATH_tdst_Vector& hero, const MATH_tdst_Vector& offset)
{
    const MATH_tdst_Vector look = LookOffset(c, zone, [&] {
        MATH_tdst_Vector o{0.0f, 0.0f, 0.0f};
        CAM_Zone_fnv_GetAimOffset(zone, &o);
        return o;
    }());
    int32_t atHero = 0;
    CAM_Zone_fnb_LooksAtHero(zone, &atHero);
    if (!atHero)
    {
        MATH_tdst_Vector point{1.0f, 1.0f, 1.0f};
        CAM_Zone_fnv_GetLookAtPoint(zone, &point);
        return {point.x + look.x, point.y + look.y, point.z + look.z};
    }
    const MATH_tdst_Vector blended = BlendTargetOffset(c, zone, offset);
    const MATH_tdst_Vector q{blended.x + hero.x + look.x, blended.y + hero.y + look.y, blended.z + hero.z + look.z};
    const MATH_tdst_Vector d{q.x - at.x, q.y - at.y, q.z - at.z};
    // A point this close gives no direction to turn to: the sight stays.
    if (std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) <= 0.01f) return at;
    float fraction = 0.0f;
    CAM_Zone_fnf_GetLookFraction(zone, &fraction, c.mf_DefaultSightBlendRate);
    return {at.x + d.x * fraction, at.y + d.y * fraction, at.z + d.z * fraction};
}
}  // namespace

int Camera_bhv_FollowFromReference()
{
    OBJ_tdst_GameObject* camera = AI_gpst_CurrentGameObject;
    CameraTarget t{camera, "Camera_bhv_FollowFromReference"};
    if (!t) return AI_Cl_CompiledDone;
    Camera_fnv_ApplyMode(camera, 2);
    int32_t requested = 0;
    Camera_fnb_HasZoneRequest(camera, &requested);
    if (requested == 1) BindSlot(3, kZoneChangeKey);
    CameraVars& c = t.C();
    OBJ_tdst_GameObject* zone = AI2C_RefToObject(c.mo_CurrentZone);
    if (!zone || !AI2C_RefToObject(c.mo_TrackedActor)) return AI_Cl_CompiledDone;
    Camera_fnv_UpdateFocale(camera);
    MATH_tdst_Vector offset, hero;
    Camera_fnv_GetTargetOffset(camera, &offset, &c.mv_DefaultTargetOffset);
    NoteTargetOffset(c, offset, c.mo_PreviousZone == 0);
    Camera_fnv_GetActorPosition(camera, &hero, c.mo_TrackedActor);
    const MATH_tdst_Vector p = Point(zone, hero), at = PosOf(camera);
    MATH_tdst_Vector to = p;
    if (c.mb_InstantPlacement != 0)
    {
        c.mv_SettledPosition = p;
        c.mv_AxisSpeed = {0.0f, 0.0f, 0.0f};
    }
    else if (!(p.x == at.x && p.y == at.y && p.z == at.z))
        to = Approach(c, zone, at, p);
    AI_EvalFunc_OBJSetPos_C(camera, &to);
    const MATH_tdst_Vector look = LookPoint(c, zone, to, hero, offset);
    const MATH_tdst_Vector d{look.x - to.x, look.y - to.y, look.z - to.z};
    // A look point on the camera gives no direction: the sight stays.
    if (d.x != 0.0f || d.y != 0.0f || d.z != 0.0f)
    {
        c.mv_Sight = ScaledTo(d, 1.0f);
        const MATH_tdst_Vector up{0.0f, 0.0f, 2.0f};
        AI_EvalFunc_OBJSetSightUp_C(camera, &c.mv_Sight, &up);
    }
    Camera_fnv_ApplyMode(camera, 2);
    if (c.mb_InstantPlacement == 1) c.mb_InstantPlacement = 0;
    c.mv_LastCameraPosition = PosOf(camera);
    return AI_Cl_CompiledDone;
}
