// A spawner on a kit world: its templates are placed flying creatures (the
// soldier model spawners know), its spots way points; its children are
// killed by hurts and tell the spawner with 2/525 as a dying child does.
// Kit actors play its listeners, its progress display and its groups.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/AIfactory.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFmessage.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/encounters/managers/FightManagerVars.h"
#include "scripts/encounters/spawners/SpawnerProcs.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/birds/VeshBirdVars.h"
#include "scripts/objects/IOManagerProcs.h"
#include "scripts/support/EncounterWorld.h"

namespace spawner_model_test
{
using namespace encounters::spawners;
using encountertest::EncounterWorld;
using encountertest::V;

// The two parts do not overlap: 1 in the low bits and 4 from bit 12 up, 0x4001 in all. The hurts
// sent in this file carry this word as their first value.
constexpr int32_t kHurtWord = 1 | (4 << 12);

// One world with one spawner, built, loaded and run for one frame by the constructor, so a test
// body starts after the spawner's start-up. The helpers below read the spawner's variables afresh
// on each call or send it messages.
struct Scene
{
    EncounterWorld w;
    // These are indexes into the world's actor list, not pointers; Actor and ActorKey translate
    // them and throw on a position that was not added.
    std::vector<size_t> actors;  ///< kit actors: listeners, display, groups
    size_t firstSpot = 0;

    /// templates birds as the spawner's templates, spots way points as its
    /// alternative spots (unless edit places them), edit on the content.
    Scene(int templates, int32_t maxAlive, const std::vector<V>& spots,
          const std::function<void(Scene&, contentkit::EnemyModel&)>& edit = {}, int kitActors = 3,
          uint32_t spawnerKey = 0, int64_t carried = -1)
    {
        // The record a reload keeps (the test worlds free them at their start).
        if (carried >= 0)
        {
            // The record has to exist before Load, since the spawner reads it as it starts. The
            // parameter is 64 bits wide so that -1 can mean "no record" while the full 32-bit
            // range stays usable: 0x80000005 arrives as a positive number and is stored with the
            // same bits.
            AI_tdst_FactoryData* record = nullptr;
            AI_Factory_InitKey(spawnerKey, &record);
            AI_Factory_SetInteger(record, int32_t(uint32_t(carried)));
        }
        for (int i = 0; i < kitActors; ++i) actors.push_back(w.e.AddActor({-4.0f + 2.0f * float(i), 4.5f, 0}));
        firstSpot = spots.empty() ? 0 : w.AddSpots(spots);
        for (int i = 0; i < templates; ++i) w.AddBird({-4.0f + 0.5f * float(i), -4.5f, 6});
        contentkit::EnemyModel s = contentkit::SpawnerModel();
        s.Set(i_MaxAlive, maxAlive);
        s.Set(b_AutoStart, 1);
        if (spawnerKey) s.Set(k_SpawnerKey, int32_t(spawnerKey));
        for (int i = 0; i < templates; ++i) s.SetKey(ao_Templates, i, w.BirdKey(size_t(i)));
        // The spawner's list takes ten entries, so spots beyond the tenth are placed in the world
        // but not listed.
        for (size_t k = 0; k < spots.size() && k < 10; ++k) s.SetKey(ao_AltSpots, int32_t(k), w.SpotKey(firstSpot + k));
        // The edit comes after the defaults so that it can replace them, and after the actors,
        // spots and templates are placed so that their keys can be used. It also has to precede
        // Load, as some edits add groups or other objects to the world.
        if (edit) edit(*this, s);
        w.AddSpawner(s, {0, -4, 0});
        w.ioManager = true;
        w.Load();
        // With auto start on, this frame already makes the first batch: Scene(5, 3, ...) returns
        // with three children alive. Tests that need the children to have taken their creation
        // commands run one more frame.
        w.Frame();
    }
    OBJ_tdst_GameObject* S() const { return w.Spawner(0); }
    Vars Sv() const { return w.Sp(0); }
    OBJ_tdst_GameObject* Actor(size_t i) const { return w.e.actors.at(actors.at(i)); }
    uint32_t ActorKey(size_t i) const { return w.e.ActorKey(actors.at(i)); }
    OBJ_tdst_GameObject* Child(int32_t i) const { return AI2C_RefToObject(Sv().Get(ao_Children, i)); }
    // The count belongs to the fight manager and not to the spawner, so it shows what the spawner
    // has reported there, including actors still to be generated.
    int32_t Fighters() const { return w.e.Fight().Get(encounters::fight::i_FighterCount); }
    int32_t Children() const
    {
        // The whole array is scanned because children stay at their own index: after child 0 dies
        // the entries in use can be 1, 2 and 3. The result is counted apart from i_AliveCount, so
        // a test can check one against the other.
        int32_t n = 0;
        for (int32_t i = 0; i < kIndexes; ++i) n += Sv().Get(ao_Children, i) != 0;
        return n;
    }
    /// The child's hurt kills it; a frame later it tells the spawner (2/525)
    /// and the spawner's pump takes it in the next frame.
    void Kill(OBJ_tdst_GameObject* child)
    {
        // The order matters: the first frame lets the child take the hurt, and its life has to be
        // 0 before the spawner is told, because the same 2/525 from a living child counts as a
        // departure and not as a death. If the life check fails, the helper returns without
        // telling the spawner.
        AI_tdst_Message h{};
        h.l_Id = 1;
        h.l_Int1 = kHurtWord;
        h.f_Float1 = 1000.0f;
        AI_EvalFunc_MSGSend_C(child, &h);
        w.Frame();
        ASSERT_EQ(enemy::bird::Vars(AI_InstanceOfObject(child)).Get(enemy::bird::f_Life), 0.0f);
        Leave(child);
    }
    /// The child tells the spawner it is gone (alive or not).
    void Leave(OBJ_tdst_GameObject* child)
    {
        // Nothing in the message says whether the child died; the spawner has to find that out
        // from the child named as sender. The frame lets it take the message, and often already
        // make the next child.
        Tell(525, child);
        w.Frame();
    }
    void Tell(int32_t code, OBJ_tdst_GameObject* from, int32_t value4 = 0)
    {
        AI_tdst_Message m{};
        m.l_Id = 2;
        m.l_Int1 = code;
        m.l_Int2 = value4;
        // The sender is how the spawner knows which child a 525 is about, so it has to be a
        // reference to that object.
        m.ul_Sender = enemy::RefOf(from);
        AI_EvalFunc_MSGSend_C(S(), &m);
    }
    void Send(int32_t id)
    {
        AI_tdst_Message m{};
        m.l_Id = id;
        AI_EvalFunc_MSGSend_C(S(), &m);
    }
};

// Each spot is 5 from the origin, where the hero stands, and so outside the distance of 3 at which
// a fixed spot is given up.
const std::vector<V> kFarSpots{{5, 0, 0}, {-5, 0, 0}, {0, 5, 0}, {0, -5, 0}};

TEST(Spawner, StartUpCountsTemplatesAndSpotsUpToTheLastSetEntry)
{
    // The constructor has listed all three spots as alternatives, so the edit clears that list
    // before it sets its own entries. The fixed list is left with a gap at 2 to 4 on purpose: its
    // count is the last set index plus one, 5 + 1 = 6, and not the 3 entries in use.
    Scene s(3, 1, {{5, 0, 0}, {6, 0, 0}, {7, 0, 0}}, [](Scene& sc, contentkit::EnemyModel& m) {
        for (int k = 0; k < 10; ++k) m.SetKey(ao_AltSpots, k, 0u);
        m.SetKey(ao_FixedSpots, 0, sc.w.SpotKey(0));
        m.SetKey(ao_FixedSpots, 1, sc.w.SpotKey(1));
        m.SetKey(ao_FixedSpots, 5, sc.w.SpotKey(2));
        m.SetKey(ao_AltSpots, 0, sc.w.SpotKey(1));
        m.Set(b_AutoStart, 0);
    });
    const Vars v = s.Sv();
    EXPECT_EQ(v.Get(i_Total), 3);
    EXPECT_EQ(v.Get(i_FixedSpotCount), 6) << "entries 0, 1 and 5";
    EXPECT_EQ(v.Get(i_AltSpotCount), 1);
    EXPECT_EQ(v.Get(ai_ChildRules, 39) & 0x2000000, 0x2000000);
    EXPECT_EQ(s.Children(), 0) << "no auto start";
    EXPECT_EQ(s.Fighters(), 0);
}

TEST(Spawner, FirstBatchInOneFrameThenOnePerDeath)
{
    // Five templates with three alive at most leave two waiting. The fighter count covers those
    // two as well, so it starts at 5 and drops by one per death, while the replacement (the fourth
    // made) adds nothing to it.
    Scene s(5, 3, kFarSpots);
    EXPECT_EQ(s.Children(), 3);
    EXPECT_EQ(s.Sv().Get(i_AliveCount), 3);
    EXPECT_EQ(s.Fighters(), 5) << "every actor to generate is a fighter at the start";
    OBJ_tdst_GameObject* first = s.Child(0);
    s.Kill(first);
    EXPECT_EQ(s.Sv().Get(i_GeneratedCount), 4) << "the death made room for one";
    EXPECT_EQ(s.Children(), 3);
    EXPECT_EQ(s.Sv().Get(i_KilledCount), 1);
    EXPECT_EQ(s.Fighters(), 4);
    for (int f = 0; f < 5; ++f) s.w.Frame();
    EXPECT_EQ(s.Sv().Get(i_GeneratedCount), 4) << "nothing more while three are alive";
}

TEST(Spawner, AFirstBatchStopsAtTheFirstIndexWithoutATemplateAndSaysSo)
{
    // Templates at indexes 0, 1 and 3 (a gap the start-up reports): the
    // total is 3, and the first batch of four stops at index 2.
    enemytest::LogCapture log;
    Scene s(4, 4, kFarSpots, [](Scene&, contentkit::EnemyModel& m) { m.SetKey(ao_Templates, 2, 0u); });
    // The extra second gives the spawner many more frames to try the batch again; the counts of
    // exactly 1 below show that neither message is repeated in each frame.
    s.w.Run(1.0f);
    // Templates are counted by set entries, unlike spots: indexes 0, 1 and 3 give 3, where a spot
    // list with the same gap would give 4.
    EXPECT_EQ(s.Sv().Get(i_Total), 3);
    EXPECT_EQ(log.Count("a template follows an empty entry"), 1u);
    EXPECT_EQ(s.Children(), 2);
    EXPECT_NE(s.Sv().Get(ao_Children, 1), 0u);
    EXPECT_EQ(s.Sv().Get(i_GeneratedCount), 2) << "index 2 not counted as made";
    EXPECT_EQ(log.Count("no template for the index: the batch stops"), 1u);
    EXPECT_EQ(log.Count("Invalid Template used"), 0u) << "no child asked of a missing template";
}

TEST(Spawner, AChildLeavingAliveIsGeneratedAgainADeadOneIsNot)
{
    // Both templates are made at once, so the generation is over before a child leaves. That is
    // why the open index stays empty until the 110 further down.
    Scene s(2, 2, kFarSpots);
    s.w.Frame();
    ASSERT_EQ(s.Sv().Get(b_Generating), 0) << "both made: the generation ended";
    ASSERT_EQ(s.Fighters(), 2);
    OBJ_tdst_GameObject* leaving = s.Child(1);
    s.Leave(leaving);
    // Leaving alive takes back the index: generated goes from 2 to 1, and the later start makes
    // index 1 again. A death keeps its place in the count, so after child 0 dies the count is
    // still 1 and the new child brings it to 2.
    EXPECT_EQ(s.Sv().Get(i_GeneratedCount), 1);
    EXPECT_EQ(s.Sv().Get(i_KilledCount), 0);
    EXPECT_EQ(s.Fighters(), 1) << "one fewer for the one that left";
    s.Kill(s.Child(0));
    EXPECT_EQ(s.Sv().Get(i_KilledCount), 1);
    EXPECT_EQ(s.Fighters(), 0) << "one fewer for the dead one";
    EXPECT_EQ(s.Sv().Get(i_AliveCount), 0);

    // A start generates the one that left, not the dead one.
    s.Send(110);
    s.w.Frame();
    s.w.Frame();
    EXPECT_EQ(s.Fighters(), 1);
    EXPECT_EQ(s.Sv().Get(i_GeneratedCount), 2);
    EXPECT_EQ(s.Children(), 1);
    EXPECT_NE(s.Sv().Get(ao_Children, 1), 0u);
    // The index is filled by a new object made from the template, not by taking back the child
    // that left.
    EXPECT_NE(s.Child(1), leaving);
}

TEST(Spawner, AStartWhileGeneratingIsOnlyRemembered)
{
    // Three templates with one alive at most keep the generation running, as two are still to
    // come. In that state code 206, a start request, sets the pending flag and leaves the fighters
    // and children as they are.
    Scene s(3, 1, kFarSpots);
    ASSERT_EQ(s.Sv().Get(b_Generating), 1);
    const int32_t fighters = s.Fighters();
    s.Tell(206, s.Actor(0));
    s.w.Frame();
    EXPECT_EQ(s.Sv().Get(b_RestartPending), 1);
    EXPECT_EQ(s.Fighters(), fighters);
    EXPECT_EQ(s.Children(), 1);
}

TEST(Spawner, NoticesAtTwoThirdsAndClearedThenCompletion)
{
    Scene s(9, 9, kFarSpots, [](Scene& sc, contentkit::EnemyModel& m) {
        m.Set(i_TwoThirdsNotice, 77);
        m.Set(i_ClearedNotice, 99);
        m.SetKey(ao_Listeners, 0, sc.ActorKey(1));
        m.SetKey(ao_Listeners, 1, sc.ActorKey(2));
        // Mode 1 makes the completion message a 110, and mode 3 reuses the id of the entry before
        // it, so the order of the two entries matters.
        m.Set(ai_ListenerMode, 0, 1);
        m.Set(ai_ListenerMode, 1, 3);
    });
    IO_Manager_fnv_AddListener(s.w.IoManager(), s.Actor(0));
    ASSERT_EQ(s.Children(), 9);
    // Whatever came during start-up is removed here, so that the loop sees just the notices of its
    // own deaths.
    EncounterWorld::Take(s.Actor(0));
    // The notice needs more than two thirds: the sixth death of nine is exactly 6/9 and gives
    // nothing, the seventh and eighth each give 77, and the ninth gives 99 in place of 77.
    const int32_t expected[9] = {0, 0, 0, 0, 0, 0, 77, 77, 99};
    for (int32_t k = 0; k < 9; ++k)
    {
        OBJ_tdst_GameObject* child = s.Child(k);
        if (k < 8)
            s.Kill(child);
        else
        {
            // The last death through the procedure, as the sectors call it:
            // the spawner's 111 to itself waits in its box.
            AI_tdst_Message h{};
            h.l_Id = 1;
            h.l_Int1 = kHurtWord;
            h.f_Float1 = 1000.0f;
            AI_EvalFunc_MSGSend_C(child, &h);
            s.w.Frame();
            Spawner_fnv_ChildKilled(s.S(), child);
            EXPECT_GE(AI_EvalFunc_MSGFind_C(s.S(), 111, -1), 0) << "the spawner stops itself";
        }
        std::vector<int32_t> notices;
        for (const AI_tdst_Message& m : EncounterWorld::Take(s.Actor(0)))
            if (m.l_Id == 2 && m.l_Int1 == 352) notices.push_back(m.l_Int2);
        if (expected[k])
            EXPECT_EQ(notices, std::vector<int32_t>{expected[k]}) << "death " << k + 1;
        else
            EXPECT_TRUE(notices.empty()) << "death " << k + 1;
    }
    for (size_t l : {1u, 2u})
    {
        const auto got = EncounterWorld::Take(s.Actor(l));
        // The boxes of these two were not emptied before, so a single message means that nothing
        // was sent to them during the first eight deaths.
        ASSERT_EQ(got.size(), 1u) << "listener " << l;
        EXPECT_EQ(got[0].l_Id, 110) << "mode 3 keeps the id of the listener before";
        EXPECT_EQ(got[0].ul_Object2, enemy::RefOf(s.S()));
    }
    EXPECT_EQ(s.w.e.Fight().Get(encounters::fight::b_EndWhenCleared), 1);
    EXPECT_EQ(s.Fighters(), 0);
}

TEST(Spawner, ProgressAtOnceAndTheLastTwoSecondsLater)
{
    Scene s(4, 4, kFarSpots, [](Scene& sc, contentkit::EnemyModel& m) { m.SetKey(o_ProgressDisplay, sc.ActorKey(0)); });
    auto reports = [&] {
        std::vector<float> out;
        for (const AI_tdst_Message& m : EncounterWorld::Take(s.Actor(0)))
            if (m.l_Id == 2 && m.l_Int1 == 555) out.push_back(m.f_Float1);
        return out;
    };
    s.w.Frame();
    // Reports from the start are dropped, so that the first one read after a kill belongs to that
    // kill.
    reports();
    // The value is killed over total, so each of the four deaths adds 0.25.
    const float at[3] = {0.25f, 0.5f, 0.75f};
    for (int32_t k = 0; k < 3; ++k)
    {
        s.Kill(s.Child(k));
        const auto got = reports();
        ASSERT_FALSE(got.empty()) << "kill " << k + 1;
        EXPECT_FLOAT_EQ(got.front(), at[k]);
    }
    s.Kill(s.Child(3));
    EXPECT_TRUE(reports().empty()) << "the last report waits";
    // The two runs bracket the two-second wait: nothing has come after 1.5 seconds, and the report
    // is there after 2.2.
    s.w.Run(1.5f);
    EXPECT_TRUE(reports().empty());
    s.w.Run(0.7f);
    EXPECT_EQ(reports(), std::vector<float>{1.0f});
}

// ---------------------------------------------------------------- generation and spots

TEST(SpawnerGeneration, AFixedSpotWithinThreeOfTheHeroGivesWayToAnAlternative)
{
    // The two distances lie just either side of 3. The fixed spot stands at that distance from the
    // hero and the single alternative at (6, 6), so the spot returned tells which list was used.
    struct Case
    {
        float distance;
        bool fixed;
    } cases[] = {{2.9f, false}, {3.1f, true}};
    for (const Case& c : cases)
    {
        Scene s(1, 1, {{0, c.distance, 0}, {6, 6, 0}}, [](Scene& sc, contentkit::EnemyModel& m) {
            m.SetKey(ao_AltSpots, 0, sc.w.SpotKey(1));
            m.SetKey(ao_AltSpots, 1, 0u);
            m.SetKey(ao_FixedSpots, 0, sc.w.SpotKey(0));
            m.Set(b_AutoStart, 0);
        });
        OBJ_tdst_GameObject* spot = nullptr;
        // The choice is called directly with auto start off, so no child has used a spot before
        // and the rest time of the alternatives plays no part.
        Spawner_fno_ChooseSpot(s.S(), &spot, 0);
        EXPECT_EQ(spot, s.w.Spot(c.fixed ? 0 : 1)) << c.distance;
    }
}

TEST(SpawnerGeneration, AnAlternativeUsedLessThanFiveAndAHalfSecondsAgoIsSkipped)
{
    // With one alive at most, each kill leads to exactly one new child and so to one choice of
    // spot, which the last-use times record. A time of 0 means the spot has not been used yet.
    Scene s(3, 1, {{5, 0, 0}, {-6, 0, 0}});
    const Vars v = s.Sv();
    const float first = v.Get(af_AltSpotLastUse, 0);
    EXPECT_GT(first, 0.0f) << "the one nearer the camera first";
    EXPECT_EQ(v.Get(af_AltSpotLastUse, 1), 0.0f);
    s.Kill(s.Child(0));
    EXPECT_GT(s.Sv().Get(af_AltSpotLastUse, 1), 0.0f) << "the recent one skipped";
    EXPECT_EQ(s.Sv().Get(af_AltSpotLastUse, 0), first);
    // Six seconds are more than the 5.5 a spot rests, so both spots are free again and nearness to
    // the camera decides once more.
    s.w.Run(6.0f);
    s.Kill(s.Child(1));
    EXPECT_GT(s.Sv().Get(af_AltSpotLastUse, 0), first + 5.5f) << "rested: the nearer one again";
}

TEST(SpawnerGeneration, TheCreationMessagesCarryTheKindAndTellTheGroup)
{
    // Kind 4 is the flying creature's perch command: a child told 2/550 with
    // it perches on the message's spot; kind 3 (its disengage command) sends
    // it off on patrol over the spot's network instead. The group (kit actor
    // 0) gets the same message as 2/526 naming the child.
    namespace bird = enemy::bird;
    // Four templates with two alive at most give a first batch (indexes 0 and 1) and a later child
    // (index 2). The kind turns from 4 to 3 once index plus killed reaches the bound of 2: 0 + 0
    // and 1 + 0 stay below it, 2 + 1 = 3 does not.
    Scene s(4, 2, kFarSpots, [](Scene& sc, contentkit::EnemyModel& m) {
        m.Set(i_SpawnKind, 4);
        m.Set(k_SpawnerKey, 0x5a0000b2);
        for (int i = 0; i < 4; ++i) m.SetKey(ao_ChildGroup, i, sc.ActorKey(0));
    });
    // The children were made in the constructor's frame; they need this one to take their 2/550
    // before their state is read.
    s.w.Frame();
    auto notices = [&] {
        std::vector<AI_tdst_Message> out;
        for (const AI_tdst_Message& m : EncounterWorld::Take(s.Actor(0)))
            if (m.l_Id == 2 && m.l_Int1 == 526) out.push_back(m);
        return out;
    };
    // Which of the spots a child gets depends on the choice among the alternatives, which is not
    // under test here, so each of them is accepted.
    auto isSpot = [&](uint32_t ref) {
        for (size_t k = 0; k < kFarSpots.size(); ++k)
            if (ref == enemy::RefOf(s.w.Spot(s.firstSpot + k))) return true;
        return false;
    };
    auto first = notices();
    ASSERT_EQ(first.size(), 2u);
    for (int32_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(first[size_t(i)].f_Float1, 4.0f) << "index " << i << " is within the first batch";
        EXPECT_EQ(first[size_t(i)].l_Int2, 0x5a0000b2);
        EXPECT_EQ(first[size_t(i)].ul_Object2, s.Sv().Get(ao_Children, i));
        EXPECT_EQ(first[size_t(i)].ul_Sender, enemy::RefOf(s.S()));
        // The child's own 2/550: perched on its spot, the group its owner.
        const bird::Vars c(AI_InstanceOfObject(s.Child(i)));
        EXPECT_EQ(c.Get(bird::i_State), bird::kPerched) << "index " << i;
        EXPECT_TRUE(isSpot(c.Get(bird::o_PathNode))) << "index " << i;
        EXPECT_EQ(c.Get(bird::o_Owner), enemy::RefOf(s.Actor(0))) << "index " << i;
    }
    s.Kill(s.Child(0));
    // The kill's last frame makes child 2, and this one lets it take its command.
    s.w.Frame();
    auto later = notices();
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].f_Float1, 3.0f) << "index 2 + 1 killed reaches the alive bound";
    const bird::Vars c(AI_InstanceOfObject(s.Child(2)));
    EXPECT_NE(c.Get(bird::i_State), bird::kPerched) << "kind 3: not the perch command";
    EXPECT_TRUE(isSpot(c.Get(bird::k_PathNetwork))) << "the patrol takes the spot's network";
    EXPECT_EQ(c.Get(bird::o_Owner), enemy::RefOf(s.Actor(0)));
}

TEST(SpawnerGeneration, AnIndexDelayWaitsForTheDeadAndIsCutWhileTheFightIsSuspended)
{
    // The wait is the time expected between the death and the next child: the full delay of 10
    // seconds, or 3 while the fight is suspended. The runs below check half a second before and
    // half a second after it, 2.5 and 3.5 or 9.5 and 10.5.
    struct Case
    {
        bool suspended;
        float wait;
    } cases[] = {{true, 3.0f}, {false, 10.0f}};
    for (const Case& c : cases)
    {
        Scene s(2, 1, kFarSpots, [](Scene&, contentkit::EnemyModel& m) { m.Set(af_IndexDelay, 1, 10.0f); });
        if (c.suspended) Fight_Manager_fnv_SetPowerActive(s.w.e.fightManager, 1);
        // This is longer than the delay itself, yet nothing is made: the delay does not run down
        // while the first child lives.
        s.w.Run(12.0f);
        EXPECT_EQ(s.Sv().Get(i_GeneratedCount), 1) << "the first child is alive";
        s.Kill(s.Child(0));
        s.w.Run(c.wait - 0.5f);
        EXPECT_EQ(s.Sv().Get(i_GeneratedCount), 1) << c.suspended;
        s.w.Run(1.0f);
        EXPECT_EQ(s.Sv().Get(i_GeneratedCount), 2) << c.suspended;
    }
}

TEST(SpawnerGeneration, AFirstBatchBeyondTheTemplatesStopsAtTheFirstIndexWithout)
{
    // Here the missing template is at the end of the list and not in a gap, and the bound of 3 is
    // above the two templates. The group given to index 2 shows that a group alone does not make
    // an index count.
    Scene s(2, 3, kFarSpots, [](Scene& sc, contentkit::EnemyModel& m) {
        // The third index has a group but no template.
        m.SetKey(ao_ChildGroup, 2, sc.ActorKey(0));
        m.Set(b_AutoStart, 0);
    });
    s.Send(110);
    s.w.Frame();
    s.w.Frame();
    EXPECT_EQ(s.Children(), 2);
    EXPECT_EQ(s.Sv().Get(i_AliveCount), 2) << "nothing counted for the index without template";
    EXPECT_EQ(s.Sv().Get(i_GeneratedCount), 2);
}

/// The integer the spawner stored in its record (-1 without one).
int64_t Stored(uint32_t key)
{
    // A failed lookup, a missing record and a record without an integer all give -1. The cast
    // through uint32_t keeps bit 31 from turning the result negative, so 0x80000005 reads as
    // 2147483653 and cannot be confused with that -1.
    AI_tdst_FactoryData* record = nullptr;
    if (!AI_Factory_LoadKey(key, &record) || !record || !(record->uc_Flag & AI_Cuc_FactoryInteger)) return -1;
    return int64_t(uint32_t(AI_Factory_GetInteger(record)));
}

void StoreRequest(Scene& s)
{
    // The spawner writes its record when it takes this message, so the frame has to run before
    // Stored is called.
    AI_tdst_Message store{};
    store.l_Id = 7;
    store.l_Int1 = 1;
    AI_EvalFunc_MSGSend_C(s.S(), &store);
    s.w.Frame();
}

TEST(Spawner, ARestoredSpawnerGoesOnAfterTheLastDeadIndex)
{
    constexpr uint32_t kKey = 0x5a0000a1u;
    // It is kept outside the blocks because each world ends with its block and the next one starts
    // without records; the value is handed on through the Scene's last argument.
    int64_t record = -1;
    {
        Scene s(8, 1, kFarSpots, {}, 3, kKey);
        // Each kill brings the next index, so after five of them child 5 is alive. It is not part
        // of the stored count: the low bits hold the 5 killed, and bit 31 says that the generation
        // was still running.
        for (int32_t k = 0; k < 5; ++k) s.Kill(s.Child(k));
        ASSERT_EQ(s.Sv().Get(i_KilledCount), 5);
        ASSERT_EQ(s.Sv().Get(i_AliveCount), 1);
        StoreRequest(s);
        record = Stored(kKey);
        ASSERT_EQ(record, int64_t(0x80000005u)) << "killed 5, generating";
    }
    {
        // Auto start is switched off so that bit 31 of the record is the one thing that can start
        // the spawner. Of 8 actors 5 are dead, which leaves 3 fighters and index 5 as the next to
        // make.
        Scene s(8, 1, kFarSpots, [](Scene&, contentkit::EnemyModel& m) { m.Set(b_AutoStart, 0); }, 3, kKey, record);
        EXPECT_EQ(s.Sv().Get(i_KilledCount), 5);
        ASSERT_EQ(s.Children(), 1) << "bit 31 started it again";
        EXPECT_NE(s.Sv().Get(ao_Children, 5), 0u) << "index 5 first";
        EXPECT_EQ(s.Fighters(), 3);
        for (int32_t k = 5; k < 8; ++k)
        {
            ASSERT_NE(s.Child(k), nullptr) << k;
            s.Kill(s.Child(k));
        }
        EXPECT_EQ(s.Sv().Get(i_KilledCount), 8);
        StoreRequest(s);
        record = Stored(kKey);
        // With the last child dead the generation is over, so bit 31 is clear and the plain count
        // remains.
        EXPECT_EQ(record, 8);
    }
    {
        // Auto start is on here, and still nothing may be made: the restored count of killed
        // equals the total, so the generated count starts at 8 too.
        Scene s(8, 1, kFarSpots, {}, 3, kKey, record);
        s.w.Frame();
        EXPECT_EQ(s.Children(), 0) << "all were killed before the reload";
        EXPECT_EQ(s.Sv().Get(i_GeneratedCount), 8);
        EXPECT_EQ(s.Fighters(), 0);
    }
    {
        // A stored count above the spawner's total is taken as the total.
        Scene s(3, 1, kFarSpots, {}, 3, kKey, record);
        s.w.Frame();
        EXPECT_EQ(s.Sv().Get(i_KilledCount), 3);
        EXPECT_EQ(s.Children(), 0);
        EXPECT_EQ(s.Fighters(), 0);
    }
}

TEST(Spawner, ReleasingItsChildrenKillsThemAndMakesTheirGroupForgetTheSpawner)
{
    // The children's owner is the sender of their creation command: their
    // group, or the spawner itself when they have none.
    for (const bool grouped : {true, false})
    {
        SCOPED_TRACE(grouped);
        Scene s(2, 2, kFarSpots, [grouped](Scene& sc, contentkit::EnemyModel& m) {
            m.Set(i_SpawnKind, 1);
            // Index 20 is outside the two used here; its delay serves as a marker that the release
            // must leave unchanged, which the last check reads back.
            m.Set(af_IndexDelay, 20, 9.0f);
            if (!grouped) return;
            contentkit::EnemyModel g = contentkit::ActorGroupModel();
            g.Set(encounters::groups::i_Capacity, 6);
            g.Set(encounters::groups::b_GroupMode, 1);
            sc.w.AddGroup(g, {0, 6, 0});
            for (int i = 0; i < 2; ++i) m.SetKey(ao_ChildGroup, i, sc.w.GroupKey(0));
        });
        // The children take their creation command in this frame, and with it their owner.
        s.w.Frame();
        OBJ_tdst_GameObject* owner = grouped ? s.w.Group(0) : s.S();
        // The pointers are kept because the release clears the spawner's own entries, after which
        // Child no longer leads to them.
        std::vector<OBJ_tdst_GameObject*> children{s.Child(0), s.Child(1)};
        for (OBJ_tdst_GameObject* c : children)
            ASSERT_EQ(enemy::bird::Vars(AI_InstanceOfObject(c)).Get(enemy::bird::o_Owner), enemy::RefOf(owner));
        if (grouped)
        {
            ASSERT_EQ(s.w.G(0).Get(encounters::groups::o_Spawner), enemy::RefOf(s.S()));
        }

        Spawner_fnv_ReleaseAllChildren(s.S());
        s.w.Frame();
        EXPECT_EQ(s.Children(), 0);
        if (grouped)
        {
            EXPECT_EQ(s.w.G(0).Get(encounters::groups::o_Spawner), 0u);
            for (OBJ_tdst_GameObject* c : children)
                EXPECT_EQ(enemy::bird::Vars(AI_InstanceOfObject(c)).Get(enemy::bird::i_State), enemy::bird::kHurt)
                    << "a member of a group in group mode dies";
        }
        EXPECT_EQ(s.Sv().Get(af_IndexDelay, 20), 9.0f) << "the spawner's own words untouched";
    }
}

TEST(Spawner, ItsChildrensQuestionsAnswerThroughItAndNothingForAnObjectThatIsNoSpawner)
{
    // Two templates, one made and alive: two remain; no cinematic: the link
    // is closed.
    Scene s(2, 1, kFarSpots);
    OBJ_tdst_GameObject* child = s.Child(0);
    ASSERT_NE(child, nullptr);
    // The last field is the answer expected from the spawner itself; an object that is no spawner,
    // or none, has to give 0 throughout. For Spawner_fnb_IsLinkClosed that differs from the
    // spawner's 1, so its 0 does not prove an open link.
    const struct
    {
        const char* name;
        int32_t (*ask)(OBJ_tdst_GameObject*);
        int32_t spawner;
    } questions[] = {{"Spawner_fnb_IsAlerted", &Spawner_fnb_IsAlerted, 0},
                     {"Spawner_fni_GetRemainingCount", &Spawner_fni_GetRemainingCount, 2},
                     {"Spawner_fnb_HasLink", &Spawner_fnb_HasLink, 0},
                     {"Spawner_fnb_IsLinkClosed", &Spawner_fnb_IsLinkClosed, 1}};
    // The capture starts after the scene is built, so the text searched below comes from the calls
    // of this test and not from the loading.
    enemytest::LogCapture log;
    for (const auto& q : questions)
    {
        EXPECT_EQ(q.ask(s.S()), q.spawner) << q.name;
        EXPECT_EQ(q.ask(s.Actor(0)), 0) << q.name << " of a kit actor";
        EXPECT_EQ(q.ask(nullptr), 0) << q.name << " of none";
    }
    // Told of its child by an object that is no spawner, the spawner keeps it.
    Spawner_fnv_ActorGone(s.Actor(0), child);
    Spawner_fnv_DropActor(s.Actor(0), child);
    EXPECT_EQ(s.Child(0), child);
    EXPECT_EQ(s.Sv().Get(i_AliveCount), 1);
    const std::string text = log.Text();
    for (const char* name : {"Spawner_fnb_IsAlerted", "Spawner_fni_GetRemainingCount", "Spawner_fnb_HasLink",
                             "Spawner_fnb_IsLinkClosed", "Spawner_fnv_ActorGone", "Spawner_fnv_DropActor"})
        EXPECT_NE(text.find(std::string(name) + ": the object is no spawner (object of AI key 0x"), std::string::npos)
            << name;
    // Told by the spawner itself, the child is forgotten.
    Spawner_fnv_DropActor(s.S(), child);
    EXPECT_EQ(s.Sv().Get(ao_Children, 0), 0u);
}

// ---------------------------------------------------------------- the cinematic

constexpr uint32_t kPathKey = 0x5a0000c1u, kPathModelKey = 0x3200026eu;
// These are byte offsets to the first slot of each array or to a single word. Slots are 4 bytes
// apart, so slot 2 is reached with + 8, for example 584 + 8 = 592 for its actor.
constexpr uint32_t kPathPlaceRef = 132, kPathAssigned = 12, kPathActors = 584, kPathStopped = 336;

/// A scripted camera (the spawner's cinematic) whose placement reference of
/// slot 2 is the kit actor 1; the spawner's first index plays in slot 2.
void WithCinematic(Scene& sc, contentkit::EnemyModel& m)
{
    // The edit runs before Load, so the camera is in the world when the spawner looks for its key.
    // Its 220 words make 880 bytes, which covers the highest offset the tests read, 592.
    herotest::HeroWorld::WordObject path{kPathKey, kPathModelKey, {{kPathPlaceRef + 8, sc.ActorKey(1)}}};
    path.wordCount = 220;
    sc.w.e.world.wordObjects.push_back(path);
    m.SetKey(o_Cinematic, kPathKey);
    // The stored number is the slot plus one: 3 stands for slot 2.
    m.Set(ai_CineSlot, 0, 3);
    m.Set(af_CineFrequency, 0, 1.0f);
}

TEST(SpawnerCinematic, TheChildTakesItsSlotOfTheScriptedCameraAndIsSentToItsPlace)
{
    enemytest::LogCapture log;
    Scene s(1, 1, kFarSpots, WithCinematic);
    OBJ_tdst_GameObject* path = s.w.e.world.Other(kPathKey);
    ASSERT_NE(s.Child(0), nullptr);
    EXPECT_EQ(uint32_t(enemy::WordOf(path, kPathActors + 8)), enemy::RefOf(s.Child(0)));
    EXPECT_EQ(enemy::WordOf(path, kPathAssigned + 8), 1);
    EXPECT_EQ(enemy::WordOf(path, kPathActors), 0) << "no other slot is given";
    EXPECT_EQ(log.Count("Bad Cinematic Model"), 0u) << log.Text();
}

TEST(SpawnerCinematic, ASpawnerWhoseChildrenAllDiedStopsItsCinematicAtItsStart)
{
    constexpr uint32_t kKey = 0x5a0000c2u;
    for (const int64_t killed : {3, 2})
    {
        // The carried record gives the killed count without bit 31. With 3 of 3 killed there is
        // nobody left to play and the camera is stopped at once; with 2 of 3 one child is still to
        // come and it is left running.
        Scene s(3, 1, kFarSpots, WithCinematic, 3, kKey, killed);
        EXPECT_EQ(enemy::WordOf(s.w.e.world.Other(kPathKey), kPathStopped), killed == 3 ? 1 : 0) << killed << " killed";
    }
}
}  // namespace spawner_model_test
