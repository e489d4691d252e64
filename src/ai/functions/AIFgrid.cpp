// AI grid functions: cell values, snapping, free cells, path search and
// trimming, and the loaded windows of the navigation grids.

#include "ai/functions/AIFgrid.h"

#include <algorithm>
#include <cmath>

#include "ai/AIhandler.h"
#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFarrayarg.h"
#include "ai/functions/AIfunctions.h"
#include "collision/GRIcompute.h"
#include "collision/GRIload.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORworld.h"
#include "sdk/ERRors/ERRlog.h"
#include "sdk/MATHs/MATHvector.h"

namespace
{
// Lets scripts read and change navigation grid cells, snap points to cells and search or trim
// paths. Most calls find the grid under a position with GridUnder, which ends fatally when there
// is none, and then hand the work to the GRID module. The handlers at the end turn stack values
// into arguments and answers into pushed results; those that fill or read script arrays limit the
// count to the array's size first. The query parameters and options are global words that scripts
// set before a search. The ids here must equal those of the matching rows in kGridRows.
constexpr uint16_t kShortWay = 0x316e, kTrimPath = 0x3172, kBoxValue = 0x3178;

[[noreturn]] void NoGrid(const char* text)
{
    ERR_ReportFatal(0, __FILE__, __LINE__, "", text, nullptr, 1);
}

GRID_tdst_Grid* GridUnder(const MATH_tdst_Vector* position, const char* text = "Current world has no grid")
{
    // GRID_FindGrid is asked only when at least one grid is registered. No grids at all and no
    // grid at this position end in the same fatal report, so callers use the result without a null
    // check.
    GRID_tdst_Grid* grid = GRID_guc_AllGrids_Count ? GRID_FindGrid(position) : nullptr;
    if (!grid) NoGrid(text);
    return grid;
}

/// The function object's position; fatal without an object (a call on a
/// null object).
const MATH_tdst_Vector* Position(OBJ_tdst_GameObject* object, uint16_t id)
{
    // An object without matrices counts as missing too, because the position is read from its
    // absolute matrix.
    if (!object || !object->pst_Matrices) [[unlikely]]
        AI_FunctionFatal(id, "no function object");
    return &OBJ_pst_GetAbsoluteMatrix(object)->T;
}

/// count bounded by the array's elements (negative: 0).
int32_t Bounded(int32_t count, const AI_tdst_ArrayArg& array)
{
    // The negative test must come first: as an unsigned number -3 would be huge and would select
    // the whole array. With 4 elements, a count of 10 gives 4, 3 stays 3 and -3 gives 0.
    return count < 0 ? 0 : uint32_t(count) < array.ul_Count ? count : int32_t(array.ul_Count);
}
}  // namespace

void AI_ResetGridQuery()
{
    GRID_gai_QueryParams[0] = GRID_gai_QueryParams[1] = 0;
}

void AI_EvalFunc_GRIDMoveWindow_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* position)
{
    const WOR_tdst_World* world = object ? object->pst_World : nullptr;
    const auto* grids = world ? static_cast<const GRID_tdst_AllGrids*>(world->pst_AllGrids) : nullptr;
    // A missing object, world or grid list ends the call quietly here, where the functions using
    // GridUnder would be fatal.
    if (!grids) return;
    for (uint32_t i = 0; i < grids->ul_Count; ++i)
    {
        GRID_tdst_Grid* g = grids->ppst_AllGrids[i];
        // The list may hold empty slots.
        if (!g) continue;
        int32_t x, y;
        // The inside answer is ignored, so a grid that does not contain the position still has its
        // window moved.
        GRID_GetCellCoords(g, position, &x, &y);
        GRID_MoveWindow(g, x, y);
    }
}

void AI_EvalFunc_GRIDSetCellValue_C(OBJ_tdst_GameObject*, const MATH_tdst_Vector* position, int32_t value)
{
    // Only the low byte of the value is kept: 257 is stored as 1 and -1 as 255.
    GRID_SetCellValue(GridUnder(position), position, uint8_t(value));
}

int32_t AI_EvalFunc_GRIDGetCellValue_C(OBJ_tdst_GameObject*, const MATH_tdst_Vector* position)
{
    return GRID_GetCellValue(GridUnder(position), position);
}

int32_t AI_EvalFunc_GRIDIsInside_C(OBJ_tdst_GameObject*, const MATH_tdst_Vector* position)
{
    int32_t x, y;
    // The coordinates are received only because the call needs somewhere to write them. A position
    // with no grid is fatal rather than answered with 0.
    return GRID_GetWindowCell(GridUnder(position), position, &x, &y) ? 1 : 0;
}

int32_t AI_EvalFunc_GRID_ShortWay_C(OBJ_tdst_GameObject* object, MATH_tdst_Vector* path,
                                    const MATH_tdst_Vector* start, const MATH_tdst_Vector* destination,
                                    int32_t passThrough, int32_t minDistance, float maxDistance, int32_t maxRange,
                                    int32_t maxPoints)
{
    // Start and destination are looked up separately, as they may lie on different grids; the
    // fatal text tells which of the two has none.
    GRID_tdst_Grid* from = GridUnder(start);
    GRID_tdst_Grid* to = GridUnder(destination, "Current world has no Destination grid");
    const int32_t n = GRID_ComputeShortWay(object, from, to, start, destination, path, passThrough, minDistance,
                                           maxDistance, maxRange, maxPoints);
    // Query parameter 1 holds for one search only, so a script must set it again before the next.
    // Parameter 0 stays until it is set anew or AI_ResetGridQuery clears it.
    GRID_gai_QueryParams[1] = 0;
    return n;
}

int32_t AI_EvalFunc_GRIDSnapToCell_C(OBJ_tdst_GameObject*, const MATH_tdst_Vector* position, MATH_tdst_Vector* out)
{
    const GRID_tdst_Grid* g = GridUnder(position);
    int32_t x, y;
    const bool inside = GRID_GetCellCoords(g, position, &x, &y);
    // A position on the far edge reads as the cell one past the last: the
    // centre is that of the last cell, never one outside the grid.
    x = std::min(x, g->w_GroupsX * g->c_GroupSize - 1);
    // Groups times group size is the number of cells along the axis: 4 groups of 8 cells make 31
    // the last index. Adding 0.5 then gives the centre, so cell 3 with origin -10 becomes -6.5.
    y = std::min(y, g->w_GroupsY * g->c_GroupSize - 1);
    *out = MATH_tdst_Vector{float(x) + g->f_OriginX + 0.5f, float(y) + g->f_OriginY + 0.5f, g->f_Height};
    // This was decided before the clamp, so moving the point to the last cell does not change the
    // answer.
    return inside ? 1 : 0;
}

int32_t AI_EvalFunc_GRIDAddCellValue_C(OBJ_tdst_GameObject*, const MATH_tdst_Vector* position, int32_t amount)
{
    // The amount is narrowed to a signed byte, so useful values run from -128 to 127; 200 would
    // arrive as -56.
    return GRID_AddCellValue(GridUnder(position), position, int8_t(amount));
}

int32_t AI_EvalFunc_GRIDTrimPath_C(OBJ_tdst_GameObject*, const MATH_tdst_Vector* path, int32_t count)
{
    // An empty path must leave before path[count - 1] is read, and it needs no grid.
    if (count <= 0) return 0;
    const GRID_tdst_Grid* first = GridUnder(&path[0]);
    // Called for its check alone: the last point must have a grid too, or the call ends here.
    GridUnder(&path[count - 1], "Current world has no destination grid");
    return GRID_TrimPathAtWalls(first, first, path, count);
}

void AI_EvalFunc_GRIDSetQueryParam0_C(int32_t value)
{
    GRID_gai_QueryParams[0] = uint32_t(value);
}

void AI_EvalFunc_GRIDSetQueryParam1_C(int32_t value)
{
    GRID_gai_QueryParams[1] = uint32_t(value);
}

void AI_EvalFunc_GRIDSetOptions_C(int32_t options)
{
    // AI_ResetGridQuery does not touch this word, so the options outlast it.
    GRID_gul_Options = uint32_t(options);
}

void AI_EvalFunc_GRIDFreePointToward_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* position,
                                       float maxDistance, MATH_tdst_Vector* out)
{
    // The grid is the one under the target position, not under the object, and the shortened point
    // is snapped on that same grid.
    const GRID_tdst_Grid* g = GridUnder(position);
    const MATH_tdst_Vector* from = Position(object, 0x3177);
    const MATH_tdst_Vector v{position->x - from->x, position->y - from->y, position->z - from->z};
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Without a direction the division below would be by zero. The null vector given here is also
    // the answer when no free cell is found, so a script cannot tell the two apart.
    if (length == 0.0f)
    {
        *out = MATH_tdst_Vector{};
        return;
    }
    // A target 10 away with maxDistance 4 gives scale 0.4, a point 4 units from the object. A
    // target 3 away gives scale 1, the target itself. A maxDistance of 0 counts as one unit.
    const float distance = length < maxDistance ? length : maxDistance;
    const float scale = (distance == 0.0f ? 1.0f : distance) / length;
    *out = MATH_tdst_Vector{from->x + v.x * scale, from->y + v.y * scale, from->z + v.z * scale};
    // The snap changes the point in place; when it fails, the half-finished point is replaced by
    // the null vector.
    if (!GRID_SnapToFreeCell(g, out)) *out = MATH_tdst_Vector{};
}

int32_t AI_EvalFunc_GRIDCheckObjectGrid_C(OBJ_tdst_GameObject* object)
{
    // The lookup is made only for its fatal reports, one for a missing object and one for a
    // missing grid; a script that gets the 0 back has passed both.
    GridUnder(Position(object, 0x3179));
    return 0;
}

int32_t AI_EvalFunc_GRIDAddRectValue_C(OBJ_tdst_GameObject*, const MATH_tdst_Vector* a, const MATH_tdst_Vector* b,
                                       int32_t amount)
{
    // Corner a alone selects the grid, even when b lies over another one.
    return GRID_AddRectValue(GridUnder(a), a, b, int8_t(amount));
}

int32_t AI_EvalFunc_GRIDGetAllGridsCount_C()
{
    return GRID_guc_AllGrids_Count;
}

namespace
{
void GRIDAddCellValue(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* position, int32_t amount)
{
    // The new cell value is dropped: this row gives the script no result.
    AI_EvalFunc_GRIDAddCellValue_C(object, position, amount);
}

MATH_tdst_Vector GRIDSnapToCell(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* position)
{
    MATH_tdst_Vector out;
    // The inside answer is dropped, so a script receives only the centre.
    AI_EvalFunc_GRIDSnapToCell_C(object, position, &out);
    return out;
}

MATH_tdst_Vector GRIDFreePointToward(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* position, float distance)
{
    MATH_tdst_Vector out;
    AI_EvalFunc_GRIDFreePointToward_C(object, position, distance, &out);
    return out;
}

int32_t GRIDAddBlockValue(const MATH_tdst_Vector* position, int32_t kind, int32_t amount)
{
    return GRID_AddBlockValue(GridUnder(position), position, kind, int8_t(amount));
}

int32_t GRIDAddPairValue(const MATH_tdst_Vector* position, int32_t single, int32_t amount,
                         const MATH_tdst_Vector* direction)
{
    // The script passes the amount before the direction, while GRID_AddLineValue takes it last.
    return GRID_AddLineValue(GridUnder(position), position, single, direction, int8_t(amount));
}

/// The array argument of vectors (AI_TakeArrayArg); funcInstance is the
/// function instance before the handler reset it.
AI_tdst_ArrayArg TakeArray(uint16_t id, const AI_tdst_Instance* funcInstance)
{
    return AI_TakeArrayArg(AI_Cw_RowVector, id, funcInstance);
}

MATH_tdst_Vector* Points(const AI_tdst_ArrayArg& array)
{
    // The cast fits because TakeArray asks for vector elements; the index limit is the array's
    // ul_Count.
    return reinterpret_cast<MATH_tdst_Vector*>(array.puc_Elements);
}

MATH_tdst_Vector TakeVector()
{
    MATH_tdst_Vector v;
    AI_TakeVector(&v.x);
    return v;
}

AI_tdst_Node* AI_EvalFunc_GRID_ShortWay(AI_tdst_Node* node)
{
    // The object and instance must be copied before the reset on the next lines, which clears the
    // registers they come from.
    OBJ_tdst_GameObject* object = AI_gpst_FuncGameObject;
    const AI_tdst_Instance* funcInstance = AI_gpst_FuncInstance;
    AI_ResetFuncRegisters();
    // The stack gives the last argument first. Declarators in one declaration are evaluated left
    // to right, so maxPoints is taken before maxRange; taking the values inside the call below
    // would leave their order unspecified.
    const int32_t maxPoints = AI_TakeInt(), maxRange = AI_TakeInt();
    const float maxDistance = AI_TakeFloat();
    const int32_t minDistance = AI_TakeInt(), passThrough = AI_TakeInt();
    const MATH_tdst_Vector destination = TakeVector(), start = TakeVector();
    const AI_tdst_ArrayArg path = TakeArray(kShortWay, funcInstance);
    // The search is never told of more room than the array has: maxPoints 100 with a 20-vector
    // array becomes 20.
    AI_PushInt(AI_EvalFunc_GRID_ShortWay_C(object, Points(path), &start, &destination, passThrough, minDistance,
                                           maxDistance, maxRange, Bounded(maxPoints, path)));
    return node + 1;
}

AI_tdst_Node* AI_EvalFunc_GRIDTrimPath(AI_tdst_Node* node)
{
    OBJ_tdst_GameObject* object = AI_gpst_FuncGameObject;
    const AI_tdst_Instance* funcInstance = AI_gpst_FuncInstance;
    AI_ResetFuncRegisters();
    const int32_t count = AI_TakeInt();
    const AI_tdst_ArrayArg path = TakeArray(kTrimPath, funcInstance);
    AI_PushInt(AI_EvalFunc_GRIDTrimPath_C(object, Points(path), Bounded(count, path)));
    return node + 1;
}

/// Adds the amount to the cells a square around the position covers and
/// writes those cells into the array.
AI_tdst_Node* AI_EvalFunc_GRIDAddBoxValue(AI_tdst_Node* node)
{
    const AI_tdst_Instance* funcInstance = AI_gpst_FuncInstance;
    AI_ResetFuncRegisters();
    const int32_t amount = AI_TakeInt();
    const float halfSize = AI_TakeFloat();
    const AI_tdst_ArrayArg cells = TakeArray(kBoxValue, funcInstance);
    const MATH_tdst_Vector position = TakeVector();
    // The cells are collected here first because GRID_AddDiscValue is not told how large the
    // script's array is.
    MATH_tdst_Vector covered[4];
    uint32_t n = 0;
    const int32_t result = GRID_AddDiscValue(GridUnder(&position), &position, halfSize, int8_t(amount), covered, &n);
    // Copies what fits: 4 covered cells and an array of 2 write only the first 2. The amount has
    // still been added to the grid for the others.
    for (int32_t i = 0; i < Bounded(int32_t(n), cells); ++i) Points(cells)[i] = covered[i];
    AI_PushInt(result);
    return node + 1;
}

// Functions whose first parameter is the object go through AI_ObjHandler, so adding or removing
// that parameter means changing the handler too. The three that take arrays have handlers written
// out above.
const AI_tdst_FunctionRow kGridRows[] = {
    AI_ROW(0x316a, GRIDMoveWindow, AI_ObjHandler<AI_EvalFunc_GRIDMoveWindow_C>),
    AI_ROW(0x316b, GRIDSetCellValue, AI_ObjHandler<AI_EvalFunc_GRIDSetCellValue_C>),
    AI_ROW(0x316c, GRIDGetCellValue, AI_ObjHandler<AI_EvalFunc_GRIDGetCellValue_C>),
    AI_ROW(0x316d, GRIDIsInside, AI_ObjHandler<AI_EvalFunc_GRIDIsInside_C>),
    AI_ROW(0x316e, GRID_ShortWay, AI_EvalFunc_GRID_ShortWay),
    AI_ROW(0x316f, GRIDSnapToCell, AI_ObjHandler<GRIDSnapToCell>),
    AI_ROW(0x3170, GRIDAddCellValue, AI_ObjHandler<GRIDAddCellValue>),
    AI_ROW(0x3171, GRIDAddBlockValue, AI_Handler<GRIDAddBlockValue>),
    AI_ROW(0x3172, GRIDTrimPath, AI_EvalFunc_GRIDTrimPath),
    AI_ROW(0x3173, GRIDAddPairValue, AI_Handler<GRIDAddPairValue>),
    AI_ROW(0x3174, GRIDSetQueryParam0, AI_HandlerKeepRegisters<AI_EvalFunc_GRIDSetQueryParam0_C>),
    AI_ROW(0x3175, GRIDSetQueryParam1, AI_HandlerKeepRegisters<AI_EvalFunc_GRIDSetQueryParam1_C>),
    AI_ROW(0x3176, GRIDSetOptions, AI_HandlerKeepRegisters<AI_EvalFunc_GRIDSetOptions_C>),
    AI_ROW(0x3177, GRIDFreePointToward, AI_ObjHandler<GRIDFreePointToward>),
    AI_ROW(0x3178, GRIDAddBoxValue, AI_EvalFunc_GRIDAddBoxValue),
    AI_ROW(0x3179, GRIDCheckObjectGrid, AI_ObjHandler<AI_EvalFunc_GRIDCheckObjectGrid_C>),
    AI_ROW(0x317a, GRIDAddRectValue, AI_ObjHandler<AI_EvalFunc_GRIDAddRectValue_C>),
    AI_ROW(0x317b, GRIDGetAllGridsCount, AI_HandlerKeepRegisters<AI_EvalFunc_GRIDGetAllGridsCount_C>),
};
}  // namespace

extern const AI_tdst_FunctionTable AI_gst_GridFunctions{"AIFgrid.cpp", kGridRows, sizeof kGridRows / sizeof kGridRows[0]};
