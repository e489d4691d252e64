#include "DemoWind.h"

#include "contentkit/ActionWriter.h"
#include "contentkit/LinkWriter.h"
#include "contentkit/ModifierWriter.h"

namespace demo
{
namespace
{
constexpr uint32_t kFirstKey = 0x00D00A00u;
// The hanging chain and the rope: their owners, group records, group tables and links.
constexpr uint32_t kChainKey = 0x00D00F00u, kChainGroup = 0x00D00F01u, kChainTable = 0x00D00F02u,
                   kChainLinks = 0x00D00F10u, kRopeKey = 0x00D00F20u, kRopeGroup = 0x00D00F21u,
                   kRopeTable = 0x00D00F22u, kRopeNodes = 0x00D00F30u;
constexpr uint32_t kExtended = 0x2000, kBoneMatrices = 0x200000, kAttached = 0x400000, kGroupMember = 0x800000;
constexpr uint8_t kSampledWind = 0x20;

contentkit::Matrix At(float x, float y, float z)
{
    contentkit::Matrix m;
    m.t[0] = x;
    m.t[1] = y;
    m.t[2] = z;
    m.type = 2;
    return m;
}

contentkit::Gao With(const contentkit::Gao& shown, const char* name, contentkit::Matrix where,
                     std::vector<contentkit::ModifierRecord> modifiers)
{
    contentkit::Gao g = shown;
    g.identity |= kExtended;
    g.name = name;
    g.matrix = where;
    g.ext.modifierList = contentkit::ModifierList(modifiers, {});
    return g;
}
}  // namespace

void AddWindObjects(contentkit::ContainerWriter& c, std::vector<uint32_t>& keys, const contentkit::Gao& shown)
{
    const contentkit::ModifierForm f{};
    std::vector<contentkit::Gao> objects;

    // The source by the door blows north (its local Y) into the room.
    contentkit::WindFields wind;
    wind.minStrength = 0.5f;
    wind.maxStrength = 3.0f;
    wind.gustFrequency = 0.4f;
    wind.jitter = 0.3f;
    wind.noiseAmplitude = 0.3f;
    wind.noiseFrequency = 0.5f;
    wind.halfWidth = 4.0f;
    wind.halfDepth = 3.0f;
    objects.push_back(With(shown, "wind source", At(0.0f, -5.5f, 1.0f), {{27, 0, contentkit::WindSourceBlock(wind, f)}}));

    // A flag of 4 x 3 particles on bone matrices, the top row pinned.
    contentkit::Gao flag = With(shown, "flag", At(-1.5f, -3.0f, 2.0f), {});
    flag.identity |= kBoneMatrices;
    flag.stateByte = kSampledWind;
    contentkit::ClothFields cloth;
    cloth.windMin[0] = cloth.windMin[1] = cloth.windMin[2] = 1.0f;
    for (uint32_t r = 0; r < 3; ++r)
        for (uint32_t col = 0; col < 4; ++col)
        {
            flag.addMatrices.push_back(At(0.4f * float(col), 0.0f, -0.4f * float(r)));
            cloth.particles.push_back({r == 0 ? 1u : 0u, r * 4 + col, float(col), float(r)});
            if (col > 0) cloth.sticks.push_back({r * 4 + col - 1, r * 4 + col, 0.4f});
            if (r > 0) cloth.sticks.push_back({(r - 1) * 4 + col, r * 4 + col, 0.4f});
        }
    cloth.planes.push_back({{0, 0, 1}, -1.9f});  // the floor, in the flag's frame
    flag.ext.modifierList = contentkit::ModifierList({{18, 0, contentkit::ClothBlock(cloth, f)}}, f);
    objects.push_back(flag);

    // A plant whose two upper bones sway in the wind.
    contentkit::Gao plant = With(shown, "plant", At(2.0f, -3.0f, 0.0f), {});
    plant.identity |= kBoneMatrices;
    plant.stateByte = kSampledWind;
    std::vector<contentkit::BoneSetEntry> bones;
    for (uint32_t b = 0; b < 3; ++b)
    {
        plant.addMatrices.push_back(At(0.0f, 0.0f, 0.5f * float(b + 1)));
        if (b == 0) continue;
        contentkit::BoneSetEntry e;
        e.bone = b;
        e.rest = At(0.0f, 0.0f, 0.5f * float(b + 1));
        e.dyn.gravity[2] = 2.0f;  // a stem stands up
        e.dyn.wind = 1.0f;
        bones.push_back(e);
    }
    plant.ext.modifierList = contentkit::ModifierList({{33, 0, contentkit::BoneSetBlock(1, 2.0f, bones, f)}}, f);
    objects.push_back(plant);

    // A plank bridge along x.
    contentkit::BridgeFields bridge;
    bridge.segmentLength = 0.8f;
    for (int i = 0; i < 6; ++i) bridge.points.push_back({-2.0f + 0.8f * float(i), 0.0f, 0.0f});
    for (uint32_t v = 0; v < 8; ++v) bridge.vertexTable.push_back({uint8_t(v % 5), 0.5f});
    contentkit::Gao plank = With(shown, "bridge", At(-3.0f, 0.0f, 0.8f), {{29, 0, contentkit::BridgeBlock(bridge, f)}});
    plank.stateByte = kSampledWind;
    objects.push_back(plank);

    // A lamp shade hung on a spring from the source's post.
    contentkit::Gao shade = With(shown, "shade", At(0.0f, -5.5f, 0.5f), {{19, 0, contentkit::SpringBlock({}, f)}});
    shade.identity |= kAttached;
    shade.fatherKey = kFirstKey;
    shade.localMatrix = At(0.0f, 0.5f, 0.5f);
    objects.push_back(shade);

    for (size_t i = 0; i < objects.size(); ++i)
    {
        uint32_t key = kFirstKey + uint32_t(i);
        c.AddFile(key, contentkit::WriteGao(objects[i], false));
        keys.push_back(key);
    }
    AddHangingObjects(c, keys, shown);
}

void AddHangingObjects(contentkit::ContainerWriter& c, std::vector<uint32_t>& keys, const contentkit::Gao& shown)
{
    const contentkit::ModifierForm f{};
    // Each owner names a group record; its table lists the hanging objects,
    // which the modifier finds by their number in the group.
    auto addGroup = [&](contentkit::Gao& owner, uint32_t record, uint32_t table, uint32_t firstMember, uint32_t n,
                        auto place) {
        owner.identity |= kGroupMember;
        owner.ext.groupKey = record;
        std::vector<uint32_t> members;
        for (uint32_t i = 0; i < n; ++i)
        {
            contentkit::Gao link = shown;
            link.name = "hanging link";
            link.matrix = place(i);
            c.AddFile(firstMember + i, contentkit::WriteGao(link, false));
            members.push_back(firstMember + i);
            keys.push_back(firstMember + i);
        }
        c.AddFile(record, contentkit::WriteGroupRecord(table, 0));
        c.AddFile(table, contentkit::ActionWriter::Group(members));
    };

    // A chain of three links hung from a block in the north-west corner; the
    // links start out sideways, so they fall and swing.
    contentkit::VerletChainFields chain;
    chain.restLength = 1.0f;
    chain.floor = 0.6f;
    chain.linkCount = 3;
    for (int32_t i = 0; i < 50; ++i) chain.links[i] = i;
    contentkit::Gao chainOwner = With(shown, "chain hook", At(-4.5f, 4.0f, 3.5f), {{10, 0, contentkit::VerletChainBlock(chain, f)}});
    addGroup(chainOwner, kChainGroup, kChainTable, kChainLinks, 3,
             [](uint32_t i) { return At(-4.5f + float(i + 1), 4.0f, 3.5f); });
    c.AddFile(kChainKey, contentkit::WriteGao(chainOwner, false));
    keys.push_back(kChainKey);

    // A rope of three nodes from a block in the north-east corner, hanging
    // freely and pulled down under the block.
    contentkit::RopeFields rope;
    rope.segmentLength = 0.9f;
    rope.flags = 0x20;
    for (uint32_t i = 0; i < 3; ++i) rope.nodes.push_back({0, i});
    contentkit::Gao ropeOwner = With(shown, "rope hook", At(4.5f, 4.0f, 3.5f), {{20, 0, contentkit::RopeBlock(rope, f)}});
    addGroup(ropeOwner, kRopeGroup, kRopeTable, kRopeNodes, 3,
             [](uint32_t i) { return At(4.5f - 0.9f * float(i + 1), 4.0f, 3.5f); });
    c.AddFile(kRopeKey, contentkit::WriteGao(ropeOwner, false));
    keys.push_back(kRopeKey);
}
}  // namespace demo
