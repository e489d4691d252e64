#include "DemoDynamics.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "contentkit/GraphicWriter.h"

namespace demo
{
namespace
{
constexpr uint32_t kBallGeometryKey = 0x00D00800u;
constexpr uint32_t kBallKey = 0x00D00801u;
/// The overlap list hangs on the extended record, so both objects carry one.
constexpr uint32_t kBase = 0x1000, kExtended = 0x2000, kVisual = 0x4000, kDynamics = 0x4;
/// Status bits read from the object file: listed in the broad phase (0x80)
/// and asking for an overlap list (0x100000).
constexpr uint32_t kBroadPhase = 0x80, kWantsOverlapList = 0x100000;
constexpr float kBallRadius = 0.35f;
constexpr float kPi = 3.14159265f;

/// A sphere of 8 rings by 12 segments, drawn with sub-material id.
contentkit::Geometry Ball(float r, uint32_t id)
{
    contentkit::Geometry g;
    const int rings = 8, segments = 12;
    for (int i = 0; i <= rings; ++i)
        for (int j = 0; j < segments; ++j)
        {
            const float theta = kPi * float(i) / rings, phi = 2 * kPi * float(j) / segments;
            const float n[3] = {std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)};
            g.points.push_back({n[0] * r, n[1] * r, n[2] * r});
            g.normals.push_back({n[0], n[1], n[2]});
        }
    g.hasNormals = true;
    g.uvs = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    contentkit::GeoElement e;
    e.materialId = id;
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j)
        {
            const uint16_t a = uint16_t(i * segments + j), b = uint16_t(i * segments + (j + 1) % segments);
            const uint16_t c = uint16_t(a + segments), d = uint16_t(b + segments);
            e.triangles.push_back({{a, c, d}, {0, 2, 3}, 0});
            e.triangles.push_back({{a, d, b}, {0, 3, 1}, 0});
        }
    g.elements = {e};
    return g;
}
}  // namespace

void MakeDynamic(contentkit::Gao& g, float half)
{
    g.identity |= kBase | kExtended | kDynamics;
    g.controlFlags |= kBroadPhase | kWantsOverlapList;
    const float box[6] = {-half, -half, -half, half, half, half};
    std::copy(box, box + 6, g.bv);
}

std::vector<uint32_t> AddDynamicObjects(contentkit::ContainerWriter& c, uint32_t materialKey, const BallStart* start)
{
    using namespace contentkit;
    c.AddFile(kBallGeometryKey, WriteGeometry(Ball(kBallRadius, 1), 5));
    Gao ball;
    ball.name = "ball";
    ball.identity = kBase | kExtended | kVisual | kDynamics;
    ball.controlFlags = kBroadPhase | kWantsOverlapList;
    ball.matrix.t[0] = 2.0f;
    ball.matrix.t[1] = -1.0f;
    ball.matrix.t[2] = kBallRadius;
    ball.matrix.type = 2;
    ball.visual.goKey = kBallGeometryKey;
    ball.visual.materialKey = materialKey;
    ball.visual.drawMask = 0xFFFFFFFFu;
    // A sphere volume: centre, radius, and the type word -1 in the sixth float.
    const uint32_t sphereWord = 0xFFFFFFFFu;
    ball.bv[3] = kBallRadius;
    std::memcpy(&ball.bv[5], &sphereWord, sizeof sphereWord);
    if (start)
    {
        // Sight = -J: J points against the sight, I = J x up, K up.
        const float jx = -start->sight[0], jy = -start->sight[1];
        const float axes[12] = {jy, -jx, 0, 0, jx, jy, 0, 0, 0, 0, 1, 0};
        std::copy(axes, axes + 12, ball.matrix.axes);
        ball.matrix.type = 6;
        ball.matrix.t[2] = start->height;
        if (start->zoneSetKey != 0xFFFFFFFFu)
        {
            ball.identity |= 0x200;  // a collision mover
            ball.zoneSetKey = start->zoneSetKey;
        }
    }
    c.AddFile(kBallKey, WriteGao(ball, false));
    return {kBallKey};
}
}  // namespace demo
