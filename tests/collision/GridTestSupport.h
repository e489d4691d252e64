/*
 * Builds navigation grids without a grid file and gives tests a fixture that cleans up after them.
 * MakeGrid encodes the whole grid's cells, copies the result into engine memory, allocates the
 * window's arrays and resets the window last, when all it may read is in place. A grid obtained
 * through the fixture's Make belongs to the fixture, so a test must not destroy it; one taken
 * straight from MakeGrid is left to the caller. Cell and Centre take window coordinates.
 */
#pragma once
// Navigation grid tests: grids built in memory from whole-grid cell bytes
// (cell data by the kit's encoder), registered or not, freed at the end.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "collision/GRIcompute.h"
#include "collision/GRIload.h"
#include "contentkit/GridWriter.h"
#include "engine/OBJects/OBJmemory.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"

namespace gridtest
{

struct Shape
{
    int16_t groupsX = 4, groupsY = 4, windowW = 4, windowH = 4;
    uint8_t groupSize = 8;
    float originX = 0, originY = 0, height = 0;
};

/// A grid with the given whole-grid cells (empty: all zero), its window reset
/// at 0, 0. Not registered.
inline GRID_tdst_Grid* MakeGrid(const Shape& s, std::vector<uint8_t> cells = {})
{
    // Cells along each side: the default 4 groups of 8 give 32 x 32, so cells passed in must hold
    // 1024 bytes, one a cell.
    const size_t w = size_t(s.groupsX) * s.groupSize, h = size_t(s.groupsY) * s.groupSize;
    if (cells.empty()) cells.assign(w * h, 0);
    contentkit::GridFile f;
    f.groupsX = s.groupsX;
    f.groupsY = s.groupsY;
    f.groupSize = s.groupSize;
    // Must come before the group table is copied below, as nothing else here fills f.groupTable.
    const std::string data = contentkit::BuildCellData(f, cells);
    auto* g = OBJ_New<GRID_tdst_Grid>();
    g->w_GroupsX = s.groupsX;
    g->w_GroupsY = s.groupsY;
    g->w_WindowW = s.windowW;
    g->w_WindowH = s.windowH;
    g->c_GroupSize = int8_t(s.groupSize);
    g->f_OriginX = g->f_WindowOriginX = s.originX;
    g->f_OriginY = g->f_WindowOriginY = s.originY;
    g->f_Height = s.height;
    const uint32_t groups = uint32_t(s.groupsX * s.groupsY);
    g->pul_GroupTable = static_cast<uint32_t*>(OBJ_p_Alloc(groups * 4));
    std::memcpy(g->pul_GroupTable, f.groupTable.data(), groups * 4);
    g->ppuc_RunTimeBlocks = static_cast<uint8_t**>(OBJ_p_Alloc(groups * uint32_t(sizeof(void*))));
    g->pst_CellData = OBJ_New<GRID_tdst_CellData>();
    // Encoded data may be empty; four bytes are then allocated, so the block never has size zero.
    g->pst_CellData->ul_Size = uint32_t(data.size() ? data.size() : 4);
    g->pst_CellData->puc_Bytes = static_cast<uint8_t*>(OBJ_p_Alloc(g->pst_CellData->ul_Size));
    std::memcpy(g->pst_CellData->puc_Bytes, data.data(), data.size());
    g->puc_Cells = static_cast<uint8_t*>(OBJ_p_Alloc(GRID_ul_WindowCellCount(g)));
    g->pst_Cells = static_cast<GRID_tdst_Cell*>(OBJ_p_Alloc(GRID_ul_WindowCellCount(g) * uint32_t(sizeof(GRID_tdst_Cell))));
    GRID_ResetWindow(g);
    return g;
}

/// Loader tables for the grids' unregistering; empties the registry after.
class GridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LOA_InitAddressTables();
        GRID_guc_AllGrids_Count = 0;
        GRID_gul_Options = 0;
    }
    // Registered grids leave the registry first, so it never points to a destroyed grid, and the
    // loader tables go last because unregistering needs them. The loop takes entry 0 until the
    // count reaches zero.
    void TearDown() override
    {
        while (GRID_guc_AllGrids_Count) GRID_RemoveGrid(GRID_gapst_AllGrids[0], 0);
        for (GRID_tdst_Grid* g : m_Grids) GRID_Destroy(g);
        LOA_ClearAddressTables();
    }
    GRID_tdst_Grid* Make(const Shape& s, std::vector<uint8_t> cells = {})
    {
        m_Grids.push_back(MakeGrid(s, std::move(cells)));
        return m_Grids.back();
    }
    std::vector<GRID_tdst_Grid*> m_Grids;
};

// Cells lie row by row: with a stride of 32, cell (3, 2) is byte 2 * 32 + 3 = 67. The coordinates
// are not checked, and the reference lets a test change the cell.
inline uint8_t& Cell(GRID_tdst_Grid* g, int32_t x, int32_t y)
{
    return g->puc_Cells[y * GRID_l_WindowStride(g) + x];
}

inline MATH_tdst_Vector Centre(const GRID_tdst_Grid* g, int32_t x, int32_t y)
{
    MATH_tdst_Vector v;
    GRID_WindowCellCentre(g, x, y, &v);
    return v;
}

}  // namespace gridtest
