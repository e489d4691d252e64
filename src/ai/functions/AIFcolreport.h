#pragma once
// C implementations of the AI collision report functions: questions about
// the current world's report table for the function object. A mask with the
// top bit set names one report by index (index | 0x80000000); 0xFFFF makes
// the material readers answer the last ray hit's material; any other mask
// selects the object's reports whose flags fit it.

#include <cstdint>

#include "ai/functions/AIFobjectarray.h"
#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

/// 1 when a fitting report exists (mask bit 0x10000: the object still
/// collided after the pass's last iteration).
/// Stores the value as the collision context's floor threshold: the least up
/// component of a normal that reports and probes take for a floor.
void AI_EvalFunc_COLSetGlobalParam_C(float value);
int32_t AI_EvalFunc_COLReportExists_C(OBJ_tdst_GameObject* object, int32_t mask);
/// The first fitting report's normal from the object's side (by index: as stored).
void AI_EvalFunc_COLGetReportNormal_C(OBJ_tdst_GameObject* object, int32_t mask, MATH_tdst_Vector* out);
/// The normalised sum of the fitting reports' normals; 1 when one fitted.
int32_t AI_EvalFunc_COLGetReportAverageNormal_C(OBJ_tdst_GameObject* object, int32_t mask, MATH_tdst_Vector* out);
int32_t AI_EvalFunc_COLFindReportNormal_C(OBJ_tdst_GameObject* object, int32_t mask, const MATH_tdst_Vector* direction,
                                          float tolerance, const AI_tdst_VectorRef* out);
MATH_tdst_Vector AI_EvalFunc_COLGetReportPoint_C(OBJ_tdst_GameObject* object, int32_t mask);
int32_t AI_EvalFunc_COLGetReportPoints_C(OBJ_tdst_GameObject* object, const AI_tdst_VectorArray* array, int32_t capacity,
                                         int32_t mask);
int32_t AI_EvalFunc_COLGetReportMaterialFilter_C(OBJ_tdst_GameObject* object, int32_t mask);
int32_t AI_EvalFunc_COLGetReportMaterialType_C(OBJ_tdst_GameObject* object, int32_t mask);
/// -1 when no material (or the id 0xFFFF).
int32_t AI_EvalFunc_COLGetReportMaterialId_C(OBJ_tdst_GameObject* object, int32_t mask);
/// The index form of the first fitting report whose material flags meet bits; -1 when none.
int32_t AI_EvalFunc_COLReportFindByMaterial_C(OBJ_tdst_GameObject* object, int32_t mask, int32_t bits);
OBJ_tdst_GameObject* AI_EvalFunc_COLGetReportOtherObject_C(OBJ_tdst_GameObject* object, int32_t mask);
/// The distinct other parties of the fitting reports, at most capacity.
int32_t AI_EvalFunc_COLGetReportOthers_C(OBJ_tdst_GameObject* object, const AI_tdst_ObjectArray* array,
                                         int32_t capacity, int32_t mask);
/// The other party of the wall report most against the direction.
OBJ_tdst_GameObject* AI_EvalFunc_COLFindReportAgainstTol_C(OBJ_tdst_GameObject* object,
                                                           const MATH_tdst_Vector* direction, float tolerance,
                                                           const AI_tdst_IntRef* index);
