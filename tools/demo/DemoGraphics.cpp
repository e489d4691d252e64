#include "demo/DemoGraphics.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "contentkit/GraphicWriter.h"

namespace demo
{

/// A box of half sizes (hx, hy, hz) around the object's origin, drawn with
/// sub-material id. Each face has its own points with the face's normal, on
/// a grid of cells of at most one unit so that the lamps' fall-off shows
/// across it; its UVs repeat every 2 units.
contentkit::Geometry BoxGeometry(float hx, float hy, float hz, uint32_t id)
{
    contentkit::Geometry g;
    g.hasNormals = true;
    contentkit::GeoElement e;
    e.materialId = id;
    const std::array<float, 3> half = {hx, hy, hz};
    for (int axis = 0; axis < 3; ++axis)
        for (const float side : {-1.0f, 1.0f})
        {
            // The face's two other axes, a then b, with a x b along the outward normal.
            const int a = side > 0 ? (axis + 1) % 3 : (axis + 2) % 3, b = side > 0 ? (axis + 2) % 3 : (axis + 1) % 3;
            const int na = std::max(1, int(std::ceil(2.0f * half[a] - 0.001f)));
            const int nb = std::max(1, int(std::ceil(2.0f * half[b] - 0.001f)));
            const uint16_t first = uint16_t(g.points.size());
            for (int j = 0; j <= nb; ++j)
                for (int i = 0; i <= na; ++i)
                {
                    std::array<float, 3> p{}, n{};
                    p[axis] = side * half[axis];
                    p[a] = -half[a] + 2.0f * half[a] * float(i) / float(na);
                    p[b] = -half[b] + 2.0f * half[b] * float(j) / float(nb);
                    n[axis] = side;
                    g.points.push_back(p);
                    g.normals.push_back(n);
                    g.uvs.push_back({(p[a] + half[a]) / 2.0f, (p[b] + half[b]) / 2.0f});
                }
            for (int j = 0; j < nb; ++j)
                for (int i = 0; i < na; ++i)
                {
                    const uint16_t p00 = uint16_t(first + j * (na + 1) + i), p10 = uint16_t(p00 + 1);
                    const uint16_t p01 = uint16_t(p00 + na + 1), p11 = uint16_t(p01 + 1);
                    e.triangles.push_back({{p00, p10, p11}, {p00, p10, p11}, 0});
                    e.triangles.push_back({{p00, p11, p01}, {p00, p11, p01}, 0});
                }
        }
    g.elements = {e};
    return g;
}

void AddGraphics(contentkit::ContainerWriter& c, const GraphicKeys& k)
{
    using namespace contentkit;
    const std::array<Geometry, 6> shapes = {
        BoxGeometry(6.0f, 6.0f, 0.1f, 0),  // floor
        BoxGeometry(2.5f, 0.2f, 1.5f, 1),  // north wall: its piece west of the doorway (demo/DemoObjects.h)
        BoxGeometry(6.0f, 0.2f, 1.5f, 1),  // south wall
        BoxGeometry(0.2f, 6.0f, 1.5f, 1),  // east wall
        BoxGeometry(0.2f, 6.0f, 1.5f, 1),  // west wall
        BoxGeometry(0.5f, 0.5f, 0.5f, 0),  // box: the floor's tiles, which do not scroll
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

    // Three warm lamps light the whole room, each reaching past its middle.
    Light lamp;
    lamp.flags = 0x200;  // omni, in the display's light list
    lamp.colour = 0x00608098;
    lamp.nearValue = 4.0f;
    lamp.farValue = 13.0f;
    c.AddFile(k.lampLight, WriteLight(lamp, 9));
    Light fog;
    fog.flags = 0x200003;  // fog zone of the world display pass
    fog.colour = 0x00404040;
    fog.nearValue = 4.0f;
    fog.farValue = 20.0f;
    c.AddFile(k.fogLight, WriteLight(fog, 9));
}

}  // namespace demo
