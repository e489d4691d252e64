// Breakable barriers (animated by a kit action kit: actions 0, 1 and 2, the
// break's action 1 half a second long) with a kit actor as their collision
// holder, and event-track triggers over objects whose event tracks wait for
// set times; both across a reload through their owner keys (the checkpoint
// restart of the object).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MechanismTest.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFevents.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFgrid.h"
#include "contentkit/ReservoirWriter.h"
#include "scripts/encounters/objects/BreakableBarrierVars.h"
#include "scripts/encounters/objects/EventTrackTriggerVars.h"

namespace barriers_track_triggers_test
{
using namespace mechanismtest;
namespace bb = objects::barrier;
namespace tt = objects::tracktrigger;

constexpr uint32_t kBreakTrack = 0x3200258du, kPlayTrack = 0x01000022u, kTriggerMessages = 0x01000012u;

// ---------------------------------------------------------------- barriers

struct BarrierRoom
{
    explicit BarrierRoom(int32_t owner = -1, bool markGrid = false)
    {
        w.e.Grid(std::vector<std::string>(10, ".........."), -5.0f, -5.0f);
        holder = w.e.AddActor({2, 2, 0});
        contentkit::EnemyModel m = contentkit::BreakableBarrierModel();
        m.SetKey(bb::mo_Holder, w.e.ActorKey(holder));
        m.Set(bb::mk_owner, owner);
        m.Set(bb::mb_MarkGrid, markGrid ? 1 : 0);
        m.Set(bb::mi_GridValue, 16);
        const std::vector<contentkit::EnemyAction> actions = {{0, true, 60}, {1, false, 30}, {2, true, 60}};
        index = w.e.AddOther(m, contentkit::kBreakableBarrierModelKey, at, 0.5f, actions);
        w.Load();
        barrier = w.e.others.at(index);
        w.Frame();
    }
    bb::Vars B() const { return bb::Vars(AI_InstanceOfObject(barrier)); }
    int32_t Action() const { return AI_EvalFunc_ACTGetAction_C(barrier); }
    int32_t HolderCobs() const { return AI_EvalFunc_COLGetActiveCobs_C(w.e.actors[holder]); }
    int32_t Cell() const { return AI_EvalFunc_GRIDGetCellValue_C(barrier, &at); }
    EncounterWorld w;
    size_t holder = 0, index = 0;
    V at{-2, 0.3f, 0};
    OBJ_tdst_GameObject* barrier = nullptr;
};

TEST(BreakableBarrier, ItPlaysActionOneThenTwoAndIsThenBrokenWithoutItsHoldersCollisions)
{
    BarrierRoom r;
    EXPECT_EQ(r.Action(), 0);
    const int32_t intact = r.HolderCobs();
    EXPECT_NE(intact, 0) << "the holder blocks while intact";
    Tell(r.barrier, 110);
    r.w.Frame();
    r.w.Frame();
    EXPECT_EQ(r.Action(), 1);
    EXPECT_EQ(r.B().Get(bb::mb_Running), 1);
    EXPECT_EQ(r.B().Get(bb::mb_Broken), 0);
    // A second trigger during the break changes nothing.
    Tell(r.barrier, 2, 206);
    RunFor(r.w, 0.3f);
    EXPECT_EQ(r.Action(), 1);
    EXPECT_EQ(r.HolderCobs(), intact);
    RunFor(r.w, 0.5f);
    EXPECT_EQ(r.Action(), 2);
    EXPECT_EQ(r.B().Get(bb::mb_Broken), 1);
    EXPECT_EQ(r.HolderCobs(), 0);
    EXPECT_EQ(EncounterWorld::SlotKey(r.barrier, 2), 0u);
    Tell(r.barrier, 110);
    RunFor(r.w, 0.2f);
    EXPECT_EQ(EncounterWorld::SlotKey(r.barrier, 2), 0u) << "broken is final";
    EXPECT_EQ(r.Action(), 2);
}

TEST(BreakableBarrier, BrokenIsStoredOnlyWithAnOwnerKey)
{
    const struct
    {
        const char* name;
        int32_t owner;
        bool broken;
    } cases[] = {{"with a key", 0x0b00e101, true}, {"without a key", -1, false}};
    for (const auto& c : cases)
    {
        BarrierRoom r(c.owner);
        Tell(r.barrier, 110);
        RunFor(r.w, 1.0f);
        ASSERT_EQ(r.B().Get(bb::mb_Broken), 1) << c.name;
        Tell(r.barrier, 7, 1);
        r.w.Frame();
        AI_EvalFunc_FACTBackupAll_C();
        r.w.Reload(r.barrier);
        EXPECT_EQ(r.B().Get(bb::mb_Broken), c.broken ? 1 : 0) << c.name;
        EXPECT_EQ(r.Action(), c.broken ? 2 : 0) << c.name;
        EXPECT_EQ(r.HolderCobs() == 0, c.broken) << c.name;
        Tell(r.barrier, 110);
        RunFor(r.w, 0.2f);
        EXPECT_EQ(EncounterWorld::SlotKey(r.barrier, 2) == kBreakTrack, !c.broken) << c.name;
    }
    AI_EvalFunc_FACTFreeAll_C();
}

TEST(BreakableBarrier, TheGridCellsUnderItKeepTheirRaisedValueAfterTheBreak)
{
    for (bool mark : {false, true})
    {
        BarrierRoom r(-1, mark);
        EXPECT_EQ(r.Cell(), mark ? 16 : 0) << mark;
        Tell(r.barrier, 110);
        RunFor(r.w, 1.0f);
        ASSERT_EQ(r.B().Get(bb::mb_Broken), 1);
        EXPECT_EQ(r.Cell(), mark ? 16 : 0) << mark;
    }
}

// ---------------------------------------------------------------- event-track triggers

struct TriggerRoom
{
    /// A trigger over objects whose tracks last the times (empty: an
    /// object without tracks, a kit actor).
    explicit TriggerRoom(const std::vector<std::vector<float>>& objects, int32_t owner = -1, int32_t notify = 0)
    {
        contentkit::EnemyModel m = contentkit::EventTrackTriggerModel();
        for (size_t i = 0; i < objects.size(); ++i)
        {
            const uint32_t key = objects[i].empty() ? w.e.ActorKey(w.e.AddActor({float(i), 3, 0}))
                                                    : w.AddTrackObject({float(i), -3, 0}, objects[i]);
            keys.push_back(key);
            m.SetKey(tt::mao_TrackObjects, int32_t(i), key);
        }
        m.Set(tt::mk_owner, owner);
        m.Set(tt::mai_EndNotify, 0, notify);
        w.AddMechanism(m, contentkit::kEventTrackTriggerModelKey, {0, 0, 0});
        w.Load();
        trigger = w.Mechanism(0);
        w.Frame();
    }
    tt::Vars T() const { return tt::Vars(AI_InstanceOfObject(trigger)); }
    EncounterWorld w;
    std::vector<uint32_t> keys;
    OBJ_tdst_GameObject* trigger = nullptr;
};

TEST(EventTrackTrigger, ItIsDoneOnceEveryObjectsTracksHaveStopped)
{
    const struct
    {
        const char* name;
        std::vector<std::vector<float>> objects;
        float doneAfter;  ///< seconds of frames after the frame that reads the activation
    } cases[] = {
        {"no objects", {}, 0.0f},
        {"objects without event tracks", {{}, {}}, 0.0f},
        {"tracks of 0.5 s and 1 s", {{0.5f}, {1.0f, 0.2f}}, 1.0f},
    };
    for (const auto& c : cases)
    {
        TriggerRoom r(c.objects);
        EXPECT_EQ(EncounterWorld::SlotKey(r.trigger, 0), kTriggerMessages) << c.name;
        Tell(r.trigger, 110);
        r.w.Frame();
        if (c.doneAfter > 0.5f)
        {
            EXPECT_EQ(EncounterWorld::SlotKey(r.trigger, 2), kPlayTrack) << c.name;
            RunFor(r.w, c.doneAfter - 0.1f);
            EXPECT_EQ(r.T().Get(tt::mi_State), tt::kReady) << c.name << ": still playing";
        }
        if (c.doneAfter > 0.5f) RunFor(r.w, 0.1f + 2 * herotest::kFrame);
        EXPECT_EQ(r.T().Get(tt::mi_State), tt::kEnded) << c.name;
        EXPECT_EQ(EncounterWorld::SlotKey(r.trigger, 2), 0u) << c.name;
    }
}

TEST(EventTrackTrigger, AnActivationWhilePlayingDoesNotRestartAndOneWhenDoneIsIgnored)
{
    TriggerRoom r(std::vector<std::vector<float>>{{1.0f}});
    Tell(r.trigger, 2, 206);
    RunFor(r.w, 0.6f);
    Tell(r.trigger, 110);
    RunFor(r.w, 0.5f + 2 * herotest::kFrame);
    EXPECT_EQ(r.T().Get(tt::mi_State), tt::kEnded) << "ends 1 s after the first activation";
    OBJ_tdst_GameObject* o = r.w.e.world.Other(r.keys[0]);
    ASSERT_NE(o, nullptr);
    Tell(r.trigger, 110);
    RunFor(r.w, 0.2f);
    EXPECT_EQ(EncounterWorld::SlotKey(r.trigger, 2), 0u);
    EXPECT_TRUE(AI_EvalFunc_EVEObjectAllStopped_C(o)) << "no new run";
}

TEST(EventTrackTrigger, ACheckpointStoresItsStateAndADoneTriggerStaysInertAfterAReload)
{
    const struct
    {
        const char* name;
        int32_t owner;
        float playFor;  ///< after the activation, before the checkpoint
        int32_t stored;
    } cases[] = {
        {"checkpoint while playing", 0x0b00e201, 0.3f, tt::kReady},
        {"checkpoint when done", 0x0b00e202, 1.2f, tt::kEnded},
    };
    for (const auto& c : cases)
    {
        TriggerRoom r(std::vector<std::vector<float>>{{1.0f}}, c.owner);
        Tell(r.trigger, 110);
        RunFor(r.w, c.playFor);
        Tell(r.trigger, 7, 1);
        r.w.Frame();
        ASSERT_TRUE(AI_EvalFunc_FACTLoadKey_C(c.owner)) << c.name;
        EXPECT_EQ(AI_EvalFunc_FACTGetInteger_C(), c.stored) << c.name;
        AI_EvalFunc_FACTBackupAll_C();
        r.w.Reload(r.trigger);
        EXPECT_EQ(r.T().Get(tt::mi_State), c.stored) << c.name;
        EXPECT_EQ(EncounterWorld::SlotKey(r.trigger, 0) == kTriggerMessages, c.stored == tt::kReady) << c.name;
        Tell(r.trigger, 110);
        RunFor(r.w, 0.2f);
        EXPECT_EQ(EncounterWorld::SlotKey(r.trigger, 2) == kPlayTrack, c.stored == tt::kReady)
            << c.name << ": armed plays again, done stays inert";
    }
    AI_EvalFunc_FACTFreeAll_C();
}
}  // namespace barriers_track_triggers_test
