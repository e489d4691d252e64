#pragma once
// The demo's water and visual-effect objects: a pool whose water surface a
// dropping ball's wake disturbs, a patch of grass sprites, a glowing lamp and
// a bush of strands.

#include <vector>

#include "contentkit/ContainerWriter.h"
#include "contentkit/WorldWriter.h"

namespace demo
{
/// The pool's grid geometry (key 0x00D00B01).
void AddWaterGraphics(contentkit::ContainerWriter& container);
/// The objects, each a copy of shown (its geometry and material) with its
/// modifier list; the pool shows the grid instead.
std::vector<contentkit::Gao> WaterObjects(const contentkit::Gao& shown);
}  // namespace demo
