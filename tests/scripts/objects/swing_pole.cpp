// The swing pole on a kit world: the wobble the hero starts when he leaves
// a bent pole, the grab types he passes when he catches or leaves one, and
// content that would turn the pole about no axis.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ai/AIstack.h"
#include "ai/functions/AIFobjorient.h"
#include "contentkit/TrapWriter.h"
#include "scripts/encounters/objects/SwingPoleProcs.h"
#include "scripts/encounters/objects/SwingPoleVars.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/support/EncounterWorld.h"

namespace swing_pole_test
{
using namespace objects::pole;
using encountertest::EncounterWorld;
using encountertest::V;

// Key of the wobble's track function. While it sits in track slot 2 the wobble is running, so the
// tests use the slot to tell when it starts and ends.
constexpr uint32_t kWobble = 0x33000f9bu;
constexpr float kTwoPi = 6.283185f;

V Sight(OBJ_tdst_GameObject* o)
{
    V s{};
    AI_EvalFunc_OBJGetSight_C(o, &s);
    return s;
}

// Unsigned angle in radians between two vectors of any non-zero length. The clamp matters for
// nearly parallel vectors: rounding can push the quotient just past 1, where acos would give NaN.
float Angle(const V& a, const V& b)
{
    const float d = (a.x * b.x + a.y * b.y + a.z * b.z) /
                    (std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z) * std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z));
    return std::acos(std::clamp(d, -1.0f, 1.0f));
}

struct PoleWorld
{
    explicit PoleWorld(const contentkit::EnemyModel& content = contentkit::SwingPoleModel())
    {
        index = w.e.AddOther(content, contentkit::kSwingPoleModelKey, {2, 2, 1});
        // The pole's object is looked up by its index only after the load, and its rest sight is
        // read before anything can bend it, since every later angle is measured from that sight.
        w.Load();
        pole = w.e.others.at(index);
        rest = Sight(pole);
    }
    Vars P() const { return Vars(AI_InstanceOfObject(pole)); }
    /// The hero's grip leans the pole toward a point 3 m aside for a second.
    void Bend()
    {
        const V at{5, 2, 1};
        for (int i = 0; i < 60; ++i)
        {
            // The frame runs before the bend, so no frame follows the last bend and the pole is
            // still leaning when this returns.
            w.Frame();
            SwingPole_fn_BendToward(pole, &at);
        }
    }
    EncounterWorld w;
    size_t index = 0;
    OBJ_tdst_GameObject* pole = nullptr;
    V rest{};
};

TEST(SwingPole, AFullWobbleSwingsAboutTheRestSightForHalfASecondAndEndsExactlyAtRest)
{
    PoleWorld p;
    EXPECT_EQ(EncounterWorld::SlotKey(p.pole, 2), 0u);
    SwingPole_fnv_SetGrabType(p.pole, 2);
    p.Bend();
    ASSERT_GT(Angle(Sight(p.pole), p.rest), 0.05f) << "the grip bent the pole";
    SwingPole_fnv_StartWobble(p.pole);
    // The track must be in the slot as soon as the call returns; no frame has run in between.
    ASSERT_EQ(EncounterWorld::SlotKey(p.pole, 2), kWobble);
    float t = 0.0f, largest = 0.0f;
    int frames = 0;
    // The cap of 100 frames lets a wobble that never ends fail the frame count below instead of
    // hanging the test.
    while (EncounterWorld::SlotKey(p.pole, 2) == kWobble && frames < 100)
    {
        p.w.Frame();
        t += herotest::kFrame;
        ++frames;
        const float amplitude = p.P().Get(mf_WobbleAmplitude), phase = p.P().Get(mf_WobblePhase);
        EXPECT_NEAR(amplitude, std::max(1.0f - 2.0f * t, 0.0f), 1e-4f) << t;
        // The phase advances 30 radians a second, 0.5 a frame, and wraps at a full turn: frame 13
        // gives 6.5, which is expected as about 0.217.
        EXPECT_NEAR(phase, std::fmod(30.0f * t, kTwoPi), 1e-3f) << t;
        // 0.087266 is 5 degrees in radians. On the first frame the amplitude is 0.967 and the
        // phase 0.5, so the swing is 0.967 * 0.878 * 0.087266, about 0.074. It changes sign with
        // the cosine while Angle does not, hence the fabs below.
        const float swing = amplitude * std::cos(phase) * 0.087266f;
        EXPECT_NEAR(Angle(Sight(p.pole), p.rest), std::fabs(swing), 2e-3f) << t;
        largest = std::max(largest, Angle(Sight(p.pole), p.rest));
    }
    EXPECT_EQ(frames, 30) << "0.5 s at 60 frames a second";
    EXPECT_GT(largest, 0.06f) << "close to 5 degrees at the start";
    const V end = Sight(p.pole);
    // Compared exactly, not within a tolerance: a rounding error left over from the turning would
    // fail here.
    EXPECT_EQ(end.x, p.rest.x);
    EXPECT_EQ(end.y, p.rest.y);
    EXPECT_EQ(end.z, p.rest.z);
}

TEST(SwingPole, WobblesThatHaveNoSwingKeepThePoleAtRestAndStillEndAfterHalfASecond)
{
    struct Case
    {
        const char* name;
        int32_t grabType;
        bool bent;
    };
    // Scale 0 (caught from above or by the hero's own choice), and a push
    // along the rest sight (the pole left unbent): no axis to turn about.
    for (const Case c : {Case{"scale 0", 1, true}, Case{"scale 0 by type 0", 0, true}, Case{"push along the rest sight", 2, false}})
    {
        PoleWorld p;
        // The grip's bend writes the scale word: the grab type comes after it.
        if (c.bent) p.Bend();
        SwingPole_fnv_SetGrabType(p.pole, c.grabType);
        SwingPole_fnv_StartWobble(p.pole);
        // Taken before the first frame, to show that starting the wobble leaves a bent pole bent
        // and that the track's first frame is what brings it to rest.
        const V from = Sight(p.pole);
        int frames = 0;
        while (EncounterWorld::SlotKey(p.pole, 2) == kWobble && frames < 100)
        {
            p.w.Frame();
            ++frames;
            const V s = Sight(p.pole);
            EXPECT_NEAR(Angle(s, p.rest), 0.0f, 1e-5f) << c.name << " frame " << frames;
        }
        EXPECT_EQ(frames, 30) << c.name;
        EXPECT_TRUE(c.bent ? Angle(from, p.rest) > 0.05f : true) << c.name << ": the wobble's first frame set it back";
    }
}

TEST(SwingPole, GrabTypesZeroAndOneStopTheWobbleTwoArmsItAndOthersChangeNothing)
{
    struct Case
    {
        // The scale and amplitude are the values expected after the call, and are used only where
        // the type changes something; the other rows are compared with what was read just before
        // it.
        int32_t type;
        bool changes;
        float scale, amplitude;
    };
    for (const Case c : {Case{0, true, 0, 0}, Case{1, true, 0, 0}, Case{2, true, 1, 1}, Case{3, false, 0, 0},
                         Case{-1, false, 0, 0}})
    {
        PoleWorld p;
        SwingPole_fnv_SetGrabType(p.pole, 2);
        p.Bend();
        SwingPole_fnv_StartWobble(p.pole);
        // Seven frames bring the phase to 3.5 and the amplitude to about 0.77, values that differ
        // from both 0 and 1, so a reset or a re-arm can be told from no change.
        for (int i = 0; i < 7; ++i) p.w.Frame();
        const float scale = p.P().Get(mf_WobbleScale), amplitude = p.P().Get(mf_WobbleAmplitude),
                    phase = p.P().Get(mf_WobblePhase);
        ASSERT_GT(phase, 0.0f);
        SwingPole_fnv_SetGrabType(p.pole, c.type);
        EXPECT_EQ(p.P().Get(mf_WobbleScale), c.changes ? c.scale : scale) << c.type;
        EXPECT_EQ(p.P().Get(mf_WobbleAmplitude), c.changes ? c.amplitude : amplitude) << c.type;
        EXPECT_EQ(p.P().Get(mf_WobblePhase), c.changes ? 0.0f : phase) << c.type;
        if (c.type == 0 || c.type == 1)
        {
            p.w.Frame();
            EXPECT_EQ(EncounterWorld::SlotKey(p.pole, 2), 0u) << c.type << ": the track ends at amplitude 0";
        }
    }
}

TEST(SwingPole, APushDirectionThatIsNotFiniteTurnsNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (const float bad : {nan, inf})
    {
        contentkit::EnemyModel m = contentkit::SwingPoleModel();
        m.Set(mv_PushDir, {bad, 0, 0});
        m.Set(mf_WobbleScale, 1.0f);
        m.Set(mf_WobbleAmplitude, 1.0f);
        // The content itself starts the track, with scale and amplitude at 1, so the bad direction
        // reaches the wobble without a call to StartWobble.
        m.initTracks[2] = kWobble;
        PoleWorld p(m);
        int frames = 0;
        while (EncounterWorld::SlotKey(p.pole, 2) == kWobble && frames < 100)
        {
            p.w.Frame();
            ++frames;
            const V s = Sight(p.pole);
            // Checked before the angle, and as an assertion, because a sight that is not finite
            // would make every later comparison meaningless.
            ASSERT_TRUE(std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.z)) << bad;
            EXPECT_NEAR(Angle(s, p.rest), 0.0f, 1e-5f) << bad;
        }
        EXPECT_LE(frames, 31) << bad;
    }
}

TEST(SwingPole, ProceduresLeaveObjectsOfOtherModelsAlone)
{
    PoleWorld p;
    OBJ_tdst_GameObject* hero = p.w.Hero();
    // Slot 2 of the hero's own tracks is the one a wobble would overwrite, so it has to hold the
    // same value after the calls.
    const uint32_t before = AI_InstanceOfObject(hero)->aul_TrackFunctions[2];
    SwingPole_fnv_StartWobble(hero);
    SwingPole_fnv_SetGrabType(hero, 2);
    // The null calls have no expectation of their own: they pass by returning.
    SwingPole_fnv_StartWobble(nullptr);
    SwingPole_fnv_SetGrabType(nullptr, 0);
    EXPECT_EQ(AI_InstanceOfObject(hero)->aul_TrackFunctions[2], before);
}
}  // namespace swing_pole_test
