#pragma once
// The companion model (Talwe, model key 0x3300068e): her registered
// functions and the procedures other models and her own tracks call. A
// procedure takes the companion object first (an object or the reference 2),
// switches the AI registers to her for its run and writes its results
// through its out pointers; on an object that is not the companion it
// reports "not a companion object" once per load generation and leaves its
// outs at 0.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct AI_tdst_Message;
struct OBJ_tdst_GameObject;

// ---------------------------------------------------------------- registered functions
/// 0x0a000557, an event function of another object's model: the companion
/// (main actor 1) forgets the object that runs it as an order object.
int Talwe_evt_ForgetCurrentObject();
/// 0x33000689: initialisation.
int Talwe_evt_Init();
/// 0x3300068a: deactivation (leaves the managers, suspends, saves).
int Talwe_evt_Deactivate();
/// 0x3300068b: restore from her record, registration with the managers.
int Talwe_evt_Register();
/// 0x3300068c, slot 2: the main behaviour track.
int Talwe_trk_Main();
/// 0x33000695, slot 0: the per-frame function.
int Talwe_trk_Frame();
/// 0x0a0004e9, run by the per-frame function: the message pump.
int Talwe_trk_ProcessMessages();
/// 0x6400052d, slot 2: the action of an order.
int Talwe_trk_OrderAction();

/// 0x0a000503, slot 1: one frame of the current transition step.
int Talwe_trk_OrientToObject();
/// 0x0a0004d9: the end of a lever pull (then the second pull or the main
/// track).
int Talwe_trk_LeverUse();
/// 0x0a00050a: the second pull after the lever's delay.
int Talwe_trk_LeverWait();
/// 0x0a0004e2: the end of the second pull.
int Talwe_trk_LeverEnd();
/// 0x6400744b: the climb onto a push block (behaviour states 7000 to 7003).
int Talwe_trk_PushBlock();

/// 0x0a000511: the ledge climb (then hanging or the main track).
int Talwe_trk_ClimbLedge();
/// 0x3300074e: the take-off (turns her, waits for the action, jumps).
int Talwe_trk_TakeOff();
/// 0x33000750: the flight, a ledge grab on the way, the landing.
int Talwe_trk_Flight();
/// 0x33000756: hanging from an edge (behaviour states 3000 to 3011).
int Talwe_trk_Hang();
/// 0x3300096d: the steps of a ladder; 0x33000979: stepping off it.
int Talwe_trk_LadderClimb();
int Talwe_trk_LadderExit();

/// 0x33000764: the bow combat (states 5001 to 5006).
int Talwe_trk_Combat();
/// 0x0a000546, slot 3: the timed-order flag, her head turned toward the
/// hero, the end of her talk.
int Talwe_trk_Look();
/// 0x640009d5, one-shot: asks her for a comment (answered by her idle
/// reactions within 3 s).
int Talwe_evt_RequestComment();
/// 0x0a00051c: after her death (the game menu 5 s later).
int Talwe_trk_Dead();

// ---------------------------------------------------------------- life cycle
void Talwe_fnv_InitOrders(OBJ_tdst_GameObject* companion);
void Talwe_fnv_ForgetOrderObject(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* object);
void Talwe_fnv_Suspend(OBJ_tdst_GameObject* companion);
void Talwe_fnv_LeaveManagers(OBJ_tdst_GameObject* companion);
void Talwe_fnv_SaveToFactory(OBJ_tdst_GameObject* companion);
void Talwe_fnb_HasSavedState(OBJ_tdst_GameObject* companion, int32_t* out);
/// Bit 0 following the hero, bit 1 combat allowed, bit 2 side steps allowed.
void Talwe_fni_GetModeBits(OBJ_tdst_GameObject* companion, int32_t* out);
void Talwe_fnv_SetModeBits(OBJ_tdst_GameObject* companion, int32_t mode);
void Talwe_fnv_RestoreFromFactory(OBJ_tdst_GameObject* companion);
void Talwe_fnv_ShowGroupObject10(OBJ_tdst_GameObject* companion, int32_t flag);
void Talwe_fnv_ShowGroupObjects(OBJ_tdst_GameObject* companion, int32_t flag);
void Talwe_fni_SetBit(OBJ_tdst_GameObject* companion, int32_t* out, int32_t value, int32_t bit, int32_t flag);
void Talwe_fni_TestBit(OBJ_tdst_GameObject* companion, int32_t* out, int32_t value, int32_t bit);

// ---------------------------------------------------------------- main track
void Talwe_fnb_IsStanding(OBJ_tdst_GameObject* companion, int32_t* out);
void Talwe_fnb_IsWalking(OBJ_tdst_GameObject* companion, int32_t* out);
void Talwe_fnb_IsFidgetAction(OBJ_tdst_GameObject* companion, int32_t* out, int32_t action);
void Talwe_fni_GetStandAction(OBJ_tdst_GameObject* companion, int32_t* out);
void Talwe_fni_GetWalkAction(OBJ_tdst_GameObject* companion, int32_t* out);
void Talwe_fnb_JustActivated(OBJ_tdst_GameObject* companion, int32_t* out);
void Talwe_fni_ChooseFidget(OBJ_tdst_GameObject* companion, int32_t* out);
void Talwe_fnb_NoGroundBelow(OBJ_tdst_GameObject* companion, int32_t* out);
void Talwe_fnv_TrySideStep(OBJ_tdst_GameObject* companion, float* out);

// ---------------------------------------------------------------- navigation
/// Plans her path to the destination; out = 0. A start or destination that
/// no grid covers is no path.
void Talwe_fnv_StartPath(OBJ_tdst_GameObject* companion, float* out, const MATH_tdst_Vector* destination);
/// The same without the out word.
void Talwe_fnv_StartPath(OBJ_tdst_GameObject* companion, const MATH_tdst_Vector* destination);
void Talwe_fni_SkipGapPoints(OBJ_tdst_GameObject* companion, int32_t* out, int32_t n);
void Talwe_fnb_IsGapSegment(OBJ_tdst_GameObject* companion, int32_t* out);
void Talwe_fnb_IsLadderSegment(OBJ_tdst_GameObject* companion, int32_t* out);
void Talwe_fno_RayToPathPoint(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject** out);
void Talwe_fno_RayToMoveTarget(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject** out);
void Talwe_fnb_TryJumpGap(OBJ_tdst_GameObject* companion, int32_t* out);
void Talwe_fnb_TryDropDown(OBJ_tdst_GameObject* companion, int32_t* out);
void Talwe_fnb_TryClimbLedge(OBJ_tdst_GameObject* companion, int32_t* out, int32_t mask);

// ---------------------------------------------------------------- ladders and object use
/// With a ladder on her path and its foot or head near: the transition to
/// it and the ladder track; out = 1 when started.
void Talwe_fnb_TryUseLadder(OBJ_tdst_GameObject* companion, int32_t* out);
/// With a lever within 2 m or a grippable push block as her interact object:
/// the use started, out = 1. A block without a grip makes her face it.
void Talwe_fnb_TryInteract(OBJ_tdst_GameObject* companion, int32_t* out);
/// The best grip point on the edges in front of her within the distances
/// and heights, (100000, 100000, 100000) for none; with the own-object flag
/// only her interact object's edges may lie in the box, without it no push
/// block's.
void Talwe_fnv_FindGripPoint(OBJ_tdst_GameObject* companion, MATH_tdst_Vector* out, float minDistance,
                             float maxDistance, float minHeight, float maxHeight, int32_t ownObject);

/// The object of the grippable edge at v_SupportProbe (within 0.1 per
/// axis); null for none.
void Talwe_fno_FindSupportAt(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject** out);
/// Back to the main track with the action (gravity, dynamics, state 1).
void Talwe_fnv_ResumeMainTrack(OBJ_tdst_GameObject* companion, int32_t action);

/// Grabs an edge in front of her during a flight; out = 1 when she did.
void Talwe_fnb_TryGrabLedge(OBJ_tdst_GameObject* companion, int32_t* out);
/// Pushes her off an edge she landed on.
void Talwe_fnv_SlideOffEdge(OBJ_tdst_GameObject* companion);

/// Her face back to its action once her talk has ended.
void Talwe_fnv_EndTalk(OBJ_tdst_GameObject* companion);
/// Her reactions while she stands with stand action 1: a side step when the
/// hero crowds her, else the call-out and the comment she was asked for.
void Talwe_fnv_IdleReactions(OBJ_tdst_GameObject* companion);

// ---------------------------------------------------------------- commands
void Talwe_fnv_GoToObject(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* object);
void Talwe_fnv_GoToHero(OBJ_tdst_GameObject* companion);
void Talwe_fnv_InteractWith(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* object);
void Talwe_fnv_TeleportToObject(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* object);
void Talwe_fnv_ReleaseObjects(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* ignored = nullptr);
void Talwe_fnb_ClearReleasedOrders(OBJ_tdst_GameObject* companion, int32_t* out);
void Talwe_fnv_SetCombatAllowed(OBJ_tdst_GameObject* companion, int32_t value);
void Talwe_fnv_SetEvasive(OBJ_tdst_GameObject* companion, int32_t value);
void Talwe_fnv_ForgetEnemy(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* actor);
void Talwe_fnv_ForgetObject(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* object);
void Talwe_fni_GetLife(OBJ_tdst_GameObject* companion, int32_t* out);
void Talwe_fnb_IsHurtOrFighting(OBJ_tdst_GameObject* companion, int32_t* out);
void Talwe_fnb_IsHurtAction(OBJ_tdst_GameObject* companion, int32_t* out);
void Talwe_fnv_GetFacePos(OBJ_tdst_GameObject* companion, MATH_tdst_Vector* out);
void Talwe_fno_GetHead(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject** out);
void Talwe_fnv_SetFace(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* face);
/// Puts her at the position (unless null) facing the direction (unless
/// null; its z is cleared and it is normalised in place), back on her main
/// track.
void Talwe_fnv_PlaceAt(OBJ_tdst_GameObject* companion, const MATH_tdst_Vector* position,
                       MATH_tdst_Vector* direction);
/// out = 1 when the hero is within the range (and, with the check, a ray
/// from his eye height reaches her first).
void Talwe_fnb_HeroCanSeeMe(OBJ_tdst_GameObject* companion, int32_t* out, float range, int32_t check,
                            float eyeHeight);
void Talwe_fnv_UpdateCallOut(OBJ_tdst_GameObject* companion);
void Talwe_fnv_FitActionToTime(OBJ_tdst_GameObject* companion, float time);
/// The point where the line through p along v meets the plane through q of
/// normal n; p when the line is parallel to the plane.
void Talwe_fnv_IntersectLinePlane(OBJ_tdst_GameObject* companion, MATH_tdst_Vector* out, const MATH_tdst_Vector* p,
                                  const MATH_tdst_Vector* q, const MATH_tdst_Vector* n, const MATH_tdst_Vector* v);

// ---------------------------------------------------------------- transitions, airborne, combat entry
void Talwe_fn_SetNbBhv_OrientToObjectTransitions(OBJ_tdst_GameObject* companion, int32_t n);
/// Stores step `step`; nextTrack is a function reference (0 none).
void Talwe_fn_TransitionToBhv_OrientToObject(OBJ_tdst_GameObject* companion, int32_t step,
                                             const MATH_tdst_Vector* position, const MATH_tdst_Vector* sight,
                                             const MATH_tdst_Vector* up, float time, int32_t startAction,
                                             int32_t stretch, uint32_t nextTrack, int32_t endAction);
void Talwe_fnv_StartOrientToObject(OBJ_tdst_GameObject* companion, int32_t mode, int32_t value);
void Talwe_fnv_StartAirborne(OBJ_tdst_GameObject* companion, int32_t action, int32_t trackFlag, int32_t flagBit,
                             int32_t transition1, int32_t transition2, int32_t transition3);
void Talwe_fnv_JoinCombat(OBJ_tdst_GameObject* companion, int32_t action);
/// Her enemy forgotten, the fight manager left (while a fight is on), back
/// to the main track with the action.
void Talwe_fnv_StopCombat(OBJ_tdst_GameObject* companion, int32_t action);
/// The point where a projectile of the speed from the shooter meets the
/// target moving at the velocity; the target itself when it stands or no
/// meeting lies ahead.
void Talwe_fnv_ComputeInterceptPoint(OBJ_tdst_GameObject* companion, MATH_tdst_Vector* out,
                                     const MATH_tdst_Vector* shooter, const MATH_tdst_Vector* target, float speed,
                                     const MATH_tdst_Vector* velocity);
void Talwe_fnv_GetEnemyAimOffset(OBJ_tdst_GameObject* companion, MATH_tdst_Vector* out, OBJ_tdst_GameObject* enemy);

// ---------------------------------------------------------------- messages, hurts, death, reset
void Talwe_fnv_ProcessGameMessages(OBJ_tdst_GameObject* companion, int32_t* handled, const AI_tdst_Message* m);
void Talwe_ProcessHurtMessages(OBJ_tdst_GameObject* companion, int32_t* handled, const AI_tdst_Message* m);
void Talwe_fnv_ProcessControlMessages(OBJ_tdst_GameObject* companion, int32_t* handled, const AI_tdst_Message* m);
void Talwe_fnv_ReactToHurt(OBJ_tdst_GameObject* companion, const AI_tdst_Message* m);
/// Death with the action (-1 keep it; -2 keep it and flag the camera message).
void Talwe_fnv_Die(OBJ_tdst_GameObject* companion, int32_t action);
void Talwe_fnv_Reset(OBJ_tdst_GameObject* companion);
void Talwe_fnb_IsDead(OBJ_tdst_GameObject* companion, int32_t* out);
void Talwe_fnv_Talk(OBJ_tdst_GameObject* companion, float duration);
void Talwe_fnv_SetFaceAction(OBJ_tdst_GameObject* companion, int32_t action);
void Talwe_fnv_ClearObjectRefs(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* object);
void Talwe_fnv_ResetBone8Matrix(OBJ_tdst_GameObject* companion);
void Talwe_fnv_ResetBone7Matrix(OBJ_tdst_GameObject* companion);

// ---------------------------------------------------------------- orders, per frame
void Talwe_fnv_UpdateOrders(OBJ_tdst_GameObject* companion);
void Talwe_fni_ChooseOrder(OBJ_tdst_GameObject* companion, int32_t* out);
void Talwe_fnv_StartOrder(OBJ_tdst_GameObject* companion, int32_t index);
void Talwe_fnv_OrderGoTo(OBJ_tdst_GameObject* companion, int32_t index);
void Talwe_fnv_OrderInteract(OBJ_tdst_GameObject* companion, int32_t index);
void Talwe_fnv_OrderFollow(OBJ_tdst_GameObject* companion, int32_t index);
void Talwe_fnv_OrderPlaceAt(OBJ_tdst_GameObject* companion, int32_t index);
void Talwe_fnv_OrderPlayAction(OBJ_tdst_GameObject* companion);
void Talwe_fnv_AttachToSupport(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* object);
/// Continuous damage on or off; answers on.
int32_t Talwe_fnv_SetContinuousDamage(OBJ_tdst_GameObject* companion, int32_t on);
