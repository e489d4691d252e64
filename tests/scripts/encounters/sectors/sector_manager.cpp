// The sector manager on a kit world: which tracked actor is tested against
// which sector, the messages the sectors and the listeners hear on entry and
// exit, and how the lists move when an entry leaves. The hero walks in and
// out of the sectors; the sectors' own messages are the ones the manager
// sent them (each sector's pump takes them in the next frame, so the tests
// read what the sectors did with them).

#include <gtest/gtest.h>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/functions/AIFmessage.h"
#include "scripts/encounters/sectors/SectorProcs.h"
#include "scripts/support/EncounterWorld.h"

namespace sector_manager_test
{
using namespace encounters::sectors;
namespace sm = encounters::sectormanager;
using encountertest::EncounterWorld;

/// An armed sector with the id that tells its target 107 on entry and 108
/// on exit (kind 1, codes 2 and 3).
contentkit::EnemyModel Armed(int32_t id, uint32_t target, int32_t ignored = 0)
{
    contentkit::EnemyModel m = contentkit::SectorModel();
    m.Set(b_Armed, 1);
    m.Set(i_SectorId, id);
    m.Set(i_ActionKind, 1);
    m.Set(b_LeaveAction, 1);
    m.Set(ai_EnterCodes, 0, 2);
    m.Set(ai_LeaveCodes, 0, 3);
    m.SetKey(ao_Targets, 0, target);
    m.Set(i_IgnoredActors, ignored);
    return m;
}

/// The ids of the messages the object holds.
std::vector<int32_t> Ids(OBJ_tdst_GameObject* o)
{
    std::vector<int32_t> out;
    for (const AI_tdst_Message& m : EncounterWorld::Take(o)) out.push_back(m.l_Id);
    return out;
}
using Ints = std::vector<int32_t>;

/// The (value 3, value 4) pairs of the messages 2 the object holds.
std::vector<std::pair<int32_t, int32_t>> Notices(OBJ_tdst_GameObject* o)
{
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const AI_tdst_Message& m : EncounterWorld::Take(o))
        if (m.l_Id == 2) out.push_back({m.l_Int1, m.l_Int2});
    return out;
}

using Pairs = std::vector<std::pair<int32_t, int32_t>>;

TEST(SectorManager, HeroRegistersAndEntryAndExitReachSectorAndListeners)
{
    EncounterWorld w;
    const size_t target = w.e.AddActor({-3, -3, 0});
    const size_t listener = w.e.AddActor({-3, 3, 0});
    w.AddSector(Armed(7, w.e.ActorKey(target)), {3, 0, -0.5f});
    w.Load();
    ASSERT_EQ(w.M().Get(sm::i_ActorCount), 1);
    EXPECT_EQ(AI2C_RefToObject(w.M().Get(sm::ao_TrackedActors, 0)), w.Hero());
    ASSERT_EQ(w.Listed(), std::vector<OBJ_tdst_GameObject*>{w.Sector(0)});
    Sector_Manager_fnv_AddListener(w.manager, w.e.actors[listener]);

    w.PutHero({3, 0, 0});
    w.Frame();
    w.Frame();
    EXPECT_EQ(w.M().Get(sm::ab_Inside, 0), 1);
    EXPECT_EQ(Notices(w.e.actors[listener]), (Pairs{{350, 7}}));
    EXPECT_EQ(AI2C_RefToObject(w.S(0).Get(o_Activator)), w.Hero()) << "the second object of 110 is the actor inside";
    EXPECT_EQ(Ids(w.e.actors[target]), Ints{107});
    w.Frame();
    EXPECT_TRUE(Notices(w.e.actors[listener]).empty()) << "nothing more while the hero stays";

    w.PutHero({0, 0, 0});
    w.Frame();
    w.Frame();
    EXPECT_EQ(w.M().Get(sm::ab_Inside, 0), 0);
    EXPECT_EQ(Notices(w.e.actors[listener]), (Pairs{{351, 7}}));
    EXPECT_EQ(Ids(w.e.actors[target]), Ints{108});
}

TEST(SectorManager, IgnoredActorsAndUntestedEntriesNeverEnter)
{
    // Sector 0 ignores the hero and the companion; sector 1 is entered only
    // by a kit actor tracked in entry 1, which is not tested without a
    // companion; sector 2 (id -1) is entered by the hero: 110 and 111
    // reach it but the listener hears nothing.
    EncounterWorld w;
    const size_t other = w.e.AddActor({-3, 0, 0});
    const size_t listener = w.e.AddActor({-3, 3, 0});
    const size_t target = w.e.AddActor({-3, -3, 0});
    w.AddSector(Armed(1, w.e.ActorKey(target), 3), {3, 0, -0.5f});
    w.AddSector(Armed(2, w.e.ActorKey(target)), {-3, 0, -0.5f});
    w.AddSector(Armed(-1, w.e.ActorKey(target)), {0, 3, -0.5f});
    w.Load();
    Sector_Manager_fnv_AddIO(w.manager, w.e.actors[other]);
    ASSERT_EQ(w.M().Get(sm::i_ActorCount), 2);
    Sector_Manager_fnv_AddListener(w.manager, w.e.actors[listener]);
    for (const auto& at : {encountertest::V{3, 0, 0}, encountertest::V{0, 3, 0}, encountertest::V{0, 0, 0}})
    {
        w.PutHero(at);
        for (int f = 0; f < 3; ++f) w.Frame();
        EXPECT_EQ(w.M().Get(sm::ab_Inside, 0), 0);
        EXPECT_EQ(w.M().Get(sm::ab_Inside, 1), 0);
    }
    EXPECT_EQ(w.S(0).Get(i_StatusFlags) & kFired, 0) << "ignoring both, it never acted";
    EXPECT_EQ(w.S(1).Get(i_StatusFlags) & kFired, 0) << "the second tracked entry is not tested";
    EXPECT_EQ(w.S(2).Get(i_StatusFlags) & kFired, kFired) << "id -1 still enters";
    EXPECT_EQ(Ids(w.e.actors[target]), (Ints{107, 108}));
    EXPECT_TRUE(Notices(w.e.actors[listener]).empty());
}

TEST(SectorManager, RemovingTheFirstOfThreeMovesTheLastWithItsInsideFlag)
{
    EncounterWorld w;
    const size_t listener = w.e.AddActor({-3, 3, 0});
    const size_t target = w.e.AddActor({-3, -3, 0});
    for (int32_t id : {10, 11, 12})
        w.AddSector(Armed(id, w.e.ActorKey(target)),
                    id == 10 ? encountertest::V{3, 0, -0.5f} : id == 11 ? encountertest::V{-3, 0, -0.5f} : encountertest::V{0, 3, -0.5f});
    w.Load();
    Sector_Manager_fnv_AddListener(w.manager, w.e.actors[listener]);
    w.PutHero({0, 3, 0});
    w.Frame();
    ASSERT_EQ(w.M().Get(sm::ab_Inside, 2), 1);
    Notices(w.e.actors[listener]);

    Sector_Manager_fnv_RemoveSector(w.manager, w.Sector(0));
    EXPECT_EQ(w.Listed(), (std::vector<OBJ_tdst_GameObject*>{w.Sector(2), w.Sector(1)}));
    EXPECT_EQ(w.M().Get(sm::ab_Inside, 0), 1);
    EXPECT_EQ(w.M().Get(sm::ab_Inside, 2), 0);
    EXPECT_EQ(w.M().Get(sm::ao_Sectors, 2), 0u);
    w.Frame();
    EXPECT_TRUE(Notices(w.e.actors[listener]).empty()) << "the moved flag keeps the hero inside";
    w.PutHero({0, 0, 0});
    w.Frame();
    EXPECT_EQ(Notices(w.e.actors[listener]), (Pairs{{351, 12}}));

    // Not listed, listed twice: nothing changes.
    Sector_Manager_fnv_RemoveSector(w.manager, w.Sector(0));
    Sector_Manager_fnv_AddSector(w.manager, w.Sector(1));
    EXPECT_EQ(w.Listed(), (std::vector<OBJ_tdst_GameObject*>{w.Sector(2), w.Sector(1)}));
}

TEST(SectorManager, ListsRefuseTheFourthListenerTheSixthActorAndASecondAdd)
{
    enemytest::LogCapture log;
    {
        EncounterWorld w;
        std::vector<size_t> actors;
        for (int i = 0; i < 6; ++i) actors.push_back(w.e.AddActor({-3.0f + float(i), 3, 0}));
        w.AddSector(Armed(5, w.e.ActorKey(actors[5])), {3, 0, -0.5f});
        w.Load();
        for (size_t a : {0, 1, 2, 3}) Sector_Manager_fnv_AddListener(w.manager, w.e.actors[actors[a]]);
        Sector_Manager_fnv_AddListener(w.manager, w.e.actors[actors[0]]);
        Sector_Manager_fnv_AddIO(w.manager, w.Hero());
        for (size_t a : actors) Sector_Manager_fnv_AddIO(w.manager, w.e.actors[a]);
        EXPECT_EQ(w.M().Get(sm::i_ActorCount), 5);
        EXPECT_EQ(AI2C_RefToObject(w.M().Get(sm::ao_TrackedActors, 4)), w.e.actors[actors[3]]);
        w.PutHero({3, 0, 0});
        w.Frame();
        w.Frame();
        for (size_t a : {0, 1, 2}) EXPECT_EQ(Notices(w.e.actors[actors[a]]), (Pairs{{350, 5}})) << a;
        EXPECT_TRUE(Notices(w.e.actors[actors[3]]).empty()) << "a fourth listener is not added";

        // The tracked list closes up when an entry leaves.
        Sector_Manager_fnv_RemoveIO(w.manager, w.Hero());
        EXPECT_EQ(w.M().Get(sm::i_ActorCount), 4);
        EXPECT_EQ(AI2C_RefToObject(w.M().Get(sm::ao_TrackedActors, 0)), w.e.actors[actors[3]]);
        EXPECT_EQ(w.M().Get(sm::ao_TrackedActors, 4), 0u);
    }
    EXPECT_GE(log.Count("The object already exist in {Sector_Manager}"), 1u);
    EXPECT_GE(log.Count("The {Sector_Manager} is FULL. No more IO can be added"), 1u);
}
}  // namespace sector_manager_test
