#pragma once
// Navigation grids: records, the three file readers and the registry.
//
// A grid is a flat raster of one-unit cells at one height, cut into square
// groups of cells. Only a rectangle of groups (the window) is held as plain
// cell bytes; every group is otherwise a run-length coded block inside the
// grid's cell data, or a block re-encoded at run time (GRIcompute.h). A world
// brings its grids as one group file naming grid files, each naming one
// cell-data file. Loaded grids are entered in one registry of 100 slots.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct WOR_tdst_World;
struct CAM_tdst_Camera;

/// Path-search record of one window cell; state 0 untouched, 1 closed, 2 open.
struct GRID_tdst_Cell
{
    float f_Cost;
    int16_t w_ParentX, w_ParentY;
    uint8_t uc_State;
};

/// A loaded cell-data file: the blocks of every group that has one. Block
/// length words are held little-endian whatever the content's byte order.
struct GRID_tdst_CellData
{
    uint32_t ul_Size;
    uint8_t* puc_Bytes;
};

struct GRID_tdst_Grid
{
    uint32_t* pul_GroupTable;         ///< per group, its block's offset in the cell data; -1 none
    uint8_t** ppuc_RunTimeBlocks;     ///< per group, a block re-encoded at run time, or null
    uint32_t ul_CellDataKey;          ///< key of the cell-data file, as the grid file names it
    GRID_tdst_CellData* pst_CellData; ///< filled by the loader; null until then
    uint8_t* puc_Cells;               ///< window cell bytes, row stride windowW x groupSize
    GRID_tdst_Cell* pst_Cells;        ///< per window cell
    float f_OriginX, f_OriginY;
    float f_Height;
    float f_WindowOriginX, f_WindowOriginY;
    int16_t w_GroupsX, w_GroupsY;
    int16_t w_WindowW, w_WindowH;
    int16_t w_WindowOffsetX, w_WindowOffsetY;
    int8_t c_GroupSize;
    uint32_t ul_Key;                  ///< key of the grid file, for messages
};

/// A world's grid group.
struct GRID_tdst_AllGrids
{
    GRID_tdst_Grid** ppst_AllGrids;
    uint32_t ul_Count;
    uint32_t* pul_Keys;  ///< key of each slot's grid file, for messages
    WOR_tdst_World* pst_Owner;  ///< the world that holds the group, once one does
};

constexpr uint32_t GRID_C_MaxGrids = 100;

extern GRID_tdst_Grid* GRID_gapst_AllGrids[GRID_C_MaxGrids];
extern uint8_t GRID_guc_AllGrids_Count;
/// Bit 0: negative value additions may lower cells of value exactly 32.
extern uint32_t GRID_gul_Options;
/// Set by the AI; the first word cleared at every grid load, the second after
/// every path request.
extern uint32_t GRID_gai_QueryParams[2];

void* GRID_ul_CallbackLoadGroup(uint32_t pos);
void* GRID_ul_CallbackLoadGrid(uint32_t pos);
void* GRID_ul_CallbackLoadCellData(uint32_t pos);

/// Registers every grid of the group and resets each window.
void GRID_AddGrids(GRID_tdst_AllGrids* group);
/// Unregisters grid (nothing when it is not registered); destroys it when
/// destroy is non-zero.
void GRID_RemoveGrid(GRID_tdst_Grid* grid, int destroy);
/// Unregisters and destroys every grid of *group, frees it, clears *group.
void GRID_FreeGroup(GRID_tdst_AllGrids** group);
/// Empties the world's group (its grids stay registered).
void GRID_World_FreeGrids(WOR_tdst_World* world);
/// Hands from's grids on to into's group (created when into has none) and
/// empties from's group; the grids stay registered.
void GRID_World_TakeGrids(WOR_tdst_World* into, WOR_tdst_World* from);
/// Resets the window of every grid of the world's group.
void GRID_World_ResetWindows(WOR_tdst_World* world);
/// Frees grid and all it owns; null is ignored.
void GRID_Destroy(GRID_tdst_Grid* grid);
/// After a world is read: drops from its group what the loader handed over
/// from a file of another kind (the key named something loaded before as
/// another record), and a group another world holds already.
void GRID_World_DropMistyped(WOR_tdst_World* world);
/// The grid module's display step, once per view; it draws nothing.
void GRID_DisplayStep(CAM_tdst_Camera* camera, WOR_tdst_World* world);
/// The registered grid that serves position.
GRID_tdst_Grid* GRID_FindGrid(const MATH_tdst_Vector* position);
