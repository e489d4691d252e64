#pragma once
// The combat camera's procedures (framing, wall avoidance, cinematic shots)
// and the first-person look, manual orbit and debug fly behaviours. Same
// conventions as CAMprocs.h: the Camera object first, answers through the
// pointer after it.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

// ---------------------------------------------------------------- combat camera
int Camera_bhv_Combat();

// ---------------------------------------------------------------- framing and wall avoidance
/// Turns the camera about the focus point and moves it along the combat
/// trajectory to keep it off walls and the targets in the frame.
void Camera_fnv_AdjustCombatOrbit(OBJ_tdst_GameObject* camera);
/// The desired and final positions for mf_TrajPos and mf_OrbitAngle; a
/// position behind a wall is refused. check 1 also refuses walled sides and
/// starts a transition toward a new final position.
void Camera_fnv_PlaceOnCombatOrbit(OBJ_tdst_GameObject* camera, int32_t check);
/// The four wall flags from horizontal rays around the hero.
void Camera_fnv_ProbeWalls(OBJ_tdst_GameObject* camera);
/// 0 when mv_TransitionEnd lies on a walled side.
void Camera_fnb_IsOrbitPositionFree(OBJ_tdst_GameObject* camera, int32_t* out);
/// -1, 0 or 1: the turn the wall flags suggest for the camera's heading.
void Camera_fni_GetWallTurnDirection(OBJ_tdst_GameObject* camera, int32_t* out);
/// Bits 1, 2, 4, 8 from the camera's collision reports.
void Camera_fni_GetCollisionState(OBJ_tdst_GameObject* camera, int32_t* out);
/// 1 or 0 when all targets stand on one half of the screen (1 the right
/// one), -1 when they are split or there are none.
void Camera_fni_GetTargetsScreenSide(OBJ_tdst_GameObject* camera, int32_t* out);
/// 1 when every target lies within 0.1 .. 0.9 of the screen on both axes.
void Camera_fnb_AreTargetsFramed(OBJ_tdst_GameObject* camera, int32_t* out);
/// 1 when every target is on the screen; the side of each one that is not
/// goes to mai_TargetOffscreenSide.
void Camera_fnb_AreTargetsVisible(OBJ_tdst_GameObject* camera, int32_t* out);
void Camera_fnb_HasTargets(OBJ_tdst_GameObject* camera, int32_t* out);
/// The aim lift for the horizontal distance of the point (the camera's
/// when it is null or the null vector) from the tracked actor.
void Camera_fnf_GetCombatAimLift(OBJ_tdst_GameObject* camera, float* out, const MATH_tdst_Vector* point);

// ---------------------------------------------------------------- cinematic shots
/// Starts, holds and ends the shots; out = 1 on the frame a shot ends and
/// track slot 2 goes to the transition.
void Camera_fnb_TryCombatShot(OBJ_tdst_GameObject* camera, int32_t* out);
/// The placement and sight to return to after a shot (kind 1..6) or a
/// blocked view (kind 0).
void Camera_fnv_ComputeCombatReturn(OBJ_tdst_GameObject* camera, int32_t kind);
/// 1 when a target in combat status 16 stands within 3 m of the hero.
void Camera_fnb_IsTargetCloseInStatus16(OBJ_tdst_GameObject* camera, int32_t* out);
/// The nearest unblocked candidate of the shot kind (1, 2, 3, 4, 6);
/// out = 0 without an opponent or a free candidate.
void Camera_fnb_FindShotPlacement(OBJ_tdst_GameObject* camera, int32_t* out, int32_t kind);

// ---------------------------------------------------------------- look, orbit and fly
int Camera_bhv_FirstPersonLook();
int Camera_bhv_ManualOrbit();
int Camera_bhv_DebugFly();
