#pragma once
// Procedures of the interactive objects and the encounter managers that
// other scripts call, until those scripts land (recorded stand-ins, see
// SCRpending.h).

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;
struct AI_tdst_Message;

/// Registers an actor of a kind (0 the player's, 1 a plain actor).
void Actor_Manager_fnv_AddActor(OBJ_tdst_GameObject* manager, int32_t kind, OBJ_tdst_GameObject* actor);
/// Registers a fighter of a type; out = 1 when it was taken.
void Fight_Manager_fnb_AddActor(OBJ_tdst_GameObject* manager, int32_t* out, int32_t type, OBJ_tdst_GameObject* actor);
/// Tells the fight manager that a slow motion starts (1) or ends (0).
void Fight_Manager_fnv_SetSlowMotion(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* caller, int32_t on);
void VCR_Manager_fnv_RaiseAvailableTime(OBJ_tdst_GameObject* manager, float seconds);
/// The message (id, value 3, value 4) to the interactive-object manager's listeners.
void IO_Manager_fnv_NotifyListeners(OBJ_tdst_GameObject* manager, int32_t id, int32_t value3, int32_t value4);
/// Takes up to amount from the object's reserve; answers what it gave.
float IO_fnv_TakeReserve(OBJ_tdst_GameObject* object, float amount);
int32_t IO_fni_GetReserve(OBJ_tdst_GameObject* object);
/// Starts the object sliding by a push vector.
void IO_fnv_StartPushed(OBJ_tdst_GameObject* object, const MATH_tdst_Vector& push);
/// Asks for a time rewind; out = 1 when it started.
void VCR_Manager_fnb_StartRewind(OBJ_tdst_GameObject* manager, int32_t* out, int32_t a, int32_t b, int32_t c);
/// 1 while the fight manager runs its own slow motion.
int32_t Fight_Manager_fnb_IsSlowMotion(OBJ_tdst_GameObject* manager);
int32_t Fight_Manager_fnb_IsFightSuspended(OBJ_tdst_GameObject* manager);
/// The object that started the fight manager's slow motion; null for none.
OBJ_tdst_GameObject* Fight_Manager_fno_GetSlowMotionCause(OBJ_tdst_GameObject* manager);

// ---------------------------------------------------------------- actor searches and fight questions
// The managers' answers are what a test scripted: an object answer is the
// scripted object reference (Script(name, Ref(object))); a per-actor answer
// is the one scripted for that actor (ScriptForActor), else the name's.
// Without the manager object every question answers none (0).

namespace scr::pending
{
/// Record(name, ...) answers value whenever the actor is the one asked about.
void ScriptForActor(const char* name, OBJ_tdst_GameObject* actor, double value);
}  // namespace scr::pending

/// The nearest actor of the category within range of the object; null for none.
OBJ_tdst_GameObject* Actor_Manager_fno_GetNearestActor(OBJ_tdst_GameObject* manager, int32_t category,
                                                       OBJ_tdst_GameObject* from, float range);
/// The best actor of the category around the object within the angle of the
/// direction and the range, other than the excluded one; null for none.
OBJ_tdst_GameObject* Actor_Manager_fno_GetBestActorForMultiTarget(OBJ_tdst_GameObject* manager, int32_t category,
                                                                  OBJ_tdst_GameObject* from,
                                                                  OBJ_tdst_GameObject* excluded,
                                                                  const MATH_tdst_Vector& dir, float angle,
                                                                  float range, int32_t context);
/// The actor's combat status bits (0 without an actor).
int32_t Fight_Manager_fni_GetActorCombatStatus(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor);
int32_t Fight_Manager_fni_GetActorKind(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor);
/// 1 when the actor's class differs from the given one.
int32_t Fight_Manager_fnb_ClassDiffers(OBJ_tdst_GameObject* manager, int32_t cls, OBJ_tdst_GameObject* actor);
/// Asks the actor to take part in an interaction of the type; not 0 when it does.
int32_t Fight_Manager_fni_DispatchActionInteraction(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* attacker,
                                                    OBJ_tdst_GameObject* actor, int32_t type);
void Fight_Manager_fnv_SetPowerActive(OBJ_tdst_GameObject* manager, int32_t on);
/// The interactive object of the type best placed for the hero; null for none.
OBJ_tdst_GameObject* IO_Manager_fno_FindBestObject(OBJ_tdst_GameObject* manager, int32_t type, int32_t tests,
                                                   const MATH_tdst_Vector& pos, const MATH_tdst_Vector& dir,
                                                   float range, float minAngle, float zMin, float zMax);
/// Delivers a melee hit message to the actor; the actor's answer (1 hit, 2 to
/// 4 blocked in its ways; 0 without an actor).
int32_t Fight_Manager_fni_DeliverHit(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor,
                                     const AI_tdst_Message& message);
/// The hardness of a breakable object (0 without one).
int32_t Breakable_fni_GetHardness(OBJ_tdst_GameObject* object);
/// The hero died: the fight manager marks it dead.
void Fight_Manager_fnv_MarkHeroDead(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* hero);
/// Takes the actor off the manager's category.
void Actor_Manager_fnv_RemoveActor(OBJ_tdst_GameObject* manager, int32_t category, OBJ_tdst_GameObject* actor);
/// The stored time the player may rewind becomes the seconds.
void VCR_Manager_fnv_SetAvailableTime(OBJ_tdst_GameObject* manager, float seconds);
/// The interactive objects on the segment from a to b are struck (a power
/// strike's dash).
void IO_Manager_fnv_StrikeObjectsOnSegment(OBJ_tdst_GameObject* manager, const MATH_tdst_Vector& a,
                                           const MATH_tdst_Vector& b);
/// Pushes the actors around the point away (radius, strength, speed, and
/// the range of heights).
void Actor_Manager_fn_Repulse_At(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* from, const MATH_tdst_Vector& at,
                                 float radius, float strength, float speed, int32_t low, int32_t high);
