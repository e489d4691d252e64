#include "DemoParticles.h"

#include <algorithm>

#include "contentkit/ParticleWriter.h"

namespace demo
{
namespace
{
constexpr uint32_t kGeneratorKey = 0x00D00600u;
constexpr uint32_t kBase = 0x1000, kVisual = 0x4000;

/// An object showing graphicKey upside down: the generator's emission (against its K axis) goes up.
contentkit::Gao Shown(uint32_t graphicKey, uint32_t materialKey, float x, float y, float z)
{
    contentkit::Gao g;
    g.identity = kBase | kVisual;
    g.matrix.t[0] = x;
    g.matrix.t[1] = y;
    g.matrix.t[2] = z;
    // Axes I = (1, 0, 0), J = (0, -1, 0), K = (0, 0, -1).
    const float axes[12] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0};
    std::copy(axes, axes + 12, g.matrix.axes);
    g.matrix.type = 6;
    g.visual.goKey = graphicKey;
    g.visual.materialKey = materialKey;
    g.visual.drawMask = 0xFFFFFFFFu;
    return g;
}
}  // namespace

std::vector<contentkit::Gao> AddParticles(contentkit::ContainerWriter& c, uint32_t materialKey)
{
    // A fountain: 30 particles a second thrown up in a cone, falling under
    // gravity and bouncing on the floor at half speed, fading out at the end.
    contentkit::ParticleGenerator f;
    f.capacity = 120;
    f.flags = 0x40 | 0x4 | 0x8 | 0x400;  // active, square, phase C fades, floor
    f.shape = 2;
    f.shapeSize = {0.1f, 0, 0};
    f.velocityMode = 2;
    f.angle1 = f.angle2 = 0.3f;
    f.speedMin = 4.0f, f.speedMax = 5.0f;
    f.rate = 30;
    f.widthMin = f.widthMax = 0.06f;
    f.lifeBMin = 1.5f, f.lifeBMax = 2.0f, f.lifeCMin = f.lifeCMax = 0.5f;
    f.gravity = {0, 0, -9.8f};
    f.floorHeight = 0.0f, f.floorBounce = 0.5f;
    f.colours = {0xFFFFE0C0, 0xFFFFC080, 0xFFC08040, 0x00804020};
    c.AddFile(kGeneratorKey, contentkit::WriteParticleGenerator(f, 23));
    return {Shown(kGeneratorKey, materialKey, -1.5f, 1.5f, 0.05f)};
}
}  // namespace demo
