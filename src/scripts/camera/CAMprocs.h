#pragma once
// The camera models' compiled procedures built so far. A procedure takes its
// target object first (the Camera object, a camera zone or the camera
// manager) and switches the AI registers to it while it runs; one that
// answers writes through the pointer after the object. A target without its
// model's variables gets one log line per load generation and the neutral
// answer (0, the null vector, the null object).

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

// ---------------------------------------------------------------- zone queries
void CAM_Zone_fnf_GetTrajOffset(OBJ_tdst_GameObject* zone, float* out);
void CAM_Zone_fnf_GetFocale(OBJ_tdst_GameObject* zone, float* out);
void CAM_Zone_fni_GetZoneType(OBJ_tdst_GameObject* zone, int32_t* out);
void CAM_Zone_fnv_GetTargetOffset(OBJ_tdst_GameObject* zone, MATH_tdst_Vector* out);
void CAM_Zone_fnf_GetFocaleSpeed(OBJ_tdst_GameObject* zone, float* out);
void CAM_Zone_fnf_GetTransitionStart(OBJ_tdst_GameObject* zone, float* out);
void CAM_Zone_fnf_GetTransitionAccel(OBJ_tdst_GameObject* zone, float* out);
void CAM_Zone_fnv_GetVector152(OBJ_tdst_GameObject* zone, MATH_tdst_Vector* out);
void CAM_Zone_fnf_GetTrajExponent(OBJ_tdst_GameObject* zone, float* out);
/// The combat focale when the zone has combat settings and one above 0,
/// else the normal focale.
void CAM_Zone_fnf_GetActiveFocale(OBJ_tdst_GameObject* zone, float* out);
/// The aim offset for the Camera's trajectory position (near offset below
/// the range or for a range of no length).
void CAM_Zone_fnv_GetAimOffset(OBJ_tdst_GameObject* zone, MATH_tdst_Vector* out);
/// The aim lift of a free camera zone for a trajectory position (-1.0:
/// measured from the camera object or its transition end); 0 for other
/// zone types; not clamped.
void CAM_Zone_fnf_GetAimLift(OBJ_tdst_GameObject* zone, float* out, float position, int32_t useCameraObject);
/// 1 when the object is one of the zone's linked zones.
void CAM_Zone_fnb_IsLinked(OBJ_tdst_GameObject* zone, int32_t* out, OBJ_tdst_GameObject* object);

// ---------------------------------------------------------------- trajectory geometry
void Camera_fnf_GetUnscaledFrameTime(OBJ_tdst_GameObject* camera, float* out);
void Camera_fnv_GetActorPosition(OBJ_tdst_GameObject* camera, MATH_tdst_Vector* out, uint32_t actorRef);
void Camera_fnv_GetHeroFocusPoint(OBJ_tdst_GameObject* camera, MATH_tdst_Vector* out);
void Camera_fnv_GetTargetOffset(OBJ_tdst_GameObject* camera, MATH_tdst_Vector* out, const MATH_tdst_Vector* fallback);
/// Height shift of the trajectory position; type 0 the zone's curve, 1 the
/// combat copies; 0 for anything degenerate.
void Camera_fnf_ComputeZShift(OBJ_tdst_GameObject* camera, float* out, float ignored, int32_t type);
void Camera_fnb_ClampTrajPos(OBJ_tdst_GameObject* camera, int32_t* out, float min, float max);
void Camera_fnv_ComputeIdealPosition(OBJ_tdst_GameObject* camera, MATH_tdst_Vector* out);
/// Tries placement direction 0..7 (any other index: out = 0, nothing written).
void Camera_fnb_TryPlacementDirection(OBJ_tdst_GameObject* camera, int32_t* out, int32_t direction, int32_t type,
                                      int32_t apply);
void Camera_fnf_UpdateCollisionRadius(OBJ_tdst_GameObject* camera, float* out, float shift);
void Camera_fnv_SetCollisionRadiusDefault(OBJ_tdst_GameObject* camera);
/// Debug drawing of the trajectory: draws nothing.
void Camera_fnv_DrawTrajectory(OBJ_tdst_GameObject* camera);

// ---------------------------------------------------------------- motion, sight and focale
void Camera_fnv_SetPosition(OBJ_tdst_GameObject* camera, const MATH_tdst_Vector* position);
void Camera_fnv_StartTransition(OBJ_tdst_GameObject* camera, float startFactor);
void Camera_fnv_UpdateTransition(OBJ_tdst_GameObject* camera, int32_t* arrived);
void Camera_fnv_StopTransition(OBJ_tdst_GameObject* camera);
void Camera_fnv_ApplySight(OBJ_tdst_GameObject* camera, const MATH_tdst_Vector* aim);
void Camera_fnv_UpdateSight(OBJ_tdst_GameObject* camera);
void Camera_fnv_UpdateFocale(OBJ_tdst_GameObject* camera);

// ---------------------------------------------------------------- obstacle rays
/// Casts the segment under the camera's filter flags; out = the blocking
/// object (null for none).
void Camera_fnb_CastObstacleRay(OBJ_tdst_GameObject* camera, OBJ_tdst_GameObject** out,
                                const MATH_tdst_Vector* origin, const MATH_tdst_Vector* segment, int32_t p1,
                                int32_t p2, int32_t p3, int32_t flags);
/// The cached form: slots 0..19 cast only when due; any other slot at once.
void Camera_fnb_TestObstacleRay(OBJ_tdst_GameObject* camera, int32_t* blocked, int32_t slot,
                                const MATH_tdst_Vector* origin, const MATH_tdst_Vector* segment, int32_t p1,
                                int32_t p2, int32_t p3, int32_t flags);
void Camera_fnv_ResetRayCache(OBJ_tdst_GameObject* camera);
void Camera_fni_GetRaySlotMaterial(OBJ_tdst_GameObject* camera, int32_t* out, int32_t slot);
void Camera_fnb_IsInTargetList(OBJ_tdst_GameObject* camera, int32_t* out, uint32_t actorRef);

// ---------------------------------------------------------------- modes and state queries
void Camera_fnv_ApplyMode(OBJ_tdst_GameObject* camera, int32_t slot);
void CAM_Manager_fni_GetScriptedCameraReturnStyle(OBJ_tdst_GameObject* manager, int32_t* out);
void Camera_fnb_HasZoneRequest(OBJ_tdst_GameObject* camera, int32_t* out);
void Camera_fnb_IsPlayerActive(OBJ_tdst_GameObject* camera, int32_t* out);
void Camera_fnv_GetCompanionScreenEdge(OBJ_tdst_GameObject* camera, MATH_tdst_Vector* out);
void Camera_fnb_IsSlowMotionRunning(OBJ_tdst_GameObject* camera, int32_t* out);
void Camera_fnv_ToggleIdleTurn(OBJ_tdst_GameObject* camera);

// ---------------------------------------------------------------- slow motion, hero visibility, obstruction
void Camera_fnv_SetTimeScale(OBJ_tdst_GameObject* camera, float scale, int32_t flag);
void Camera_fnv_StopSlowMotion(OBJ_tdst_GameObject* camera);
void Camera_fnv_ShowHero(OBJ_tdst_GameObject* camera, int32_t shown);
void Camera_fnb_IsViewBlocked(OBJ_tdst_GameObject* camera, int32_t* out);
void Camera_fnv_ResetBlockTime(OBJ_tdst_GameObject* camera);
void Camera_fnb_PassedThroughWall(OBJ_tdst_GameObject* camera, int32_t* out);
/// Arms the game-state slow-motion request trigger A (0) or B (1).
void Camera_fnv_SetSlowMoTrigger(OBJ_tdst_GameObject* camera, int32_t which);
/// Requests special view n (mb_SpecialViewActive, mi_SpecialViewRequest).
void Camera_fnv_RequestSpecialView(OBJ_tdst_GameObject* camera, int32_t view);

// ---------------------------------------------------------------- target list and zone search
void Camera_fnv_UpdateTargetList(OBJ_tdst_GameObject* camera);
void CAM_Manager_fnv_FindZonesAfterRewind(OBJ_tdst_GameObject* manager, int32_t fallback);
void Camera_fnb_AddZoneRequest(OBJ_tdst_GameObject* camera, int32_t* out, uint32_t zoneRef);
void Camera_fno_GetFollowZone(OBJ_tdst_GameObject* camera, uint32_t* out);

// ---------------------------------------------------------------- control track
int Camera_trk_Control();
void Camera_fnb_AnyActionPressed(OBJ_tdst_GameObject* camera, int32_t* out);
void Camera_fnb_WantsCombatCamera(OBJ_tdst_GameObject* camera, int32_t* out);
void Camera_fnb_ForwardSlowMotionRequests(OBJ_tdst_GameObject* camera, int32_t* out);
void Camera_fnb_SlowMotionTimeUp(OBJ_tdst_GameObject* camera, int32_t* out);
