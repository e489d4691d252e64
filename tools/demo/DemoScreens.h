#pragma once
// The demo's procedural textures: a rippling water patch on the floor and a
// screen on the north wall that plays an MPEG-2 video stream of the
// container, each a flat quad whose material shows the kind-5 texture.

#include <cstdint>
#include <utility>
#include <vector>

#include "contentkit/ContainerWriter.h"
#include "contentkit/WorldWriter.h"

namespace demo
{
/// Writes the textures, the video stream, the quads and their materials.
/// False when the video stream cannot be made.
bool AddScreens(contentkit::ContainerWriter& container);
/// The two objects with their keys, copies of shown with the quads and
/// materials put in.
std::vector<std::pair<uint32_t, contentkit::Gao>> ScreenObjects(const contentkit::Gao& shown);
}  // namespace demo
