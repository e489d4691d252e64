#pragma once
// A kit world for the encounter managers, over the enemies' world: the
// sector manager (model Sector_Manager on its object 0x080003e2) and
// sectors (model Sector, 0x080003f0: each a placed object whose volume is
// 0.8 m square and 1.8 m tall above its position, its variables its own
// content), all written with the content kit and started by the start-up
// events 5 and 4 as a loaded world starts them (the manager with the other
// managers, before the placed objects); groups
// (model Actor_Group) and their members (the kit's flying creatures). The hero
// registers itself with the manager through its own start. With the
// registry set, the interactive-object registry and the rewind manager join
// it, and mechanisms (levers, doors, followers, plates, triggers, handles,
// gates: models of src/scripts/encounters/objects) stand in it as placed
// objects; a kit actor hangs from a trigger or drags a handle as the hero's
// model does it, by becoming its father's child or its child's father. The
// hero has an actor zone 2 as the kit actors do. Spawners (model Spawner)
// whose templates are placed flying creatures (the soldier model the
// spawners know) and whose spots are way points (nodes of a network), and
// visions (model VeshVision) stand in it too.

#include <cstdint>
#include <vector>

#include "EnemyWorld.h"
#include "ai/AIstruct.h"
#include "contentkit/EnemyWriter.h"
#include "scripts/encounters/groups/ActorGroupVars.h"
#include "scripts/encounters/sectors/SectorManagerVars.h"
#include "scripts/encounters/sectors/SectorModelVars.h"
#include "scripts/encounters/spawners/SpawnerVars.h"
#include "scripts/encounters/vision/VeshVisionVars.h"

namespace encountertest
{
using V = MATH_tdst_Vector;

constexpr uint32_t kSectorManagerKey = 0x080003e2u, kSectorModelKey = 0x080003f0u, kGroupModelKey = 0x6c00016du,
                   kSpawnerModelKey = enemytest::kSpawnerModelKey, kVisionModelKey = 0x3d1c0021u, kIoManagerKey = 0xb60024a9u;

class EncounterWorld
{
public:
    EncounterWorld();
    ~EncounterWorld();
    EncounterWorld(const EncounterWorld&) = delete;
    EncounterWorld& operator=(const EncounterWorld&) = delete;
    // ------------------------------------------------ content, before Load
    contentkit::EnemyModel sectorManager = contentkit::SectorManagerModel();
    /// A sector at the position, its variables the content; answers its index.
    size_t AddSector(const contentkit::EnemyModel& content, V at);
    /// An encounter group at the position (model Actor_Group), its variables
    /// the content; answers its index.
    size_t AddGroup(const contentkit::EnemyModel& content, V at);
    /// A flying creature (the kit's bird content) at the position, the kind
    /// of member a group takes; answers its index.
    size_t AddBird(V at);
    /// A flying creature of the content (the kit's bird content changed).
    size_t AddBird(V at, const contentkit::EnemyModel& content);
    /// A swing pole (model SwingPole, its kit content) at the position;
    /// answers its index in e.others.
    size_t AddPole(V at);
    /// A breakable (model IO_Breakable) of the content at the position;
    /// answers its index in e.others.
    size_t AddBreakable(const contentkit::EnemyModel& content, V at);
    /// A movable box (model IO_Box) of the content at the position; answers
    /// its index in e.others.
    size_t AddBox(const contentkit::EnemyModel& content, V at);
    /// A trap (model IO_Traps) of the content at the position: zone 2 an
    /// actor zone, zone 3 (its hit zone) a sphere of the radius a metre
    /// above its origin, animated by the actions when there are any;
    /// answers its index in e.others. The hero then carries zone 2 tagged
    /// 0x43, as his content gives it.
    size_t AddTrap(const contentkit::EnemyModel& content, V at, float hitRadius = 0.5f,
                   std::vector<contentkit::EnemyAction> actions = {});
    /// A collapsing floor (model IO_CollapsingFloor) of the content whose
    /// groups are slabs at the positions (each a word object whose box
    /// reaches from 0.5 below its position to 1 m above it, 1 m square: the
    /// hero at a slab's place stands on it, inside its volume enlarged by
    /// 1.03 even while it shakes); answers its index in
    /// e.others. Ground lies 3 m below the hero's floor for x below 3 (the
    /// slabs' rays find it there; beyond is a pit).
    size_t AddFloor(contentkit::EnemyModel content, const std::vector<std::vector<V>>& groups);
    OBJ_tdst_GameObject* SlabOf(size_t group, size_t j) const { return e.world.Other(m_Slabs.at(group).at(j)); }
    /// While set, Load adds the interactive-object registry and the rewind
    /// manager (ObjectsWorld's) and the pad-pulse manager (0x320031fa).
    bool objectManagers = false;
    /// The registry (IO_Manager) and the rewind manager join the world.
    bool registry = false;
    /// A mechanism of the model at the position, its variables the content;
    /// answers its index.
    size_t AddMechanism(const contentkit::EnemyModel& content, uint32_t modelKey, V at);
    /// Mechanisms added while set keep their initial matrix (identity
    /// 0x10000, as content gives objects that move): a checkpoint restart
    /// (Reload) puts them back where they were loaded.
    bool initialPlacement = false;
    /// A spawner (model Spawner) at the position, its variables the content;
    /// answers its index.
    size_t AddSpawner(const contentkit::EnemyModel& content, V at);
    /// A vision (model VeshVision) at the position; answers its index.
    size_t AddVision(const contentkit::EnemyModel& content, V at);
    /// Way points at the positions (the nodes of a network without links);
    /// answers the index of the first.
    size_t AddSpots(const std::vector<V>& at);
    OBJ_tdst_GameObject* Spot(size_t i) const;
    uint32_t SpotKey(size_t i) const;
    /// An object at the position whose event-track list holds one waiting
    /// track of each of the durations (seconds), each held at its end;
    /// answers its content key.
    uint32_t AddTrackObject(V at, const std::vector<float>& seconds);
    /// Combat posts (the functions and variables of model Combat_Post, each
    /// under a kit model key of its own) of the contents at the positions,
    /// outside any network; answers the keys.
    std::vector<uint32_t> AddPosts(const std::vector<contentkit::EnemyModel>& contents, const std::vector<V>& at);
    /// The five effect objects a kind-2 power reservoir duplicates (plain
    /// word objects of their content keys), placed 50 m off.
    void AddReservoirEffects();
    /// The interactive-object registry (0xb60024a9) and the rewind manager
    /// are written with the world (as with registry).
    bool ioManager = false;
    /// Writes and loads the world, starts the managers and the sectors and
    /// runs the first frame.
    void Load();

    // ------------------------------------------------ running
    /// One frame; the engine clock's microsecond counters move with it, so
    /// that delayed messages come due (put back when the world goes).
    void Frame(float seconds = herotest::kFrame);
    /// Frames for the seconds.
    void Run(float seconds);
    /// Puts the hero at the position relative to the placed objects: the kit
    /// hero keeps his place on his floor (a frame puts back a hero moved by
    /// hand), so the placed objects (sectors, groups, kit actors, birds) move
    /// by the opposite step. Tests read only positions relative to the hero.
    void PutHero(V at);
    /// The checkpoint restart of one placed object, as the engine restarts a
    /// world after a checkpoint: the factory records go back to their stored
    /// copies, the object to its loaded state (variables, tracks, box,
    /// action), then its start-up events 5 and 4, and a frame.
    void Reload(OBJ_tdst_GameObject* object);
    /// Takes every message waiting in the object's box, oldest first.
    static std::vector<AI_tdst_Message> Take(OBJ_tdst_GameObject* object);

    OBJ_tdst_GameObject* Hero() const { return e.world.hero; }
    OBJ_tdst_GameObject* Sector(size_t i) const { return e.others.at(m_Sectors.at(i)); }
    uint32_t SectorKey(size_t i) const { return e.OtherKey(m_Sectors.at(i)); }
    encounters::sectors::Vars S(size_t i) const;
    OBJ_tdst_GameObject* Group(size_t i) const { return e.others.at(m_Groups.at(i)); }
    uint32_t GroupKey(size_t i) const { return e.OtherKey(m_Groups.at(i)); }
    OBJ_tdst_GameObject* Bird(size_t i) const { return e.others.at(m_Birds.at(i)); }
    encounters::groups::Vars G(size_t i) const;
    uint32_t BirdKey(size_t i) const { return e.OtherKey(m_Birds.at(i)); }
    OBJ_tdst_GameObject* Spawner(size_t i) const { return e.others.at(m_Spawners.at(i)); }
    encounters::spawners::Vars Sp(size_t i) const;
    OBJ_tdst_GameObject* Vision(size_t i) const { return e.others.at(m_Visions.at(i)); }
    uint32_t VisionKey(size_t i) const { return e.OtherKey(m_Visions.at(i)); }
    encounters::vision::Vars Vi(size_t i) const;
    OBJ_tdst_GameObject* IoManager() const;
    /// The key of the function in the object's track slot (0 for none).
    static uint32_t SlotKey(OBJ_tdst_GameObject* object, int slot);
    encounters::sectormanager::Vars M() const;
    OBJ_tdst_GameObject* Mechanism(size_t i) const { return e.others.at(m_Mechanisms.at(i)); }
    uint32_t MechanismKey(size_t i) const { return e.OtherKey(m_Mechanisms.at(i)); }
    /// The child hangs from the father (null: it lets go).
    static void Hang(OBJ_tdst_GameObject* child, OBJ_tdst_GameObject* father);
    /// Registry listeners: the objects are told the registry's notices.
    void Listen(OBJ_tdst_GameObject* listener) const;
    /// The manager's listed sectors in list order.
    std::vector<OBJ_tdst_GameObject*> Listed() const;

    enemytest::EnemyWorld e;
    OBJ_tdst_GameObject* manager = nullptr;
    /// With objectManagers or registry: the registry; with objectManagers
    /// the pulse manager too.
    OBJ_tdst_GameObject* io = nullptr;
    OBJ_tdst_GameObject* pulse = nullptr;

private:
    std::vector<size_t> m_Sectors, m_Groups, m_Birds, m_Mechanisms, m_Spawners, m_Visions;
    std::vector<std::pair<size_t, size_t>> m_Spots;  ///< network, node
    std::vector<std::vector<uint32_t>> m_Slabs;
    /// Slab keys stand clear of the mechanisms' kit model keys (0x3d6c0001 on).
    uint32_t m_NextSlabKey = 0x3d6c0d00u;
    uint32_t m_NextTrackObjectKey = 0x3d6c0800u;
    uint32_t m_NextPostKey = 0x3d6c0a00u;
    /// The tag of the hero's zone 2 (a trap's victims carry 0x43).
    uint8_t m_HeroZoneTag = 0;
    V m_HeroAt{0, 0, 0};
    uint64_t m_FrameUs, m_TimeUs;
};
}  // namespace encountertest
