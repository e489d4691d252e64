#pragma once
// C implementations of the functions on an object's morph table (its first
// type-4 modifier): rows of target values with two floats each. Values
// written must be below the table's bound. A bone of -1 means the object
// itself; another number picks the object of that skeleton bone, and a bone
// without an object makes the call do nothing. The object comes first.

#include <cstdint>

struct OBJ_tdst_GameObject;

/// Row r of the other object's (or its bone's) table: values 0 and 1 := p
/// and q where the row holds them and they are below the bound; its floats
/// := the function object's x and y.
void AI_EvalFunc_MDFTableSetRowFromObject_C(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* other, int32_t bone,
                                            int32_t row, int32_t p, int32_t q);
/// Row r's floats := the function object's x and its y + 1.0.
void AI_EvalFunc_MDFTableSetRowPos_C(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* other, int32_t bone,
                                     int32_t row);
void AI_EvalFunc_MDFTableSetBoneValue_C(OBJ_tdst_GameObject* object, int32_t bone, int32_t row, int32_t column,
                                        int32_t value);
/// Every value of the row := -1.
void AI_EvalFunc_MDFTableClearBoneRow_C(OBJ_tdst_GameObject* object, int32_t bone, int32_t row);
/// Rows and values up to the smaller counts; a copied value at or above the
/// object's bound becomes -1.
void AI_EvalFunc_MDFTableCopy_C(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* source);
