#pragma once
// What the climbing creature's files share: its track keys, the running
// komodo's variables and the procedure scope, and the steps more than one
// track takes (collision sets, falling, the managers, the death notice).

#include <cstdint>

#include "scripts/enemies/birds/BirdsCommon.h"
#include "scripts/enemies/climbers/KomodoVars.h"

struct WOR_tdst_Network;

namespace enemy::komodo
{
using namespace enemy::birds;
using enemy::PosOf;
using enemy::SightOf;

constexpr uint32_t kIdleKey = 0x0a000709u, kChaseKey = 0x0a0006afu, kAttackKey = 0x0a0006bcu,
                   kJumpKey = 0x0a0006f9u, kFallKey = 0x0a0006c4u, kGroundKey = 0x0a00076du,
                   kGroundDeathKey = 0x0a000773u, kRemovalKey = 0x0a0006c6u, kMessagesKey = 0x0a0006b3u;
/// Fixed action numbers.
constexpr int32_t kJumpAction = 14, kFallAction = 31, kLyingAction = 32, kJumpBackAction = 33,
                  kGroundDeathAction = 34;
/// Bit 31 of an action number: the action restarts even while it plays.
constexpr int32_t kRestart = int32_t(0x80000000u);
/// Zone 3, the attack zone, and its bit.
constexpr int32_t kAttackZone = 3, kAttackZoneBit = 0x8;
constexpr float kGravity = -25.0f;

/// The running komodo's variables (invalid when it does not run the model).
Vars Current();
using Scope = Target<Vars>;
Scope On(OBJ_tdst_GameObject* komodo, const char* procedure);

WOR_tdst_Network* Network(const Vars& v);
/// The node marked occupied by the komodo (or freed) through its column
/// manager; nothing without a network or a node.
void SetNodeOccupied(OBJ_tdst_GameObject* self, const Vars& v, OBJ_tdst_GameObject* node, bool occupied);

OBJ_tdst_GameObject* Hero();
/// Squared horizontal distance.
float DistSqrXY(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b);
/// -1 or +1 (0 counts as +1).
int32_t SignOf(float x);

/// Every collision object on or off.
void AllCobs(OBJ_tdst_GameObject* self, bool on);
/// Weightless or under gravity (dynamics flag 4 and the gravity vector).
void Weight(OBJ_tdst_GameObject* self, bool on);
/// Action 31 through the transition, falling: zone 0 on, zone 2 off, every
/// collision object off, gravity.
void StartFalling(OBJ_tdst_GameObject* self, int32_t transition);
/// In or out of the actor manager (type 1) and the fight manager (list 1).
void JoinManagers(OBJ_tdst_GameObject* self);
void LeaveManagers(OBJ_tdst_GameObject* self);
/// Message 2/525 to its spawner (nothing without one).
void NotifyDeath(OBJ_tdst_GameObject* self, const Vars& v);
/// Inactive, every zone and collision object off, weightless; down time now.
void Retire(OBJ_tdst_GameObject* self, Vars& v);
}  // namespace enemy::komodo
