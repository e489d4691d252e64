/*
 * Builds the pool's grid and five placed objects, each carrying one modifier. AddWaterGraphics
 * writes the grid into the container, while WaterObjects only returns its objects and leaves
 * writing them to the caller. The two meet in kPoolGeometryKey alone: the pool shows nothing of
 * its own unless the grid is stored under that key.
 */
#include "DemoWater.h"

#include "contentkit/EffectModifierWriter.h"
#include "contentkit/GraphicWriter.h"

namespace demo
{
namespace
{
constexpr uint32_t kPoolGeometryKey = 0x00D00B01u;
constexpr uint32_t kExtended = 0x2000;
constexpr int kPoolCells = 4;
constexpr float kPoolCell = 0.75f;

// Replaces only the position of the copy; axes, graphic and material stay those of shown, and the
// identity and matrix type keep the bits they had.
contentkit::Gao Placed(const contentkit::Gao& shown, const char* name, float x, float y, float z,
                       const std::vector<contentkit::ModifierRecord>& modifiers)
{
    contentkit::Gao g = shown;
    g.identity |= kExtended;
    g.name = name;
    g.matrix.t[0] = x;
    g.matrix.t[1] = y;
    g.matrix.t[2] = z;
    g.matrix.type |= 2;
    g.ext.modifierList = contentkit::ModifierList(modifiers, {});
    return g;
}
}  // namespace

void AddWaterGraphics(contentkit::ContainerWriter& c)
{
    // A flat grid, row by row; every vertex colour opaque so every cell is a patch.
    contentkit::Geometry g;
    // Five points a side for four cells, 25 in all, spanning 3 x 3 units from the object's origin
    // at one corner.
    for (int r = 0; r <= kPoolCells; ++r)
        for (int k = 0; k <= kPoolCells; ++k)
        {
            g.points.push_back({float(k) * kPoolCell, float(r) * kPoolCell, 0.0f});
            g.colours.push_back(0xFF806040u);
            g.normals.push_back({0, 0, 1});
        }
    g.hasNormals = true;
    g.hasColours = true;
    g.colourCount = uint32_t(g.colours.size());
    g.uvs = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    contentkit::GeoElement e;
    for (int r = 0; r < kPoolCells; ++r)
        for (int k = 0; k < kPoolCells; ++k)
        {
            // Corners of the cell in the row-by-row order above: for r = 1, k = 2 they are a = 7,
            // b = 8, cc = 12 and d = 13.
            const uint16_t a = uint16_t(r * (kPoolCells + 1) + k), b = uint16_t(a + 1),
                           cc = uint16_t(a + kPoolCells + 1), d = uint16_t(cc + 1);
            // Both triangles run anticlockwise seen from above, in line with the upward normals.
            // The UV indices follow the corners, so every cell spans the whole 0 to 1 range.
            e.triangles.push_back({{a, b, d}, {0, 1, 3}, 0});
            e.triangles.push_back({{a, d, cc}, {0, 3, 2}, 0});
        }
    g.elements = {e};
    c.AddFile(kPoolGeometryKey, contentkit::WriteGeometry(g, 5));
}

std::vector<contentkit::Gao> WaterObjects(const contentkit::Gao& shown)
{
    const contentkit::ModifierForm f{};
    contentkit::Gao poolShape = shown;
    poolShape.visual.goKey = kPoolGeometryKey;
    contentkit::WaterSurfaceFields water;
    water.rainDrops = 1;
    water.nearDistance = 12;
    water.farDistance = 30;
    const uint32_t none[3] = {0, 0, 0};
    contentkit::ScatterFields grass;
    grass.flags = 0;
    grass.levels = 3;
    grass.baseSize = 0.05f;
    grass.jitter = 0.3f;
    grass.normalOffset = 0.02f;
    const float glowOffset[3] = {0, 0, 0.6f};
    contentkit::StrandFields bush;
    bush.u = 6;
    bush.v = 6;
    bush.flags = 0x20 | 0x40;  // width and length noise move with time
    bush.params[0] = 0.6f;
    bush.params[1] = 0.2f;
    bush.params[2] = 2.0f;
    bush.params[3] = 0.03f;
    bush.colours[0] = 0xFF206020u;
    bush.colours[1] = 0xFF60C060u;
    // With shown unrotated, the pool covers -5 to -2 in x and y, which puts the wake ball at its
    // centre; move or resize one and the other must follow.
    return {
        Placed(poolShape, "pool", -5.0f, -5.0f, 0.12f, {{21, 0, contentkit::WaterSurfaceBlock(water, f)}}),
        Placed(shown, "wake ball", -3.5f, -3.5f, 0.05f, {{24, 0, contentkit::WakeBlock(2, 1, 0.8f, 0.25f, none, f)}}),
        Placed(shown, "grass", 4.5f, 1.0f, 0.1f, {{11, 0, contentkit::ScatterBlock(grass, f)}}),
        Placed(shown, "glowing lamp", -3.0f, 3.0f, 2.0f,
               {{32, 0, contentkit::GlowBlock(3, 0.3f, 1.5f, 0.5f, glowOffset, 160, 255, 0xFFFFFFFFu, f)}}),
        Placed(shown, "bush", 4.5f, -4.0f, 0.5f, {{23, 0, contentkit::StrandsBlock(bush, f)}}),
    };
}
}  // namespace demo
