#pragma once
// C implementations of the AI ray casts. The caster is the function object;
// types: 0 visible objects (pass-through objects skipped), 1 to 5 collision
// objects with pass-through objects listed (1: filter mask, skip 0x1000
// materials; 2: skip 0x1000; 3: filter mask; 4: filter mask, skip 0x1000
// and 0x200000; 5: skip 0x1000 and 0x200000); any other type casts nothing.
// Hits are kept in the current world's ray-hit record.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

/// Casts along ray for its length; null for a null ray or no hit.
OBJ_tdst_GameObject* AI_EvalFunc_COLRayCast_C(OBJ_tdst_GameObject* caster, const MATH_tdst_Vector* origin,
                                              const MATH_tdst_Vector* ray, int32_t required, int32_t forbidden,
                                              int32_t selector, int32_t type);
/// The same along a unit direction for a length.
OBJ_tdst_GameObject* AI_EvalFunc_COLRayCastDir_C(OBJ_tdst_GameObject* caster, const MATH_tdst_Vector* origin,
                                                 const MATH_tdst_Vector* direction, float length, int32_t required,
                                                 int32_t forbidden, int32_t selector, int32_t type);
/// Types 1 to 5 cast through the caster's overlap list only, skipping one
/// object; a caster without collision-mover zones filters with defaultMask.
OBJ_tdst_GameObject* AI_EvalFunc_COLRayCastEx_C(OBJ_tdst_GameObject* caster, const MATH_tdst_Vector* origin,
                                                const MATH_tdst_Vector* ray, int32_t required, int32_t forbidden,
                                                int32_t selector, int32_t type, int32_t defaultMask,
                                                OBJ_tdst_GameObject* skipped);
OBJ_tdst_GameObject* AI_EvalFunc_COLRayCastDirEx_C(OBJ_tdst_GameObject* caster, const MATH_tdst_Vector* origin,
                                                   const MATH_tdst_Vector* direction, float length, int32_t required,
                                                   int32_t forbidden, int32_t selector, int32_t type,
                                                   int32_t defaultMask, OBJ_tdst_GameObject* skipped);
/// The nearest object whose bounding volume the ray meets (no geometry, no
/// hit record; pass-through objects left out).
OBJ_tdst_GameObject* AI_EvalFunc_COLRayCastBV_C(OBJ_tdst_GameObject* caster, const MATH_tdst_Vector* origin,
                                                const MATH_tdst_Vector* ray, int32_t required, int32_t forbidden,
                                                int32_t selector);
/// The point and normal of the current world's last ray hit (zero without a world).
void AI_EvalFunc_COLGetRayHitPoint_C(OBJ_tdst_GameObject* object, MATH_tdst_Vector* out);
void AI_EvalFunc_COLGetRayHitNormal_C(OBJ_tdst_GameObject* object, MATH_tdst_Vector* out);
