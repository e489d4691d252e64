#pragma once
// The demo world's graphic objects: a box-shaped geometry per shape (floor,
// four walls, box), one multi-material (the floor's textured material and the
// walls' material, whose layer scrolls), the lamps' omni light and the fog
// zone's kind-3 light.

#include <cstdint>

#include "contentkit/ContainerWriter.h"

namespace demo
{

/// Texture keys of the demo's floor and walls.
constexpr uint32_t kDemoWallTexture = 0x1C00D001u;
constexpr uint32_t kDemoFloorTexture = 0x1C00D002u;

struct GraphicKeys
{
    uint32_t firstGeometry;  ///< six keys from here: floor, four walls, box
    uint32_t material;       ///< the multi-material every shape shows
    uint32_t floorMaterial;
    uint32_t wallMaterial;
    uint32_t lampLight;
    uint32_t fogLight;
};

void AddGraphics(contentkit::ContainerWriter& container, const GraphicKeys& keys);

}  // namespace demo
