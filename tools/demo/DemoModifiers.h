#pragma once
// The demo's objects that carry modifiers: a waving banner, a breathing lamp,
// a sign that faces the camera, a crate with a shadow and a mirrored urn.

#include <cstdint>
#include <vector>

#include "contentkit/ContainerWriter.h"

namespace demo
{
/// Adds the object files to the container; answers their keys.
std::vector<uint32_t> AddModifierObjects(contentkit::ContainerWriter& container);
}  // namespace demo
