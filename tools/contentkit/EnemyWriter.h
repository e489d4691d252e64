#pragma once
// The enemy models' content: the variables files of the soldier (VeshMan)
// and of the actor manager laid out by their layouts (each variable on its
// offset with its type, AI arrays with their dimension words, fillers
// between), their model files naming the models' registered functions,
// procedures of content (a designer's trigger that sets variables), and a
// soldier's object with its action kit, zones and collision box.
//
// Object references in initial words hold content keys (1 and 2 name the
// main actors); the AI loader turns them into references.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "contentkit/AiWriter.h"
#include "contentkit/CollisionWriter.h"
#include "contentkit/TrackListWriter.h"
#include "contentkit/WorldWriter.h"
#include "scripts/enemies/EnemyVars.h"

namespace contentkit
{
enum class EnemyLayout
{
    Soldier,
    ActorManager,
    FightManager,
    Projectile,
    Companion,
    Bird,
    SplitCopy,
    Griffin,
    GriffinStation,
    BossCopy,
    CombatManager,
    Villain,
    Flock,
    Bat,
    Swarm,
    Columns,
    Komodo,
    Opener,
    IoManager,
    VcrManager,
    Relay,
    Convoy,
    Flyer,
    Menus,
    Plain,  ///< no variables of its own (one unused word)
    SectorManager,
    Sector,
    ActorGroup,
    // Traps, swing poles, boxes, breakables and collapsing floors (TrapWriter.h).
    SwingPole,
    Breakable,
    Trap,
    CollapsingFloor,
    Box,
    // The lever-driven and hanging mechanisms.
    RotatingLever,
    Door,
    RotatingFollower,
    PressurePlate,
    HangTrigger,
    TrapezeTrigger,
    PullHandle,
    CompanionLever,
    TeleportGate,
    Spawner,
    Vision,
    // Reservoirs, gates, barriers, event-track triggers, damage zones, three-hit breakables (ReservoirWriter.h).
    PowerReservoir,
    InputGate,
    BreakableBarrier,
    EventTrackTrigger,
    DamageZone,
    ThreeHitBreakable,
    ScreenFlash,
    FrameCounters,
    PingPongMover,
    SoldierWatch,
    WeaponGrant,
    BurstFlash,
    ShockRings,
    // Movers (ReservoirWriter.h).
    Mover,
    EventSequence,
    CombatPost,
    // Launchers and the view pool (LauncherWriter.h).
    VolleyLauncher,
    ActorLauncher,
    ViewPool,
    // The small interactive models (SmallObjectsWriter.h).
    ProximityGlow,
    CurvePreview,
    TiltingPost,
    MotionSound,
    GlowFade,
    PoseFollower,
    MessageRelay,
    HoverFollower,
    ChanceSet,
    PairedAnimator,
    WorldPortal,
    MovieTrigger,
    // Particle bursts, effect cycles, rail riders, rising platforms (BurstRailWriter.h).
    ParticleBurst,
    EffectCycle,
    RailRider,
    RisingPlatform,
};

/// One assignment of a procedure of content: the int (0x21) or float (0x22)
/// variable at the offset takes the word, or with a function id the value
/// that AI function answers (called without arguments).
struct EnemyAssign
{
    uint32_t offset;
    uint16_t type;
    uint32_t word;
    int16_t function = 0;
};
/// A procedure of content (interpreted nodes) under its function key.
struct EnemyProcedure
{
    uint32_t key;
    std::vector<EnemyAssign> assigns;
};

struct EnemyModel
{
    EnemyLayout layout = EnemyLayout::Soldier;
    /// Initial words by byte offset (the rest are 0; AI arrays get their
    /// dimension words).
    std::map<uint32_t, uint32_t> initWords;
    uint32_t initTracks[5] = {0, 0, 0, 0, 0};
    /// Function key per event number (0: none).
    std::vector<uint32_t> eventProcs;
    /// The model's compiled functions (their files carry no nodes).
    std::vector<uint32_t> functionKeys;
    std::vector<EnemyProcedure> procedures;
    /// Variables moved by this many bytes, for bad models.
    std::map<std::string, int32_t> moved;

    // Initial values by variable.
    void Set(enemy::Var<enemy::VarType::I32> v, int32_t x);
    void Set(enemy::Var<enemy::VarType::F32> v, float x);
    void Set(enemy::Var<enemy::VarType::Vec> v, Vec3 x);
    /// An object reference: the content key of the object (1, 2 the main actors).
    void SetKey(enemy::Var<enemy::VarType::Obj> v, uint32_t key);
    /// A link set reference: the content key of the link set.
    void SetKey(enemy::Var<enemy::VarType::Net> v, uint32_t key);
    void Set(enemy::Arr<enemy::VarType::I32> a, int32_t i, int32_t x);
    void Set(enemy::Arr<enemy::VarType::F32> a, int32_t i, float x);
    void SetKey(enemy::Arr<enemy::VarType::Obj> a, int32_t i, uint32_t key);
    void Set(enemy::Grid<enemy::VarType::I32> g, int32_t i, int32_t j, int32_t x);
    void Set(enemy::Grid<enemy::VarType::F32> g, int32_t i, int32_t j, float x);
    void SetKey(enemy::Grid<enemy::VarType::Obj> g, int32_t i, int32_t j, uint32_t key);
    void Set(enemy::Words<enemy::VarType::I32> w, int32_t i, int32_t x);
    void SetKey(enemy::Words<enemy::VarType::Obj> w, int32_t i, uint32_t key);
    /// A procedure of content bound to the event number.
    void OnEvent(int32_t event, uint32_t key, std::vector<EnemyAssign> assigns);
};

/// Assignments of a procedure of content.
EnemyAssign Assign(enemy::Var<enemy::VarType::I32> v, int32_t x);
EnemyAssign Assign(enemy::Var<enemy::VarType::F32> v, float x);
/// A vector's three floats.
std::vector<EnemyAssign> Assign(enemy::Var<enemy::VarType::Vec> v, Vec3 x);
/// The float variable takes the AI time of the procedure's run.
EnemyAssign AssignAiTime(enemy::Var<enemy::VarType::F32> v);

/// The soldier's model key, the actor manager's object key and the model key
/// the kit gives the actor manager.
inline constexpr uint32_t kVeshManModelKey = 0x320007afu, kActorManagerKey = 0x080003b6u,
                          kActorManagerModelKey = 0x3d0f0001u;
/// The event whose procedure is the soldier's registration (content starts
/// it once the soldier has run its start).
inline constexpr int32_t kSoldierRegistrationEvent = 9;

/// The soldier: the per-frame track on slot 0, its start on slot 1, its
/// registration on event kSoldierRegistrationEvent, every registered
/// function of the model; content of an ordinary soldier (100 life points,
/// no idles, three attacks 140 to 142 reaching 2, 2.5 and 3 m, an
/// animation ratio of at most 1.5, the guard base 50).
EnemyModel SoldierModel();
/// The actor manager: its initialisation on event 5, its start-up on event
/// 4, its six functions, no factory record (i_FactoryKey -1).
EnemyModel ActorManagerModel();
/// The fight manager's layout variables: four slots a ring of radius 2.0
/// and depth 2.0, the ring still, no markers; its own object (the blocked
/// mark) is its content key, kFightManagerKey.
EnemyModel FightManagerModel();
/// The fight manager's start-up and update as a level runs them: its
/// initialisation on event 5 and its removal's registration on event 4,
/// its message pump on slot 1, its layouts' start-up on slot 2, which then
/// runs the fight update there every frame; every function of the model.
void RunFightManager(EnemyModel& m);
/// The sector manager: its initialisation on event 5, its boot on event 4
/// (which registers its removal), its start on slot 1, the sector test enabled.
EnemyModel SectorManagerModel();
/// A sector: its setup on event 5, its start-up on event 4 (which
/// registers its removal), the registration sync on slot 2; no owner key, no id (-1 both).
EnemyModel SectorModel();
/// An encounter group: its boot on event 4 (which registers its removal),
/// its message box opened on event 5, its message pump on slot 0; ten
/// members, one recruited at a time.
EnemyModel ActorGroupModel();
/// A spawner: its start-up counts on event 5, its start on event 4 (which
/// restores its state, registers its removal and opens its message pump);
/// no factory record (k_SpawnerKey -1), one alive at a time, no notices
/// (-1 both).
EnemyModel SpawnerModel();
/// A vision save point: its initialisation on event 5, its start on event 4;
/// no factory record (k_OwnerKey -1), no notices (-1 both), progress from spawners.
EnemyModel VisionModel();
inline constexpr uint32_t kFightManagerKey = 0x08002717u;

/// The lever-driven and hanging mechanisms, each with its registered
/// functions: the set-up on event 5 and the start or registration on event
/// 4 (as a loaded world starts placed objects), the message track on slot 0
/// where the model keeps one there from the start; owner keys -1.
/// A rotating lever: type 0, upper limit 90 degrees (content), messages to
/// its targets, followers by fraction, no key (-1 both).
EnemyModel RotatingLeverModel();
/// A door: a translation of 2.2 m up (world offset), opening and closing in
/// 1 s, open 2 s, no grid, no key.
EnemyModel DoorModel();
/// A rotating follower: ratio 1, no limits.
EnemyModel RotatingFollowerModel();
/// A pressure plate: its set-up on slot 2 (which hands the slot to its main
/// track), active, sinking in 0.5 s, no keys.
EnemyModel PressurePlateModel();
/// A hang trigger: its set-up on slot 2, no targets, no key.
EnemyModel HangTriggerModel();
/// A trapeze trigger: its start on slot 0, a drop of 0.3 m, one use, no targets.
EnemyModel TrapezeTriggerModel();
/// A pull handle: a full pull of 1 m, returning in 1 s, no key.
EnemyModel PullHandleModel();
/// A companion-worked object: its registration on slot 1, its removal on event 6, key -1.
EnemyModel CompanionLeverModel();
/// A teleport gate: no passengers, no key.
EnemyModel TeleportGateModel();
/// The kit's model keys of the mechanisms (the door's and the handle's are
/// the models' own: other models recognise them).
inline constexpr uint32_t kRotatingLeverModelKey = 0x3d6c0001u, kDoorModelKey = 0x080013dcu,
                          kRotatingFollowerModelKey = 0x3d6c0003u, kPressurePlateModelKey = 0x3d6c0004u,
                          kHangTriggerModelKey = 0x3d6c0005u, kTrapezeTriggerModelKey = 0x3d6c0006u,
                          kPullHandleModelKey = 0x08001415u, kCompanionLeverModelKey = 0x3d6c0008u,
                          kTeleportGateModelKey = 0x3d6c0009u;

/// The projectile: its initialisation on event 5, its start on event 4,
/// every registered function of the model; no content (no bones, no
/// trails, no sounds, no spread, 10 damage, a range of 100).
EnemyModel ProjectileModel();
inline constexpr uint32_t kProjectileModelKey = 0x32000f85u;
/// The flying creature (VeshBird): its per-frame track on slot 0, its
/// set-up on event 5, its registration on event 4, every registered
/// function of the model; content of an ordinary bird (attack speeds 2 to
/// 8 braking within 4 m, path speeds from 2, 3 s on the ground, 10 damage,
/// no perch side, not managed).
EnemyModel BirdModel();
inline constexpr uint32_t kBirdModelKey = 0x33000908u;
/// The split copy (its model key the kit's): its initialisation on event
/// 5, every registered function of the model; no desintegration, no steps.
EnemyModel SplitCopyModel();
inline constexpr uint32_t kSplitCopyModelKey = 0x3c5a0001u;
/// The griffin (its model key the kit's): its initialisation on event 5,
/// its weapons on slot 0, every registered function of the model; its rest
/// place at the origin looking along +y. Its station: the station's
/// function on event 4.
EnemyModel GriffinModel();
EnemyModel GriffinStationModel();
inline constexpr uint32_t kGriffinModelKey = 0x3c5a0002u, kGriffinStationModelKey = 0x3c5a0003u;
/// The companion (Talwe, model 0x3300068e): her per-frame function on
/// slot 0, her initialisation on event 5, her registration on event 4, her
/// deactivation on event 8 (her object leaves its world), every registered
/// function of the model; full life, no order, no factory record, combat
/// and side steps allowed, voice bank 1.
EnemyModel CompanionModel();
inline constexpr uint32_t kTalweModelKey = 0x3300068eu;

/// The villain's fighting copy (Morcad_Boss): its creation on event 5, its
/// start on event 4, its removal on event 6, every registered function of
/// the model; 40 life points, fighting from its initialisation, no chances,
/// no manager, no master.
EnemyModel BossCopyModel();
inline constexpr uint32_t kBossCopyModelKey = 0x7000046au;
/// The copies' combat manager (the kit's model key): its coordination
/// function, run by the interpreter (no nodes), and an empty drone list.
EnemyModel CombatManagerModel();
inline constexpr uint32_t kCombatManagerModelKey = 0x3d2a0001u;
/// The villain (Morcad): the variables his procedures use, none set; his
/// initialisation, deactivation and ending phase as functions, bound to no
/// event and no slot (content binds them).
EnemyModel VillainModel();
inline constexpr uint32_t kVillainModelKey = 0x6c0000d0u;
/// The flock manager: its initialisation on event 5, its message track on
/// slot 1, its five functions; a flock of 6 bats hanging under the ceiling
/// (mode 0), no leader, a wake distance of 5, no centre object.
EnemyModel FlockManagerModel();
inline constexpr uint32_t kFlockManagerModelKey = 0x3d1e0001u;
/// The bat: its per-frame track on slot 0, its set-up on event 5, every
/// registered function of the model; 10 life points, 5 damage, kind 0,
/// flight, steering and swarm speeds of an ordinary bat.
EnemyModel BatModel();
inline constexpr uint32_t kBatModelKey = 0x3d1e0002u;

/// The swarm manager: its initialisation on event 5, its message track on
/// slot 0, its seven functions (the gone sound bound to none); a swarm of
/// 12 bats, 12 at once, hanging under the ceiling (mode 0), a trigger
/// distance of 5, flight and steering values of an ordinary swarm, no
/// factory key (-1) and no centre object.
EnemyModel SwarmManagerModel();
inline constexpr uint32_t kSwarmManagerModelKey = 0x3d1e0040u;

/// The column manager: its initialisation on event 5, its frame track on
/// slot 0, its two functions; no columns.
EnemyModel ColumnManagerModel();
inline constexpr uint32_t kColumnManagerModelKey = 0x3d1e0003u;
/// The climbing creature (VeshKomodo, its model key the model's own): its
/// frame track on slot 0, its initialisation on event 5, every registered
/// function; 30 life points, 10 damage, climbing up, no manager and no network.
EnemyModel KomodoModel();
inline constexpr uint32_t kKomodoModelKey = 0x33000a8du;

/// The proximity opener: its two initialisations on events 5 and 4, its
/// message track on slot 1 and its closed track on slot 2, every
/// registered function; a hit delay of 0.5 s, 2 s stunned, 3 s open.
EnemyModel ProximityOpenerModel();
inline constexpr uint32_t kProximityOpenerModelKey = 0x3d1e0004u;

/// The interactive-object registry (IO_Manager, on the object
/// kIoManagerObjectKey): its initialisation as the initial track of slot
/// 0, its relay and removal functions; an empty list, key table and
/// listeners.
EnemyModel IoManagerModel();
inline constexpr uint32_t kIoManagerObjectKey = 0xb60024a9u, kIoManagerModelKey = 0x3d6b0101u;
/// The time-rewind manager (VCR_Manager, on the object kVcrObjectKey): its
/// initialisation as the initial track of slot 0, every registered
/// function; no effect held, no window.
EnemyModel VcrManagerModel();
inline constexpr uint32_t kVcrObjectKey = 0x0a000411u, kVcrManagerModelKey = 0x3d6b0102u;
/// The companion's order relay: its initialisation on event 5, its message
/// track on slot 1, its three functions; no delay, no limit (-1), kind 0.
EnemyModel OrderRelayModel();
inline constexpr uint32_t kOrderRelayModelKey = 0x3d1e0005u;
/// The object she holds: its two functions, on no slot and no event
/// (content runs them).
EnemyModel HeldObjectModel();
inline constexpr uint32_t kHeldObjectModelKey = 0x3d1e0006u;
/// The fight list object: its two functions, on no slot and no event.
EnemyModel FightListObjectModel();
inline constexpr uint32_t kFightListObjectModelKey = 0x3d1e0007u;
/// The link-network flyer: its main track on slot 0, its initialisation on
/// event 5, its three functions; speeds 2 to 8.
EnemyModel LinkFlyerModel();
inline constexpr uint32_t kLinkFlyerModelKey = 0x3d1e0008u;
/// The in-game menu object's words (the page builder's and the fade
/// watchers'), its three fade watchers, on no slot; the fade effect and
/// the two pages are the content's to set.
EnemyModel MenusModel();
inline constexpr uint32_t kMenusModelKey = 0x3d1e0009u;
/// The path convoy: its initialisation on event 5, its placement on event
/// 4, its six functions; no templates, regime A
/// speeds 4 to 6 for 2 to 3 s, regime B speeds 1 to 2 for 2 to 3 s,
/// acceleration and braking 1 to 2.
EnemyModel PathConvoyModel();
inline constexpr uint32_t kPathConvoyModelKey = 0x3d1e000au;

AiVars EnemyVariables(const EnemyModel& model);
uint32_t EnemyLayoutBytes(EnemyLayout layout);
/// {key, bytes} of the model file, its variables and its functions.
std::vector<std::pair<uint32_t, std::string>> EnemyModelFiles(const EnemyModel& model, uint32_t modelKey,
                                                              uint32_t varsKey, const AiWriter& writer);

/// An action of a soldier's kit: its number, whether its one item loops
/// (one that does not ends after its frames, and the player stops on its
/// last frame) and its frames.
struct EnemyAction
{
    EnemyAction(uint16_t n, bool loop = true, uint16_t f = 60) : number(n), loops(loop), frames(f) {}
    uint16_t number;
    bool loops;
    uint16_t frames;
    /// The item's key bits (what the next-item key tests read) and its
    /// second key field.
    uint16_t nextKey = 0, nextKey2 = 0;
    /// Further items after the first, their lengths in frames.
    std::vector<uint16_t> moreItems{};
    /// The first item's mode byte (the player's root-motion mode).
    uint8_t mode = 0;
    /// AI code (nodes as stored, the end node included) that the first
    /// item's track list runs once, codeFrame frames into the item.
    std::vector<TrackEvent::Node> code{};
    uint16_t codeFrame = 0;
    /// More code run once lateCodeFrame frames into the item (after code).
    std::vector<TrackEvent::Node> lateCode{};
    uint16_t lateCodeFrame = 0;
    /// The first item's flag byte (1: it plays to its end).
    uint8_t flags = 0;
    /// Not zero: the first item moves the object by this offset in its own
    /// axes over the item's frames (what a climbing animation does).
    std::array<float, 3> rootTravel{0, 0, 0};
};
/// A soldier's action kit: one item of frames per action, its tracks
/// waiting without moving the soldier.
std::vector<std::pair<uint32_t, std::string>> EnemyActionKitFiles(uint32_t kitKey,
                                                                  const std::vector<EnemyAction>& actions);
/// The zones of an actor: zone 2, the one allies and weapons meet, a sphere
/// of radius 0.5 a metre above its feet; with a body, zone 0, the sphere of
/// radius 0.5 resting on its feet that collides with the ground and walls
/// (the object then moves by its zones: ActorGao's body). {descriptor, set}
/// files. The tag is zone 2's (what a sweep reads of what it met).
std::vector<std::pair<uint32_t, std::string>> ActorZoneFiles(uint32_t descriptorKey, uint32_t setKey,
                                                             bool body = false, uint8_t tag = 0);
/// A collision set of one box (minimum then maximum, relative to the
/// object) of the game material of the id and flags (1 and none by
/// default): {material, collision object, set} files.
std::vector<std::pair<uint32_t, std::string>> BoxCollisionFiles(uint32_t materialKey, uint32_t cobKey,
                                                                uint32_t setKey, const float box[6],
                                                                uint32_t materialId = 1, uint32_t materialFlags = 0);
/// An actor's object at the position: AI of the instance key, dynamics,
/// messages, the zones of the set key, the collision set, animated with the
/// kit when kitKey is not 0xFFFFFFFF, the custom byte. With a body the
/// object moves by its zones (its zone set has the body zone) and keeps an
/// overlap list: it stands on the ground it touches.
Gao ActorGao(uint32_t instanceKey, uint32_t kitKey, uint32_t zoneSetKey, uint32_t collisionSetKey, Vec3 position,
             uint8_t customBits, bool body = false);
}  // namespace contentkit
