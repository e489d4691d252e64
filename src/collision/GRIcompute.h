#pragma once
// Navigation grids: the window of plain cells and the run-length coding of
// groups, cell queries and value updates, and the path search.
//
// Cell byte: bits 0-5 the value (32..63 block the path search; exactly 32 is
// the wall value of the value updates), bit 6 kept by additions, bit 7 fixed
// (every non-zero cell decoded from the grid's data; updates never change
// it). With bit 7 set the low four bits 2 or 4 mark a cell leading to another
// grid.

#include <cstdint>

#include "collision/GRIload.h"
#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

/// Cells of the window: (windowW x groupSize) x (windowH x groupSize).
uint32_t GRID_ul_WindowCellCount(const GRID_tdst_Grid* grid);
/// Row stride of the window cells: windowW x groupSize.
int32_t GRID_l_WindowStride(const GRID_tdst_Grid* grid);

// ------------------------------------------------------------------ coding

/// Worst-case code size of one group: 3 bytes a cell and the length word.
uint32_t GRID_ul_MaxBlockSize(const GRID_tdst_Grid* grid);
/// Codes the group of window cells starting at (col, row) into out (at least
/// GRID_ul_MaxBlockSize bytes), clearing first every cell that shares no bit
/// with keep or equals it. Answers the block length, or 0 when the group is
/// one run of 0.
uint32_t GRID_EncodeGroup(GRID_tdst_Grid* grid, uint8_t* cells, int32_t col, int32_t row, uint8_t keep,
                          uint8_t* out);
/// Writes window group (gx, gy) from its block (all zero without one).
void GRID_DecodeGroup(GRID_tdst_Grid* grid, int32_t gx, int32_t gy);
void GRID_DecodeWindow(GRID_tdst_Grid* grid);
/// Frees the run-time blocks, places the window at 0, 0 and decodes it.
void GRID_ResetWindow(GRID_tdst_Grid* grid);
/// Re-encodes the fixed cells of the groups that stay inside the window at
/// the new offset; frees the blocks of the others.
void GRID_StoreWindow(GRID_tdst_Grid* grid, int32_t newX, int32_t newY);
/// Centres the window on whole-grid cell (cellX, cellY).
void GRID_MoveWindow(GRID_tdst_Grid* grid, int32_t cellX, int32_t cellY);

// ----------------------------------------------------------------- queries

bool GRID_GetCellCoords(const GRID_tdst_Grid* grid, const MATH_tdst_Vector* pos, int32_t* x, int32_t* y);
bool GRID_CellToWindow(const GRID_tdst_Grid* grid, int32_t* x, int32_t* y);
bool GRID_GetWindowCell(const GRID_tdst_Grid* grid, const MATH_tdst_Vector* pos, int32_t* x, int32_t* y);
uint8_t GRID_GetWindowCellByte(const GRID_tdst_Grid* grid, int32_t x, int32_t y);
GRID_tdst_Cell* GRID_GetCell(GRID_tdst_Grid* grid, int32_t x, int32_t y);
/// World centre of window cell (x, y), z 0.
void GRID_WindowCellCentre(const GRID_tdst_Grid* grid, int32_t x, int32_t y, MATH_tdst_Vector* out);
int GRID_GetCellValue(const GRID_tdst_Grid* grid, const MATH_tdst_Vector* pos);
void GRID_SetCellValue(GRID_tdst_Grid* grid, const MATH_tdst_Vector* pos, uint8_t byte);
int GRID_AddCellValue(GRID_tdst_Grid* grid, const MATH_tdst_Vector* pos, int8_t amount);
float GRID_GetStepCost(const GRID_tdst_Grid* a, int32_t xa, int32_t ya, const GRID_tdst_Grid* b, int32_t xb,
                       int32_t yb);
bool GRID_SnapToFreeCell(const GRID_tdst_Grid* grid, MATH_tdst_Vector* pos);
/// Adds amount to the 1, 2 or 4 cells a square of half size radius around
/// pos covers; their centres go to cells (room for 4) and their number to
/// *nbCells when given. Answers 1.
int GRID_AddDiscValue(GRID_tdst_Grid* grid, const MATH_tdst_Vector* pos, float radius, int8_t amount,
                      MATH_tdst_Vector* cells = nullptr, uint32_t* nbCells = nullptr);
int GRID_AddLineValue(GRID_tdst_Grid* grid, const MATH_tdst_Vector* pos, int single, const MATH_tdst_Vector* dir,
                      int8_t amount);
int GRID_AddBlockValue(GRID_tdst_Grid* grid, const MATH_tdst_Vector* pos, int kind, int8_t amount);
int GRID_AddRectValue(GRID_tdst_Grid* grid, const MATH_tdst_Vector* a, const MATH_tdst_Vector* b, int8_t amount);
int32_t GRID_TrimPathAtWalls(const GRID_tdst_Grid* first, const GRID_tdst_Grid* grid, const MATH_tdst_Vector* points,
                             int32_t count);
int GRID_ProbeSides(const GRID_tdst_Grid* grid, const MATH_tdst_Vector* pos, const MATH_tdst_Vector* dir);

// ------------------------------------------------------------- path search

constexpr uint32_t GRID_C_OpenListSize = 1000;
constexpr uint32_t GRID_C_ClosedListSize = 2000;

/// Writes at most maxPoints cell centres of a short path from start towards
/// dest into out, destination end first and the start cell last; answers the
/// number written (0: no path).
int32_t GRID_ComputeShortWay(OBJ_tdst_GameObject* actor, GRID_tdst_Grid* startGrid, GRID_tdst_Grid* destGrid,
                             const MATH_tdst_Vector* start, const MATH_tdst_Vector* dest, MATH_tdst_Vector* out,
                             int32_t passThrough, int32_t minDistance, float maxDistance, int32_t maxRange,
                             int32_t maxPoints);
/// The same through a pair of link cells of the two grids; -1 when no pair works.
int32_t GRID_ComputeShortWayAcrossGrids(OBJ_tdst_GameObject* actor, GRID_tdst_Grid* a, GRID_tdst_Grid* b,
                                        const MATH_tdst_Vector* start, const MATH_tdst_Vector* dest,
                                        MATH_tdst_Vector* out, int32_t passThrough, int32_t minDistance,
                                        float maxDistance, int32_t maxRange, int32_t maxPoints);
