#pragma once
// The hero model's compiled procedures and tracks built so far. Procedures
// take the target object first (a hero; anything else gets the neutral answer
// and one log line) and switch the AI registers to it while they run; a
// procedure that answers writes through the pointer after the object.
// Tracks take nothing, run as the current instance and return 1000.

#include <cstdint>

#include "ai/AIstruct.h"
#include "sdk/MATHs/MATHvector.h"

// ---------------------------------------------------------------- tracks
int Kaelor_Init();
int Kaelor_Trk_Setup();
int Kaelor_PreFrame();
int Kaelor_PostFrame();
int Kaelor_ProcessMessages();
/// The behaviour bound while the hero is under script control: it does
/// nothing (the script that took control moves the hero).
int Kaelor_Trk_ScriptControl();
/// Slot 0's track, first of the hero's tracks each frame: the message hub
/// (an answer other than 1000 ends the frame with it), the time powers, the
/// stick variables and the debug keys.
int Kaelor_Trk_Input();
/// Track slot 2's behaviour on the ground (key kBhvGroundMovementKey):
/// fall check, steering from the stick or toward the go-to target, U-turn,
/// gait, wall slide and facing.
int Kaelor_Bhv_GroundMovement();
/// Track slot 2's combat behaviour in state 10 (key 0x057ccb4d): the
/// opponent, the guard, the attacks, the stances, the timed power, the
/// facing, and the way back to movement.
int Kaelor_Bhv_Combat();
/// Track slot 2's orient-to-object behaviour (key 0xbb000014): plays the
/// transition steps the procedures below describe.
int Kaelor_Bhv_OrientToObject();
/// Track slot 2's beam walk (key 0x057cca46): balancing along a beam (line
/// events of the flags 0x80400) and its joined pieces.
int Kaelor_Bhv_BeamWalk();
/// Track slot 2's approach (key 0x057cc96f): with the stick pushed, onto a
/// beam or an edge line within 0.8 that lies less than 80 degrees off the
/// sight.
int Kaelor_Bhv_ApproachLineEvent();
/// Track slot 2's hold on a vertical line (key 0xbb000024): a pole or a
/// rope; climbing, sliding, turning about it, attacks, jumping off, landing.
int Kaelor_Bhv_HangOnLine();
/// Track slot 2's column (key 0x057cc848): holding (sub-state 1093) and
/// leaving (1095); its attacks (key 0x33000b82, sub-state 1094).
int Kaelor_Bhv_Column();
int Kaelor_Bhv_ColumnAttack();
/// Track slot 2's rope swing (key 0x33000641): push, kick, let go, throw.
int Kaelor_Bhv_RopeSwing();
/// Where the throw off a rope lands: the ledge ahead within the distance
/// (0.3 out from it, 2 below), or (0, 0, 0) for none.
void Kaelor_fn_FindRopeLandingPoint(OBJ_tdst_GameObject* obj, MATH_tdst_Vector* out, float distance);
/// Track slot 2's jump-off turn round a held pole (key 0x33000bb9).
int Kaelor_Bhv_ColumnRelease();
/// Track slot 2's push-off (key 0x33000f20): 5 m/s along the wanted sight
/// until a wall is met face on or 0.25 s passed since its start.
int Kaelor_Bhv_PushOffWall();
/// Track slot 2's end of a drop (key 0x33000c23): after the drop action,
/// back to movement on the ground or into the fall (action 399).
int Kaelor_Bhv_Drop();
/// Track slot 2's ledge hang (key 0x057cc9cb): hanging by the hands and
/// climbing along the hold (actions 348 to 355 and 152), following the body
/// object; the jump button lets go or jumps off.
int Kaelor_Bhv_LedgeHang();
/// Track slot 2's drop landing (key 0x330008c2): sub-state 1801 until the
/// landing frame, then the landing action (1802) and back to movement or
/// the fight; the fall when the ground is gone.
int Kaelor_Bhv_DropLanding();
/// The death watch (key 0x33001303) a trap leaves on its own track slot:
/// once the hero is dead, message 110 to the object of its word 4, and the
/// slot emptied.
int Kaelor_fn_DeathWatch();

// ---------------------------------------------------------------- input
/// Frame counter of the input track.
void Kaelor_fn_FrameCounter(OBJ_tdst_GameObject* obj);
/// The signed angle by which the hero would turn from its sight to the stick
/// seen through the camera of view 0 (flag 0 the raw stick, else the
/// smoothed one); 0 at rest or without a camera. Held through a camera cut
/// while the stick stays within 0.1 of where it was.
void Kaelor_fn_fGetStickCameraAngle(OBJ_tdst_GameObject* obj, float* out, int32_t flag);
/// 1 when the stick (flag 0 raw, else smoothed) is deflected more than the
/// minimum and its angle is below the maximum.
void Kaelor_fnb_TestStickTurn(OBJ_tdst_GameObject* obj, int32_t* out, float maxAngle, float minDeflection,
                              int32_t flag);
void Kaelor_fnv_ResetInput(OBJ_tdst_GameObject* obj);
/// Button tests: 0 while the player has no control. IsActionDown answers
/// 255 for a held button.
void Kaelor_fnb_IsActionJustPressed(OBJ_tdst_GameObject* obj, int32_t* out, int32_t pad, int32_t action);
void Kaelor_fnb_IsActionJustReleased(OBJ_tdst_GameObject* obj, int32_t* out, int32_t pad, int32_t action);
void Kaelor_fnb_IsActionDown(OBJ_tdst_GameObject* obj, int32_t* out, int32_t pad, int32_t action);
void Kaelor_fnb_WasActionPressedWithin(OBJ_tdst_GameObject* obj, int32_t* out, int32_t pad, int32_t action,
                                       float seconds);
/// Direction tests (codes 1 forward, 2 back, 3 left, 4 right; 5 any).
void Kaelor_fnb_IsInputDir(OBJ_tdst_GameObject* obj, int32_t* out, int32_t dir);
void Kaelor_fnb_InputDirPressedWithin(OBJ_tdst_GameObject* obj, int32_t* out, float seconds, int32_t dir);
void Kaelor_fnb_IsDoubleTap(OBJ_tdst_GameObject* obj, int32_t* out, float gap, float age, int32_t dir);
/// Gives (non-zero, with the input state cleared) or takes the control.
void Kaelor_fnv_EnableControls(OBJ_tdst_GameObject* obj, int32_t value);
/// 1 unless the hero's action (position 196) is 89: a pressure plate counts him.
void Kaelor_fnb_MayPressPlate(OBJ_tdst_GameObject* obj, int32_t* out);
void Kaelor_fnv_CheckButtonSequences(OBJ_tdst_GameObject* obj);
/// out = 1 when the refill of the type applied.
void Kaelor_fnv_Refill(OBJ_tdst_GameObject* obj, int32_t* out, int32_t type);
/// The test keys of the debug flag; out = 1 when one acted.
void Kaelor_fnb_TestKeys(OBJ_tdst_GameObject* obj, int32_t* out);

// ---------------------------------------------------------------- ground
/// out = 1 when the hero stood on nothing (no ground within 0.2 m below four
/// probes around its feet, or a ground object of design flag 8) and the fall
/// was started.
void Kaelor_fn_CheckFall(OBJ_tdst_GameObject* obj, int32_t* out, int32_t flag);
/// The speed row of a stick deflection: the last of the three thresholds
/// reached (0 when none is).
void Kaelor_fn_iGetMovementActionBasedOnJoy(OBJ_tdst_GameObject* obj, int32_t* out, float ratio);
void Kaelor_fnv_RestartIdle(OBJ_tdst_GameObject* obj);
/// Back to standing, walking or running (speedRow -1: from the stick; -2
/// keeps the action) and the ground movement behaviour on slot 2.
void Kaelor_fn_TransitionToMovement(OBJ_tdst_GameObject* obj, int32_t speedRow, int32_t transition, int32_t blendA,
                                    int32_t blendB);
/// 1 while the player has control and no blocking action, state or
/// sub-state holds the hero.
void Kaelor_fnb_IsFree(OBJ_tdst_GameObject* obj, int32_t* out);
/// The stick in world axes through the camera of view 0, horizontal and of
/// length 1 (null without a camera or at rest).
void Kaelor_fn_vGetStickWorldDir(OBJ_tdst_GameObject* obj, MATH_tdst_Vector* out);
/// The axis of the object nearest the direction (made horizontal and of
/// length 1 in place): its sight, side or their reverses; on a 45-degree
/// border the reversed sight.
void Kaelor_fn_vSnapToObjectAxis(OBJ_tdst_GameObject* obj, MATH_tdst_Vector* out, OBJ_tdst_GameObject* object,
                                 MATH_tdst_Vector* dir);
/// Between action items the hero drifts toward the first transition
/// position (in z too during action 405) by frame time x rate.
void Kaelor_fnv_DriftToTransPos(OBJ_tdst_GameObject* obj, float rate);
/// In state 3 or 10 the hero faces the direction (made horizontal); a
/// stick pushed past 0.25 turns it further by the stick's angle; in state 3
/// it then stands (actions 3 then 1, idle restarted) and out = 1, else 0.
void Kaelor_fnb_FaceDirection(OBJ_tdst_GameObject* obj, int32_t* out, const MATH_tdst_Vector* dir);

// ---------------------------------------------------------------- air
/// Every jump (jump not 0: the take-off behaviour on slot 2) and fall (the
/// air behaviour) starts here. action -2 keeps the action; blendAction -2
/// sets it plainly, else through that transition (blendA, blendB). flags bit
/// 0 keeps the recorded start of the fall; bit 1 marks it known.
void Kaelor_fn_TransitionToAir(OBJ_tdst_GameObject* obj, int32_t action, int32_t jump, int32_t jumpToTarget,
                               int32_t blendAction, int32_t blendA, int32_t blendB, int32_t flags);
/// Track slot 2's take-off (key 0xbb000028): turns toward the jump while
/// the take-off action plays, then launches the jump.
int Kaelor_Bhv_TakeOff();
/// Track slot 2's air behaviour (key 0xbb000016): sub-states 1042 airborne
/// and 1043 wall action; the landing is its last step.
int Kaelor_Bhv_Air();
/// The second airborne behaviour (key 0x3300581b, bound by content):
/// sub-state 1042 only, the air behaviour's steps without its wall actions.
int Kaelor_Trk_AirLanding();
/// Track slot 2's wall run (key 0xbb00001c): contact 1051, climb 1052,
/// climb top 1054, run along the wall 1056.
int Kaelor_Bhv_WallRun();
/// Speed := (r cos t, r sin t, vz), t drawn in [0, 2 pi].
void Kaelor_fnv_RandomHop(OBJ_tdst_GameObject* obj, float vz, float r);
/// out = 1 when a beam among the reports under mask pushed the hero 2 m/s
/// away from its axis.
void Kaelor_fnb_SlideOffBeam(OBJ_tdst_GameObject* obj, int32_t* out, int32_t mask);
/// Sends message 788 to the objects of the reports under mask that take it
/// (single not 0: only when more than one report); out = 1 when one was sent.
void Kaelor_fnb_NotifyCollided(OBJ_tdst_GameObject* obj, int32_t* out, int32_t mask, int32_t single);
void Kaelor_fnv_StopSecondary222(OBJ_tdst_GameObject* obj);
/// Footstep particles of the ground material at pos (none for material -1)
/// and more of them scattered the higher the fall.
void Kaelor_fnv_LandingDust(OBJ_tdst_GameObject* obj, const MATH_tdst_Vector* pos, float height);
/// The same under the hero from its ground report (a material of filter bit
/// 0x10 duplicates the splash object instead).
void Kaelor_fnv_LandingEffects(OBJ_tdst_GameObject* obj, float height);
/// out = 1 when the hero landed on a ledge edge that is not a wall top and
/// was stopped there.
void Kaelor_fn_LandOnLedgeEdge(OBJ_tdst_GameObject* obj, int32_t* out);
/// out = 1 when a sloped edge (flag 0x40000) under the hero kicked it off.
void Kaelor_fn_PushOffSlopedEdge(OBJ_tdst_GameObject* obj, int32_t* out);
/// out = 1 when the running hero started a wall run against the wall ahead
/// (state 5, sub-state 1051, the orient steps into the wall-run behaviour).
void Kaelor_fn_GotoWallingEntry(OBJ_tdst_GameObject* obj, int32_t* out);
/// The object of the edge lying at the hang point (within 0.1); null when none.
void Kaelor_fno_GetHangPointObject(OBJ_tdst_GameObject* obj, OBJ_tdst_GameObject** out);

// ---------------------------------------------------------------- orient-to-object transitions
/// One or two steps; the step index starts over.
void Kaelor_fn_SetNbBhv_OrientToObjectTransitions(OBJ_tdst_GameObject* obj, int32_t n);
/// Step index (0 or 1; others are reported and change nothing): target
/// position (relative to the father when the hero has one), sight, up (each
/// (100000, 100000, 100000) to keep the hero's), time, start action (-2
/// none), fit of the action to the time (first step), next behaviour, end
/// action (-1 the gait's, -2 none).
void Kaelor_fn_TransitionToBhv_OrientToObject(OBJ_tdst_GameObject* obj, int32_t index, const MATH_tdst_Vector* pos,
                                              const MATH_tdst_Vector* sight, const MATH_tdst_Vector* up, float time,
                                              int32_t action, int32_t fitDuration, uint32_t track, int32_t value);
/// Starts the current step from the hero's pose; stop zeroes the speed now,
/// value keeps it zero through the steps.
void Kaelor_fnv_StartBhv_OrientToObject(OBJ_tdst_GameObject* obj, int32_t stop, int32_t value);

// ---------------------------------------------------------------- reactions and idle
void Kaelor_fnv_InitReactionTables(OBJ_tdst_GameObject* obj);
/// The reaction object plays an action drawn from the row of table A (a
/// row without actions plays none).
void Kaelor_fnv_RequestReaction(OBJ_tdst_GameObject* obj, int32_t row, float hold);
/// The same from table B, drawn only when start is not 0.
void Kaelor_fnv_RequestReactionEx(OBJ_tdst_GameObject* obj, int32_t row, int32_t start, float hold);
/// Per frame: once table A's hold has run out (-1: once the reaction
/// object's action ended) it is cleared and a table-B reaction of the last
/// row asked; without one, each time table B's hold runs out the same.
void Kaelor_fnv_UpdateReactionTimer(OBJ_tdst_GameObject* obj);
/// Sets 1 to 10 only; the sequence starts over.
void Kaelor_fnv_SetIdleSet(OBJ_tdst_GameObject* obj, int32_t set);
void Kaelor_fnb_HasLayerAbove50(OBJ_tdst_GameObject* obj, int32_t* out);
/// Each frame the hero stands: the idle sequence's next play.
void Kaelor_fnv_UpdateIdle(OBJ_tdst_GameObject* obj);
void Kaelor_fnv_InitIdleTables(OBJ_tdst_GameObject* obj);

// ---------------------------------------------------------------- collision zone sets
void Kaelor_SetupZde(OBJ_tdst_GameObject* obj, int32_t set);
void Kaelor_fnv_StartZoneBlend(OBJ_tdst_GameObject* obj, const MATH_tdst_Vector* point, float duration);
void Kaelor_fnv_UpdateZoneBlend(OBJ_tdst_GameObject* obj);
void Kaelor_fnv_ApplyZoneSet(OBJ_tdst_GameObject* obj);
void Kaelor_fnv_SetDefaultZoneCenters(OBJ_tdst_GameObject* obj);

// ---------------------------------------------------------------- life and availability
void Kaelor_fnv_RegenerateLife(OBJ_tdst_GameObject* obj);
void Kaelor_fnb_TakeLifeFromObject(OBJ_tdst_GameObject* obj, int32_t* empty);
void Kaelor_fnb_IsAvailable(OBJ_tdst_GameObject* obj, int32_t* out);
/// out := 1 when the hero holds an object of the kind (0 to 4), or any
/// object for kind 5.
void Kaelor_fnb_MatchesKind(OBJ_tdst_GameObject* obj, int32_t* out, int32_t kind);
void Kaelor_fnb_IsDead(OBJ_tdst_GameObject* obj, int32_t* out);

// ---------------------------------------------------------------- geometry and services
/// Stores the camera's focus point and tells the camera whether one is set
/// (the null vector: none).
void Kaelor_fnv_SetFocusPoint(OBJ_tdst_GameObject* obj, const MATH_tdst_Vector* point);
void Kaelor_fnv_GetFocusPoint(OBJ_tdst_GameObject* obj, MATH_tdst_Vector* out);
void Kaelor_fn_vSegmentPlaneIntersection(OBJ_tdst_GameObject* obj, MATH_tdst_Vector* out, const MATH_tdst_Vector* p,
                                         const MATH_tdst_Vector* n, const MATH_tdst_Vector* a,
                                         const MATH_tdst_Vector* b);
/// dir is set to length 1.2 in place, and reversed when the first
/// direction is blocked.
void Kaelor_fn_vFindFreeDirection(OBJ_tdst_GameObject* obj, MATH_tdst_Vector* out, const MATH_tdst_Vector* pos,
                                  MATH_tdst_Vector* dir, const MATH_tdst_Vector* up);
void Kaelor_fn_fGetCoefNormWithBoundary(OBJ_tdst_GameObject* obj, float* out, float coef, float min, float max);
void Kaelor_fn_fGetDistanceRatio(OBJ_tdst_GameObject* obj, float* out, OBJ_tdst_GameObject* object);
void Kaelor_fn_fGetTimeToTravelAtSpeed(OBJ_tdst_GameObject* obj, float* out, float distance, float speed);
/// The z of a and b is set to 0 in place.
void Kaelor_fn_vGetPerpendicularDir(OBJ_tdst_GameObject* obj, MATH_tdst_Vector* out, MATH_tdst_Vector* a,
                                    MATH_tdst_Vector* b);
/// The current action item lasts the given time (frequency at most 255).
void Kaelor_fnv_FitActionDuration(OBJ_tdst_GameObject* obj, int32_t channel, float seconds);
void Kaelor_fnv_GetTargetPos(OBJ_tdst_GameObject* obj, MATH_tdst_Vector* out);
/// A carrier (design flag 1 without 16) becomes the hero's father; anything
/// else detaches the hero from its father.
void Kaelor_fnv_AttachToCarrier(OBJ_tdst_GameObject* obj, OBJ_tdst_GameObject* object);
/// 1 when the hero has a father and that father carries actors (design
/// flag 1).
void Kaelor_fnb_IsOnCarrier(OBJ_tdst_GameObject* obj, int32_t* out);
/// Every 3 s, or when forced: the material under the point (-1 for none).
void Kaelor_fnv_ScanGroundMaterial(OBJ_tdst_GameObject* obj, const MATH_tdst_Vector* from, int32_t force);
/// Every 3.5 s, or when forced: the material type the ray from along the
/// direction meets, in mi_WallMaterial (-1 for none).
void Kaelor_fnv_UpdateWallMaterial(OBJ_tdst_GameObject* obj, const MATH_tdst_Vector* from,
                                   const MATH_tdst_Vector* direction, int32_t force);
/// Pushes the pushable objects of the hero's fitting collision reports aside
/// (two or more at once; one only after 2 s in the air or while landing keeps
/// the interaction); out = 1 when one was pushed.
void Kaelor_fnb_PushAwayObjects(OBJ_tdst_GameObject* obj, int32_t* out, int32_t mask);
/// 1 when a hero fits above pos: nothing within 0.4 of pos + 0.6 up and no
/// hit on the 1.2 above it.
void Kaelor_fnb_IsSpaceFree(OBJ_tdst_GameObject* obj, int32_t* out, const MATH_tdst_Vector* pos);

// ---------------------------------------------------------------- state changes and fight values
void Kaelor_fn_SetActionAndState(OBJ_tdst_GameObject* obj, AI_tdst_Function* function, int32_t action,
                                 int32_t state, int32_t subState);
void Kaelor_fnv_StartLifeUpgrade(OBJ_tdst_GameObject* obj);
void Kaelor_fni_GetAttackWeight(OBJ_tdst_GameObject* obj, int32_t* out);
void Kaelor_fni_GetStateWeight(OBJ_tdst_GameObject* obj, int32_t* out);
void Kaelor_fnb_IsNotAction89(OBJ_tdst_GameObject* obj, int32_t* out);

// ---------------------------------------------------------------- weapons
void Kaelor_fn_SetWeaponActivation(OBJ_tdst_GameObject* obj, int32_t index, int32_t on);
void Kaelor_fn_SetWeaponModifierActivation(OBJ_tdst_GameObject* obj, int32_t index, int32_t on);
void Kaelor_fnv_ClearHitList(OBJ_tdst_GameObject* obj);
void Kaelor_fnv_ResetAttackState(OBJ_tdst_GameObject* obj);
/// Draw type bit 2 the main sword, bit 1 the second weapon; position 1 in
/// the hands, 0 at rest (bone 18, the weapon holder's bone 0).
void Kaelor_fn_SnapSword(OBJ_tdst_GameObject* obj, int32_t position, int32_t drawType);
/// The foot zone object onto foot 1 or 2.
void Kaelor_fn_SnapFootZDE(OBJ_tdst_GameObject* obj, int32_t foot);
/// The second weapon of index 0..3 (a null weapon changes nothing).
void Kaelor_fnv_SetSecondWeapon(OBJ_tdst_GameObject* obj, OBJ_tdst_GameObject* weapon, int32_t index);
/// The next of the four second weapons, 3 wrapping to 0.
void Kaelor_fnv_NextWeapon(OBJ_tdst_GameObject* obj);
void Kaelor_fni_GetWeaponIndex(OBJ_tdst_GameObject* obj, int32_t* out);

// ---------------------------------------------------------------- camera
/// Stores whether the camera shows the hero; hiding it also puts out the glow.
void Kaelor_fnv_SetCameraShown(OBJ_tdst_GameObject* obj, int32_t shown);
/// While the camera shows the hero, his screen-effect level is at least
/// the level (0..1).
void Kaelor_fnv_RaiseScreenEffect(OBJ_tdst_GameObject* obj, float level);
/// In states 3 and 10 turns the hero to the sight (state 3 also restarts its
/// stand actions); out = 1 in state 3.
void Kaelor_fnv_AlignToCameraSight(OBJ_tdst_GameObject* obj, int32_t* out, const MATH_tdst_Vector* sight);
/// 1 when the first-person look may start (input on, no use or hang action,
/// no air, hurt or death state).
void Kaelor_fnb_CanLook(OBJ_tdst_GameObject* obj, int32_t* out);
/// 1 in behaviour states 3 and 10 with the sword drawn, unless secondary
/// action 437 or 438 or action 243 plays.
void Kaelor_fnb_IsReadyForSpecialView(OBJ_tdst_GameObject* obj, int32_t* out);
/// out = 0 in behaviour state 4 or during the actions 523 and 524; else 1.
void Kaelor_fnb_CanFollowPath(OBJ_tdst_GameObject* obj, int32_t* out);
/// The drag of a held box (kind 1): unless the loop kept in
/// mi_PushSoundHandle plays, the box's drag-start sound once and its drag
/// loop, whose handle is kept; a sound the box gives as 0 is not played.
void Kaelor_fnv_PlayDragSounds(OBJ_tdst_GameObject* obj);

// ---------------------------------------------------------------- messages and saved values
void Kaelor_fn_bProcessControlMessages(OBJ_tdst_GameObject* obj, int32_t* handled, const AI_tdst_Message* message);
void Kaelor_fnv_SaveStateToFactory(OBJ_tdst_GameObject* obj);
void Kaelor_fn_LoadSavedValues(OBJ_tdst_GameObject* obj);

// ---------------------------------------------------------------- fight
/// Starts a fight action from outside the combat behaviour: a sheathed start
/// near a target (closer than 4 m) becomes a dash, the action's sub-state is
/// set, the sword drawn and the combat behaviour bound to slot 2.
void Kaelor_fnv_StartAttack(OBJ_tdst_GameObject* obj, int32_t action);
/// Message 2 with the value to the companion (main actor 1); nothing
/// without one.
void Kaelor_fnv_NotifyCompanion(OBJ_tdst_GameObject* obj, int32_t value, OBJ_tdst_GameObject* other);
/// With the sword drawn: the secondary action, and the sword sheathed.
void Kaelor_fnv_SheatheWithAction(OBJ_tdst_GameObject* obj, int32_t action);
void Kaelor_fnv_ClearComboInput(OBJ_tdst_GameObject* obj);
/// The attack and jump buttons in combat as one move; out 1 when the move
/// must end the caller's frame. angle: |mf_StickRelAngle|.
void Kaelor_fn_bChooseAttack(OBJ_tdst_GameObject* obj, int32_t* out, float angle);
/// A vault off the wall the stick points into (within 30 degrees of
/// vertical and 45 degrees of its normal); out 1 when it started.
void Kaelor_fn_bTryWallVault(OBJ_tdst_GameObject* obj, int32_t* out);
/// The walling attack over the opponent from quarter 1 (front), 2 (behind),
/// 3 or 4 (the sides); any other quarter starts nothing.
void Kaelor_fnv_StartWallingAttack(OBJ_tdst_GameObject* obj, int32_t quarter);
/// 1 when the opponent is the best target within 3 m and 45 degrees ahead.
void Kaelor_fn_bCanWallingAttackOpponent(OBJ_tdst_GameObject* obj, int32_t* out);
/// An attack toward another enemy than the opponent, aimed with the stick;
/// out 1 when it started.
void Kaelor_fn_bTryMultiTargetAttack(OBJ_tdst_GameObject* obj, int32_t* out);
/// The counter stance taken with the guard and an attack button; out 1 when
/// it started.
void Kaelor_fn_bTryCounterStance(OBJ_tdst_GameObject* obj, int32_t* out);
/// The hero's weapons this frame: for each slot with its hit zone on, the
/// rebound off a wall or the sweep that strikes each actor once per swing
/// (at most ten), with the parries' sparks and recoil.
void Kaelor_fnv_ProcessWeaponStrikes(OBJ_tdst_GameObject* obj);
/// Track slot 2's timed power (key 0x33000f7e): the power stance 528 for
/// at most 15 s from its start; input 1 ends it, input 2 the power strike.
int Kaelor_Bhv_TimedPower();
/// A dash at the enemy aimed with the stick (45 degrees, 15 m) or the
/// opponent closer than 2 m, landing 1.25 m in front of it on ground found
/// below; out 1 when the strike started.
void Kaelor_fn_bPowerStrike(OBJ_tdst_GameObject* obj, int32_t* out);
/// Track slot 2's wall vault (key 0x33000f22): sub-states 2201 reaching the
/// wall, 2202 on it, 2203 vaulting toward the best enemy, 2204 kicking off.
int Kaelor_Bhv_WallVault();
/// Inputs 2 and 3 just pressed go into the first free of the two queued
/// input slots with the time; nothing with both taken.
void Kaelor_fn_QueueAttackInput(OBJ_tdst_GameObject* obj);
/// Track slot 2's knock-down reaction (key 0x330008d9): thrown down 1803,
/// lying 1804, struck while lying 1805, guarding on the ground 1806, and the
/// ways up.
int Kaelor_Bhv_KnockDown();
/// Track behaviours of the attacks from special stances: the attack pose
/// (key 0x33000dbe), from a pole (0x33000926), a hang (0x33000d26) and a
/// beam (0x33000dd2); each chains attacks and returns to its stance.
int Kaelor_Bhv_AttackPose();
int Kaelor_Bhv_PoleAttack();
int Kaelor_Bhv_HangAttack();
int Kaelor_Bhv_BeamAttack();
/// Track slot 2's leap over an actor (key 0x33000166, state 16): meeting
/// it 1601, carried beyond it 1602, landing 1603 into the air behaviour
/// (with a jump attack when one was queued).
int Kaelor_Bhv_VaultOverActor();
/// Track slot 2's hold of gao_InteractActor (key 0x0a000529): starting
/// 1143, holding 1144 until the action ends (a power pickup) or the hold
/// breaks; then the fight stance 1106.
int Kaelor_Bhv_ActorHold();
/// One power pickup: a tank, else with the tanks full a point; the
/// sixteenth counted pickup raises the points' maximum by 2 (at most twice
/// the tanks) and refills them. The interface shows each as an event.
void Kaelor_fnv_AddPowerPickup(OBJ_tdst_GameObject* obj);

// ---------------------------------------------------------------- poles and bars
/// After 0.4 s from the lock time: a horizontal bar, else a vertical pole or
/// rope. list -2 fills line-event list 0 from a sphere of radius 2.0 at
/// (0, 0, 0.8) in the hero's frame; -1 lets each grab fill its own; n uses
/// list n. out = 1 when grabbed.
void Kaelor_fn_CheckPoleGrab(OBJ_tdst_GameObject* obj, int32_t* out, int32_t list);
/// The nearest pole (flags 0x20) or rope (0x40) not held already: from the
/// ground only facing it within 45 degrees; the hero is attached to it and
/// carried to the hold point by an orient step into the pole behaviour.
void Kaelor_fn_GrabVerticalBar(OBJ_tdst_GameObject* obj, int32_t* out, int32_t list);
/// The nearest bar (line-event flag 0x10) of list n (-1: none; a ground of
/// material flag 8 fills list 0 around the hero): by the hero's state from a
/// hang (7), the air (4, 5) or the ground; the hero is attached to it and
/// carried to the grip by an orient step into the column behaviour (state
/// 9, sub-state 1093). out = 1 when grabbed.
void Kaelor_fn_GrabHorizontalBar(OBJ_tdst_GameObject* obj, int32_t* out, int32_t list);
/// The bar grab from a hang over list 1, filled from the box in front of
/// and above the hero.
void Kaelor_fn_CheckBarGrabFromHang(OBJ_tdst_GameObject* obj, int32_t* out);
/// The hero on the held column at its height rounded to a step of 0.5.
void Kaelor_fnv_SnapToColumn(OBJ_tdst_GameObject* obj);
/// 1 with the controls on when the stick's direction code is dir (5: any)
/// and it took that code this frame (seconds at most 0) or less than
/// seconds ago.
void Kaelor_fnb_InputDirHeld(OBJ_tdst_GameObject* obj, int32_t* out, float seconds, int32_t dir);
/// Runs on a swing pole (model 0x33000f88) the hero holds: the pole leans
/// toward the point by up to 5 degrees (full at 2.5 m horizontally) with a
/// wobble of its amplitude word falling by 2 a second.
void SwingPole_fn_BendToward(OBJ_tdst_GameObject* pole, const MATH_tdst_Vector* point);
/// Lets go of the pole: release particles, the sight kept, the wobble
/// restarted (amplitude 1, phase 0) on its track 2.
void SwingPole_fnv_Release(OBJ_tdst_GameObject* pole);
void SwingPole_fnv_EmitReleaseParticles(OBJ_tdst_GameObject* pole);
/// Track slot 2's climb-over from a hang (key 0x057ccadb).
int Kaelor_Bhv_ClimbOver();
/// Track slot 2's sideways walk along a narrow ledge (key 0x4e000910).
int Kaelor_Bhv_NarrowLedge();
// ---------------------------------------------------------------- edge searches
/// The edge point ahead the hero can jump up to and hang from: within the
/// distances along the sight (negative behind) and the heights above its
/// feet, the edge least off the sight. out and mv_HangPoint get the point
/// ((100000, 100000, 100000) when none); the best sets mv_HangNormal and
/// mi_HangType.
void Kaelor_fn_FindHangPoint(OBJ_tdst_GameObject* obj, MATH_tdst_Vector* out, float minDistance, float maxDistance,
                             float minHeight, float maxHeight);
/// The horizontal unit direction toward the nearest point of the edge (flags
/// meeting mask) least off the unit scan direction, within the distance and
/// angle (radians); (0, 0, 0) when none.
void Kaelor_fn_vScanForNearbyAutoOrientObject(OBJ_tdst_GameObject* obj, MATH_tdst_Vector* out,
                                              const MATH_tdst_Vector* direction, float halfWidth, float maxDistance,
                                              float maxAngle, int32_t mask);
/// 1 when a hanging body fits in front of the point along direction: three
/// spheres of 0.48 (0.68 out, from 0.28 below the point down to height below
/// it) meet nothing the hero's material filter keeps.
void Kaelor_fnb_HasRoomForBody(OBJ_tdst_GameObject* obj, int32_t* out, const MATH_tdst_Vector* point,
                               const MATH_tdst_Vector* direction, float height);
/// Registered searches (keys 0x057cc9a6, 0x0a00077d) run as the current
/// hero: mv_JumpTarget = where a jump straight ahead ends, on a hang edge or
/// at the full jump length; the near one (100000, 100000, 100000) unless a
/// landing edge lies within 2 m.
int Kaelor_fn_SearchJumpTarget();
int Kaelor_fn_SearchJumpTargetNear();

// ---------------------------------------------------------------- hang types and edge junctions
/// The hang action slots of set A (a type with a bit of 1, 4, 32) or set B
/// (2, 8, 16) and, for the six one-bit types, the hand offset; a type of
/// none of these bits is reported and changes no slot. mi_HangType := type.
void Kaelor_fnv_SetHangType(OBJ_tdst_GameObject* obj, int32_t type);
/// The climb action slots of subtype 32 or 64 (another value is reported);
/// the subtype is stored in every case.
void Kaelor_fnv_SetClimbSubtype(OBJ_tdst_GameObject* obj, int32_t subtype);
/// The first edge ahead of from along dir (normalised in place) below
/// from + height and under 3 m away horizontally, of a hang type (set
/// through Kaelor_fnv_SetHangType); (100000, 100000, 100000) when none.
void Kaelor_fn_vFindHangPoint(OBJ_tdst_GameObject* obj, MATH_tdst_Vector* out, const MATH_tdst_Vector* from,
                              MATH_tdst_Vector* dir, float height);
/// The junction of edge and next (entries of the list): 0 none (next -1,
/// or a next edge without horizontal extent), 1 a steep next edge or one
/// turning back, 2 a corner, 3 a small turn.
void Kaelor_fni_ClassifyEdgeJunction(OBJ_tdst_GameObject* obj, int32_t* out, int32_t list, int32_t edge,
                                     int32_t next);
/// The edge walk onto the nearest narrow edge (flags 0x1000a) within 0.3:
/// state 8 and one orient step into the edge-walk behaviour, facing away
/// from the wall (a landing also leaves its dust); out = 1 when it started.
void Kaelor_fnb_StartEdgeWalk(OBJ_tdst_GameObject* obj, int32_t* out);
/// The drop action by the body's tilt about the hero's side: 363 tilted
/// forward more than 30 degrees, 364 backward, else 362.
void Kaelor_fni_GetDropActionByAngle(OBJ_tdst_GameObject* obj, int32_t* out);
/// Lets go of the hang (action -2: chosen from the edge) into the air, the
/// fall measured from the hands.
void Kaelor_fnv_DropFromHang(OBJ_tdst_GameObject* obj, int32_t action);
/// A hit or trap knocks the hero off its hold: the damage is taken (unless
/// protected; a damage that is not a number or negative takes nothing) and
/// the hero falls (action 396), or dies falling when no life is left.
void Kaelor_fnv_KnockOffHold(OBJ_tdst_GameObject* obj, float damage);
/// Lets go of a column (action -2: by the column's sub-state 1091 or 1093;
/// another sub-state is reported and the hero stays detached where it is).
void Kaelor_fn_ReleaseFromColumn(OBJ_tdst_GameObject* obj, int32_t action);
/// The edge under the hero's feet (within 0.15, or any within 0.7 with jump
/// set): lowers it to hang, drops it to hang from a run or jump, or stops it
/// at a drop; else, with the stick pushed, steps it onto a beam or a narrow
/// ledge along the sight. out = 1 when one started.
void Kaelor_fn_CheckEdge(OBJ_tdst_GameObject* obj, int32_t* out, int32_t jump);
/// Pushing against a wall face on: the climb onto its top edge (line events
/// of the flags) 0.7 to 2.5 m above the feet, action 366 or 367 blended by
/// the height, into the climb behaviour; out = 1 when it started.
void Kaelor_fn_CheckLedgeClimb(OBJ_tdst_GameObject* obj, int32_t* out, int32_t flags);
/// Track slot 2's hang (key 0xbb000019): the hands kept on an edge, the
/// buttons that leave it, the shimmy and the corners.
int Kaelor_Bhv_Hang();
/// Track slot 2 at the end of a drop or a ledge climb (key 0x0a0001fa): the
/// edge below caught or the fall, the edge walk, or back to walking.
int Kaelor_Bhv_DropCatch();
/// In the air: the catch of the edge in front of the hands (a beam, a thin
/// edge, a ledge, a wall, a step-up, or the slam after a fall over 7 m);
/// out = 1 when one started.
void Kaelor_fn_CheckLedgeGrab(OBJ_tdst_GameObject* obj, int32_t* out);
/// The entry of list n that continues entry e at its end 1 (chained to it),
/// the one turning least toward the hero's back; -1 when none.
void Kaelor_fni_FindNextEdge(OBJ_tdst_GameObject* obj, int32_t* out, int32_t list, int32_t e);
/// Where a hero at p on edge a0-a1 (wall normal w) stops before the edge
/// b0-b1: inset x before the crossing (past it when b runs away from the
/// wall); a1 for parallel edges.
void Kaelor_fn_GetEdgeJunctionPoint(OBJ_tdst_GameObject* obj, MATH_tdst_Vector* out, const MATH_tdst_Vector* a0,
                                    const MATH_tdst_Vector* a1, const MATH_tdst_Vector* b0,
                                    const MATH_tdst_Vector* b1, const MATH_tdst_Vector* p,
                                    const MATH_tdst_Vector* w, float x);
// ---------------------------------------------------------------- hurts, traps, events and death
/// Hurt messages (id 1): out 1 when the hurt was taken. Traps go to the trap
/// procedure, melee weapon hits to the melee procedure.
void Kaelor_fn_bProcessHurtMessages(OBJ_tdst_GameObject* obj, int32_t* handled, const AI_tdst_Message* message);
void Kaelor_fn_bProcessTrapMessages(OBJ_tdst_GameObject* obj, int32_t* handled, const AI_tdst_Message* message);
/// Takes the damage (a damage that is not a number, infinite or negative
/// counts 0) and starts the hurt reaction (hurtAction with bit 31 restarts;
/// -2 none) or the death; out died = 1 when life reached 0.
void Kaelor_fn_bApplyHurt(OBJ_tdst_GameObject* obj, int32_t* died, float damage, int32_t hurtAction,
                          int32_t deathAction);
/// Event messages (id 2) by event number (value 3); out handled for the
/// events that say so.
void Kaelor_ProcessEventMessages(OBJ_tdst_GameObject* obj, int32_t* handled, const AI_tdst_Message* message);
/// Time scale 1 and the slow-motion variables cleared.
void Kaelor_fnv_EndSlowMotion(OBJ_tdst_GameObject* obj, int32_t value);
/// State 21 (sub-state 2102) with the death action (blendA -2: plainly, else
/// through the three blend values), life 0 and the death behaviour on slot
/// 2; nothing when already dying unless force is set.
void Kaelor_fnv_Die(OBJ_tdst_GameObject* obj, int32_t action, int32_t blendA, int32_t blendB, int32_t blendC,
                    float delay, int32_t force);
/// Track slot 2's death behaviour (key 0xbb000017): the rewind escape, the
/// dying steps and the in-game menu once the stored time is used up.
int Kaelor_Bhv_Rewind();
void Kaelor_fnv_ResetAfterCheckpoint(OBJ_tdst_GameObject* obj);
void Kaelor_fni_GetLife(OBJ_tdst_GameObject* obj, int32_t* out);
void Kaelor_fnb_DiedOfFall(OBJ_tdst_GameObject* obj, int32_t* out);
/// Registered functions around events (each returns 1000): the end of a
/// scripted go-to (0x33000fe7), the held object let go (0x3300581d), the
/// timed life-maximum increase (0x33001341), and the trap contact
/// (0x33001309) that runs on a trap object whose word 0 names its owner.
int Kaelor_Bhv_GotoArrived();
int Kaelor_Trk_ReleaseHeld();
int Kaelor_Bhv_LifeGain();
int Kaelor_fn_TrapContact();
/// A melee weapon hit (hurt types 4 and 6, sub-type 1) by the hero's state:
/// countered, blocked, out of a column, off a beam into a hang, or taken.
void Kaelor_fn_ProcessMeeleeWeaponHits(OBJ_tdst_GameObject* obj, const AI_tdst_Message* message);
/// The damage and the hurt reaction in state 18 (hurtAction with bit 31
/// restarts; -2 none) or the death (427/428, or 429/430 through 426 after a
/// knock-down, a guard break or the beam's 346).
void Kaelor_fnv_TakeWeaponHit(OBJ_tdst_GameObject* obj, float damage, int32_t hurtAction, int32_t deathAction);
/// A strike on the beam: the damage, then the fall to death or the drop to
/// hang below the nearest beam edge (side: the strike's signed angle).
void Kaelor_fnv_TakeBeamHit(OBJ_tdst_GameObject* obj, float side, float damage);
/// Drops the queued event messages 213 (weapon window open), keeping the
/// others in order.
void Kaelor_fnv_PurgeWindowOpenEvents(OBJ_tdst_GameObject* obj);

// ---------------------------------------------------------------- services to other models
/// current moved toward target by at most step (exactly target within it).
void fnf_StepTowards(OBJ_tdst_GameObject* obj, float* out, float current, float target, float step);
/// The actor is no longer the hero's near enemy (not in state 16).
void Kaelor_fnv_ForgetEnemy(OBJ_tdst_GameObject* obj, OBJ_tdst_GameObject* actor);
/// The move the hero plays while he holds a pole or bar (behaviour state 9):
/// his current action; 0 in any other state.
void Kaelor_fni_CombatMove(OBJ_tdst_GameObject* obj, int32_t* out);
/// out = 1 when the game interface should show itself for the hero (his
/// word 913 set), else 0.
void Kaelor_fnb_HudProbe(OBJ_tdst_GameObject* obj, int32_t* out);
/// out = the hero's narration state (his word 902).
void Kaelor_fni_GetNarrationState(OBJ_tdst_GameObject* obj, int32_t* out);
/// The point enemies aim at on the hero: his position.
void Kaelor_fnv_AimPoint(OBJ_tdst_GameObject* obj, MATH_tdst_Vector* out);
/// Knock-backs: at a ledge edge (the action set directly, no fall) and on a
/// slippery slope (a fall); out = 1 when started.
void Kaelor_fn_KnockBackAtLedge(OBJ_tdst_GameObject* obj, int32_t* out);
void Kaelor_fn_KnockBackOnSlope(OBJ_tdst_GameObject* obj, int32_t* out);
/// The highest ledge below the hero facing it: its point in mv_HangPoint
/// ((100000, 100000, 100000) for none); out = its flags, 0 for none.
void Kaelor_fn_FindLedgeBelow(OBJ_tdst_GameObject* obj, int32_t* out);
/// Drinking from the ground of material 53 or from the nearest source
/// object ahead; TryUseLifeSource only below maximum life. out = started.
void Kaelor_fn_StartLifeSource(OBJ_tdst_GameObject* obj, int32_t* out);
void Kaelor_fn_TryUseLifeSource(OBJ_tdst_GameObject* obj, int32_t* out);

// ---------------------------------------------------------------- short tracks bound by key
int Kaelor_Bhv_UseLifeSource();
int Kaelor_fn_ProbeCornerGround();
int Kaelor_Bhv_WeaponCharge();
int Kaelor_Bhv_LedgeHop();
int Kaelor_Bhv_ClimbCycle();
int Kaelor_Bhv_RunOff();
int Kaelor_Bhv_LadderAlign();
int Kaelor_Trk_RestoreState();

// ---------------------------------------------------------------- looks
/// Layer level (0..5) lowered by amount, not below 0, and shown; every
/// level 0 and its layer off.
void Kaelor_fnv_LowerLayerLevel(OBJ_tdst_GameObject* obj, int32_t layer, float amount);
void Kaelor_fnv_ClearLayerLevels(OBJ_tdst_GameObject* obj);
/// Every layer level moved by a random step (raise: 0..70, else -50..0),
/// kept within 0..255 and shown; a layer at 0 is off.
void Kaelor_fnv_ShiftLayers(OBJ_tdst_GameObject* obj, int32_t raise);
/// The glow object's four layers at level x 255; level 0 also clears the
/// glow and its target and switches the layers off.
void Kaelor_fnv_SetGlow(OBJ_tdst_GameObject* obj, float level);
void Kaelor_fnv_UpdateGlow(OBJ_tdst_GameObject* obj);
void Kaelor_fnv_RaiseGlow(OBJ_tdst_GameObject* obj, float level);
void Kaelor_fnv_EnableGlow(OBJ_tdst_GameObject* obj, int32_t on);
/// While the flash is lit it falls by twice the frame time (not below 0) as
/// the flash modifiers' level; they go off once, on the frame it reaches 0.
void Kaelor_fnv_FadeFlash(OBJ_tdst_GameObject* obj);
/// The flash modifiers' level 0 and the modifiers off.
void Kaelor_fnv_StopFlash(OBJ_tdst_GameObject* obj);
/// The flash layer: rises at 500 a second to 255, falls at the same rate;
/// a duration above 0 ends a rise after that long, -1.0 keeps it full.
void Kaelor_fnv_StartLayerFlash(OBJ_tdst_GameObject* obj, int32_t on, float duration);
void Kaelor_fnv_UpdateLayerFlash(OBJ_tdst_GameObject* obj);
void Kaelor_fnv_StopLayerFlash(OBJ_tdst_GameObject* obj);
void Kaelor_fnv_UpdateFade(OBJ_tdst_GameObject* obj);
void Kaelor_fnv_UpdateAlpha(OBJ_tdst_GameObject* obj);
void Kaelor_fnv_EmitAltFormParticles(OBJ_tdst_GameObject* obj);
void Kaelor_fnv_EmitFootParticles(OBJ_tdst_GameObject* obj);
void Kaelor_fnv_EmitSwordSparks(OBJ_tdst_GameObject* obj);
void Kaelor_fnv_LeaveState23(OBJ_tdst_GameObject* obj, int32_t attack);
/// Feet placement: mode 1 on the ground, 0 back to the animation; rate 0
/// or less switches at once; mode 1 waits delay seconds.
void Kaelor_fnv_SetFootIK(OBJ_tdst_GameObject* obj, int32_t mode, float rate, float delay);
void Kaelor_fnv_UpdateFeetIK(OBJ_tdst_GameObject* obj);
/// Hand targets: mode 0 back to the animation, another mode on the grips.
void Kaelor_fnv_StartHandTargets(OBJ_tdst_GameObject* obj, int32_t mode, float rate);
void Kaelor_fnv_UpdateHandTargets(OBJ_tdst_GameObject* obj);
int Kaelor_HandTargetsTrack();
/// Free flight: the stick flies the hero at 5 m/s (input 5 x3, input 7
/// x10), the second stick climbs; input 10 lands him on the ground movement.
int Kaelor_Bhv_FreeFlight();
int Kaelor_DebugGroundProbes();
/// Sets bit n (0 to 2: values 1, 2, 4) of the hero bit word (position 184)
/// of the global game state; other n and a missing hero change nothing.
void Kaelor_fnv_SetGlobalBit(OBJ_tdst_GameObject* hero, int32_t n);
/// A null position or sight leaves that part as it is.
void Kaelor_fnv_TeleportTo(OBJ_tdst_GameObject* obj, const MATH_tdst_Vector* pos, const MATH_tdst_Vector* sight);
/// Types 0, 1, 2 set bit 1, 2, 4 of the game state's flag word.
void Kaelor_fnv_SetObjectFlagBit(OBJ_tdst_GameObject* obj, int32_t type);
/// Dresses the hero for the weapon object (its kind, parts, visuals,
/// holder and bone deformers); without one takes off the worn weapon when
/// kind is -1 or the worn kind.
void Kaelor_fnv_EquipWeapon(OBJ_tdst_GameObject* obj, OBJ_tdst_GameObject* weapon, int32_t kind);
/// Called at fixed points, they do nothing.
void Kaelor_fnv_Event264(OBJ_tdst_GameObject* obj);
void Kaelor_fnv_EndPowerEffects(OBJ_tdst_GameObject* obj);
