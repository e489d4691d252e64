// The enemy scripts' grid access, guarded against positions off the grids.

#include "scripts/enemies/EnemyGrid.h"

#include "ai/functions/AIFgrid.h"
#include "collision/GRIcompute.h"
#include "collision/GRIload.h"

namespace enemy
{
bool GridCovers(const MATH_tdst_Vector& position)
{
    // The grid lookup falls back on the first grid for a position off every
    // grid: a covering grid holds the position inside its cells.
    for (uint32_t i = 0; i < GRID_guc_AllGrids_Count; ++i)
    {
        int32_t x = 0, y = 0;
        if (GRID_gapst_AllGrids[i] && GRID_GetCellCoords(GRID_gapst_AllGrids[i], &position, &x, &y)) return true;
    }
    return false;
}

bool OnGrid(OBJ_tdst_GameObject* object, const MATH_tdst_Vector& position)
{
    return GridCovers(position) && AI_EvalFunc_GRIDIsInside_C(object, &position) != 0;
}

int32_t CellValue(OBJ_tdst_GameObject* object, const MATH_tdst_Vector& position)
{
    return GridCovers(position) ? AI_EvalFunc_GRIDGetCellValue_C(object, &position) : 0;
}

void SetCellValue(OBJ_tdst_GameObject* object, const MATH_tdst_Vector& position, int32_t value)
{
    if (GridCovers(position)) AI_EvalFunc_GRIDSetCellValue_C(object, &position, value);
}

bool SnapToCell(OBJ_tdst_GameObject* object, const MATH_tdst_Vector& position, MATH_tdst_Vector* out)
{
    if (!GridCovers(position)) return false;
    AI_EvalFunc_GRIDSnapToCell_C(object, &position, out);
    return true;
}
}  // namespace enemy
