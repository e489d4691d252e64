#pragma once
// C implementations of the AI functions that read and change an object's
// detection zones and collision set. Each takes the function object first;
// an object without the part it reads gives the neutral value (0, -1 or the
// zero vector) and setters do nothing.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

/// Filter mask := set | (mask & ~clear), 16 bits.
void AI_EvalFunc_COLChangeFilterMask_C(OBJ_tdst_GameObject* object, int32_t set, int32_t clear);
void AI_EvalFunc_COLSetFilterMask_C(OBJ_tdst_GameObject* object, int32_t mask);
int32_t AI_EvalFunc_COLGetFilterMask_C(OBJ_tdst_GameObject* object);
/// Active-zone mask := set | (mask & ~clear), 16 bits.
void AI_EvalFunc_COLChangeActiveZones_C(OBJ_tdst_GameObject* object, int32_t set, int32_t clear);
int32_t AI_EvalFunc_COLGetActiveZones_C(OBJ_tdst_GameObject* object);
/// Translation of the zone matrix := offset.
void AI_EvalFunc_COLSetZonesOffset_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* offset);
/// Resizes an own zone about its centre (box: full extents; sphere: radius size.x).
void AI_EvalFunc_COLSetZoneSize_C(OBJ_tdst_GameObject* object, int32_t n, const MATH_tdst_Vector* size);
/// Moves an own zone's centre to the point (object's local frame).
void AI_EvalFunc_COLSetZoneCenter_C(OBJ_tdst_GameObject* object, int32_t n, const MATH_tdst_Vector* point);
/// Box: its largest full extent; sphere: its radius; else 0.
float AI_EvalFunc_COLGetZoneSize_C(OBJ_tdst_GameObject* object, int32_t n);
/// The zone's centre in world coordinates; the zero vector without it.
MATH_tdst_Vector AI_EvalFunc_COLGetZoneCenter_C(OBJ_tdst_GameObject* object, int32_t n);
/// Corners of a box zone (local frame); the zero vector for another shape.
MATH_tdst_Vector AI_EvalFunc_COLGetZoneMax_C(OBJ_tdst_GameObject* object, int32_t n);
MATH_tdst_Vector AI_EvalFunc_COLGetZoneMin_C(OBJ_tdst_GameObject* object, int32_t n);
/// The zone's tag; -1 for a zone number the map leaves unused, 0 without zones.
int32_t AI_EvalFunc_COLGetZoneTag_C(OBJ_tdst_GameObject* object, int32_t n);
void AI_EvalFunc_COLSetZoneTag_C(OBJ_tdst_GameObject* object, int32_t n, int32_t tag);
/// 1 when zone number n names a zone of the set.
int32_t AI_EvalFunc_COLZoneExists_C(OBJ_tdst_GameObject* object, int32_t n);
/// Collision set's active mask := set | (mask & ~clear), 8 bits.
void AI_EvalFunc_COLChangeActiveCobs_C(OBJ_tdst_GameObject* object, int32_t set, int32_t clear);
int32_t AI_EvalFunc_COLGetActiveCobs_C(OBJ_tdst_GameObject* object);
/// The flag byte of the collision set's first collision object.
int32_t AI_EvalFunc_COLGetFirstCobByte_C(OBJ_tdst_GameObject* object);
/// Kept for compiled scripts; does nothing.
void AI_EvalFunc_COLSetFactor_C(float factor);
