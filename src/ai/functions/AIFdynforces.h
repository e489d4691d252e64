#pragma once
// C implementations of the AI functions on the forces, constraint and
// response records of an object's dynamics: gravity, forces, per-axis drag,
// the drag that reaches a speed in a time, the ballistic jump, and the path
// constraints. "With forces" means a dynamics record with its forces record
// (flag 0x4); without the record a function needs, readers answer 0 or the
// zero vector and setters do nothing.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

void AI_EvalFunc_DYNSetGravity_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* gravity);
void AI_EvalFunc_DYNGetGravity_C(OBJ_tdst_GameObject* object, MATH_tdst_Vector* out);
/// Drag := v: 1 with forces, else 0.
int32_t AI_EvalFunc_DYNSetFriction_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* v);
void AI_EvalFunc_DYNGetFriction_C(OBJ_tdst_GameObject* object, MATH_tdst_Vector* out);
/// First drag component := value with forces; always 1.
int32_t AI_EvalFunc_DYNSetFrictionX_C(OBJ_tdst_GameObject* object, float value);
/// The forces record's parameter, its drag scalar (the first drag
/// component) := value, with forces; always 1.
int32_t AI_EvalFunc_DYNSetForcesParam_C(OBJ_tdst_GameObject* object, float value);
/// Sets force, drag and both speed limits so that the object flies through
/// a point height above the higher of its position and the target (a
/// negative height counts as 0) and lands on the target. Nothing changes
/// without forces, without gravity, or when the flight takes no time.
void AI_EvalFunc_DYNJumpTo_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* target, float height);
/// Second value of the response record.
void AI_EvalFunc_DYNSetSubRecordValue_C(OBJ_tdst_GameObject* object, float value);
/// First value of the response record (the bounce).
void AI_EvalFunc_DYNSetResponse0_C(OBJ_tdst_GameObject* object, float value);
