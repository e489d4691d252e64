#pragma once
// Engine functions the compiled scripts call whose AI functions are not
// built yet: actions and animation, dynamics, modifiers, particles, the
// event-track player and the factory records. Each records its call (see
// SCRpending.h) under the AI function's name and answers neutrally or as a
// test scripted; when the engine function lands, its body here becomes a
// call to it.
//
// The factory records keep values per key in memory for the process, so
// that a record written by one script reads back in another.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

namespace scr::engine
{
// ---------------------------------------------------------------- actions and animation
void ACTSetAction(OBJ_tdst_GameObject* object, int32_t action);
int32_t ACTGetAction(OBJ_tdst_GameObject* object);
int32_t ACTGetActionItem(OBJ_tdst_GameObject* object);
float ACTGetActionItemDuration(OBJ_tdst_GameObject* object, int32_t action, int32_t item);
int32_t ANIGetSecondaryAction(OBJ_tdst_GameObject* object);
float ANIGetFrequency(OBJ_tdst_GameObject* object, int32_t channel);
void ANISetFrequency(OBJ_tdst_GameObject* object, int32_t channel, float frequency);
int32_t ANIGetPlayerMode(OBJ_tdst_GameObject* object, int32_t player);
/// The object of a skeleton entry; null without one.
OBJ_tdst_GameObject* ANIGetBoneObject(OBJ_tdst_GameObject* object, int32_t entry);

// ---------------------------------------------------------------- dynamics
void DYNSetActiveFlag(OBJ_tdst_GameObject* object, int32_t on);
MATH_tdst_Vector DYNGetSpeed(OBJ_tdst_GameObject* object);
float DYNGetSpeedNorm(OBJ_tdst_GameObject* object);
void DYNSetSpeed(OBJ_tdst_GameObject* object, const MATH_tdst_Vector& speed);
void DYNSetGravity(OBJ_tdst_GameObject* object, const MATH_tdst_Vector& gravity);
/// The residual push vector of the object's dynamics.
MATH_tdst_Vector DYNGetFriction(OBJ_tdst_GameObject* object);
void DYNSetMaxHorizontalSpeed(OBJ_tdst_GameObject* object, float limit);
MATH_tdst_Vector OBJGetWind(OBJ_tdst_GameObject* object);

// ---------------------------------------------------------------- modifiers and particles
void MDF9Enable(OBJ_tdst_GameObject* object, int32_t id, int32_t on);
void MDFDisable(OBJ_tdst_GameObject* object, int32_t type, int32_t index, int32_t on);
/// Length of the object's type-20 (rope) modifier.
float MDF20GetLength(OBJ_tdst_GameObject* object);
void SFXParticleSetFlags(OBJ_tdst_GameObject* object, int32_t set, int32_t clear);
int32_t SFXParticleGetFlags(OBJ_tdst_GameObject* object);

/// Material layer n of sub-material sel: opacity mode and on/off.
void MATLayerSetMode(OBJ_tdst_GameObject* object, int32_t sel, int32_t n, int32_t level);
void MATLayerEnable(OBJ_tdst_GameObject* object, int32_t sel, int32_t n, int32_t on);

// ---------------------------------------------------------------- event tracks
void EVEPlayerStart();

// ---------------------------------------------------------------- factory records
/// 1 when a record of the key exists.
int32_t FACTLoadKey(uint32_t key);
/// Creates the record of the key (values 0).
void FACTInitKey(uint32_t key);
int32_t FACTGetValue(uint32_t key, int32_t index);
void FACTSetValue(uint32_t key, int32_t index, int32_t value);
}  // namespace scr::engine
