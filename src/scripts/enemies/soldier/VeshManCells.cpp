// The soldier's samples of the navigation grid: its position and sight and
// the cell values around it, read with its own mark of 32 taken off its
// cell for the time of the reading. A position that no grid covers reads as
// a free cell (0) and is never written.

#include "scripts/enemies/soldier/VeshManProcs.h"

#include "ai/functions/AIFgrid.h"
#include "collision/GRIload.h"
#include "scripts/enemies/soldier/VeshManCells.h"
#include "scripts/enemies/soldier/VeshManCommon.h"

using namespace enemy;
using namespace enemy::soldier;

bool enemy::soldier::GridCovers(const MATH_tdst_Vector& position)
{
    return GRID_guc_AllGrids_Count != 0 && GRID_FindGrid(&position) != nullptr;
}

int32_t enemy::soldier::CellValue(OBJ_tdst_GameObject* soldier, const MATH_tdst_Vector& position)
{
    return GridCovers(position) ? AI_EvalFunc_GRIDGetCellValue_C(soldier, &position) : 0;
}

void enemy::soldier::SetCellValue(OBJ_tdst_GameObject* soldier, const MATH_tdst_Vector& position, int32_t value)
{
    if (GridCovers(position)) AI_EvalFunc_GRIDSetCellValue_C(soldier, &position, value);
}

bool enemy::soldier::SnapToCell(OBJ_tdst_GameObject* soldier, const MATH_tdst_Vector& position, MATH_tdst_Vector* out)
{
    if (!GridCovers(position)) return false;
    AI_EvalFunc_GRIDSnapToCell_C(soldier, &position, out);
    return true;
}

namespace
{
/// The soldier keeps a mark in its cell and grids exist.
bool Marking(const Vars& v)
{
    return v.Get(b_GridMarked) && v.Get(b_GridRestore) && AI_EvalFunc_GRIDGetAllGridsCount_C() > 0;
}
}  // namespace

void VeshMan_fnv_RestoreGridCell(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_RestoreGridCell");
    if (t && Marking(t.V())) SetCellValue(soldier, t.V().Get(v_GridCellPos), t.V().Get(i_GridRestoreValue));
}

void VeshMan_fnv_RemarkGridCell(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_RemarkGridCell");
    if (t && Marking(t.V())) SetCellValue(soldier, t.V().Get(v_GridCellPos), cell::kWall);
}

void VeshMan_fnv_SampleCells(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_SampleCells");
    if (!t) return;
    Vars& v = t.V();
    const MATH_tdst_Vector p = PosOf(soldier), s = SightOf(soldier);
    v.Set(v_Pos, p);
    v.Set(v_Sight, s);
    if (AI_EvalFunc_GRIDGetAllGridsCount_C() == 0) return;
    VeshMan_fnv_RestoreGridCell(soldier);
    // s x (0, 0, 1): the soldier's right.
    const MATH_tdst_Vector side{s.y, -s.x, 0.0f};
    v.Set(i_CellHere, CellValue(soldier, p));
    v.Set(i_CellRight, CellValue(soldier, {p.x + side.x, p.y + side.y, p.z}));
    v.Set(i_CellLeft, CellValue(soldier, {p.x - side.x, p.y - side.y, p.z}));
    v.Set(i_CellFront, CellValue(soldier, {p.x + s.x, p.y + s.y, p.z + s.z}));
    v.Set(i_CellBack, CellValue(soldier, {p.x - s.x, p.y - s.y, p.z - s.z}));
    VeshMan_fnv_RemarkGridCell(soldier);
}
