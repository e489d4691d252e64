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

// ---------------------------------------------------------------- registered functions
int Fight_Manager_StartLayouts();   ///< 0x08001e23
int Fight_Manager_Trk_Messages();   ///< 0x08001e24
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
/// The hero's timed power on (1) or off (0): enemies hold their attacks while it is on.
void Fight_Manager_fnv_SetPowerActive(OBJ_tdst_GameObject* manager, int32_t on);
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

// ---------------------------------------------------------------- fighter lists
/// Registers the actor as an attacker (type 1) or a target (type 2, which
/// also gets an attack layout the first time); out = 1 when it is listed
/// afterwards, 0 when its list is full. Another type is reported; out = 1.
void Fight_Manager_fnb_AddActor(OBJ_tdst_GameObject* manager, int32_t* out, int32_t type, OBJ_tdst_GameObject* actor);
/// The hero and the companion forget the actor as their enemy; then it
/// leaves its list (a target its layout) and the wave attack starts over.
void Fight_Manager_fnv_RemoveActor(OBJ_tdst_GameObject* manager, int32_t type, OBJ_tdst_GameObject* actor);
void Fight_Manager_fnv_ResetWave(OBJ_tdst_GameObject* manager);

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

// ---------------------------------------------------------------- answers by actor model
/// The actor's priority: the hero 0, the companion 128 (a target the
/// enemies' priority test may protect); any other actor is reported, 0.
void GetActorPriority(OBJ_tdst_GameObject* manager, int32_t* out, OBJ_tdst_GameObject* actor);
