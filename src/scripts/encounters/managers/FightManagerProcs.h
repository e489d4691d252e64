#pragma once
// The fight manager's procedures (the one instance on the object
// 0x08002717). Each takes the manager object first and runs with the
// manager as the current AI object, the registers put back on return; with
// no manager, or an object whose variables are not the manager's, it reports
// and answers 0 (none). References 1 and 2 stand for the hero and the
// companion.
//
// Fight state: a fight starts when the hero is available, fighters are
// registered, no cinematic runs and an attacker is engaged; it ends after
// 10 s of quiet (and 10 s after its start), when the spawners report every
// actor dead, or when the game flow ends it on request. Each change sets the
// music state: 3 fight, 0 calm, 4 won, 5 broken off.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;
struct AI_tdst_Message;

// ---------------------------------------------------------------- registered functions
int Fight_Manager_StartLayouts();   ///< 0x08001e23
int Fight_Manager_Trk_Messages();   ///< 0x08001e24
int Fight_Manager_Trk_Update();     ///< 0x08001e25
int Fight_Manager_Init();           ///< 0x0800277e
int Fight_Manager_RegisterRemoval(); ///< 0x0800277f
int Fight_Manager_OnRemove();       ///< 0x32002fa5
int Fight_Manager_Resync();         ///< 0x320116f4

// ---------------------------------------------------------------- fight state
int32_t Fight_Manager_fnb_IsFightOn(OBJ_tdst_GameObject* manager);
int32_t Fight_Manager_fni_GetFighterCount(OBJ_tdst_GameObject* manager);
/// The registered fighter count moves by the count; a count above 999 or
/// below 0 is reported and kept.
void Fight_Manager_fnv_AddFighters(OBJ_tdst_GameObject* manager, int32_t count);
void Fight_Manager_fnv_RemoveFighters(OBJ_tdst_GameObject* manager, int32_t count);
void Fight_Manager_fnv_StartFight(OBJ_tdst_GameObject* manager);
/// Ends a running fight: calm (music 0); won (music 4) when the end once
/// cleared was asked for.
void Fight_Manager_fnv_EndFightQuiet(OBJ_tdst_GameObject* manager);
void Fight_Manager_fnv_EndFightCleared(OBJ_tdst_GameObject* manager);
/// Ends a running fight whose end was requested (music 5); out = 1 when it ended.
void Fight_Manager_fnb_EndFightRequested(OBJ_tdst_GameObject* manager, int32_t* out);
void Fight_Manager_fnv_RequestEnd(OBJ_tdst_GameObject* manager);
void Fight_Manager_fnv_RequestEndWhenCleared(OBJ_tdst_GameObject* manager);
/// The per-frame start and end rule of the fight.
void Fight_Manager_fnv_UpdateFightState(OBJ_tdst_GameObject* manager);
/// The first engaged attacker's answer (a soldier's flag, an encounter
/// soldier's object reference); 0 when none is engaged.
void Fight_Manager_fnb_HasEngagedAttacker(OBJ_tdst_GameObject* manager, int32_t* out);

// ---------------------------------------------------------------- decision token and frames
/// out = 1 when the decision token is free this frame (one update frame in eight, not yet taken).
void Fight_Manager_fnb_IsIdle(OBJ_tdst_GameObject* manager, int32_t* out);
void Fight_Manager_fnv_TakeToken(OBJ_tdst_GameObject* manager);
/// The last step of every fight update: the next frame of eight, token free.
void Fight_Manager_fnv_EndUpdateFrame(OBJ_tdst_GameObject* manager);

// ---------------------------------------------------------------- suspension, slow motion, shared data
int32_t Fight_Manager_fnb_IsFightSuspended(OBJ_tdst_GameObject* manager);
/// out = 1 while the fight is suspended and the point lies less than 15 from the hero.
void Fight_Manager_fnb_IsSuspendedNear(OBJ_tdst_GameObject* manager, int32_t* out, const MATH_tdst_Vector& point);
/// The fight suspended (1) or resumed (0): enemies hold their attacks while
/// it is suspended; on resuming, the running soldiers of the first occupied
/// row of each layout in use leave their suspension.
void Fight_Manager_fnv_SetFightSuspended(OBJ_tdst_GameObject* manager, int32_t value);
/// Drops a pending suspension: sound state 5 stops and the fight resumes
/// (as Fight_Manager_fnv_SetFightSuspended 0 resumes it); out = whether one
/// was pending.
void Fight_Manager_fnv_CancelSuspension(OBJ_tdst_GameObject* manager, int32_t* out);
/// The hero's timed power on and off, and its fast-forward turned off: the same step.
inline void Fight_Manager_fnv_SetPowerActive(OBJ_tdst_GameObject* manager, int32_t on)
{
    Fight_Manager_fnv_SetFightSuspended(manager, on);
}
inline void Fight_Manager_fnv_FastForwardOff(OBJ_tdst_GameObject* manager, int32_t flag)
{
    Fight_Manager_fnv_SetFightSuspended(manager, flag);
}
void Fight_Manager_fnv_SetSlowMotion(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* cause, int32_t on);
int32_t Fight_Manager_fnb_IsSlowMotion(OBJ_tdst_GameObject* manager);
/// The object that started the slow motion; null for none.
OBJ_tdst_GameObject* Fight_Manager_fno_GetSlowMotionCause(OBJ_tdst_GameObject* manager);
/// 1 while the slow motion is on and the hero started it.
int32_t Fight_Manager_fnb_IsHeroSlowMotion(OBJ_tdst_GameObject* manager);
/// Kind bit 1: the enemies' data word = value; else kind bit 2: their stamp = value.
void Fight_Manager_fnv_SetData(OBJ_tdst_GameObject* manager, int32_t ignored, int32_t kind, float value);
void Fight_Manager_fnv_CountEvent(OBJ_tdst_GameObject* manager);
void Fight_Manager_fni_GetEventCount(OBJ_tdst_GameObject* manager, int32_t* out);
/// The object joins the ten watchers once (nothing when all are taken); leaves every entry it holds.
void Fight_Manager_fnv_AddWatcher(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* object);
void Fight_Manager_fnv_RemoveWatcher(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* object);


// ---------------------------------------------------------------- grid marks
/// The cell under layout target t carries the value 8 (a cell with the wall
/// bit 0x20 keeps its own); its value is kept in the target's cell word, 32
/// while the target stands off the grids, with no cell marked then.
void Fight_Manager_fnv_MarkTargetCell(OBJ_tdst_GameObject* manager, int32_t t, int32_t ignored);
/// Moves the actor onto free grid cells on the line from the point towards
/// it; out = 1 when it was placed on a cell other than 32.
void Fight_Manager_fnb_PlaceOnFreeLine(OBJ_tdst_GameObject* manager, int32_t* out, const MATH_tdst_Vector& point,
                                       OBJ_tdst_GameObject* actor);

// ---------------------------------------------------------------- fighter lists
/// Registers the actor as an attacker (type 1) or a target (type 2, which
/// also gets an attack layout the first time); out = 1 when it is listed
/// afterwards, 0 when its list is full. Another type is reported; out = 1.
void Fight_Manager_fnb_AddActor(OBJ_tdst_GameObject* manager, int32_t* out, int32_t type, OBJ_tdst_GameObject* actor);
/// The hero and the companion forget the actor as their enemy; then it
/// leaves its list (a target its layout) and the wave attack starts over.
void Fight_Manager_fnv_RemoveActor(OBJ_tdst_GameObject* manager, int32_t type, OBJ_tdst_GameObject* actor);
void Fight_Manager_fnv_ResetWave(OBJ_tdst_GameObject* manager);
/// out = the first slot of the hero's layout whose soldier runs AI and is
/// ready to lead a wave; -1 when none or when the hero is no layout target.
void Fight_Manager_fni_FindWaveSoldier(OBJ_tdst_GameObject* manager, int32_t* out);
/// One frame of the wave attack on the hero's layout (the update runs it
/// with fighters): state 0 waits for a crowded layout and a leader, 1 sends
/// the next slot's soldier, 2 waits for its attack, 3 closes the wave.
void Fight_Manager_fnv_StepWave(OBJ_tdst_GameObject* manager);

// ---------------------------------------------------------------- attack turns
/// The actor's turn counter in the target's layout + 1.
void Fight_Manager_fnv_AddTurn(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* target, OBJ_tdst_GameObject* actor);
/// The actor, holding a slot of the target's layout, is ready to attack;
/// the target is open to an attack.
void Fight_Manager_fnv_DeclareReady(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor,
                                    OBJ_tdst_GameObject* target);
/// out = 1 when the target is open to an attack and the actor is the ready
/// occupant with the highest turn counter (the lower slot on a tie); the
/// counters then move on.
void Fight_Manager_fnb_TakeAttackTurn(OBJ_tdst_GameObject* manager, int32_t* out, OBJ_tdst_GameObject* actor,
                                      OBJ_tdst_GameObject* target);
/// Flag 1: the attacker declares itself ready, as Fight_Manager_fnv_DeclareReady;
/// flag 0: its slot in the target's layout is no longer ready (ready time 0).
void Fight_Manager_fnv_SetAttackerEngaged(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* attacker,
                                          OBJ_tdst_GameObject* target, int32_t engaged);

// ---------------------------------------------------------------- targets, hits and orders
/// out = the actor's layout-target index; -1 for none or an actor that is no layout target.
void Fight_Manager_fni_GetTargetIndex(OBJ_tdst_GameObject* manager, int32_t* out, OBJ_tdst_GameObject* actor);
/// Mode 1: the notice (id 2, value 3 the code, value 4 the sender id) to every attacker.
void Fight_Manager_fnv_NotifyAttackers(OBJ_tdst_GameObject* manager, int32_t senderId, int32_t mode, int32_t code);
/// Search type 2: the attacker nearest to point + reach; type 1: the layout
/// target that passes every test its criteria bits ask for.
void Fight_Manager_fno_GetBestTarget(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject** out, int32_t type,
                                     OBJ_tdst_GameObject* asking, const MATH_tdst_Vector& point,
                                     const MATH_tdst_Vector& reach, float maxAngle, float lowest, float highest,
                                     int32_t criteria);
/// The running entry of list 1 (targets) or 2 (attackers) nearest to the
/// actor and nearer than the distance; none else.
void Fight_Manager_fno_GetNearestRegistered(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject** out,
                                            OBJ_tdst_GameObject* actor, int32_t list, float maxDistance);
/// The same search as the soldiers' orders ask it (list kind 1 targets, 2 attackers).
inline void Fight_Manager_fno_GetNearestListedActor(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject** out,
                                                    OBJ_tdst_GameObject* actor, int32_t listKind, float radius)
{
    Fight_Manager_fno_GetNearestRegistered(manager, out, actor, listKind, radius);
}
/// The node the navigation network chooses after the node: the network of
/// the node's first link set, through the choice of its root object. Null
/// for none, for a node in no network or a network without root, and for a
/// missing actor or node (each reported). The position is not used.
void Fight_Manager_fno_GetNextNavNode(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject** out,
                                      OBJ_tdst_GameObject* actor, OBJ_tdst_GameObject* node,
                                      const MATH_tdst_Vector& position);
void Fight_Manager_fnv_NoteHeroHit(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* attacker);
void Fight_Manager_fnv_CountHit(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor);
void Fight_Manager_fnv_ResetHitSeries(OBJ_tdst_GameObject* manager);
void Fight_Manager_fnb_IsTargetEngaged(OBJ_tdst_GameObject* manager, int32_t* out, OBJ_tdst_GameObject* actor);
void Fight_Manager_fnv_SetEngageDeclared(OBJ_tdst_GameObject* manager, int32_t* out, OBJ_tdst_GameObject* actor,
                                         int32_t value);
void Fight_Manager_fnv_StampTargetHit(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor);
void Fight_Manager_fnb_IsTargetHitOld(OBJ_tdst_GameObject* manager, int32_t* out, OBJ_tdst_GameObject* actor);
/// out = 1 when the target is a layout target engaged at least 2 s ago (a teleport may follow).
void Fight_Manager_fnb_TeleportDelayOver(OBJ_tdst_GameObject* manager, int32_t* out, OBJ_tdst_GameObject* target);
void Fight_Manager_fnv_StampEngagement(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor,
                                       const MATH_tdst_Vector& point);
void Fight_Manager_fnv_CountDownCooldowns(OBJ_tdst_GameObject* manager);
/// Whether the hero may make a teleport attack (always 0 for another actor).
void Fight_Manager_fnb_MayTeleportAttack(OBJ_tdst_GameObject* manager, int32_t* out, OBJ_tdst_GameObject* actor,
                                         OBJ_tdst_GameObject* excluded);
void Fight_Manager_fnv_NoteTeleportAttack(OBJ_tdst_GameObject* manager);
/// -1 for index -1; the distance from the target to its nearest occupant
/// (not the manager, not the excluded one); 9999 with none.
void Fight_Manager_fnf_GetNearestOccupantDistance(OBJ_tdst_GameObject* manager, float* out, int32_t t,
                                                  OBJ_tdst_GameObject* excluded);
/// Order messages (id 2048, value 3 the kind, value 1 the AI time).
void Fight_Manager_fnv_MakeOrderKind1(OBJ_tdst_GameObject* manager, AI_tdst_Message* out, const MATH_tdst_Vector& a,
                                      const MATH_tdst_Vector& b, OBJ_tdst_GameObject* object);
void Fight_Manager_fnv_MakeOrderKind2(OBJ_tdst_GameObject* manager, AI_tdst_Message* out, OBJ_tdst_GameObject* actor);
void Fight_Manager_fnv_MakeOrderKind3(OBJ_tdst_GameObject* manager, AI_tdst_Message* out, OBJ_tdst_GameObject* actor);
void Fight_Manager_fnv_MakeOrderKind7(OBJ_tdst_GameObject* manager, AI_tdst_Message* out);
void Fight_Manager_fnv_GiveOrder(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor, AI_tdst_Message* message);

// ---------------------------------------------------------------- layouts and attack limits
/// out = 1 when every slot of layout 0 of target index t holds another
/// occupant than the actor. A layout index other than 0, a target index
/// outside 0..1 or a slot count above 5 is reported and answers full.
void LayoutMatrix_IsFull(OBJ_tdst_GameObject* manager, int32_t* out, int32_t t, int32_t layout,
                         OBJ_tdst_GameObject* actor);
/// out = 0 when target index t has a usable layout with room for the actor; else -1.
void GetBestLayoutFromActor(OBJ_tdst_GameObject* manager, int32_t* out, int32_t t, OBJ_tdst_GameObject* actor);
/// out = whether the layout of target index t is full for attack
/// permission; 255 for an index the arrays do not hold.
void Fight_Manager_fnb_IsLayoutFull(OBJ_tdst_GameObject* manager, int32_t* out, int32_t t, int32_t layout);
void Fight_Manager_fni_CountNearOccupants(OBJ_tdst_GameObject* manager, int32_t* out, OBJ_tdst_GameObject* target);
void Fight_Manager_fni_CountFreeSlots(OBJ_tdst_GameObject* manager, int32_t* out, OBJ_tdst_GameObject* target,
                                      OBJ_tdst_GameObject* actor);
/// Near occupants / capacity (whole), less 0.5 for codes 220 and 230, not below 0; 0 with capacity 0.
void Fight_Manager_fnf_GetCrowding(OBJ_tdst_GameObject* manager, float* out, OBJ_tdst_GameObject* target,
                                   int32_t code);
void Fight_Manager_fnv_StartAttack(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* target, float duration);
void Fight_Manager_fnv_BlockAttacks(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* target, float duration);
void Fight_Manager_fnv_ReleaseActorSlots(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor);
void Fight_Manager_fnv_SendToOccupants(OBJ_tdst_GameObject* manager, int32_t t, const AI_tdst_Message* message);
void Fight_Manager_fni_GetSlotNumber(OBJ_tdst_GameObject* manager, int32_t* out, int32_t a, int32_t b, int32_t c);
void Fight_Manager_fno_ChooseTarget(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject** out,
                                    OBJ_tdst_GameObject* first, OBJ_tdst_GameObject* second);
/// The layout-target search of an actor of the given type: the best
/// target's search with the actor's probe as the reach and its decision
/// flags as the criteria.
void Fight_Manager_fno_FindLayoutTarget(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject** out, int32_t type,
                                        OBJ_tdst_GameObject* actor, const MATH_tdst_Vector& position,
                                        const MATH_tdst_Vector& direction, float halfAngle, float lowest,
                                        float highest, int32_t flags);
/// The attack-timer step of the fight update.
void Fight_Manager_fnv_StepAttackTimers(OBJ_tdst_GameObject* manager);
void Fight_Manager_fnv_DrawLayout(OBJ_tdst_GameObject* manager, int32_t t, int32_t layout, int32_t colour);

// ---------------------------------------------------------------- answers by actor model
/// Each answers the model's own value or procedure (0, none or the zero vector by default).
void Fight_Manager_fni_GetActorLife(OBJ_tdst_GameObject* manager, int32_t* out, OBJ_tdst_GameObject* actor);
void Fight_Manager_fni_GetActorHealth(OBJ_tdst_GameObject* manager, int32_t* out, OBJ_tdst_GameObject* actor);
/// The same as other scripts ask it: 0 without the manager or the actor;
/// an actor of a model the dispatch does not know is reported and answers 0.
int32_t Fight_Manager_fni_GetActorLife(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor);
/// The actor's whole life as other scripts ask it (the life the dispatch
/// answers, a soldier's extra life included): 0 without the manager or the
/// actor; a model the dispatch does not know is reported and answers 0.
int32_t Fight_Manager_fni_GetActorTotalLife(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor);
void Fight_Manager_fnv_GetActorAimPoint(OBJ_tdst_GameObject* manager, MATH_tdst_Vector* out,
                                        OBJ_tdst_GameObject* actor);
void Fight_Manager_fni_GetActorCombatMove(OBJ_tdst_GameObject* manager, int32_t* out, OBJ_tdst_GameObject* actor);
void Fight_Manager_fni_GetActorCombatStatus(OBJ_tdst_GameObject* manager, int32_t* out, OBJ_tdst_GameObject* actor);
void Fight_Manager_fni_DispatchActionInteraction(OBJ_tdst_GameObject* manager, int32_t* out,
                                                 OBJ_tdst_GameObject* initiator, OBJ_tdst_GameObject* actor,
                                                 int32_t type);
void Fight_Manager_fnb_DeliverToActor(OBJ_tdst_GameObject* manager, int32_t* out, OBJ_tdst_GameObject* actor,
                                      AI_tdst_Message* message);
/// The same three as other scripts ask them, 0 without the manager or the
/// actor: the actor's combat status bits; whether it takes part in an
/// interaction of the type (not 0 when it does); its answer to a melee hit
/// message (1 hit, 2 to 4 blocked in its ways, 0 for an actor that runs no
/// AI). An actor of a model the dispatch does not know is reported.
int32_t Fight_Manager_fni_GetActorCombatStatus(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor);
int32_t Fight_Manager_fni_DispatchActionInteraction(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* initiator,
                                                    OBJ_tdst_GameObject* actor, int32_t type);
int32_t Fight_Manager_fni_DeliverHit(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor,
                                     const AI_tdst_Message& message);
void Fight_Manager_fnb_ActorStatusDiffers(OBJ_tdst_GameObject* manager, int32_t* out, int32_t value,
                                          OBJ_tdst_GameObject* actor);
/// out := a VeshMan actor's frozen flag (`b_Frozen`); 0 for any other (logged).
void Fight_Manager_fni_GetSoldierWord1320(OBJ_tdst_GameObject* manager, int32_t* out, OBJ_tdst_GameObject* actor);
/// out := the manager's word 1800.
void Fight_Manager_fni_GetWord1800(OBJ_tdst_GameObject* manager, int32_t* out);
void Fight_Manager_fni_GetActorCategory(OBJ_tdst_GameObject* manager, int32_t* out, OBJ_tdst_GameObject* actor);
/// The actor's kind as other scripts ask it: its category (a VeshMan's
/// soldier class, 3 for the Soldier model, else 0); 0 without the manager or
/// the actor.
int32_t Fight_Manager_fni_GetActorKind(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor);
/// The actor's fight state: the hero's and the companion's attack status, a
/// VeshMan's combat status; any other model traces, 0; none traces "Invalid Actor".
void Fight_Manager_fni_GetActorAttackStatus(OBJ_tdst_GameObject* manager, int32_t* out, OBJ_tdst_GameObject* actor);
/// The same as a value: 0 without the manager; "Invalid Actor" for none.
int32_t Fight_Manager_fni_GetActorAttackStatus(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor);
/// VeshMan: its guard state; Soldier: 3; any other model: 0 (no trace).
void Fight_Manager_fni_GetActorGuardState(OBJ_tdst_GameObject* manager, int32_t* out, OBJ_tdst_GameObject* actor);
/// The thrower of a projectile; none for an object without identity flag 32
/// and for the actor models; any other model traces, none.
void Fight_Manager_fno_GetProjectileOwner(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject** out,
                                          OBJ_tdst_GameObject* object);
void Fight_Manager_fno_GetSoldierTarget(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject** out,
                                        OBJ_tdst_GameObject* actor);
void Fight_Manager_fno_GetActorLinkedObject(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject** out,
                                            OBJ_tdst_GameObject* actor);
/// The actor's priority: the hero 0, the companion 128 (a target the
/// enemies' priority test may protect); any other actor is reported, 0.
void GetActorPriority(OBJ_tdst_GameObject* manager, int32_t* out, OBJ_tdst_GameObject* actor);

// ---------------------------------------------------------------- notices from the soldiers
/// The last layout pick is forgotten: no ring (-1), slot and next slot 0.
void Fight_Manager_fnv_ClearPick(OBJ_tdst_GameObject* manager);
/// A soldier asked the grid for a path: the fight's path-requested flag
/// (the fight's scratch word, cleared when the fight state changes).
void Fight_Manager_fnv_NotePathRequest(OBJ_tdst_GameObject* manager);
/// The attacker's attack on the target ended: its slot's ready state runs
/// out 1 s later (its ready time := now).
void Fight_Manager_fnv_NoteAttackEnd(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* attacker,
                                     OBJ_tdst_GameObject* target);
