// A sector's actions on a kit world: the hero walks into and out of the
// sectors (the sector manager reports it), level objects (kit actors) arm
// and disarm them with messages and receive what the sectors send.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "scripts/flow/FLWaliases.h"
#include "scripts/flow/GlobalVars.h"

#include "ai/AIcompiled.h"
#include "ai/AIfactory.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmessage.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/Sound/SNDmusic.h"
#include "scripts/companion/TalweVars.h"
#include "scripts/encounters/objects/DoorVars.h"
#include "scripts/encounters/rewind/VCRManagerVars.h"
#include "scripts/encounters/sectors/SectorProcs.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/support/EncounterWorld.h"
#include "scripts/support/ObjectsWorld.h"
#include "scripts/hero/hero_tone_bank.h"

namespace sector_actions_test
{
using namespace encounters::sectors;
namespace sm = encounters::sectormanager;
using encountertest::EncounterWorld;
using encountertest::V;
using Ints = std::vector<int32_t>;

// Sectors stand half a metre down: their volume (0.8 m square, 1.8 m tall)
// then holds the hero's feet on the floor.
constexpr V kSector{3, 0, -0.5f}, kInside{3, 0, 0}, kOutside{0, 0, 0};

contentkit::EnemyModel Armed(int32_t kind)
{
    contentkit::EnemyModel m = contentkit::SectorModel();
    m.Set(b_Armed, 1);
    m.Set(i_ActionKind, kind);
    return m;
}

Ints Ids(OBJ_tdst_GameObject* o)
{
    Ints out;
    for (const AI_tdst_Message& m : EncounterWorld::Take(o)) out.push_back(m.l_Id);
    return out;
}

void Frames(EncounterWorld& w, int n, float seconds = herotest::kFrame)
{
    for (int i = 0; i < n; ++i) w.Frame(seconds);
}

/// A message from the object to the sector.
void Tell(OBJ_tdst_GameObject* sector, OBJ_tdst_GameObject* from, int32_t id)
{
    AI_tdst_Message m{};
    m.l_Id = id;
    m.ul_Sender = enemy::RefOf(from);
    AI_EvalFunc_MSGSend_C(sector, &m);
}

TEST(SectorActions, TargetCodesBecomeTheirMessagesAndDelaysHoldThem)
{
    EncounterWorld w;
    contentkit::EnemyModel m = Armed(1);
    const int32_t codes[] = {0, 1, 2, 3, 5};
    std::vector<size_t> targets;
    for (int32_t i = 0; i < 5; ++i)
    {
        targets.push_back(w.e.AddActor({-3.0f, float(i), 0}));
        m.SetKey(ao_Targets, i, w.e.ActorKey(targets.back()));
        m.Set(ai_EnterCodes, i, codes[i]);
    }
    m.Set(af_Delays, 4, 0.5f);
    w.AddSector(m, kSector);
    w.Load();
    w.PutHero(kInside);
    Frames(w, 2);
    const int32_t expected[] = {110, 111, 107, 108};
    for (int32_t i = 0; i < 4; ++i)
    {
        const auto got = EncounterWorld::Take(w.e.actors[targets[size_t(i)]]);
        ASSERT_EQ(got.size(), 1u) << "code " << codes[i];
        EXPECT_EQ(got[0].l_Id, expected[i]) << "code " << codes[i];
        EXPECT_EQ(got[0].ul_Sender, enemy::RefOf(w.Sector(0)));
        EXPECT_EQ(AI2C_RefToObject(got[0].ul_Object2), w.Hero());
    }
    EXPECT_TRUE(Ids(w.e.actors[targets[4]]).empty()) << "a delayed target is not told at once";
    w.Run(0.5f);
    const auto late = EncounterWorld::Take(w.e.actors[targets[4]]);
    ASSERT_EQ(late.size(), 1u) << "code 5 after its delay of 0.5 s";
    EXPECT_EQ(late[0].l_Id, 2);
    EXPECT_EQ(late[0].l_Int1, 5) << "the code as value 3";
    EXPECT_EQ(late[0].ul_Sender, enemy::RefOf(w.Sector(0)));
    EXPECT_EQ(AI2C_RefToObject(late[0].ul_Object2), w.Hero());
}

TEST(SectorActions, ASectorFindingItsOwnActivatorConsidersFiveOfTheObjectsInIt)
{
    // Kit actors whose actor zones carry tag 8 (never an activator) stand in
    // a sector that finds its own activator, and after them actor T (tag
    // 0), the manager's tracked actor in the hero's place: its report of T
    // makes the sector look.
    struct Row
    {
        int others;
        size_t traces;
        bool found;
    };
    for (const Row& r : {Row{4, 0, true}, Row{5, 1, false}})
    {
        SCOPED_TRACE(r.others);
        enemytest::LogCapture log;
        EncounterWorld w;
        const size_t target = w.e.AddActor({-3, -3, 0});
        w.e.actorZoneTag = 8;
        for (int i = 0; i < r.others; ++i) w.e.AddActor({2.8f + 0.1f * float(i), 0, 0});
        w.e.actorZoneTag = 0;
        const size_t t = w.e.AddActor({3.3f, 0, 0});
        contentkit::EnemyModel m = Armed(10);
        m.Set(b_OwnDetection, 1);
        m.SetKey(ao_Targets, 0, w.e.ActorKey(target));
        w.AddSector(m, kSector);
        w.Load();
        Sector_Manager_fnv_RemoveIO(w.manager, w.Hero());
        Sector_Manager_fnv_AddIO(w.manager, w.e.actors[t]);
        Frames(w, 3);
        ASSERT_EQ(w.M().Get(sm::ab_Inside, 0), 1) << "T is reported inside";
        EXPECT_EQ(log.Count("Array out of bound"), r.traces);
        EXPECT_EQ(AI2C_RefToObject(w.S(0).Get(o_Activator)), r.found ? w.e.actors[t] : nullptr)
            << "T is the sixth object in the sector";
    }
}

TEST(SectorActions, KindsOnEntryAndExit)
{
    struct Case
    {
        int32_t kind, side, mode;
        Ints entry, exit;
    } cases[] = {
        {10, 0, 0, {110}, {110}}, {11, 0, 0, {111}, {111}}, {4, 1, 0, {110}, {}},
        {4, 0, 0, {}, {111}},     {4, 1, 2, {}, {}},        {6, 0, 0, {2}, {2}},
        {7, 0, 0, {}, {}},
    };
    for (const Case& c : cases)
    {
        EncounterWorld w;
        const size_t target = w.e.AddActor({-3, 0, 0});
        contentkit::EnemyModel m = Armed(c.kind);
        m.SetKey(ao_Targets, 3, w.e.ActorKey(target));
        m.Set(i_BroadcastSide, c.side);
        m.Set(i_BroadcastMode, c.mode);
        m.Set(b_LeaveAction, 1);
        w.AddSector(m, kSector);
        w.Load();
        w.PutHero(kInside);
        Frames(w, 3);
        EXPECT_EQ(Ids(w.e.actors[target]), c.entry) << "kind " << c.kind << " side " << c.side << " mode " << c.mode;
        w.PutHero(kOutside);
        Frames(w, 3);
        EXPECT_EQ(Ids(w.e.actors[target]), c.exit) << "kind " << c.kind << " side " << c.side << " mode " << c.mode;
        EXPECT_EQ(w.Listed(), std::vector<OBJ_tdst_GameObject*>{w.Sector(0)}) << "not one-shot: still listed";
    }
}

TEST(SectorActions, OneShotLeavesTheListAndIsFinishedTheFrameItFires)
{
    EncounterWorld w;
    const size_t target = w.e.AddActor({-3, 0, 0});
    contentkit::EnemyModel m = Armed(10);
    m.SetKey(ao_Targets, 0, w.e.ActorKey(target));
    m.Set(b_OneShot, 1);
    w.AddSector(m, kSector);
    w.Load();
    w.PutHero(kInside);
    w.Frame();  // the manager reports the entry, the sector (after it) acts
    EXPECT_EQ(w.S(0).Get(i_StatusFlags) & (kFinished | kFired), kFinished | kFired);
    EXPECT_EQ(w.S(0).Get(b_Armed), 0);
    EXPECT_EQ(w.S(0).Get(b_Registered), 0);
    EXPECT_TRUE(w.Listed().empty());
    EXPECT_EQ(Ids(w.e.actors[target]), Ints{110});

    // Finished: the manager's report and a level's request change nothing,
    // until the sector is activated.
    Tell(w.Sector(0), w.manager, 110);
    Tell(w.Sector(0), w.e.actors[target], 110);
    Frames(w, 2);
    EXPECT_TRUE(Ids(w.e.actors[target]).empty());
    EXPECT_TRUE(w.Listed().empty());
    EXPECT_EQ(w.S(0).Get(b_Registered), 0);
    Sector_fnv_Activate(w.Sector(0));
    w.Frame();
    EXPECT_EQ(Ids(w.e.actors[target]), Ints{110});
}

TEST(SectorActions, RepeatTimeCountsTheSectorsFramesAtMostAFiftiethOfASecondEach)
{
    struct Case
    {
        float frame;
        int least, most;
    } cases[] = {{herotest::kFrame, 120, 121}, {0.1f, 40, 41}};
    for (const Case& c : cases)
    {
        EncounterWorld w;
        const size_t target = w.e.AddActor({-3, 0, 0});
        contentkit::EnemyModel m = Armed(10);
        m.SetKey(ao_Targets, 0, w.e.ActorKey(target));
        m.Set(b_OneShot, 1);
        m.Set(f_RepeatTime, 2.0f);
        w.AddSector(m, kSector);
        w.Load();
        w.PutHero(kInside);
        int fired = 0, frames = 0;
        for (; frames < 200 && !(w.S(0).Get(i_StatusFlags) & kFinished); ++frames)
        {
            w.Frame(c.frame);
            fired += int(Ids(w.e.actors[target]).size());
        }
        EXPECT_GE(fired, c.least) << "frame " << c.frame;
        EXPECT_LE(fired, c.most) << "frame " << c.frame;
        EXPECT_TRUE(w.Listed().empty()) << "a one-shot leaves the list when it starts";
        Frames(w, 3, c.frame);
        EXPECT_TRUE(Ids(w.e.actors[target]).empty()) << "finished once the repeat time is over";
    }
}

TEST(SectorActions, LevelMessagesArmAndDisarmAnUnregisteredSector)
{
    EncounterWorld w;
    const size_t level = w.e.AddActor({-3, 0, 0});
    contentkit::EnemyModel m = Armed(10);
    m.Set(b_Armed, 0);
    m.SetKey(ao_Targets, 0, w.e.ActorKey(level));
    w.AddSector(m, kSector);
    w.Load();
    EXPECT_TRUE(w.Listed().empty());
    w.PutHero(kInside);
    Frames(w, 2);
    EXPECT_TRUE(Ids(w.e.actors[level]).empty()) << "unarmed: the manager does not test it";

    Tell(w.Sector(0), w.e.actors[level], 110);
    Frames(w, 3);
    EXPECT_EQ(w.S(0).Get(b_Armed), 1);
    EXPECT_EQ(w.Listed(), std::vector<OBJ_tdst_GameObject*>{w.Sector(0)});
    EXPECT_EQ(Ids(w.e.actors[level]), Ints{110}) << "armed with the hero inside: it acts";

    Tell(w.Sector(0), w.e.actors[level], 111);
    Frames(w, 2);
    EXPECT_EQ(w.S(0).Get(b_Armed), 0);
    EXPECT_EQ(w.S(0).Get(b_Registered), 0);
    EXPECT_TRUE(w.Listed().empty());
}

TEST(SectorActions, CheckpointWaitsForTheHeroThenSavesEverything)
{
    EncounterWorld w;
    contentkit::EnemyModel m = Armed(5);
    m.Set(i_CheckpointId, 4);
    m.Set(k_MapKey, 0x0e000123);
    m.Set(i_HeroCheckpointValue, 3);
    w.AddSector(m, kSector);
    w.e.gameStateWords[0] = uint32_t(-1);
    w.Load();
    hero::Vars h = w.e.world.Vars();
    const int32_t state = h.Get(hero::mi_BhvState);
    h.Set(hero::mi_BhvState, 21);
    w.PutHero(kInside);
    Frames(w, 4);
    int32_t saveState = -1;
    Sector_Manager_fni_GetSaveState(w.manager, &saveState);
    EXPECT_EQ(saveState, 2);
    EXPECT_EQ(enemy::WordOf(w.e.gameState, 0), -1);
    EXPECT_EQ(Global_fnb_NoRequestPending(w.e.global), 1) << "no request while the hero is busy";

    h.Set(hero::mi_BhvState, state);
    w.Frame();
    Sector_Manager_fni_GetSaveState(w.manager, &saveState);
    EXPECT_EQ(saveState, 0);
    EXPECT_EQ(enemy::WordOf(w.e.gameState, 0), 4);
    EXPECT_EQ(enemy::WordOf(w.e.gameState, 272), 0x0e000123);
    EXPECT_EQ(flow::GlobalOf(w.e.global)->i_BackupCountdown, 3) << "the backup in 3 frames";
    EXPECT_EQ(Global_fnb_NoRequestPending(w.e.global), 0);
    EXPECT_EQ(enemy::WordOf(w.Hero(), 660), 3);
}
/// The integer of the factory record of the key (-1 when there is none).
int64_t Stored(int32_t key)
{
    AI_tdst_FactoryData* record = nullptr;
    if (!AI_Factory_LoadKey(uint32_t(key), &record) || !record || !(record->uc_Flag & AI_Cuc_FactoryInteger)) return -1;
    return int64_t(uint32_t(AI_Factory_GetInteger(record)));
}

TEST(SectorActions, TheCheckpointsSaveReachesEveryObjectAndAFinishedSectorComesBackFinished)
{
    // Sector 0 a one-shot, sector 1 a checkpoint, sector 2 armed and idle,
    // and a door: each of the others keeps its state under an owner key. The
    // hero sets off the one-shot, then the checkpoint: its save (7/1)
    // reaches every AI object, each stores its record, and the backup the
    // checkpoint requests (3 frames on) keeps them. A restart of the
    // one-shot then brings it back finished: a level's 110 no longer arms
    // it.
    constexpr int32_t kOnce = 0x0d00c0a1, kIdle = 0x0d00c0a2, kDoor = 0x0d00c0a3;
    constexpr V kCheckpoint{6, 0, -0.5f}, kOnCheckpoint{6, 0, 0};
    EncounterWorld w;
    w.registry = true;
    w.e.world.worldTable = true;
    const size_t target = w.e.AddActor({-3, 0, 0}), level = w.e.AddActor({-3, 2, 0});
    contentkit::EnemyModel once = Armed(10);
    once.Set(b_OneShot, 1);
    once.Set(k_OwnerKey, kOnce);
    once.SetKey(ao_Targets, 0, w.e.ActorKey(target));
    w.AddSector(once, kSector);
    contentkit::EnemyModel checkpoint = Armed(5);
    checkpoint.Set(i_CheckpointId, 4);
    checkpoint.Set(k_MapKey, 0x0e000123);
    w.AddSector(checkpoint, kCheckpoint);
    contentkit::EnemyModel idle = Armed(10);
    idle.Set(k_OwnerKey, kIdle);
    w.AddSector(idle, {-6, 0, -0.5f});
    contentkit::EnemyModel door = contentkit::DoorModel();
    door.Set(encounters::door::mk_owner, kDoor);
    w.AddMechanism(door, contentkit::kDoorModelKey, {-6, 4, 0});
    w.e.gameStateWords[0] = uint32_t(-1);
    w.Load();
    w.PutHero(kInside);
    Frames(w, 2);
    ASSERT_EQ(w.S(0).Get(i_StatusFlags) & kFinished, kFinished);
    ASSERT_EQ(Ids(w.e.actors[target]), Ints{110});
    for (int32_t key : {kOnce, kIdle, kDoor}) ASSERT_EQ(Stored(key), -1) << std::hex << key << ": nothing stored yet";

    w.PutHero(kOnCheckpoint);
    Frames(w, 2);
    ASSERT_EQ(enemy::WordOf(w.e.gameState, 0), 4) << "the checkpoint saved";
    for (size_t a : {target, level})
    {
        const auto got = EncounterWorld::Take(w.e.actors[a]);
        ASSERT_EQ(got.size(), 1u) << "kit actor " << a;
        EXPECT_EQ(got[0].l_Id, 7) << "kit actor " << a;
        EXPECT_EQ(got[0].l_Int1, 1) << "kit actor " << a;
        EXPECT_EQ(got[0].ul_Sender, enemy::RefOf(w.Sector(1))) << "kit actor " << a;
    }
    EXPECT_EQ(Stored(kOnce), kFinished | kFired) << "the one-shot: finished and fired, neither armed nor registered";
    EXPECT_EQ(Stored(kIdle), kStoredArmed | kStoredRegistered);
    EXPECT_NE(Stored(kDoor), -1) << "the door stored its state";
    // Request 3: the backup three frames after the save.
    EXPECT_EQ(Global_fnb_NoRequestPending(w.e.global), 0);
    Frames(w, 3);
    EXPECT_EQ(Global_fnb_NoRequestPending(w.e.global), 1) << "the backup done";

    w.PutHero(kOutside);
    w.Reload(w.Sector(0));
    EXPECT_EQ(w.S(0).Get(i_StatusFlags) & kFinished, kFinished) << "restored finished";
    EXPECT_EQ(w.S(0).Get(b_Registered), 0);
    Tell(w.Sector(0), w.e.actors[level], 110);
    Frames(w, 2);
    w.PutHero(kInside);
    Frames(w, 3);
    EXPECT_TRUE(Ids(w.e.actors[target]).empty()) << "a finished sector does not fire";
    const auto listed = w.Listed();
    EXPECT_EQ(std::count(listed.begin(), listed.end(), w.Sector(0)), 0) << "nor is it listed again";
}

TEST(SectorActions, TheFirstDefaultCheckpointStartsTheLevelWhenNoneIsStored)
{
    // Two default-start checkpoints of the run's first map, no checkpoint
    // stored: the first to start takes the start, the second does nothing.
    constexpr int32_t kMap = 0x0e000123;
    EncounterWorld w;
    for (int32_t id : {4, 9})
    {
        contentkit::EnemyModel m = Armed(5);
        m.Set(i_CheckpointId, id);
        m.Set(k_MapKey, kMap);
        m.Set(b_DefaultStart, 1);
        m.Set(i_CheckpointExtra, 100 + id);
        w.AddSector(m, {float(id), 0, -0.5f});
    }
    w.e.gameStateWords[0] = uint32_t(-1);
    w.e.gameStateWords[296] = uint32_t(kMap);
    w.Load();
    const struct
    {
        uint32_t offset;
        int32_t value;
    } words[] = {{0, 4}, {164, 1}, {168, 0}, {172, 104}, {272, kMap}, {296, kMap}};
    for (const auto& word : words) EXPECT_EQ(enemy::WordOf(w.e.gameState, word.offset), word.value) << word.offset;
    EXPECT_EQ(w.S(0).Get(o_HeroStart), enemy::RefOf(w.Sector(0))) << "no start object: the sector itself";
    EXPECT_EQ(w.S(1).Get(o_HeroStart), 0u);
}
}  // namespace sector_actions_test

namespace sector_actions_test
{
constexpr uint32_t kCompanionKey = 0x3d6c0f00u, kWeaponKey = 0x3d6c0f01u;
constexpr int32_t kWeaponKind = 3;

/// The companion as a word object of her model that starts as content
/// starts her (events 5 and 4: she makes herself main actor 1), with no
/// running track.
herotest::HeroWorld::WordObject StartedCompanion(V at)
{
    const contentkit::EnemyModel model = contentkit::CompanionModel();
    herotest::HeroWorld::WordObject o{kCompanionKey, contentkit::kTalweModelKey, {}};
    o.vars = contentkit::EnemyVariables(model);
    std::fill(o.vars->initTracks, o.vars->initTracks + 5, 0u);
    o.vars->eventProcs.at(8) = 0;
    o.functionKeys = model.functionKeys;
    o.identity = OBJ_C_IdentityFlag_Msg;
    o.position = at;
    return o;
}

TEST(SectorActions, TheStoredCheckpointPutsTheHeroOnItsSpotAtTheStart)
{
    // A loaded game names checkpoint 4 (the game state's word 0); the
    // checkpoint sectors start with the world: only the stored one moves
    // the hero, onto its own place (it names no start object), grants
    // rewind time, locks the controls (not on the main menu's map), dresses
    // the hero in its weapon and puts the companion on her start object.
    constexpr int32_t kMap = 0x0e000123, kMainMenuMap = 0x0e00016c;
    const struct
    {
        const char* name;
        int32_t stored, map, noCombat;
        bool moves, locks;
    } cases[] = {{"this checkpoint stored", 4, kMap, 0, true, true},
                 {"this checkpoint stored, no fights for her", 4, kMap, 1, true, true},
                 {"another checkpoint stored", 7, kMap, 0, false, false},
                 {"the main menu's checkpoint stored", 4, kMainMenuMap, 0, true, false}};
    for (const auto& c : cases)
    {
        EncounterWorld w;
        w.registry = true;
        const V companionAt{4, 4, 0}, companionStart{-2, 2, 0};
        w.e.world.wordObjects.push_back(StartedCompanion(companionAt));
        w.e.startedWordObjects.push_back(kCompanionKey);
        herotest::HeroWorld::WordObject weapon{kWeaponKey, 0x3d6c0f02u, {{0x1c, uint32_t(kWeaponKind)}}};
        w.e.world.wordObjects.push_back(weapon);
        const size_t herStart = w.e.AddActor(companionStart);
        contentkit::EnemyModel m = contentkit::SectorModel();
        m.Set(i_ActionKind, 5);
        m.Set(i_CheckpointId, 4);
        m.Set(k_MapKey, c.map);
        m.Set(k_HeroWorld, -1);
        m.SetKey(o_HeroWeapon, kWeaponKey);
        m.SetKey(o_CompanionStart, w.e.ActorKey(herStart));
        m.Set(b_CompanionNoCombat, c.noCombat);
        const V spot{2.5f, -1.5f, 0.0f};
        w.AddSector(m, spot);
        w.e.gameStateWords[0] = uint32_t(c.stored);
        w.Load();
        const V at = enemy::PosOf(w.Hero());
        const float dx = at.x - spot.x, dy = at.y - spot.y;
        EXPECT_EQ(dx * dx + dy * dy < 0.01f * 0.01f, c.moves)
            << c.name << ": the hero at " << at.x << ", " << at.y << ", " << at.z;
        EXPECT_EQ(enemy::WordOf(w.e.gameState, 164), c.moves ? 1 : 0) << c.name;

        OBJ_tdst_GameObject* companion = w.e.world.Other(kCompanionKey);
        ASSERT_EQ(AI_EvalFunc_AIGetMainActor_C(1), companion) << c.name << ": her start makes her main actor 1";
        const talwe::Vars her(AI_InstanceOfObject(companion));
        const V herAt = enemy::PosOf(companion), startAt = enemy::PosOf(w.e.actors[herStart]);
        const float rewind = encounters::vcr::Vars(AI_InstanceOfObject(w.e.world.Other(objectstest::kVcrKey)))
                                 .Get(encounters::vcr::mf_AvailableTime);
        const struct
        {
            const char* step;
            bool done;
        } steps[] = {
            {"rewind time of 3 s (one frame spent)", rewind >= 3.0f - herotest::kFrame - 1e-4f},
            {"controls locked for 0.9 s", flow::GlobalOf(w.e.global)->f_ControlsLock > 0.9f - herotest::kFrame - 1e-4f},
            {"the weapon's kind", w.e.world.Vars().Get(hero::i_WeaponKind) == kWeaponKind},
            {"her restore flag", her.Get(talwe::i_RestoreFlag) == (c.moves && !c.noCombat ? 1 : 0)},
            {"her combat permission", her.Get(talwe::b_CombatAllowed) == (c.moves && c.noCombat ? 0 : 1)},
            {"her start object's place", std::abs(herAt.x - startAt.x) + std::abs(herAt.y - startAt.y) < 0.01f},
        };
        const bool expected[] = {c.moves, c.locks, c.moves, true, true, c.moves};
        for (size_t i = 0; i < std::size(steps); ++i)
            EXPECT_EQ(steps[i].done, expected[i]) << c.name << ": " << steps[i].step;
    }
}
}  // namespace sector_actions_test

namespace sector_actions_test
{
/// The checkpoint start's sounds on the game's sound (a loopback output).
class SectorStartSounds : public herotest::ToneRoad
{
};

TEST_F(SectorStartSounds, TheStoredCheckpointPlaysItsSoundsOrHandsThemToTheSoundStates)
{
    // Sound 0 is an effect (kind 2) the sector plays; sound 1 is of kind 3,
    // which the sound state manager keeps as the event of its state 3. Only
    // the stored checkpoint starts (the other case runs first: the state
    // keeps its event).
    constexpr uint32_t kEffect = 0xf00e0201u, kStateEvent = 0xf00e0202u;
    constexpr int32_t kState = 3;
    StartTones({kEffect, kStateEvent});
    const struct
    {
        const char* name;
        int32_t stored;
        bool starts;
    } cases[] = {{"another checkpoint stored", 7, false}, {"this checkpoint stored", 4, true}};
    for (const auto& c : cases)
    {
        EncounterWorld w;
        contentkit::EnemyModel m = contentkit::SectorModel();
        m.Set(i_ActionKind, 5);
        m.Set(i_CheckpointId, 4);
        m.Set(k_MapKey, 0x0e000123);
        m.Set(k_HeroWorld, -1);
        m.Set(ak_Sounds, 0, int32_t(kEffect));
        m.Set(ai_SoundKinds, 0, 2);
        m.Set(ak_Sounds, 1, int32_t(kStateEvent));
        m.Set(ai_SoundKinds, 1, kState);
        w.AddSector(m, {2.5f, -1.5f, 0.0f});
        w.e.gameStateWords[0] = uint32_t(c.stored);
        const herotest::Started started;
        w.Load();
        EXPECT_EQ(started.Count(), c.starts ? 1u : 0u) << c.name << ": the effect played";
        if (c.starts)
        {
            EXPECT_EQ(herotest::Started::LastEffect(), kEffect) << c.name;
        }
        EXPECT_EQ(CMusicManager::GetInstance()->GetSlotEvent(kState), c.starts ? kStateEvent : 0u) << c.name;
    }
}
}  // namespace sector_actions_test
