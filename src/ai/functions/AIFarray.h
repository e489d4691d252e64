#pragma once
// C implementations of the array and bit-array functions that compiled
// scripts call. Object arrays hold 32-bit object handles; an entry of 0 or
// -1 (or a handle whose object is gone) is empty. A bit array is an array of
// 32-bit words: bit n is bit n % 32 of word n / 32. The caller keeps counts
// and bit numbers within its arrays (the interpreter handlers bound them by
// the array's dimension word).

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

/// Index of the object nearest to position (the lowest index on a tie), -1
/// when no entry is usable.
int32_t AI_EvalFunc_ARRGetNearestObject_C(const uint32_t* objects, int32_t count, const MATH_tdst_Vector* position);
/// Copies count words (the ranges may overlap).
void AI_EvalFunc_ARRCopy_C(uint32_t* destination, const uint32_t* source, int32_t count);
/// Index of the object best aligned with direction seen from position,
/// less distance / weight when weight is not 0 (the highest index on a tie);
/// count - 1 when none scores, -1 for count 0. byBV: the bounding volume's
/// centre is the object's place.
int32_t AI_EvalFunc_ARRGetBestFacingObject_C(const uint32_t* objects, int32_t count, const MATH_tdst_Vector* position,
                                             const MATH_tdst_Vector* direction, float weight);
int32_t AI_EvalFunc_ARRGetBestFacingObjectByBV_C(const uint32_t* objects, int32_t count,
                                                 const MATH_tdst_Vector* position, const MATH_tdst_Vector* direction,
                                                 float weight);
int32_t AI_EvalFunc_ARRTestBit_C(const int32_t* bits, int32_t bit);
/// 1 when at least one listed bit (other than skipped) was compared and all
/// had their expected state.
int32_t AI_EvalFunc_ARRBitsAllMatch_C(const int32_t* bits, const int32_t* numbers, const int32_t* expected,
                                      int32_t count, int32_t skipped);
/// 1 when a listed bit (other than skipped) has its expected state.
int32_t AI_EvalFunc_ARRBitsAnyMatch_C(const int32_t* bits, const int32_t* numbers, const int32_t* expected,
                                      int32_t count, int32_t skipped);
/// Codes: 0 none, below 10000 bit set, above 10000 bit (code - 10000) clear.
int32_t AI_EvalFunc_ARRBitConditions_C(const int32_t* bits, int32_t c1, int32_t c2, int32_t c3, int32_t c4);
/// Keeps the objects passing AI_ObjectMaskTest first (swapping each failure
/// with the last live entry); answers how many passed.
int32_t AI_EvalFunc_ARRFilterByMask_C(uint32_t* objects, int32_t count, int32_t required, int32_t forbidden,
                                      int32_t selector);
/// Bits first .. first + count - 1 of value, shifted down to bit 0.
int32_t AI_EvalFunc_MATHGetBitField_C(int32_t value, int32_t first, int32_t count);
int32_t AI_EvalFunc_MATHFindInArray_C(const int32_t* array, int32_t count, int32_t value);
/// First entry whose bits under mask equal value; -1 when none.
int32_t AI_EvalFunc_ARRFindMasked_C(const int32_t* array, int32_t count, int32_t mask, int32_t value);
