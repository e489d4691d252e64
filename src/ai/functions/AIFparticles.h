#pragma once
// C implementations of the particle-generator functions compiled scripts
// call, on the generator the object's visual shows. The object comes first;
// vectors go by pointer. Without a generator they do nothing and answer 0.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

/// The new emitter's id, -1 when the list is full, 0 without a generator.
int32_t AI_EvalFunc_SFXParticleAddSource_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* position,
                                           const MATH_tdst_Vector* I, const MATH_tdst_Vector* J,
                                           const MATH_tdst_Vector* K, OBJ_tdst_GameObject* followed);
void AI_EvalFunc_SFXParticleEmit_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* position,
                                   const MATH_tdst_Vector* I, const MATH_tdst_Vector* J, const MATH_tdst_Vector* K,
                                   int32_t flags);
/// Restarts the generator for this object (its emitters are rebuilt).
void AI_EvalFunc_SFXParticleTrigger_C(OBJ_tdst_GameObject* object, int32_t n);
void AI_EvalFunc_SFXParticleSetFlags_C(OBJ_tdst_GameObject* object, int32_t set, int32_t clear);
void AI_EvalFunc_SFXParticleSetFlags2_C(OBJ_tdst_GameObject* object, int32_t set, int32_t clear);
int32_t AI_EvalFunc_SFXParticleGetFlags_C(OBJ_tdst_GameObject* object);
/// Parameters 0..30 are the generator's floats from the axis offset to the
/// spin maximum; 31 the rate; 32 the motion mode byte (truncated); 33 and 34
/// the first two motion values. Other indexes change nothing.
void AI_EvalFunc_SFXParticleSetParam_C(OBJ_tdst_GameObject* object, int32_t index, float value);
/// Parameters 0..30 only; 0.0 otherwise.
float AI_EvalFunc_SFXParticleGetParam_C(OBJ_tdst_GameObject* object, int32_t index);
void AI_EvalFunc_SFXParticleSetSourceObject_C(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* source);
void AI_EvalFunc_SFXParticleMakeUnique_C(OBJ_tdst_GameObject* object);
void AI_EvalFunc_SFXParticleUpdateEmitters_C(OBJ_tdst_GameObject* object);
void AI_EvalFunc_SFXParticleSetMatrix_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* position,
                                        const MATH_tdst_Vector* I, const MATH_tdst_Vector* J,
                                        const MATH_tdst_Vector* K);
/// Velocity of every free particle from the point: v x -(a / d) x (1 - b / d),
/// plus a spread; a particle at the point keeps its velocity.
void AI_EvalFunc_SFXParticleAttract_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* point, float strength,
                                      float distance, float spread);
/// Selector 0 and 1: the two death sub-generators; 2: the phase-C one.
void AI_EvalFunc_SFXParticleSetWord_C(OBJ_tdst_GameObject* object, int32_t selector, OBJ_tdst_GameObject* value);
