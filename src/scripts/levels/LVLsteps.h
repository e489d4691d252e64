#pragma once
// Steps the companion-escort controllers (2500, 2400, 2200) share: the
// companion orders, each done only when she exists (reported once
// otherwise), the IO-key lookup, the hero-speed side test, the approach
// check, message 206, the game flags and the random hero line.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

namespace lvl
{
struct ControllerDesc;

namespace steps
{
/// The companion of the controller, reported once (under the row's name) when missing.
OBJ_tdst_GameObject* Her(const ControllerDesc& row, OBJ_tdst_GameObject* self);
/// The hero of the controller, reported once when missing.
OBJ_tdst_GameObject* Him(const ControllerDesc& row, OBJ_tdst_GameObject* self);

void Release(const ControllerDesc& row, OBJ_tdst_GameObject* self);
void WalkTo(const ControllerDesc& row, OBJ_tdst_GameObject* self, OBJ_tdst_GameObject* place);
void TeleportTo(const ControllerDesc& row, OBJ_tdst_GameObject* self, OBJ_tdst_GameObject* place);
void FollowHero(const ControllerDesc& row, OBJ_tdst_GameObject* self);
void InteractWith(const ControllerDesc& row, OBJ_tdst_GameObject* self, OBJ_tdst_GameObject* object);
void Combat(const ControllerDesc& row, OBJ_tdst_GameObject* self, bool allowed);
void Evasive(const ControllerDesc& row, OBJ_tdst_GameObject* self, bool allowed);
void LifeDrain(const ControllerDesc& row, OBJ_tdst_GameObject* self, bool on);

/// The object registered with the IO_Manager under the numeric key (null: none).
OBJ_tdst_GameObject* ByIoKey(int32_t key);
/// The object of a reference word (1 and 2 stand for the main actors; null for none).
OBJ_tdst_GameObject* ObjectOf(uint32_t ref);

/// The hero's speed dotted with the direction (a hero without dynamics
/// stands still: 0). Without the hero: 0, reported.
float HeroAlong(const ControllerDesc& row, OBJ_tdst_GameObject* self, MATH_tdst_Vector direction);
/// Companion and hero are closer than maxDistance with a height gap below
/// maxGap; false without either.
bool HerCloseToHim(const ControllerDesc& row, OBJ_tdst_GameObject* self, float maxGap, float maxDistance);

/// Message 206 (sender and second object the controller) to the receiver reference, when set.
void Send206(OBJ_tdst_GameObject* self, uint32_t receiverRef);
/// Message id (sender and second object the controller, every other field 0) to the receiver, when there is one.
void SendTo(OBJ_tdst_GameObject* self, OBJ_tdst_GameObject* receiver, int32_t id);
/// The distance between companion and hero; false without either.
bool HerDistanceToHim(const ControllerDesc& row, OBJ_tdst_GameObject* self, float& distance);

/// True once seconds have passed since the mark.
bool Elapsed(float mark, float seconds);
/// AI game time now.
float Now();

/// The game flag of the Global instance.
bool GameFlag(int32_t flag);
void SetGameFlag(int32_t flag);
/// Sets or clears bit n of the Actor_Manager's flag word.
void SetActorManagerFlag(int32_t n, bool on);
/// The camera object.
OBJ_tdst_GameObject* Camera();
/// A signed word of the global game-state object (0 without it).
int32_t GameStateWord(uint32_t pos);
/// Locks the hero's controls for the seconds (the Global instance).
void LockHeroControls(float seconds);
/// One of two lines drawn from the engine's generator: a below 0.5, else b.
int32_t RandomLine(int32_t a, int32_t b);
}  // namespace steps
}  // namespace lvl
