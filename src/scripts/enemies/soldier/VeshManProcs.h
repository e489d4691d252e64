#pragma once
// The soldier model (VeshMan, model key 0x320007af): its registered
// functions and the procedures built so far. A procedure takes the soldier
// object first, switches the AI registers to it for its run and writes its
// results through its out pointers; on an object that is no soldier it
// reports "not a soldier object" once per load generation and answers 0.
// Reports of the soldier's own checks ("<procedure>: <text>") are logged
// once per load generation and change nothing else.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct AI_tdst_Message;
struct OBJ_tdst_GameObject;

// ---------------------------------------------------------------- registered functions
/// 0x320007cd, the initial track of slot 1: the soldier's start, then slot 1
/// runs the message track.
int VeshMan_Trk_Init();
/// 0x32000875, the initial track of slot 0: sensing, timers, the per-frame
/// steps of the other parts, body contacts and the target's geometry.
int VeshMan_Trk_Frame();
/// 0x320007bd, slot 1: the messages, newest first.
int VeshMan_Trk_Messages();
/// 0x320007ce, slot 2: holds the soldier still until its wake time, then
/// applies its combat order.
int VeshMan_Trk_Hold();
/// 0x320007cc: registration with the actor and fight managers.
int VeshMan_Register();
/// 0x32001293, AI event 6 of the soldier's object (its removal): death at once.
int VeshMan_DieOnRemoval();
/// 0x320007ca and 0x320017b8: the behaviour track may be left.
int VeshMan_SetTrackDone();
/// 0x3200582d: the sway of bone 64.
int VeshMan_SwayBoneEntry();
/// 0x32002799: held still while it touches its target in an attack.
int VeshMan_HoldOnTargetContact();
/// 0x32003477: the physics and weapons reset, alive or dead.
int VeshMan_ResetBody();

// ---------------------------------------------------------------- registered actions
/// Appends the entry word to the table ("Array is full" at 220 entries).
void VeshMan_fnv_RegisterAction(OBJ_tdst_GameObject* soldier, int32_t entry);
/// out = the first entry whose action id is the id's low 16 bits; -1 when none.
void VeshMan_fni_GetRegisteredAction(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t id);
/// out = 1 when the id (less 150 in the second set) is one of the attacks (never 0).
void VeshMan_fnb_IsAttackAction(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t id);
/// Index of the id among the attacks, -1 when absent; a found attack without
/// a target (resp. any found attack) is reported.
int32_t VeshMan_fni_FindAttackWithTarget(OBJ_tdst_GameObject* soldier, int32_t id);
int32_t VeshMan_fni_FindAttackNotWanted(OBJ_tdst_GameObject* soldier, int32_t id);
/// out = 1 for 0 and the idles; for the hit reactions 23, 24, 27, 28; for the
/// held reactions 25, 46, 84, 96, 122 (after the second-set correction).
void VeshMan_fnb_IsIdleAction(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t id);
void VeshMan_fnb_IsHitReaction(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t id);
void VeshMan_fnb_IsHeldReaction(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t id);
/// out = 1 when the current action number (less 150 in the second set for
/// 113, 114 and 150 up) is the id.
void VeshMan_fnb_IsCurrentAction(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t current, int32_t id);
/// out = the registered entry of one action.
void VeshMan_fni_GetAction4(OBJ_tdst_GameObject* soldier, int32_t* out);
void VeshMan_fni_GetAction7(OBJ_tdst_GameObject* soldier, int32_t* out);
void VeshMan_fni_GetAction41(OBJ_tdst_GameObject* soldier, int32_t* out);
void VeshMan_fni_GetAction50(OBJ_tdst_GameObject* soldier, int32_t* out);
void VeshMan_fni_GetAction51(OBJ_tdst_GameObject* soldier, int32_t* out);
void VeshMan_fni_GetAction94(OBJ_tdst_GameObject* soldier, int32_t* out);
/// The entry of 39 while state bit 0x2000 is set (the set-switch delay then
/// 0); -1 otherwise.
void VeshMan_fni_GetAction39(OBJ_tdst_GameObject* soldier, int32_t* out);
/// The knock or death reaction's entry: 121 or 125 in a fall, else 25 facing
/// the target, 120 turned away.
void VeshMan_fni_GetKnockAction(OBJ_tdst_GameObject* soldier, int32_t* out);

// ---------------------------------------------------------------- registration, attack history, blocking
/// The soldier's table: fixed entries, idles, attacks (with their history), fixed entries.
void VeshMan_fnv_RegisterActions(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_ClearAttackHistory(OBJ_tdst_GameObject* soldier);
/// The action into the first free history entry (0 does nothing).
void VeshMan_fnv_AddAttackHistory(OBJ_tdst_GameObject* soldier, int32_t action);
/// The block behaviour with the direction of the last hurt.
void VeshMan_fnv_StartBlock(OBJ_tdst_GameObject* soldier);
/// out = the entry of 30; of 59 (direction 1), 58 (2) or 60 (others).
void VeshMan_fni_GetBlockEntry(OBJ_tdst_GameObject* soldier, int32_t* out);
void VeshMan_fni_GetBlockDirectionEntry(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t direction);
/// An attack chosen with the flags as mask, started as an ordered attack.
void VeshMan_fnv_HelpDefend(OBJ_tdst_GameObject* soldier, int32_t flags);
void VeshMan_fnv_AddCounterRollStep(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_DueGuardRoll(OBJ_tdst_GameObject* soldier);

// ---------------------------------------------------------------- action requests
/// Plays the request's action (id + 150 in the second set; bit 31 restarts it).
void VeshMan_fnv_RequestAction(OBJ_tdst_GameObject* soldier, int32_t request);
/// The turn limits of a new behaviour (f: the action item's flag bit 1).
void VeshMan_fnv_SetupTurnForRequest(OBJ_tdst_GameObject* soldier, int32_t itemFlag);
/// The frequency control of animation player 0: the ratio kept across a
/// new action or item; the per-frame move toward the target (50 a second).
void VeshMan_fnv_RefreshAnimRatio(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_UpdateAnimFrequency(OBJ_tdst_GameObject* soldier);
/// Death with the request's action; action 84 with state flag 0x40000.
void VeshMan_fnv_StartDyingAction(OBJ_tdst_GameObject* soldier, int32_t request);
void VeshMan_fnv_StartAction84(OBJ_tdst_GameObject* soldier);
/// Cinematic start (now, or at the relative due time) and the return from it.
void VeshMan_fnv_StartCinematic(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_StartTimedCinematic(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_EndCinematic(OBJ_tdst_GameObject* soldier);
/// The behaviour of the entry (of the action id when lookup is set) starts
/// with the entry's action, restarted when force is set.
void VeshMan_fnv_StartRegisteredAction(OBJ_tdst_GameObject* soldier, int32_t code, int32_t force, int32_t lookup);
/// Back to the active state (nothing for a dead soldier).
void VeshMan_fnv_ResetToActive(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_StampSetSwitch(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_ClearSetSwitchDelay(OBJ_tdst_GameObject* soldier);
/// The action-set decision (mode 0 second set, 1 first set, 2 automatic),
/// at most once per delay; play: the switch action is played.
void VeshMan_fnv_SwitchActionSet(OBJ_tdst_GameObject* soldier, int32_t play, int32_t mode);
/// The engage track of the order's kind on slot 4, slot 2 emptied.
void VeshMan_fnv_ApplyOrderTransition(OBJ_tdst_GameObject* soldier, const AI_tdst_Message* order);
/// out = the order kind the soldier accepts for the wanted one (0 none).
void VeshMan_fni_GetAcceptableOrderKind(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t wanted);

// ---------------------------------------------------------------- messages, orders, allies
/// Stores a combat order (id 2048) in the queue of five, or replaces one.
void VeshMan_fnv_PostCombatOrder(OBJ_tdst_GameObject* soldier, const AI_tdst_Message* order);
/// out = 1 when a queued order of the same id and of kind 2 to 5 was replaced.
void VeshMan_fnb_ReplaceCombatOrder(OBJ_tdst_GameObject* soldier, int32_t* out, const AI_tdst_Message* order);
/// The allies touching zone 2, and whether one stands exactly on the soldier.
void VeshMan_fnv_ScanAllies(OBJ_tdst_GameObject* soldier);
/// out = 1 while no cinematic runs for the soldier.
void VeshMan_fnb_IsNotInCinematic(OBJ_tdst_GameObject* soldier, int32_t* out);

// ---------------------------------------------------------------- target and services
void VeshMan_fnv_SetTarget(OBJ_tdst_GameObject* soldier, OBJ_tdst_GameObject* target);
void VeshMan_fnv_ClearTarget(OBJ_tdst_GameObject* soldier, int32_t ignored);
/// out = how the target faces the soldier (1 front, 2 side, 3 back), 0 when
/// unchanged or none; a new situation rewrites the factors.
void VeshMan_fni_GetTargetSituation(OBJ_tdst_GameObject* soldier, int32_t* out, const MATH_tdst_Vector* targetSight,
                                    const MATH_tdst_Vector* fromTarget);
void VeshMan_fnv_UpdateBlockBonus(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_UpdateCounterRollStep(OBJ_tdst_GameObject* soldier);
void VeshMan_fni_GetLife(OBJ_tdst_GameObject* soldier, int32_t* out);
void VeshMan_fni_GetBaseLife(OBJ_tdst_GameObject* soldier, int32_t* out);
void VeshMan_fni_GetGuardState(OBJ_tdst_GameObject* soldier, int32_t* out);
void VeshMan_fni_GetActorType(OBJ_tdst_GameObject* soldier, int32_t* out);
void VeshMan_fni_GetSoldierClass(OBJ_tdst_GameObject* soldier, int32_t* out);
void VeshMan_fnb_IsFrozen(OBJ_tdst_GameObject* soldier, int32_t* out);
/// out = 64 out of the fight, 2 weak (class 256, not frozen), 512
/// teleporting, else the behaviour class.
void VeshMan_fni_GetCombatStatus(OBJ_tdst_GameObject* soldier, int32_t* out);
void VeshMan_fnv_GetHitPointPos(OBJ_tdst_GameObject* soldier, MATH_tdst_Vector* out);
void VeshMan_fnb_OrderedAttackOver(OBJ_tdst_GameObject* soldier, int32_t* out);
void VeshMan_fnb_OrderedAttackRunning(OBJ_tdst_GameObject* soldier, int32_t* out);
void VeshMan_fnv_ResetOrderedAttack(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_EndOrderedAttack(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_InterruptOrderedAttack(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_ClearSpawner(OBJ_tdst_GameObject* soldier);
/// Its spawner lets it go: it forgets the spawner (ClearSpawner).
void VeshMan_fnv_Release(OBJ_tdst_GameObject* soldier);
/// The spawner's two soldier parameters. The soldier has no variables for
/// them and none of its behaviours reads them: nothing is stored.
void VeshMan_fnv_SetSpawnParams(OBJ_tdst_GameObject* soldier, int32_t a, int32_t b);
void VeshMan_fnv_SetHeightBand(OBJ_tdst_GameObject* soldier, float minimum, float maximum);
void VeshMan_fnb_HitCountReached(OBJ_tdst_GameObject* soldier, int32_t* out);
void VeshMan_fni_GetDecisionMask(OBJ_tdst_GameObject* soldier, int32_t* out);
void VeshMan_fnb_FarFromTarget(OBJ_tdst_GameObject* soldier, int32_t* out, float minimum);
void VeshMan_fnb_InAction51(OBJ_tdst_GameObject* soldier, int32_t* out);
/// Hides the bones of shape part 0..5 in the source object's skeleton.
void VeshMan_fnv_HideShapePart(OBJ_tdst_GameObject* soldier, int32_t part, OBJ_tdst_GameObject* source);

// ---------------------------------------------------------------- grid cells
/// v_Pos, v_Sight and the five cell values around the soldier.
void VeshMan_fnv_SampleCells(OBJ_tdst_GameObject* soldier);
/// The soldier's own mark taken off its cell, and put back.
void VeshMan_fnv_RestoreGridCell(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_RemarkGridCell(OBJ_tdst_GameObject* soldier);
/// The soldier's own mark (32) follows it cell by cell; a cell of bit 0x20
/// is never overwritten.
void VeshMan_fnv_UpdateGridMark(OBJ_tdst_GameObject* soldier);
/// A soldier in a cell of bit 0x20 is pushed out, just past the cell's edge
/// on its own side (along -sight when it stands on the cell's centre).
void VeshMan_fnv_LeaveBlockedCell(OBJ_tdst_GameObject* soldier);
/// A wall cell ahead: a strafe to the free side or a path toward its best
/// position, reported or requested.
void VeshMan_fnv_CheckEdgeEscape(OBJ_tdst_GameObject* soldier);
/// The last point of the segment a..b whose samples are all on usable cells;
/// else the farthest usable point round b in rows (0 vector for none).
void VeshMan_fnv_FindFreePoint(OBJ_tdst_GameObject* soldier, MATH_tdst_Vector* out, float rows, float unused,
                               const MATH_tdst_Vector* a, const MATH_tdst_Vector* b);
void VeshMan_fnv_ResetTargetHistory(OBJ_tdst_GameObject* soldier, const MATH_tdst_Vector* v);
/// The nearest active player-side actor within f_OrderWeight (not the one
/// excluded) becomes the next target; out = 1 when taken.
void VeshMan_fnb_TakeNearestTarget(OBJ_tdst_GameObject* soldier, int32_t* out, OBJ_tdst_GameObject* excluded);

// ---------------------------------------------------------------- placement and best target position
/// The slot the fight manager gives the soldier at its target, and the
/// soldier's place relative to it.
void VeshMan_fnv_UpdatePlacementPoint(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_ClassifyPlacementGap(OBJ_tdst_GameObject* soldier);
/// v (its z set to 0 in place) joins the last five to-target vectors.
void VeshMan_fnv_PushToTargetHistory(OBJ_tdst_GameObject* soldier, MATH_tdst_Vector* v);
void VeshMan_fnv_UpdateDestination(OBJ_tdst_GameObject* soldier);
/// Where the soldier wants to be: its placement point or target with one,
/// else its destination or node, moved off a wall cell.
void VeshMan_fnv_GetBestTargetPosition(OBJ_tdst_GameObject* soldier, MATH_tdst_Vector* out,
                                       OBJ_tdst_GameObject* node);
/// The fight manager's order (not sent) of the kind the selector asks for.
void VeshMan_fnv_MakeManagerOrder(OBJ_tdst_GameObject* soldier, AI_tdst_Message* out, int32_t selector);
void VeshMan_fnb_IsWayAheadClear(OBJ_tdst_GameObject* soldier, int32_t* out);
/// out = 1 when the soldier is close in on the actor.
void VeshMan_fnb_IsCloseIn(OBJ_tdst_GameObject* soldier, int32_t* out, OBJ_tdst_GameObject* actor, int32_t layoutIndex);
void VeshMan_fnb_IsCloseInOnTarget(OBJ_tdst_GameObject* soldier, int32_t* out);
/// Reports a soldier outside its node's height band.
void VeshMan_fnv_CheckAllowedZone(OBJ_tdst_GameObject* soldier);
void VeshMan_fnb_IsSpawnLinkOpen(OBJ_tdst_GameObject* soldier, int32_t* out);

// ---------------------------------------------------------------- next action and selection predicates
/// The action to go on with outside the combat modes; out = an entry.
void VeshMan_fni_GetNextAction(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t current);
/// The move toward the first point of the path; out = an entry.
void VeshMan_fni_ChooseMoveToDestination(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t current);
void VeshMan_fnb_ShouldTeleport(OBJ_tdst_GameObject* soldier, int32_t* out, const MATH_tdst_Vector* point,
                                float random);
/// out = 1 when the target is within reach (flag: with a margin of 0.5).
void VeshMan_fnb_CanReachTarget(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t flag);
void VeshMan_fnb_IsInHoldZone(OBJ_tdst_GameObject* soldier, int32_t* out);
void VeshMan_fnb_CanEngageNow(OBJ_tdst_GameObject* soldier, int32_t* out);
void VeshMan_fnb_ShouldPlay50(OBJ_tdst_GameObject* soldier, int32_t* out, float random);
void VeshMan_fnb_RollAction41(OBJ_tdst_GameObject* soldier, int32_t* out, float random);
void VeshMan_fnb_NetLinkAllowsAction(OBJ_tdst_GameObject* soldier, int32_t* out);
void VeshMan_fnb_HadFrontContact(OBJ_tdst_GameObject* soldier, int32_t* out);
void VeshMan_fnb_IsLifeZero(OBJ_tdst_GameObject* soldier, int32_t* out);
void VeshMan_fnb_IsUnavailable(OBJ_tdst_GameObject* soldier, int32_t* out);
void VeshMan_fnb_IsAtDestination(OBJ_tdst_GameObject* soldier, int32_t* out);
/// out = 1 while the soldier waits on its navigation link.
void VeshMan_fnb_IsNetLinkWaiting(OBJ_tdst_GameObject* soldier, int32_t* out);

// ---------------------------------------------------------------- navigation
/// The flags of the link from the previous node to the new one (or from the
/// new one to the node after it).
void VeshMan_fnv_SetNetNode(OBJ_tdst_GameObject* soldier, OBJ_tdst_GameObject* from, OBJ_tdst_GameObject* to);
void VeshMan_fnv_StartFromSpawn(OBJ_tdst_GameObject* soldier, const AI_tdst_Message* message);
/// A grid path to the destination into av_Path (point 0 the destination).
void VeshMan_fnv_ComputePath(OBJ_tdst_GameObject* soldier, const MATH_tdst_Vector* destination);
/// Drops points on straight runs; out = the new count.
void VeshMan_fni_SimplifyPath(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t count);
void VeshMan_fnv_FollowPath(OBJ_tdst_GameObject* soldier);

// ---------------------------------------------------------------- teleport
void VeshMan_fnv_RequestTeleport(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_CancelTeleport(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_SpawnAppear(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_Teleport(OBJ_tdst_GameObject* soldier);
/// The object on the ground under the point (within the range below it),
/// stepped off a wall cell; out = 0 and nothing moved without ground.
void VeshMan_fnb_DropToGround(OBJ_tdst_GameObject* soldier, int32_t* out, OBJ_tdst_GameObject* object,
                              const MATH_tdst_Vector* position, float range);
void VeshMan_fnv_ResetTargetSpeedHistory(OBJ_tdst_GameObject* soldier, const MATH_tdst_Vector* v);
void VeshMan_fnv_PushTargetSpeed(OBJ_tdst_GameObject* soldier, const MATH_tdst_Vector* speed);
void VeshMan_fnv_GetAvgTargetSpeed(OBJ_tdst_GameObject* soldier, MATH_tdst_Vector* out);
void VeshMan_fnv_UpdateTeleportEffect(OBJ_tdst_GameObject* soldier);

// ---------------------------------------------------------------- sight, turning and surroundings
void VeshMan_fnv_UpdateSight(OBJ_tdst_GameObject* soldier);
/// The instant turn toward the actor (blended by the fraction).
void VeshMan_fnv_SetSight(OBJ_tdst_GameObject* soldier, OBJ_tdst_GameObject* actor, float blend, int32_t allowReverse);
void VeshMan_fnv_SetWantedSight(OBJ_tdst_GameObject* soldier, const MATH_tdst_Vector* direction,
                                int32_t onlyIfChanged);
void VeshMan_fnv_LookAtPosition(OBJ_tdst_GameObject* soldier, const MATH_tdst_Vector* position);
void VeshMan_fnb_IsNearObstacle(OBJ_tdst_GameObject* soldier, int32_t* out);
void VeshMan_fnv_UpdateSurroundings(OBJ_tdst_GameObject* soldier);

// ---------------------------------------------------------------- message handlers and combat orders
void VeshMan_fnv_TakeTwoPositions(OBJ_tdst_GameObject* soldier, const AI_tdst_Message* message);
void VeshMan_fnb_ArrivedAtPosition(OBJ_tdst_GameObject* soldier, int32_t* out);
void VeshMan_fnv_CheckArrival(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_CancelTwoPositions(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_EndRecall(OBJ_tdst_GameObject* soldier, int32_t key);
void VeshMan_fnv_CheckWeaponMessage(OBJ_tdst_GameObject* soldier, const AI_tdst_Message* message);
void VeshMan_fnv_LeaveSpawnerList(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_SendEventMessage22(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_ProcessCombatOrders(OBJ_tdst_GameObject* soldier, int32_t keep, int32_t prefer);
void VeshMan_fnv_ApplyCombatOrder(OBJ_tdst_GameObject* soldier);
/// out = 1 while a combat order is obeyed / one waits to be applied.
void VeshMan_fnb_HasActiveOrder(OBJ_tdst_GameObject* soldier, int32_t* out);
void VeshMan_fnb_HasNextOrder(OBJ_tdst_GameObject* soldier, int32_t* out);
void VeshMan_fnb_HasNextOrderOut(OBJ_tdst_GameObject* soldier, int32_t* out);
void VeshMan_fnv_StartOrderTrack(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_UpdateTeleportRequest(OBJ_tdst_GameObject* soldier);
void VeshMan_fnb_IsTargetAlive(OBJ_tdst_GameObject* soldier, int32_t* out);

// ---------------------------------------------------------------- behaviours
/// The behaviour of the registered-action entry (its low 16 bits the code):
/// state, class, reaction kind and slot-3 track of the code's row, its side
/// effects, the history shifted; out = the entry, or the unchanged behaviour
/// for an unsupported code (reported, nothing changed).
void VeshMan_fni_ChangeBehavior(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t entry);

// ---------------------------------------------------------------- hurt handling
/// One hurt message (id 1); out = 0 not taken, 1 hit (or killed), 2 blocked,
/// 3 hit that broke the guard chain, 4 riposte. A soldier without spawner,
/// or whose spawner's link is open, ignores every hurt.
void VeshMan_fni_ProcessHurtMessage(OBJ_tdst_GameObject* soldier, int32_t* out, const AI_tdst_Message* message);
/// The message's fields into the hurt variables (nothing for the soldier's
/// own message); a strength that is no number, infinite or negative is
/// reported and read as 0.
void VeshMan_fnv_ReadHurtMessage(OBJ_tdst_GameObject* soldier, const AI_tdst_Message* message);
void VeshMan_fnv_ApplyHurtDamage(OBJ_tdst_GameObject* soldier);
void VeshMan_fnb_IsHurtDeadly(OBJ_tdst_GameObject* soldier, int32_t* out, float strength);
/// The target to fight after a hit by the attacker (the current one when none is better).
void VeshMan_fno_GetTargetAfterHurt(OBJ_tdst_GameObject* soldier, OBJ_tdst_GameObject** out,
                                    OBJ_tdst_GameObject* attacker);
/// The combat order to fight the message's sender (all zero when none applies).
void VeshMan_fnv_MakeAttackerOrder(OBJ_tdst_GameObject* soldier, AI_tdst_Message* out, const AI_tdst_Message* message);
/// The target taken after a weapon or freezing hit.
void VeshMan_fnv_TargetAfterHit(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_ClearHurt(OBJ_tdst_GameObject* soldier);
/// Frozen for the seconds (time-factor steps at 0.1, the freeze effect).
void VeshMan_fnv_Freeze(OBJ_tdst_GameObject* soldier, float duration);
/// While the fight is suspended: frozen near the suspension point, thawed away from it.
void VeshMan_fnv_CheckSuspendFreeze(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_FreezeOnSuspend(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_UnfreezeOnResume(OBJ_tdst_GameObject* soldier);
/// The fight manager's resume: a soldier frozen by the suspension comes out of it.
void VeshMan_fnv_ResumeAfterSuspension(OBJ_tdst_GameObject* soldier);
/// Death of a soldier that fell out of the world.
void VeshMan_fnv_FallOutDeath(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_SetTurnTime(OBJ_tdst_GameObject* soldier, float seconds);
void VeshMan_fnv_SetTurnSpeed(OBJ_tdst_GameObject* soldier, float speed);
void VeshMan_fnv_MarkWeaponHitTaken(OBJ_tdst_GameObject* soldier);

// ---------------------------------------------------------------- guard state, block decision, hurt reactions
/// The guard-state word after the event (1, 2, 3, 4, 32 or a mode start).
void VeshMan_fnv_GuardEvent(OBJ_tdst_GameObject* soldier, int32_t event);
/// out = 1 when every bit of the mask is set in the guard-state word.
void VeshMan_fnb_TestGuardState(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t mask);
void VeshMan_fnb_ShouldBlockHurt(OBJ_tdst_GameObject* soldier, int32_t* out);
/// out = the registered entry of the hurt reaction; -1 none.
void VeshMan_fni_GetHurtReaction(OBJ_tdst_GameObject* soldier, int32_t* out);
/// out = the entry of 125 (facing the target) or 124.
void VeshMan_fni_GetFacingHurtReaction(OBJ_tdst_GameObject* soldier, int32_t* out);
void VeshMan_fnb_IsGuardBrokenByCount(OBJ_tdst_GameObject* soldier, int32_t* out);
void VeshMan_fnb_BlockOnAttack(OBJ_tdst_GameObject* soldier, int32_t* out);
void VeshMan_fnb_BlockOnHits(OBJ_tdst_GameObject* soldier, int32_t* out);
void VeshMan_fnb_SpawnerKeepsBlocking(OBJ_tdst_GameObject* soldier, int32_t* out);
/// out = 1 in the behaviour states 10, 11, 12, 15, 90 and 120 (the float is not read).
void VeshMan_fnb_IsIdleBehavior(OBJ_tdst_GameObject* soldier, int32_t* out, float ignored);
/// The guard down, the hit and counter counts cleared, the decision
/// tracks waiting the delay.
void VeshMan_fnv_ResetGuardChain(OBJ_tdst_GameObject* soldier, float delay);
void VeshMan_fnb_StartGuardTaunt(OBJ_tdst_GameObject* soldier, int32_t* out);
void VeshMan_fnb_StartGuardCounter(OBJ_tdst_GameObject* soldier, int32_t* out);
void VeshMan_fnv_StartGuardEvade(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_SetSlicePending(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_ClearSlicePending(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_ClearSliceFlags(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_UpdateGuardTimeout(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_UpdateCounterReadiness(OBJ_tdst_GameObject* soldier);

// ---------------------------------------------------------------- death, body and desintegration
/// Death: collisions off, the managers told, slots 3, 1, 0, 4 emptied and
/// the body removal in slot 2; an immediate death dates it 15 s back.
void VeshMan_fnv_StartDeath(OBJ_tdst_GameObject* soldier, int32_t immediate);
void VeshMan_fnv_ReleaseAtDeath(OBJ_tdst_GameObject* soldier, int32_t immediate);
/// The spawner told once that the soldier is gone (a recalled one shows life 1 meanwhile).
void VeshMan_fnv_ReleaseFromSpawner(OBJ_tdst_GameObject* soldier, OBJ_tdst_GameObject* spawner);
/// The attached object, the death effect and the slice partner destroyed,
/// stopping at the first refused destruction.
void VeshMan_fnv_DestroyAttachedObjects(OBJ_tdst_GameObject* soldier, int32_t immediate);
void VeshMan_fnv_StartDesintegrationEffect(OBJ_tdst_GameObject* soldier, OBJ_tdst_GameObject* bone);
/// The desintegration of a dying soldier (towards its flag-2 target, or the hero's object).
void VeshMan_fnv_StartDesintegration(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_DesintegrateTowardsHero(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_SetDesintegrationTiming(OBJ_tdst_GameObject* soldier, OBJ_tdst_GameObject* bone, float remaining);
void VeshMan_fnv_SetDesintegrationTimingRaw(OBJ_tdst_GameObject* soldier, OBJ_tdst_GameObject* bone, float remaining);
void VeshMan_fnv_ResetDesintegrationTiming(OBJ_tdst_GameObject* soldier, OBJ_tdst_GameObject* bone);
void VeshMan_fnv_GlowSlotsOff(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_ClearDeathGlowStates(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_UpdateBeamFlash(OBJ_tdst_GameObject* soldier);
/// The recall of the key: a soldier of that key gives up its slot and is
/// marked recalled; the key 0x32000000 removes any soldier at once.
void VeshMan_fnv_OnRecall(OBJ_tdst_GameObject* soldier, int32_t key);
/// out = 20 keep the behaviour, 5 it may be left, 2 leave it at once.
void VeshMan_fni_GetTransitionBlend(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t entry);

// ---------------------------------------------------------------- death effect, glow slots and kill
/// Each frame of the death effect: its objects follow the soldier, the glow
/// rises, holds and fades, and the effect stops D + 1 s after its start.
void VeshMan_fnv_UpdateDeathEffect(OBJ_tdst_GameObject* soldier);
/// A running effect not yet fading jumps to its fade.
void VeshMan_fnv_EndDeathEffect(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_StopDeathEffect(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_StopBeamFlash(OBJ_tdst_GameObject* soldier);
/// After a weapon hit, the first free glow slot of the kind's order is lit;
/// one slot per hit at most.
void VeshMan_fnv_AddGlowSlot(OBJ_tdst_GameObject* soldier, int32_t kind);
/// The proximity weight counts down; at 0 the soldier freezes for good.
void VeshMan_fnv_UpdateProximityTimer(OBJ_tdst_GameObject* soldier);
/// Death now: the desintegration raised (when it has one), weapons dark, no life left.
void VeshMan_fnv_KillNow(OBJ_tdst_GameObject* soldier);
/// Hit particles by the soldier's kind (ordinary or desintegrating).
void VeshMan_fnv_PlayHitEffect(OBJ_tdst_GameObject* soldier, int32_t value);
void VeshMan_fnv_StartDesintegrationPulse(OBJ_tdst_GameObject* soldier);
/// The time-factor steps reset, then one step of 0.1 s at full speed.
void VeshMan_fnv_PushShortPulse(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_StartDeathReaction(OBJ_tdst_GameObject* soldier, int32_t skipGlow);

// ---------------------------------------------------------------- weapon hits
void VeshMan_fnv_SendHurtMessage(OBJ_tdst_GameObject* soldier, OBJ_tdst_GameObject* target, int32_t a, int32_t b,
                                 int32_t c, int32_t d, int32_t e, int32_t f, float strength,
                                 const MATH_tdst_Vector* vector, float delay);
/// out = 1 when the weapon's sweep this frame met objects.
void VeshMan_fnb_CheckWeaponCollision(OBJ_tdst_GameObject* soldier, int32_t* out, OBJ_tdst_GameObject* weapon,
                                      const MATH_tdst_Vector* offset);
void VeshMan_fnv_ClearHitList(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_SetWeaponsActive(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_ClearWeaponsActive(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_SetWeaponState(OBJ_tdst_GameObject* soldier, int32_t channel, int32_t state);
void VeshMan_fnv_SetAllWeaponStates(OBJ_tdst_GameObject* soldier, int32_t on);
void VeshMan_fnv_UpdateWeaponFades(OBJ_tdst_GameObject* soldier);
/// out = 16, 8 or 0 by the zone-2 tag of an object touching the soldier.
void VeshMan_fni_GetGroundTag(OBJ_tdst_GameObject* soldier, int32_t* out);
/// out = 1 when the line of fire to the target is free.
void VeshMan_fnb_CanHitTarget(OBJ_tdst_GameObject* soldier, int32_t* out);
/// out = 1 when the ray from the soldier's position raised by the height,
/// along -scale x (point - (0, 0, height)), hits something.
void VeshMan_fnb_RayBlocked(OBJ_tdst_GameObject* soldier, int32_t* out, const MATH_tdst_Vector* point, float height,
                            float scale);
/// The weapon hit's hurt to the target, built from the attack descriptor.
void VeshMan_fnv_SendAttackHurt(OBJ_tdst_GameObject* soldier, OBJ_tdst_GameObject* target);
/// out = the attack type, types 3 to 5 turned into 0 unless the Global's flag 1 is set.
void VeshMan_fni_FilterAttackType(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t type);
/// One actor met by a weapon: hurt once per attack, then a clash or the follow-up.
void VeshMan_fnv_ProcessWeaponHit(OBJ_tdst_GameObject* soldier, OBJ_tdst_GameObject* actor);
/// out = the action played after a hit of the attack, -1 for none.
void VeshMan_fni_GetAttackFollowUp(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t id);
void VeshMan_fnv_ClearSweepHits(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_EmitClashSparks(OBJ_tdst_GameObject* soldier);
/// The hit sound of the kind on the soldier (the companion's own sounds when it is the attacker).
void VeshMan_fnv_PlayHitSound(OBJ_tdst_GameObject* soldier, OBJ_tdst_GameObject* attacker, int32_t kind);

// ---------------------------------------------------------------- best-action selection
/// out = an attack entry for the current entry, -1 for none.
void VeshMan_fni_ChooseAttack(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t current, int32_t depth, int32_t mask);
/// out = an idle entry for the current entry.
void VeshMan_fni_ChooseIdle(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t current);
/// out = 1 when the fall move 7 (resp. 4) is due.
void VeshMan_fnb_ShouldPlay7(OBJ_tdst_GameObject* soldier, int32_t* out);
void VeshMan_fnb_ShouldPlay4(OBJ_tdst_GameObject* soldier, int32_t* out);
/// out = the combat mode for the current entry and a draw of 0 to 99.
void VeshMan_fni_GetCombatMode(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t current, int32_t random);
void VeshMan_fni_GetBestAction(OBJ_tdst_GameObject* soldier, int32_t* out);
/// out = the entry of 19, 20, 21, 16 or an idle for the guard mode.
void VeshMan_fni_ChooseGuardMove(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t current);
/// out = 3 ahead, 1 or 2 by side, of b against a (both flattened and made unit in place).
void VeshMan_fni_GetDirectionSector(OBJ_tdst_GameObject* soldier, int32_t* out, MATH_tdst_Vector* a,
                                    MATH_tdst_Vector* b);
/// out = 16 while the second action set plays, else 2.
void VeshMan_fni_GetAttackMask(OBJ_tdst_GameObject* soldier, int32_t* out);
void VeshMan_fni_KeepEntry(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t entry);
void VeshMan_fnb_MayWait(OBJ_tdst_GameObject* soldier, int32_t* out);
void VeshMan_fnb_ShouldGuard(OBJ_tdst_GameObject* soldier, int32_t* out);
/// out = 1 when an attack at distance d and height difference dz is granted (r a draw of 0 to 99).
void VeshMan_fnb_CanAttackAt(OBJ_tdst_GameObject* soldier, int32_t* out, float d, float dz, float r);
void VeshMan_fnb_CanAttackFlagged(OBJ_tdst_GameObject* soldier, int32_t* out, float d, float dz, float r);
void VeshMan_fnb_FacesTargetAfterBlock(OBJ_tdst_GameObject* soldier, int32_t* out);
/// The hit particles at the soldier's hit point and above it.
void VeshMan_fnv_EmitHitParticles(OBJ_tdst_GameObject* soldier, int32_t kind);
/// out = 1 when the navigation has a path point to walk to (or needs none).
void VeshMan_fnb_PathPointReady(OBJ_tdst_GameObject* soldier, int32_t* out);
/// out = the probe of the layout-target search along the sight.
void VeshMan_fnv_GetProbeVector(OBJ_tdst_GameObject* soldier, MATH_tdst_Vector* out);

// ---------------------------------------------------------------- action interactions
/// out = 1 when the interaction id of the acting object is taken, 0 refused.
void VeshMan_fni_ActionInteraction(OBJ_tdst_GameObject* soldier, int32_t* out, OBJ_tdst_GameObject* actor, int32_t id);
/// The same handler under the name the companion's and objects' scripts use.
void VeshMan_fni_Interact(OBJ_tdst_GameObject* soldier, int32_t* out, OBJ_tdst_GameObject* actor, int32_t id);
/// Registered action 96 as behaviour (state bits 0x48000), when the content
/// allows it and the soldier desintegrates.
void VeshMan_fnv_StartAction96(OBJ_tdst_GameObject* soldier);

// ---------------------------------------------------------------- attack tables and small services
void VeshMan_fnv_CountBehaviourKind(OBJ_tdst_GameObject* soldier, int32_t kind);
void VeshMan_fni_GetAttackFlags(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t id);
void VeshMan_fnf_GetAttackHoldTime(OBJ_tdst_GameObject* soldier, float* out, int32_t id);
void VeshMan_fnv_PushTimePulse(OBJ_tdst_GameObject* soldier, float duration, float factor);
void VeshMan_fnv_SetTimePulse(OBJ_tdst_GameObject* soldier, int32_t index, float duration, float factor);
void VeshMan_fnv_ShortenTimePulse(OBJ_tdst_GameObject* soldier, int32_t index, float amount);
void VeshMan_fnv_ClearSideTracks(OBJ_tdst_GameObject* soldier);
void VeshMan_fnb_HasTimePulses(OBJ_tdst_GameObject* soldier, int32_t* out);
void VeshMan_fnv_ClearEnemyHitCount(OBJ_tdst_GameObject* soldier);
/// out = 1 when the encounter managers may let the soldier start an attack.
void VeshMan_fnb_MayStartAttack(OBJ_tdst_GameObject* soldier, int32_t* out);
void VeshMan_fnv_AddGuardRate(OBJ_tdst_GameObject* soldier);
/// b_GuardReady for this frame: held states, blockers, then the rolls.
void VeshMan_fnv_UpdateGuardRhythm(OBJ_tdst_GameObject* soldier);
/// out = a random delay before the next action-set decision.
void VeshMan_fnf_RandomSetSwitchDelay(OBJ_tdst_GameObject* soldier, float* out);
void VeshMan_fnv_ScheduleSetSwitch(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_StoreCinematicMessage(OBJ_tdst_GameObject* soldier, const AI_tdst_Message* message);

// ---------------------------------------------------------------- weapons in hand, push-away motion, effects
/// Duplicates the missing weapons of the channels with a template onto their bones.
void VeshMan_fnv_DrawWeapons(OBJ_tdst_GameObject* soldier);
/// Hides (0) or destroys (1) the weapon objects.
void VeshMan_fnv_HideWeapons(OBJ_tdst_GameObject* soldier, int32_t destroy);
/// out = the weapon channel (0..2) of the bone number, -1 for none.
void VeshMan_fni_GetWeaponChannel(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t bone);
void VeshMan_fnv_WeaponsOffAtDeath(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_SetDeathDuration(OBJ_tdst_GameObject* soldier);
/// out = 1 when the object collides with something (those of the hurt model hurt).
void VeshMan_fnb_BodyCollisionHurt(OBJ_tdst_GameObject* soldier, int32_t* out, OBJ_tdst_GameObject* object);
/// A push-away motion along the direction, unless one runs or the soldier reacts.
void VeshMan_fnv_RequestPush(OBJ_tdst_GameObject* soldier, const MATH_tdst_Vector* direction, float duration, float speed);
void VeshMan_fnv_UpdatePush(OBJ_tdst_GameObject* soldier);
/// Runs the time-factor step stack for the frame.
void VeshMan_fnv_UpdateTimeFactor(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_SetProximityWeight(OBJ_tdst_GameObject* soldier, const MATH_tdst_Vector* point);
void VeshMan_fnv_PlaceSliceBeam(OBJ_tdst_GameObject* soldier, int32_t direction);
void VeshMan_fnv_StartDeathEffects(OBJ_tdst_GameObject* soldier);
/// An emission source of the hit particles oriented by the action.
void VeshMan_fnv_AddHitParticles(OBJ_tdst_GameObject* soldier, int32_t action);

// ---------------------------------------------------------------- visual effects
void VeshMan_fnv_UpdateGlowSlots(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_StopGlowSlots(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_BodyGlowOff(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_ShowActionSetModifiers(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_ScreenPulseOff(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_StartScreenPulse(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_UpdateScreenPulse(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_SwayBone(OBJ_tdst_GameObject* soldier);
/// Ground particles under a landing of strength a, spread by b.
void VeshMan_fnv_EmitLandingParticles(OBJ_tdst_GameObject* soldier, float a, float b);
/// The listed bones of the source's skeleton take the shape's material.
void VeshMan_fnv_SetBoneShapes(OBJ_tdst_GameObject* soldier, OBJ_tdst_GameObject* source, OBJ_tdst_GameObject* shape);
/// out = the seconds the stacked time-factor steps still last.
void VeshMan_fnf_GetTimePulseRemaining(OBJ_tdst_GameObject* soldier, float* out);
void VeshMan_fnv_ResetTimeFactor(OBJ_tdst_GameObject* soldier);
