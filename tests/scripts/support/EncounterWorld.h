#pragma once
// A kit world for the encounter managers, over the enemies' world: the
// sector manager (model Sector_Manager on its object 0x080003e2) and
// sectors (model Sector, 0x080003f0: each a placed object whose volume is
// 0.8 m square and 1.8 m tall above its position, its variables its own
// content), all written with the content kit and started by the start-up
// events 5 and 4 as a loaded world starts them (the manager with the other
// managers, before the placed objects); groups
// (model Actor_Group) and their members (the kit's flying creatures);
// spawners (model Spawner) whose templates are placed flying creatures (the
// soldier model the spawners know) and whose spots are way points (nodes of
// a network), visions (model VeshVision) and, on request, the
// interactive-object registry whose listeners the notices reach. The hero
// registers itself with the manager through its own start.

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
                   kSpawnerModelKey = 0x3d1c0020u, kVisionModelKey = 0x3d1c0021u, kIoManagerKey = 0xb60024a9u;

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
    /// The interactive-object registry (0xb60024a9) is written with the world.
    bool ioManager = false;
    /// Writes and loads the world, starts the managers and the sectors and
    /// runs the first frame.
    void Load();

    // ------------------------------------------------ running
    /// One frame; the engine clock (delayed messages) moves on with it.
    void Frame(float seconds = herotest::kFrame);
    /// Frames for the seconds.
    void Run(float seconds);
    /// Puts the hero at the position relative to the placed objects: the kit
    /// hero keeps his place on his floor (a frame puts back a hero moved by
    /// hand), so the placed objects (sectors, groups, kit actors, birds) move
    /// by the opposite step. Tests read only positions relative to the hero.
    void PutHero(V at);
    /// Takes every message waiting in the object's box, oldest first.
    static std::vector<AI_tdst_Message> Take(OBJ_tdst_GameObject* object);

    OBJ_tdst_GameObject* Hero() const { return e.world.hero; }
    OBJ_tdst_GameObject* Sector(size_t i) const { return e.others.at(m_Sectors.at(i)); }
    uint32_t SectorKey(size_t i) const { return e.OtherKey(m_Sectors.at(i)); }
    encounters::sectors::Vars S(size_t i) const;
    OBJ_tdst_GameObject* Group(size_t i) const { return e.others.at(m_Groups.at(i)); }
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
    /// The manager's listed sectors in list order.
    std::vector<OBJ_tdst_GameObject*> Listed() const;

    enemytest::EnemyWorld e;
    OBJ_tdst_GameObject* manager = nullptr;

private:
    std::vector<size_t> m_Sectors, m_Groups, m_Birds, m_Spawners, m_Visions;
    std::vector<std::pair<size_t, size_t>> m_Spots;  ///< network, node
    V m_HeroAt{0, 0, 0};
    uint64_t m_TimeUs = 0;
};
}  // namespace encountertest
