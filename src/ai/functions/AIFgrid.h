#pragma once
// C implementations of the AI grid functions that compiled scripts call.
// A position's grid is the registered grid GRID_FindGrid gives; with no grid
// the fatal report "Current world has no grid". Arrays of vectors (paths,
// cells) are written only within the storage their reference lies in.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

/// Re-centres the window of every grid of the object's world on the
/// position's cell.
void AI_EvalFunc_GRIDMoveWindow_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* position);
void AI_EvalFunc_GRIDSetCellValue_C(OBJ_tdst_GameObject*, const MATH_tdst_Vector* position, int32_t value);
int32_t AI_EvalFunc_GRIDGetCellValue_C(OBJ_tdst_GameObject*, const MATH_tdst_Vector* position);
int32_t AI_EvalFunc_GRIDIsInside_C(OBJ_tdst_GameObject*, const MATH_tdst_Vector* position);
/// Path search from start to destination into path (room for maxPoints
/// vectors); the second query word is cleared after it. Answers the points
/// written.
int32_t AI_EvalFunc_GRID_ShortWay_C(OBJ_tdst_GameObject* object, MATH_tdst_Vector* path,
                                    const MATH_tdst_Vector* start, const MATH_tdst_Vector* destination,
                                    int32_t passThrough, int32_t minDistance, float maxDistance, int32_t maxRange,
                                    int32_t maxPoints);
/// Centre of the position's cell (clamped to the grid) at the grid's
/// height; answers whether the position was inside the grid.
int32_t AI_EvalFunc_GRIDSnapToCell_C(OBJ_tdst_GameObject*, const MATH_tdst_Vector* position, MATH_tdst_Vector* out);
int32_t AI_EvalFunc_GRIDAddCellValue_C(OBJ_tdst_GameObject*, const MATH_tdst_Vector* position, int32_t amount);
/// Points of the path to keep.
int32_t AI_EvalFunc_GRIDTrimPath_C(OBJ_tdst_GameObject*, const MATH_tdst_Vector* path, int32_t count);
/// Clears the grid query parameters (world reinitialisation).
void AI_ResetGridQuery();
void AI_EvalFunc_GRIDSetQueryParam0_C(int32_t value);
void AI_EvalFunc_GRIDSetQueryParam1_C(int32_t value);
void AI_EvalFunc_GRIDSetOptions_C(int32_t options);
/// A free cell centre at most maxDistance from the object toward the
/// position; the null vector when none.
void AI_EvalFunc_GRIDFreePointToward_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* position,
                                       float maxDistance, MATH_tdst_Vector* out);
/// Fatal unless a grid lies under the object; answers 0.
int32_t AI_EvalFunc_GRIDCheckObjectGrid_C(OBJ_tdst_GameObject* object);
int32_t AI_EvalFunc_GRIDAddRectValue_C(OBJ_tdst_GameObject*, const MATH_tdst_Vector* a, const MATH_tdst_Vector* b,
                                       int32_t amount);
int32_t AI_EvalFunc_GRIDGetAllGridsCount_C();
