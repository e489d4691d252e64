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

// ---------------------------------------------------------------- manager: zone list and start
void CAM_Manager_fn_AddZone(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* zone);
void CAM_Manager_fn_RemoveZone(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* zone);
void CAM_Manager_fn_SetSelectedZone(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* zone);
/// Objects' entry: selects the zone when it is set and the manager listed it.
void CAM_Manager_fnv_SelectZoneObject(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* zone, int32_t flag);
/// Forces the zone (state 1 only); the third argument has no effect.
void CAM_Manager_fn_EnterZone(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* zone, int32_t unused);
/// Releases the forced zone; keep not 0 leaves the camera where it is.
void CAM_Manager_fn_LeaveZone(OBJ_tdst_GameObject* manager, int32_t keep);
/// The first listed free camera zone (type 4); 0 for none.
void CAM_Manager_fnv_FindFreeCamZone(OBJ_tdst_GameObject* manager, uint32_t* out);
int CAM_Manager_trk_Start();
int CAM_Manager_trk_StartCamera();
int CAM_Manager_evt_Removed();
void Camera_fnv_SetTrackedActor(OBJ_tdst_GameObject* camera, OBJ_tdst_GameObject* actor);
void Camera_fnv_ForgetZone(OBJ_tdst_GameObject* camera, OBJ_tdst_GameObject* zone);
/// Starts the passage from `from` into `to`: a cut for relation 1 or
/// forceCut, else the zone-change behaviour.
void Camera_fnv_ChangeZone(OBJ_tdst_GameObject* camera, OBJ_tdst_GameObject* to, OBJ_tdst_GameObject* from,
                           int32_t forceCut);

// ---------------------------------------------------------------- manager states
void CAM_Manager_fn_ApplyState(OBJ_tdst_GameObject* manager, int32_t* out, int32_t slot);
void CAM_Manager_fn_RequestScriptedCamera(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* path);
void CAM_Manager_fn_EndScriptedCamera(OBJ_tdst_GameObject* manager);
void Camera_fnv_RequestMode(OBJ_tdst_GameObject* camera, int32_t mode);
int CAM_Manager_trk_StateRequests();
int CAM_Manager_bhv_Idle();
int CAM_Manager_bhv_FollowZones();
int CAM_Manager_bhv_Wait();
int CAM_Manager_bhv_ScriptedCamera();
int CAM_Manager_bhv_ReturnDelay();

// ---------------------------------------------------------------- zone objects
int CAM_Zone_trk_Init();
int CAM_Zone_trk_ProcessMessages();
int CAM_Zone_trk_ComputeBounds();
int CAM_Zone_fnv_Register();
int CAM_Zone_fnv_OnRemove();
int CAM_Zone_fnv_Unregister();
/// Forces the zone; a caller (a camera sequence) of letterbox mode 1 or 3
/// sets the zone's letterbox.
void CAM_Zone_fnv_Enter(OBJ_tdst_GameObject* zone, OBJ_tdst_GameObject* caller, int32_t flag);
void CAM_Zone_fnv_Leave(OBJ_tdst_GameObject* zone, OBJ_tdst_GameObject* caller, int32_t set, int32_t keep);
/// Relation toward another zone (its own entry, else the default); values
/// of 4 or more are logged and answered as they are.
void CAM_Zone_fni_GetRelationType(OBJ_tdst_GameObject* zone, int32_t* out, OBJ_tdst_GameObject* other);
void CAM_Zone_fno_GetActor(OBJ_tdst_GameObject* zone, uint32_t* out);
void CAM_Zone_fni_GetUsedAs(OBJ_tdst_GameObject* zone, int32_t* out);
void CAM_Zone_fnf_GetEnterDelay(OBJ_tdst_GameObject* zone, float* out);
/// The reference object's position for zone types 2..4, else the null vector.
void CAM_Zone_fnv_GetCutPosition(OBJ_tdst_GameObject* zone, MATH_tdst_Vector* out);
void CAM_Zone_fnv_DebugDisplay(OBJ_tdst_GameObject* zone);
void CAM_Zone_fni_GetRelationColour(OBJ_tdst_GameObject* zone, int32_t* out, int32_t relation);

// ---------------------------------------------------------------- zone requests
void CAM_Zone_fni_GetPriority(OBJ_tdst_GameObject* zone, int32_t* out);
void Camera_fnv_UpdateZone(OBJ_tdst_GameObject* camera);
void Camera_fnv_PickZone(OBJ_tdst_GameObject* camera, uint32_t* out);
void Camera_fnv_FindHigherPriorityRequest(OBJ_tdst_GameObject* camera, uint32_t* out, int32_t priority);
void Camera_fnv_GetZoneAfterRewind(OBJ_tdst_GameObject* camera, uint32_t* out);
void Camera_fnv_SetCurrentZone(OBJ_tdst_GameObject* camera, OBJ_tdst_GameObject* zone);
void Camera_fnv_PushZoneHistory(OBJ_tdst_GameObject* camera, OBJ_tdst_GameObject* zone);
/// Clears the first request of the zone; forget not 0 also clears the
/// current, previous and letterbox-source zones that name it.
void Camera_fnv_RemoveZoneRequest(OBJ_tdst_GameObject* camera, OBJ_tdst_GameObject* zone, int32_t forget);
void Camera_fni_CountZoneRequests(OBJ_tdst_GameObject* camera, int32_t* out);
void Camera_fnv_PruneZoneRequests(OBJ_tdst_GameObject* camera);

// ---------------------------------------------------------------- zone change and cut
int Camera_bhv_ChangeZone();
int Camera_bhv_CutToZone();
/// The follow behaviour's key for the current zone (0 without a tracked actor).
void Camera_fno_GetZoneBehaviour(OBJ_tdst_GameObject* camera, uint32_t* out);
void Camera_fnb_ZonesShareSettings(OBJ_tdst_GameObject* camera, int32_t* out);
void Camera_fnb_IsHeroInLockedAction(OBJ_tdst_GameObject* camera, int32_t* out);

// ---------------------------------------------------------------- zone constraints and settings
/// Clamps into the box widened by the margin (types 2..4 with the box on).
void CAM_Zone_fnv_ClampToBox(OBJ_tdst_GameObject* zone, MATH_tdst_Vector* out, const MATH_tdst_Vector* position);
/// Ties the position to the reference by the zone's axes mode (types 2..4;
/// without a reference the position stays).
void CAM_Zone_fnv_ConstrainToReference(OBJ_tdst_GameObject* zone, MATH_tdst_Vector* out,
                                       const MATH_tdst_Vector* position);
/// The position with the components the axes mode locks taken from the
/// reference position (written back in the reference's axes).
void CAM_Zone_fnv_ProjectOnReference(OBJ_tdst_GameObject* zone, MATH_tdst_Vector* out,
                                     OBJ_tdst_GameObject* reference, const MATH_tdst_Vector* position,
                                     MATH_tdst_Vector* referencePosition, int32_t mode);
/// The point to look at; (1, 1, 1) when the zone names none.
void CAM_Zone_fnv_GetLookAtPoint(OBJ_tdst_GameObject* zone, MATH_tdst_Vector* out);
void CAM_Zone_fnv_GetAimPointOffset(OBJ_tdst_GameObject* zone, MATH_tdst_Vector* out);
void CAM_Zone_fno_GetReference(OBJ_tdst_GameObject* zone, uint32_t* out);
void CAM_Zone_fnv_GetMoveSpeed(OBJ_tdst_GameObject* zone, MATH_tdst_Vector* out);
void CAM_Zone_fnf_GetMoveAccel(OBJ_tdst_GameObject* zone, float* out);
void CAM_Zone_fnv_GetStillSpeed(OBJ_tdst_GameObject* zone, MATH_tdst_Vector* out);
void CAM_Zone_fnf_GetStillAccel(OBJ_tdst_GameObject* zone, float* out);
void CAM_Zone_fnf_GetOffsetBlendTime(OBJ_tdst_GameObject* zone, float* out, float fallback);
void CAM_Zone_fnf_GetLookFraction(OBJ_tdst_GameObject* zone, float* out, float fallback);
/// Degrees per second.
void CAM_Zone_fnf_GetTurnRate(OBJ_tdst_GameObject* zone, float* out);
void CAM_Zone_fnf_GetSightBlendRate(OBJ_tdst_GameObject* zone, float* out, float fallback);
void CAM_Zone_fnb_LooksAtHero(OBJ_tdst_GameObject* zone, int32_t* out);

// ---------------------------------------------------------------- zone follow behaviours
int Camera_bhv_FollowZone();
int Camera_bhv_FollowFromReference();
/// Moves the camera one frame toward the target along the running
/// transition (onto it when none runs); out = the point reached.
void Camera_fnv_MoveTowards(OBJ_tdst_GameObject* camera, MATH_tdst_Vector* out, const MATH_tdst_Vector* target);
/// Turns the camera about the tracked actor by the stick's total orbit
/// angle, clamped to the zone's limits.
void Camera_fnv_OrbitWithStick(OBJ_tdst_GameObject* camera);
void CAM_Manager_fnb_IsStateOne(OBJ_tdst_GameObject* manager, int32_t* out);

// ---------------------------------------------------------------- free camera
int Camera_bhv_FreeCam();

// ---------------------------------------------------------------- target camera
int Camera_bhv_TargetCamera();
/// The word at byte 12 of the object's variables (the manager's mi_State).
void CAM_Manager_fni_GetState(OBJ_tdst_GameObject* manager, int32_t* out);
// ---------------------------------------------------------------- transitions
int Camera_bhv_Transition();
/// Moves the camera one frame along its transition at the speed factor;
/// out = 1 on the frame the progress reaches 1.
void Camera_fnb_StepTransition(OBJ_tdst_GameObject* camera, int32_t* out, float speed);
/// The first-person look target behind the hero's eyes; out = 0 without zone.
void Camera_fnb_SetupLookTarget(OBJ_tdst_GameObject* camera, int32_t* out);
/// The accepted placement direction nearest the camera (direction 0 placed
/// at its angle when none is accepted); mv_DesiredPosition holds it.
void Camera_fnv_ChooseNearestDirection(OBJ_tdst_GameObject* camera, int32_t* out);
/// Places direction 0..7 (mode 0 the zone's, 1 the combat trajectory); it
/// always accepts, shortening the trajectory before an obstacle.
void Camera_fnb_PlaceAtAngle(OBJ_tdst_GameObject* camera, int32_t* out, int32_t index, int32_t mode, int32_t store);
/// mf_HeadFocal (only while -1): with the camera turned to the hero's eyes,
/// the focale step above the first one (going down by 0.05) that puts the
/// top of the head within 0.05 of the screen's top edge; the focale and
/// sight are restored.
void Camera_fnv_ComputeHeadFocal(OBJ_tdst_GameObject* camera);
/// The zone's aim-point offset (with a zone, a tracked actor and a non-null
/// offset), else mv_DefaultAimOffset.
void Camera_fnv_GetAimOffset(OBJ_tdst_GameObject* camera, MATH_tdst_Vector* out);

// ---------------------------------------------------------------- hand-over procedures
/// A transition (kind 10) to the target's pose over the blend time: a focus
/// zone gives its look-at point, focale and letterbox source; another object
/// its sight, up vector and scripted-path focale. A missing target is logged
/// and nothing starts.
void Camera_fnv_StartTargetView(OBJ_tdst_GameObject* camera, OBJ_tdst_GameObject* target, float blend, int32_t effect,
                                int32_t isZone);
/// A transition of the kind back from a target view; up = 1 blends the up
/// vector in the camera's own axes.
void Camera_fnv_StartReturnView(OBJ_tdst_GameObject* camera, float blend, int32_t effect, int32_t kind, int32_t up);
/// Shows the hero, state 0, and the follow behaviour on slot 2.
void Camera_fnv_ReturnToFollow(OBJ_tdst_GameObject* camera);
/// Puts the camera at once on the first free placement of its zone.
void Camera_fnv_SnapToZonePlacement(OBJ_tdst_GameObject* camera);
/// Sets the display's letterbox when it differs.
void Camera_fnv_SetLetterbox(OBJ_tdst_GameObject* camera, float value);
void Camera_fnb_NoSpecialView8(OBJ_tdst_GameObject* camera, int32_t* out);
/// 1 with combat targets or while slot 2 runs the combat camera.
void Camera_fnb_IsBusy(OBJ_tdst_GameObject* camera, int32_t* out);

// ---------------------------------------------------------------- start, removal, rewind, hold, debug
int Camera_trk_Start();
int Camera_evt_Removed();
int Camera_trk_ClearBehaviours();
int Camera_bhv_Rewind();
int Camera_bhv_Hold();
int Camera_trk_DebugFrustum();
int Camera_trk_DebugChecks();
void Camera_fnb_IsDebugSeen(OBJ_tdst_GameObject* camera, int32_t* out);
/// Computes the view's corner directions for a debug drawing that draws nothing.
void Camera_fnv_DrawFrustum(OBJ_tdst_GameObject* camera);

// ---------------------------------------------------------------- start-up and messages
int Camera_trk_Init();
int Camera_trk_ProcessMessages();
/// Starts a shake (manager state 1 only; without force only when none runs).
void Camera_fnv_StartShake(OBJ_tdst_GameObject* camera, float duration, float roll, float sight, int32_t force,
                           float fadeIn, float fadeOut);
/// Starts a camera slow motion at the scale unless one runs.
void Camera_fnv_StartSlowMotion(OBJ_tdst_GameObject* camera, float scale, int32_t flag);
/// 1 when no special view runs and slot 2 does not hold for a scripted camera.
void Camera_fnb_CanStartSpecialView(OBJ_tdst_GameObject* camera, int32_t* out);
void Camera_fnv_TryStartSpecialView8(OBJ_tdst_GameObject* camera);
/// The spawners' end-of-encounter sequence is the finishing shot (special view 8).
inline constexpr auto& Camera_fnv_StartSequence = Camera_fnv_TryStartSpecialView8;
/// Stores the setting in the GameState; settings 0..3 set the shot chances.
void Camera_fnv_SetSpecialViewSetting(OBJ_tdst_GameObject* camera, int32_t setting);

// ---------------------------------------------------------------- effects track
int Camera_trk_Effects();
/// Lifts the camera above the hero's head when it comes within 2.0 of it.
void Camera_fnb_KeepAboveHead(OBJ_tdst_GameObject* camera, int32_t* out);
/// Turns the camera toward the hero's head when it comes within 2.0 of it.
void Camera_fnb_LookAtHeadWhenClose(OBJ_tdst_GameObject* camera, int32_t* out);

// ---------------------------------------------------------------- services to other models
/// The hero's focus point is followed (1) or not (0); a change starts a
/// position transition from the present pose.
void Camera_fnv_SetUseHeroFocusPoint(OBJ_tdst_GameObject* camera, int32_t flag);
/// The next combat shot passes its chance test.
void Camera_fnv_ForceShot(OBJ_tdst_GameObject* camera);
/// 1 when, in the first-person look, the companion's head is in the middle
/// half of the screen (bounds excluded).
void Camera_fnb_IsCompanionCentred(OBJ_tdst_GameObject* camera, int32_t* out);
/// Leaves the first-person look (only in it): the hero gets control back.
void Camera_fnv_EndLook(OBJ_tdst_GameObject* camera);

// ---------------------------------------------------------------- special views
int Camera_trk_SpecialView();
/// out: 1 placed, 2 failed.
void Camera_fnv_BeginSpecialView(OBJ_tdst_GameObject* camera, int32_t* out);
/// out: 0 go on, 1 done, 2 failed.
void Camera_fnv_RunSpecialView(OBJ_tdst_GameObject* camera, int32_t* out);
/// Restores what the view changed; out = 1.
void Camera_fnv_EndSpecialView(OBJ_tdst_GameObject* camera, int32_t* out);
/// Places the camera above mv_SpecialViewPoint (the first of five unblocked
/// spots, or along mv_SpecialViewDir when zooming); out = 0 when all are blocked.
void Camera_fnb_PlaceAbovePoint(OBJ_tdst_GameObject* camera, int32_t* out);
/// Places the camera 1.75 m in front of the hero, facing it; out = 0 when blocked.
void Camera_fnb_PlaceFacingHero(OBJ_tdst_GameObject* camera, int32_t* out);
/// The obstacle test (filter 111) of the ray slot from one point to another.
void Camera_fnb_IsRayBlocked(OBJ_tdst_GameObject* camera, int32_t* out, int32_t slot, const MATH_tdst_Vector* from,
                             const MATH_tdst_Vector* to);

// ---------------------------------------------------------------- camera sequences
/// Re-arms the sequence's slot: the main track while runs are left and a
/// target is set, else the slot is emptied.
int CAM_Sequence_trk_Arm();
int CAM_Sequence_trk_Main();
int CAM_Sequence_bhv_Timed();
int CAM_Sequence_trk_SaveOnRequest();
int CAM_Sequence_trk_Save();
int CAM_Sequence_trk_Load();
/// Takes messages, newest first, until a trigger of the id is found (out 1);
/// a trigger from the refusing model is taken with out 0.
void CAM_Sequence_fnb_CheckTrigger(OBJ_tdst_GameObject* sequence, int32_t* out, int32_t trigger);
void CAM_Sequence_fnb_DelayElapsed(OBJ_tdst_GameObject* sequence, int32_t* out, float delay);
/// Freezes world 0 but for the sequence, its target, the manager, the
/// camera, the kept objects and the companion.
void CAM_Sequence_fnv_IsolateActors(OBJ_tdst_GameObject* sequence);
void CAM_Sequence_fnv_ReactivateWorld(OBJ_tdst_GameObject* sequence);
/// The count of runs left into (out of) the factory record of the key.
void CAM_Sequence_fnv_SaveCount(OBJ_tdst_GameObject* sequence);
void CAM_Sequence_fnv_LoadCount(OBJ_tdst_GameObject* sequence);

// ---------------------------------------------------------------- scripted cameras
int ScriptedPath_trk_Init();
int ScriptedPath_trk_Restore();
int ScriptedPath_trk_ProcessMessages();
int ScriptedPath_bhv_Play();
int ScriptedPath_fnv_OnRemove();
int ScriptedPath_trk_Save();
int ScriptedPath_trk_StopSlot2();
/// Arms the cinematic (unless stopped) and asks the manager to play it.
void ScriptedPath_fnv_Start(OBJ_tdst_GameObject* path, OBJ_tdst_GameObject* starter);
void ScriptedPath_fnv_Stop(OBJ_tdst_GameObject* path);
void ScriptedPath_fnb_CanStart(OBJ_tdst_GameObject* path, int32_t* out);
void ScriptedPath_fnb_IsPlaying(OBJ_tdst_GameObject* path, int32_t* out);
void ScriptedPath_fnb_IsFinished(OBJ_tdst_GameObject* path, int32_t* out);
/// Ends a playing cinematic at once (its object removed).
void ScriptedPath_fnv_Abort(OBJ_tdst_GameObject* path);
/// Writes the saved word (forced: a save request while it plays).
void ScriptedPath_fnv_SaveState(OBJ_tdst_GameObject* path, int32_t forced);
void ScriptedPath_fnv_LoadState(OBJ_tdst_GameObject* path);
void ScriptedPath_fnv_SetupActors(OBJ_tdst_GameObject* path);
void ScriptedPath_fnv_RestoreActors(OBJ_tdst_GameObject* path);
void ScriptedPath_fnv_ApplyFinalState(OBJ_tdst_GameObject* path);
/// Playable again, back on its initial matrix.
void ScriptedPath_fnv_Reset(OBJ_tdst_GameObject* path);
/// Actor slot 0..9 (another index is logged and writes nothing).
void ScriptedPath_fnv_SetActor(OBJ_tdst_GameObject* path, OBJ_tdst_GameObject* object, int32_t index);
void ScriptedPath_fnb_IsActor(OBJ_tdst_GameObject* path, int32_t* out, OBJ_tdst_GameObject* object);
/// The name the soldiers use: out = 1 when the actor is one of the (up to
/// 10) actors of the camera-side object's cinematic list.
inline constexpr auto& Camera_fnb_IsCinematicActor = ScriptedPath_fnb_IsActor;
/// The placement reference's position of slot 0..9 (the null vector else).
void ScriptedPath_fnv_GetPlacementPos(OBJ_tdst_GameObject* path, MATH_tdst_Vector* out, int32_t index);
/// Ends the cinematic for good: stopped, so that it cannot start again, and
/// ended at once when it plays.
void ScriptedPath_fnv_End(OBJ_tdst_GameObject* path);
/// The spawners' names: a scripted camera is their cinematic, its actor
/// slots and placement references the cinematic's slots.
inline void Cinematic_fnv_AssignSlot(OBJ_tdst_GameObject* cinematic, int32_t slot, OBJ_tdst_GameObject* actor)
{
    ScriptedPath_fnv_SetActor(cinematic, actor, slot);
}
inline constexpr auto& Cinematic_fnv_GetSlotPos = ScriptedPath_fnv_GetPlacementPos;
inline constexpr auto& Cinematic_fnv_End = ScriptedPath_fnv_End;
/// The object into the first empty one of the first two end listeners.
void ScriptedPath_fnb_AddListener(OBJ_tdst_GameObject* path, int32_t* out, OBJ_tdst_GameObject* object);
void ScriptedPath_fnf_GetFocale(OBJ_tdst_GameObject* path, float* out);
/// The level scripts' name for the same step on the path's first two end
/// listeners (its words 360 and 364).
inline void fnb_AddToObjectPair(OBJ_tdst_GameObject* pair, int32_t* out, OBJ_tdst_GameObject* object)
{
    ScriptedPath_fnb_AddListener(pair, out, object);
}
