#pragma once
// What the flock manager, the swarm manager and the bat share: their models
// found by one of their registered functions (their model keys are the
// content's), the procedure scopes over their variables, the sends between
// them, the hero's sword and the points of generation.

#include <cstdint>

#include "scripts/enemies/bats/BatVars.h"
#include "scripts/enemies/bats/FlockManagerVars.h"
#include "scripts/enemies/bats/SwarmManagerVars.h"
#include "scripts/enemies/birds/BirdsCommon.h"

namespace enemy::bats
{
/// A function of each model: its initialisation and its per-frame track.
constexpr uint32_t kFlockInitKey = 0x0a00060eu, kBatFrameKey = 0x6c000099u, kSwarmInitKey = 0x33000d6du;
/// The bat template a flock duplicates.
constexpr uint32_t kBatTemplateKey = 0x3200181fu;
/// Command message: value 3 of a kEvent message and its value 4.
constexpr int32_t kCommand = 550, kHang = 4, kFlyFree = 3, kRelease = 5, kVanished = 525;

/// True when the object's model lists the function of the key.
bool RunsModelOf(OBJ_tdst_GameObject* object, uint32_t functionKey);

/// A bat's or a flock manager's variables; invalid for any other object.
bat::Vars BatVars(OBJ_tdst_GameObject* bat);
flock::Vars FlockVars(OBJ_tdst_GameObject* manager);
swarm::Vars SwarmVars(OBJ_tdst_GameObject* manager);

/// A procedure's run on a flock manager or a bat (registers switched to it).
birds::Target<flock::Vars> OnFlock(OBJ_tdst_GameObject* manager, const char* procedure);
birds::Target<bat::Vars> OnBat(OBJ_tdst_GameObject* bat, const char* procedure);
birds::Target<swarm::Vars> OnSwarm(OBJ_tdst_GameObject* manager, const char* procedure);

/// Message 2 with the value 3, value 4 and value 1, the sender and the
/// second object given.
void SendEvent(OBJ_tdst_GameObject* to, OBJ_tdst_GameObject* sender, OBJ_tdst_GameObject* object, int32_t value3,
               int32_t value4, float value1);

/// The hero's sword (his equipped weapon), null without one; true while
/// its strike zone (zone bit 3) is on.
OBJ_tdst_GameObject* HeroSword(OBJ_tdst_GameObject* hero);
bool SwordStrikes(OBJ_tdst_GameObject* sword);
/// A random horizontal offset, its length random between lo and hi unless
/// it comes out null.
MATH_tdst_Vector RandomOffset(float lo, float hi);
/// The point under the ceiling above the point (a collision ray of 20 up
/// cast by the manager): false, with the report naming the manager, when
/// the point is not finite or no ceiling is found.
bool UnderCeiling(OBJ_tdst_GameObject* manager, MATH_tdst_Vector* point);
}  // namespace enemy::bats
