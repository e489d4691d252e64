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
/// A stick counts as deflected when |x| or |y| is 0.3 or more.
bool StickDeflected(const MATH_tdst_Vector& v);
}  // namespace cam
