#pragma once
// C implementations of the AI functions on an object's dynamics record:
// flags, active flag, speed, speed norm, mass, speed limits and the
// record's settable values. Readers answer 0 or the zero vector, setters do
// nothing, on an object without a dynamics record (or without an object).

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

/// The flag word; 0 without a record.
int32_t AI_EvalFunc_DYNGetFlags_C(OBJ_tdst_GameObject* object);
/// flags := set | (flags & ~clear) through DYN_SetFlags (creating and
/// freeing the optional records), then the inertia is computed again;
/// answers set | (old & ~clear); 0 without a record, -1 without an object.
int32_t AI_EvalFunc_DYNChangeFlags_C(OBJ_tdst_GameObject* object, int32_t set, int32_t clear);
/// Sets the active flag (bit 31): 1, or 0 without a record.
int32_t AI_EvalFunc_DYNSetActiveFlag_C(OBJ_tdst_GameObject* object);
/// Clears the active flag; always 1.
int32_t AI_EvalFunc_DYNClearActiveFlag_C(OBJ_tdst_GameObject* object);
MATH_tdst_Vector AI_EvalFunc_DYNGetSpeed_C(OBJ_tdst_GameObject* object);
/// Always 1.
int32_t AI_EvalFunc_DYNSetSpeed_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* speed);
float AI_EvalFunc_DYNGetSpeedNorm_C(OBJ_tdst_GameObject* object);
void AI_EvalFunc_DYNSetSpeedNorm_C(OBJ_tdst_GameObject* object, float s);
/// Speed := the object's sight at the current speed's length.
void AI_EvalFunc_DYNAlignSpeedToSight_C(OBJ_tdst_GameObject* object);
/// Inverse mass := 1 / mass, the momentum kept; 1. A mass of 0 or below is
/// refused (0, nothing changed), as is an object without a record.
int32_t AI_EvalFunc_DYNSetMass_C(OBJ_tdst_GameObject* object, float mass);
void AI_EvalFunc_DYNSetMaxHorizontalSpeed_C(OBJ_tdst_GameObject* object, float limit);
void AI_EvalFunc_DYNSetFactor_C(OBJ_tdst_GameObject* object, float factor);
/// Hands the value to the object's dynamics record (its drive value).
void AI_EvalFunc_DYNSetDriveValue_C(OBJ_tdst_GameObject* object, float value);
void AI_EvalFunc_DYNSetVector_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* v);
MATH_tdst_Vector AI_EvalFunc_DYNGetVector_C(OBJ_tdst_GameObject* object);
