#pragma once
// Writes navigation grid content: grid-group files (a list of keyed ".gri"
// entries), grid files (full container form or the compact speed-mode form,
// little- or big-endian) and cell-data files built from a grid's cells by
// the kit's own run-length encoder.

#include <cstdint>
#include <string>
#include <vector>

#include "contentkit/CollisionWriter.h"

namespace contentkit
{

struct GridGroupEntry
{
    uint32_t key = 0;
    std::string extension = ".gri";  // four characters
};

std::string GridGroupFile(const std::vector<GridGroupEntry>& entries, bool bigEndian = false);

struct GridFile
{
    uint32_t cellDataKey = 0;
    float height = 0, originX = 0, originY = 0, windowOriginX = 0, windowOriginY = 0;
    int16_t groupsX = 1, groupsY = 1, windowW = 1, windowH = 1, windowOffsetX = 0, windowOffsetY = 0;
    uint8_t groupSize = 8;
    std::vector<uint32_t> groupTable;  // groupsX x groupsY offsets, -1 none
};

std::string WriteGridFile(const GridFile& grid, const CollisionForm& form = {});

/// One group's block (length word little-endian; empty for an all-zero
/// group), coding cells (groupSize x groupSize bytes, row by row) with the
/// shortest run codes.
std::string EncodeGridGroup(const std::vector<uint8_t>& cells);

/// Cell bytes of a whole grid, row by row: (groupsX x groupSize) x
/// (groupsY x groupSize). Fills grid.groupTable and answers the cell-data
/// file. Big-endian: length words and long run counts swapped.
std::string BuildCellData(GridFile& grid, const std::vector<uint8_t>& cells, bool bigEndian = false);

}  // namespace contentkit
