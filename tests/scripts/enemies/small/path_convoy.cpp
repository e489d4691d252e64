// The path convoy on kit worlds with kit routes: the speed regimes never
// overshoot their targets, a flagged link stops it 5 s, a node without a
// link stops it for good, the carried objects it takes along, and the hero's
// screen effect while it is near.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFtime.h"
#include "contentkit/EnemyWriter.h"
#include "engine/WORld/WORworld.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/small/PathConvoyVars.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/support/EnemyWorld.h"

namespace convoy_test
{
using namespace enemy::convoy;
using enemytest::EnemyWorld;
using V = MATH_tdst_Vector;

// Runs one convoy on a route of nodes and links and judges it from outside, by its script
// variables, its position and, for the glow, the hero's variables. A ConvoyScene fills the world
// and loads it in its constructor; Launch then sends message 110, and the test steps the world
// with Frame or Run. What is read between two frames is the state the last frame left, so the
// tests compare values taken before and after a step.
constexpr uint32_t kTemplateKey = 0x3d6c2100u, kTemplateModel = 0x3d6b0344u;

struct ConvoyScene
{
    /// With `carry`, a template object far away is the convoy's first
    /// carried object's template.
    ConvoyScene(const std::vector<V>& nodes, const std::vector<EnemyWorld::Link>& links,
                contentkit::EnemyModel m = contentkit::PathConvoyModel(), bool carry = false)
    {
        if (carry)
        {
            herotest::HeroWorld::WordObject t{kTemplateKey, kTemplateModel, {}};
            t.position = {20, 20, 0};
            w.world.wordObjects.push_back(t);
            m.SetKey(ao_Templates, 0, kTemplateKey);
        }
        // The network comes first because NetworkKey(0) names it, and the model has its route and
        // template keys before AddOther receives it. Load comes last, once everything is in place.
        w.Network(nodes, links);
        m.SetKey(k_Route, w.NetworkKey(0));
        w.AddOther(m, contentkit::kPathConvoyModelKey, {0, 50, 0});
        w.Load();
    }
    OBJ_tdst_GameObject* C() const { return w.others.at(0); }
    Vars Cv() const { return Vars(AI_InstanceOfObject(C())); }
    void Launch() { AI_EvalFunc_MSGSendId_C(C(), 110, 0); }
    V Pos() const { return enemy::PosOf(C()); }
    EnemyWorld w;
};

bool Moved(const V& a, const V& b)
{
    // Sums the shifts along the three axes; the small threshold keeps rounding from counting as
    // movement. A shift of 0.00002 on x counts, one of 0.000005 does not.
    return std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z) > 1e-5f;
}

TEST(ConvoySpeed, TheSpeedNeverPassesItsTarget)
{
    struct Case
    {
        const char* what;
        float aLow, aHigh, bLow, bHigh, accel;
    };
    // At 60 frames a second a rate of 40 is a step of about 0.67 a frame, against 0.03 at rate 2,
    // so a step not held at its target would show in the second case. In the third, going from
    // regime A to B speeds the convoy up instead of slowing it.
    const Case cases[] = {
        {"ordinary", 4, 6, 1, 2, 2},
        {"sharp rates", 4, 6, 1, 2, 40},
        {"regime A below regime B", 1, 1.5f, 5, 6, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        contentkit::EnemyModel m = contentkit::PathConvoyModel();
        m.Set(f_SpeedALow, c.aLow);
        m.Set(f_SpeedAHigh, c.aHigh);
        m.Set(f_SpeedBLow, c.bLow);
        m.Set(f_SpeedBHigh, c.bHigh);
        // Low and high get the same value, which leaves the rates no spread: each case tests
        // exactly one rate, for speeding up and for braking.
        m.Set(f_AccelLow, c.accel);
        m.Set(f_AccelHigh, c.accel);
        m.Set(f_BrakeLow, c.accel);
        m.Set(f_BrakeHigh, c.accel);
        // The route is longer than the run can use: 25 s at the highest speed, 6, cover 150 of its
        // 2000 units, so its end never stops the convoy.
        ConvoyScene s({{0, 0, 0}, {2000, 0, 0}}, {{0, 1, 0}});
        s.Launch();
        s.w.Frame();
        int reached = 0, crossed = 0, regimes = 0;
        int32_t regime = s.Cv().Get(i_Regime);
        for (int i = 0; i < 60 * 25; ++i)
        {
            // Both are read before the frame, so the step is judged against the target it started
            // with.
            const float before = s.Cv().Get(f_Speed), target = s.Cv().Get(f_TargetSpeed);
            s.w.Frame();
            const Vars v = s.Cv();
            // Counted before the frame may be skipped below, since a change of regime usually
            // brings a new target with it.
            regimes += v.Get(i_Regime) != regime;
            regime = v.Get(i_Regime);
            if (v.Get(f_TargetSpeed) != target) continue;  // a new regime
            const float after = v.Get(f_Speed);
            // The product is negative only when the speed went from one side of the target to the
            // other. With a target of 5, going from 5.9 to 4.95 gives 0.9 * -0.05 and counts;
            // landing on 5 gives 0 and does not.
            crossed += (before - target) * (after - target) < 0.0f;
            // Exact equality is meant: the speed has to land on the target, not near it. Asking
            // that it was elsewhere before counts each arrival once.
            reached += after == target && before != target;
        }
        EXPECT_EQ(crossed, 0);
        EXPECT_GT(regimes, 4) << "the regimes alternate";
        EXPECT_GT(reached, 2) << "targets are reached";
    }
}

TEST(ConvoyStops, AFlaggedLinkStopsItFiveSecondsAtItsEnd)
{
    // The third number of a link is its flag: the short first link has it, the long second one
    // does not, so just one stop is expected.
    ConvoyScene s({{0, 0, 0}, {6, 0, 0}, {400, 0, 0}}, {{0, 1, 1}, {1, 2, 0}});
    s.Launch();
    float arrived = -1.0f, movedAgain = -1.0f;
    V last = s.Pos();
    for (int i = 0; i < 60 * 20 && movedAgain < 0.0f; ++i)
    {
        s.w.Frame();
        const V now = s.Pos();
        // The else keeps the frame of arrival out of the movement check, as the convoy may still
        // have moved into the node during it.
        if (arrived < 0.0f && s.Cv().Object(o_FromNode) == s.w.Node(0, 1))
            arrived = AI_EvalFunc_TIMEGet_C();
        else if (arrived >= 0.0f && Moved(now, last))
            movedAgain = AI_EvalFunc_TIMEGet_C();
        last = now;
    }
    ASSERT_GE(arrived, 0.0f);
    ASSERT_GE(movedAgain, 0.0f);
    EXPECT_NEAR(movedAgain - arrived, 5.0f, 0.05f);
}

TEST(ConvoyStops, ANodeWithoutALinkStopsItThere)
{
    enemytest::LogCapture log;
    ConvoyScene s({{0, 0, 0}, {5, 0, 0}}, {{0, 1, 0}});
    s.Launch();
    for (int i = 0; i < 60 * 10 && s.Cv().Object(o_FromNode) != s.w.Node(0, 1); ++i) s.w.Frame();
    ASSERT_EQ(s.Cv().Object(o_FromNode), s.w.Node(0, 1));
    // One more frame after the arrival lets the convoy come to rest before its position is taken.
    s.w.Frame();
    const V at = s.Pos();
    s.w.Run(3.0f);
    EXPECT_FALSE(Moved(at, s.Pos()));
    // The 3 s above are some 180 frames at the node, so a count of one also shows that the message
    // is not repeated each frame.
    EXPECT_EQ(log.Count("a node of the route has no link"), 1u);
}

TEST(ConvoyCarried, ACarriedCopyEntersTheDefaultWorldOnceThenMovesAndTurnsWithTheConvoy)
{
    // The links close a square with sides of 30, so the convoy always has a next link.
    ConvoyScene s({{0, 50, 0}, {0, 80, 0}, {30, 80, 0}, {30, 50, 0}}, {{0, 1, 0}, {1, 2, 0}, {2, 3, 0}, {3, 0, 0}},
                  contentkit::PathConvoyModel(), true);
    OBJ_tdst_GameObject* templ = s.w.world.wordObjects.back().object;
    ASSERT_NE(templ, nullptr);
    WOR_tdst_World* own = templ->pst_World;
    ASSERT_NE(WOR_gpst_SuperWorld, nullptr);
    // The template has to start outside the default world, or finding the copy there would prove
    // nothing.
    ASSERT_NE(own, WOR_gpst_SuperWorld);
    s.Launch();
    s.w.Frame();
    OBJ_tdst_GameObject* carried = AI_ValueToObject(s.Cv().Get(ao_Carried, 0));
    ASSERT_NE(carried, nullptr);
    ASSERT_NE(carried, templ);
    EXPECT_EQ(carried->pst_World, WOR_gpst_SuperWorld);
    EXPECT_EQ(templ->pst_World, own);
    // Counts how often the object stands in a world's list, so that a double entry shows as well
    // as a missing one; a null base counts as an empty list.
    const auto listed = [](WOR_tdst_World* w, OBJ_tdst_GameObject* o) {
        int n = 0;
        for (ARR_tdst_PtrValueEntry* e = w->st_AllWorldObjects.p_Base; e && e < w->st_AllWorldObjects.p_End; ++e)
            n += e->p == o;
        return n;
    };
    EXPECT_EQ(listed(WOR_gpst_SuperWorld, carried), 1);
    EXPECT_EQ(listed(own, carried), 0);
    // Along the route, round its corners: it stays where the convoy is,
    // facing as it faces, and in the default world, listed once.
    float travelled = 0.0f;
    V last = s.Pos();
    for (int i = 0; i < 60 * 12; ++i)
    {
        s.w.Frame();
        const V at = s.Pos(), c = enemy::PosOf(carried), sight = enemy::SightOf(s.C()), cs = enemy::SightOf(carried);
        travelled += std::hypot(at.x - last.x, at.y - last.y);
        last = at;
        ASSERT_NEAR(c.x, at.x, 1e-3f) << "frame " << i;
        ASSERT_NEAR(c.y, at.y, 1e-3f) << "frame " << i;
        ASSERT_NEAR(c.z, at.z, 1e-3f) << "frame " << i;
        // The dot product of two unit vectors is the cosine of the angle between them; 0.9999
        // allows about 0.8 degrees.
        ASSERT_NEAR(cs.x * sight.x + cs.y * sight.y + cs.z * sight.z, 1.0f, 1e-4f) << "frame " << i;
        ASSERT_EQ(carried->pst_World, WOR_gpst_SuperWorld) << "frame " << i;
    }
    // Without this a convoy that never left its root would pass all the checks in the loop.
    EXPECT_GT(travelled, 10.0f);
    EXPECT_EQ(listed(WOR_gpst_SuperWorld, carried), 1);
}

TEST(ConvoyHeroEffect, FullWithinThreeNothingBeyondTen)
{
    struct Case
    {
        float x;
        bool shown;
        float low, high;
    };
    // The hero stands at the origin; the convoy waits on its root.
    const Case cases[] = {{2.5f, true, 0.95f, 1.0f}, {6.5f, true, 0.5f, 0.7f}, {12.0f, true, 0.0f, 0.0f},
                          {2.5f, false, 0.0f, 0.0f}};
    for (const Case& c : cases)
    {
        // The added 100 tells the two cases at 2.5 apart in a failure: 2.5 is the shown one, 102.5
        // the hidden one.
        SCOPED_TRACE(c.x + (c.shown ? 0 : 100));
        contentkit::EnemyModel m = contentkit::PathConvoyModel();
        // With all speeds at zero the convoy stays on its root, so its distance from the hero is x
        // for the whole run.
        m.Set(f_SpeedALow, 0.0f);
        m.Set(f_SpeedAHigh, 0.0f);
        m.Set(f_SpeedBLow, 0.0f);
        m.Set(f_SpeedBHigh, 0.0f);
        ConvoyScene s({{c.x, 0, 0}, {c.x, 400, 0}}, {{0, 1, 0}}, m);
        Kaelor_fnv_SetCameraShown(s.w.world.hero, c.shown ? 1 : 0);  // as the camera does
        s.Launch();
        s.w.Run(0.5f);
        const hero::Vars h(AI_InstanceOfObject(s.w.world.hero));
        const float level = h.Get(hero::f_GlowTarget);
        EXPECT_GE(level, c.low);
        EXPECT_LE(level, c.high);
    }
}
}  // namespace convoy_test
