#include "demo/DemoObjects.h"

#include <algorithm>
#include <string>

#include "contentkit/ActionWriter.h"
#include "contentkit/AiWriter.h"
#include "contentkit/CollisionWriter.h"
#include "contentkit/EnemyWriter.h"
#include "contentkit/GraphicWriter.h"
#include "contentkit/HeroWriter.h"
#include "contentkit/TextureWriter.h"
#include "contentkit/WorldWriter.h"
#include "demo/DemoGraphics.h"
#include "scripts/encounters/objects/BreakableVars.h"
#include "scripts/encounters/objects/DoorVars.h"
#include "scripts/encounters/objects/PowerReservoirVars.h"
#include "scripts/encounters/objects/RotatingLeverVars.h"
#include "scripts/encounters/objects/TrapVars.h"
#include "contentkit/ReservoirWriter.h"
#include "contentkit/TrapWriter.h"

namespace demo
{
namespace
{
constexpr uint32_t kBase = 0x1000, kExtended = 0x2000, kVisual = 0x4000, kAI = 0x20,
                   kMessages = 0x8000, kCollisionSet = 0x100, kDetection = 0x400, kInitialMatrix = 0x10000;
// Keys: shapes, collision objects and sets, the door's colour, the models.
constexpr uint32_t kFirstGeometry = 0x00D0E100u, kFirstCob = 0x00D0E200u, kFirstSet = 0x00D0E300u;
constexpr uint32_t kDoorTexture = 0x1C00D0E0u, kDoorLayer = 0x00D0E400u, kDoorMaterial = 0x00D0E401u;
constexpr uint32_t kLeverVars = 0x00D0E500u, kLeverInstance = 0x00D0E501u, kDoorVars = 0x00D0E502u,
                   kDoorInstance = 0x00D0E503u;
constexpr uint32_t kFirstObject = 0x00D0E010u;
constexpr uint32_t kTrapVars = 0x00D0E504u, kTrapInstance = 0x00D0E505u, kTrapGeometry = 0x00D0E130u,
                   kTrapZones = 0x00D0E600u, kTrapZoneSet = 0x00D0E601u;
/// The trap's skeleton (its bones follow under the next keys) and its
/// blade's zones.
constexpr uint32_t kTrapSkeleton = 0x00D0E700u, kBladeZones = 0x00D0E604u, kBladeZoneSet = 0x00D0E605u;
/// The trap's action kit (its action and list follow at +0x10000 and
/// +0x20000).
constexpr uint32_t kTrapKit = 0x00D30000u;
/// The trap model's kind 8 duplicates the blade template of this key onto
/// its bone of channel 10.
constexpr uint32_t kBladeTemplateKey = 0x32001D26u;
constexpr int32_t kBladeChannel = 10;
constexpr uint32_t kReservoirVars = 0x00D0E506u, kReservoirInstance = 0x00D0E507u, kReservoirGeometry = 0x00D0E131u,
                   kReservoirCob = 0x00D0E231u, kReservoirSet = 0x00D0E331u;
constexpr uint32_t kJarVars = 0x00D0E508u, kJarInstance = 0x00D0E509u, kJarGeometry = 0x00D0E132u,
                   kJarCob = 0x00D0E232u, kJarSet = 0x00D0E332u, kJarZones = 0x00D0E602u, kJarZoneSet = 0x00D0E603u,
                   kJarTexture = 0x1C00D0E1u, kJarLayer = 0x00D0E402u, kJarMaterial = 0x00D0E403u;
constexpr int32_t kTrapOwner = 0x00D0E003, kJarOwner = 0x00D0E005;
/// The owners' keys of the lever's and the door's saved states.
constexpr int32_t kLeverOwner = 0x00D0E001, kDoorOwner = 0x00D0E002;
constexpr uint32_t kStone = 1;

/// A still box: its shape (half sizes), where it stands, whether the hero
/// collides with it.
struct Piece
{
    const char* name;
    float half[3];
    float at[3];
    uint32_t subMaterial;
};

// The doorway's east piece and lintel, then the north room: floor, north,
// east and west walls (the room's walls are 3 m high, 0.5 thick).
constexpr Piece kPieces[] = {
    {"north wall east piece", {2.5f, 0.2f, 1.5f}, {3.5f, 6.0f, 1.5f}, 1},
    {"doorway lintel", {1.0f, 0.2f, 0.3f}, {0.0f, 6.0f, 2.7f}, 1},
    {"north room floor", {6.0f, 3.0f, 0.1f}, {0.0f, 9.0f, 0.0f}, 0},
    {"north room north wall", {6.0f, 0.2f, 1.5f}, {0.0f, 12.0f, 1.5f}, 1},
    {"north room east wall", {0.2f, 3.0f, 1.5f}, {6.0f, 9.0f, 1.5f}, 1},
    {"north room west wall", {0.2f, 3.0f, 1.5f}, {-6.0f, 9.0f, 1.5f}, 1},
};

/// The collision box of a shape: walls 0.5 thick, floors with their top at the object's origin.
void CollisionBox(const Piece& p, float out[6])
{
    const bool floor = p.half[2] < 0.2f;
    const float hy = p.half[1] < 0.3f ? 0.25f : p.half[1];
    const float box[6] = {-p.half[0], -hy, floor ? -0.1f : -p.half[2], p.half[0], hy, floor ? 0.0f : p.half[2]};
    std::copy(box, box + 6, out);
}

contentkit::Matrix At(const float (&at)[3])
{
    contentkit::Matrix m;
    std::copy(at, at + 3, m.t);
    m.type = 2;
    return m;
}

/// A shape of the room's multi-material, lit by the lamps, colliding by its
/// box, its bounding volume that box.
contentkit::Gao Shown(const char* name, uint32_t geometry, uint32_t material, const float (&at)[3],
                      const float (&box)[6], uint32_t set)
{
    contentkit::Gao g;
    g.name = name;
    g.identity = kBase | kExtended | kVisual | kCollisionSet;
    g.matrix = At(at);
    g.visual.goKey = geometry;
    g.visual.materialKey = material;
    g.visual.drawMask = 0x0D2255BFu;
    g.collisionSetKey = set;
    std::copy(box, box + 6, g.bv);
    // The time recorder keeps its placement.
    g.ext.recordFlags |= 0x0100 | 0x0200;
    return g;
}

void AddCob(contentkit::ContainerWriter& c, uint32_t cobKey, uint32_t setKey, uint32_t materials, const float (&box)[6],
            std::vector<contentkit::LineEventElement> events = {})
{
    const contentkit::CollisionForm form{};
    contentkit::CobFile cob;
    cob.materialKey = materials;
    cob.kind = 1;
    cob.volumeValue = kStone;
    cob.shape.assign(box, box + 6);
    cob.lineEvents = std::move(events);
    c.AddFile(cobKey, contentkit::WriteCobFile(cob, form));
    c.AddFile(setKey, contentkit::WriteCobSetFile({cobKey}, 0xFF, form));
}

/// A colour's material: an 8 x 8 texture of it (0x00RRGGBB), its layered
/// material and a multi-material of that one.
void AddColourMaterial(contentkit::ContainerWriter& c, uint32_t colour, uint32_t texture, uint32_t layer,
                       uint32_t material)
{
    const uint32_t argb = 0xFF000000u | colour;
    const std::string pixels = [&] {
        std::string s;
        for (int i = 0; i < 64; ++i)
            for (int b = 0; b < 4; ++b) s.push_back(char(argb >> (8 * b)));
        return s;
    }();
    contentkit::TextureTrailer t;
    t.kind = 1;
    t.format = 16;
    t.width = t.height = 8;
    c.AddFile(texture, contentkit::WriteTextureFile(contentkit::WriteTga(8, 8, 32, pixels), t));
    contentkit::LayeredMaterial m;
    m.layers.push_back({0, 0, 0, 0, 0, texture});
    c.AddFile(layer, contentkit::WriteLayeredMaterial(m, 6));
    c.AddFile(material, contentkit::WriteMultiMaterial({layer}));
}

/// The lever: upper limit 90 degrees; at it, event code 1 (open) to the
/// door; back at the lower limit, code 2 (close). Registered with the
/// registry (its type, as the hero's grab search reads it).
contentkit::EnemyModel LeverContent()
{
    namespace lv = encounters::lever;
    contentkit::EnemyModel m = contentkit::RotatingLeverModel();
    m.Set(lv::mf_MaxAngle, 90.0f);
    m.Set(lv::mb_Register, 1);
    m.Set(lv::mk_owner, kLeverOwner);
    m.SetKey(lv::mao_Targets, 0, kDoorKey);
    m.Set(lv::mai_UpperCodes, 0, 1);
    m.Set(lv::mai_LowerCodes, 0, 2);
    return m;
}

/// The door: 2.2 m up in 1 s, down in 1 s, open until the lever closes it;
/// its notice key 200 when fully open; its grid line across the doorway.
contentkit::EnemyModel DoorContent()
{
    namespace dr = encounters::door;
    contentkit::EnemyModel m = contentkit::DoorModel();
    m.Set(dr::mv_WorldOffset, {0.0f, 0.0f, kDoorRise});
    m.Set(dr::mf_WaitTime, 1.0e6f);
    m.Set(dr::mi_Key, 200);
    m.Set(dr::mb_Register, 1);
    m.Set(dr::mk_owner, kDoorOwner);
    m.Set(dr::mi_GridMode, 1);
    m.Set(dr::mv_GridDir, {1.0f, 0.0f, 0.0f});
    m.Set(dr::mf_GridHalf, 1.0f);
    m.Set(dr::mi_GridClosed, 32);
    m.Set(dr::mi_GridOpen, 0);
    return m;
}

/// Two boxes in one shape: the lever's post (1.2 m high from the object's
/// origin) and its bar at kBarHeight from the pivot along -y.
contentkit::Geometry LeverGeometry()
{
    contentkit::Geometry g = BoxGeometry(0.08f, 0.08f, 0.6f, 1);
    for (auto& p : g.points) p[2] += 0.6f;
    const contentkit::Geometry bar = BoxGeometry(0.05f, 0.5f * kBarLength, 0.05f, 1);
    const uint16_t first = uint16_t(g.points.size());
    for (size_t i = 0; i < bar.points.size(); ++i)
    {
        g.points.push_back({bar.points[i][0], bar.points[i][1] - 0.5f * kBarLength, bar.points[i][2] + kBarHeight});
        g.normals.push_back(bar.normals[i]);
        g.uvs.push_back(bar.uvs[i]);
    }
    for (auto t : bar.elements[0].triangles)
    {
        for (auto& i : t.points) i = uint16_t(i + first);
        for (auto& i : t.uvs) i = uint16_t(i + first);
        g.elements[0].triangles.push_back(t);
    }
    return g;
}

/// An AI object of the model's content, shown and colliding.
uint32_t AddMechanism(contentkit::ContainerWriter& c, uint32_t key, const char* name,
                      const contentkit::EnemyModel& model, uint32_t modelKey, uint32_t varsKey, uint32_t instanceKey,
                      contentkit::Gao g)
{
    const contentkit::AiWriter writer;
    for (const auto& [file, bytes] : contentkit::EnemyModelFiles(model, modelKey, varsKey, writer)) c.AddFile(file, bytes);
    c.AddFile(instanceKey, writer.Instance(modelKey, 0));
    g.name = name;
    g.identity |= kAI | kMessages;
    g.ext.aiKey = instanceKey;
    c.AddFile(key, contentkit::WriteGao(g, false));
    return key;
}
}  // namespace

std::vector<uint32_t> AddDemoObjects(contentkit::ContainerWriter& c, uint32_t roomMaterial, uint32_t materials)
{
    std::vector<uint32_t> keys;
    uint32_t n = 0;
    for (const Piece& p : kPieces)
    {
        c.AddFile(kFirstGeometry + n, contentkit::WriteGeometry(BoxGeometry(p.half[0], p.half[1], p.half[2], p.subMaterial), 5));
        float box[6];
        CollisionBox(p, box);
        const float(&b)[6] = box;
        AddCob(c, kFirstCob + n, kFirstSet + n, materials, b);
        keys.push_back(kFirstObject + n);
        // The volume holds the look and the collision box, which is thicker
        // than a thin wall's look, and is kept as given: taken from the look
        // alone, the broad phase would not pair a mover with the box's face.
        float volume[6];
        for (int a = 0; a < 3; ++a) volume[a] = std::min(b[a], -p.half[a]), volume[a + 3] = std::max(b[a + 3], p.half[a]);
        contentkit::Gao shown = Shown(p.name, kFirstGeometry + n, roomMaterial, p.at, volume, kFirstSet + n);
        shown.controlFlags |= kVolumeFrozen;
        c.AddFile(keys.back(), contentkit::WriteGao(shown, false));
        ++n;
    }
    // The wall's west piece keeps the room's north wall object; its own collision.
    AddCob(c, kFirstCob + n, kFirstSet + n, materials, kNorthPieceBox);
    ++n;

    // The door: a panel 2 wide, 0.2 deep, 2.4 high, in the doorway.
    AddColourMaterial(c, kDoorColour, kDoorTexture, kDoorLayer, kDoorMaterial);
    const uint32_t doorGeometry = kFirstGeometry + 0x20, doorCob = kFirstCob + 0x20, doorSet = kFirstSet + 0x20;
    c.AddFile(doorGeometry, contentkit::WriteGeometry(BoxGeometry(1.0f, 0.1f, 1.2f, 0), 5));
    const float doorBox[6] = {-1.0f, -0.1f, -1.2f, 1.0f, 0.1f, 1.2f};
    AddCob(c, doorCob, doorSet, materials, doorBox);
    // The door and the lever keep their placement as their initial matrix:
    // a restart puts them back there before their set-up takes the closed
    // place and the lever's rest sight from where they stand.
    contentkit::Gao door = Shown("door D", doorGeometry, kDoorMaterial, kDoorAt, doorBox, doorSet);
    door.identity |= kInitialMatrix;
    keys.push_back(AddMechanism(c, kDoorKey, "door D", DoorContent(), contentkit::kDoorModelKey, kDoorVars,
                                kDoorInstance, door));

    // The lever: a post 1.2 m high with a bar at 1 m pointing along its
    // sight, the bar a lever grip (flag 0x80) from the pivot out.
    const uint32_t postGeometry = kFirstGeometry + 0x21;
    const uint32_t leverCob = kFirstCob + 0x21, leverSet = kFirstSet + 0x21;
    c.AddFile(postGeometry, contentkit::WriteGeometry(LeverGeometry(), 5));
    // Its collision object only holds the grip: its box stands above the
    // walls, out of the hero's reach (running along the east wall or
    // jumping), so that the post stops nobody.
    const float postBox[6] = {-0.08f, -0.08f, 3.5f, 0.08f, 0.08f, 3.6f};
    contentkit::LineEventElement grip;
    grip.flags = 0x80;
    grip.p0 = {0.0f, 0.0f, kBarHeight};
    grip.p1 = {0.0f, -kBarLength, kBarHeight};
    grip.direction = {1.0f, 0.0f, 0.0f};
    grip.size = 0.05f;
    AddCob(c, leverCob, leverSet, materials, postBox, {grip});
    contentkit::Gao lever = Shown("lever L", postGeometry, roomMaterial, kLeverAt, postBox, leverSet);
    // Its sight (-J) west: J east, I south.
    const float axes[12] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
    std::copy(axes, axes + 12, lever.matrix.axes);
    lever.matrix.type = 6;
    // Its volume holds the bar wherever it turns and the grip's box, and is
    // kept as given: searches for its grip test the volume first.
    const float reach[6] = {-kBarLength, -kBarLength, 0.0f, kBarLength, kBarLength, 3.6f};
    std::copy(reach, reach + 6, lever.bv);
    lever.controlFlags |= kVolumeFrozen;
    lever.identity |= kInitialMatrix;
    keys.push_back(AddMechanism(c, kLeverKey, "lever L", LeverContent(), contentkit::kRotatingLeverModelKey, kLeverVars,
                                kLeverInstance, lever));
    return keys;
}

std::vector<uint32_t> AddNorthRoomTrapAndReservoir(contentkit::ContainerWriter& c, uint32_t roomMaterial,
                                                   uint32_t materials)
{
    namespace tr = objects::trap;
    contentkit::EnemyModel m = contentkit::TrapModel(8);
    m.Set(tr::mb_AutoStart, 1);
    m.Set(tr::mf_TravelDistance, kTrapTravel);
    m.Set(tr::mf_TravelSpeed, 2.0f);
    m.Set(tr::mf_RehitDelay, 1.0f);
    m.Set(tr::mk_owner, kTrapOwner);
    // Zone 2 its own actor zone (the trap's set-up tags it), zone 3 the
    // blade's hit zone; both low over the floor, where the hero's zone 2 is.
    contentkit::ZoneDescriptorFile d;
    d.indexTable.fill(0xFF);
    d.indexTable[2] = 0;
    d.zones.push_back({0x04, 2, 0, 0, "actor", {0, 0, kTrapHitHeight, 0.3f}});
    d.indexTable[3] = 1;
    d.zones.push_back({0x04, 2, 0, 0, "hit", {0, 0, kTrapHitHeight, kTrapHitRadius}});
    contentkit::ZoneSetFile z;
    z.descriptorKey = kTrapZones;
    z.zoneCount = z.ownCount = 2;
    z.indices = {0, 1};
    z.ownMask = 0x3;
    z.ownZones = d.zones;
    c.AddFile(kTrapZones, contentkit::WriteZoneDescriptorFile(d, {}));
    c.AddFile(kTrapZoneSet, contentkit::WriteZoneSetFile(z, {}));
    // Its sight (-J) east: J west, I north.
    const float axes[12] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0};
    // The blade the trap carries on its bone of channel 10: a thin upright
    // plate across the trap's sight, in the room's stone; its zone 3 the
    // plate's box, which lies inside the trap's own hit zone, so the blade
    // reaches no one the trap's zone does not.
    contentkit::Geometry plate = BoxGeometry(0.3f, 0.03f, 0.25f, 1);
    for (auto& p : plate.points) p[2] += kTrapHitHeight;
    c.AddFile(kTrapGeometry, contentkit::WriteGeometry(plate, 5));
    const contentkit::ZoneEntry edge{0x04, 1, 0, 0, "blade",
                                     {-0.3f, -0.03f, kTrapHitHeight - 0.25f, 0.3f, 0.03f, kTrapHitHeight + 0.25f}};
    contentkit::ZoneDescriptorFile bd;
    bd.indexTable.fill(0xFF);
    bd.indexTable[3] = 0;
    bd.zones = {edge};
    contentkit::ZoneSetFile bz;
    bz.descriptorKey = kBladeZones;
    bz.zoneCount = bz.ownCount = 1;
    bz.indices = {0};
    bz.ownZones = {edge};
    bz.ownMask = 0x1;
    c.AddFile(kBladeZones, contentkit::WriteZoneDescriptorFile(bd, {}));
    c.AddFile(kBladeZoneSet, contentkit::WriteZoneSetFile(bz, {}));
    // The template waits under the north room's floor; only its copy on the
    // trap's bone is seen.
    const float templateAt[3] = {kTrapAt[0], kTrapAt[1], -5.0f};
    const float bladeVolume[6] = {-0.4f, -0.4f, 0.0f, 0.4f, 0.4f, 0.6f};
    contentkit::Gao blade = Shown("blade template", kTrapGeometry, roomMaterial, templateAt, bladeVolume, 0xFFFFFFFFu);
    // No collision objects, its zones; its copy hangs from the bone, so the
    // time recorder leaves its placement alone.
    blade.identity = (blade.identity & ~kCollisionSet) | kDetection;
    blade.ext.recordFlags = 0;
    blade.zoneSetKey = kBladeZoneSet;
    std::copy(axes, axes + 12, blade.matrix.axes);
    blade.matrix.type = 6;
    c.AddFile(kBladeTemplateKey, contentkit::WriteGao(blade, false));

    // The trap itself shows nothing: an animated object whose skeleton's
    // bones stand where it stands (each bone keeps its place on the trap
    // when the trap is loaded), the one of channel 10 the blade's. Its kit
    // holds the still action 0 its model sets when it starts.
    for (const auto& [key, bytes] : contentkit::EnemyActionKitFiles(kTrapKit, {contentkit::EnemyAction(0, true, 30)}))
        c.AddFile(key, bytes);
    contentkit::Gao g = contentkit::ActorGao(kTrapInstance, kTrapKit, kTrapZoneSet, 0,
                                             {kTrapAt[0], kTrapAt[1], kTrapAt[2]}, 0, false);
    g.identity &= ~kCollisionSet;  // it stops nobody: its hit zone finds its victims
    g.identity |= kInitialMatrix;
    std::copy(axes, axes + 12, g.matrix.axes);
    g.matrix.type = 6;
    g.animWords[2] = kTrapSkeleton;
    const float volume[6] = {-0.4f, -0.4f, 0.0f, 0.4f, 0.4f, 0.6f};
    std::copy(volume, volume + 6, g.bv);
    std::vector<uint32_t> bones;
    for (int32_t b = 0; b <= kBladeChannel; ++b)
    {
        contentkit::Gao bone = contentkit::PlacedGao(0);
        bone.name = "trap bone";
        bone.matrix = g.matrix;
        bones.push_back(kTrapSkeleton + 1 + uint32_t(b));
        c.AddFile(bones.back(), contentkit::WriteGao(bone, false));
    }
    c.AddFile(kTrapSkeleton, contentkit::ActionWriter::Group(bones));
    std::vector<uint32_t> keys = {
        AddMechanism(c, kTrapKey, "blade trap B", m, contentkit::kTrapModelKey, kTrapVars, kTrapInstance, g),
        kBladeTemplateKey};

    // The reservoir: a cube floating over a plinth that stops the hero
    // before it; its west face, across the lane along the north wall, a
    // life source (a kind-1 line event of flags 0x200000 whose direction
    // points out to the hero).
    contentkit::EnemyModel r = contentkit::PowerReservoirModel(0);
    c.AddFile(kReservoirGeometry, contentkit::WriteGeometry(BoxGeometry(0.25f, 0.25f, 0.25f, 1), 5));
    const float plinth[6] = {-0.25f, -0.25f, -kReservoirAt[2], 0.25f, 0.25f, 0.25f};
    contentkit::LineEventElement source;
    source.flags = 0x200000;
    source.p0 = {-0.25f, -0.25f, 0.0f};
    source.p1 = {-0.25f, 0.25f, 0.0f};
    source.direction = {-1.0f, 0.0f, 0.0f};
    source.size = 0.05f;
    AddCob(c, kReservoirCob, kReservoirSet, materials, plinth, {source});
    contentkit::Gao pool = Shown("reservoir P", kReservoirGeometry, roomMaterial, kReservoirAt, plinth, kReservoirSet);
    // Its volume is the plinth's box (which holds the cube), kept as given.
    pool.controlFlags |= kVolumeFrozen;
    pool.identity |= kInitialMatrix;
    keys.push_back(AddMechanism(c, kReservoirKey, "reservoir P", r, contentkit::kPowerReservoirModelKey,
                                kReservoirVars, kReservoirInstance, pool));
    return keys;
}

uint32_t AddNorthRoomJar(contentkit::ContainerWriter& c, uint32_t materials)
{
    // A breakable of kind 0 with its owner key (its break is saved). Its
    // box stops the hero; its zone 2, tagged as a blow's target (tag 1, as
    // the hero's own) and reaching from its middle to the height his
    // sword swings at, is what his sword's sweep meets; custom bit 1 lets
    // the sweep take it.
    contentkit::EnemyModel m = contentkit::BreakableModel();
    m.Set(objects::breakable::mk_owner, kJarOwner);
    AddColourMaterial(c, kJarColour, kJarTexture, kJarLayer, kJarMaterial);
    c.AddFile(kJarGeometry, contentkit::WriteGeometry(BoxGeometry(kJarHalf[0], kJarHalf[1], kJarHalf[2], 0), 5));
    const float box[6] = {-kJarHalf[0], -kJarHalf[1], -kJarHalf[2], kJarHalf[0], kJarHalf[1], kJarHalf[2]};
    AddCob(c, kJarCob, kJarSet, materials, box);
    contentkit::ZoneDescriptorFile d;
    d.indexTable.fill(0xFF);
    d.indexTable[2] = 0;
    d.zones.push_back({0x04, 2, 0, 1, "target", {0, 0, kJarHalf[2], 0.5f}});
    contentkit::ZoneSetFile z;
    z.descriptorKey = kJarZones;
    z.zoneCount = z.ownCount = 1;
    z.indices = {0};
    z.ownMask = 0x1;
    z.ownZones = d.zones;
    c.AddFile(kJarZones, contentkit::WriteZoneDescriptorFile(d, {}));
    c.AddFile(kJarZoneSet, contentkit::WriteZoneSetFile(z, {}));
    contentkit::Gao g = Shown("jar J", kJarGeometry, kJarMaterial, kJarAt, box, kJarSet);
    g.identity |= kDetection | kInitialMatrix;
    g.zoneSetKey = kJarZoneSet;
    g.typeFlags = 1;
    return AddMechanism(c, kJarKey, "jar J", m, contentkit::kBreakableModelKey, kJarVars, kJarInstance, g);
}

uint32_t NorthWestPieceSet()
{
    return kFirstSet + uint32_t(std::size(kPieces));
}
}  // namespace demo
