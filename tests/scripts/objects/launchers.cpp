// Volley and actor launchers on a kit world. The volley launcher flies
// copies of a plain template from its place (sight -y, x axis +x); the
// actor launcher throws copies of a plain AI actor (64 words) around the
// hero. Ranges are given as single values where a test reads positions.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/AIpass.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFtime.h"
#include "contentkit/LauncherWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/objects/ActorLauncherVars.h"
#include "scripts/objects/VolleyLauncherVars.h"
#include "scripts/support/EncounterWorld.h"

namespace launchers_test
{
using encountertest::EncounterWorld;
using V = MATH_tdst_Vector;
namespace vl = objects::volley;
namespace al = objects::actorlauncher;

// The volley template and the actor launcher's target share kTemplateModel, while the thrown actor
// has a model of its own. The keys of the three objects stay distinct because tests look the
// template and the target up in the world by key.
constexpr uint32_t kTemplateKey = 0x3d6c2000u, kTemplateModel = 0x3d6b0343u, kActorKey = 0x3d6c2001u,
                   kActorModel = 0x3d6b0344u, kTargetKey = 0x3d6c2002u;
// SlotKey of the launcher's slot 2 equals this key while its loop runs and reads 0 once the slot
// is empty. Looping() and Running() rest on this comparison, not on the launcher's own flags.
constexpr uint32_t kLoopKey = 0x70000270u, kActorLoopKey = 0x32002bcbu;
// Pi / 180 cut to six decimals. At 30 degrees the angle is off by about 0.00001 rad, so a speed of
// 10 is off by about 0.0001, inside the 0.001 the flight test allows.
constexpr float kDegrees = 0.017453f;

float Length(const V& a)
{
    return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}

// ---------------------------------------------------------------- volleys

struct VolleyRoom
{
    // Builds the whole world in one go. The template and the launcher's model must be in place
    // before w.Load(), and the launcher can be looked up only after it. Index 0 is right because
    // the room adds a single mechanism.
    explicit VolleyRoom(int32_t count, const std::function<void(contentkit::EnemyModel&)>& tweak = {})
    {
        herotest::HeroWorld::WordObject t{kTemplateKey, kTemplateModel, {}};
        t.position = {20, 20, 0};
        w.e.world.wordObjects.push_back(t);
        contentkit::EnemyModel m = contentkit::VolleyLauncherModel(kTemplateKey, count);
        // The tweak has to run before AddMechanism, so that its values are in the model the
        // launcher is loaded from. The default tweak is an empty std::function, which tests false
        // here; calling it would throw.
        if (tweak) tweak(m);
        w.AddMechanism(m, contentkit::kVolleyLauncherModelKey, kAt);
        w.Load();
        launcher = w.Mechanism(0);
    }
    vl::Vars L() const { return vl::Vars(AI_InstanceOfObject(launcher)); }
    // Resolves the reference held in slot i. The result is null once the copy has been destroyed,
    // so callers that read a position need a slot below the number of copies made.
    OBJ_tdst_GameObject* P(int32_t i) const { return AI2C_RefToObject(L().Get(vl::mao_Projectile, i)); }
    bool Looping() const { return EncounterWorld::SlotKey(launcher, 2) == kLoopKey; }
    /// Frames until the loop runs in slot 2 (the copies are made first).
    void ToLoop()
    {
        // Three frames are the limit, so a launcher that never starts fails here instead of
        // hanging. ASSERT_TRUE leaves only this function, which is why callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE.
        for (int i = 0; i < 3 && !Looping(); ++i) w.Frame();
        ASSERT_TRUE(Looping());
    }
    static constexpr V kAt{3, -4, 0};
    // The world owns the objects; launcher is a plain pointer into it, filled in after loading and
    // of no use once w is gone.
    EncounterWorld w;
    OBJ_tdst_GameObject* launcher = nullptr;
};

TEST(VolleyLauncher, AVolleyIsPlacedFiveAFrameAndTakesOffInTheFrameOfItsLastGroup)
{
    // A group of fewer than five ends the placing, and the volley takes off in that same frame: 12
    // gives 5, 5, 2. When the count is a multiple of five the last group is full, so one more
    // frame follows that places none and takes off: 10 gives 5, 5, 0.
    const struct
    {
        int32_t count;
        std::vector<int32_t> groups;  ///< placed per frame; the last frame takes off
    } cases[] = {
        {12, {5, 5, 2}},
        {10, {5, 5, 0}},
        {5, {5, 0}},
        {3, {3}},
        {1, {1}},
    };
    for (const auto& c : cases)
    {
        VolleyRoom r(c.count);
        ASSERT_NO_FATAL_FAILURE(r.ToLoop());
        ASSERT_EQ(r.L().Get(vl::mi_NextIndex), 0) << c.count;
        std::vector<int32_t> placed;
        float takeOff = -1.0f;
        // The limit of ten frames stops the loop if take-off never comes. The index is compared
        // across a single frame, so it must still stand at the count in the take-off frame; a
        // reset there would make the last difference negative.
        while (r.L().Get(vl::mb_Launching) && placed.size() < 10)
        {
            const int32_t before = r.L().Get(vl::mi_NextIndex);
            r.w.Frame();
            placed.push_back(r.L().Get(vl::mi_NextIndex) - before);
            // The clock is read straight after the frame in which mb_Launching drops, so it is the
            // time the launcher must have stored in mf_TakeOffTime. If take-off never happens, -1
            // remains and the comparison fails.
            if (!r.L().Get(vl::mb_Launching)) takeOff = AI_EvalFunc_TIMEGet_C();
        }
        EXPECT_EQ(placed, c.groups) << c.count << " projectiles";
        EXPECT_EQ(r.L().Get(vl::mb_Flying), 1);
        EXPECT_FLOAT_EQ(r.L().Get(vl::mf_TakeOffTime), takeOff) << c.count;
        // The line is 2 m wide across the launcher (its x axis), from its left end.
        const float step = c.count > 1 ? 2.0f / float(c.count - 1) : 0.0f;
        // With the launcher at x = 3 the line runs from 2 to 4. Five projectiles stand 0.5 apart
        // at 2, 2.5, 3, 3.5 and 4. A single one has step 0, which avoids dividing by count - 1 =
        // 0, and stands at the left end, x = 2, not in the middle. All are still on the line in
        // the take-off frame.
        for (int32_t i = 0; i < c.count; ++i)
        {
            const V at = enemy::PosOf(r.P(i));
            EXPECT_NEAR(at.x, VolleyRoom::kAt.x - 1.0f + float(i) * step, 1e-4f) << c.count << " #" << i;
            EXPECT_NEAR(at.y, VolleyRoom::kAt.y, 1e-4f) << c.count << " #" << i;
            EXPECT_TRUE(std::isfinite(r.L().Get(vl::maf_Speed, 0, i)));
        }
    }
}

TEST(VolleyLauncher, TheProjectilesFlyTheBallisticPathAndStraightWithoutGravity)
{
    for (const float gravity : {1.0f, 0.5f, 0.0f})
    {
        // Projectile 1 of three is the middle one, so it starts at the launcher's own x. The half
        // second of flight is what the frame count after the loop is held to.
        VolleyRoom r(3, [&](contentkit::EnemyModel& m) {
            m.Set(vl::mf_GravityFactor, gravity);
            m.Set(vl::mf_FlightTime, 0.5f);
        });
        ASSERT_NO_FATAL_FAILURE(r.ToLoop());
        while (r.L().Get(vl::mb_Launching)) r.w.Frame();
        const V start = r.L().Get(vl::mav_StartPos, 1);
        // A speed of 10 at a pitch of 30 degrees splits into about 8.66 along the sight and 5
        // upwards. The tweak sets neither speed nor pitch, so both come from the writer's model,
        // and changing them there breaks these numbers.
        const float h = std::cos(30.0f * kDegrees) * 10.0f, up = std::sin(30.0f * kDegrees) * 10.0f;
        EXPECT_NEAR(r.L().Get(vl::maf_Speed, 0, 1), h, 1e-3f);
        EXPECT_NEAR(r.L().Get(vl::maf_Speed, 1, 1), up, 1e-3f);
        float lastT = 0.0f;
        V last = start;
        int flying = 0;
        // Sixty frames are twice the expected flight and only bound the loop. The frame in which
        // mb_Flying drops is neither counted nor compared with the path.
        while (r.L().Get(vl::mb_Flying) && flying < 60)
        {
            r.w.Frame();
            if (!r.L().Get(vl::mb_Flying)) break;
            ++flying;
            const V at = enemy::PosOf(r.P(1));
            // Along the launcher's sight (-y), the time of flight read from the way flown.
            EXPECT_NEAR(at.x, start.x, 1e-4f);
            // Horizontal speed is constant, so distance gives time: 0.1443 m at 8.66 m/s is one
            // frame of 1/60 s. Since lastT starts at 0, the first frame after take-off must
            // already cover a full frame's way.
            const float t = (start.y - at.y) / h;
            EXPECT_NEAR(t - lastT, herotest::kFrame, 1e-4f) << "gravity " << gravity << " frame " << flying;
            // At t = 0.25 with full gravity the rise is 5 x 0.25 - 9.81 x 0.0625 / 2, about 0.943
            // m. With factor 0 the second term vanishes and the rise is 1.25 m, a straight line.
            EXPECT_NEAR(at.z - start.z, up * t - gravity * 9.81f * t * t / 2.0f, 1e-3f)
                << "gravity " << gravity << " t " << t;
            // It looks along its last move.
            const V move{at.x - last.x, at.y - last.y, at.z - last.z};
            V sight{};
            AI_EvalFunc_OBJGetSight_C(r.P(1), &sight);
            // For a sight of length 1 the quotient is the cosine of the angle between sight and
            // move, so 1 means the same direction. The move is never zero here, as the projectile
            // goes forward each frame.
            EXPECT_NEAR((sight.x * move.x + sight.y * move.y + sight.z * move.z) / Length(move), 1.0f, 1e-3f);
            lastT = t;
            last = at;
        }
        EXPECT_NEAR(float(flying), 0.5f * 60.0f, 1.5f) << "a flight of half a second";
        // A next volley that put projectile 1 back on the line within these 0.2 s would fail the
        // check too, since its y would jump back to the launcher's.
        const V end = enemy::PosOf(r.P(1));
        r.w.Run(0.2f);
        EXPECT_NEAR(enemy::PosOf(r.P(1)).y, end.y, 1e-5f) << "the volley is over: it flies no more";
    }
}

TEST(VolleyLauncher, ItFiresItsVolleyCountAndStopsUnlessEndless)
{
    const struct
    {
        const char* name;
        int32_t fewest, most;
        bool endless;
        int32_t volleys;  ///< take-offs in 6 s
        bool stops;
    } cases[] = {
        {"2 to 2", 2, 2, false, 2, true},
        {"1 to 1", 1, 1, false, 1, true},
        {"3 to 3", 3, 3, false, 3, true},
        {"endless", 1, 1, true, -1, false},
    };
    for (const auto& c : cases)
    {
        // Equal lower and upper bounds take the chance out of the draw, so the number of volleys
        // and the length of the pause are known exactly.
        VolleyRoom r(4, [&](contentkit::EnemyModel& m) {
            m.Set(vl::mi_VolleysMin, c.fewest);
            m.Set(vl::mi_VolleysMax, c.most);
            m.Set(vl::mb_Endless, c.endless ? 1 : 0);
            m.Set(vl::mf_FlightTime, 0.4f);
            m.Set(vl::mf_PauseMin, 0.3f);
            m.Set(vl::mf_PauseMax, 0.3f);
        });
        // Read before any frame has run: the number of volleys is settled at the launcher's start,
        // and -1 stands for endless.
        EXPECT_EQ(r.L().Get(vl::mi_VolleysToFire), c.endless ? -1 : c.fewest) << c.name;
        std::set<float> takeOffs;
        for (int frame = 0; frame < 360; ++frame)
        {
            r.w.Frame();
            // The take-off time is added on every frame of the flight, and the set keeps one entry
            // per volley. Frames still launching are skipped, because the volley being placed has
            // no take-off time of its own yet.
            if (r.L().Get(vl::mb_Flying) && !r.L().Get(vl::mb_Launching))
                takeOffs.insert(r.L().Get(vl::mf_TakeOffTime));
        }
        if (c.stops)
        {
            EXPECT_EQ(int32_t(takeOffs.size()), c.volleys) << c.name;
            EXPECT_EQ(EncounterWorld::SlotKey(r.launcher, 2), 0u) << c.name << ": slot 2 is empty";
            EXPECT_EQ(r.L().Get(vl::mi_VolleysFired), c.volleys) << c.name;
        }
        else
        {
            // A volley takes about 0.45 s and a pause 0.3 s: eight in 6 s.
            EXPECT_GE(takeOffs.size(), 6u) << c.name;
            EXPECT_TRUE(r.Looping()) << c.name;
            // An endless launcher does not count its volleys, so this stays 0 however many were
            // fired.
            EXPECT_EQ(r.L().Get(vl::mi_VolleysFired), 0) << c.name;
        }
        // Each new volley starts again from the first projectile.
        if (takeOffs.size() > 1)
        {
            // The set is sorted, so its first two entries are the first two take-offs. They lie at
            // least flight plus pause apart, 0.7 s, less a millisecond for rounding.
            const auto t = takeOffs.begin();
            EXPECT_GE(*std::next(t) - *t, 0.4f + 0.3f - 1e-3f) << c.name;
        }
    }
}

TEST(VolleyLauncher, RangesGivenUpsideDownOrBelowZeroAreRepairedAtTheStart)
{
    // Two repairs are expected: a bound below zero becomes 0, and an upper bound under the lower
    // one is raised to it. Spread -3 to -5 becomes 0 to 0, pause 2 to 1 becomes 2 to 2. Yaw is
    // held to zero as well, so -10 to -20 becomes 0 to 0.
    VolleyRoom r(2, [](contentkit::EnemyModel& m) {
        m.Set(vl::mf_SpreadMin, -3.0f);
        m.Set(vl::mf_SpreadMax, -5.0f);
        m.Set(vl::mi_VolleysMin, 3);
        m.Set(vl::mi_VolleysMax, 1);
        m.Set(vl::mf_PauseMin, 2.0f);
        m.Set(vl::mf_PauseMax, 1.0f);
        m.Set(vl::mf_SpeedMin, 12.0f);
        m.Set(vl::mf_SpeedMax, 8.0f);
        m.Set(vl::mf_YawMin, -10.0f);
        m.Set(vl::mf_YawMax, -20.0f);
        m.Set(vl::mf_PitchMin, 40.0f);
        m.Set(vl::mf_PitchMax, 20.0f);
    });
    const vl::Vars v = r.L();
    const struct
    {
        const char* name;
        float lo, hi, wantLo, wantHi;
    } ranges[] = {
        {"spread", v.Get(vl::mf_SpreadMin), v.Get(vl::mf_SpreadMax), 0, 0},
        {"volleys", float(v.Get(vl::mi_VolleysMin)), float(v.Get(vl::mi_VolleysMax)), 3, 3},
        {"pause", v.Get(vl::mf_PauseMin), v.Get(vl::mf_PauseMax), 2, 2},
        {"speed", v.Get(vl::mf_SpeedMin), v.Get(vl::mf_SpeedMax), 12, 12},
        {"yaw", v.Get(vl::mf_YawMin), v.Get(vl::mf_YawMax), 0, 0},
        {"pitch", v.Get(vl::mf_PitchMin), v.Get(vl::mf_PitchMax), 40, 40},
    };
    for (const auto& c : ranges)
    {
        EXPECT_FLOAT_EQ(c.lo, c.wantLo) << c.name;
        EXPECT_FLOAT_EQ(c.hi, c.wantHi) << c.name;
    }
    // The repaired range is 3 to 3, so the draw can only give 3. It must therefore come after the
    // repair.
    EXPECT_EQ(v.Get(vl::mi_VolleysToFire), 3);
}

TEST(VolleyLauncher, ItMakesAtMostFiftyCopiesAndItsRemovalDestroysThem)
{
    const struct
    {
        int32_t count, made;
    } cases[] = {{7, 7}, {50, 50}, {64, 50}, {0, 0}};
    // A count of 0 must still reach the loop, just without copies.
    for (const auto& c : cases)
    {
        VolleyRoom r(c.count);
        ASSERT_NO_FATAL_FAILURE(r.ToLoop());
        std::vector<uint32_t> refs;
        std::set<OBJ_tdst_GameObject*> copies;
        // All slots are searched, not just the first c.made, so a copy beyond the expected number
        // shows up. The references are kept for later, because removal empties the slots and only
        // a saved reference can show that its copy is gone.
        for (int32_t i = 0; i < vl::kSlots; ++i)
            if (const uint32_t ref = r.L().Get(vl::mao_Projectile, i))
            {
                refs.push_back(ref);
                copies.insert(AI2C_RefToObject(ref));
            }
        EXPECT_EQ(int32_t(refs.size()), c.made) << c.count;
        EXPECT_EQ(int32_t(copies.size()), c.made) << c.count << ": each a copy of its own";
        EXPECT_EQ(copies.count(r.w.e.world.Other(kTemplateKey)), 0u);
        // The launcher lowers its own count to what it made, so 64 reads 50 here.
        EXPECT_EQ(r.L().Get(vl::mi_Count), c.made);
        // At five a frame, 0.1 s places about 30 of 50 projectiles, so the larger volleys are
        // removed while still being placed.
        r.w.Run(0.1f);
        // The engine's removal of the launcher (a world unload) sends it event 6.
        AI_TriggerEvent(r.launcher, 6);
        for (uint32_t ref : refs) EXPECT_EQ(AI2C_RefToObject(ref), nullptr) << c.count << ": the copy is gone";
        for (int32_t i = 0; i < vl::kSlots; ++i) EXPECT_EQ(r.L().Get(vl::mao_Projectile, i), 0u);
    }
}

// ---------------------------------------------------------------- actors

/// The object's live registrations for its removal (event 6).
int RemovalRegistrations(OBJ_tdst_GameObject* o)
{
    // The object must have an AI instance. An entry for event 6 whose procedure is 0 is not
    // counted as live.
    const AI_tdst_Instance* instance = AI_InstanceOfObject(o);
    int n = 0;
    for (uint32_t k = 0; k < instance->ul_NbEventRegistrations; ++k)
        n += instance->pst_EventRegistrations[k].l_Event == 6 && instance->pst_EventRegistrations[k].ul_Procedure != 0;
    return n;
}

// The target object stands in every room, but the launcher knows of it only if a tweak writes its
// key to mo_Target. The launcher stays idle until message 110, unless mb_RunFromStart is set.
struct ActorRoom
{
    explicit ActorRoom(float rate, const std::function<void(contentkit::EnemyModel&)>& tweak = {})
    {
        herotest::HeroWorld::WordObject t{kActorKey, kActorModel, {}};
        t.position = {30, 30, 0};
        // Tests read the launch message back from the copies, so their template carries the
        // message identity.
        t.identity = OBJ_C_IdentityFlag_Msg;
        w.e.world.wordObjects.push_back(t);
        herotest::HeroWorld::WordObject target{kTargetKey, kTemplateModel, {}};
        target.position = {6, 8, 2};
        w.e.world.wordObjects.push_back(target);
        contentkit::EnemyModel m = contentkit::ActorLauncherModel(kActorKey, rate);
        if (tweak) tweak(m);
        w.AddMechanism(m, contentkit::kActorLauncherModelKey, {-3, 2, 0});
        w.Load();
        launcher = w.Mechanism(0);
    }
    al::Vars L() const { return al::Vars(AI_InstanceOfObject(launcher)); }
    OBJ_tdst_GameObject* Launched(int32_t s) const { return AI2C_RefToObject(L().Get(al::mao_Launched, s)); }
    OBJ_tdst_GameObject* Pooled(int32_t s) const { return AI2C_RefToObject(L().Get(al::mao_Pool, s)); }
    int32_t CountLaunched() const
    {
        int32_t n = 0;
        for (int32_t s = 0; s < al::kCopies; ++s) n += Launched(s) != nullptr;
        return n;
    }
    int32_t CountPooled() const
    {
        int32_t n = 0;
        for (int32_t s = 0; s < al::kCopies; ++s) n += Pooled(s) != nullptr;
        return n;
    }
    // The message is zeroed first, so the sender and the remaining values are 0. The second
    // argument travels in l_Int1: "7/5" in the tests is Tell(7, 5).
    void Tell(int32_t id, int32_t value3 = 0)
    {
        AI_tdst_Message m{};
        m.l_Id = id;
        m.l_Int1 = value3;
        AI_EvalFunc_MSGSend_C(launcher, &m);
    }
    bool Running() const { return EncounterWorld::SlotKey(launcher, 2) == kActorLoopKey; }
    EncounterWorld w;
    OBJ_tdst_GameObject* launcher = nullptr;
};

TEST(ActorLauncher, AtRateTwoItLaunchesEveryHalfSecondAndMakesItsFiveCopiesAtTheFirst)
{
    ActorRoom r(2.0f);
    EXPECT_FALSE(r.Running());
    EXPECT_EQ(r.L().Get(al::mi_CopiesMade), 0);
    r.Tell(110);
    std::vector<float> launches;
    std::vector<int32_t> made;
    for (int frame = 0; frame < 180; ++frame)
    {
        // A launch is seen as a rise in the number of launched copies. This works because no copy
        // is recalled in this test; a recall in the same frame would hide the launch.
        const int32_t before = r.CountLaunched();
        r.w.Frame();
        if (r.CountLaunched() > before)
        {
            launches.push_back(AI_EvalFunc_TIMEGet_C());
            made.push_back(r.L().Get(al::mi_CopiesMade));
        }
    }
    // Five copies, each launched once: the sixth finds the pool empty.
    ASSERT_EQ(launches.size(), 5u);
    // Five at every launch, the first included: the copies are made together when the first one is
    // needed, not one per launch.
    EXPECT_EQ(made, (std::vector<int32_t>{5, 5, 5, 5, 5}));
    EXPECT_EQ(r.CountPooled(), 0);
    // Launches can only fall on frames, so an interval may be one frame off the half second.
    for (size_t i = 1; i < launches.size(); ++i)
        EXPECT_NEAR(launches[i] - launches[i - 1], 0.5f, herotest::kFrame + 1e-4f) << i;
    std::set<OBJ_tdst_GameObject*> copies;
    for (int32_t s = 0; s < al::kCopies; ++s) copies.insert(r.Launched(s));
    EXPECT_EQ(copies.size(), 5u);
    EXPECT_EQ(copies.count(r.w.e.world.Other(kActorKey)), 0u) << "the template stays";
}

TEST(ActorLauncher, TheLaunchGoesBehindTheHeroOrTowardTheTargetWithMessageTwo502)
{
    for (const bool withTarget : {false, true})
    {
        ActorRoom r(2.0f, [&](contentkit::EnemyModel& m) {
            if (withTarget) m.SetKey(al::mo_Target, kTargetKey);
        });
        EXPECT_EQ(AI2C_RefToObject(r.L().Get(al::mo_Centre)), r.w.Hero()) << "an empty centre is the hero";
        r.Tell(110);
        for (int frame = 0; frame < 40 && r.CountLaunched() == 0; ++frame) r.w.Frame();
        ASSERT_EQ(r.CountLaunched(), 1);
        OBJ_tdst_GameObject* actor = r.Launched(0);
        const V hero = enemy::PosOf(r.w.Hero()), back = enemy::SightOf(r.w.Hero());
        V d{-back.x, -back.y, -back.z};
        // With no target the actor appears 5 behind the hero, against the sight, and 1 higher.
        V want{hero.x + 5.0f * d.x, hero.y + 5.0f * d.y, hero.z + 5.0f * d.z + 1.0f};
        if (withTarget)
        {
            const V target = enemy::PosOf(r.w.e.world.Other(kTargetKey));
            // The direction is normalised in three dimensions, but the height is then taken from
            // the target itself. For a hero at the origin the target (6, 8, 2) is about 10.2 away,
            // which gives the place (2.94, 3.92, 2).
            d = {target.x - hero.x, target.y - hero.y, target.z - hero.z};
            const float l = Length(d);
            d = {d.x / l, d.y / l, d.z / l};
            want = {hero.x + 5.0f * d.x, hero.y + 5.0f * d.y, target.z};
        }
        const V at = enemy::PosOf(actor), sight = enemy::SightOf(actor);
        EXPECT_NEAR(at.x, want.x, 1e-3f) << withTarget;
        EXPECT_NEAR(at.y, want.y, 1e-3f) << withTarget;
        EXPECT_NEAR(at.z, want.z, 1e-3f) << withTarget;
        // The sight is compared with the reversed direction d, not with the line from the actor to
        // the hero; with a target the two can differ in height.
        EXPECT_NEAR(sight.x * -d.x + sight.y * -d.y + sight.z * -d.z, 1.0f, 1e-3f) << "it faces the way back";
        const std::vector<AI_tdst_Message> got = EncounterWorld::Take(actor);
        ASSERT_EQ(got.size(), 1u);
        const AI_tdst_Message& m = got[0];
        EXPECT_EQ(m.l_Id, 2);
        EXPECT_EQ(m.l_Int1, 502);
        EXPECT_EQ(m.l_Int2, 3);
        EXPECT_EQ(AI2C_RefToObject(m.ul_Sender), r.launcher);
        EXPECT_FLOAT_EQ(m.f_Float1, 10.0f);
        EXPECT_FLOAT_EQ(m.f_Float2, 4.5f);
        EXPECT_FLOAT_EQ(m.af_Vector1[0], 1.0f);
        EXPECT_FLOAT_EQ(m.af_Vector1[1], 2.0f);
        EXPECT_FLOAT_EQ(m.af_Vector1[2], 0.0f);
        // No offset: the base point is the centre.
        EXPECT_NEAR(m.af_Vector2[0], hero.x, 1e-4f);
        EXPECT_NEAR(m.af_Vector2[1], hero.y, 1e-4f);
        EXPECT_NEAR(m.af_Vector2[2], hero.z, 1e-4f);
    }
}

TEST(ActorLauncher, TheOffsetLiesBetweenOneOfTheFourCornerPairs)
{
    ActorRoom r(10.0f, [](contentkit::EnemyModel& m) {
        m.Set(al::mf_OffsetScale, 2.0f);
        m.Set(al::mf_Distance, 0.0f);
    });
    r.Tell(110);
    std::vector<V> bases;
    // Rate 10 puts the five launches well within this second. Take empties a copy's messages, so
    // looking at every launched copy on every frame still records each launch once.
    for (int frame = 0; frame < 60; ++frame)
    {
        r.w.Frame();
        for (int32_t s = 0; s < al::kCopies; ++s)
            if (OBJ_tdst_GameObject* a = r.Launched(s))
                for (const AI_tdst_Message& m : EncounterWorld::Take(a))
                    bases.push_back({m.af_Vector2[0], m.af_Vector2[1], m.af_Vector2[2]});
    }
    ASSERT_EQ(bases.size(), 5u);
    const V hero = enemy::PosOf(r.w.Hero());
    for (const V& b : bases)
    {
        // (from + (to - from) t) x 2: |x| in [2, 3] and y in [4, 6] or [-4, -2], x and y moving together.
        const float x = b.x - hero.x, y = b.y - hero.y;
        // Recovers t from x, as |x| = 2 + t. An offset of 2.5 gives t = 0.5, so y must be 5 on the
        // positive side or -3 on the negative one.
        const float t = std::fabs(x) - 2.0f;
        EXPECT_GE(t, -1e-4f);
        EXPECT_LE(t, 1.0f + 1e-4f);
        const float wantY = y > 0.0f ? 2.0f * (2.0f + t) : -2.0f * (1.0f + t);
        EXPECT_NEAR(y, wantY, 1e-3f) << x << ", " << y;
        EXPECT_NEAR(b.z, hero.z, 1e-4f);
    }
}

TEST(ActorLauncher, ACopyOutOfPlayIsRecalledIntoThePoolAndLaunchedAgain)
{
    ActorRoom r(4.0f);
    r.Tell(110);
    for (int frame = 0; frame < 30 && r.CountLaunched() == 0; ++frame) r.w.Frame();
    ASSERT_EQ(r.CountLaunched(), 1);
    OBJ_tdst_GameObject* first = r.Launched(0);
    // Word 28 gets a value first to show two things: it does not cause a recall by itself, and the
    // recall sets it back to 0.
    enemy::SetWordOf(first, 28, 7);
    r.w.Frame();
    EXPECT_EQ(r.Launched(0), first) << "in play while its word 48 is 0";
    // The actor's own model marks it out of play (no model of it here).
    enemy::SetWordOf(first, 48, 1);
    // At rate 4 launches are about 15 frames apart, so no second one falls into these frames and
    // the count can drop to 0. Word 48 must be cleared by the recall, or the copy would still be
    // marked out of play at its next launch.
    r.w.Frame();
    EXPECT_EQ(r.CountLaunched(), 0);
    EXPECT_EQ(enemy::WordOf(first, 48), 0);
    EXPECT_EQ(enemy::WordOf(first, 28), 0);
    // The first launch took the last copy made (pool slot 4): that slot is
    // the first empty one.
    EXPECT_EQ(r.Pooled(4), first);
    EXPECT_EQ(r.CountPooled(), 5);
    // Launches take the first pooled copy: the recalled one goes last.
    EncounterWorld::Take(first);
    std::vector<OBJ_tdst_GameObject*> order;
    // Five launches a quarter of a second apart need about 1.25 s, and 90 frames give 1.5 s. After
    // each rise in the count, the copy not yet in the list is the new one.
    for (int frame = 0; frame < 90 && order.size() < 5; ++frame)
    {
        const int32_t before = r.CountLaunched();
        r.w.Frame();
        if (r.CountLaunched() > before)
            for (int32_t s = 0; s < al::kCopies; ++s)
                if (OBJ_tdst_GameObject* a = r.Launched(s); a && std::find(order.begin(), order.end(), a) == order.end())
                    order.push_back(a);
    }
    ASSERT_EQ(order.size(), 5u);
    EXPECT_EQ(order.back(), first);
    // The message of the first launch was taken out earlier, so the single one found here belongs
    // to the second. The count of copies made stays at 5, as the recalled copy is used again.
    const std::vector<AI_tdst_Message> again = EncounterWorld::Take(first);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].l_Int1, 502);
    EXPECT_EQ(r.L().Get(al::mi_CopiesMade), 5);
}

TEST(ActorLauncher, StopDisableAndResetMessages)
{
    {
        SCOPED_TRACE("104 while idle disables without starting");
        ActorRoom r(2.0f);
        // The order matters: 104 comes first, and the later 110 must then have no effect. One
        // second at rate 2 would be long enough for a launch.
        r.Tell(104);
        r.w.Frame();
        r.Tell(110);
        r.w.Run(1.0f);
        EXPECT_EQ(r.L().Get(al::mb_Disabled), 1);
        EXPECT_EQ(r.L().Get(al::mb_Running), 0);
        EXPECT_FALSE(r.Running());
        EXPECT_EQ(r.L().Get(al::mi_CopiesMade), 0);
    }
    {
        SCOPED_TRACE("111 stops a running launcher; 110 starts it again");
        ActorRoom r(2.0f);
        r.Tell(110);
        r.w.Run(0.6f);
        ASSERT_EQ(r.CountLaunched(), 1);
        r.Tell(111);
        r.w.Frame();
        r.w.Frame();
        EXPECT_FALSE(r.Running());
        EXPECT_EQ(r.L().Get(al::mb_Running), 0);
        r.w.Run(1.0f);
        EXPECT_EQ(r.CountLaunched(), 1);
        r.Tell(110);
        // Only one more launch in 0.6 s, as after the first start: the wait begins anew with 110.
        r.w.Run(0.6f);
        EXPECT_EQ(r.CountLaunched(), 2);
    }
    {
        SCOPED_TRACE("a rate of 0 never launches");
        ActorRoom r(0.0f);
        r.Tell(110);
        // The loop runs but no launch falls due, and since copies are made with the first launch,
        // none exist.
        r.w.Run(2.0f);
        EXPECT_TRUE(r.Running());
        EXPECT_EQ(r.L().Get(al::mi_CopiesMade), 0);
    }
    {
        SCOPED_TRACE("7/5 destroys every copy at once");
        ActorRoom r(2.0f, [](contentkit::EnemyModel& m) { m.Set(al::mb_RunFromStart, 1); });
        EXPECT_TRUE(r.Running()) << "run from the start";
        r.w.Run(2.2f);
        ASSERT_EQ(r.L().Get(al::mi_CopiesMade), 5);
        std::vector<uint32_t> refs;
        // After 2.2 s some copies are launched and the rest pooled, so both arrays are searched to
        // find all five.
        for (int32_t s = 0; s < al::kCopies; ++s)
            for (auto slots : {al::mao_Launched, al::mao_Pool})
                if (uint32_t ref = r.L().Get(slots, s)) refs.push_back(ref);
        ASSERT_EQ(refs.size(), 5u);
        EXPECT_EQ(RemovalRegistrations(r.launcher), 1);
        // Message 7 with value 5 must also drop the registration for event 6, since there is
        // nothing left for the removal to destroy.
        r.Tell(7, 5);
        r.w.Frame();
        for (uint32_t ref : refs) EXPECT_EQ(AI2C_RefToObject(ref), nullptr) << "the copy is gone";
        EXPECT_EQ(r.CountLaunched() + r.CountPooled(), 0);
        EXPECT_EQ(RemovalRegistrations(r.launcher), 0) << "its removal procedure is no longer registered";
    }
}

TEST(ActorLauncher, ItsRemovalDestroysLaunchedAndPooledCopies)
{
    ActorRoom r(2.0f);
    r.Tell(110);
    // By 1.1 s two launches have happened, which leaves three copies pooled, so the removal has to
    // clear both arrays.
    r.w.Run(1.1f);
    ASSERT_EQ(r.CountLaunched(), 2);
    ASSERT_EQ(r.CountPooled(), 3);
    std::vector<uint32_t> refs;
    for (int32_t s = 0; s < al::kCopies; ++s)
        for (auto slots : {al::mao_Launched, al::mao_Pool})
            if (uint32_t ref = r.L().Get(slots, s)) refs.push_back(ref);
    // No frame runs after the event: the copies must be gone by the time the call returns.
    AI_TriggerEvent(r.launcher, 6);
    EXPECT_EQ(r.CountLaunched() + r.CountPooled(), 0);
    for (uint32_t ref : refs) EXPECT_EQ(AI2C_RefToObject(ref), nullptr) << "the copy is gone";
    EXPECT_FALSE(OBJ_b_TestControlFlag(r.w.e.world.Other(kActorKey), OBJ_C_ControlFlag_AIDisabled)) << "the template stays";
}
}  // namespace launchers_test
