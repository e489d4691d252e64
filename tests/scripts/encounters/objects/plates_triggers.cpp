// Pressure plates, hang triggers and trapeze triggers in a kit room: a kit
// actor steps on plates (the hero stands near, as the plate's proximity
// gate wants him), the hero stands under a plate above him, and hangs from
// triggers (their child, as his model hangs him); targets and the
// registry's listener are kit actors.

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

#include "MechanismTest.h"
#include "ai/AIfactory.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjposition.h"
#include "contentkit/EnemyWriter.h"
#include "scripts/encounters/objects/DoorVars.h"
#include "scripts/encounters/objects/HangTriggerVars.h"
#include "scripts/encounters/objects/MechanismProcs.h"
#include "scripts/encounters/objects/PressurePlateVars.h"
#include "scripts/encounters/objects/TrapezeTriggerVars.h"

namespace plates_triggers_test
{
using namespace mechanismtest;
namespace pl = encounters::plate;
namespace hg = encounters::hang;
namespace tz = encounters::trapeze;

// Flattens the messages an actor received into one list of numbers, so a test can compare the
// whole sequence at once. A message with id 2 yields its event code in value3, and other ids come
// out negated: id 2 with value3 206 gives 206, while id 111 gives -111 and so cannot pass for an
// event code. The tests rely on a read emptying the actor's list: one that has read 206 later
// expects 250 alone.
std::vector<int32_t> Codes(OBJ_tdst_GameObject* o)
{
    std::vector<int32_t> out;
    for (const Got& g : Received(o)) out.push_back(g.id == 2 ? g.value3 : -g.id);
    return out;
}

// ---------------------------------------------------------------- plates

struct PlateRoom
{
    // The targets are kept as indices into the world's actor list and looked up when needed,
    // because their keys go into the model before the world is loaded.
    EncounterWorld w;
    std::vector<size_t> targets;
    size_t walker = 0;
    OBJ_tdst_GameObject* plate = nullptr;
    // The walker's two places. They are static so that a test which builds its own world can use
    // the same ones.
    static constexpr V kPlate{2, 0, 0}, kAway{-2, -3, 0};

    // The model comes by value because the target keys are written into it here, which leaves the
    // caller's copy as it was. The order matters: the actors are added first since the model needs
    // their keys, the model is complete before it is added, and the plate's object is fetched
    // after the load.
    explicit PlateRoom(contentkit::EnemyModel m = contentkit::PressurePlateModel(), int targetCount = 2,
                       bool initialPlacement = false)
    {
        w.registry = true;
        w.initialPlacement = initialPlacement;
        walker = w.e.AddActor(kAway);
        for (int i = 0; i < targetCount; ++i)
        {
            targets.push_back(w.e.AddActor({-3, float(i) * 2, 0}));
            m.SetKey(pl::mao_Targets, i, w.e.ActorKey(targets.back()));
        }
        w.AddMechanism(m, contentkit::kPressurePlateModelKey, kPlate);
        w.Load();
        plate = w.Mechanism(0);
    }
    // Takes the plate's instance afresh at each call, so a test can go on using it after a reload.
    pl::Vars P() const { return pl::Vars(AI_InstanceOfObject(plate)); }
    OBJ_tdst_GameObject* Target(size_t i) const { return w.e.actors.at(targets.at(i)); }
    // Moves the walker at once, without running a frame. The plate's reaction shows after the
    // caller has run the world for a while.
    void Step(bool on) { Place(w.e.actors.at(walker), on ? kPlate : kAway); }
    static void Place(OBJ_tdst_GameObject* o, const V& at) { AI_EvalFunc_OBJSetPos_C(o, &at); }
};

// Follows one full press: idle, sinking, down, released. Since reading the targets empties their
// lists, the 206 check also shows that it came once during the whole descent, and the 250 check
// that stepping off brought nothing else.
TEST(PressurePlate, SteppingOnSendsActivationOnceAndSinksSteppingOffSends250)
{
    // The set-up's down position is the local 0.15 below the rest; a plate
    // that sinks from where it is pressed goes 0.14695 down from there.
    const struct
    {
        int32_t fromHere;
        float sink;
    } cases[] = {{0, 0.15f}, {1, 0.14695f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fromHere);
        contentkit::EnemyModel m = contentkit::PressurePlateModel();
        m.Set(pl::mb_SinkFromHere, c.fromHere);
        PlateRoom r(m);
        // Read before the walker steps on, as both depths are measured from the untouched plate.
        const float rest = enemy::PosOf(r.plate).z;
        RunFor(r.w, 0.3f);
        EXPECT_TRUE(Codes(r.Target(0)).empty()) << "nobody on it";
        r.Step(true);
        RunFor(r.w, 0.1f);
        EXPECT_EQ(r.P().Get(pl::mi_State), pl::kSinking);
        // Together with the 0.1 s above, 0.7 s have passed since the step, which is enough for the
        // whole descent.
        RunFor(r.w, 0.6f);
        EXPECT_EQ(r.P().Get(pl::mi_State), pl::kDown);
        EXPECT_NEAR(rest - enemy::PosOf(r.plate).z, c.sink, 1e-5f);
        for (size_t i = 0; i < 2; ++i) EXPECT_EQ(Codes(r.Target(i)), std::vector<int32_t>{206}) << i;
        r.Step(false);
        RunFor(r.w, 0.2f);
        EXPECT_EQ(r.P().Get(pl::mi_State), pl::kReleased);
        for (size_t i = 0; i < 2; ++i) EXPECT_EQ(Codes(r.Target(i)), std::vector<int32_t>{250}) << i;
        RunFor(r.w, 1.0f);
        EXPECT_EQ(r.P().Get(pl::mi_State), pl::kReleased) << "nothing more until a deactivation";
    }
}

// Covers the two ways a plate takes its activation back. Message 2 with 207 passes over door
// targets, while the 251 sent after the last let-go reaches the door as well. The test itself
// sends the 252 requests in place of the targets.
TEST(PressurePlate, TheLastLetGoBrings251AndDeactivationSparesTheDoors)
{
    // Target 0 a kit actor, target 1 a door that stays open long.
    contentkit::EnemyModel m = contentkit::PressurePlateModel();
    contentkit::EnemyModel d = contentkit::DoorModel();
    // Far longer than the few seconds this test runs, so the door cannot close by its own timer
    // and a change of its state must come from the plate.
    d.Set(encounters::door::mf_WaitTime, 100.0f);
    EncounterWorld w;
    const size_t actor = w.e.AddActor({-3, 0, 0}), walker = w.e.AddActor(PlateRoom::kAway);
    // The door is added before the plate because the plate's second target is the key of mechanism
    // 0. This order also makes the door Mechanism(0) and the plate Mechanism(1) below.
    w.AddMechanism(d, contentkit::kDoorModelKey, {-3, 3, 0});
    m.SetKey(pl::mao_Targets, 0, w.e.ActorKey(actor));
    m.SetKey(pl::mao_Targets, 1, w.e.OtherKey(0));
    w.AddMechanism(m, contentkit::kPressurePlateModelKey, PlateRoom::kPlate);
    w.Load();
    OBJ_tdst_GameObject* door = w.Mechanism(0);
    OBJ_tdst_GameObject* plate = w.Mechanism(1);
    pl::Vars v(AI_InstanceOfObject(plate));
    PlateRoom::Place(w.e.actors[walker], PlateRoom::kPlate);
    RunFor(w, 1.5f);
    EXPECT_EQ(encounters::door::Vars(AI_InstanceOfObject(door)).Get(encounters::door::mi_State),
              encounters::door::kOpen) << "the plate opened the door";
    // One count for each of the two targets. The two 252 messages further down bring it to 1 and
    // then to 0.
    EXPECT_EQ(v.Get(pl::mi_Waiting), 2);
    // Off the plate, then deactivated: the door keeps open, the actor is told.
    PlateRoom::Place(w.e.actors[walker], PlateRoom::kAway);
    RunFor(w, 0.2f);
    // Throws away the 206 and 250 of the press, so that the next read shows what the deactivation
    // alone sent.
    EncounterWorld::Take(w.e.actors[actor]);
    Tell(plate, 2, 207);
    RunFor(w, 0.7f);
    EXPECT_EQ(Codes(w.e.actors[actor]), std::vector<int32_t>{207});
    EXPECT_EQ(encounters::door::Vars(AI_InstanceOfObject(door)).Get(encounters::door::mi_State),
              encounters::door::kOpen) << "no 207 to a door";
    EXPECT_EQ(v.Get(pl::mi_State), pl::kIdle) << "risen and back at rest";
    // The targets' let-go requests: the second brings 251 to all, which closes the door.
    Tell(plate, 252);
    w.Frame();
    EXPECT_TRUE(Codes(w.e.actors[actor]).empty()) << "one target still holds on";
    Tell(plate, 252);
    w.Frame();
    EXPECT_EQ(Codes(w.e.actors[actor]), std::vector<int32_t>{251});
    // One more frame lets the door act on the 251 that the actor has already received.
    w.Frame();
    EXPECT_NE(encounters::door::Vars(AI_InstanceOfObject(door)).Get(encounters::door::mi_State),
              encounters::door::kOpen);
}

// The test array works as a switch and its value is not the waiting time. Target 1 has 1.0 there
// and 0.5 in the delays, and its 207 has arrived 0.6 s after the deactivation; a wait of 1.0 s
// would still be running then.
TEST(PressurePlate, ItsDeactivationTestsOneArrayAndDelaysWithTheOther)
{
    // Both targets have a delay of 0.5 s; only target 1 has a non-zero
    // entry in the deactivation test array: target 0 is told 207 at once,
    // target 1 after its delay.
    contentkit::EnemyModel m = contentkit::PressurePlateModel();
    for (int32_t i = 0; i < 2; ++i) m.Set(pl::maf_Delays, i, 0.5f);
    m.Set(pl::maf_DeactTest, 1, 1.0f);
    PlateRoom r(m);
    r.Step(true);
    // Long enough for the 206 to arrive even if the 0.5 s delay applies to the activation too.
    RunFor(r.w, 1.5f);
    r.Step(false);
    RunFor(r.w, 0.2f);
    ASSERT_EQ(r.P().Get(pl::mi_State), pl::kReleased);
    // Nothing has been read so far, so both messages of the press are still listed, in the order
    // they came. The read also clears them before the deactivation.
    for (size_t i = 0; i < 2; ++i) EXPECT_EQ(Codes(r.Target(i)), (std::vector<int32_t>{206, 250})) << i;
    Tell(r.plate, 2, 207);
    RunFor(r.w, 0.1f);
    EXPECT_EQ(Codes(r.Target(0)), std::vector<int32_t>{207}) << "its test entry 0: at once";
    EXPECT_TRUE(Codes(r.Target(1)).empty());
    RunFor(r.w, 0.5f);
    EXPECT_EQ(Codes(r.Target(1)), std::vector<int32_t>{207}) << "after the delay of its entry";
}

// No kit actor is added here, so the hero is the one who can press the plate. The same plate is
// hung at two heights over the origin: at 0.5 it leaves its idle state, at 1.4 it stays in it.
TEST(PressurePlate, TheHeroWellBelowThePlateDoesNotPressIt)
{
    const struct
    {
        float height;
        bool pressed;
    } cases[] = {{0.5f, true}, {1.4f, false}};
    for (const auto& c : cases)
    {
        EncounterWorld w;
        w.AddMechanism(contentkit::PressurePlateModel(), contentkit::kPressurePlateModelKey, {0, 0, c.height});
        w.Load();
        RunFor(w, 0.3f);
        // Compares with idle instead of naming a state, since after 0.3 s a pressed plate may be
        // at whatever point of its descent.
        EXPECT_EQ(pl::Vars(AI_InstanceOfObject(w.Mechanism(0))).Get(pl::mi_State) != pl::kIdle, c.pressed) << c.height;
    }
}

// Checks the layout of the integer stored under the owner key: the waiting count in the lowest
// four bits, the on-count from 16 upwards, and 512 on top. With an on-count of 1 the sum would be
// 2 + 16 + 512 = 530.
TEST(PressurePlate, TheSavedIntegerPacksItsCountersBitForBit)
{
    contentkit::EnemyModel m = contentkit::PressurePlateModel();
    m.Set(pl::mk_owner, 0x0d00c011);
    // Three targets, so that a single 252 leaves a waiting count of 2, which differs both from the
    // number of targets and from zero.
    PlateRoom r(m, 3);
    r.Step(true);
    RunFor(r.w, 0.3f);
    Tell(r.plate, 252);
    r.w.Frame();
    Tell(r.plate, 111);
    r.w.Frame();
    // Message 7 with 1 makes the plate save itself. It comes last, because the record has to hold
    // what the 252 and the 111 changed, and each message gets a frame to be handled.
    Tell(r.plate, 7, 1);
    r.w.Frame();
    // The scope stays open to the end of the test, so the plate is the current target for the
    // record calls below.
    AI2C_ScopedTarget scope(r.plate);
    ASSERT_TRUE(AI_EvalFunc_FACTLoadKey_C(0x0d00c011));
    const pl::Vars v = r.P();
    EXPECT_EQ(v.Get(pl::mi_Waiting), 2);
    EXPECT_EQ(AI_EvalFunc_FACTGetInteger_C(), 2 + 16 * v.Get(pl::mi_OnCount) + 512);
}

TEST(PressurePlate, ACheckpointRestartWithSomeoneOnItBringsItBackDown)
{
    // Saved (7/1) with the walker on it or with nobody, kept by the
    // checkpoint, then the plate restarts from its stored state; the walker
    // is off by then.
    for (const bool occupied : {true, false})
    {
        SCOPED_TRACE(occupied);
        contentkit::EnemyModel m = contentkit::PressurePlateModel();
        // The owner key under which the plate stores its state. Without a record there would be
        // nothing to bring the pressed plate back down.
        m.Set(pl::mk_owner, 0x0d00c012);
        PlateRoom r(m, 2, true);
        const float rest = enemy::PosOf(r.plate).z;
        r.Step(occupied);
        RunFor(r.w, 1.0f);
        ASSERT_EQ(r.P().Get(pl::mi_State), occupied ? pl::kDown : pl::kIdle);
        Tell(r.plate, 7, 1);
        // The save message has to be handled before the backup, or the backup would keep a record
        // without this state.
        r.w.Frame();
        AI_Factory_BackupAll();
        // The walker leaves before the reload, so a plate found down afterwards got there from its
        // stored state and not from a new press.
        r.Step(false);
        r.w.Reload(r.plate);
        // Drops what the targets received before and during the restart, the first 206 included.
        // The codes read at the end then come from the restored plate.
        for (size_t i = 0; i < 2; ++i) EncounterWorld::Take(r.Target(i));
        EXPECT_EQ(r.P().Get(pl::mi_State), occupied ? pl::kDown : pl::kIdle);
        EXPECT_NEAR(rest - enemy::PosOf(r.plate).z, occupied ? 0.15f : 0.0f, 1e-3f);
        // The restored plate goes on from there: left, it tells its targets.
        RunFor(r.w, 0.2f);
        EXPECT_EQ(r.P().Get(pl::mi_State), occupied ? pl::kReleased : pl::kIdle);
        for (size_t i = 0; i < 2; ++i)
            EXPECT_EQ(Codes(r.Target(i)), occupied ? std::vector<int32_t>{250} : std::vector<int32_t>{}) << i;
    }
}

// ---------------------------------------------------------------- hang triggers

struct TriggerRoom
{
    // A plain holder that each hang test fills in by hand, since their targets and codes differ.
    // The trigger pointer is valid to set once the world has been loaded.
    EncounterWorld w;
    std::vector<size_t> targets;
    size_t listener = 0;
    OBJ_tdst_GameObject* trigger = nullptr;
    static constexpr V kTrigger{1, 0, 2.5f};
};

// Gives four targets the codes 0, 1, 2 and 7 and runs the trigger through a use, a spent use, a
// reset and a second use. Codes 0 and 2 both send 206 when it fires; they differ at the reset,
// where code 2 gets a 207 and code 0 gets nothing.
TEST(HangTrigger, HangingFiresItOnceUntilAResetWhichSwitchesOnlyToggleTargetsOff)
{
    TriggerRoom r;
    r.w.registry = true;
    contentkit::EnemyModel m = contentkit::HangTriggerModel();
    // The number by which the listener can tell this trigger; it comes back in value4 of the
    // notice.
    m.Set(hg::mi_Key, 31);
    const int32_t codes[] = {0, 1, 2, 7};
    for (int32_t i = 0; i < 4; ++i)
    {
        r.targets.push_back(r.w.e.AddActor({-3, float(i) * 2, 0}));
        m.SetKey(hg::mao_Targets, i, r.w.e.ActorKey(r.targets.back()));
        m.Set(hg::mai_Codes, i, codes[i]);
    }
    m.Set(hg::maf_Delays, 1, 0.5f);
    r.listener = r.w.e.AddActor({-3, 9, 0});
    r.w.AddMechanism(m, contentkit::kHangTriggerModelKey, TriggerRoom::kTrigger);
    r.w.Load();
    r.trigger = r.w.Mechanism(0);
    r.w.Listen(r.w.e.actors[r.listener]);
    auto target = [&](int i) { return r.w.e.actors[r.targets[size_t(i)]]; };
    RunFor(r.w, 0.2f);
    EXPECT_TRUE(Codes(target(0)).empty());
    EncounterWorld::Hang(r.w.Hero(), r.trigger);
    r.w.Frame();
    // The hero lets go after a single frame, so the delayed message to target 1 must arrive
    // without anyone holding on.
    EncounterWorld::Hang(r.w.Hero(), nullptr);
    EXPECT_EQ(Codes(target(0)), std::vector<int32_t>{206}) << "code 0 activates, at once";
    EXPECT_TRUE(Codes(target(1)).empty()) << "delayed by 0.5 s";
    EXPECT_EQ(Codes(target(2)), std::vector<int32_t>{206});
    EXPECT_TRUE(Codes(target(3)).empty()) << "code 7 names no event";
    auto notice = Received(r.w.e.actors[r.listener]);
    // Stops the test here if there is no notice, as the next line reads the first entry.
    ASSERT_EQ(notice.size(), 1u);
    EXPECT_EQ(notice[0].value4, 31);
    RunFor(r.w, 0.6f);
    EXPECT_EQ(Codes(target(1)), std::vector<int32_t>{207}) << "code 1 deactivates, half a second later";
    // Hanging again: spent.
    EncounterWorld::Hang(r.w.Hero(), r.trigger);
    // Longer than the 0.5 s delay of slot 1, so a second firing would show at that target too.
    RunFor(r.w, 0.6f);
    EncounterWorld::Hang(r.w.Hero(), nullptr);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(Codes(target(i)).empty()) << i;
    // The reset: 207 to the toggle target only; then it fires again.
    Tell(r.trigger, 111);
    RunFor(r.w, 0.6f);
    EXPECT_TRUE(Codes(target(0)).empty());
    EXPECT_TRUE(Codes(target(1)).empty());
    EXPECT_EQ(Codes(target(2)), std::vector<int32_t>{207});
    EncounterWorld::Hang(r.w.Hero(), r.trigger);
    r.w.Frame();
    EncounterWorld::Hang(r.w.Hero(), nullptr);
    EXPECT_EQ(Codes(target(0)), std::vector<int32_t>{206}) << "re-armed by the reset";
}

// The stored integer holds the state in its upper 16 bits and the done bit as value 2 in the lower
// half. State 6 is the last one accepted; 7 and 0xffff fall back to 0, and the done bit is
// restored in all three cases.
TEST(HangTrigger, AStoredStateOutsideItsStatesStartsItIdle)
{
    constexpr int32_t kOwner = 0x0d00c101;
    const struct
    {
        int32_t stored, expected;
    } cases[] = {{6, 6}, {7, 0}, {0xffff, 0}};
    for (const auto& c : cases)
    {
        TriggerRoom r;
        // The record a checkpoint left (the test worlds free them at their start).
        AI_tdst_FactoryData* record = nullptr;
        // Written after the room exists and before the load, because the trigger reads its record
        // when it starts.
        AI_Factory_InitKey(kOwner, &record);
        ASSERT_NE(record, nullptr);
        // The shift is done unsigned, as 0xffff moved up by 16 does not fit a signed integer. For
        // state 6 the result is 6 * 65536 + 2 = 393218.
        AI_Factory_SetInteger(record, int32_t(uint32_t(c.stored) << 16) | 2);
        contentkit::EnemyModel m = contentkit::HangTriggerModel();
        m.Set(hg::mk_owner, kOwner);
        r.w.AddMechanism(m, contentkit::kHangTriggerModelKey, TriggerRoom::kTrigger);
        r.w.Load();
        const hg::Vars v(AI_InstanceOfObject(r.w.Mechanism(0)));
        EXPECT_EQ(v.Get(hg::mi_State), c.expected) << c.stored;
        EXPECT_EQ(v.Get(hg::mb_Done), 1) << c.stored << ": the done bit still restored";
    }
}

TEST(HangTrigger, Message119FiresItWithoutAnyoneAndSendsNoNotice)
{
    TriggerRoom r;
    r.w.registry = true;
    contentkit::EnemyModel m = contentkit::HangTriggerModel();
    // The same key as in the test where hanging does produce a notice, so the listener's silence
    // here is due to the message and not to a missing key.
    m.Set(hg::mi_Key, 31);
    r.targets.push_back(r.w.e.AddActor({-3, 0, 0}));
    m.SetKey(hg::mao_Targets, 0, r.w.e.ActorKey(r.targets.back()));
    r.listener = r.w.e.AddActor({-3, 9, 0});
    r.w.AddMechanism(m, contentkit::kHangTriggerModelKey, TriggerRoom::kTrigger);
    r.w.Load();
    r.trigger = r.w.Mechanism(0);
    r.w.Listen(r.w.e.actors[r.listener]);
    Tell(r.trigger, 119);
    RunFor(r.w, 0.1f);
    EXPECT_EQ(Codes(r.w.e.actors[r.targets[0]]), std::vector<int32_t>{206});
    EXPECT_TRUE(Received(r.w.e.actors[r.listener]).empty());
    EXPECT_EQ(hg::Vars(AI_InstanceOfObject(r.trigger)).Get(hg::mb_Done), 1);
}

// ---------------------------------------------------------------- trapeze triggers

TEST(TrapezeTrigger, AUseSinksItThenItWaitsDownAndRisesAfterTheReleaseFiringNothingMeanwhile)
{
    // With 0.3 s to sink and about 0.6 s to rise, the checks fall at the middle and after the end
    // of both movements. The three hangs made while it sinks, waits below and rises must leave the
    // use count at 1.
    EncounterWorld w;
    w.registry = true;
    contentkit::EnemyModel m = contentkit::TrapezeTriggerModel();
    // Two uses, so the second one is also the last and sets the done flag once the trigger is back
    // up.
    m.Set(tz::mi_MaxUses, 2);
    const size_t t1 = w.e.AddActor({-3, 0, 0}), t2 = w.e.AddActor({-3, 2, 0});
    m.SetKey(tz::mao_Targets, 1, 0, w.e.ActorKey(t1));  // the first use's column
    m.SetKey(tz::mao_Targets, 2, 0, w.e.ActorKey(t2));  // the second use's
    // Code 1 makes the second use send 207, which sets it apart from the 206 of the first.
    m.Set(tz::mai_TargetCode, 2, 0, 1);
    w.AddMechanism(m, contentkit::kTrapezeTriggerModelKey, TriggerRoom::kTrigger);
    w.Load();
    OBJ_tdst_GameObject* trigger = w.Mechanism(0);
    tz::Vars v(AI_InstanceOfObject(trigger));
    const float rest = enemy::PosOf(trigger).z;
    // Hanging for a frame: the use fires column 1 and the trigger sinks.
    auto hangOnce = [&] {
        // One frame of hanging is enough for a use. The hero is taken off again so that the next
        // call counts as a new grip.
        EncounterWorld::Hang(w.Hero(), trigger);
        w.Frame();
        EncounterWorld::Hang(w.Hero(), nullptr);
    };
    hangOnce();
    EXPECT_EQ(Codes(w.e.actors[t1]), std::vector<int32_t>{206});
    RunFor(w, 0.15f);
    EXPECT_NEAR(rest - enemy::PosOf(trigger).z, 0.15f, 0.02f) << "halfway down at 0.15 s";
    hangOnce();
    RunFor(w, 0.2f);
    EXPECT_EQ(v.Get(tz::mi_State), 3);
    EXPECT_NEAR(rest - enemy::PosOf(trigger).z, 0.3f, 1e-4f);
    hangOnce();
    RunFor(w, 1.0f);
    EXPECT_EQ(v.Get(tz::mi_State), 3) << "down until released";
    Tell(trigger, 111);
    RunFor(w, 0.3f);
    EXPECT_EQ(v.Get(tz::mi_State), 5);
    EXPECT_NEAR(rest - enemy::PosOf(trigger).z, 0.15f, 0.03f) << "halfway up at 0.3 s";
    hangOnce();
    EXPECT_EQ(v.Get(tz::mi_UseCount), 1) << "sinking, down and rising: no use";
    EXPECT_TRUE(Codes(w.e.actors[t2]).empty());
    // With the 0.3 s above this makes 0.75 s since the release, past the end of the rise.
    RunFor(w, 0.45f);
    EXPECT_EQ(v.Get(tz::mi_State), 0) << "back up and armed";
    hangOnce();
    EXPECT_EQ(Codes(w.e.actors[t2]), std::vector<int32_t>{207}) << "the second use fires column 2";
    // Lets the trigger reach the bottom before the release; the full second after it covers the
    // rise.
    RunFor(w, 0.4f);
    Tell(trigger, 111);
    RunFor(w, 1.0f);
    EXPECT_EQ(v.Get(tz::mb_Done), 1) << "its last use done";
    EXPECT_NEAR(enemy::PosOf(trigger).z, rest, 1e-4f);
}

// The first index of the target array is the use number, and 4 is its last column. Uses 1 to 3
// find no target in their columns, use 4 reads column 4, and uses 5 to 7 stay on it, which makes
// four messages in seven uses.
TEST(TrapezeTrigger, UsesPastTheLastColumnKeepToTheLastColumn)
{
    EncounterWorld w;
    contentkit::EnemyModel m = contentkit::TrapezeTriggerModel();
    // A maximum of 0 sets no limit, as all seven uses are counted.
    m.Set(tz::mi_MaxUses, 0);
    const size_t t = w.e.AddActor({-3, 0, 0});
    m.SetKey(tz::mao_Targets, 4, 0, w.e.ActorKey(t));
    w.AddMechanism(m, contentkit::kTrapezeTriggerModelKey, TriggerRoom::kTrigger);
    w.Load();
    OBJ_tdst_GameObject* trigger = w.Mechanism(0);
    int fired = 0;
    for (int use = 1; use <= 7; ++use)
    {
        EncounterWorld::Hang(w.Hero(), trigger);
        w.Frame();
        EncounterWorld::Hang(w.Hero(), nullptr);
        fired += int(Codes(w.e.actors[t]).size());
        // The trigger has to be down before the release and back up before the next hang, or that
        // hang would not count. So 0.4 s cover the 0.3 s descent and 0.7 s the rise of about 0.6
        // s.
        RunFor(w, 0.4f);
        Tell(trigger, 111);
        RunFor(w, 0.7f);
    }
    EXPECT_EQ(tz::Vars(AI_InstanceOfObject(trigger)).Get(tz::mi_UseCount), 7);
    EXPECT_EQ(fired, 4) << "use 4 reads the last column, and so do uses 5 to 7 past it";
}
TEST(TrapezeTrigger, ATargetCodeOutsideZeroToTwoGetsNothing)
{
    // One use fires column 1; each slot's code against what its target
    // gets. A code that names no event sends nothing, whatever the slot
    // before it was sent.
    const struct
    {
        int32_t code;
        // The slots alternate between codes that name an event and codes that don't. An event left
        // over from the slot before would show as a 206 at code 7 or a 207 at code -1.
        std::vector<int32_t> got;
    } slots[] = {{0, {206}}, {7, {}}, {1, {207}}, {-1, {}}, {2, {206}}, {3, {}}};
    EncounterWorld w;
    contentkit::EnemyModel m = contentkit::TrapezeTriggerModel();
    std::vector<size_t> targets;
    for (int32_t i = 0; i < int32_t(std::size(slots)); ++i)
    {
        targets.push_back(w.e.AddActor({-3, 2.0f * float(i), 0}));
        m.SetKey(tz::mao_Targets, 1, i, w.e.ActorKey(targets.back()));
        m.Set(tz::mai_TargetCode, 1, i, slots[i].code);
    }
    w.AddMechanism(m, contentkit::kTrapezeTriggerModelKey, TriggerRoom::kTrigger);
    w.Load();
    OBJ_tdst_GameObject* trigger = w.Mechanism(0);
    EncounterWorld::Hang(w.Hero(), trigger);
    w.Frame();
    EncounterWorld::Hang(w.Hero(), nullptr);
    w.Frame();
    // Makes sure that the use took place; otherwise the empty lists expected below would prove
    // nothing.
    ASSERT_EQ(tz::Vars(AI_InstanceOfObject(trigger)).Get(tz::mi_UseCount), 1);
    for (size_t i = 0; i < std::size(slots); ++i)
        EXPECT_EQ(Codes(w.e.actors[targets[i]]), slots[i].got) << "slot " << i << " code " << slots[i].code;
}

// ---------------------------------------------------------------- who holds a trigger

TEST(HangingTriggers, TheHeroOnItHoldsItAndOtherwiseTheCompanionOnIt)
{
    // The hero is main actor 0; a kit actor is made main actor 1, the
    // companion. Each trigger has one target, activated by a use.
    enum class Who
    {
        Nobody,
        Hero,
        Companion,
        Both,
        HeroElsewhere,
        // Tells apart a hero who is busy elsewhere from one who holds the trigger: his hanging on
        // another object must not hide the companion.
        HeroElsewhereCompanionOnIt,
    };
    const struct
    {
        const char* what;
        Who who;
        bool fires;
    } cases[] = {
        {"nobody", Who::Nobody, false},
        {"the hero", Who::Hero, true},
        {"the companion, the hero free", Who::Companion, true},
        {"both", Who::Both, true},
        {"the hero on another object", Who::HeroElsewhere, false},
        {"the hero on another object, the companion on it", Who::HeroElsewhereCompanionOnIt, true},
    };
    // Both kinds of trigger run through the same six cases, each in a new world, so a spent
    // trigger or a stored message cannot carry over.
    for (const bool trapeze : {false, true})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message() << (trapeze ? "trapeze: " : "hang trigger: ") << c.what);
            EncounterWorld w;
            w.registry = true;
            // The third actor is the other object the hero hangs from in the two elsewhere cases.
            const size_t target = w.e.AddActor({-3, 0, 0}), companion = w.e.AddActor({-3, 3, 0}),
                         other = w.e.AddActor({3, 3, 2.5f});
            if (trapeze)
            {
                contentkit::EnemyModel m = contentkit::TrapezeTriggerModel();
                m.Set(tz::mi_MaxUses, 1);
                m.SetKey(tz::mao_Targets, 1, 0, w.e.ActorKey(target));
                w.AddMechanism(m, contentkit::kTrapezeTriggerModelKey, TriggerRoom::kTrigger);
            }
            else
            {
                contentkit::EnemyModel m = contentkit::HangTriggerModel();
                m.SetKey(hg::mao_Targets, 0, w.e.ActorKey(target));
                w.AddMechanism(m, contentkit::kHangTriggerModelKey, TriggerRoom::kTrigger);
            }
            w.Load();
            OBJ_tdst_GameObject* trigger = w.Mechanism(0);
            OBJ_tdst_GameObject* she = w.e.actors[companion];
            // Done after the load, when the actor's object exists. The assertion below it confirms
            // that the companion cases really test main actor 1.
            AI_EvalFunc_AISetMainActor_C(she, 1);
            ASSERT_EQ(AI_EvalFunc_AIGetMainActor_C(1), she);
            RunFor(w, 0.2f);
            // Nobody hangs yet, so a message at this point would mean that the trigger fired on
            // its own.
            ASSERT_TRUE(Codes(w.e.actors[target]).empty());
            const bool heroOn = c.who == Who::Hero || c.who == Who::Both;
            const bool heroElsewhere = c.who == Who::HeroElsewhere || c.who == Who::HeroElsewhereCompanionOnIt;
            const bool sheOn = c.who == Who::Companion || c.who == Who::Both || c.who == Who::HeroElsewhereCompanionOnIt;
            if (heroOn) EncounterWorld::Hang(w.Hero(), trigger);
            if (heroElsewhere) EncounterWorld::Hang(w.Hero(), w.e.actors[other]);
            if (sheOn) EncounterWorld::Hang(she, trigger);
            // Several frames of hanging, in the both case by two actors at once, must still give a
            // single 206.
            RunFor(w, 0.2f);
            EncounterWorld::Hang(w.Hero(), nullptr);
            EncounterWorld::Hang(she, nullptr);
            EXPECT_EQ(Codes(w.e.actors[target]), c.fires ? std::vector<int32_t>{206} : std::vector<int32_t>{})
                << "one use, or none";
        }
}

}  // namespace plates_triggers_test
