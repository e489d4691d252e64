// Builds the demo data set into a folder: the front-end pack KOOData.BF with
// the local settings text, the sound pack pairs, Hardware.INI, the content
// container Kaelor.BF with the demo's world list (one world: a floor, four
// walls, a box, three lamps, a fog zone, the hero and the game camera
// following him, with its manager and zones (demo/DemoCamera.h), the actor
// manager and the encounter managers (demo/DemoEncounters.h), soldier S and its
// spawner (demo/DemoEnemies.h)) and the machine-wide
// profiles Profiles/DefaultProfile.DAT and Profiles/SafeProfile.DAT (640 x 480
// in a window), the movies of the video folder and the demo's walk, a scripted
// input file (Walk.txt, demo/DemoCamera.h). The container's global
// AI instance is the universe (demo/DemoFlow.h): it loads the start list the
// platform names (without one the boot list, which plays the boot movies and
// goes on to the main-menu list, demo/DemoTitle.h) and plays cinematic N
// after the load when N is given; the demo's script runs on a room object;
// the game camera takes view 0 at its own start. The room holds the in-game
// menus.
// With --no-camera-zones the room has no camera zones: the camera runs its
// no-zone orbit round the hero. With --no-companion-order the companion has
// no order to use her lever: she goes to the hero from her start. With
// --no-soldier the room has no soldier S (nor its spawner and spot).
//
// Usage: koo_demo [--interstitial N] [--no-camera-zones] [--no-companion-order] [--no-soldier] <folder>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "contentkit/AnimationDemo.h"
#include "contentkit/CollisionWriter.h"
#include "contentkit/ContainerWriter.h"
#include "contentkit/GraphicWriter.h"
#include "contentkit/HeroWriter.h"
#include "contentkit/WorldWriter.h"
#include "contentkit/frontend/FrontEndPackWriter.h"
#include "contentkit/menu/FrontEndMenus.h"
#include "demo/DemoTextures.h"
#include "demo/DemoGraphics.h"
#include "demo/DemoText.h"
#include "pc/GameSettingsMgr.h"
#include "pc/PCChunk.h"
#include "pc/PCProfile.h"
#include "DemoAI.h"
#include "DemoNavigation.h"
#include "DemoModifiers.h"
#include "DemoWater.h"
#include "DemoParticles.h"
#include "DemoEffects.h"
#include "DemoDynamics.h"
#include "DemoPhysics.h"
#include "DemoWind.h"
#include "DemoMovies.h"
#include "DemoScreens.h"
#include "DemoSound.h"
#include "DemoHero.h"
#include "DemoCamera.h"
#include "DemoActors.h"
#include "DemoCompanion.h"
#include "DemoEncounters.h"
#include "DemoFlow.h"
#include "DemoSavePoint.h"
#include "DemoObjects.h"
#include "DemoLevels.h"
#include "DemoEnemies.h"
#include "DemoTitle.h"

namespace
{

const char* const kLocalSettings =
    "; Local settings of the demo edition\r\n"
    "[General]\r\n"
    "Language = English\r\n"
    "Region = EMEA\r\n"
    "[Messages]\r\n"
    "SafeMode = The game did not close properly last time. Start in safe mode?\r\n"
    "[P_MainMenu]\r\n"
    "Version = Demo 0.1\r\n"
    "[Keys]\r\n"
    "IOD_0_1 = Esc\r\n"
    "IOD_0_57 = Space\r\n"
    "[KeysLong]\r\n"
    "IOD_0_1 = Escape\r\n"
    "IOD_0_57 = Space bar\r\n";

const char* const kHardwareIni =
    "[VIDEO]\r\n"
    "Resolutions=640,480,32,800,600,32,1024,768,32\r\n"
    "AdapterFormats=D3DFMT_X8R8G8B8\r\n"
    "[D3DFMT_X8R8G8B8]\r\n"
    "TextureFormats=D3DFMT_A8R8G8B8,D3DFMT_X8R8G8B8,D3DFMT_R5G6B5,D3DFMT_DXT1,D3DFMT_DXT3,D3DFMT_DXT5\r\n"
    "RenderTargets=D3DFMT_A8R8G8B8,D3DFMT_R5G6B5\r\n"
    "BufferDepths=D3DFMT_D24S8\r\n"
    "[CAPS]\r\n"
    "NonPow2Textures=1\r\n"
    "StreamsCount=4\r\n"
    "MaxVertexShaderConst=256\r\n"
    "ColorDiffusion=1\r\n"
    "ShadowScaling=1\r\n";

constexpr uint32_t kDemoInfoKey = 0x0100DE00u;
const char* const kDemoInfo = "Kaelor of Ostrel demo data 0.1";


// The demo world. Keys printed by scripts/play must match these.
constexpr uint32_t kListKey = 0x00D00001u;
constexpr uint32_t kWorldKey = 0x00D00002u;
constexpr uint32_t kObjectListKey = 0x00D00003u;
constexpr uint32_t kFirstObjectKey = 0x00D00011u;
constexpr uint32_t kBoxObjectKey = kFirstObjectKey + 5;  // the hum plays on it
// Graphic objects.
constexpr uint32_t kGeometryKey = 0x00D00100u;  // one per shape below
constexpr uint32_t kMaterialKey = 0x00D00180u;
constexpr uint32_t kLampLightKey = 0x00D00190u;
constexpr uint32_t kFogLightKey = 0x00D00191u;
/// The lamp of the title set.
constexpr uint32_t kTitleLampKey = 0x00D00192u;

constexpr uint32_t kBase = 0x1000, kExtended = 0x2000, kVisual = 0x4000, kLights = 0x10;

// Collision of the demo room: floor, walls and box as box collision objects
// (in their objects' frames) sharing a list of two game materials (stone and
// wood), a ledge line event along the box's top front edge, and a detection
// zone in front of the box.
constexpr uint32_t kMaterialsKey = 0x00D00200u;
constexpr uint32_t kFloorCobKey = 0x00D00201u, kWallNSCobKey = 0x00D00202u, kWallEWCobKey = 0x00D00203u,
                   kBoxCobKey = 0x00D00204u;
// Every object has its own collision set (a set record belongs to one
// object); the walls of one direction share their collision object.
constexpr uint32_t kFloorSetKey = 0x00D00211u, kNorthSetKey = 0x00D00212u, kSouthSetKey = 0x00D00213u,
                   kEastSetKey = 0x00D00214u, kWestSetKey = 0x00D00215u, kBoxSetKey = 0x00D00216u;
constexpr uint32_t kBoxZonesKey = 0x00D00220u, kBoxZoneSetKey = 0x00D00221u;
constexpr uint32_t kStone = 1, kWood = 2;
constexpr uint32_t kCollisionSet = 0x100, kDetectionZones = 0x400;

// The collision boxes (min, then max, in their objects' frames); the objects'
// bounding volumes hold them (Bounded), so that rays that pre-test the
// volumes and the broad phase reach them.
constexpr float kFloorBox[6] = {-6, -6, -0.1f, 6, 6, 0};
constexpr float kWallNSBox[6] = {-6, -0.25f, -1.5f, 6, 0.25f, 1.5f};
constexpr float kWallEWBox[6] = {-0.25f, -6, -1.5f, 0.25f, 6, 1.5f};
constexpr float kBoxBox[6] = {-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
/// The floor's volume holds its collision box and its look, which rises
/// 0.1 above the box's top.
constexpr float kFloorVolume[6] = {-6, -6, -0.1f, 6, 6, 0.1f};

std::vector<float> BoxShape(const float (&box)[6])
{
    return std::vector<float>(box, box + 6);
}

void AddCollision(contentkit::ContainerWriter& container)
{
    using namespace contentkit;
    const CollisionForm form{};
    container.AddFile(kMaterialsKey, WriteGameMaterialFile({{kStone, 0x0001, 0, 0, 0, 1, 0}, {kWood, 0x0002, 0, 0, 0, 2, 0}}, form));
    auto box = [&](uint32_t key, uint32_t material, std::vector<float> shape, std::vector<LineEventElement> events) {
        CobFile cob;
        cob.materialKey = kMaterialsKey;
        cob.kind = 1;
        cob.volumeValue = material;
        cob.shape = std::move(shape);
        cob.lineEvents = std::move(events);
        container.AddFile(key, WriteCobFile(cob, form));
    };
    box(kFloorCobKey, kStone, BoxShape(kFloorBox), {});
    box(kWallNSCobKey, kStone, BoxShape(kWallNSBox), {});
    box(kWallEWCobKey, kStone, BoxShape(kWallEWBox), {});
    // The ledge: the box's top front edge, a movable line event.
    box(kBoxCobKey, kWood, BoxShape(kBoxBox),
        {{2, 0x1, {-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {0, -1, 0}, 0.1f, true, 1}});
    const std::pair<uint32_t, uint32_t> sets[] = {{kFloorSetKey, kFloorCobKey}, {kNorthSetKey, kWallNSCobKey},
                                                  {kSouthSetKey, kWallNSCobKey}, {kEastSetKey, kWallEWCobKey},
                                                  {kWestSetKey, kWallEWCobKey}, {kBoxSetKey, kBoxCobKey}};
    for (const auto& [set, cob] : sets) container.AddFile(set, WriteCobSetFile({cob}, 0xFF, form));
    // Zone number 0 of the box: a sphere of radius 1 in front of it that
    // answers queries.
    ZoneDescriptorFile zones;
    zones.indexTable.fill(0xFF);
    zones.indexTable[0] = 0;
    zones.zones = {{0x04, 2, 0, 0, "by the box", {0, -1.5f, 0, 1}}};
    container.AddFile(kBoxZonesKey, WriteZoneDescriptorFile(zones, form));
    ZoneSetFile set;
    set.descriptorKey = kBoxZonesKey;
    set.zoneCount = 1, set.sharedCount = 1, set.indices = {0};
    set.activeZone = -1;
    container.AddFile(kBoxZoneSetKey, WriteZoneSetFile(set, form));
}

/// Gives a room object its collision set (and zone set).
contentkit::Gao Colliding(contentkit::Gao g, uint32_t setKey, uint32_t zoneSetKey = 0xFFFFFFFFu)
{
    g.identity |= kExtended | kCollisionSet;
    g.collisionSetKey = setKey;
    if (zoneSetKey != 0xFFFFFFFFu)
    {
        g.identity |= kDetectionZones;
        g.zoneSetKey = zoneSetKey;
    }
    return g;
}

/// A room shape's bounding volume, kept as given: the engine would otherwise
/// take it from the shape's look, which is thinner than its collision box,
/// and the broad phase would not pair a mover with the box's inner face.
contentkit::Gao Bounded(contentkit::Gao g, const float (&box)[6])
{
    std::copy(box, box + 6, g.bv);
    g.controlFlags |= demo::kVolumeFrozen;
    return g;
}

contentkit::Matrix Placed(float x, float y, float z)
{
    contentkit::Matrix m;
    m.t[0] = x;
    m.t[1] = y;
    m.t[2] = z;
    m.type = 2;
    return m;
}

contentkit::Gao Shape(uint32_t geometryKey, float x, float y, float z)
{
    contentkit::Gao g;
    g.identity = kBase | kVisual;
    g.matrix = Placed(x, y, z);
    g.visual.goKey = geometryKey;
    g.visual.materialKey = kMaterialKey;
    // The visual's default mask without 0x40: lit by the lamps.
    g.visual.drawMask = 0x0D2255BFu;
    return g;
}

/// The object receives the shadows cast over it (where its material has the
/// receiving mark).
contentkit::Gao Receiving(contentkit::Gao g)
{
    g.visual.drawMask |= 0x10000u;
    return g;
}

contentkit::Gao Light(uint32_t lightKey, float x, float y, float z)
{
    contentkit::Gao g;
    g.identity = kBase | kExtended | kVisual | kLights;
    g.matrix = Placed(x, y, z);
    g.visual.goKey = lightKey;
    g.visual.drawMask = 0xFFFFFFFFu;
    g.ext.lightKey = lightKey;
    return g;
}

/// The time recorder keeps the placement of every object with extended data,
/// and the dynamics of the moving ones.
void RecordInTheTimeRecorder(contentkit::Gao& g)
{
    constexpr uint32_t kDynamics = 0x4;
    constexpr uint16_t kPosition = 0x0100, kRotation = 0x0200, kDynamicsRecord = 0x2000;
    if (!(g.identity & kExtended)) return;
    g.ext.recordFlags |= kPosition | kRotation;
    if (g.identity & kDynamics) g.ext.recordFlags |= kDynamicsRecord;
}

/// Writes the demo world, with the room object that runs the demo script
/// (it gives the movers, the crate and the ball, their physics), and the
/// message-box owner and the in-game menus. Answers the objects of the
/// room the title set shows: the floor, the lamps, the hero's objects, the
/// game camera, its manager and the Global.
std::vector<uint32_t> AddDemoWorld(contentkit::ContainerWriter& c, bool cameraZones, bool companionOrder, bool soldier,
                                   const std::vector<uint32_t>& menusAndBoxes)
{
    using namespace contentkit;
    std::vector<Gao> objects = {
        Bounded(Colliding(Receiving(Shape(kGeometryKey + 0, 0.0f, 0.0f, 0.0f)), kFloorSetKey), kFloorVolume),  // floor
        // north wall: its piece west of the doorway (demo/DemoObjects.h)
        Bounded(Colliding(Shape(kGeometryKey + 1, demo::kNorthWestPieceAt[0], demo::kNorthWestPieceAt[1],
                                demo::kNorthWestPieceAt[2]),
                          demo::NorthWestPieceSet()),
                demo::kNorthPieceBox),
        Bounded(Colliding(Shape(kGeometryKey + 2, 0.0f, -6.0f, 1.5f), kSouthSetKey), kWallNSBox),            // south wall
        Bounded(Colliding(Shape(kGeometryKey + 3, 6.0f, 0.0f, 1.5f), kEastSetKey), kWallEWBox),              // east wall
        Bounded(Colliding(Shape(kGeometryKey + 4, -6.0f, 0.0f, 1.5f), kWestSetKey), kWallEWBox),             // west wall
        Bounded(Colliding(Shape(kGeometryKey + 5, 1.0f, 2.0f, 0.5f), kBoxSetKey, kBoxZoneSetKey), kBoxBox),  // box
        Light(kLampLightKey, -3.0f, 3.0f, 2.5f),       // lamp
        Light(kLampLightKey, -2.0f, -5.6f, 2.8f),      // lamp
        Light(kFogLightKey, 0.0f, 0.0f, 1.0f),         // fog zone
    };
    for (const Gao& g : demo::ModifierObjects(Shape(kGeometryKey + 5, 0.0f, 0.0f, 0.0f))) objects.push_back(g);
    for (const Gao& g : demo::AddParticles(c, kMaterialKey)) objects.push_back(g);
    for (Gao& g : objects)
        if (g.name == "crate")
        {
            demo::MakeDynamic(g, 0.5f);
            demo::MakeCollider(g);
        }
    for (const Gao& g : demo::WaterObjects(Shape(kGeometryKey + 5, 0.0f, 0.0f, 0.0f))) objects.push_back(g);
    demo::AddWaterGraphics(c);
    // A third lamp over the far right of the room (listed last: the keys
    // before it stay as they were).
    objects.push_back(Light(kLampLightKey, 3.0f, 3.5f, 2.5f));
    // The lever and the platform of the animation demo stand in the room too.
    const contentkit::AnimationDemoKeys animated;
    std::vector<uint32_t> keys = {animated.lever, animated.platform};
    std::vector<uint32_t> movers;
    // The title set: the floor and the lamps (not the fog zone).
    std::vector<uint32_t> titleSet = {kFirstObjectKey};
    for (size_t i = 0; i < objects.size(); ++i)
    {
        RecordInTheTimeRecorder(objects[i]);
        keys.push_back(kFirstObjectKey + uint32_t(i));
        c.AddFile(keys.back(), WriteGao(objects[i], false));
        if (objects[i].name == "crate") movers.push_back(keys.back());
        if ((objects[i].identity & kLights) && objects[i].ext.lightKey == kLampLightKey) titleSet.push_back(keys.back());
    }
    keys.push_back(demo::kTextObject);
    c.AddFile(demo::kTextObject, WriteGao(demo::AddText(c), false));
    // The effect props and the scattered grass patch.
    for (const auto& [key, gao] : demo::EffectObjects(Shape(kGeometryKey + 5, 0.0f, 0.0f, 0.0f)))
    {
        keys.push_back(key);
        c.AddFile(key, WriteGao(gao, false));
    }
    demo::AddEffectContent(c, kMaterialsKey);
    // The rippling floor patch and the video screen on the north wall.
    for (const auto& [key, gao] : demo::ScreenObjects(Shape(kGeometryKey + 5, 0.0f, 0.0f, 0.0f)))
    {
        keys.push_back(key);
        c.AddFile(key, WriteGao(gao, false));
    }
    demo::AddGraphics(c, {kGeometryKey, kMaterialKey, kMaterialKey + 1, kMaterialKey + 2, kLampLightKey, kFogLightKey});
    demo::AddWindObjects(c, keys, Shape(kGeometryKey + 5, 0.0f, 0.0f, 0.0f));
    const demo::Navigation nav = demo::AddNavigation(c);
    keys.insert(keys.end(), nav.objectKeys.begin(), nav.objectKeys.end());
    const demo::BallStart ballStart = demo::PhysicsBallStart();
    for (uint32_t key : demo::AddDynamicObjects(c, kMaterialKey, &ballStart))
    {
        keys.push_back(key);
        movers.push_back(key);
    }
    demo::AddPhysics(c, kBoxCobKey);
    // The hero, listed last: the keys before it stay as they were.
    // The title set shows him too.
    for (uint32_t key : demo::AddHero(c))
    {
        keys.push_back(key);
        titleSet.push_back(key);
    }
    // The actor manager before the GameState it marks present and absent:
    // it is taken out of the world first.
    keys.push_back(demo::AddActorManager(c));
    // The encounter managers beside it, before the GameState the fight
    // manager marks present and absent (new keys: those before stay).
    for (uint32_t key : demo::AddEncounterManagers(c)) keys.push_back(key);
    const std::vector<uint32_t> camera = demo::AddGameCamera(c, cameraZones);
    keys.insert(keys.end(), camera.begin(), camera.end());
    // The camera, its manager and the Global (its zones stay in the room).
    titleSet.insert(titleSet.end(), camera.begin(), camera.begin() + 3);
    keys.push_back(demo::AddNavBlocker(c));
    keys.insert(keys.end(), menusAndBoxes.begin(), menusAndBoxes.end());
    // The companion, listed last: the keys before her stay as they were.
    for (uint32_t key : demo::AddCompanion(c, companionOrder)) keys.push_back(key);
    // The room object that runs the demo's script, listed after her.
    keys.push_back(demo::AddRoomScript(c, kBoxObjectKey, movers));
    // The doorway's pieces, the north room, the door and the lever, listed
    // last: the keys before them stay as they were.
    for (uint32_t key : demo::AddDemoObjects(c, kMaterialKey, kMaterialsKey)) keys.push_back(key);
    // The level scripts that answer door D's notice, listed last in turn.
    for (uint32_t key : demo::AddDemoLevels(c)) keys.push_back(key);
    // The time-rewind manager after them (a new key: those before stay).
    keys.push_back(demo::AddRewindManager(c));
    // The start point on the hero's start and the checkpoint trigger.
    for (uint32_t key : demo::AddStartPointAndCheckpoint(c, kListKey)) keys.push_back(key);
    // Soldier S, its spawner and its spot, listed last: the keys before them
    // stay as they were.
    if (soldier)
        for (uint32_t key : demo::AddSoldier(c)) keys.push_back(key);
    keys.push_back(demo::kHeroSwordKey);
    // The save point, its trigger and its checkpoint, listed last in turn.
    for (uint32_t key : demo::AddSavePoint(c, kListKey)) keys.push_back(key);
    // The companion's lever and her order to use it, listed last in turn.
    for (uint32_t key : demo::AddCompanionLever(c, companionOrder)) keys.push_back(key);
    // The fight manager's slot-marker template, listed last in turn.
    keys.push_back(demo::AddSlotMarkerTemplate(c));
    // The tutorial display and the zone round lever L, listed last in turn.
    for (uint32_t key : demo::AddDemoTutorials(c)) keys.push_back(key);
    // The north room's trap and reservoir, after them.
    for (uint32_t key : demo::AddNorthRoomTrapAndReservoir(c, kMaterialKey, kMaterialsKey)) keys.push_back(key);
    // The north room's jar, after them.
    keys.push_back(demo::AddNorthRoomJar(c, kMaterialsKey));
    Wow wow;
    wow.name = "Demo room";
    wow.capacity = 64;
    wow.objectListKey = kObjectListKey;
    wow.gridKeyB = nav.gridGroupKey;
    wow.networkKey = nav.linkSetListKey;
    wow.textBankKey = demo::kFlowTextListKey;
    c.AddFile(kWorldKey, WriteWow(wow, false));
    const uint32_t storeWorld = demo::AddSectors(c, kWorldKey, keys);
    c.AddFile(kObjectListKey, WriteObjectList(keys, false));
    // The store room first: the list's last world is its main world.
    c.AddFile(kListKey, WriteWol({{storeWorld, false}, {kWorldKey, false}}));
    return titleSet;
}

bool Write(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

// The two profile files, written by the game's own profile writer from the
// settings a first start takes on this machine description: the default
// profile with its video and audio settings, the safe-mode profile with the
// video settings.
bool WriteProfiles(const std::filesystem::path& root)
{
    std::filesystem::create_directories(root / "Profiles");
    GameSettingsMgr settings;
    settings.LoadHardwareINI((root / "Hardware.INI").c_str());
    // The demo runs at 640 x 480 in a window: its video record is read back
    // as a profile's with those three values.
    PCChunkWriter writer;
    settings.SaveVideoData(&writer, false);
    std::string chunk(reinterpret_cast<const char*>(writer.GetData()), writer.GetLength());
    auto put = [&](size_t at, uint32_t v) {
        for (size_t i = 0; i < 4 && at + i < chunk.size(); ++i) chunk[at + i] = char(v >> (8 * i));
    };
    put(2, 640);   // after the u16 version: width,
    put(6, 480);   // height,
    put(14, 0);    // and full screen off
    PCChunkReader reader;
    reader.SetData(chunk.data(), chunk.size());
    settings.LoadVideoData(&reader);
    PC_gpst_GameSettingsMgr = &settings;
    bool ok = PCHD_SaveProfileFile((root / "Profiles" / "DefaultProfile.DAT").c_str(), u"Default",
                                   PCHD_CHUNK_VIDEO | PCHD_CHUNK_AUDIO) &&
              PCHD_SaveProfileFile((root / "Profiles" / "SafeProfile.DAT").c_str(), u"Safe", PCHD_CHUNK_VIDEO);
    PC_gpst_GameSettingsMgr = nullptr;
    return ok;
}

/// The command line: [--interstitial N] [--no-camera-zones]
/// [--no-companion-order] [--no-soldier] [--no-tutorials] <folder>; false
/// when it is not that. A folder spelt like an option (`--help`) is refused
/// rather than created.
bool ReadArguments(int argc, char** argv, std::filesystem::path* root, uint32_t* interstitial, bool* cameraZones,
                   bool* companionOrder, bool* soldier, bool* tutorials)
{
    *interstitial = 0;
    *tutorials = true;
    *cameraZones = true;
    *companionOrder = true;
    *soldier = true;
    int at = 1;
    for (; at < argc - 1; ++at)
    {
        const std::string option = argv[at];
        if (option == "--no-camera-zones" && *cameraZones) *cameraZones = false;
        else if (option == "--no-companion-order" && *companionOrder) *companionOrder = false;
        else if (option == "--no-soldier" && *soldier) *soldier = false;
        else if (option == "--no-tutorials" && *tutorials) *tutorials = false;
        else if (option == "--interstitial" && !*interstitial && at + 2 < argc)
        {
            char* end = nullptr;
            const char* n = argv[++at];
            const unsigned long value = std::strtoul(n, &end, 10);
            if (!*n || *end || value == 0 || value > 99) return false;
            *interstitial = uint32_t(value);
        }
        else return false;
    }
    if (at != argc - 1 || argv[at][0] == '-') return false;
    *root = argv[at];
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::filesystem::path root;
    uint32_t interstitial = 0;
    bool cameraZones = true, companionOrder = true, soldier = true, tutorials = true;
    if (!ReadArguments(argc, argv, &root, &interstitial, &cameraZones, &companionOrder, &soldier, &tutorials))
    {
        std::fprintf(stderr, "usage: koo_demo [--interstitial N] [--no-camera-zones] [--no-companion-order] [--no-soldier] "
                             "[--no-tutorials] <folder>   "
                             "(N from 1 to 99)\n");
        return 2;
    }
    contentkit::FrontEndPackWriter pack;
    pack.Add("koo4pclocal.dat", std::string(kLocalSettings) + contentkit::FrontEndMenuTexts());
    // The front end's menu packages and the boxes' background texture.
    contentkit::AddFrontEndMenus(&pack);
    bool ok = Write(root / "KOOData.BF", pack.BuildSingleFile());
    ok = ok && Write(root / "Hardware.INI", kHardwareIni);
    ok = ok && demo::WriteSound(root);
    // The content container: the demo's script as global AI instance, the
    // demo's identity record and its world.
    contentkit::ContainerWriter container;
    container.AddFile(kDemoInfoKey, kDemoInfo);
    AddCollision(container);
    // The boot list, the main-menu list and the demo's, with the flow's texts.
    demo::AddFlowTexts(container);
    const std::vector<uint32_t> menusAndBoxes = demo::AddMenusAndBoxes(container);
    demo::AddBootList(container, menusAndBoxes);
    std::vector<uint32_t> titleSet = AddDemoWorld(container, cameraZones, companionOrder, soldier, menusAndBoxes);
    // A lamp over the hero's start lights him on the title.
    titleSet.push_back(kTitleLampKey);
    container.AddFile(kTitleLampKey, contentkit::WriteGao(Light(kLampLightKey, 2.5f, -5.0f, 2.5f), false));
    demo::AddMainMenuList(container, titleSet, menusAndBoxes, kListKey);
    // The universe loads the start list; the interstitial is its change movie.
    demo::AddUniverse(container, interstitial, tutorials);
    // The animated pieces (a lever, a platform) with their content.
    contentkit::AnimationDemoKeys animatedKeys;
    animatedKeys.trailMaterial = kMaterialKey;
    for (const auto& [key, bytes] : contentkit::AnimationDemoFiles(animatedKeys)) container.AddFile(key, bytes);
    ok = ok && demo::AddTextures(container);
    ok = ok && demo::AddScreens(container);
    ok = ok && Write(root / "Kaelor.BF", container.Build());
    ok = ok && WriteProfiles(root);
    ok = ok && Write(root / demo::kWalkFile, std::string(demo::kWalkScript));
    ok = ok && demo::WriteMovies(root);
    if (!ok)
    {
        std::fprintf(stderr, "koo_demo: cannot write into %s\n", root.c_str());
        return 1;
    }
    return 0;
}
