#pragma once
// C implementations of the special-effect functions compiled scripts call.
// Effects live in the current world's three lists; an effect id picks its
// list (below 1024, 1024 to 2047, 2048 and up). The object comes first: it
// owns what it creates. Unknown ids do nothing, and getters answer 0.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;
struct FX_tdst_Effect;

/// The current world's list of that id; null without a current world.
FX_tdst_Effect** AI_SFXList(int32_t id);

int32_t AI_EvalFunc_SFXCreateOnObject_C(OBJ_tdst_GameObject* object, int32_t type);
int32_t AI_EvalFunc_SFXCreateOnObjectUpper_C(OBJ_tdst_GameObject* object, int32_t type);
/// The id, or -1 for an id outside 0..1023 or one in use.
int32_t AI_EvalFunc_SFXCreate_C(OBJ_tdst_GameObject* object, int32_t type, int32_t id);
/// Replaces the effect of id 1023 by a new type-25 effect with integer
/// parameter 25100 := colour and floats 25000..25002 := a, b, c.
void AI_EvalFunc_SFXCreateType25_C(int32_t colour, float a, float b, float c);
/// When the other object's visual has a material: the three-spray burst of
/// size a and time scale b at the position, owned by the object, drawn with
/// that material, in the object list (ids 1024 to 2047).
void AI_EvalFunc_SFXCreateBurst_C(OBJ_tdst_GameObject* object, float a, float b, const MATH_tdst_Vector* position,
                                  OBJ_tdst_GameObject* other);
void AI_EvalFunc_SFXDelete_C(OBJ_tdst_GameObject* object, int32_t id);
/// Destroys every type-26 effect of ids 1024 and up, then switches post
/// effects 17 and 4 off.
void AI_EvalFunc_SFXDeleteAllDynamic_C();
void AI_EvalFunc_SFXSetLifetime_C(OBJ_tdst_GameObject* object, int32_t id, float seconds);

float AI_EvalFunc_SFXGetFloat_C(OBJ_tdst_GameObject* object, int32_t id, int32_t param);
void AI_EvalFunc_SFXSetFloat_C(OBJ_tdst_GameObject* object, int32_t id, int32_t param, float value);
int32_t AI_EvalFunc_SFXGetInt_C(OBJ_tdst_GameObject* object, int32_t id, int32_t param);
void AI_EvalFunc_SFXSetInt_C(OBJ_tdst_GameObject* object, int32_t id, int32_t param, int32_t value);
/// The zero vector when the effect or its vector parameter is missing.
MATH_tdst_Vector AI_EvalFunc_SFXGetVector_C(OBJ_tdst_GameObject* object, int32_t id, int32_t param);
void AI_EvalFunc_SFXSetVector_C(OBJ_tdst_GameObject* object, int32_t id, int32_t param, const MATH_tdst_Vector* v);
void AI_EvalFunc_SFXSetObject_C(OBJ_tdst_GameObject* object, int32_t id, int32_t param, OBJ_tdst_GameObject* other);
void AI_EvalFunc_SFXSetFlag_C(OBJ_tdst_GameObject* object, int32_t id, int32_t bit, int32_t value);
/// The effect's material := the other object's visual material, or with
/// n >= 0 on a multi-material its sub-material n modulo the count.
void AI_EvalFunc_SFXSetGraphic_C(OBJ_tdst_GameObject* object, int32_t id, OBJ_tdst_GameObject* other, int32_t n);
/// The effect's target list (FX_SetTargetList): mode 0 first pair, 1 append,
/// -1 remove the other object's pair.
void AI_EvalFunc_SFXSetTarget_C(OBJ_tdst_GameObject* object, int32_t id, OBJ_tdst_GameObject* other, int32_t value,
                                int32_t mode);

/// Post effect n on or off, then its parameter; nothing outside 0..24.
void AI_EvalFunc_SFXSetPostEffect_C(int32_t n, int32_t on, int32_t param, float value);
/// 0 outside 0..24.
int32_t AI_EvalFunc_SFXIsPostEffectOn_C(int32_t n);
/// Colour request 23 twice on the main display, then a depth-only clear at
/// the next frame's begin; answers -1.
int32_t AI_EvalFunc_SFXScreenColorRequest_C(int32_t unused, int32_t alpha);
