#pragma once
// The villain's fighting copies (model Morcad_Boss, 0x7000046a) and their
// combat manager (Morcad_Combat_Manager): registered functions and
// procedures. A procedure takes its object first, switches the AI registers
// to it for its run and answers through its out pointers; on an object of
// another model it reports once per load generation and answers 0.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct AI_tdst_Message;
struct OBJ_tdst_GameObject;

// ---------------------------------------------------------------- registered functions
/// 0x70000457, slot 1: the messages, newest first.
int Morcad_Boss_Trk_Messages();
/// 0x7000045a: creation (life, dynamics, head bone).
int Morcad_Boss_Create();
/// 0x7000045b: start (registrations; the initialisation track in slot 4).
int Morcad_Boss_Start();
/// 0x7000045c: removal of a living copy.
int Morcad_Boss_Remove();
/// 0x70001376, slot 4 for one frame: weapon and attachment, then messages.
int Morcad_Boss_Trk_Init();
/// 0x7000048a, slot 0: perception.
int Morcad_Boss_Trk_Perception();
/// 0x7000046e, slot 2: the attack decision, then the behaviour's handler.
int Morcad_Boss_Trk_Dispatcher();
/// Behaviour tracks (slot 3).
int Morcad_Boss_Trk_Wait();
int Morcad_Boss_Trk_Attack();
int Morcad_Boss_Trk_ThreeActions();
int Morcad_Boss_Trk_QuickStrike();
int Morcad_Boss_Trk_Death();
int Morcad_Boss_Trk_Navigate();
int Morcad_Boss_Trk_Stand0();
int Morcad_Boss_Trk_HoldDistance();
int Morcad_Boss_Trk_Counter();
int Morcad_Boss_Trk_Stand32();
int Morcad_Boss_Trk_HitReaction();
int Morcad_Boss_Trk_Reposition();
int Morcad_Boss_Trk_Approach();
int Morcad_Boss_Trk_Recover();
int Morcad_Boss_Trk_Clash();
int Morcad_Boss_Trk_Idle();
int Morcad_Boss_Trk_GuardedStrike();
int Morcad_Boss_Trk_HoldSequence();

// ---------------------------------------------------------------- core
void Morcad_Boss_fnv_RestartStep(OBJ_tdst_GameObject* copy);
/// The villain's hold on a copy he calls up: its master, its index among
/// his copies, and its second object (content; null for none).
void Morcad_Boss_fnv_SetMaster(OBJ_tdst_GameObject* copy, OBJ_tdst_GameObject* master);
void Morcad_Boss_fnv_SetCopyIndex(OBJ_tdst_GameObject* copy, int32_t index);
void Morcad_Boss_fno_GetSecondObject(OBJ_tdst_GameObject* copy, OBJ_tdst_GameObject** out);
void Morcad_Boss_fnv_AllowDecision(OBJ_tdst_GameObject* copy);
void fnf_GetSquaredDistanceXY(OBJ_tdst_GameObject* object, float* out, const MATH_tdst_Vector& a,
                              const MATH_tdst_Vector& b);
void fnf_GetDistanceXY(OBJ_tdst_GameObject* object, float* out, const MATH_tdst_Vector& a, const MATH_tdst_Vector& b);
/// The hero becomes the target; slots 0 and 2 run perception and dispatch.
void Morcad_Boss_fnv_ResetTarget(OBJ_tdst_GameObject* copy);
void Morcad_Boss_fnv_UpdatePerception(OBJ_tdst_GameObject* copy);
/// In codes 11, 12 and 16 once the wait ran out: the go message is posted.
void Morcad_Boss_fnv_CheckWaitTimeout(OBJ_tdst_GameObject* copy);
void Morcad_Boss_fnv_ClearHoldDecision(OBJ_tdst_GameObject* copy);
void Morcad_Boss_fnv_SetupHeadBone(OBJ_tdst_GameObject* copy);
void Morcad_Boss_fnb_IsHeroEnemy(OBJ_tdst_GameObject* copy, int32_t* out);

// ---------------------------------------------------------------- behaviours
/// out = 1 when an attack or reaction was decided this frame.
void Morcad_Boss_fnb_DecideAttack(OBJ_tdst_GameObject* copy, int32_t* out);
/// The pending messages handed to the handler of the behaviour code.
void Morcad_Boss_fnv_HandleBehavior(OBJ_tdst_GameObject* copy, int32_t code);

// ---------------------------------------------------------------- movement, paths, weapon
void Morcad_Boss_fnb_TurnTowards(OBJ_tdst_GameObject* copy, int32_t* out, const MATH_tdst_Vector& point, float factor);
void Morcad_Boss_fnb_FacePoint(OBJ_tdst_GameObject* copy, int32_t* out, const MATH_tdst_Vector& point);
void Morcad_Boss_fnv_FaceTowards(OBJ_tdst_GameObject* copy, OBJ_tdst_GameObject* object,
                                 const MATH_tdst_Vector& point, const MATH_tdst_Vector& origin);
void Morcad_Boss_fnv_BlendStrafe(OBJ_tdst_GameObject* copy, float weight);
void Morcad_Boss_fni_ProbeSurroundings(OBJ_tdst_GameObject* copy, int32_t* out);
/// Destination of type 1 (approach), 2 (hold distance) or 4 (reposition); zero for none.
void Morcad_Boss_fnv_GetDestination(OBJ_tdst_GameObject* copy, MATH_tdst_Vector* out, int32_t type);
void Morcad_Boss_fno_RayCast(OBJ_tdst_GameObject* copy, OBJ_tdst_GameObject** out, const MATH_tdst_Vector& start,
                             const MATH_tdst_Vector& ray);
void Morcad_Boss_fno_RayCastRaised(OBJ_tdst_GameObject* copy, OBJ_tdst_GameObject** out,
                                   const MATH_tdst_Vector& start, const MATH_tdst_Vector& end, float height);
void Morcad_Boss_fnb_IsCorridorFree(OBJ_tdst_GameObject* copy, int32_t* out, const MATH_tdst_Vector& a,
                                    const MATH_tdst_Vector& b, OBJ_tdst_GameObject* ignored);
void Morcad_Boss_fnv_GetNavPoint(OBJ_tdst_GameObject* copy, MATH_tdst_Vector* out);
/// 1: one straight waypoint; -1 no way needed; -100 no path; above 1 the
/// simplified count; a negative search result is reported and answered.
void Morcad_Boss_fni_PlanPath(OBJ_tdst_GameObject* copy, int32_t* out, const MATH_tdst_Vector& destination);
void Morcad_Boss_fni_SimplifyPath(OBJ_tdst_GameObject* copy, int32_t* out, int32_t count,
                                  OBJ_tdst_GameObject* ignored);
void Morcad_Boss_fni_GetSegmentDirection(OBJ_tdst_GameObject* copy, int32_t* out, int32_t a, int32_t b);
void Morcad_Boss_fni_FindFarthestVisible(OBJ_tdst_GameObject* copy, int32_t* out, int32_t from, int32_t count,
                                         OBJ_tdst_GameObject* ignored);
void Morcad_Boss_fnv_ClearPath(OBJ_tdst_GameObject* copy);
void Morcad_Boss_fnv_UnmarkOwnCell(OBJ_tdst_GameObject* copy);
void Morcad_Boss_fnv_MarkOwnCell(OBJ_tdst_GameObject* copy);
void Morcad_Boss_fnv_StartPathFollow(OBJ_tdst_GameObject* copy);
void Morcad_Boss_fnb_FollowWaypoint(OBJ_tdst_GameObject* copy, int32_t* out);
void Morcad_Boss_fnb_FinalApproach(OBJ_tdst_GameObject* copy, int32_t* out, float squaredDistance);
void Morcad_Boss_fnv_CheckTargetLeftPath(OBJ_tdst_GameObject* copy);
void Morcad_Boss_fnv_CheckWayBlocked(OBJ_tdst_GameObject* copy);
void Morcad_Boss_fnb_CheckWeaponHit(OBJ_tdst_GameObject* copy, int32_t* out);
void Morcad_Boss_fnv_MakeHurtMessage(OBJ_tdst_GameObject* copy, AI_tdst_Message* out);

// ---------------------------------------------------------------- fight-manager services
void Morcad_Boss_fni_ProcessHurtMessage(OBJ_tdst_GameObject* copy, int32_t* out, const AI_tdst_Message* message);
void Morcad_Boss_fni_Action_ActionInterraction(OBJ_tdst_GameObject* copy, int32_t* out, int32_t interaction);
void Morcad_Boss_fni_GetCombatStatus(OBJ_tdst_GameObject* copy, int32_t* out);

// ---------------------------------------------------------------- the combat manager
/// Appends the drone (the full list of five is reported and left as it
/// is); slot 3 runs the coordination function.
void Morcad_Combat_Manager_fnv_RegisterDrone(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* drone);
/// Removes every entry of the drone; slot 3 empties with the list.
void Morcad_Combat_Manager_fnv_UnregisterDrone(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* drone);
/// out = the drone's index, -1 (and the report) when absent.
void Morcad_Combat_Manager_fni_Find_Drone_Index(OBJ_tdst_GameObject* manager, int32_t* out,
                                                OBJ_tdst_GameObject* drone);
/// out = the object's word at the drone count's place (byte 288; 0 outside
/// its variables), which other models read on any object they hold.
void Morcad_Combat_Manager_fni_GetDroneCount(OBJ_tdst_GameObject* manager, int32_t* out);
/// The drone's place around the target: the stored one while the target
/// moved less than the square root of 2 since the places were computed,
/// else all places computed again (also when the asking drone is not
/// listed); a drone that is not listed gets the target itself.
void Morcad_Combat_Manager_fnv_GetDronePosition(OBJ_tdst_GameObject* manager, MATH_tdst_Vector* out,
                                                OBJ_tdst_GameObject* drone);
/// Every drone's place around the target (the anchor's direction, spread
/// evenly at 2.5), each place to the nearest free drone; out = the asking
/// drone's place.
void Morcad_Combat_Manager_fnv_ComputeSlots(OBJ_tdst_GameObject* manager, MATH_tdst_Vector* out, int32_t asking,
                                            OBJ_tdst_GameObject* drone);

/// out = the drone's marker (its variable 108, the copy's b_IsHeroEnemy); 0
/// for no drone.
void Morcad_Drone_fnb_IsMarked(OBJ_tdst_GameObject* drone, int32_t* out);
/// out = the squared horizontal distance between a and b.
void Morcad_Drone_fnf_PlanarDistSq(OBJ_tdst_GameObject* object, float* out, const MATH_tdst_Vector& a,
                                   const MATH_tdst_Vector& b);
