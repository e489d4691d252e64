#include "demo/DemoEffects.h"

#include <algorithm>

#include "contentkit/CollisionWriter.h"
#include "contentkit/GraphicWriter.h"
#include "contentkit/TextureWriter.h"
#include "demo/DemoAI.h"
#include "demo/DemoObjects.h"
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

/// A solid prop: the hero stops against its box and the camera's obstacle
/// rays meet it. Its bounding volume is that box, kept as given, so that the
/// broad phase and the rays' volume pre-test reach it.
contentkit::Gao Solid(contentkit::Gao g, uint32_t setKey)
{
    constexpr uint32_t kCollisionSet = 0x100, kExtended = 0x2000;
    g.identity |= kExtended | kCollisionSet;
    g.collisionSetKey = setKey;
    std::copy(kPropBox, kPropBox + 6, g.bv);
    g.controlFlags |= kVolumeFrozen;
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
        {scrdemo::kPostKeys[0],
         Solid(At(shown, kPostWestAt[0], kPostWestAt[1], kPostWestAt[2], "post west"), kPostSetKeys[0])},
        {scrdemo::kPostKeys[1],
         Solid(At(shown, kPostEastAt[0], kPostEastAt[1], kPostEastAt[2], "post east"), kPostSetKeys[1])},
        {scrdemo::kChimneyKey, Solid(At(shown, kChimneyAt[0], kChimneyAt[1], kChimneyAt[2], "chimney"), kPostSetKeys[2])},
        {scrdemo::kRibbonMoverKey, Moving(At(shown, kMoverStart[0], kMoverStart[1], kMoverStart[2], "ribbon mover"))},
    };
    contentkit::Gao grass = At(shown, -2.5f, 1.5f, 0.12f, "grass patch");
    grass.visual.goKey = kGrassGeometry;
    grass.visual.materialKey = kGrassMaterial;
    out.push_back({scrdemo::kGrassKey, grass});
    return out;
}

void AddEffectContent(contentkit::ContainerWriter& c, uint32_t gameMaterialsKey)
{
    using namespace contentkit;
    AddMoverAI(c);
    // The posts and the chimney share one stone box; each has its own set.
    const CollisionForm form{};
    CobFile cob;
    cob.materialKey = gameMaterialsKey;
    cob.kind = 1;
    cob.volumeValue = kPropMaterial;
    cob.shape.assign(kPropBox, kPropBox + 6);
    c.AddFile(kPropCobKey, WriteCobFile(cob, form));
    for (uint32_t set : kPostSetKeys) c.AddFile(set, WriteCobSetFile({kPropCobKey}, 0xFF, form));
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
