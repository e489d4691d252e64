#pragma once
// What the transition behaviour and its step share inside this folder: the
// target poses that both the first frame and the per-frame refresh compute.

#include "scripts/camera/CAMcommon.h"

namespace cam
{
/// Transition sound events (object sounds of kind 2).
constexpr int32_t kSoundToTarget = int32_t(0xf006002du), kSoundReturn = int32_t(0xf006002eu),
                  kSoundToLook = int32_t(0xf006002fu), kSoundFromLook = int32_t(0xf0060030u);
constexpr uint32_t kLookKey = 0x5500002du;
constexpr int32_t kRayFilter = 111;

/// The followed point: the tracked actor plus the target offset.
MATH_tdst_Vector TransitionBase(OBJ_tdst_GameObject* camera, CameraVars& c);
/// The orbit placement around the followed point: mv_DesiredPosition and
/// mv_TurnTarget (raised by the Z shift), mf_TargetFocal from the zone.
/// firstFrame takes mf_Distance from the placement; later frames keep it.
void OrbitPlacement(OBJ_tdst_GameObject* camera, CameraVars& c, ZoneVars& z, bool firstFrame);
/// mv_TurnTarget = the first placement direction 0..7 the zone accepts,
/// raised by the Z shift; answers the direction (8 for none, the target
/// then unchanged).
int32_t FirstFreeDirection(OBJ_tdst_GameObject* camera, CameraVars& c);
/// The unit sight from the target to the hero position plus the zone's aim
/// offset, its height raised by the zone's aim lift at the position.
MATH_tdst_Vector AimSight(CameraVars& c, OBJ_tdst_GameObject* zone, const MATH_tdst_Vector& from,
                          float liftPosition);
/// Turns mv_StartSight 0.45 rad about the vertical when it and the target
/// sight are opposite within 0.45 rad.
void TurnOppositeStart(CameraVars& c);
/// The hero's head point: mv_HeroPosition raised by the height.
MATH_tdst_Vector HeroRaised(const CameraVars& c, float height);
}  // namespace cam
