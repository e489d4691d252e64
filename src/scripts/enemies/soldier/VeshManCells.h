#pragma once
// The soldier's grid access inside this folder (scripts/enemies/EnemyGrid.h):
// a position that no grid covers reads as a free cell (0), is never written
// and has no cell centre.

#include "scripts/enemies/EnemyGrid.h"

namespace enemy::soldier
{
using enemy::CellValue;
using enemy::GridCovers;
using enemy::OnGrid;
using enemy::SetCellValue;
using enemy::SnapToCell;
}  // namespace enemy::soldier
