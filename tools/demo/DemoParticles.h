#pragma once
// The demo's particle fountain.

#include <vector>

#include "contentkit/ContainerWriter.h"
#include "contentkit/WorldWriter.h"

namespace demo
{
/// Writes the fountain's generator; answers its game object for the room's
/// object list.
std::vector<contentkit::Gao> AddParticles(contentkit::ContainerWriter& container, uint32_t materialKey);
}  // namespace demo
