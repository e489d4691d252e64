#pragma once
// C implementations of the material functions compiled scripts call.
//
// A material selector picks the material: a value above 0xFFFFFF (unsigned)
// is a content key, the material loaded from it; a smaller value s is the
// function object's visual material, or of a multi-material its
// sub-material s modulo the count. Missing materials or layers make the
// functions do nothing and answer 0.

#include <cstdint>

struct OBJ_tdst_GameObject;
struct OBJ_tdst_Visual;
struct GFX_tdst_Object;

/// The object's visual (identity flag 0x4000), or null; null for a null object.
OBJ_tdst_Visual* AI_VisualOf(OBJ_tdst_GameObject* object);

/// The material a selector names for the object, or null.
GFX_tdst_Object* AI_MAT_FindBySelector(OBJ_tdst_GameObject* object, int32_t selector);

/// b0 | b1 << 8 | b2 << 16 | b3 << 24, each modulo 256.
int32_t AI_EvalFunc_MATColorFromBytes_C(int32_t b0, int32_t b1, int32_t b2, int32_t b3);
/// The visual material replaced by a retained deep copy.
void AI_EvalFunc_MATMakeUnique_C(OBJ_tdst_GameObject* object);
/// The visual material replaced by the other object's (retained); nothing
/// unless both objects show a material.
void AI_EvalFunc_MATShareFrom_C(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* other);
void AI_EvalFunc_MATSetDataWordB_C(OBJ_tdst_GameObject* object, int32_t value, int32_t selector);
/// The material's colour word (its data word B).
inline constexpr auto& AI_EvalFunc_MATSetColor_C = AI_EvalFunc_MATSetDataWordB_C;
/// Layer n's disabled bit 0x800 cleared (on) or set.
void AI_EvalFunc_MATLayerEnable_C(OBJ_tdst_GameObject* object, int32_t selector, int32_t n, int32_t on);
void AI_EvalFunc_MATSubLayerEnable_C(OBJ_tdst_GameObject* object, int32_t selector, int32_t n, int32_t sub,
                                     int32_t on);
void AI_EvalFunc_MATLayerChangeFlags_C(OBJ_tdst_GameObject* object, int32_t selector, int32_t n, int32_t set,
                                       int32_t clear);
/// Opacity level := bits 3-7 of level.
void AI_EvalFunc_MATLayerSetMode_C(OBJ_tdst_GameObject* object, int32_t selector, int32_t n, int32_t level);
void AI_EvalFunc_MATLayerSetValue_C(OBJ_tdst_GameObject* object, int32_t selector, int32_t n, int32_t value);
/// Texture-coordinate setting 0..7 of layer n: scales, offsets (live or
/// animated), the fraction in sixteenths and the rotation speed.
void AI_EvalFunc_MATLayerSetUV_C(OBJ_tdst_GameObject* object, int32_t selector, int32_t n, int32_t setting,
                                 float value);
float AI_EvalFunc_MATLayerGetUV_C(OBJ_tdst_GameObject* object, int32_t selector, int32_t n, int32_t setting);
