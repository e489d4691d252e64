// Event sequences on a kit world: kit actors are the message entries, the
// end target, the notified objects and the collision holders; objects whose
// event tracks wait for set times are the track entries. The trigger, the
// wait, the stop, the completion message, the done state across a reload
// (the checkpoint restart of the sequence); the effect object, the particle
// objects and the sounds.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MechanismTest.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFparticles.h"
#include "contentkit/ParticleWriter.h"
#include "contentkit/ReservoirWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "scripts/encounters/objects/EventSequenceVars.h"
#include "scripts/hero/hero_tone_bank.h"

namespace event_sequence_test
{
using namespace mechanismtest;
namespace es = objects::sequence;

// Key found in the sequence's slot 2 while it waits for its entries; Waiting() compares the slot
// with it.
constexpr uint32_t kWaitTrack = 0x320028a8u;
// Owner key under which the sequence stores its done state. The tests that use it free the stored
// records when they have finished with them.
constexpr int32_t kOwner = 0x0b00e301;

struct SequenceRoom
{
    /// Message entries (kit actors 0 and 1: start 2/206 and 110 after the
    /// delays, end 2/207 and 111), the track entries (the seconds of their
    /// tracks, each waited for), the end target (actor 2), two notified
    /// objects (actors 3 and 4) and a collision holder (actor 5) switched
    /// off at the end.
    explicit SequenceRoom(const std::vector<float>& tracks = {}, int32_t owner = -1, bool saveWhileWaiting = false,
                          std::vector<float> startDelays = {0.0f, 0.0f}, int32_t notifyKind = 0)
    {
        for (int i = 0; i < 6; ++i) actors.push_back(w.e.AddActor({float(i) - 3.0f, 3, 0}));
        contentkit::EnemyModel m = contentkit::EventSequenceModel();
        // One row for each message entry, the id first and then the value. Entry 0 uses messages
        // with a value, entry 1 plain ids with value 0, so both forms are sent.
        const int32_t starts[2][2] = {{2, 206}, {110, 0}}, ends[2][2] = {{2, 207}, {111, 0}};
        for (int32_t i = 0; i < 2; ++i)
        {
            m.SetKey(es::mao_Entry, i, w.e.ActorKey(actors[size_t(i)]));
            m.Set(es::mai_EntryKind, i, es::kMessage);
            // The first index chooses the id (0) or the value (1), the second the entry.
            m.Set(es::mai_StartMessage, 0, i, starts[i][0]);
            m.Set(es::mai_StartMessage, 1, i, starts[i][1]);
            m.Set(es::mai_EndMessage, 0, i, ends[i][0]);
            m.Set(es::mai_EndMessage, 1, i, ends[i][1]);
            m.Set(es::maf_StartMessageDelay, i, startDelays[size_t(i)]);
        }
        for (size_t k = 0; k < tracks.size(); ++k)
        {
            // Track entries follow the two message entries, so track k is entry 2 + k. The tests
            // look up states 2 and 3 for tracks 0 and 1.
            const int32_t i = int32_t(2 + k);
            // Objects are named by key here, as they are not loaded yet. The keys are kept so that
            // Track() can find the objects after Load.
            trackKeys.push_back(w.AddTrackObject({float(k), -3, 0}, {tracks[k]}));
            m.SetKey(es::mao_Entry, i, trackKeys.back());
            m.Set(es::mai_EntryKind, i, es::kEventTracks);
            // The wait flag keeps the end step back until this entry has finished. With an empty
            // track list no entry has it, and the end step follows in the frame of the trigger.
            m.Set(es::mai_WaitFlag, i, 1);
            m.Set(es::mai_InactiveAtEnd, i, 1);
        }
        m.SetKey(es::mo_EndTarget, w.e.ActorKey(actors[2]));
        m.SetKey(es::mo_Notified1, w.e.ActorKey(actors[3]));
        m.SetKey(es::mo_Notified2, w.e.ActorKey(actors[4]));
        m.Set(es::mi_NotifyKind, notifyKind);
        m.SetKey(es::mao_ColOffAtEnd, 0, w.e.ActorKey(actors[5]));
        m.Set(es::mk_owner, owner);
        m.Set(es::mb_SaveDoneWhileWaiting, saveWhileWaiting ? 1 : 0);
        w.AddMechanism(m, contentkit::kEventSequenceModelKey, {0, 5, 0});
        w.Load();
        seq = w.Mechanism(0);
        w.Frame();
        // Drops whatever the reset has sent, so that the lists in the tests begin with the
        // trigger.
        Clear();
    }
    es::Vars S() const { return es::Vars(AI_InstanceOfObject(seq)); }
    OBJ_tdst_GameObject* A(size_t i) const { return w.e.actors[actors[i]]; }
    OBJ_tdst_GameObject* Track(size_t k) const { return w.e.world.Other(trackKeys.at(k)); }
    bool Waiting() const { return EncounterWorld::SlotKey(seq, 2) == kWaitTrack; }
    /// What actor i received since the last look: 2/x as x, other ids as themselves.
    std::vector<int32_t> Got(size_t i) const
    {
        std::vector<int32_t> out;
        // The value stands for a 2/x message and the id for others, so 2/206 reads as 206 and a
        // plain 110 as 110. The sender is lost, so a test that needs it takes the whole messages.
        for (const auto& g : Received(A(i))) out.push_back(g.id == 2 ? g.value3 : g.id);
        return out;
    }
    void Clear() const
    {
        // Reading a box empties it; the result is not needed.
        for (size_t i = 0; i < actors.size(); ++i) Received(A(i));
    }
    int32_t Stored() const
    {
        // LoadKey comes first, because the two calls after it work on the record it selects. -1
        // means that there is no record or that it lacks flag 0x20, which keeps "nothing stored"
        // apart from a stored 0, not done.
        return AI_EvalFunc_FACTLoadKey_C(kOwner) && AI_EvalFunc_FACTHasFlags_C(0x20) ? AI_EvalFunc_FACTGetInteger_C()
                                                                                     : -1;
    }
    EncounterWorld w;
    std::vector<size_t> actors;
    std::vector<uint32_t> trackKeys;
    OBJ_tdst_GameObject* seq = nullptr;
};

using Ids = std::vector<int32_t>;

bool Inactive(OBJ_tdst_GameObject* o)
{
    // An object switched off at the end of a sequence is recognised here by its no-display flag.
    return (o->ul_ControlFlags & OBJ_C_ControlFlag_NoDisplay) != 0;
}

TEST(EventSequence, WithoutWaitedEntriesTheStartMessagesGoAndTheEndStepFollows)
{
    // No track entries, so nothing is waited for. The second start message is delayed by 1 s to
    // show that the end step does not wait for it.
    SequenceRoom r({}, -1, false, {0.0f, 1.0f});
    const int32_t cobs = AI_EvalFunc_COLGetActiveCobs_C(r.A(5));
    // The holder must have active collisions first, or the zero after the end step would prove
    // nothing.
    ASSERT_NE(cobs, 0);
    Tell(r.seq, 110);
    r.w.Frame();
    // Running stays set after the sequence is done; the two values are not alternatives.
    EXPECT_EQ(r.S().Get(es::mb_Running), 1);
    EXPECT_EQ(r.S().Get(es::mb_Done), 1);
    EXPECT_FALSE(r.Waiting());
    // Entry 0: its start message, then its end message; entry 1's start is
    // a second late, after its end message.
    EXPECT_EQ(r.Got(0), (Ids{206, 207}));
    EXPECT_EQ(r.Got(1), (Ids{111}));
    EXPECT_EQ(r.Got(2), (Ids{110})) << "the end target";
    EXPECT_EQ(r.Got(3), (Ids{110})) << "notified";
    EXPECT_EQ(r.Got(4), (Ids{110})) << "notified";
    EXPECT_EQ(AI_EvalFunc_COLGetActiveCobs_C(r.A(5)), 0);
    RunFor(r.w, 1.1f);
    EXPECT_EQ(r.Got(1), (Ids{110})) << "the delayed start message";
    // Done: a trigger changes nothing.
    Tell(r.seq, 2, 206);
    RunFor(r.w, 0.2f);
    EXPECT_EQ(r.Got(0), Ids{});
    EXPECT_EQ(r.Got(2), Ids{});
}

TEST(EventSequence, NoticesAreCompletionsFromTheNotifiedObjectWhenItsKindIsOne)
{
    // Notify kind 1; with the default 0 the notified objects get a plain 110 instead, as the test
    // above shows.
    SequenceRoom r({}, -1, false, {0.0f, 0.0f}, 1);
    Tell(r.seq, 110);
    r.w.Frame();
    for (size_t i : {3u, 4u})
    {
        // The whole messages are taken, because Got() drops the sender. The notice names the
        // notified object as its own sender and carries the sequence in ul_Object2.
        const std::vector<AI_tdst_Message> got = EncounterWorld::Take(r.A(i));
        ASSERT_EQ(got.size(), 1u) << i;
        EXPECT_EQ(got[0].l_Id, 104);
        EXPECT_EQ(AI2C_RefToObject(got[0].ul_Sender), r.A(i)) << "the notified object itself";
        EXPECT_EQ(AI2C_RefToObject(got[0].ul_Object2), r.seq);
    }
}

TEST(EventSequence, ItWaitsForEveryTrackEntryAndThenPlaysTheEndStep)
{
    SequenceRoom r({0.5f, 1.0f});
    // Visible before the trigger, so the check after the end step sees a real change.
    EXPECT_FALSE(Inactive(r.Track(0)));
    Tell(r.seq, 110);
    // At 0.75 s the track of 0.5 s is over and the one of 1 s still runs, so entry 2 is finished,
    // entry 3 still going, and the end step is held back.
    RunFor(r.w, 0.75f);
    EXPECT_TRUE(r.Waiting());
    EXPECT_EQ(r.S().Get(es::mb_Done), 0);
    EXPECT_EQ(r.S().Get(es::mai_EntryState, 2), es::kFinished);
    EXPECT_EQ(r.S().Get(es::mai_EntryState, 3), es::kSetGoing);
    EXPECT_EQ(r.Got(0), (Ids{206})) << "no end message yet";
    EXPECT_EQ(r.Got(2), Ids{});
    // Now 1.25 s in, past the longer track. The boxes were emptied above, so the lists hold the
    // end step alone.
    RunFor(r.w, 0.5f);
    EXPECT_FALSE(r.Waiting());
    EXPECT_EQ(r.S().Get(es::mb_Done), 1);
    EXPECT_EQ(r.Got(0), (Ids{207}));
    EXPECT_EQ(r.Got(2), (Ids{110}));
    EXPECT_TRUE(Inactive(r.Track(0)));
    EXPECT_TRUE(Inactive(r.Track(1)));
}

TEST(EventSequence, AStopPlaysTheEndStepOnce)
{
    const struct
    {
        const char* name;
        bool triggered;
        // A stop while waiting leaves the sequence done. A stop while idle sends the end messages
        // too, but sets neither done nor running.
        int32_t done;
    } cases[] = {{"while waiting", true, 1}, {"while idle", false, 0}};
    for (const auto& c : cases)
    {
        // The track lasts 5 s, far beyond the run of this test, so just the stop can bring the end
        // step.
        SequenceRoom r({5.0f});
        if (c.triggered)
        {
            Tell(r.seq, 110);
            RunFor(r.w, 0.2f);
            ASSERT_TRUE(r.Waiting()) << c.name;
            // Takes the start messages out, so both cases compare the same lists.
            r.Clear();
        }
        Tell(r.seq, 111);
        // Half a second instead of one frame, so a second round of end messages would show up in
        // the lists.
        RunFor(r.w, 0.5f);
        EXPECT_EQ(r.Got(0), (Ids{207})) << c.name;
        EXPECT_EQ(r.Got(1), (Ids{111})) << c.name;
        EXPECT_EQ(r.Got(2), (Ids{110})) << c.name;
        EXPECT_EQ(r.Got(3), (Ids{110})) << c.name;
        EXPECT_FALSE(r.Waiting()) << c.name;
        EXPECT_EQ(r.S().Get(es::mb_Done), c.done) << c.name;
        EXPECT_EQ(r.S().Get(es::mb_Running), c.triggered ? 1 : 0) << c.name;
    }
}

TEST(EventSequence, ACompletionFinishesAnEntryOnlyWhenItComesFromOne)
{
    SequenceRoom r({5.0f});
    Tell(r.seq, 110);
    RunFor(r.w, 0.2f);
    // Actor 5 is known to the sequence as a collision holder but is no entry, so its completion
    // must not end the wait. The sender decides, not the message id.
    Tell(r.seq, 104, 0, 0.0f, r.A(5));
    RunFor(r.w, 0.2f);
    EXPECT_TRUE(r.Waiting()) << "104 from an object that is no entry";
    EXPECT_EQ(r.S().Get(es::mai_EntryState, 2), es::kSetGoing);
    // The track still has more than 4 s to go, so the end of the wait comes from this message.
    Tell(r.seq, 104, 0, 0.0f, r.Track(0));
    RunFor(r.w, 0.2f);
    EXPECT_FALSE(r.Waiting()) << "104 from the track entry";
    EXPECT_EQ(r.S().Get(es::mb_Done), 1);
}

TEST(EventSequence, ACollisionMessageSwitchesTheSendersCollisionsOff)
{
    SequenceRoom r;
    ASSERT_NE(AI_EvalFunc_COLGetActiveCobs_C(r.A(5)), 0);
    Tell(r.seq, 2, 711, 0.0f, r.A(5));
    r.w.Frame();
    EXPECT_EQ(AI_EvalFunc_COLGetActiveCobs_C(r.A(5)), 0);
    // Actor 5 also loses its collisions in the end step. Running at 0 shows that the message did
    // it and no sequence was started.
    EXPECT_EQ(r.S().Get(es::mb_Running), 0) << "nothing else";
}

TEST(EventSequence, TheStoredStateAndTheReload)
{
    const struct
    {
        const char* name;
        bool saveWhileWaiting;
        // The track lasts 1 s: after 1.5 s the sequence is done, after 0.3 s it still waits. In
        // the last case the option to save while waiting stores it as done all the same.
        float runFor;  ///< after the trigger, before the store
        int32_t stored;
    } cases[] = {
        {"done", false, 1.5f, 1},
        {"waiting", false, 0.3f, 0},
        {"waiting, stored as done", true, 0.3f, 1},
    };
    for (const auto& c : cases)
    {
        SequenceRoom r({1.0f}, kOwner, c.saveWhileWaiting);
        Tell(r.seq, 110);
        RunFor(r.w, c.runFor);
        Tell(r.seq, 7, 1);
        r.w.Frame();
        EXPECT_EQ(r.Stored(), c.stored) << c.name;
        AI_EvalFunc_FACTBackupAll_C();
        // Emptied just before the reload, so that anything found afterwards was sent by the
        // restore.
        r.Clear();
        r.w.Reload(r.seq);
        EXPECT_EQ(r.S().Get(es::mb_Done), c.stored) << c.name;
        // Restored done: the end state without messages or notices.
        for (size_t i = 0; i < 5; ++i) EXPECT_EQ(r.Got(i), Ids{}) << c.name << " actor " << i;
        Tell(r.seq, 110);
        RunFor(r.w, 0.2f);
        // Restored as done, the sequence ignores the trigger. Restored as not done, it starts
        // again and sends 206; the 207 is still held back, as 0.2 s is less than the track's 1 s.
        EXPECT_EQ(r.Got(0), c.stored ? Ids{} : Ids{206}) << c.name;
        // Freed within the loop because the three cases share one owner key, and a kept record
        // could reach the next room.
        AI_EvalFunc_FACTFreeAll_C();
    }
}
}  // namespace event_sequence_test

namespace event_sequence_test
{
constexpr uint32_t kFxTemplateKey = 0x3d6c0f00u, kWaypointKey = 0x3d6c0f01u, kParticleKeys[2] = {0x3d6c0f02u, 0x3d6c0f03u};
constexpr uint32_t kStartSounds[2] = {0xf00e0401u, 0xf00e0402u}, kEndSounds[2] = {0xf00e0403u, 0xf00e0404u};
// The flag means that emission is off, so Emitting() reports its absence.
constexpr int32_t kEmissionOff = 0x40000, kEffectsCategory = 2;

/// The sequence's effects on the game's sound (a loopback output whose
/// bank's events each play a looping tone, so every started sound stays
/// counted).
class SequenceEffects : public herotest::ToneRoad
{
};

/// A sequence that waits 1 s for a track entry, with two kit actors playing
/// its start and end sounds (the effects category), the effect template (a
/// word object far off) copied to the waypoint (a word object), and two
/// particle objects: 0 on after the reset, off after the trigger, on at the
/// end; 1 the other way about.
struct EffectsRoom
{
    explicit EffectsRoom(int32_t owner)
    {
        for (int i = 0; i < 2; ++i) actors.push_back(w.e.AddActor({float(i), 3, 0}));
        herotest::HeroWorld::WordObject fx{kFxTemplateKey, 0x3d6b0244u, {}};
        // Far from the waypoint at (2, -2), so the position check can tell the copy placed at the
        // waypoint from one left where the template stands.
        fx.position = {40, 40, 0};
        w.e.world.wordObjects.push_back(fx);
        herotest::HeroWorld::WordObject waypoint{kWaypointKey, 0x3d6b0245u, {}};
        waypoint.position = {2, -2, 0.5f};
        w.e.world.wordObjects.push_back(waypoint);
        for (uint32_t key : kParticleKeys)
        {
            herotest::HeroWorld::Marker p{key};
            p.particles = contentkit::ParticleGenerator{};
            // Added in the order of kParticleKeys; Emitting() reads the markers by the same index.
            w.e.world.markers.push_back(p);
        }
        contentkit::EnemyModel m = contentkit::EventSequenceModel();
        track = w.AddTrackObject({0, -3, 0}, {1.0f});
        // There are no message entries in this room, so the track entry is entry 0.
        m.SetKey(es::mao_Entry, 0, track);
        m.Set(es::mai_EntryKind, 0, es::kEventTracks);
        m.Set(es::mai_WaitFlag, 0, 1);
        for (int32_t j = 0; j < 2; ++j)
        {
            m.SetKey(es::mao_SoundObject, j, w.e.ActorKey(actors[size_t(j)]));
            m.Set(es::mai_SoundCategory, j, kEffectsCategory);
            // The sound keys are larger than an int32_t can hold, and the variables are signed;
            // the cast passes the same bits on.
            m.Set(es::mak_StartSound, j, int32_t(kStartSounds[j]));
            m.Set(es::mak_EndSound, j, int32_t(kEndSounds[j]));
        }
        m.SetKey(es::mo_FxTemplate, kFxTemplateKey);
        m.SetKey(es::mo_FxWaypoint, kWaypointKey);
        for (int32_t k = 0; k < 2; ++k)
        {
            m.SetKey(es::mao_Particle, k, kParticleKeys[k]);
            m.Set(es::mai_ParticleOnAtReset, k, k == 0 ? 1 : 0);
            // Particle 1 gets 2 at the start, not 1, and the test expects it to emit then as well.
            // The two objects have opposite settings at every step, so a step that did nothing
            // would be noticed.
            m.Set(es::mai_ParticleOnAtStart, k, k == 0 ? 0 : 2);
            m.Set(es::mai_ParticleOnAtEnd, k, k == 0 ? 1 : 0);
        }
        m.Set(es::mk_owner, owner);
        w.AddMechanism(m, contentkit::kEventSequenceModelKey, {0, 5, 0});
        w.Load();
        seq = w.Mechanism(0);
        // One frame, so that the reset has set the particles before a test reads them.
        w.Frame();
    }
    es::Vars S() const { return es::Vars(AI_InstanceOfObject(seq)); }
    OBJ_tdst_GameObject* Waypoint() const { return w.e.world.Other(kWaypointKey); }
    /// Which of the two particle objects emit.
    std::vector<bool> Emitting() const
    {
        std::vector<bool> on;
        for (size_t k = 0; k < 2; ++k)
            on.push_back(!(AI_EvalFunc_SFXParticleGetFlags_C(w.e.world.markers.at(k).object) & kEmissionOff));
        return on;
    }
    EncounterWorld w;
    std::vector<size_t> actors;
    uint32_t track = 0;
    OBJ_tdst_GameObject* seq = nullptr;
};

TEST_F(SequenceEffects, TheTriggerSpawnsTheEffectAndPlaysTheStartSoundsTheEndRemovesItAndPlaysTheEndSounds)
{
    StartTones({kStartSounds[0], kStartSounds[1], kEndSounds[0], kEndSounds[1]});
    // Made before the room, so a sound started by the reset would be counted too.
    const herotest::Started started;
    EffectsRoom r(kOwner);
    EXPECT_EQ(started.Count(), 0u) << "nothing at the reset";
    EXPECT_EQ(r.Emitting(), (std::vector<bool>{true, false})) << "after the reset";
    EXPECT_EQ(r.S().Get(es::mo_FxObject), 0u);

    Tell(r.seq, 110);
    r.w.Frame();
    EXPECT_EQ(started.Count(), 2u) << "the two start sounds";
    // The last sound is that of index 1, so the sounds are started in the order of their indexes.
    // The same holds at the end.
    EXPECT_EQ(herotest::Started::LastEffect(), kStartSounds[1]);
    // The reference is kept now, because the sequence clears mo_FxObject in its end step and the
    // test must still ask for the object afterwards.
    const uint32_t fxRef = r.S().Get(es::mo_FxObject);
    ASSERT_NE(fxRef, 0u) << "the effect copied";
    OBJ_tdst_GameObject* fx = AI2C_RefToObject(fxRef);
    ASSERT_NE(fx, nullptr);
    EXPECT_NE(fx, r.w.e.world.Other(kFxTemplateKey)) << "a copy, not the template";
    EXPECT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(fx), r.Waypoint()) << "hung from the waypoint";
    const V at = enemy::PosOf(fx), wp = enemy::PosOf(r.Waypoint());
    EXPECT_NEAR(at.x, wp.x, 1e-4f);
    EXPECT_NEAR(at.y, wp.y, 1e-4f);
    EXPECT_NEAR(at.z, wp.z, 1e-4f);
    EXPECT_EQ(r.Emitting(), (std::vector<bool>{false, true})) << "after the trigger";

    // Past the 1 s track, so the end step has been played.
    RunFor(r.w, 1.2f);
    ASSERT_EQ(r.S().Get(es::mb_Done), 1);
    // The tones loop and stay counted, so the two start sounds and the two end sounds make four.
    EXPECT_EQ(started.Count(), 4u) << "the two end sounds";
    EXPECT_EQ(herotest::Started::LastEffect(), kEndSounds[1]);
    EXPECT_EQ(r.S().Get(es::mo_FxObject), 0u);
    // Asked through the reference; the pointer fx is not used again once the object has been
    // destroyed.
    EXPECT_TRUE(AI_EvalFunc_OBJIsDestroyedRef_C(fxRef)) << "the effect removed";
    EXPECT_EQ(r.Emitting(), (std::vector<bool>{true, false})) << "after the end";

    // Stored done, restored: the end state without sounds or an effect.
    Tell(r.seq, 7, 1);
    r.w.Frame();
    AI_EvalFunc_FACTBackupAll_C();
    r.w.Reload(r.seq);
    EXPECT_EQ(r.S().Get(es::mb_Done), 1);
    // Still four, so the restore has played neither the start nor the end sounds, although it sets
    // the particles as the end step does.
    EXPECT_EQ(started.Count(), 4u) << "no sound when restored done";
    EXPECT_EQ(r.S().Get(es::mo_FxObject), 0u);
    EXPECT_EQ(r.Emitting(), (std::vector<bool>{true, false}));
    AI_EvalFunc_FACTFreeAll_C();
}
}  // namespace event_sequence_test
