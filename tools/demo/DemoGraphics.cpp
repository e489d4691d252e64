#include "demo/DemoGraphics.h"

#include <array>
#include <cmath>

#include "contentkit/GraphicWriter.h"

namespace demo
{

namespace
{

/// A box of half sizes (hx, hy, hz) around the object's origin, drawn with
/// sub-material id, its UVs repeating every 2 units.
contentkit::Geometry Box(float hx, float hy, float hz, uint32_t id)
{
    contentkit::Geometry g;
    for (int i = 0; i < 8; ++i)
    {
        const float x = (i & 1) ? hx : -hx, y = (i & 2) ? hy : -hy, z = (i & 4) ? hz : -hz;
        g.points.push_back({x, y, z});
        const float n = std::sqrt(x * x + y * y + z * z);
        g.normals.push_back({x / n, y / n, z / n});
    }
    g.hasNormals = true;
    g.uvs = {{0, 0}, {hx, 0}, {0, hy}, {hx, hy}};
    // Faces as pairs of triangles (outward winding), corners by bit index.
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    contentkit::GeoElement e;
    e.materialId = id;
    for (const auto& f : faces)
    {
        e.triangles.push_back({{uint16_t(f[0]), uint16_t(f[1]), uint16_t(f[2])}, {0, 1, 3}, 0});
        e.triangles.push_back({{uint16_t(f[0]), uint16_t(f[2]), uint16_t(f[3])}, {0, 3, 2}, 0});
    }
    g.elements = {e};
    return g;
}

}  // namespace

void AddGraphics(contentkit::ContainerWriter& c, const GraphicKeys& k)
{
    using namespace contentkit;
    const std::array<Geometry, 6> shapes = {
        Box(6.0f, 6.0f, 0.1f, 0),  // floor
        Box(6.0f, 0.2f, 1.5f, 1),  // north wall
        Box(6.0f, 0.2f, 1.5f, 1),  // south wall
        Box(0.2f, 6.0f, 1.5f, 1),  // east wall
        Box(0.2f, 6.0f, 1.5f, 1),  // west wall
        Box(0.5f, 0.5f, 0.5f, 0),  // box: the floor's tiles, which do not scroll
    };
    for (uint32_t i = 0; i < shapes.size(); ++i) c.AddFile(k.firstGeometry + i, WriteGeometry(shapes[i], 5));

    // Lit by the vertex lighting (colour source 0), opaque.
    LayeredMaterial floor;
    floor.options = 0x80;  // receives shadows
    floor.layers.push_back({0, 0, 0, 0, 0, kDemoFloorTexture});
    c.AddFile(k.floorMaterial, WriteLayeredMaterial(floor, 6));
    // The walls' layer scrolls along U at 0.1 a second (bit 30, offset 0.1).
    LayeredMaterial wall;
    // U word: scale 1.0 in bits 17 to 31, offset 0.1 (0x3DCCCCCD) in bits 1 to 15.
    const MatLayer scrolling{0, 0x40000000u, 0x3F803DCCu, 0x3F800000u, 0, kDemoWallTexture};
    wall.layers.push_back(scrolling);
    c.AddFile(k.wallMaterial, WriteLayeredMaterial(wall, 6));
    c.AddFile(k.material, WriteMultiMaterial({k.floorMaterial, k.wallMaterial}));

    Light lamp;
    lamp.flags = 0x200;  // omni, in the display's light list
    lamp.colour = 0x0080C0FF;
    lamp.nearValue = 2.0f;
    lamp.farValue = 7.0f;
    c.AddFile(k.lampLight, WriteLight(lamp, 9));
    Light fog;
    fog.flags = 0x200003;  // fog zone of the world display pass
    fog.colour = 0x00404040;
    fog.nearValue = 4.0f;
    fog.farValue = 20.0f;
    c.AddFile(k.fogLight, WriteLight(fog, 9));
}

}  // namespace demo
