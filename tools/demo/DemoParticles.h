#pragma once
// The demo's particle fountain and the text object its screen text shows.

#include <vector>

#include "contentkit/ContainerWriter.h"
#include "contentkit/WorldWriter.h"

namespace demo
{
/// Writes the fountain's generator and the text object; answers their game
/// objects (the fountain first) for the room's object list.
std::vector<contentkit::Gao> AddParticles(contentkit::ContainerWriter& container, uint32_t materialKey);
}  // namespace demo
