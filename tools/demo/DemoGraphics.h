#pragma once
// The demo world's graphic objects: a box-shaped geometry per shape (floor,
// four walls, box), one multi-material (the floor's textured material and the
// walls' material, whose layer scrolls), the lamps' omni light and the fog
// zone's kind-3 light.

#include <cstdint>

#include "contentkit/ContainerWriter.h"
#include "contentkit/GraphicWriter.h"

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

/// A box of half sizes (hx, hy, hz) around the object's origin, drawn with
/// sub-material id, its faces on a grid of cells of at most one unit.
contentkit::Geometry BoxGeometry(float hx, float hy, float hz, uint32_t id);

void AddGraphics(contentkit::ContainerWriter& container, const GraphicKeys& keys);

}  // namespace demo
