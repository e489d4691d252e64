// Doors in a kit room: a door of the model's content (2.2 m up over 1 s,
// 1 s down, 2 s open), asked by messages and by kit actors that request
// it; followed by a rotating lever; the registry's listener a kit actor.

#include <gtest/gtest.h>

#include <cmath>

#include "MechanismTest.h"
#include "ai/AIfactory.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFobjposition.h"
#include "contentkit/EnemyWriter.h"
#include "scripts/encounters/objects/DoorVars.h"
#include "scripts/encounters/objects/MechanismProcs.h"
#include "scripts/encounters/objects/RotatingLeverVars.h"

namespace doors_test
{
using namespace mechanismtest;
using namespace encounters::door;
namespace lev = encounters::lever;

constexpr V kDoor{3, 3, 0};

struct Room
{
    EncounterWorld w;
    size_t requester = 0, listener = 0;
    OBJ_tdst_GameObject* door = nullptr;
    float closedZ = 0.0f;

    /// initialPlacement: the door keeps its initial matrix, as content gives
    /// objects that move, so a checkpoint restart puts it back there first.
    explicit Room(contentkit::EnemyModel m = contentkit::DoorModel(), bool initialPlacement = false)
    {
        // Both switches are set before Load, which builds the world from what has been set and
        // added so far.
        w.registry = true;
        w.initialPlacement = initialPlacement;
        requester = w.e.AddActor({-3, 0, 0});
        listener = w.e.AddActor({-3, 3, 0});
        w.AddMechanism(m, contentkit::kDoorModelKey, kDoor);
        w.Load();
        door = w.Mechanism(0);
        // Taken before the door has been asked to move; Up() measures from this height.
        closedZ = enemy::PosOf(door).z;
        w.Listen(Actor(listener));
        // Empties the listener's box after it has been registered, so that the tests count just
        // what the door sends later.
        EncounterWorld::Take(Actor(listener));
    }
    OBJ_tdst_GameObject* Actor(size_t i) const { return w.e.actors.at(i); }
    // The view is made anew at each call from the door's instance, so it can also be used after a
    // reload.
    Vars D() const { return Vars(AI_InstanceOfObject(door)); }
    int32_t State() const { return D().Get(mi_State); }
    float Up() const { return enemy::PosOf(door).z - closedZ; }
};

TEST(Door, Message110OpensItOverItsTimeWaitsAndClosesAgain)
{
    contentkit::EnemyModel m = contentkit::DoorModel();
    m.Set(mi_Key, 200);
    Room r(m);
    EXPECT_EQ(r.State(), kClosed);
    Tell(r.door, 110);
    // Half of the opening second lifts the door by half of 2.2 m, which is 1.1 m.
    RunFor(r.w, 0.5f);
    EXPECT_EQ(r.State(), kOpening);
    EXPECT_NEAR(r.Up(), 1.1f, 0.05f) << "halfway up";
    // Now 1.05 s in, just past the opening time, so the door has been open for a few frames.
    RunFor(r.w, 0.55f);
    EXPECT_EQ(r.State(), kOpen);
    EXPECT_NEAR(r.Up(), 2.2f, 1e-4f);
    auto notice = Received(r.Actor(r.listener));
    // A single notice although several frames have passed since the door came fully open: it is
    // sent on arrival and not repeated while the door stands open.
    ASSERT_EQ(notice.size(), 1u);
    EXPECT_EQ(notice[0], (Got{2, 352}));
    EXPECT_EQ(notice[0].value4, 200) << "its key, when fully open";
    // 3.05 s in: 1 s up and 2 s open are over and the closing has begun. The 1.1 s below end at
    // 4.15 s, past the full cycle of 4 s.
    RunFor(r.w, 2.0f);
    EXPECT_NE(r.State(), kOpen) << "the wait ran out";
    RunFor(r.w, 1.1f);
    EXPECT_EQ(r.State(), kClosed);
    EXPECT_NEAR(r.Up(), 0.0f, 1e-4f);
}

TEST(Door, Message111WhileOpeningTurnsItBackFromWhereItIs)
{
    Room r;
    Tell(r.door, 110);
    RunFor(r.w, 0.6f);
    const float up = r.Up();
    EXPECT_NEAR(up, 2.2f * 0.6f, 0.05f);
    Tell(r.door, 111);
    // Two frames leave room for taking up the message and for a first step down.
    r.w.Frame();
    r.w.Frame();
    EXPECT_EQ(r.State(), kClosing);
    EXPECT_LT(r.Up(), up) << "going down from where it was";
    // It shuts after the remaining fraction (about 0.6) of the closing time.
    RunFor(r.w, 0.5f);
    EXPECT_GT(r.Up(), 0.0f);
    RunFor(r.w, 0.15f);
    EXPECT_NEAR(r.Up(), 0.0f, 1e-4f);
    EXPECT_EQ(r.State(), kClosed);
}

TEST(Door, Message111ToAClosedIdleDoorDisablesIt)
{
    Room r;
    Tell(r.door, 111);
    r.w.Frame();
    EXPECT_EQ(r.D().Get(mb_Disabled), 1);
    Tell(r.door, 110);
    // The plain message and the request of an actor are both tried, and a disabled door ignores
    // both. 1.5 s would have been enough to open it fully.
    Tell(r.door, 2, 206, 0.0f, r.Actor(r.requester));
    RunFor(r.w, 1.5f);
    EXPECT_EQ(r.State(), kClosed) << "the movement stops at once";
    EXPECT_EQ(r.Up(), 0.0f);
}

TEST(Door, HeldInHoldModeOrAskingItsRequesterToLeaveItStaysOpen)
{
    const struct
    {
        bool holdMode, askLeave;
        int letGo;
    } cases[] = {{true, false, 0}, {false, true, 1}};
    for (const auto& c : cases)
    {
        contentkit::EnemyModel m = contentkit::DoorModel();
        m.Set(mb_HoldMode, c.holdMode);
        m.Set(mb_AskLeave, c.askLeave);
        Room r(m);
        Tell(r.door, 2, 206, 0.0f, r.Actor(r.requester));
        RunFor(r.w, 1.1f);
        ASSERT_EQ(r.State(), kOpen) << c.holdMode;
        // The hold is sent within the 2 s wait, before the door would start to close by itself. In
        // the other case the requester stays silent, and the door goes on waiting for it.
        if (c.holdMode) Tell(r.door, 2, 250);
        int letGo = 0;
        // 600 frames are ten seconds, well past the 4 s of an ordinary cycle. The box is read in
        // each frame so that repeated messages would be counted.
        for (int i = 0; i < 600; ++i)
        {
            r.w.Frame();
            for (const Got& g : Received(r.Actor(r.requester))) letGo += g.id == 252 ? 1 : 0;
        }
        EXPECT_EQ(r.State(), kOpen) << c.holdMode << " ten seconds on";
        EXPECT_EQ(letGo, c.letGo) << c.holdMode;
    }
}

TEST(Door, AShutDoorTellsItsRequestersAndAThirdRequesterIsNotRecorded)
{
    // A box is read newest first: the hero's request comes third.
    Room r;
    enemytest::LogCapture log;
    // Sent hero, requester, listener and read in the opposite order, so the two kit actors fill
    // the two places and the hero finds none left.
    Tell(r.door, 2, 206, 0.0f, r.w.Hero());
    Tell(r.door, 2, 206, 0.0f, r.Actor(r.requester));
    Tell(r.door, 2, 206, 0.0f, r.Actor(r.listener));
    r.w.Frame();
    EXPECT_EQ(r.D().Get(mao_Requesters, 0) != 0u && r.D().Get(mao_Requesters, 1) != 0u, true);
    EXPECT_EQ(log.Count("IO_Door : no room for another requester"), 1u) << "the third requester traced";
    // A recorded requester asking again is no third one.
    Tell(r.door, 2, 206, 0.0f, r.Actor(r.requester));
    r.w.Frame();
    EXPECT_EQ(log.Count("IO_Door : no room for another requester"), 1u);
    // The listener is also the registry's listener, so its box is emptied before the cycle is
    // played out.
    EncounterWorld::Take(r.Actor(r.listener));
    // A whole cycle takes 1 + 2 + 1 = 4 s. The filter below skips other messages, such as the
    // notice 2/352 for a fully open door.
    RunFor(r.w, 4.2f);
    EXPECT_EQ(r.State(), kClosed);
    int shut = 0;
    for (size_t a : {r.requester, r.listener})
        for (const Got& g : Received(r.Actor(a))) shut += g == Got{2, 207} ? 1 : 0;
    EXPECT_EQ(shut, 2) << "both recorded requesters told once";
}

TEST(Door, FollowingALeverItStandsAtTheLeversFraction)
{
    EncounterWorld w;
    w.AddMechanism(contentkit::DoorModel(), contentkit::kDoorModelKey, kDoor);
    contentkit::EnemyModel l = contentkit::RotatingLeverModel();
    // The limits are set in degrees, while the lever's current angle and its turns are in radians.
    // The upper limit 0 means closed and the lower limit -90 fully open.
    l.Set(lev::mf_MaxAngle, 0.0f);
    l.Set(lev::mf_MinAngle, -90.0f);
    w.AddMechanism(l, contentkit::kRotatingLeverModelKey, {1, 1, 0});
    w.Load();
    OBJ_tdst_GameObject* door = w.Mechanism(0);
    OBJ_tdst_GameObject* lever = w.Mechanism(1);
    // The list holds references to loaded objects, so it is filled after Load. The reference and
    // the count go together: both are written to make the door a follower.
    lev::Vars(AI_InstanceOfObject(lever)).Set(lev::mao_Followers, 0, enemy::RefOf(door));
    lev::Vars(AI_InstanceOfObject(lever)).Set(lev::mi_FollowerCount, 1);
    const float closed = enemy::PosOf(door).z;
    float applied = 0.0f;
    for (float angle : {-0.3f, -0.6f, -1.0f, -1.5707f})
    {
        // The turn takes a difference, so the current angle is subtracted from the wanted one.
        IO_RotatingLever_fnf_Turn(lever, &applied, angle - lev::Vars(AI_InstanceOfObject(lever)).Get(lev::mf_Angle), 1);
        w.Frame();
        // The fraction is the distance from the upper limit over the whole range of about 1.57077.
        // At -0.3 it is 0.191, so the door stands 0.42 m up; at -1.5707 it is nearly 1, so about
        // 2.2 m.
        const float f = (0.0f - angle) / 1.570770f;
        EXPECT_NEAR(enemy::PosOf(door).z, closed + 2.2f * f, 1e-3f) << angle;
        EXPECT_EQ(Vars(AI_InstanceOfObject(door)).Get(mi_State), kClosed) << "following is no cycle";
    }
    // From -1.5707 a turn of 3.0 would end near 1.43, beyond the upper limit 0. The lever stops at
    // the limit, and the door stands closed.
    IO_RotatingLever_fnf_Turn(lever, &applied, 3.0f, 1);
    w.Frame();
    EXPECT_NEAR(enemy::PosOf(door).z, closed, 1e-4f) << "the lever at its upper limit: closed";
}

TEST(Door, TheSavedStateIsPackedAndAnOpenDoorComesBackOpen)
{
    contentkit::EnemyModel m = contentkit::DoorModel();
    // The tests of this file that store a state use different owner keys, so a record left by one
    // is not read by another.
    m.Set(mk_owner, 0x0d00c001);
    m.Set(mb_HoldMode, 1);
    Room r(m);
    Tell(r.door, 110);
    RunFor(r.w, 0.5f);
    Tell(r.door, 2, 250);
    r.w.Frame();
    Tell(r.door, 7, 1);
    r.w.Frame();
    {
        // The stored-state calls run with the door as the current target. The block ends that
        // before the restore below. FACTLoadKey selects the record that FACTGetInteger then reads,
        // so its success is asserted first.
        AI2C_ScopedTarget scope(r.door);
        ASSERT_TRUE(AI_EvalFunc_FACTLoadKey_C(0x0d00c001));
        // Opening is stored as open; held 0x10, hold mode 0x200.
        EXPECT_EQ(AI_EvalFunc_FACTGetInteger_C(), kOpen | 0x10 | 0x200);
    }
    // Put back at its closed placement, it restores open.
    const V closed = r.D().Get(mv_Closed);
    // Position and state are both set back to closed, so the height of 2.2 m afterwards can only
    // come from the restore.
    AI_EvalFunc_OBJSetPos_C(r.door, &closed);
    r.D().Set(mi_State, kClosed);
    IO_Door_fnv_RestoreState(r.door);
    EXPECT_EQ(r.State(), kOpen);
    EXPECT_NEAR(r.Up(), 2.2f, 1e-4f);
}

TEST(Door, ACheckpointRestartBringsItBackAsTheCheckpointStoredIt)
{
    // Saved (7/1) and kept by the checkpoint; the door then shuts in play;
    // the restart puts it at its initial (closed) placement and restores
    // what was stored.
    const struct
    {
        const char* what;
        bool asked;
        // 1.5 s lies between the end of the opening (1 s) and the end of the wait (3 s), so the
        // door is open. At 0.5 s it is still on its way up.
        float openFor;
        int32_t state;
        float up;
    } cases[] = {
        {"open", true, 1.5f, kOpen, 2.2f},
        {"opening: stored as open", true, 0.5f, kOpen, 2.2f},
        {"closed", false, 0.0f, kClosed, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        contentkit::EnemyModel m = contentkit::DoorModel();
        m.Set(mk_owner, 0x0d00c003);
        Room r(m, true);
        if (c.asked) Tell(r.door, 110);
        RunFor(r.w, c.openFor);
        // The order matters: the door stores its state in the frame after 7/1, and the backup then
        // keeps that record for the restart.
        Tell(r.door, 7, 1);
        r.w.Frame();
        AI_Factory_BackupAll();
        // Enough for what is left of either cycle: the opening door needs 3.5 s more, the open one
        // 2.5 s.
        RunFor(r.w, 5.0f);
        ASSERT_EQ(r.State(), kClosed) << "shut again after the checkpoint";
        ASSERT_NEAR(r.Up(), 0.0f, 1e-4f);
        r.w.Reload(r.door);
        EXPECT_EQ(r.State(), c.state);
        EXPECT_NEAR(r.Up(), c.up, 1e-4f);
        if (c.state != kOpen) continue;
        // It goes on from there: it waits open, then shuts over its second.
        RunFor(r.w, 1.5f);
        EXPECT_EQ(r.State(), kOpen);
        EXPECT_NEAR(r.Up(), 2.2f, 1e-4f);
        // 3.5 s since the restart, past the wait of 2 s and the closing of 1 s.
        RunFor(r.w, 2.0f);
        EXPECT_EQ(r.State(), kClosed);
        EXPECT_NEAR(r.Up(), 0.0f, 1e-4f);
    }
}

TEST(Door, AStoredStateThatIsNoDoorStateStartsItClosedAndIdle)
{
    contentkit::EnemyModel m = contentkit::DoorModel();
    m.Set(mk_owner, 0x0d00c002);
    Room r(m);
    Tell(r.door, 7, 1);
    r.w.Frame();
    // A damaged record: state bits 15 beside the hold-mode flag.
    AI_tdst_FactoryData* record = nullptr;
    // Fetches the record of the door's key, so that its integer can be overwritten before the
    // restore reads it.
    ASSERT_TRUE(AI_Factory_InitKey(0x0d00c002, &record));
    // The low four bits hold the state and the flags lie above them. 0xf is no door state, so the
    // restore must fall back to closed, while 0x200 is still taken as hold mode.
    AI_Factory_SetInteger(record, 0xf | 0x200);
    IO_Door_fnv_RestoreState(r.door);
    EXPECT_EQ(r.State(), kClosed);
    EXPECT_EQ(r.D().Get(mb_HoldMode), 1) << "the flags still restored";
    // One more frame shows that the door runs on from the fallback state without starting to move.
    r.w.Frame();
    EXPECT_EQ(r.State(), kClosed);
    EXPECT_NEAR(r.Up(), 0.0f, 1e-4f);
}
}  // namespace doors_test
