#include "DemoHero.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

#include "ai/AIcompiled.h"
#include "contentkit/ActionWriter.h"
#include "contentkit/AiWriter.h"
#include "contentkit/CollisionWriter.h"
#include "contentkit/GraphicWriter.h"
#include "contentkit/HeroWriter.h"
#include "contentkit/TrackListWriter.h"
#include "contentkit/WorldWriter.h"
#include "scripts/hero/HeroVars.h"

extern const AI_tdst_CompiledTable kHeroCompiledTable;

namespace demo
{
namespace
{
constexpr uint32_t kInstanceKey = 0x00D0B000u, kModelKey = 0x00D0B001u, kVarsKey = 0x00D0B002u;
constexpr uint32_t kKitKey = 0x00D0B010u, kFirstActionKey = 0x00D0B100u, kFirstListKey = 0x00D0B200u;
constexpr uint32_t kGeometryKey = 0x00D0B020u, kMaterialKey = 0x00D0B021u;
constexpr uint32_t kZoneDescriptorKey = 0x00D0B030u, kZoneSetKey = 0x00D0B031u;
constexpr uint32_t kFigureKey = 0x00D0B040u;
constexpr uint32_t kCasterKey = 0x330057fdu, kFirstMarker = 0xbb0000d9u, kLastMarker = 0xbb0000ddu;
constexpr uint32_t kBase = 0x1000, kExtended = 0x2000, kVisual = 0x4000, kHierarchy = 0x400000;
constexpr uint32_t kBroadPhase = 0x80, kWantsOverlapList = 0x100000, kZoneMover = 0x200;
constexpr float kHalfWidth = 0.25f, kHalfDepth = 0.18f, kHeight = 1.8f;

/// One action of the kit: its number, frames at 60 a second, the distance
/// its root moves forward over them and up at the start.
struct Move
{
    uint16_t number;
    uint16_t frames;
    float forward;
    bool loops;
    float rise = 0.0f;  ///< a jump: the root rises this high in a tenth of the item and comes back down
    float frequency = 60.0f;  ///< frames a second the item plays at until a script sets another
};
// Stand 1 (and 0, 2), walk 3 at 1.5 m/s, run 4 at about 5 m/s (the ground
// movement plays the run at 12 to 16 frames a second: 20 m over its 60
// frames; it starts at 12, as the ground movement starts it), U-turns 7, 11, 14,
// stops 17, 18, jumps 48 and 42 (on the run he keeps the run's speed), fall 59, landings 60, 61, falls 69, 70, and
// the attacks 523, 524 the combat start plays.
constexpr Move kMoves[] = {
    {0, 60, 0, true},    {1, 60, 0, true},    {2, 60, 0, true},    {3, 60, 1.5f, true},  {4, 60, 20.0f, true, 0.0f, 12.0f},
    {7, 20, 0, false},   {11, 20, 0, false},  {14, 20, 0, false},  {17, 15, 0, false},   {18, 15, 0, false},
    {42, 60, 0.0f, false, 0.9f}, {48, 60, 0, false, 0.9f},  {59, 60, 0, true},   {60, 12, 0, false},   {61, 12, 0, false},
    {69, 60, 0, true},   {70, 60, 0, true},   {523, 30, 0, false}, {524, 30, 0, false},
};

/// A track moving the root forward (the object's sight, -J) by forward over
/// frames, up by rise and back; neither holds it still (the
/// track only waits, so the game places the object).
std::string RootTrack(uint16_t frames, float forward, float rise)
{
    contentkit::TrackEvent a, b;
    a.duration = frames;
    if (rise > 0.0f)
    {
        contentkit::TrackEvent up, top, down;
        // A quick push up (7 m/s over the first tenth of the item), the
        // rest of the way down; forward at one speed all the way.
        up.duration = uint16_t(frames / 10);
        top.duration = uint16_t(frames - up.duration);
        up.flags = top.flags = down.flags = 0x0080;
        up.keyFlags = top.keyFlags = down.keyFlags = 0x0001;
        up.key = contentkit::key::Floats({0, 0, 0});
        top.key = contentkit::key::Floats({0, -forward * float(up.duration) / float(frames), rise});
        down.key = contentkit::key::Floats({0, -forward, 0});
        contentkit::Track t;
        t.flags = 0x8003;
        t.value = 0xFFFF;
        t.events = {up, top, down};
        contentkit::TrackList l;
        l.tracks = {t};
        return contentkit::TrackListWriter::Write(l);
    }
    if (forward == 0.0f)
    {
        contentkit::Track t;
        t.flags = 0x8003;
        t.value = 0xFFFF;
        t.events = {a, b};
        contentkit::TrackList l;
        l.tracks = {t};
        return contentkit::TrackListWriter::Write(l);
    }
    a.flags = b.flags = 0x0080;
    a.keyFlags = b.keyFlags = 0x0001;
    a.key = contentkit::key::Floats({0, 0, 0});
    b.key = contentkit::key::Floats({0, -forward, 0});
    contentkit::Track t;
    t.flags = 0x8003;
    t.value = 0xFFFF;
    t.events = {a, b};
    contentkit::TrackList l;
    l.tracks = {t};
    return contentkit::TrackListWriter::Write(l);
}

void AddActionKit(contentkit::ContainerWriter& c)
{
    std::vector<uint32_t> entries(kMoves[std::size(kMoves) - 1].number + 1u, 0);
    for (size_t i = 0; i < std::size(kMoves); ++i)
    {
        const Move& m = kMoves[i];
        const uint32_t actionKey = kFirstActionKey + uint32_t(i), listKey = kFirstListKey + uint32_t(i);
        c.AddFile(listKey, RootTrack(m.frames, m.forward, m.rise));
        contentkit::ActionItem item;
        item.lists = {listKey, 0, 0, 0, 0, 0, 0, 0};
        item.frequency = m.frequency;
        // Moves on the ground hand their move to the hero's dynamics (root
        // motion mode 6): the scripts read his speed, and what the air left
        // in it does not carry him on along the ground. The jumps and falls
        // move him themselves, gravity bringing him down.
        const bool air = m.rise > 0.0f || m.number == 59 || m.number == 69 || m.number == 70;
        item.mode = air ? 0 : 6;
        contentkit::Action action;
        action.loopItem = m.loops ? 0 : 255;
        action.items = {item};
        c.AddFile(actionKey, contentkit::ActionWriter::Write(action));
        entries[m.number] = actionKey;
    }
    c.AddFile(kKitKey, contentkit::ActionWriter::Kit(entries));
}

/// A box standing on the object's origin, a face's points each with the
/// face's normal.
contentkit::Geometry Figure()
{
    contentkit::Geometry g;
    g.hasNormals = true;
    contentkit::GeoElement e;
    const std::array<float, 3> lo = {-kHalfWidth, -kHalfDepth, 0.0f}, hi = {kHalfWidth, kHalfDepth, kHeight};
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side)
        {
            const int a = side ? (axis + 1) % 3 : (axis + 2) % 3, b = side ? (axis + 2) % 3 : (axis + 1) % 3;
            const uint16_t first = uint16_t(g.points.size());
            for (int k = 0; k < 4; ++k)
            {
                std::array<float, 3> p{}, n{};
                p[axis] = side ? hi[axis] : lo[axis];
                p[a] = (k & 1) ? hi[a] : lo[a];
                p[b] = (k & 2) ? hi[b] : lo[b];
                n[axis] = side ? 1.0f : -1.0f;
                g.points.push_back(p);
                g.normals.push_back(n);
                g.uvs.push_back({float(k & 1), float(k >> 1)});
            }
            const uint16_t p0 = first, p1 = uint16_t(first + 1), p2 = uint16_t(first + 2), p3 = uint16_t(first + 3);
            e.triangles.push_back({{p0, p1, p3}, {p0, p1, p3}, 0});
            e.triangles.push_back({{p0, p3, p2}, {p0, p3, p2}, 0});
        }
    g.elements = {e};
    return g;
}

void AddFigure(contentkit::ContainerWriter& c)
{
    c.AddFile(kGeometryKey, contentkit::WriteGeometry(Figure(), 5));
    // One layer of the material's constant colour (colour source 2), no texture.
    contentkit::LayeredMaterial m;
    m.colour = 0xFF000000u | (kHeroColour & 0xFF) << 16 | (kHeroColour & 0xFF00) | (kHeroColour >> 16 & 0xFF);
    m.layers.push_back({0, 2u << 13, 0, 0, 0, 0xFFFFFFFFu});
    c.AddFile(kMaterialKey, contentkit::WriteLayeredMaterial(m, 6));
}

/// The body's sphere zones 0, 1, 2 and 4 (body, feet, head, reach), the
/// hero's own.
void AddZones(contentkit::ContainerWriter& c)
{
    contentkit::ZoneDescriptorFile d;
    d.indexTable.fill(0xFF);
    const std::pair<uint8_t, contentkit::ZoneEntry> zones[] = {
        {0, {0x01 | 0x04, 2, 0, 0, "body", {0, 0, 0, 0.5f}}},
        {1, {0x01 | 0x04, 2, 0, 0, "feet", {0, 0, 0, 0.3f}}},
        {2, {0x01 | 0x04, 2, 0, 0, "head", {0, 0, 0, 0.3f}}},
        {4, {0x04, 2, 0, 0, "reach", {0, 0, 0, 0.8f}}},
    };
    contentkit::ZoneSetFile z;
    z.descriptorKey = kZoneDescriptorKey;
    for (const auto& [number, zone] : zones)
    {
        d.indexTable[number] = uint8_t(d.zones.size());
        z.indices.push_back(uint8_t(d.zones.size()));
        z.ownMask = uint16_t(z.ownMask | (1u << d.zones.size()));
        d.zones.push_back(zone);
        z.ownZones.push_back(zone);
    }
    z.zoneCount = z.ownCount = uint8_t(z.ownZones.size());
    c.AddFile(kZoneDescriptorKey, contentkit::WriteZoneDescriptorFile(d, {}));
    c.AddFile(kZoneSetKey, contentkit::WriteZoneSetFile(z, {}));
}

contentkit::HeroModel Model()
{
    contentkit::HeroModel model;
    model.varsKey = kVarsKey;
    model.kitKey = kKitKey;
    model.functionKeys.clear();
    for (uint32_t i = 0; i < kHeroCompiledTable.ul_NbRows; ++i)
        model.functionKeys.push_back(kHeroCompiledTable.pst_Rows[i].ul_Key);
    model.initWords[hero::mb_Active.offset] = 1;
    model.initWords[hero::mb_InputEnabled.offset] = 1;
    model.initWords[hero::mi_PadIndex.offset] = 0;
    model.initWords[hero::mk_FactoryKey.offset] = 0xFFFFFFFFu;
    // Standing on the ground.
    model.initWords[hero::i_State.offset] = 3;
    model.initWords[hero::i_SubState.offset] = 1031;
    return model;
}

/// Facing north: sight -J along +y, up +z.
void FacingNorth(contentkit::Matrix* m)
{
    const float axes[12] = {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0};
    std::copy(axes, axes + 12, m->axes);
    m->type = 6;
    std::copy(kHeroStart, kHeroStart + 3, m->t);
}

/// The hero's object: dynamics, its zones, in the broad phase with an
/// overlap list. An animated object shows no visual of its own: its figure
/// is a child object.
contentkit::Gao HeroObject(const contentkit::HeroModel& model)
{
    contentkit::Gao g = contentkit::HeroGao(model, kInstanceKey);
    g.name = "hero";
    g.identity |= kBase | kExtended | kZoneMover;
    FacingNorth(&g.matrix);
    const float box[6] = {-kHalfWidth, -kHalfDepth, 0.0f, kHalfWidth, kHalfDepth, kHeight};
    std::copy(box, box + 6, g.bv);
    g.controlFlags = kBroadPhase | kWantsOverlapList;
    g.zoneSetKey = kZoneSetKey;
    return g;
}

/// The figure: the hero's child, on its origin.
contentkit::Gao FigureObject()
{
    contentkit::Gao g;
    g.name = "hero figure";
    g.identity = kBase | kVisual | kHierarchy;
    FacingNorth(&g.matrix);
    g.fatherKey = kHeroKey;
    g.localMatrix.type = 0;
    g.visual.goKey = kGeometryKey;
    g.visual.materialKey = kMaterialKey;
    g.visual.drawMask = 0x0D2255BFu;
    return g;
}

contentkit::Gao Plain(float x, float y, float z)
{
    contentkit::Gao g = contentkit::PlacedGao(0);
    g.matrix.t[0] = x, g.matrix.t[1] = y, g.matrix.t[2] = z;
    return g;
}
}  // namespace

std::vector<uint32_t> AddHero(contentkit::ContainerWriter& c)
{
    const contentkit::HeroModel model = Model();
    const contentkit::AiWriter writer;
    for (const auto& [key, bytes] : contentkit::HeroModelFiles(model, kModelKey, writer)) c.AddFile(key, bytes);
    c.AddFile(kInstanceKey, writer.Instance(kModelKey, 0));
    AddActionKit(c);
    AddFigure(c);
    AddZones(c);
    c.AddFile(kHeroKey, contentkit::WriteGao(HeroObject(model), false));
    c.AddFile(kFigureKey, contentkit::WriteGao(FigureObject(), false));
    std::vector<uint32_t> keys = {kHeroKey, kFigureKey, kCasterKey};
    // The caster follows the hero's scripts; it reaches 10 m around.
    contentkit::Gao caster = Plain(kHeroStart[0], kHeroStart[1], 0.0f);
    caster.controlFlags = kBroadPhase | kWantsOverlapList;
    const float reach[6] = {-10, -10, -10, 10, 10, 10};
    std::copy(reach, reach + 6, caster.bv);
    c.AddFile(kCasterKey, contentkit::WriteGao(caster, false));
    for (uint32_t key = kFirstMarker; key <= kLastMarker; ++key)
    {
        c.AddFile(key, contentkit::WriteGao(Plain(0.0f, 0.0f, -1.0f), false));
        keys.push_back(key);
    }
    return keys;
}
}  // namespace demo
