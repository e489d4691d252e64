#pragma once
// The demo's effect content: two posts, a chimney and an object that its own
// AI moves on a circle (the demo's effects script hangs a beam, smoke puffs
// and a ribbon on them), and a grass patch whose material's texture is a
// reference texture carrying scatter values, so that the rasteriser covers
// it with small sprites.

#include <cstdint>
#include <utility>
#include <vector>

#include "contentkit/ContainerWriter.h"
#include "contentkit/WorldWriter.h"

namespace demo
{

constexpr uint32_t kGrassTexture = 0x00D00701u;   ///< kind 4: scatter values over the floor texture
constexpr uint32_t kGrassMaterial = 0x00D00702u;
constexpr uint32_t kGrassGeometry = 0x00D00703u;
/// Where the mover stands in the data: the centre of the circle its AI keeps
/// it on (from (-2.5, -1) the circle stays left of the line from the camera
/// to the box).
constexpr float kMoverStart[3] = {-2.5f, -1.0f, 1.2f};

/// The objects with their keys: copies of shown (a box) as posts, chimney
/// and mover (with its AI instance), and the grass patch.
std::vector<std::pair<uint32_t, contentkit::Gao>> EffectObjects(const contentkit::Gao& shown);
/// The mover's AI files and the grass patch's texture, material and geometry.
void AddEffectContent(contentkit::ContainerWriter& container);

}  // namespace demo
