/*
 * Gathers placed objects, word objects and hero zones in the enemies' world e, has e write, load
 * and start them, and reads their script state back for tests. Most kinds of placed object keep a
 * list of their indices in e.others, and accessors such as Sector(i) go through that list to the
 * object. The Add methods only describe content, so they must come before Load, and the accessors
 * to live objects come after it. Frame moves the engine's microsecond clock together with e's
 * frame; that clock is global, so the constructor saves it and the destructor puts it back.
 */
#include "EncounterWorld.h"

#include <algorithm>

#include "ai/AIcompiled.h"
#include "ai/AIfactory.h"
#include "ai/AIpass.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjposition.h"
#include "contentkit/LinkWriter.h"
#include "contentkit/ReservoirWriter.h"
#include "contentkit/TrackListWriter.h"
#include "contentkit/TrapWriter.h"
#include "scripts/encounters/objects/CollapsingFloorVars.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORworld.h"
#include "scripts/support/ObjectsWorld.h"
#include "scripts/support/PulseManager.h"
#include "scripts/objects/IOManagerProcs.h"
#include "pc/TIMframe.h"

namespace encountertest
{
namespace
{
constexpr uint32_t kManagerModelKey = 0x3d1c0010u, kPulseModelKey = 0x3d6b0210u;
}  // namespace

EncounterWorld::EncounterWorld() : m_FrameUs(TIM_gull_FrameTimeUs), m_TimeUs(TIM_gull_TimeUs) {}

EncounterWorld::~EncounterWorld()
{
    TIM_gull_FrameTimeUs = m_FrameUs;
    TIM_gull_TimeUs = m_TimeUs;
}

void EncounterWorld::Frame(float seconds)
{
    // Adding 0.5 rounds to the nearest microsecond: a frame of 1/60 s counts as 16667, not 16666.
    // The clock moves before e.Frame, so scripts run in that frame already see the new time.
    TIM_gull_FrameTimeUs = uint64_t(seconds * 1000000.0f + 0.5f);
    TIM_gull_TimeUs += TIM_gull_FrameTimeUs;
    e.Frame(seconds);
}

void EncounterWorld::Run(float seconds)
{
    // The half-frame margin keeps float error in the sum from adding a frame: for three frames'
    // worth of seconds t takes the values 0, 1 and 2 frames and stops at 3, which is not below
    // 2.5. Half a frame or less runs nothing.
    for (float t = 0.0f; t < seconds - herotest::kFrame * 0.5f; t += herotest::kFrame) Frame();
}

size_t EncounterWorld::AddPole(V at)
{
    return e.AddOther(contentkit::SwingPoleModel(), contentkit::kSwingPoleModelKey, at);
}

size_t EncounterWorld::AddTrap(const contentkit::EnemyModel& content, V at, float hitRadius,
                               std::vector<contentkit::EnemyAction> actions)
{
    // Only noted here; Load reads it when it writes the hero's zone 2, and one trap changes that
    // zone for the whole world.
    m_HeroZoneTag = 0x43;
    return e.AddOther(content, contentkit::kTrapModelKey, at, hitRadius, std::move(actions));
}

// The content is taken by value because the slab keys are written into this copy. With groups {{a,
// b}, {c}} on a new world, group 0 gets keys 0x3d6c0d00 and 0x3d6c0d01 and group 1 gets
// 0x3d6c0d02, stored at column 0 of row 1. The same keys go into m_Slabs for SlabOf, whose group
// number runs on over all floors: a second floor's first group follows the last group of the
// first.
size_t EncounterWorld::AddFloor(contentkit::EnemyModel content, const std::vector<std::vector<V>>& groups)
{
    for (size_t g = 0; g < groups.size(); ++g)
    {
        m_Slabs.emplace_back();
        for (size_t j = 0; j < groups[g].size(); ++j)
        {
            herotest::HeroWorld::WordObject slab{m_NextSlabKey, 0x3d6c8000u, {}};
            ++m_NextSlabKey;
            slab.position = groups[g][j];
            slab.box = {-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 1.0f};
            e.world.wordObjects.push_back(slab);
            m_Slabs.back().push_back(slab.key);
            content.SetKey(objects::floor::mao_Slabs, int32_t(j), int32_t(g), slab.key);
        }
    }
    // The box reaches 5 m either side of x = -2, so this ground spans x from -7 to 3, with its top
    // at z = -3.
    e.world.room.push_back({{-2.0f, 0, -3.0f}, {-5, -5, -0.2f, 5, 5, 0}});
    return e.AddOther(content, contentkit::kCollapsingFloorModelKey, {0, 0, 0});
}

size_t EncounterWorld::AddBox(const contentkit::EnemyModel& content, V at)
{
    return e.AddOther(content, contentkit::kBoxModelKey, at);
}

size_t EncounterWorld::AddBreakable(const contentkit::EnemyModel& content, V at)
{
    return e.AddOther(content, contentkit::kBreakableModelKey, at);
}

size_t EncounterWorld::AddSector(const contentkit::EnemyModel& content, V at)
{
    // The answer counts sectors only, not e.others: after one AddPole on an empty world the first
    // sector is entry 1 of e.others but sector 0 here.
    m_Sectors.push_back(e.AddOther(content, kSectorModelKey, at));
    return m_Sectors.size() - 1;
}

size_t EncounterWorld::AddGroup(const contentkit::EnemyModel& content, V at)
{
    m_Groups.push_back(e.AddOther(content, kGroupModelKey, at));
    return m_Groups.size() - 1;
}

size_t EncounterWorld::AddBird(V at)
{
    return AddBird(at, contentkit::BirdModel());
}

size_t EncounterWorld::AddBird(V at, const contentkit::EnemyModel& content)
{
    std::vector<contentkit::EnemyAction> actions;
    for (uint16_t a = 0; a <= 37; ++a) actions.emplace_back(a, a == 0, 30);
    m_Birds.push_back(e.AddOther(content, contentkit::kBirdModelKey, at, 0.5f, actions));
    return m_Birds.size() - 1;
}

size_t EncounterWorld::AddMechanism(const contentkit::EnemyModel& content, uint32_t modelKey, V at)
{
    m_Mechanisms.push_back(e.AddOther(content, modelKey, at));
    // This relies on AddOther having just appended the object to plainObjects. The switch is read
    // at this moment, so changing it later leaves mechanisms already added as they are.
    if (initialPlacement) e.world.plainObjects.back().identity |= OBJ_C_IdentityFlag_HasInitialPos;
    return m_Mechanisms.size() - 1;
}

uint32_t EncounterWorld::AddTrackObject(V at, const std::vector<float>& seconds)
{
    contentkit::TrackList list;
    for (float t : seconds)
    {
        contentkit::Track wait;
        wait.flags = 0x8000 | 0x0004;
        wait.value = 0xFFFF;
        wait.events.resize(1);
        // Durations are stored in sixtieths of a second with the fraction cut off: 0.5 s gives 30.
        // The 16-bit field limits a track to about 1092 s.
        wait.events[0].duration = uint16_t(t * 60.0f);
        list.tracks.push_back(wait);
    }
    const uint32_t key = m_NextTrackObjectKey++;
    herotest::HeroWorld::WordObject o{key, 0x3d6b0235u, {}};
    o.position = at;
    // Object keys start at 0x3d6c0800 and their list keys 0x100 above, so a world has room for 256
    // such objects before an object key would meet the first list key.
    o.eventsKey = key + 0x100u;
    e.world.extraFiles.push_back({o.eventsKey, contentkit::TrackListWriter::Write(list, false, false)});
    e.world.wordObjects.push_back(o);
    return key;
}

std::vector<uint32_t> EncounterWorld::AddPosts(const std::vector<contentkit::EnemyModel>& contents,
                                               const std::vector<V>& at)
{
    std::vector<uint32_t> keys;
    for (size_t i = 0; i < contents.size(); ++i)
    {
        // The exclusive or below clears a bit that is set in these post keys, so each post gets a
        // distinct model key: 0x3d6c0a00 becomes 0x3d2c0a00.
        keys.push_back(m_NextPostKey++);
        // A model key of its own: a word object's variables file is its model's.
        herotest::HeroWorld::WordObject o{keys[i], keys[i] ^ 0x00400000u, {}};
        // Throws when there are fewer positions than contents; surplus positions are ignored.
        o.position = at.at(i);
        o.vars = contentkit::EnemyVariables(contents[i]);
        o.functionKeys = contents[i].functionKeys;
        e.world.wordObjects.push_back(o);
    }
    return keys;
}

void EncounterWorld::AddReservoirEffects()
{
    // The keys are fixed, so a second call would add objects under the same keys again.
    for (uint32_t key : contentkit::kReservoirEffectKeys)
    {
        herotest::HeroWorld::WordObject fx{key, 0x3d6b0234u, {}};
        fx.position = {50, 50, 0};
        e.world.wordObjects.push_back(fx);
    }
}

void EncounterWorld::Hang(OBJ_tdst_GameObject* child, OBJ_tdst_GameObject* father)
{
    if (father)
        AI_EvalFunc_OBJAttachToFather_C(child, father);
    else
        AI_EvalFunc_OBJDetachFromFather_C(child);
}

void EncounterWorld::Listen(OBJ_tdst_GameObject* listener) const
{
    // Needs io, which Load fills only when registry, ioManager or objectManagers is set.
    IO_Manager_fnv_AddListener(io, listener);
}

size_t EncounterWorld::AddSpawner(const contentkit::EnemyModel& content, V at)
{
    m_Spawners.push_back(e.AddSpawner(content, at));
    return m_Spawners.size() - 1;
}

size_t EncounterWorld::AddVision(const contentkit::EnemyModel& content, V at)
{
    m_Visions.push_back(e.AddOther(content, kVisionModelKey, at));
    return m_Visions.size() - 1;
}

size_t EncounterWorld::AddSpots(const std::vector<V>& at)
{
    const size_t net = e.Network(at, {});
    // Spots are numbered across networks: a call with three positions answers 0 and a following
    // one with two answers 3, so Spot(4) is node 1 of the second network.
    const size_t first = m_Spots.size();
    for (size_t i = 0; i < at.size(); ++i) m_Spots.push_back({net, i});
    return first;
}

OBJ_tdst_GameObject* EncounterWorld::Spot(size_t i) const
{
    return e.Node(m_Spots.at(i).first, m_Spots.at(i).second);
}

uint32_t EncounterWorld::SpotKey(size_t i) const
{
    return e.NodeKey(m_Spots.at(i).first, m_Spots.at(i).second);
}

encounters::spawners::Vars EncounterWorld::Sp(size_t i) const
{
    return encounters::spawners::Vars(AI_InstanceOfObject(Spawner(i)));
}

encounters::vision::Vars EncounterWorld::Vi(size_t i) const
{
    return encounters::vision::Vars(AI_InstanceOfObject(Vision(i)));
}

OBJ_tdst_GameObject* EncounterWorld::IoManager() const
{
    return e.world.Other(kIoManagerKey);
}

void EncounterWorld::Load()
{
    // The managers must be added once only: here when objectManagers is clear, otherwise in its
    // own block below, whichever other flags are set.
    if ((registry || ioManager) && !objectManagers) objectstest::AddManagers(e.world);
    // The hero's actor zone (zone 2, as the kit actors have it): the
    // mechanisms' zones meet it; with a trap in the world it carries the tag
    // the hero's content gives it, the one traps test, and the hero's target size.
    if (m_HeroZoneTag)
        e.world.heroZones.push_back({2, contentkit::ZoneEntry{0x04, 2, 0, m_HeroZoneTag, "target", {0, 0, 1.0f, 0.4f}}});
    else
        e.world.heroZones.push_back({2, contentkit::ZoneEntry{0x04, 2, 0, 0, "actor", {0, 0, 1.0f, 0.5f}}});
    herotest::HeroWorld::WordObject m{kSectorManagerKey, kManagerModelKey, {}};
    m.vars = contentkit::EnemyVariables(sectorManager);
    m.functionKeys = sectorManager.functionKeys;
    m.identity = OBJ_C_IdentityFlag_Msg;
    e.world.wordObjects.push_back(m);
    e.startedWordObjects.push_back(kSectorManagerKey);
    if (objectManagers)
    {
        objectstest::AddManagers(e.world);
        herotest::HeroWorld::WordObject pulseManager = leveltest::PulseManager(false);
        pulseManager.modelKey = kPulseModelKey;
        e.world.wordObjects.push_back(pulseManager);
        e.startedWordObjects.push_back(leveltest::kManagerKey);
    }
    e.Load();
    // The pointers are looked up once e.Load has created the objects and before e.Start, so they
    // are already set when the start events run. Without their flags io and pulse stay null.
    manager = e.world.Other(kSectorManagerKey);
    if (registry || ioManager || objectManagers) io = e.world.Other(objectstest::kIoManagerKey);
    if (objectManagers) pulse = e.world.Other(leveltest::kManagerKey);
    e.Start();
}

void EncounterWorld::PutHero(V at)
{
    // The step is measured from the last place asked for, not from the hero's real position. After
    // PutHero({3, 0, 0}) an object loaded at x = 5 stands at 2; a further PutHero({4, 0, 0}) moves
    // it by 1 more, to 1. Slabs, posts and track objects are word objects outside the two lists
    // moved here, so they keep their places.
    const V step{at.x - m_HeroAt.x, at.y - m_HeroAt.y, at.z - m_HeroAt.z};
    m_HeroAt = at;
    std::vector<OBJ_tdst_GameObject*> placed = e.others;
    placed.insert(placed.end(), e.actors.begin(), e.actors.end());
    for (OBJ_tdst_GameObject* o : placed)
    {
        if (!o) continue;
        V p{};
        AI_EvalFunc_OBJGetPos_C(o, &p);
        const V to{p.x - step.x, p.y - step.y, p.z - step.z};
        AI_EvalFunc_OBJSetPos_C(o, &to);
    }
}

void EncounterWorld::Reload(OBJ_tdst_GameObject* object)
{
    // The restore acts on the factory records as a whole, not just this object's. It comes before
    // the reinitialisation and the start events, so the start-up scripts run against restored
    // records.
    AI_Factory_RestoreAll();
    OBJ_Reinit(object, 15);
    for (int event : {5, 4}) AI_TriggerEvent(object, event);
    Frame();
}

std::vector<AI_tdst_Message> EncounterWorld::Take(OBJ_tdst_GameObject* object)
{
    // The newest message is taken each time and put in front: a box holding A, B, C yields C, then
    // B C, then A B C. The messages are copied out, so the result outlives the emptied box; a null
    // object gives an empty list.
    std::vector<AI_tdst_Message> out;
    while (object && AI_EvalFunc_MSGCount_C(object) > 0) out.insert(out.begin(), *AI_EvalFunc_MSGTakeLast_C(object));
    return out;
}

encounters::sectors::Vars EncounterWorld::S(size_t i) const
{
    return encounters::sectors::Vars(AI_InstanceOfObject(Sector(i)));
}

encounters::groups::Vars EncounterWorld::G(size_t i) const
{
    return encounters::groups::Vars(AI_InstanceOfObject(Group(i)));
}

uint32_t EncounterWorld::SlotKey(OBJ_tdst_GameObject* object, int slot)
{
    const AI_tdst_Instance* instance = AI_InstanceOfObject(object);
    // An object without a script instance and a slot without a function both answer 0. The slot is
    // not range-checked, so it must be a valid index of the track functions.
    const AI_tdst_Function* f = instance ? AI_ValueToFunction(instance->aul_TrackFunctions[slot]) : nullptr;
    return f ? f->ul_Key : 0;
}

encounters::sectormanager::Vars EncounterWorld::M() const
{
    return encounters::sectormanager::Vars(AI_InstanceOfObject(manager));
}

std::vector<OBJ_tdst_GameObject*> EncounterWorld::Listed() const
{
    std::vector<OBJ_tdst_GameObject*> out;
    const auto v = M();
    // The manager's own count bounds the walk, so entries of its array beyond that count are not
    // read. It needs the manager pointer that Load sets.
    for (int32_t i = 0; i < v.Get(encounters::sectormanager::i_SectorCount); ++i)
        out.push_back(AI2C_RefToObject(v.Get(encounters::sectormanager::ao_Sectors, i)));
    return out;
}
}  // namespace encountertest
