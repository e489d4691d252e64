#pragma once
// The soldier's grid access inside this folder: a position that no grid
// covers reads as a free cell (0), is never written and has no cell centre.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

namespace enemy::soldier
{
bool GridCovers(const MATH_tdst_Vector& position);
int32_t CellValue(OBJ_tdst_GameObject* soldier, const MATH_tdst_Vector& position);
void SetCellValue(OBJ_tdst_GameObject* soldier, const MATH_tdst_Vector& position, int32_t value);
/// The centre of the cell under the position; false (out untouched) off every grid.
bool SnapToCell(OBJ_tdst_GameObject* soldier, const MATH_tdst_Vector& position, MATH_tdst_Vector* out);
}  // namespace enemy::soldier
