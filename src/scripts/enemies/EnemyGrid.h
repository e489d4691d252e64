#pragma once
// The enemy scripts' reads and writes of the navigation grids: a position
// that no grid covers reads as a free cell (0), is never written and has no
// cell centre, so no script reaches the grid functions' fatal report for a
// world without a grid.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

namespace enemy
{
/// A grid covers the position.
bool GridCovers(const MATH_tdst_Vector& position);
/// A grid covers the position and its loaded window holds it.
bool OnGrid(OBJ_tdst_GameObject* object, const MATH_tdst_Vector& position);
int32_t CellValue(OBJ_tdst_GameObject* object, const MATH_tdst_Vector& position);
void SetCellValue(OBJ_tdst_GameObject* object, const MATH_tdst_Vector& position, int32_t value);
/// The centre of the cell under the position; false (out untouched) off every grid.
bool SnapToCell(OBJ_tdst_GameObject* object, const MATH_tdst_Vector& position, MATH_tdst_Vector* out);
}  // namespace enemy
