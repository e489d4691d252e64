#pragma once
// Procedures of the interactive objects and the encounter managers that
// other scripts call, until those scripts land (recorded stand-ins, see
// SCRpending.h).

#include <cstdint>

#include "scripts/encounters/EncounterAliases.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/encounters/rewind/VCRManagerProcs.h"
#include "scripts/encounters/groups/ActorGroupProcs.h"
#include "scripts/encounters/sectors/SectorProcs.h"
#include "scripts/encounters/spawners/SpawnerProcs.h"
#include "scripts/enemies/actors/ActorManagerProcs.h"
#include "scripts/objects/IOManagerProcs.h"
#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;
struct AI_tdst_Message;

// ---------------------------------------------------------------- the fight manager's questions by actor model
// Each answers through the fight manager's actor-model dispatch for the
// models it knows (the hero, the companion, the soldiers, the birds, the
// villain and his copies, the projectiles, the climbing creature); an actor
// of any other model
// answers what a test scripted for it (ScriptForActor), else the name's
// scripted answer, else 0. Without the manager or the actor every answer is 0.

namespace scr::pending
{
/// Record(name, ...) answers value whenever the actor is the one asked about.
void ScriptForActor(const char* name, OBJ_tdst_GameObject* actor, double value);
}  // namespace scr::pending

/// The actor's kind (the dispatch's category).
int32_t Fight_Manager_fni_GetActorKind(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor);
/// 1 when the actor's class differs from the given one.
int32_t Fight_Manager_fnb_ClassDiffers(OBJ_tdst_GameObject* manager, int32_t cls, OBJ_tdst_GameObject* actor);
/// Asks the actor to take part in an interaction of the type; not 0 when it does.
int32_t Fight_Manager_fni_DispatchActionInteraction(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* attacker,
                                                    OBJ_tdst_GameObject* actor, int32_t type);
/// Delivers a melee hit message to the actor; the actor's answer (1 hit, 2 to
/// 4 blocked in its ways; 0 for an actor that runs no AI).
int32_t Fight_Manager_fni_DeliverHit(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor,
                                     const AI_tdst_Message& message);
/// The actor's combat status bits.
int32_t Fight_Manager_fni_GetActorCombatStatus(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor);
/// The actor's fight state; "Invalid Actor" for none.
int32_t Fight_Manager_fni_GetActorAttackStatus(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor);
/// The actor's whole life (the dispatch's life).
int32_t Fight_Manager_fni_GetActorTotalLife(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor);

// ---------------------------------------------------------------- the fight manager's layout, order and network services
// The test worlds' layout step over the manager's variables, and the
// manager's services that no body of the manager gives yet (recorded).

/// The manager's per-frame layout step: for each layout target that runs
/// AI, the grid cell under it (32 off the grids), the ring turned and
/// rebuilt (the soldiers holding its slots with their own grid marks off),
/// and one frame in five the expiry of blocks 1 s old and of reservations
/// 5 s old; then the ray cursor moves on (modulo 16).
void Fight_Manager_fnv_UpdateLayouts(OBJ_tdst_GameObject* manager);
void Fight_Manager_fnv_ClearPick(OBJ_tdst_GameObject* manager);
void Fight_Manager_fnv_NotePathRequest(OBJ_tdst_GameObject* manager);

// ---------------------------------------------------------------- the fight manager's and spawners' bookkeeping
// Recorded stand-ins of what a soldier's hurt, behaviours and death tell the
// encounter managers; questions answer what a test scripted (per actor where
// they name one).

/// The attackers of the target's ring 0 within the radius of the point
/// (the actor left out) step away from it.
void Fight_Manager_fnv_MakeRoom(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* target,
                                const MATH_tdst_Vector& point, float radius, OBJ_tdst_GameObject* leftOut);
void Fight_Manager_fnv_NoteAttackEnd(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* attacker,
                                     OBJ_tdst_GameObject* target);

// ---------------------------------------------------------------- what the spawner calls of the camera and the cinematic
/// The camera's end-of-encounter sequence on the camera object.
void Camera_fnv_StartSequence(OBJ_tdst_GameObject* camera);
/// The cinematic object's slots: the actor takes the slot; out = the slot's position.
void Cinematic_fnv_AssignSlot(OBJ_tdst_GameObject* cinematic, int32_t slot, OBJ_tdst_GameObject* actor);
void Cinematic_fnv_GetSlotPos(OBJ_tdst_GameObject* cinematic, MATH_tdst_Vector* out, int32_t slot);
void Cinematic_fnv_End(OBJ_tdst_GameObject* cinematic);

// ---------------------------------------------------------------- the sector's services to its flying attackers
// Bodies of their own over the sector's words (scripts/encounters/managers/
// SectorVars.h) until the sector's scripts land.

/// Takes the actor out of the sector's four attack slots; the spawner is
/// told (recorded); a bird forgets the sector and is killed with the flag
/// as its grant. out = 1 when the actor held a slot.
void Sector_fnb_RemoveActor(OBJ_tdst_GameObject* sector, int32_t* out, OBJ_tdst_GameObject* actor, int32_t flag);
/// The attacker's approach point by the hero's behaviour state (the slot
/// taken for it); null when every slot is another attacker's or the sector
/// has no offset for the state.
void Sector_fnv_GetApproachPoint(OBJ_tdst_GameObject* sector, MATH_tdst_Vector* out, OBJ_tdst_GameObject* attacker);
/// The anchor + 4 x the offset + (0, 0, 2) when slot 0 is free or the
/// attacker's (it is taken); null otherwise or without an offset.
void Sector_fnv_GetHoverPoint(OBJ_tdst_GameObject* sector, MATH_tdst_Vector* out, OBJ_tdst_GameObject* attacker);
/// Whether the sector's tracked actor is close in (recorded; the scripted
/// answer for the sector, else the name's; 0 for a null sector).
void Sector_fnb_IsCloseIn(OBJ_tdst_GameObject* sector, int32_t* out);
/// A bird's owner forgets its child: word 32 of the owner's variables := 0
/// (nothing for an owner with fewer words).
void fnv_ReleaseChildSlot(OBJ_tdst_GameObject* owner);
