/*
 * Builds small enemy worlds for tests and steps them frame by frame. The Add, Give, Grid and
 * Network calls append file bytes to world.extraFiles and object records to world.plainObjects,
 * under keys drawn from shared counters, while m_Placed remembers which record is a soldier, an
 * actor or another object. Load adds the models and managers, loads it all, turns the remembered
 * indices into object pointers and sends the start-up events. Content must therefore be complete
 * before Load, and Start, Frame and the object getters come after it. LogCapture stands apart and
 * reads back the engine's log.
 */
#include "EnemyWorld.h"
#include "FlowGlobal.h"

#include <gtest/gtest.h>

#include "ai/AIcompiled.h"
#include "ai/AIpass.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "collision/GRIload.h"
#include "contentkit/ActionWriter.h"
#include "contentkit/CollisionWriter.h"
#include "contentkit/FlowWriter.h"
#include "contentkit/GridWriter.h"
#include "contentkit/HeroWriter.h"
#include "contentkit/LinkWriter.h"
#include "engine/NETworks/NETload.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJmemory.h"
#include "pc/TIMframe.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "sdk/ERRors/ERRlog.h"
#include "support/TestSupport.h"

namespace enemytest
{
namespace
{
// The fixed keys lie around the counter m_NextKey, which starts at 0x3d180000 and only rises. This
// key is two below that start, and the grid's first key is 0x20000 above it, so that many counted
// keys fit before the two ranges meet.
constexpr uint32_t kModelVarsKey = 0x3d17fffeu;
constexpr uint32_t kGridGroupKey = 0x3d1a0000u, kGridKey = 0x3d1a0001u, kGridCellsKey = 0x3d1a0002u;
constexpr uint32_t kActorVarsKey = 0x3d1b0002u, kMarkerKey = 0x3d1d0000u;
constexpr uint32_t kUniverseModelKey = 0x3d1c0003u, kUniverseVarsKey = 0x3d1c0004u;
constexpr uint32_t kLinks = 0x40000;
// Cells are stored in whole groups of 8 by 8, so a drawn grid is rounded up to multiples of 8 both
// ways.
constexpr uint8_t kGroupSize = 8;

// A character without a case of its own, a space as well as '.', gives cell 0.
uint8_t CellOf(char c)
{
    switch (c)
    {
    case '#': return 32;
    case 'x': return 0x18;
    case 'o': return 16;
    case '2': return 0x02;
    case '4': return 0x04;
    default: return 0;
    }
}

/// Events 5, then 4, to the objects, as a loaded world starts them.
void StartUp(const std::vector<OBJ_tdst_GameObject*>& objects)
{
    // The event is the outer loop: every object has had event 5 before the first one gets event 4.
    // Null entries are skipped, so a caller may list a manager that is not to be started.
    for (int event : {5, 4})
        for (OBJ_tdst_GameObject* o : objects)
            if (o) AI_TriggerEvent(o, event);
}
}  // namespace

// The folder is made in the initialiser, before the body opens the log, because Text() reads the
// log from that folder.
LogCapture::LogCapture() : m_Dir(std::make_unique<kootest::TempDir>(true))
{
    ERR_InitLog();
}

LogCapture::~LogCapture()
{
    // Text() may have closed the log already. The body runs before m_Dir is destroyed, so the log
    // is closed while its folder object still exists.
    if (m_Open) ERR_CloseLog();
}

// The first call closes the log and keeps its text, and later calls return the same copy. What is
// logged after that first call does not appear, so ask only when the part under test is done.
std::string LogCapture::Text()
{
    if (m_Open)
    {
        ERR_CloseLog();
        m_Open = false;
        m_Text = kootest::ReadFile(*m_Dir / "KOO.LOG");
    }
    return m_Text;
}

// Counts occurrences, each search starting one character after the last hit: two on one line count
// as 2, and "aa" in "aaa" gives 2 as well. It reads through Text(), so it also ends the log.
size_t LogCapture::Count(const std::string& text)
{
    const std::string log = Text();
    size_t n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
}

// The caller still has to put the result in the world's wordObjects before loading. Load takes
// this object but replaces its variables with those of its own actorManager content; the function
// keys stay the default model's.
herotest::HeroWorld::WordObject ActorManagerWordObject(uint32_t modelKey)
{
    const contentkit::EnemyModel model = contentkit::ActorManagerModel();
    herotest::HeroWorld::WordObject am{kActorManagerKey, modelKey, {}};
    am.vars = contentkit::EnemyVariables(model);
    am.functionKeys = model.functionKeys;
    am.identity = OBJ_C_IdentityFlag_Msg;
    return am;
}

herotest::HeroWorld::WordObject FightManagerWordObject(uint32_t modelKey, const contentkit::EnemyModel& content)
{
    herotest::HeroWorld::WordObject fm{kFightManagerKey, modelKey, {}};
    fm.vars = contentkit::EnemyVariables(content);
    fm.functionKeys = content.functionKeys;
    fm.identity = OBJ_C_IdentityFlag_Msg;
    return fm;
}

void StartActorManager(OBJ_tdst_GameObject* manager)
{
    StartUp({manager});
}

// Reads slots 0 up to the type's active count. A manager without valid variables gives an empty
// list, and the count is capped at kSlots so that a wrong value cannot read past the row. The type
// itself is not checked.
std::vector<OBJ_tdst_GameObject*> ListedBy(OBJ_tdst_GameObject* manager, int32_t type)
{
    std::vector<OBJ_tdst_GameObject*> out;
    const enemy::actors::Vars v(AI_InstanceOfObject(manager));
    if (!v.Valid()) return out;
    const int32_t n = v.Get(enemy::actors::ai_ActiveCount, type);
    for (int32_t s = 0; s < n && s < enemy::actors::kSlots; ++s)
        out.push_back(AI2C_RefToObject(v.Get(enemy::actors::ao_ActiveActors, type, s)));
    return out;
}

std::vector<contentkit::EnemyAction> SoldierActions()
{
    std::vector<contentkit::EnemyAction> a = {0,  1,  3,  16, 19, 20,  21,  23,  30,  58,  59,
                                              60, 84, 95, 113, 114, 130, 140, 141, 142};
    // The second-set number is the first plus 150: 0 gives 150, 23 gives 173, 140 gives 290. The
    // sums pass 255, so they need the 16-bit type.
    for (uint16_t n : {0, 16, 19, 23, 130, 140}) a.push_back(uint16_t(n + 150));
    // Falls and downs: the fall (7) and lying (88) loop, the landings,
    // get-ups and deaths end.
    a.insert(a.end(), {{7}, {88}, {6, false}, {43, false}, {44, false}, {87, false}, {90, false}});
    return a;
}

EnemyWorld::EnemyWorld()
{
    // An active hero on a floor: it lists itself with the actor manager as
    // the player's (type 0) and is main actor 0.
    world.model.initWords[hero::mb_Active.offset] = 1;
    world.model.initWords[hero::mk_FactoryKey.offset] = 0xFFFFFFFFu;
    world.room = {herotest::HeroWorld::Floor()};
}
// Frees the link sets in the body, while the world member still exists. A set is null when Load
// never ran, and is then skipped.
EnemyWorld::~EnemyWorld()
{
    // The link sets were loaded for the test alone: no world list owns them.
    for (Net& net : m_Networks)
        if (net.set)
        {
            // The loader's address entry and the network record go first, so neither is left
            // pointing at freed memory.
            LOA_UnregisterAddress(net.set);
            NET_ForgetRecord(net.set);
            OBJ_Free(net.set);
        }
}

// Shared by soldiers and kit actors: writes the zone and collision files under fresh keys, then
// the object that names them. The public flags are read here, at the time of adding, so changing
// one later does not touch objects already placed.
void EnemyWorld::AddObject(uint32_t instanceKey, uint32_t kitKey, V at, uint8_t customBits, bool soldier, bool body)
{
    const uint32_t zoneDescriptor = m_NextKey++, zoneSet = m_NextKey++;
    const uint32_t material = m_NextKey++, cob = m_NextKey++, set = m_NextKey++;
    for (auto& f : contentkit::ActorZoneFiles(zoneDescriptor, zoneSet, body, soldier ? 0 : actorZoneTag))
        world.extraFiles.push_back(f);
    const float box[6] = {-0.3f, -0.3f, 0.0f, 0.3f, 0.3f, 1.8f};
    for (auto& f : contentkit::BoxCollisionFiles(material, cob, set, box))
    {
        // Only the material file is swapped, under its own key, so the collision object that
        // refers to it needs no change. Soldiers keep the material the box came with.
        if (f.first == material && actorMaterialFlags && !soldier)
            f.second = contentkit::WriteGameMaterialFile({{1, actorMaterialFlags, 0, 0, 0, 0, 0}}, {});
        world.extraFiles.push_back(f);
    }
    // The index is the list's size before the push below, which makes it the new object's own
    // position. Load and the key getters find the object by it.
    m_Placed.push_back({uint32_t(world.plainObjects.size()), soldier});
    world.plainObjects.push_back(
        contentkit::ActorGao(instanceKey, kitKey, zoneSet, set, {at.x, at.y, at.z}, customBits, body));
}

// Writes variables that belong to one instance, so two soldiers of one model can differ.
uint32_t EnemyWorld::InstanceFiles(const contentkit::EnemyModel& content, uint32_t modelKey)
{
    const uint32_t instanceKey = m_NextKey++, varsKey = m_NextKey++;
    contentkit::AiWriter w;
    contentkit::AiVars own = contentkit::EnemyVariables(content);
    // The track entries are set to 0 rather than removed, which keeps their number as the content
    // has it.
    for (uint32_t& t : own.initTracks) t = 0;
    own.events = false;
    own.eventProcs.clear();
    world.extraFiles.push_back({varsKey, w.Vars(own)});
    world.extraFiles.push_back({instanceKey, w.Instance(modelKey, varsKey)});
    return instanceKey;
}

size_t EnemyWorld::AddSoldier(const contentkit::EnemyModel& content, V at, std::vector<contentkit::EnemyAction> actions)
{
    const uint32_t instanceKey = InstanceFiles(content, contentkit::kVeshManModelKey);
    const uint32_t kitKey = m_NextKitKey;
    // Each kit has a block of 0x100000 keys to itself: the first starts at 0x3e000000, the second
    // at 0x3e100000.
    m_NextKitKey += 0x100000u;
    for (auto& f : contentkit::EnemyActionKitFiles(kitKey, actions)) world.extraFiles.push_back(f);
    AddObject(instanceKey, kitKey, at, 0, true, soldierBodies);
    // A null placeholder that Load fills in; until then only the index is of use.
    soldiers.push_back(nullptr);
    return soldiers.size() - 1;
}

// Takes bones + 1 keys in a row, so the caller must have them free: with group key 0x100 and 3
// bones, the bones are 0x101 to 0x103. The group is written last, once its list of bone keys is
// complete.
std::vector<std::pair<uint32_t, std::string>> PlainSkeletonFiles(uint32_t groupKey, int32_t bones)
{
    std::vector<std::pair<uint32_t, std::string>> files;
    std::vector<uint32_t> keys;
    for (int32_t b = 0; b < bones; ++b)
    {
        keys.push_back(groupKey + 1 + uint32_t(b));
        files.push_back({keys.back(), contentkit::WriteGao(contentkit::PlacedGao(0), false)});
    }
    files.push_back({groupKey, contentkit::ActionWriter::Group(keys)});
    return files;
}

void EnemyWorld::GiveSkeleton(size_t soldier, int32_t bones)
{
    GiveSkeletonTo(soldier, false, bones);
}

void EnemyWorld::GiveOtherSkeleton(size_t other, int32_t bones)
{
    GiveSkeletonTo(other, true, bones);
}

void EnemyWorld::GiveSkeletonTo(size_t index, bool other, int32_t bones)
{
    size_t n = 0;
    for (const Placed& p : m_Placed)
    {
        // The index counts objects of the wanted kind only, since n rises only when the kind test
        // has passed. With a soldier, an actor and a soldier placed, soldier 1 is the third
        // record.
        if ((other ? !p.other : !p.soldier) || n++ != index) continue;
        const uint32_t groupKey = m_NextKey;
        // Reserves the group key and one key a bone, so that later files cannot take them.
        m_NextKey += uint32_t(bones) + 1;
        for (auto& f : PlainSkeletonFiles(groupKey, bones)) world.extraFiles.push_back(f);
        world.plainObjects.at(p.key).animWords[2] = groupKey;
        return;
    }
    // Marks the test as failed but does not stop it; no record is changed.
    ADD_FAILURE() << "no " << (other ? "other object " : "soldier ") << index << " to give a skeleton";
}

size_t EnemyWorld::AddActor(V at, uint8_t customBits, const std::vector<contentkit::EnemyAction>& actions)
{
    contentkit::AiWriter w;
    // The actors share one model, whose files must be written only once; the first actor added
    // brings them.
    if (!m_ActorModelWritten)
    {
        contentkit::AiVariable words;
        words.name = "ai_Words";
        words.elementWord = 64;
        words.words.assign(64, 0);
        contentkit::AiVars vars;
        vars.variables.push_back(words);
        world.extraFiles.push_back({kActorModelKey, w.Model({{kActorVarsKey, ".ova"}})});
        world.extraFiles.push_back({kActorVarsKey, w.Vars(vars)});
        m_ActorModelWritten = true;
    }
    const uint32_t instanceKey = m_NextKey++;
    world.extraFiles.push_back({instanceKey, w.Instance(kActorModelKey, 0)});
    // Stays at this value when no actions are given, and no kit files are written then.
    uint32_t kitKey = 0xFFFFFFFFu;
    if (!actions.empty())
    {
        kitKey = m_NextKitKey;
        m_NextKitKey += 0x100000u;
        for (auto& f : contentkit::EnemyActionKitFiles(kitKey, actions)) world.extraFiles.push_back(f);
    }
    AddObject(instanceKey, kitKey, at, customBits, false, false);
    actors.push_back(nullptr);
    return actors.size() - 1;
}

// Builds the zone list and the table that maps a zone slot to its place in the list. Without a
// body, slots 2 and 3 map to entries 0 and 1; with one, slot 0 takes entry 0 and they move to 1
// and 2.
void EnemyWorld::AddZones(float hitRadius, uint32_t* setKey, bool body)
{
    const uint32_t descriptorKey = m_NextKey++;
    *setKey = m_NextKey++;
    const contentkit::ZoneEntry actor{0x04, 2, 0, 0, "actor", {0, 0, 1.0f, 0.5f}};
    // hitRadius has no effect on a blade, whose box is fixed.
    const contentkit::ZoneEntry hit = otherBlades
                                          ? contentkit::ZoneEntry{0x04, 1, 0, 0, "blade", {-0.02f, -0.02f, 0.5f, 0.02f, 0.02f, 1.5f}}
                                          : contentkit::ZoneEntry{0x04, 2, 0, 0, "hit", {0, 0, 1.0f, hitRadius}};
    const contentkit::ZoneEntry bodyZone{0x05, 2, 0, 0, "body", {0, 0, 0.5f, 0.5f}};
    contentkit::ZoneDescriptorFile d;
    // 0xFF marks a slot without a zone; slots not set below keep it.
    d.indexTable.fill(0xFF);
    if (body)
    {
        d.indexTable[0] = 0;
        d.zones.push_back(bodyZone);
    }
    d.indexTable[2] = uint8_t(d.zones.size());
    d.zones.push_back(actor);
    d.indexTable[3] = uint8_t(d.zones.size());
    d.zones.push_back(hit);
    contentkit::ZoneSetFile z;
    z.descriptorKey = descriptorKey;
    z.zoneCount = z.ownCount = uint8_t(d.zones.size());
    for (size_t i = 0; i < d.zones.size(); ++i)
    {
        z.indices.push_back(uint8_t(i));
        // One bit for each zone in the list: two zones give mask 3, three give 7.
        z.ownMask = uint16_t(z.ownMask | 1u << i);
    }
    z.ownZones = d.zones;
    world.extraFiles.push_back({descriptorKey, contentkit::WriteZoneDescriptorFile(d, {})});
    world.extraFiles.push_back({*setKey, contentkit::WriteZoneSetFile(z, {})});
}

// With otherBodies set, the zones come from the soldiers' writer and AddZones is not called, so
// hitRadius, otherBlades and otherHitBodies do not shape them.
size_t EnemyWorld::AddOther(const contentkit::EnemyModel& content, uint32_t modelKey, V at, float hitRadius,
                            std::vector<contentkit::EnemyAction> actions)
{
    const uint32_t instanceKey = InstanceFiles(content, modelKey);
    uint32_t kitKey = 0xFFFFFFFFu;
    if (!actions.empty())
    {
        kitKey = m_NextKitKey;
        m_NextKitKey += 0x100000u;
    }
    // emplace leaves an existing entry alone, so the first content for a model key stays the
    // model's; later contents still reach their own instances through InstanceFiles.
    m_OtherModels.emplace(modelKey, content);
    if (!actions.empty())
        for (auto& f : contentkit::EnemyActionKitFiles(kitKey, actions)) world.extraFiles.push_back(f);
    uint32_t zoneSet = 0;
    if (otherBodies)
    {
        const uint32_t descriptor = m_NextKey++;
        zoneSet = m_NextKey++;
        for (auto& f : contentkit::ActorZoneFiles(descriptor, zoneSet, true)) world.extraFiles.push_back(f);
    }
    else
        AddZones(hitRadius, &zoneSet, otherHitBodies);
    const uint32_t material = m_NextKey++, cob = m_NextKey++, set = m_NextKey++;
    // A cube of 0.4 m centred 1 m above the origin, the height at which AddZones centres the actor
    // zone and the hit.
    const float box[6] = {-0.2f, -0.2f, 0.8f, 0.2f, 0.2f, 1.2f};
    for (auto& f : contentkit::BoxCollisionFiles(material, cob, set, box)) world.extraFiles.push_back(f);
    m_Placed.push_back({uint32_t(world.plainObjects.size()), false, true});
    world.plainObjects.push_back(
        contentkit::ActorGao(instanceKey, kitKey, zoneSet, set, {at.x, at.y, at.z}, 0, otherBodies || otherHitBodies));
    others.push_back(nullptr);
    return others.size() - 1;
}

// The longest row sets the width, and shorter rows are filled out with cell 0. The keys are fixed,
// so a world can hold one such grid.
void AddGridFiles(herotest::HeroWorld& world, const std::vector<std::string>& rows, float originX, float originY,
                  float height)
{
    size_t width = 0;
    for (const std::string& r : rows) width = std::max(width, r.size());
    contentkit::GridFile g;
    g.cellDataKey = kGridCellsKey;
    // Rounds up to whole groups: a width of 10 gives (10 + 7) / 8 = 2 groups, 16 cells.
    g.groupsX = g.windowW = int16_t((width + kGroupSize - 1) / kGroupSize);
    g.groupsY = g.windowH = int16_t((rows.size() + kGroupSize - 1) / kGroupSize);
    g.groupSize = kGroupSize;
    g.height = height;
    g.originX = g.windowOriginX = originX;
    g.originY = g.windowOriginY = originY;
    // The row stride is the rounded width, not the drawn one. In the example above, row 1 starts
    // at cell 16; using 10 would shear the map.
    const size_t w = size_t(g.groupsX) * kGroupSize;
    std::vector<uint8_t> cells(w * size_t(g.groupsY) * kGroupSize, 0);
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x) cells[y * w + x] = CellOf(rows[y][x]);
    world.extraFiles.push_back({kGridCellsKey, contentkit::BuildCellData(g, cells)});
    world.extraFiles.push_back({kGridGroupKey, contentkit::GridGroupFile({{kGridKey, ".gri"}})});
    world.extraFiles.push_back({kGridKey, contentkit::WriteGridFile(g)});
}

void LoadGridWith(herotest::HeroWorld& world)
{
    // Hands over the address of the world's grid pointer, to be filled during the load, so the
    // world must not move in memory before then.
    LOA_AddPendingRef(kGridGroupKey, &world.world.pst_AllGrids, GRID_ul_CallbackLoadGroup, 17);
}

void AddLoadedGrid(herotest::HeroWorld& world)
{
    GRID_AddGrids(static_cast<GRID_tdst_AllGrids*>(world.world.pst_AllGrids));
}

void EnemyWorld::Grid(const std::vector<std::string>& rows, float originX, float originY, float height)
{
    AddGridFiles(world, rows, originX, originY, height);
    m_Grid = true;
}

// Needs at least one node, because the link set names the first as its root, and each link's ends
// must be below the number of nodes.
size_t EnemyWorld::Network(const std::vector<V>& nodes, const std::vector<Link>& links)
{
    Net net{m_NextKey++, {}};
    // The nodes are pushed one after another from here, so node n will have index first + n. A
    // link can thus name a node not yet pushed: with first = 3, a link to node 2 uses the key of
    // index 5. Nothing else may be pushed in between.
    const uint32_t first = uint32_t(world.plainObjects.size());
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        const uint32_t table = m_NextKey++;
        std::vector<contentkit::LinkEntry> out;
        for (const Link& l : links)
            if (l.from == i) out.push_back({l.flags, herotest::HeroWorld::PlainKey(first + uint32_t(l.to)), 1, 0});
        world.extraFiles.push_back({table, contentkit::WriteLinkTable({{net.setKey, out}})});
        contentkit::Gao g = contentkit::PlacedGao(kLinks);
        g.name = "Node";
        g.matrix.t[0] = nodes[i].x, g.matrix.t[1] = nodes[i].y, g.matrix.t[2] = nodes[i].z;
        g.ext.linksKey = table;
        net.nodes.push_back(uint32_t(world.plainObjects.size()));
        world.plainObjects.push_back(g);
    }
    world.extraFiles.push_back({net.setKey, contentkit::WriteLinkSet(herotest::HeroWorld::PlainKey(first), 0)});
    m_Networks.push_back(net);
    return m_Networks.size() - 1;
}

// Call once, after all content is added. The order matters: files and word objects first, then the
// pending references, then the load, and only then the pointers and the start-up events.
void EnemyWorld::Load()
{
    contentkit::AiWriter w;
    if (!soldiers.empty())
        for (auto& f : contentkit::EnemyModelFiles(soldierModel, contentkit::kVeshManModelKey, kModelVarsKey, w))
            world.extraFiles.push_back(f);
    // Counts down from 0x100 below the soldier model's key, away from the rising m_NextKey, so the
    // two cannot meet.
    uint32_t otherVars = kModelVarsKey - 0x100u;
    for (const auto& [key, model] : m_OtherModels)
        for (auto& f : contentkit::EnemyModelFiles(model, key, otherVars--, w)) world.extraFiles.push_back(f);
    herotest::HeroWorld::WordObject am = ActorManagerWordObject();
    am.vars = contentkit::EnemyVariables(actorManager);
    // Four slot markers a layout, the fight manager's own object the blocked mark.
    for (int32_t k = 0; k < encounters::fight::kLayouts; ++k)
        for (int32_t i = 0; i < encounters::fight::kMarkers; ++i)
        {
            // Marker() works out the same key to find the object again, so both formulas must
            // change together.
            const uint32_t key = kMarkerKey + uint32_t(k * encounters::fight::kMarkers + i);
            world.markers.push_back({key});
            fightManagerModel.SetKey(encounters::fight::ao_TemplateCopies, i, k, key);
        }
    // The marker keys above and this step change the model itself, so both must come before its
    // variables are copied into the word object below.
    if (fightUpdate) contentkit::RunFightManager(fightManagerModel);
    herotest::HeroWorld::WordObject fm = FightManagerWordObject(0x3d1c0001u, fightManagerModel);
    herotest::HeroWorld::WordObject glob = flowtest::GlobalWordObject();
    if (!leaveOut.count(kGameStateKey))
    {
        // The game state is the universe, the global AI instance, as in the
        // game: its model's variables with the words given, no tracks (the
        // kit world runs no engine call).
        contentkit::FlowModel universe;
        universe.initWords = gameStateWords;
        const contentkit::AiWriter ai;
        world.extraFiles.push_back({kGameStateKey, ai.Instance(kUniverseModelKey, 0)});
        world.extraFiles.push_back({kUniverseModelKey, ai.Model({{kUniverseVarsKey, ".ova"}})});
        world.extraFiles.push_back({kUniverseVarsKey, ai.Vars(contentkit::FlowVariables(universe))});
        world.globalAIKey = kGameStateKey;
    }
    world.withGlobal = !leaveOut.count(kGlobalKey);
    for (auto* o : {&am, &fm, &glob})
        if (!leaveOut.count(o->key)) world.wordObjects.push_back(*o);
    if (m_Grid) LoadGridWith(world);
    // The link sets load before the nodes' tables name them.
    for (Net& net : m_Networks) LOA_AddPendingRef(net.setKey, &net.set, NET_LoadLinkSet, LOA_C_MustExist);
    world.Load();
    if (m_Grid) AddLoadedGrid(world);
    actorManagerObject = world.Other(kActorManagerKey);
    fightManager = world.Other(kFightManagerKey);
    global = world.Other(kGlobalKey);
    gameState = AI_GlobalObject();
    size_t s = 0, a = 0, o = 0;
    // Each kind has its own counter and m_Placed keeps the order of adding, so every pointer lands
    // at the index its Add call returned.
    for (const Placed& p : m_Placed) (p.other ? others[o++] : p.soldier ? soldiers[s++] : actors[a++]) = world.plain.at(p.key);
    // The managers start first, then the named word objects, the soldiers and the others. Kit
    // actors are not in the list and get no start-up events.
    std::vector<OBJ_tdst_GameObject*> started{fightUpdate ? fightManager : nullptr, actorManagerObject};
    for (uint32_t key : startedWordObjects) started.push_back(world.Other(key));
    started.insert(started.end(), soldiers.begin(), soldiers.end());
    started.insert(started.end(), others.begin(), others.end());
    StartUp(started);
}

// Needs Load first. The registration event goes to the soldiers after a whole frame; actors and
// others do not get it.
void EnemyWorld::Start()
{
    Frame();
    for (OBJ_tdst_GameObject* s : soldiers) AI_TriggerEvent(s, contentkit::kSoldierRegistrationEvent);
}

void EnemyWorld::Frame(float seconds)
{
    // As the engine's world call: the animation, the AI pass (the fight
    // manager's update among them, on its track; without it the token's
    // frame end first, as the update runs at AI order 32), the collisions.
    TIM_gf_FrameTime = seconds;
    world.Animate();
    // The clock moves after the animation step, so that step still sees the previous time and the
    // AI pass the new one.
    TIM_gf_Time += seconds;
    world.pad.Update();
    if (fightManager && !fightUpdate) Fight_Manager_fnv_EndUpdateFrame(fightManager);
    // The update, first in the AI pass, would free a token taken here.
    if (tokenHeld && fightUpdate) ADD_FAILURE() << "a held token needs a world without the fight update";
    // Taken after the frame end above, which would otherwise release it, and before the AI pass,
    // so the soldiers find it held in their turn.
    if (fightManager && tokenHeld) Fight_Manager_fnv_TakeToken(fightManager);
    AI_RunWorld(&world.world);
    world.Collide();
}

// Runs the nearest whole number of frames. The half frame taken off absorbs rounding in the sum: 1
// second at 0.25 stops at 0.875, after t = 0, 0.25, 0.5 and 0.75, so 4 frames. The frame time must
// be above 0 or the loop does not end.
void EnemyWorld::Run(float seconds, float frame)
{
    for (float t = 0.0f; t < seconds - frame * 0.5f; t += frame) Frame(frame);
}

enemy::soldier::Vars EnemyWorld::S(size_t i) const
{
    return enemy::soldier::Vars(AI_InstanceOfObject(soldiers.at(i)));
}

enemy::actors::Vars EnemyWorld::Manager() const
{
    return enemy::actors::Vars(AI_InstanceOfObject(actorManagerObject));
}

// Works before Load too, since the key follows from the order of adding; content can name a
// soldier in this way.
uint32_t EnemyWorld::SoldierKey(size_t i) const
{
    return KeyOf(true, i);
}

uint32_t EnemyWorld::ActorKey(size_t i) const
{
    return KeyOf(false, i);
}

uint32_t EnemyWorld::OtherKey(size_t i) const
{
    size_t n = 0;
    for (const Placed& p : m_Placed)
        if (p.other && n++ == i) return herotest::HeroWorld::PlainKey(p.key);
    return 0;
}

// Actors are the records that are neither soldier nor other, so both flags are tested. Gives 0
// when there is no such object.
uint32_t EnemyWorld::KeyOf(bool soldier, size_t i) const
{
    size_t n = 0;
    for (const Placed& p : m_Placed)
        if (p.soldier == soldier && !p.other && n++ == i) return herotest::HeroWorld::PlainKey(p.key);
    return 0;
}

// Valid only after Load, which fills world.plain; NodeKey needs just the Network call.
OBJ_tdst_GameObject* EnemyWorld::Node(size_t network, size_t i) const
{
    return world.plain.at(m_Networks.at(network).nodes.at(i));
}

uint32_t EnemyWorld::NodeKey(size_t network, size_t i) const
{
    return herotest::HeroWorld::PlainKey(m_Networks.at(network).nodes.at(i));
}

encounters::fight::Vars EnemyWorld::Fight() const
{
    return encounters::fight::Vars(AI_InstanceOfObject(fightManager));
}

// Null before Load, which creates the markers. i must be below kMarkers: i = kMarkers in layout 0
// gives the same key as slot 0 of layout 1.
OBJ_tdst_GameObject* EnemyWorld::Marker(int32_t k, int32_t i) const
{
    const uint32_t key = kMarkerKey + uint32_t(k * encounters::fight::kMarkers + i);
    for (const herotest::HeroWorld::Marker& m : world.markers)
        if (m.key == key) return m.object;
    return nullptr;
}

std::vector<OBJ_tdst_GameObject*> EnemyWorld::Listed(int32_t type) const
{
    return ListedBy(actorManagerObject, type);
}
}  // namespace enemytest
