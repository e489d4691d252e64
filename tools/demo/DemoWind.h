#pragma once
// The demo's wind and hanging things: a wind source by the door, a flag of
// cloth in its stream, a plant whose bones sway, a plank bridge that sags and
// a lamp shade hung on a spring from the source's post; a chain and a rope
// hang from blocks in the corners.

#include <cstdint>
#include <vector>

#include "contentkit/ContainerWriter.h"
#include "contentkit/WorldWriter.h"

namespace demo
{
/// Adds the objects (keys 0x00D00A00 on) to the container and their keys to
/// the world's object list; shown is an object that shows a geometry.
void AddWindObjects(contentkit::ContainerWriter& c, std::vector<uint32_t>& keys, const contentkit::Gao& shown);
/// Adds a chain and a rope hanging from two blocks (keys 0x00D00F00 on), their
/// links members of their owners' groups; AddWindObjects calls it.
void AddHangingObjects(contentkit::ContainerWriter& c, std::vector<uint32_t>& keys, const contentkit::Gao& shown);
}  // namespace demo
