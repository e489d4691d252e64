#pragma once
// The actor manager (model Actor_Manager, its one instance on the object
// 0x080003b6): the actors in play by type (0 the hero and the companion, 1
// the enemies, 2 passed by no caller), the searches over them, the
// repulsion of the enemies from a point, the contact hurt of a trap, the
// companion's target, and a flag word kept in a factory record between the
// manager's lives.
//
// Every procedure runs on the manager object, its first argument. A null or
// wrong manager, a null asking actor or a type outside 0..2 is reported
// once per load generation and answers none. The searches answer their
// actor (null for none); the contact hurt and the companion's target write
// an out pointer. Actors are compared as stored: an entry is the reference
// of the object added.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

// ---------------------------------------------------------------- registered functions
/// 0x080003ac: takes every message, newest first; a store-state request
/// (id 7, value 3 1) from another object saves the flags.
int Actor_Manager_Trk_Messages();
/// 0x080003ad: stamps the timer's start and moves its track to the wait.
int Actor_Manager_TimerStart();
/// 0x32000868: waits f_TimerDuration seconds from the stamp (does nothing else).
int Actor_Manager_Trk_TimerWait();
/// 0x320003a8: AI order 30, design flag 0x4000, the active lists emptied,
/// the game state's word 73 set to 1.
int Actor_Manager_Init();
/// 0x320003a9: the message track on slot 0, the removal handler on event 6
/// of its own object, the flags loaded.
int Actor_Manager_StartUp();
/// 0x32002fa0: the game state's word 73 back to 0, the flags saved.
int Actor_Manager_OnRemoved();

// ---------------------------------------------------------------- lists and flags
/// Adds the actor to the active list of the type; a duplicate (active or
/// inactive) or a full list is refused with its report.
void Actor_Manager_fnv_AddActor(OBJ_tdst_GameObject* manager, int32_t type, OBJ_tdst_GameObject* actor);
/// Takes the actor out of the active list of the type (else of the inactive
/// one); the row's last entry moves into the freed slot.
void Actor_Manager_fnv_RemoveActor(OBJ_tdst_GameObject* manager, int32_t type, OBJ_tdst_GameObject* actor);
/// out = the flag word AND bit (n mod 32).
void Actor_Manager_fnb_GetFlag(OBJ_tdst_GameObject* manager, int32_t* out, int32_t n);
/// Sets (value not 0) or clears bit n mod 32 of the flag word.
void Actor_Manager_fnv_SetFlag(OBJ_tdst_GameObject* manager, int32_t n, int32_t value);
/// The flag word from the factory record of i_FactoryKey, when one holds an integer.
void Actor_Manager_fnv_LoadFlags(OBJ_tdst_GameObject* manager);
/// The flag word into the factory record of i_FactoryKey (made when none).
void Actor_Manager_fnv_SaveFlags(OBJ_tdst_GameObject* manager);

// ---------------------------------------------------------------- searches
/// The nearest active actor of the type to the actor, closer than range
/// (enemies out of the fight or busy are skipped); no sight test.
OBJ_tdst_GameObject* Actor_Manager_fno_GetNearestActor(OBJ_tdst_GameObject* manager, int32_t type,
                                                       OBJ_tdst_GameObject* actor, float range);
/// The nearest actor in sight within the radius whose horizontal direction
/// lies within maxAngle of the direction.
OBJ_tdst_GameObject* Actor_Manager_fno_GetNearestVisibleActorInCone(OBJ_tdst_GameObject* manager, int32_t type,
                                                                    OBJ_tdst_GameObject* actor,
                                                                    const MATH_tdst_Vector& direction, float maxAngle,
                                                                    float radius);
/// The nearest actor in sight within the radius and within 10 units; weak
/// actors (status 0x02) stop competing once a strong one is the best.
OBJ_tdst_GameObject* Actor_Manager_fno_GetNearestVisibleActor(OBJ_tdst_GameObject* manager, int32_t type,
                                                              OBJ_tdst_GameObject* actor, float radius);
/// The actor in sight within the radius whose horizontal direction makes
/// the smallest angle (below maxAngle) with the direction, among those the
/// context allows (1, 2, 5; 3, 6 with the weak preferred by distance; 4);
/// context 0 answers null at once.
OBJ_tdst_GameObject* Actor_Manager_fno_GetBestActorForMultiTarget(OBJ_tdst_GameObject* manager, int32_t type,
                                                                  OBJ_tdst_GameObject* attacker,
                                                                  OBJ_tdst_GameObject* excluded,
                                                                  const MATH_tdst_Vector& direction, float maxAngle,
                                                                  float radius, int32_t context);

// ---------------------------------------------------------------- services
/// Pushes the soldiers of type 1 standing strictly within the radius of the
/// point (horizontally) and strictly between the heights away from it, a
/// the push's duration and b its speed; the excluded actor is spared.
void Actor_Manager_fn_Repulse_At(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* excluded,
                                 const MATH_tdst_Vector& point, float radius, float a, float b, float zMin,
                                 float zMax);
/// Sends the trap's hurt message to every listed actor whose volume meets
/// the trap's; out = the number sent.
void Actor_Manager_fni_HurtTouchingActors(OBJ_tdst_GameObject* manager, int32_t* out, OBJ_tdst_GameObject* trap);
/// out = the enemy the companion should aim at, the companion herself, or null.
void Actor_Manager_fno_GetCompanionTarget(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject** out);

/// The names the hero's and companion's scripts use for two of them.
inline constexpr auto& Actor_Manager_fni_HitTouchingActors = Actor_Manager_fni_HurtTouchingActors;
inline constexpr auto& Actor_Manager_fno_ChooseCompanionTarget = Actor_Manager_fno_GetCompanionTarget;
