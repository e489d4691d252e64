#include "DemoModifiers.h"

#include "contentkit/ModifierWriter.h"
#include "contentkit/WorldWriter.h"

namespace demo
{
namespace
{
constexpr uint32_t kVisualAndExtended = 0x4000 | 0x2000;

contentkit::Gao Object(const char* name, float x, float y, const std::vector<contentkit::ModifierRecord>& modifiers)
{
    contentkit::Gao g;
    g.identity = kVisualAndExtended;
    g.name = name;
    g.matrix.t[0] = x;
    g.matrix.t[1] = y;
    g.matrix.type = 2;
    g.ext.modifierList = contentkit::ModifierList(modifiers, {});
    return g;
}
}  // namespace

std::vector<uint32_t> AddModifierObjects(contentkit::ContainerWriter& container)
{
    const contentkit::ModifierForm f{};
    float lampMin[3] = {0.9f, 0.9f, 0.95f}, lampMax[3] = {1.1f, 1.1f, 1.05f}, lampSpeed[3] = {0.7f, 0.7f, 0.5f};
    contentkit::ShadowFields shadow;
    shadow.colour = 0x80000000u;
    struct Entry
    {
        uint32_t key;
        contentkit::Gao gao;
    } entries[] = {
        // Flag 0x10: the pole keeps still where the vertex alpha is 0.
        {0x0100D001u, Object("banner", -4, 6, {{1, 0, contentkit::SineBlock(28, 0x1 | 0x10, 0, 0.3f, 2, 0.1f, -1, f)}})},
        {0x0100D002u, Object("lamp", 0, 6, {{26, 0, contentkit::NoiseScaleBlock(lampMin, lampMax, lampSpeed, f)}})},
        {0x0100D003u, Object("sign", 4, 6, {{5, 0, contentkit::SkipWordBlock(f)}})},
        {0x0100D004u, Object("crate", -2, 3, {{6, 0, contentkit::ShadowBlock(shadow, f)}})},
        {0x0100D005u, Object("urn", 2, 3, {{12, 0, contentkit::MirrorBlock(0x1, 0.0f, f)}})},
    };
    std::vector<uint32_t> keys;
    for (const Entry& e : entries)
    {
        container.AddFile(e.key, contentkit::WriteGao(e.gao, false));
        keys.push_back(e.key);
    }
    return keys;
}
}  // namespace demo
