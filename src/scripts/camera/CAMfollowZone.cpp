// The zone follow behaviour (camera mode 1 in zones of types other than 3
// and 4): each frame the camera's point is the hero's position plus the
// zone's aim offset, tied to the zone's reference and box; the camera moves
// toward it with the zone's moving speeds for 5 s after a zone change while
// the hero moves and its still speeds otherwise, may orbit with the camera
// stick, and turns toward the hero or the zone's look-at point.

#include "scripts/camera/CAMcommon.h"
#include "scripts/camera/CAMinternal.h"
#include "scripts/camera/CAMprocs.h"

#include <algorithm>
#include <cmath>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "ai/functions/AIFview.h"

using namespace cam;

namespace
{
// Camera_bhv_FollowZone checks the zone, actor and manager, then hands a Follow to Run for the
// frame's work. Target yields the wanted point and Move the point reached; Run places the camera,
// lets the stick swing it and then turns it from where it ended up. The last position, the sight
// and the flags pass between frames in CameraVars. Run clears its flags last because the earlier
// steps read them.
constexpr int32_t kJumpSubState = 1042, kJumpTakeOffAction = 21;
constexpr float kDegrees = 0.017453f;

// Writes through c outlast the frame, since it refers to the camera's own variables. Run fills
// actor and offset before Target and LookAtHero use them.
struct Follow
{
    OBJ_tdst_GameObject* camera;
    CameraVars& c;
    OBJ_tdst_GameObject* zone;
    const ZoneVars& z;
    MATH_tdst_Vector actor;   ///< H
    MATH_tdst_Vector offset;  ///< O
};

bool Moved(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    return std::fabs(a.x - b.x) > 0.001f || std::fabs(a.y - b.y) > 0.001f || std::fabs(a.z - b.z) > 0.001f;
}

bool Same(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

MATH_tdst_Vector Add(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

/// Step 3: the stick flag and the transition after a zone change.
void NoteZoneChange(Follow& f)
{
    const MATH_tdst_Vector stick = CameraStick(f.c);
    if (f.c.mb_ZoneJustChanged == 0)
    {
        if (f.c.mb_StickMoved != 0 && !StickDeflected(stick)) f.c.mb_StickMoved = 0;
        return;
    }
    if (StickDeflected(stick)) f.c.mb_StickMoved = 1;
    if (f.c.mb_InstantPlacement == 0)
    {
        float start = 0.0f;
        CAM_Zone_fnf_GetTransitionStart(f.zone, &start);
        Camera_fnv_StartTransition(f.camera, start);
    }
    // Cleared so that Move does not start a second transition for the same zone change.
    f.c.mb_StartTransition = 0;
    f.c.mf_FollowHeight = 0.0f;
}

/// Step 6 and 7: the point the camera must stand on.
MATH_tdst_Vector Target(Follow& f)
{
    MATH_tdst_Vector aim{0.0f, 0.0f, 0.0f};
    CAM_Zone_fnv_GetAimOffset(f.zone, &aim);
    MATH_tdst_Vector g = Add(f.actor, aim);
    OBJ_tdst_GameObject* hero = KeyObject(kHeroKey);
    // In the jump sub-state, except during action 21, the target keeps the last height noted
    // outside it: 3 stays 3 while the hero rises to 4.2, unless the zone follows jumps. In the
    // frame of a zone change the height is taken anew.
    if (f.c.mb_ZoneJustChanged == 0 && HeroSubState(hero) == kJumpSubState && HeroAction(hero) != kJumpTakeOffAction)
    {
        if (f.z.mb_FollowJumps != 0) f.c.mf_FollowHeight = g.z;
        g.z = f.c.mf_FollowHeight;
        f.c.mb_StartTransition = 1;
    }
    else
        f.c.mf_FollowHeight = g.z;
    MATH_tdst_Vector tied = g;
    CAM_Zone_fnv_ConstrainToReference(f.zone, &tied, &g);
    // The box comes last, so it has the final word over the reference constraint.
    CAM_Zone_fnv_ClampToBox(f.zone, &g, &tied);
    return g;
}

/// Step 8: the point the camera reaches this frame.
MATH_tdst_Vector Move(Follow& f, const MATH_tdst_Vector& g)
{
    if (f.c.mb_InstantPlacement != 0)
    {
        f.c.mv_SettledPosition = g;
        f.c.mv_AxisSpeed = {0.0f, 0.0f, 0.0f};
        return g;
    }
    if (Same(g, f.c.mv_LastCameraPosition)) return g;
    // The result is dropped; the call counts for the limits it stores in mv_ZoneAxisSpeedLimits
    // and for closing the window. Moved compares the target with the last point reached, with a
    // tolerance of 0.001 per axis.
    ChooseFollowSpeeds(f.c, f.zone, Moved(g, f.c.mv_LastCameraPosition));
    if (f.c.mb_StartTransition != 0)
    {
        float start = 0.0f;
        CAM_Zone_fnf_GetTransitionStart(f.zone, &start);
        Camera_fnv_StartTransition(f.camera, start);
        f.c.mb_StartTransition = 0;
    }
    MATH_tdst_Vector reached = g;
    Camera_fnv_MoveTowards(f.camera, &reached, &g);
    f.c.mv_SettledPosition = PosOf(f.camera);
    return reached;
}

void Orient(Follow& f)
{
    // The unit vector goes to the object while mv_Sight keeps its own length, which blending can
    // leave below 1.
    MATH_tdst_Vector sight;
    MATH_NormalizeVectorOrZero(&sight, &f.c.mv_Sight);
    AI_EvalFunc_OBJSetSightUp_C(f.camera, &sight, &kUp);
}

/// Step 12: the sight follows the hero.
void LookAtHero(Follow& f, const MATH_tdst_Vector& look)
{
    const MATH_tdst_Vector offset = BlendTargetOffset(f.c, f.zone, f.offset);
    const MATH_tdst_Vector aim = Add(Add(f.actor, offset), look), at = PosOf(f.camera);
    if (!Same(aim, at))
    {
        const MATH_tdst_Vector d = ScaledTo({aim.x - at.x, aim.y - at.y, aim.z - at.z}, 1.0f);
        float rate = 0.0f;
        CAM_Zone_fnf_GetTurnRate(f.zone, &rate);
        // At a rate of 90 and a frame of 1/60 s, b is 90 * 0.017453 / 60, so about 0.026 of the
        // gap closes. The cap of 0.75 keeps a long frame from snapping the sight round.
        const float b = f.c.mb_InstantPlacement != 0
                            ? 1.0f
                            : std::clamp(rate * kDegrees * UnscaledFrameTime(), 0.0f, 0.75f);
        const MATH_tdst_Vector& s = f.c.mv_Sight;
        f.c.mv_Sight = {s.x + (d.x - s.x) * b, s.y + (d.y - s.y) * b, s.z + (d.z - s.z) * b};
    }
    Orient(f);
}

/// Step 13: the sight turns toward the zone's look-at point while the
/// camera stick rests.
void LookAtPoint(Follow& f, const MATH_tdst_Vector& look)
{
    MATH_tdst_Vector point{1.0f, 1.0f, 1.0f};
    CAM_Zone_fnv_GetLookAtPoint(f.zone, &point);
    const MATH_tdst_Vector aim = Add(point, look), at = PosOf(f.camera);
    const MATH_tdst_Vector d = ScaledTo({aim.x - at.x, aim.y - at.y, aim.z - at.z}, 1.0f);
    const MATH_tdst_Vector& s = f.c.mv_Sight;
    const bool differs = std::fabs(d.x - s.x) > 0.01f || std::fabs(d.y - s.y) > 0.01f || std::fabs(d.z - s.z) > 0.01f;
    // Differences up to 0.01 per axis are left alone, and a deflected stick suspends the turn;
    // Orient still applies the stored sight.
    if (differs && !StickDeflected(CameraStick(f.c)))
    {
        if (f.c.mb_InstantPlacement != 0)
            f.c.mv_Sight = d;
        else
        {
            float rate = 0.0f;
            CAM_Zone_fnf_GetSightBlendRate(f.zone, &rate, f.c.mf_DefaultSightBlendRate);
            const MATH_tdst_Vector sight = SightOf(f.camera);
            f.c.mv_Sight = AI_EvalFunc_MATHBlendDirections_C(&sight, &d, UnscaledFrameTime() * rate);
        }
    }
    Orient(f);
}

void Run(Follow& f)
{
    NoteZoneChange(f);
    ApplyZoneFocale(f.camera, f.c, f.zone);
    Camera_fnv_GetTargetOffset(f.camera, &f.offset, &f.c.mv_DefaultTargetOffset);
    // At a zone change the new offset also becomes the blend's starting point, leaving no gap to
    // cross; later changes within the zone are blended.
    NoteTargetOffset(f.c, f.offset, f.c.mo_PreviousZone == 0 || f.c.mb_ZoneJustChanged != 0);
    Camera_fnv_GetActorPosition(f.camera, &f.actor, f.c.mo_TrackedActor);
    const MATH_tdst_Vector g = Target(f);
    const MATH_tdst_Vector reached = Move(f, g);
    if (f.z.mb_TightFollow != 0)
    {
        const MATH_tdst_Vector on = PosOf(f.zone);
        Camera_fnv_SetPosition(f.camera, &on);
    }
    else if (f.c.mb_InstantPlacement == 1)
        Camera_fnv_SetPosition(f.camera, &g);
    else
        AI_EvalFunc_OBJSetPos_C(f.camera, &reached);
    // The point is stored before the orbit, so the next frame compares its target with the unswung
    // path. A tight follow stores it too, although the camera then stands on the zone object.
    f.c.mv_LastCameraPosition = reached;
    if (f.z.mb_StickOrbit != 0) Camera_fnv_OrbitWithStick(f.camera);
    const MATH_tdst_Vector look = LookOffset(f.c, f.zone, f.z.mv_AimOffsetFar);
    int32_t atHero = 0;
    CAM_Zone_fnb_LooksAtHero(f.zone, &atHero);
    if (atHero)
        LookAtHero(f, look);
    else
        LookAtPoint(f, look);
    Camera_fnv_ApplyMode(f.camera, 2);
    if (f.c.mb_InstantPlacement == 1) f.c.mb_InstantPlacement = 0;
    f.c.mb_ZoneJustChanged = 0;
}
}  // namespace

int Camera_bhv_FollowZone()
{
    OBJ_tdst_GameObject* camera = AI_gpst_CurrentGameObject;
    CameraTarget t{camera, "Camera_bhv_FollowZone"};
    if (!t) return AI_Cl_CompiledDone;
    // Requests are taken before the early return below, so a zone change can start even without a
    // usable zone or actor.
    int32_t requested = 0;
    Camera_fnb_HasZoneRequest(camera, &requested);
    if (requested == 1) BindSlot(3, kZoneChangeKey);
    CameraVars& c = t.C();
    OBJ_tdst_GameObject* zone = AI2C_RefToObject(c.mo_CurrentZone);
    const ZoneVars* z = ZoneOf(zone, "Camera_bhv_FollowZone");
    const ManagerVars* m = ManagerOf(KeyObject(kManagerKey), "Camera_bhv_FollowZone");
    if (!z || !AI2C_RefToObject(c.mo_TrackedActor) || (m && m->mi_State == 4)) return AI_Cl_CompiledDone;
    Follow f{camera, c, zone, *z, {}, {}};
    Run(f);
    return AI_Cl_CompiledDone;
}

void Camera_fnv_OrbitWithStick(OBJ_tdst_GameObject* camera)
{
    CameraTarget t{camera, "Camera_fnv_OrbitWithStick"};
    if (!t) return;
    CameraVars& c = t.C();
    const ZoneVars* z = ZoneOf(AI2C_RefToObject(c.mo_CurrentZone), "Camera_fnv_OrbitWithStick");
    // A frame of 0.02 s and an mf_TurnSpeed of 1 give a step of 1 degree. Past 0.5, the amount of
    // deflection makes no difference.
    const float x = CameraStick(c).x, step = UnscaledFrameTime() * c.mf_TurnSpeed * 50.0f;
    if (x > 0.5f) c.mf_StickOrbitAngle -= step;
    if (x < -0.5f) c.mf_StickOrbitAngle += step;
    // The zone may give its limits in either order, while std::clamp needs the lower one first.
    if (z) c.mf_StickOrbitAngle = std::clamp(c.mf_StickOrbitAngle, std::min(z->mf_OrbitMin, z->mf_OrbitMax),
                                             std::max(z->mf_OrbitMin, z->mf_OrbitMax));
    MATH_tdst_Vector actor, at = PosOf(camera);
    Camera_fnv_GetActorPosition(camera, &actor, c.mo_TrackedActor);
    // The stored angle is the whole swing, not this frame's step, so the camera must first be put
    // at its unswung point, as Run does. At 90 degrees an offset of (0, -5) becomes (5, 0).
    const float a = c.mf_StickOrbitAngle * kDegrees, dx = at.x - actor.x, dy = at.y - actor.y;
    const MATH_tdst_Vector to{actor.x + dx * std::cos(a) - dy * std::sin(a),
                              actor.y + dx * std::sin(a) + dy * std::cos(a), at.z};
    Camera_fnv_SetPosition(camera, &to);
}

void CAM_Manager_fnb_IsStateOne(OBJ_tdst_GameObject* manager, int32_t* out)
{
    // A manager whose variables cannot be had counts as not in state 1.
    const ManagerVars* m = ManagerOf(manager, "CAM_Manager_fnb_IsStateOne");
    *out = m && m->mi_State == 1 ? 1 : 0;
}
