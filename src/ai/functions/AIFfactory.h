#pragma once
// The factory functions scripts call: each works on the factory record
// bound to the function instance (see ai/AIfactory.h) and resets the
// function registers before it returns. A setter or getter without a bound
// record ends in the fatal report "Factory Not initialize".

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

/// Binds the function instance to the record of key, made when missing;
/// answers the binding result (1: a record existed).
int32_t AI_EvalFunc_FACTInitKey_C(int32_t key);
/// Binds the function instance to the record of key when one exists
/// (working or stored); 1 when bound, else 0 (and the instance is unbound).
int32_t AI_EvalFunc_FACTLoadKey_C(int32_t key);
/// 1 when the function instance has a record sharing a flag bit with the
/// low 8 bits of flags.
int32_t AI_EvalFunc_FACTHasFlags_C(int32_t flags);
void AI_EvalFunc_FACTSetPosition_C(const MATH_tdst_Vector* position);
void AI_EvalFunc_FACTSetSight_C(const MATH_tdst_Vector* sight);
void AI_EvalFunc_FACTSetInteger_C(int32_t value);
MATH_tdst_Vector AI_EvalFunc_FACTGetPosition_C();
MATH_tdst_Vector AI_EvalFunc_FACTGetSight_C();
int32_t AI_EvalFunc_FACTGetInteger_C();
void AI_EvalFunc_FACTSetValue_C(int32_t offset, int32_t value);
int32_t AI_EvalFunc_FACTGetValue_C(int32_t offset);
void AI_EvalFunc_FACTSetValueFloat_C(int32_t offset, float value);
float AI_EvalFunc_FACTGetValueFloat_C(int32_t offset);
void AI_EvalFunc_FACTBackupAll_C();
/// Frees every record and forgets the stored ones.
void AI_EvalFunc_FACTFreeAll_C();
