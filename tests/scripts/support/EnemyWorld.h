#pragma once
// A kit world for the enemy scripts, over the hero's world: soldiers (model
// VeshMan, each with the content it is given as its own variables over the
// model's), kit actors (plain AI objects of a box of collision and the actor
// zone), the actor manager (model Actor_Manager, started by the start-up
// events 5 and 4 as a loaded world starts it) and the neighbours the
// soldiers read as plain word objects (the fight manager, the Global), the
// game state as the game has it (the universe, loaded first as the global
// AI instance), the fight manager with its layout variables and four slot
// markers a layout, a navigation grid drawn as text and navigation networks
// of node objects and their links, all written with the content kit and
// read back through the object and link readers. Start() runs the soldiers'
// first frame (their start) and then their registration, as content starts
// it. Frames run the fight manager as a level runs it (or, in a world that
// clears fightUpdate, only its decision token's cycle); the world's AI pass at a
// fixed frame time and the collision steps. The hero (0xcc000431) stands
// active on a floor at the origin, main actor 0, listed by the actor
// manager as the player's.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "HeroWorld.h"
#include "contentkit/EnemyWriter.h"
#include "scripts/encounters/managers/FightManagerVars.h"
#include "scripts/enemies/actors/ActorManagerVars.h"
#include "scripts/enemies/soldier/VeshManVars.h"

namespace kootest
{
class TempDir;
}

namespace enemytest
{
using V = MATH_tdst_Vector;

/// The engine's log written into a folder of its own for the object's life;
/// Text() ends it and answers what it holds.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    std::string Text();
    /// Lines holding the text.
    size_t Count(const std::string& text);

private:
    std::unique_ptr<kootest::TempDir> m_Dir;
    std::string m_Text;
    bool m_Open = true;
};

constexpr uint32_t kFightManagerKey = 0x08002717u, kActorManagerKey = 0x080003b6u, kGlobalKey = 0x4e000254u,
                   kGameStateKey = 0xcc00008eu, kHeroKey = 0xcc000431u;
/// For worlds of the hero and the cameras: the actor manager of its model as
/// a word object of the world (before Load), its start-up events 5 and 4 as
/// a loaded world sends them (after Load, before the first frame), and the
/// objects of its active row of a type.
herotest::HeroWorld::WordObject ActorManagerWordObject(uint32_t modelKey = contentkit::kActorManagerModelKey);
void StartActorManager(OBJ_tdst_GameObject* manager);
/// For the same worlds: the fight manager (0x08002717) with the variables of
/// its model, as a word object of the world (before Load).
herotest::HeroWorld::WordObject FightManagerWordObject(uint32_t modelKey = 0x3d1c0001u,
                                                       const contentkit::EnemyModel& content = contentkit::FightManagerModel());
std::vector<OBJ_tdst_GameObject*> ListedBy(OBJ_tdst_GameObject* manager, int32_t type);
/// The grid files of a world (see EnemyWorld::Grid); LoadGridWith before the
/// world's Load asks for the grid, AddLoadedGrid after it puts it in use.
void AddGridFiles(herotest::HeroWorld& world, const std::vector<std::string>& rows, float originX, float originY,
                  float height = 0.0f);
void LoadGridWith(herotest::HeroWorld& world);
void AddLoadedGrid(herotest::HeroWorld& world);

/// {key, bytes} of a skeleton group of plain bones at the world's origin:
/// the group under its key, bone n under groupKey + 1 + n.
std::vector<std::pair<uint32_t, std::string>> PlainSkeletonFiles(uint32_t groupKey, int32_t bones);

/// The model of the kit actors (plain words).
constexpr uint32_t kActorModelKey = 0x3d1b0001u;
/// The kit's key of the spawner model (model Spawner).
constexpr uint32_t kSpawnerModelKey = 0x3d1c0020u;
/// The actions of a soldier's kit by default: the fixed ones it requests,
/// their second-set numbers and the set switches, looping; the reactions of
/// falls, downs and deaths, which end (the fall itself and lying down loop).
std::vector<contentkit::EnemyAction> SoldierActions();

class EnemyWorld
{
public:
    EnemyWorld();
    ~EnemyWorld();

    // ------------------------------------------------ content, before Load
    /// The soldier model's own content (the model file's variables).
    contentkit::EnemyModel soldierModel = contentkit::SoldierModel();
    contentkit::EnemyModel actorManager = contentkit::ActorManagerModel();
    contentkit::EnemyModel fightManagerModel = contentkit::FightManagerModel();
    /// A soldier at the position whose variables hold the content (over the
    /// model's); answers its index. With a body it stands on the hero's
    /// floor (10 m square about the origin) once it has its weight (gravity,
    /// which the end of a cinematic gives it) and nowhere else.
    size_t AddSoldier(const contentkit::EnemyModel& content, V at,
                      std::vector<contentkit::EnemyAction> actions = SoldierActions());
    /// Soldier i (already added) animated with a skeleton of the bone count:
    /// plain bones at the world's origin, grouped as a skeleton's bones are,
    /// attached with the world's load (as the engine attaches one, before
    /// the soldier's start looks for its head bone).
    void GiveSkeleton(size_t soldier, int32_t bones);
    /// The same for other object i (already added; animated by its kit).
    void GiveOtherSkeleton(size_t other, int32_t bones);
    /// A kit actor at the position (1.8 m tall box of collision, the actor
    /// zone, the custom byte), animated with a kit of the actions when some
    /// are given; answers its index.
    size_t AddActor(V at, uint8_t customBits = 1, const std::vector<contentkit::EnemyAction>& actions = {});
    /// An object of another enemy model (a bird, a projectile, ...) at the
    /// position, its variables the content over the model's (the model's
    /// own files are written from the first content given for its key):
    /// zone 2 the actor zone, zone 3 a hit sphere of the radius at its
    /// middle; animated with the actions when there are any. Answers its
    /// index in others.
    size_t AddOther(const contentkit::EnemyModel& content, uint32_t modelKey, V at, float hitRadius = 0.5f,
                    std::vector<contentkit::EnemyAction> actions = {});
    /// A spawner (model Spawner, kSpawnerModelKey) at the position, its
    /// variables the content; answers its index in others.
    size_t AddSpawner(const contentkit::EnemyModel& content, V at) { return AddOther(content, kSpawnerModelKey, at); }
    /// The grid under the world: one character a cell of 1 m ('.' 0, '#' 32,
    /// 'x' 0x18, 'o' 16, '2' and '4' the crossing sides 0x02 and 0x04), the
    /// first row at y = originY, a row's first cell at x = originX; the grid
    /// lies at the height.
    void Grid(const std::vector<std::string>& rows, float originX, float originY, float height = 0.0f);
    /// A navigation network of nodes (objects at the positions, node 0 its
    /// root) and links {from, to, flags}, each node's links in the order
    /// given; answers its index.
    struct Link
    {
        size_t from, to;
        uint16_t flags;
    };
    size_t Network(const std::vector<V>& nodes, const std::vector<Link>& links);
    /// Soldiers added while set move by their body zone (those added while
    /// clear have none and stay where they are put).
    bool soldierBodies = true;
    /// While set, another enemy takes the fight manager's decision token at
    /// the start of every frame (none of the soldiers asks for a path then).
    /// The fight update frees the token at its frame end, before the others'
    /// turns: a world that holds it runs without the update (fightUpdate).
    bool tokenHeld = false;
    /// Other objects added while set have the soldiers' zones and body (and
    /// stand on the floor) instead of the actor zone and the hit sphere.
    bool otherBodies = false;
    /// Other objects added while set keep the actor zone and the hit sphere
    /// and have a body as well (zone 0, the sphere resting on their feet):
    /// they move by their zones and keep an overlap list, which their rays
    /// of types 1 to 5 cast through.
    bool otherHitBodies = false;
    /// Kit actors added while set carry this tag on their actor zone (64:
    /// a breakable).
    uint8_t actorZoneTag = 0;
    /// Kit actors and other objects added while set have these game-material
    /// flags on their collision box (512: a small object a box can pinch).
    uint32_t actorMaterialFlags = 0;
    /// Other objects added while set have as zone 3 a blade (a thin box from
    /// 0.5 to 1.5 m above their origin, whose corners a weapon sweep takes
    /// as its segment) instead of the hit sphere.
    bool otherBlades = false;
    /// While set (before Load), the fight manager runs as a level runs it:
    /// its start-up on events 5 and 4 with the other managers, and its
    /// update on its track in the AI pass. Cleared, it is not started and
    /// only its decision token's eight-frame cycle turns, before the AI pass.
    bool fightUpdate = true;
    /// Neighbours left out of the world (the managers, the Global, the game state).
    std::set<uint32_t> leaveOut;
    /// Word objects (by key) that Load starts with the managers, before the
    /// soldiers and the other objects.
    std::vector<uint32_t> startedWordObjects;
    /// The game state's (the universe's) initial words by byte offset.
    std::map<uint32_t, uint32_t> gameStateWords;
    /// Writes, loads and starts the managers (events 5 and 4).
    void Load();

    // ------------------------------------------------ running
    /// The soldiers' first frame, then their registration.
    void Start();
    /// One frame: the animation step, the AI pass, the collision steps.
    void Frame(float seconds = herotest::kFrame);
    /// Frames for the seconds (at the frame time).
    void Run(float seconds, float frame = herotest::kFrame);

    OBJ_tdst_GameObject* Soldier(size_t i) const { return soldiers.at(i); }
    enemy::soldier::Vars S(size_t i) const;
    enemy::actors::Vars Manager() const;
    /// The content keys of soldier and actor i (for references in content).
    uint32_t SoldierKey(size_t i) const;
    uint32_t ActorKey(size_t i) const;
    /// The content key of other object i (placed before Load, in AddOther's order).
    uint32_t OtherKey(size_t i) const;
    /// Node i of a network, and its content key.
    OBJ_tdst_GameObject* Node(size_t network, size_t i) const;
    uint32_t NodeKey(size_t network, size_t i) const;
    /// The content key of a network's link set.
    uint32_t NetworkKey(size_t network) const { return m_Networks.at(network).setKey; }
    /// The fight manager's layout variables; the marker of slot i of layout k.
    encounters::fight::Vars Fight() const;
    OBJ_tdst_GameObject* Marker(int32_t k, int32_t i) const;
    /// Objects of the manager's active row of the type, in slot order.
    std::vector<OBJ_tdst_GameObject*> Listed(int32_t type) const;

    herotest::HeroWorld world;
    std::vector<OBJ_tdst_GameObject*> soldiers, actors, others;
    OBJ_tdst_GameObject* actorManagerObject = nullptr;
    OBJ_tdst_GameObject* fightManager = nullptr;
    OBJ_tdst_GameObject* global = nullptr;
    OBJ_tdst_GameObject* gameState = nullptr;

private:
    struct Placed
    {
        uint32_t key;  ///< plain-object index
        bool soldier;
        bool other = false;
    };
    void GiveSkeletonTo(size_t index, bool other, int32_t bones);
    std::map<uint32_t, contentkit::EnemyModel> m_OtherModels;
    struct Net
    {
        uint32_t setKey;
        std::vector<uint32_t> nodes;  ///< plain-object indices
        void* set = nullptr;          ///< the loaded link set
    };
    std::vector<Net> m_Networks;
    uint32_t KeyOf(bool soldier, size_t i) const;
    void AddObject(uint32_t instanceKey, uint32_t kitKey, V at, uint8_t customBits, bool soldier, bool body);
    uint32_t m_NextKitKey = 0x3e000000u;
    void AddZones(float hitRadius, uint32_t* setKey, bool body = false);
    /// The instance's variables (the content's, without tracks and event
    /// procedures) and the instance of the model; answers the instance key.
    uint32_t InstanceFiles(const contentkit::EnemyModel& content, uint32_t modelKey);
    std::vector<Placed> m_Placed;
    uint32_t m_NextKey = 0x3d180000u;
    bool m_Grid = false;
    bool m_ActorModelWritten = false;
};
}  // namespace enemytest
