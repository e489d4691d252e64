// Three-hit breakables on a kit world with the interactive-object registry:
// what each hit takes, the stages waiting for their delayed sources (kit
// actors as the attachment objects), the looks, the notice when broken and
// health and look across a reload through the owner key.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MechanismTest.h"
#include "ai/functions/AIFfactory.h"
#include "contentkit/ReservoirWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "scripts/encounters/objects/ThreeHitBreakableProcs.h"
#include "scripts/encounters/objects/ThreeHitBreakableVars.h"

namespace three_hit_breakable_test
{
using namespace mechanismtest;
namespace th = objects::threehit;

// Strikes and activates breakables, then checks health, step, looks and notices a frame later.
// Pillar builds the world with kit actors standing in for the sources, the looks and the listener.
// Health falls in the frame a hit is handled, but the step moves on stage by stage and waits for
// delayed sources, so the two can disagree for a while. The reload test depends on its order:
// message 7 makes the object store its state, the backup keeps the records, and the reload starts
// from them.
constexpr uint32_t kMessages = 0x32002a3au;
/// Hurt descriptors: class in bits 0-3, hit kind in bits 4-7.
constexpr int32_t kOrdinary = 1 << 4 | 4, kStrong = 2 << 4 | 4, kNoKind = 4;

struct Pillar
{
    /// A breakable at (2, 2, 0) whose stage sources are kit actors with the
    /// delays (stage, delay), two look objects (A and B), listened to by a
    /// kit actor.
    explicit Pillar(const std::vector<std::pair<int32_t, float>>& sources = {}, int32_t owner = -1,
                    int32_t notice = -1)
    {
        w.objectManagers = true;
        listener = w.e.AddActor({-4, 0, 0});
        lookA = w.e.AddActor({-4, 2, 0});
        lookB = w.e.AddActor({-4, -2, 0});
        contentkit::EnemyModel m = contentkit::ThreeHitBreakableModel();
        // Counts the sources given so far per stage, so repeated stages fill successive slots:
        // stages 0, 0, 1 go to (0,0), (0,1) and (1,0). A stage must lie below kStages, since it
        // indexes this vector unchecked.
        std::vector<int32_t> slot(th::kStages, 0);
        for (const auto& [stage, delay] : sources)
        {
            const size_t a = w.e.AddActor({float(stage), 4.0f + float(slot[size_t(stage)]), 0});
            m.SetKey(th::mao_SourceObject, stage, slot[size_t(stage)], w.e.ActorKey(a));
            m.Set(th::maf_SourceDelay, stage, slot[size_t(stage)], delay);
            ++slot[size_t(stage)];
        }
        m.SetKey(th::mao_LookA, 0, w.e.ActorKey(lookA));
        m.SetKey(th::mao_LookB, 0, w.e.ActorKey(lookB));
        m.Set(th::mk_owner, owner);
        m.Set(th::mk_NoticeKey, notice);
        m.Set(th::mi_HeroLimit, 3);
        w.AddMechanism(m, contentkit::kThreeHitBreakableModelKey, {2, 2, 0});
        w.Load();
        o = w.Mechanism(0);
        w.Listen(w.e.actors[listener]);
        // Gives the object a frame to run before a test sends its first message.
        w.Frame();
    }
    th::Vars B() const { return th::Vars(AI_InstanceOfObject(o)); }
    float Health() const { return B().Get(th::mf_Health); }
    int32_t Step() const { return B().Get(th::mi_Step); }
    int32_t Done(int32_t stage, int32_t i) const { return B().Get(th::mai_SourceDone, stage, i); }
    // Reads the no-display control flag, which is how both a hidden look and a broken object show.
    static bool Inactive(OBJ_tdst_GameObject* x) { return x->ul_ControlFlags & OBJ_C_ControlFlag_NoDisplay; }
    // Sends the hurt and runs one frame, because the object handles it in its own update.
    void Hit(int32_t descriptor)
    {
        Tell(o, 1, descriptor);
        w.Frame();
    }
    EncounterWorld w;
    size_t listener = 0, lookA = 0, lookB = 0;
    OBJ_tdst_GameObject* o = nullptr;
};

TEST(ThreeHitBreakable, EachHitTakesWhatItsKindTakes)
{
    const struct
    {
        const char* name;
        // An ordinary hit takes 30 of the 90, a strong one takes the whole, and health stops at 0:
        // the fourth ordinary hit changes nothing. The descriptor is kind x 16 + class, so
        // ordinary is 20 and strong 36.
        std::vector<int32_t> hits;
        std::vector<float> health;
    } cases[] = {
        {"four ordinary hits", {kOrdinary, kOrdinary, kOrdinary, kOrdinary}, {60, 30, 0, 0}},
        {"a strong hit takes all", {kStrong, kOrdinary}, {0, 0}},
        {"a hurt of no kind is ignored", {kNoKind, kOrdinary}, {90, 60}},
    };
    for (const auto& c : cases)
    {
        Pillar p;
        EXPECT_EQ(p.Health(), 90.0f) << c.name;
        for (size_t i = 0; i < c.hits.size(); ++i)
        {
            p.Hit(c.hits[i]);
            EXPECT_EQ(p.Health(), c.health[i]) << c.name << ", hit " << i;
        }
        const bool broken = c.health.back() == 0.0f;
        // The surviving case has one counted hit. Without sources its stage finishes at once and
        // leaves the step at 4.
        EXPECT_EQ(p.Step(), broken ? th::kBrokenStep : 4) << c.name;
        EXPECT_EQ(Pillar::Inactive(p.o), broken) << c.name;
    }
}

TEST(ThreeHitBreakable, ActivationTakesAllAndTheBrokenObjectNotifiesItsListeners)
{
    Pillar p({}, -1, 0x0b00e401);
    Tell(p.o, 110);
    p.w.Frame();
    EXPECT_EQ(p.Health(), 0.0f);
    EXPECT_EQ(p.Step(), th::kBrokenStep);
    const auto got = Received(p.w.e.actors[p.listener]);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (Got{2, 352}));
    EXPECT_EQ(got[0].value4, 0x0b00e401);
    // The first notice was already read, so an empty list after another activation and a strong
    // hit shows that breaking is announced once.
    Tell(p.o, 110);
    p.Hit(kStrong);
    EXPECT_TRUE(Received(p.w.e.actors[p.listener]).empty()) << "broken: nothing more";
}

TEST(ThreeHitBreakable, AStageWaitsForItsDelayedSourcesWhileHitsLowerTheHealthAtOnce)
{
    // Stage 0: a source at once and one after 1 s; stage 1: one at once.
    Pillar p({{0, 0.0f}, {0, 1.0f}, {1, 0.0f}});
    p.Hit(kOrdinary);
    EXPECT_EQ(p.Done(0, 0), 1) << "a delay-0 source comes the frame its stage starts";
    EXPECT_EQ(p.Done(0, 1), 0);
    p.Hit(kOrdinary);
    EXPECT_EQ(p.Health(), 30.0f) << "the hit counts at once";
    // About half a second in, the 1 s source of stage 0 is still due, so the second hit's stage
    // has not begun although its health is gone. The next 0.6 s carries the time past 1 s and both
    // stages finish, leaving step 8.
    RunFor(p.w, 0.5f);
    EXPECT_EQ(p.Done(1, 0), 0) << "stage 1 waits for stage 0's sources";
    EXPECT_EQ(p.Step(), 2);
    RunFor(p.w, 0.6f);
    EXPECT_EQ(p.Done(0, 1), 1);
    EXPECT_EQ(p.Done(1, 0), 1) << "then stage 1 plays";
    EXPECT_EQ(p.Step(), 8);
}

TEST(ThreeHitBreakable, MessageOneOFourChangesOnlyTheLook)
{
    Pillar p;
    // Hit first, so the check below can tell a look change that keeps 60 from one that resets
    // health to 90.
    p.Hit(kOrdinary);
    EXPECT_FALSE(Pillar::Inactive(p.w.e.actors[p.lookB])) << "the normal look";
    EXPECT_TRUE(Pillar::Inactive(p.w.e.actors[p.lookA]));
    Tell(p.o, 104);
    p.w.Frame();
    EXPECT_EQ(p.B().Get(th::mb_AltLook), 1);
    EXPECT_FALSE(Pillar::Inactive(p.w.e.actors[p.lookA]));
    EXPECT_TRUE(Pillar::Inactive(p.w.e.actors[p.lookB]));
    EXPECT_EQ(p.Health(), 60.0f);
    EXPECT_FALSE(Pillar::Inactive(p.o));
}

TEST(ThreeHitBreakable, HealthAndLookComeBackAfterAReload)
{
    const struct
    {
        const char* name;
        int32_t owner;
        int hits;
        bool alt;
        float health;
    } cases[] = {
        {"one hit, alternate look", 0x0b00e411, 1, true, 60},
        {"two hits", 0x0b00e412, 2, false, 30},
        {"broken", 0x0b00e413, 3, false, 0},
    };
    for (const auto& c : cases)
    {
        Pillar p({}, c.owner);
        for (int i = 0; i < c.hits; ++i) p.Hit(kOrdinary);
        if (c.alt) Tell(p.o, 104);
        p.w.Frame();
        // Asks the object to store its state. The frame after it must run before the backup, or
        // the records would lack the hits and the look.
        Tell(p.o, 7, 1);
        p.w.Frame();
        AI_EvalFunc_FACTBackupAll_C();
        p.w.Reload(p.o);
        Pillar& second = p;
        EXPECT_EQ(second.Health(), c.health) << c.name;
        EXPECT_EQ(second.B().Get(th::mb_AltLook), c.alt ? 1 : 0) << c.name;
        EXPECT_EQ(Pillar::Inactive(second.w.e.actors[second.lookA]), !c.alt) << c.name;
        const bool broken = c.health == 0.0f;
        EXPECT_EQ(Pillar::Inactive(second.o), broken) << c.name;
        // Health returns but the stage progress does not: an unbroken object restarts at step 0,
        // even though its hits had moved it on.
        EXPECT_EQ(second.Step(), broken ? th::kBrokenStep : 0) << c.name;
        // An unbroken object has its message procedure in slot 0; a broken one comes back without
        // it.
        EXPECT_EQ(EncounterWorld::SlotKey(second.o, 0) == kMessages, !broken) << c.name;
        if (broken) continue;
        second.Hit(kOrdinary);
        EXPECT_EQ(second.Health(), c.health - 30.0f) << c.name << ": hits go on from the stored health";
    }
    // Clears the records so that state stored under these owner keys does not reach later tests.
    AI_EvalFunc_FACTFreeAll_C();
}

TEST(ThreeHitBreakable, TheHeroReadsItsLimit)
{
    Pillar p;
    int32_t limit = -1;
    IO_ThreeHitBreakable_fni_GetHeroLimit(p.o, &limit);
    EXPECT_EQ(limit, 3);
    IO_ThreeHitBreakable_fni_GetHeroLimit(p.w.e.actors[p.listener], &limit);
    // The variable held 3, so the 0 was written by the call: an object of another kind gets a
    // definite answer.
    EXPECT_EQ(limit, 0) << "not a breakable";
}
}  // namespace three_hit_breakable_test
