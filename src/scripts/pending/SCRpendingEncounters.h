#pragma once
// The fight manager's questions by actor model that tests still script for
// kit actors (see SCRpending.h).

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

/// Asks the actor to take part in an interaction of the type; not 0 when it does.
int32_t Fight_Manager_fni_DispatchActionInteraction(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* attacker,
                                                    OBJ_tdst_GameObject* actor, int32_t type);
/// Delivers a melee hit message to the actor; the actor's answer (1 hit, 2 to
/// 4 blocked in its ways; 0 for an actor that runs no AI).
int32_t Fight_Manager_fni_DeliverHit(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor,
                                     const AI_tdst_Message& message);
/// The actor's combat status bits.
int32_t Fight_Manager_fni_GetActorCombatStatus(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor);
