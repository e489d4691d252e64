#pragma once
// Helpers the companion level controllers share: their variables by the
// model's layout, single bits of their flag words, the companion's moves,
// the objects they look up by IO key, and the camera object the camera
// lines are played on. An action that needs the companion or the hero and
// finds none does nothing and is logged once per load generation.

#include <cstdint>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"

struct OBJ_tdst_GameObject;

namespace lvl
{
struct ControllerDesc;
}

namespace lvl::kit
{
/// The controller's variables as T, null when its buffer is smaller.
template <class T>
T* VarsOf(OBJ_tdst_GameObject* self)
{
    return AI_VariablesAs<T>(self);
}

bool Bit(OBJ_tdst_GameObject* self, uint32_t word, uint32_t n);
void Set(OBJ_tdst_GameObject* self, uint32_t word, uint32_t n, bool on = true);

/// The companion (hero) of the row; null, logged under the row's name, without her (him).
OBJ_tdst_GameObject* Her(const ControllerDesc& row, OBJ_tdst_GameObject* self);
OBJ_tdst_GameObject* Him(const ControllerDesc& row, OBJ_tdst_GameObject* self);

/// The object registered with the IO_Manager under the key (null for none).
OBJ_tdst_GameObject* ByIoKey(int32_t key);
/// The camera object (0xcc000403).
OBJ_tdst_GameObject* Camera();
/// The object a reference variable names (null for none).
OBJ_tdst_GameObject* Obj(uint32_t ref);

/// Released, then she walks to the object / is teleported to it.
void Walk(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* to);
void Teleport(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* to);

/// AI game time now; whether seconds have passed since the mark.
float Now();
bool Elapsed(float since, float seconds);
/// The hero's speed along the axis (x, y, z), 0 without him.
float HeroSpeedAlong(OBJ_tdst_GameObject* hero, float x, float y, float z);
/// Whether the hero is free to speak (false without him).
bool HeroAvailable(OBJ_tdst_GameObject* hero);

/// Game flag n of the universe's flag word, through the Global's procedures.
bool GameFlag(int32_t n);
void SetGameFlag(int32_t n);
/// A word of the universe (the global game-state object) by byte position; 0 without it.
int32_t UniverseWord(uint32_t pos);
void SetUniverseWord(uint32_t pos, int32_t value);
}  // namespace lvl::kit
