#include "demo/DemoEffects.h"

#include "contentkit/GraphicWriter.h"
#include "contentkit/TextureWriter.h"
#include "demo/DemoAI.h"
#include "demo/DemoTextures.h"
#include "scripts/demo/SCRdemoEffects.h"
#include "scripts/demo/SCRdemoMover.h"

namespace demo
{

namespace
{

contentkit::Gao At(contentkit::Gao g, float x, float y, float z, const char* name)
{
    g.matrix.t[0] = x;
    g.matrix.t[1] = y;
    g.matrix.t[2] = z;
    g.matrix.type = 2;
    g.name = name;
    return g;
}

/// With the mover's own AI instance, which circles it round its start.
contentkit::Gao Moving(contentkit::Gao g)
{
    constexpr uint32_t kAI = 0x20, kExtended = 0x2000;
    g.identity |= kAI | kExtended;
    g.ext.aiKey = scrdemo::kMoverInstanceKey;
    return g;
}

}  // namespace

std::vector<std::pair<uint32_t, contentkit::Gao>> EffectObjects(const contentkit::Gao& shown)
{
    std::vector<std::pair<uint32_t, contentkit::Gao>> out = {
        {scrdemo::kPostKeys[0], At(shown, -4.0f, 4.5f, 0.5f, "post west")},
        {scrdemo::kPostKeys[1], At(shown, 4.0f, 4.5f, 0.5f, "post east")},
        {scrdemo::kChimneyKey, At(shown, 4.5f, 1.0f, 0.5f, "chimney")},
        {scrdemo::kRibbonMoverKey, Moving(At(shown, kMoverStart[0], kMoverStart[1], kMoverStart[2], "ribbon mover"))},
    };
    contentkit::Gao grass = At(shown, -2.5f, 1.5f, 0.12f, "grass patch");
    grass.visual.goKey = kGrassGeometry;
    grass.visual.materialKey = kGrassMaterial;
    out.push_back({scrdemo::kGrassKey, grass});
    return out;
}

void AddEffectContent(contentkit::ContainerWriter& c)
{
    using namespace contentkit;
    AddMoverAI(c);
    // The record that the rasteriser reads its scatter values from (byte
    // offsets in WriteTextureParamsPayload): sprites of size 2 in
    // hundredths of the cell scale, jittered, varied in size, lifted a
    // little, fading from 40 cell sizes on; format 4 (colour channels).
    ScatterRecord r;
    r.textureKey = kFloorTexture;
    r.flags = 0x1 | 0x2;
    r.size = 2.0f;
    r.format = 4;
    r.jitter = 4.0f;
    r.sizeVariation = 0.5f;
    r.anisotropy = 2.0f;
    r.fadeDistance = 40.0f;
    r.height = 0.2f;
    TextureTrailer t;
    t.kind = 4;
    c.AddFile(kGrassTexture, WriteTextureFile(WriteTextureParamsPayload(r), t));

    LayeredMaterial m;
    m.colour = 0xFF40A040u;
    m.layers.push_back({0, 0, 0, 0, 0, kGrassTexture});
    c.AddFile(kGrassMaterial, WriteLayeredMaterial(m, 6));

    // A 2 x 2 patch of four quads, its texture once over the whole patch.
    Geometry g;
    for (int j = 0; j <= 2; ++j)
        for (int i = 0; i <= 2; ++i)
        {
            g.points.push_back({float(i) - 1.0f, float(j) - 1.0f, 0.0f});
            g.normals.push_back({0.0f, 0.0f, 1.0f});
            g.uvs.push_back({float(i) * 0.5f, float(j) * 0.5f});
        }
    g.hasNormals = true;
    GeoElement e;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i)
        {
            const uint16_t a = uint16_t(j * 3 + i), b = uint16_t(a + 1), d = uint16_t(a + 3), e2 = uint16_t(d + 1);
            e.triangles.push_back({{a, b, e2}, {a, b, e2}, 0});
            e.triangles.push_back({{a, e2, d}, {a, e2, d}, 0});
        }
    g.elements = {e};
    c.AddFile(kGrassGeometry, WriteGeometry(g, 5));
}

}  // namespace demo
