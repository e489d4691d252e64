#pragma once
// Helpers the camera procedures share inside this folder.

#include "scripts/camera/CAMcommon.h"

namespace cam
{
constexpr MATH_tdst_Vector kUp{0.0f, 0.0f, 1.0f};

/// v scaled to the length (the zero vector for a null v).
MATH_tdst_Vector ScaledTo(const MATH_tdst_Vector& v, float length);
/// The point the camera follows: the tracked actor's position plus the
/// target offset (the combat offset in combat).
MATH_tdst_Vector FollowedPoint(OBJ_tdst_GameObject* camera, CameraVars& c, bool combat);
/// True when the running instance's track slot 2 runs the combat behaviour.
bool InCombat();
/// mi_LastRayCobByte, mi_LastRayMaterial and mo_LastRayHit from a hit (0
/// for none).
void RecordLastHit(CameraVars& c, OBJ_tdst_GameObject* hit);
/// The obstacle cast (flags) along d from a point near the hero, starting
/// 0.1 along d (1.0 while the hero is in sub-state 1091) and ending at
/// from + d; the blocking object or null.
OBJ_tdst_GameObject* CastFromHero(OBJ_tdst_GameObject* camera, const MATH_tdst_Vector& from,
                                  const MATH_tdst_Vector& d, int32_t flags);
/// Runs read(zone variables) with the registers on the zone; the caller's
/// neutral answer stays when the object holds no zone layout.
template <typename F>
void OnZone(OBJ_tdst_GameObject* zone, const char* name, F read)
{
    LayoutTarget<ZoneVars> t(zone, ZoneOf(zone, name));
    if (t) read(t.V());
}
/// Whether the actor stands in the zone by the zone's detect mode (0 the
/// objects collide, 1 their collision zones 2 intersect); OtherMode for a
/// zone of any other mode, which each caller counts its own way.
enum class Inside
{
    No,
    Yes,
    OtherMode,
};
Inside ActorInside(OBJ_tdst_GameObject* actor, OBJ_tdst_GameObject* zone);
/// The manager's count of listed zones, kept within its array.
int32_t ListedZoneCount(const ManagerVars& m);
/// The listed zone at the index; null outside 0 .. count - 1.
OBJ_tdst_GameObject* ListedZone(const ManagerVars& m, int32_t index);
/// The follow behaviours' shared steps (CAMfollowCommon.cpp).
struct FollowSpeeds
{
    MATH_tdst_Vector limits;  ///< per-axis speed limits
    float accel;              ///< the acceleration of that set
};
/// The moving set within 5.0 s after mf_MoveWindowStart while the target
/// moves, else the still set; a still target ends the window. The limits
/// go into mv_ZoneAxisSpeedLimits.
FollowSpeeds ChooseFollowSpeeds(CameraVars& c, OBJ_tdst_GameObject* zone, bool targetMoved);
/// A new target offset is kept when no previous zone is set (or always),
/// and its change time starts when none runs.
void NoteTargetOffset(CameraVars& c, const MATH_tdst_Vector& offset, bool store);
/// The target offset of this frame: blended from mv_LastTargetOffset to
/// offset over the zone's blend time (at once with instant placement);
/// the last offset takes the new one once the blend is complete.
MATH_tdst_Vector BlendTargetOffset(CameraVars& c, OBJ_tdst_GameObject* zone, const MATH_tdst_Vector& offset);
/// An aim offset of the zone, turned into the tracked actor's frame when
/// the zone's mb_AimOffsetLocal is set.
MATH_tdst_Vector LookOffset(CameraVars& c, OBJ_tdst_GameObject* zone, MATH_tdst_Vector offset);
/// The camera stick of the camera's pad.
MATH_tdst_Vector CameraStick(const CameraVars& c);
/// A stick counts as deflected when |x| or |y| is 0.3 or more.
bool StickDeflected(const MATH_tdst_Vector& v);
/// The view's focale: the zone's at once with instant placement, else eased.
void ApplyZoneFocale(OBJ_tdst_GameObject* camera, const CameraVars& c, OBJ_tdst_GameObject* zone);
/// A pending zone request binds the zone change to track slot 3.
void TakeZoneRequests(OBJ_tdst_GameObject* camera);
/// The angle of placement direction 0..7 about the vertical.
float PlacementAngle(int32_t direction);
/// The placement point of a direction: f plus (0, 8 + mf_TrajPos, 0) turned
/// by the direction's angle t against the hero's sight angle a, raised by
/// the Z shift of the type when shift is set.
MATH_tdst_Vector PlacementPoint(OBJ_tdst_GameObject* camera, CameraVars& c, const MATH_tdst_Vector& f, float a,
                                float t, int32_t type, bool shift);
}  // namespace cam
