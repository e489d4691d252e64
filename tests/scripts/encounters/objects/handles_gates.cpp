// Pull handles and teleport gates in a kit room: a kit actor drags a handle
// (its father while it holds it, as the hero's model holds one); passengers
// (the hero, kit actors) stand in a gate's zone or away from it; targets and
// slots are kit actors.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "MechanismTest.h"
#include "ai/AIfactory.h"
#include "ai/functions/AIFobjposition.h"
#include "contentkit/EnemyWriter.h"
#include "scripts/encounters/objects/MechanismProcs.h"
#include "scripts/encounters/objects/PullHandleVars.h"
#include "scripts/encounters/objects/TeleportGateVars.h"

namespace handles_gates_test
{
using namespace mechanismtest;
namespace hd = encounters::handle;
namespace gt = encounters::gate;

// Runs pull handles and teleport gates in a small simulated world and checks their state and the
// messages they send to kit actors. HandleRoom and GateRoom fill a model with actor keys, load it
// and keep the resulting object; the tests then drag it, tell it messages, step frames and look.
// They read the messages through Ids, which gives a message of id 2 by its third value, so 2/206
// reads as 206, and another by its own id. Reading empties the box, so a second look reports only
// what came since the first, and several tests depend on that order.
std::vector<int32_t> Ids(OBJ_tdst_GameObject* o)
{
    std::vector<int32_t> out;
    for (const Got& g : Received(o)) out.push_back(g.id == 2 ? g.value3 : g.id);
    return out;
}

// One handle at x = 2 with its puller, one target and one slot. The room's world owns the objects;
// the handle pointer is only borrowed from it and is set once the world has loaded.
struct HandleRoom
{
    EncounterWorld w;
    size_t puller = 0, target = 0, slot = 0;
    OBJ_tdst_GameObject* handle = nullptr;
    static constexpr V kHandle{2, 0, 1};

    // The model is taken by value, so the keys written here stay out of the caller's copy. Actors
    // are added first because their keys go into the model, and the model must be complete before
    // it is added and loaded.
    explicit HandleRoom(contentkit::EnemyModel m = contentkit::PullHandleModel(), bool initialPlacement = false)
    {
        // Only the restart test passes true; it expects the handle back on its rest point after a
        // reload.
        w.initialPlacement = initialPlacement;
        puller = w.e.AddActor({2, 0, 0});
        target = w.e.AddActor({-3, 0, 0});
        slot = w.e.AddActor({-3, 2, 0});
        m.SetKey(hd::mao_Targets, 0, w.e.ActorKey(target));
        m.SetKey(hd::mao_Slots, 0, w.e.ActorKey(slot));
        w.AddMechanism(m, contentkit::kPullHandleModelKey, kHandle);
        w.Load();
        handle = w.Mechanism(0);
    }
    OBJ_tdst_GameObject* Puller() const { return w.e.actors.at(puller); }
    hd::Vars H() const { return hd::Vars(AI_InstanceOfObject(handle)); }
    /// The puller takes the handle (it becomes his child and he tells it, as the hero does).
    void Grab()
    {
        EncounterWorld::Hang(handle, Puller());
        // The 213 carries the puller both as its object and as its sender; the frame after it lets
        // the handle read the message.
        AI_tdst_Message m{};
        m.l_Id = 213;
        m.ul_Object2 = enemy::RefOf(Puller());
        m.ul_Sender = enemy::RefOf(Puller());
        AI_EvalFunc_MSGSend_C(handle, &m);
        w.Frame();
    }
    /// The puller drags the handle to dx from its rest point.
    void DragTo(float dx)
    {
        // Distances count from the rest point, not from the last drag, so DragTo(0.5f) puts the
        // handle at x = 2.5 wherever it was before.
        const V at{kHandle.x + dx, kHandle.y, kHandle.z};
        AI_EvalFunc_OBJSetPos_C(handle, &at);
        w.Frame();
    }
    float FromRest() const { return enemy::PosOf(handle).x - kHandle.x; }
};

TEST(PullHandle, LetGoItStaysUntilAllowedThenSlidesBackAtItsSpeedOntoItsRestPoint)
{
    contentkit::EnemyModel m = contentkit::PullHandleModel();
    m.Set(hd::mb_NoStopAtMax, 1);
    // The full pull is 1 m here, so a return time of 2 s gives 1 / 2 = 0.5 m a second.
    m.Set(hd::mf_ReturnTime, 2.0f);  // 0.5 m a second
    HandleRoom r(m);
    r.Grab();
    // Adding 0.1f ten times lands slightly above 1, so the bound is 1.0001f; with 1.0f the tenth
    // step, the one that reaches the full pull, would be skipped.
    for (float dx = 0.1f; dx <= 1.0001f; dx += 0.1f) r.DragTo(dx);
    EXPECT_EQ(Ids(r.w.e.actors[r.target]), std::vector<int32_t>{110}) << "once, at the full pull";
    const auto slot = Ids(r.w.e.actors[r.slot]);
    ASSERT_FALSE(slot.empty());
    EXPECT_EQ(slot.front(), 206) << "the slot started at the full pull";
    EncounterWorld::Hang(r.handle, nullptr);
    RunFor(r.w, 0.4f);
    EXPECT_EQ(r.H().Get(hd::mo_Puller), enemy::RefOf(r.Puller())) << "under 0.5 s: still his";
    // 1.4 s after the release the 0.5 s are over and the puller is forgotten, but without a 252
    // the handle stays where it was left.
    RunFor(r.w, 1.0f);
    EXPECT_NEAR(r.FromRest(), 1.0f, 1e-4f) << "not allowed back yet";
    EXPECT_EQ(r.H().Get(hd::mo_Puller), 0u);
    Tell(r.handle, 252);
    r.w.Frame();
    float last = r.FromRest();
    int frames = 0;
    // A long frame moves it by at most 0.05 s of travel.
    r.w.Frame(0.2f);
    EXPECT_NEAR(last - r.FromRest(), 0.05f * 0.5f, 1e-4f);
    last = r.FromRest();
    // The limit of 400 frames makes a handle that never gets home fail the checks below instead of
    // hanging the test.
    while (r.FromRest() > 0.0f && frames < 400)
    {
        r.w.Frame();
        EXPECT_LE(last - r.FromRest(), herotest::kFrame * 0.5f + 1e-5f);
        last = r.FromRest();
        ++frames;
    }
    // Compared without a tolerance: the last step must end on the rest point itself, neither short
    // of it nor past it.
    EXPECT_EQ(enemy::PosOf(r.handle).x, HandleRoom::kHandle.x) << "exactly on its rest point";
    // Before the loop the handle had already moved one normal frame and the capped long frame,
    // 0.05 * 0.5 = 0.025 m. The rest of the metre at 0.5 m a second takes 0.975 / 0.5 = 1.95 s,
    // less one frame.
    EXPECT_NEAR(frames * herotest::kFrame, (1.0f - 0.025f - 0.5f * herotest::kFrame) / 0.5f, 0.05f);
    r.w.Frame();
    EXPECT_EQ(Ids(r.w.e.actors[r.target]), std::vector<int32_t>{111}) << "at rest, once";
    RunFor(r.w, 0.5f);
    EXPECT_TRUE(Ids(r.w.e.actors[r.target]).empty());
    EXPECT_EQ(r.H().Get(hd::mb_Triggered), 0);
}

TEST(PullHandle, PulledToItsLimitItStopsAndTheHerosFilterFallsBack)
{
    HandleRoom r;
    r.Grab();
    r.DragTo(0.5f);
    int32_t out = -1;
    IO_PullHandle_fni_FilterAction(r.handle, &out, 5, 6);
    EXPECT_EQ(out, 5);
    // A single jump past the 1 m limit; the state must change even though no frame saw the handle
    // exactly at 1 m.
    r.DragTo(1.2f);
    EXPECT_EQ(r.H().Get(hd::mi_State), hd::kAtLimit);
    EXPECT_EQ(EncounterWorld::SlotKey(r.handle, 2), 0u) << "its track stopped";
    // out still holds 5 from the first call, so reading 6 proves that the filter wrote the
    // fallback.
    IO_PullHandle_fni_FilterAction(r.handle, &out, 5, 6);
    EXPECT_EQ(out, 6);
    EXPECT_EQ(Ids(r.w.e.actors[r.target]), std::vector<int32_t>{110});
}

TEST(PullHandle, WaitingAtItsRestPointItTellsTargetsAndSlotsOnceThenGoesIdle)
{
    contentkit::EnemyModel m = contentkit::PullHandleModel();
    m.Set(hd::mb_NoStopAtMax, 1);
    m.Set(hd::mf_ReturnTime, 0.25f);  // 4 m a second
    m.Set(hd::mb_WaitAtRest, 1);
    m.Set(hd::mf_RestDelay, 1.0f);
    HandleRoom r(m);
    r.Grab();
    for (float dx = 0.1f; dx <= 1.0001f; dx += 0.1f) r.DragTo(dx);
    ASSERT_EQ(Ids(r.w.e.actors[r.target]), std::vector<int32_t>{110});
    // Read only to empty the slot's box, so that messages from the pull do not mix with those of
    // the return.
    Ids(r.w.e.actors[r.slot]);
    EncounterWorld::Hang(r.handle, nullptr);
    // Longer than the 0.5 s for which a released handle still counts as held.
    RunFor(r.w, 0.6f);
    Tell(r.handle, 252);
    // The messages of the targets and the slots, taken every frame (a box holds only a few).
    std::vector<int32_t> target, slot;
    const auto run = [&](float seconds) {
        target.clear(), slot.clear();
        for (float t = 0.0f; t < seconds; t += herotest::kFrame)
        {
            r.w.Frame();
            for (int32_t id : Ids(r.w.e.actors[r.target])) target.push_back(id);
            for (int32_t id : Ids(r.w.e.actors[r.slot])) slot.push_back(id);
        }
    };
    // At 4 m a second the metre back takes 0.25 s, so this run ends about 0.25 s into the 1 s
    // wait.
    run(0.5f);
    ASSERT_EQ(enemy::PosOf(r.handle).x, HandleRoom::kHandle.x) << "back on its rest point";
    EXPECT_EQ(r.H().Get(hd::mi_State), hd::kBackAtRest) << "waiting";
    EXPECT_EQ(target, std::vector<int32_t>{111}) << "once on arrival, not every frame of the wait";
    // Counts 253 alone, so that other messages to the slot do not matter.
    EXPECT_EQ(std::count(slot.begin(), slot.end(), 253), 1);
    // 1.5 s in total, past the 0.25 s of travel plus the 1 s of waiting.
    run(1.0f);
    EXPECT_TRUE(target.empty());
    EXPECT_EQ(std::count(slot.begin(), slot.end(), 253), 0);
    EXPECT_EQ(r.H().Get(hd::mi_State), hd::kIdle) << "the wait over";
    EXPECT_EQ(r.H().Get(hd::mb_Triggered), 0);
}

TEST(PullHandle, WithoutAFullDistanceAnyPullIsAFullPull)
{
    contentkit::EnemyModel m = contentkit::PullHandleModel();
    m.Set(hd::mb_NoStopAtMax, 1);
    // With a full distance of zero there is nothing to measure the pull against, so the ratio must
    // be 1 at 0.1 m and still 1 at 0.3 m.
    m.Set(hd::mf_MaxDistance, 0.0f);
    HandleRoom r(m);
    r.Grab();
    r.DragTo(0.1f);
    EXPECT_EQ(r.H().Get(hd::mf_Ratio), 1.0f);
    EXPECT_EQ(Ids(r.w.e.actors[r.target]), std::vector<int32_t>{110});
    r.DragTo(0.3f);
    EXPECT_EQ(r.H().Get(hd::mf_Ratio), 1.0f);
    EXPECT_TRUE(Ids(r.w.e.actors[r.target]).empty()) << "one full pull";
}

// ---------------------------------------------------------------- gates

struct GateRoom
{
    EncounterWorld w;
    std::vector<size_t> actors;
    size_t target = 0;
    OBJ_tdst_GameObject* gate = nullptr;
    static constexpr V kGate{0, 0, 0};

    /// Passengers: -1 none, 0 the hero, i > 0 kit actor i - 1 (placed at the given spots).
    GateRoom(std::vector<int> passengers, std::vector<V> spots, bool rearm = false)
    {
        // A passenger number i above 0 needs at least i spots. The hero needs none: he already
        // stands in the gate's zone, which the cases listing him rely on.
        for (const V& s : spots) actors.push_back(w.e.AddActor(s));
        target = w.e.AddActor({-4, 4, 0});
        contentkit::EnemyModel m = contentkit::TeleportGateModel();
        // Active from loading, so a test needs no activation message before the gate looks at its
        // passengers.
        m.Set(gt::mb_StartActive, 1);
        m.Set(gt::mb_Rearm, rearm);
        m.SetKey(gt::mao_Targets, 0, w.e.ActorKey(target));
        for (size_t i = 0; i < passengers.size(); ++i)
            if (passengers[i] >= 0)
                m.SetKey(gt::mao_Passengers, int32_t(i),
                         passengers[i] == 0 ? 1u : w.e.ActorKey(actors[size_t(passengers[i] - 1)]));
        w.AddMechanism(m, contentkit::kTeleportGateModelKey, kGate);
        w.Load();
        gate = w.Mechanism(0);
    }
    // How many messages the target got since the last call; reading empties the box, so each call
    // covers only the time after the one before.
    int Acted() { return int(Ids(w.e.actors[target]).size()); }
};

TEST(PullHandle, ARestartTakesNothingFromItsStoredStateAndStartsAtRest)
{
    // Pulled to its limit, the handle stores its state word (7/1), which a
    // checkpoint keeps; its restore reads the record and applies nothing,
    // so the restart finds it idle on its rest point, nobody's.
    constexpr int32_t kOwner = 0x0d00c0c1;
    contentkit::EnemyModel m = contentkit::PullHandleModel();
    m.Set(hd::mk_owner, kOwner);
    HandleRoom r(m, true);
    r.Grab();
    // Stopping at the limit is left as the model has it, unlike in the tests that set
    // mb_NoStopAtMax.
    for (float dx = 0.1f; dx <= 1.0001f; dx += 0.1f) r.DragTo(dx);
    ASSERT_EQ(r.H().Get(hd::mb_Triggered), 1);
    Tell(r.handle, 7, 1);
    r.w.Frame();
    {
        AI_tdst_FactoryData* record = nullptr;
        ASSERT_TRUE(AI_Factory_LoadKey(uint32_t(kOwner), &record) && record);
        const int32_t stored = AI_Factory_GetInteger(record);
        // The low byte of the stored word holds the state, and bit 0x200 the triggered flag.
        EXPECT_NE(stored & 0xff, hd::kIdle) << "a state other than idle stored";
        EXPECT_EQ(stored & 0x200, 0x200) << "triggered stored";
    }
    // The backup must come after the 7/1 has been handled and before the reload, as at a
    // checkpoint; otherwise the restart would not face the stored word.
    AI_Factory_BackupAll();
    // Let go first, so that the handle does not enter the restart as the puller's child.
    EncounterWorld::Hang(r.handle, nullptr);
    r.w.Reload(r.handle);
    EXPECT_EQ(r.H().Get(hd::mi_State), hd::kIdle);
    EXPECT_EQ(r.H().Get(hd::mb_Triggered), 0);
    EXPECT_EQ(r.H().Get(hd::mo_Puller), 0u);
    EXPECT_NEAR(r.FromRest(), 0.0f, 1e-4f);
}

TEST(TeleportGate, ItActsOnlyWhenEveryListedPassengerStandsInItsZone)
{
    const struct
    {
        const char* name;
        std::vector<int> passengers;
        std::vector<V> spots;
        bool acts;
    } cases[] = {
        {"no passengers", {-1, -1, -1}, {{0.2f, 0, 0}}, false},
        {"the hero and an actor, both in", {0, 1, -1}, {{0.2f, 0, 0}}, true},
        {"an actor outside", {0, 1, 2}, {{0.2f, 0, 0}, {4, 4, 0}}, false},
        {"an empty slot between", {1, -1, 0}, {{0.2f, 0.1f, 0}}, true},
    };
    for (const auto& c : cases)
    {
        GateRoom r(c.passengers, c.spots);
        RunFor(r.w, 0.2f);
        EXPECT_EQ(r.Acted() > 0, c.acts) << c.name;
    }
}

TEST(TeleportGate, DoneWithoutReArmingItIgnoresActivation)
{
    for (bool rearm : {false, true})
    {
        GateRoom r({0, -1, -1}, {{0.2f, 0, 0}}, rearm);
        RunFor(r.w, 0.2f);
        // This look also empties the box, so the one further down sees only what the gate does
        // after the new activations.
        EXPECT_GE(r.Acted(), 1) << rearm;
        Tell(r.gate, 110);
        Tell(r.gate, 2, 206);
        RunFor(r.w, 0.2f);
        // Re-armed without carrying, it acts every frame its passengers stand in its zone.
        EXPECT_EQ(r.Acted() > 0, rearm) << rearm;
        EXPECT_EQ(gt::Vars(AI_InstanceOfObject(r.gate)).Get(gt::mb_Done), rearm ? 0 : 1) << rearm;
    }
}
}  // namespace handles_gates_test
