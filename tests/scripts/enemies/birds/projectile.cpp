// The projectile model on kit actors: its launch messages (the arc's
// distance and height rules, the jump's height), the arc it flies, the
// thrower it never hurts, the single actor it hurts, its end 15 s after an
// impact, its pool services and the launches it refuses.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "ai/functions/AIFcolzones.h"
#include "engine/OBJects/OBJgameobject.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/enemies/birds/ProjectileProcs.h"
#include "scripts/enemies/birds/ProjectileVars.h"
#include "scripts/support/EnemyWorld.h"

namespace projectile_test
{
using namespace enemy::projectile;
using enemytest::EnemyWorld;
using V = MATH_tdst_Vector;

// An unturned projectile here faces -y, so distances are read off y: a point at {20, 10, 0} is
// exactly 10 ahead, and a test measures the way flown as kAt.y less the present y.
const V kAt{20, 20, 0};  // the projectile's place, far from the hero

// Works the curve out independently of the scripts, so the flight is checked against the formula
// and not against itself. The weights sum to 1, so t = 0 gives p0, t = 1 gives p2, and p1 is only
// pulled toward, never reached in between.
V Bezier(const V& p0, const V& p1, const V& p2, float t)
{
    const float a = (1 - t) * (1 - t), b = 2 * t * (1 - t), c = t * t;
    return {a * p0.x + b * p1.x + c * p2.x, a * p0.y + b * p1.y + c * p2.y, a * p0.z + b * p1.z + c * p2.z};
}

V PosOf(OBJ_tdst_GameObject* o)
{
    V p{};
    AI_EvalFunc_OBJGetPos_C(o, &p);
    return p;
}

/// A projectile (with the content) and kit actors at the positions.
struct Scene
{
    /// visibility: the content runs the visibility track in slot 1.
    explicit Scene(std::vector<V> actors = {}, float range = 100.0f, bool visibility = false)
    {
        // The range is part of the content, so it is set on the model before the object is added
        // and loaded. The closing frame lets the projectile run once before a test sends its
        // launch.
        contentkit::EnemyModel m = contentkit::ProjectileModel();
        m.Set(f_MaxRange, range);
        if (visibility) m.initTracks[1] = 0x3200347au;
        w.AddOther(m, contentkit::kProjectileModelKey, kAt);
        for (const V& a : actors) w.AddActor(a);
        w.Load();
        w.Frame();
    }
    // The projectile is the one object added through AddOther, so it is index 0; the actors are
    // kept in a list of their own, in the order given.
    OBJ_tdst_GameObject* P() const { return w.others.at(0); }
    Vars Pv() const { return Vars(AI_InstanceOfObject(P())); }
    /// Message 2 with the sub-id from the sender (null: the message box names
    /// the object the AI ran last, as for any message sent from outside a
    /// script).
    void Launch(int32_t sub, OBJ_tdst_GameObject* sender, V v1, V v2, float value1, float value2, int32_t value4)
    {
        // The fields mean different things by sub-id. 500 (straight) reads v1 as speed, gravity
        // and fall distance; 501 (jump) reads v2 as target, value1 as gravity and value2 as
        // height; 502 (arc) reads v1.y as speed, v2 as target and value2 as height. What a launch
        // doesn't use stays zero.
        AI_tdst_Message m{};
        m.ul_Sender = AI_ObjectToValue(sender);
        m.af_Vector1[0] = v1.x, m.af_Vector1[1] = v1.y, m.af_Vector1[2] = v1.z;
        m.af_Vector2[0] = v2.x, m.af_Vector2[1] = v2.y, m.af_Vector2[2] = v2.z;
        m.f_Float1 = value1, m.f_Float2 = value2;
        m.l_Int1 = sub, m.l_Int2 = value4;
        m.l_Id = 2;
        AI_EvalFunc_MSGSend_C(P(), &m);
    }
    /// Hurt messages waiting in the actor's box.
    int Hurts(size_t actor)
    {
        // Counting empties the box: each message is taken out, and only those with id 1 are
        // counted. A second call without new hits answers 0, so a test that needs to peek first
        // must use the message count instead.
        OBJ_tdst_GameObject* a = w.actors.at(actor);
        int n = 0;
        while (AI_EvalFunc_MSGCount_C(a) > 0)
            if (AI_EvalFunc_MSGTakeLast_C(a)->l_Id == 1) ++n;
        return n;
    }
    EnemyWorld w;
};

TEST(ProjectileLaunch, ArcTargetsAndHeights)
{
    struct Case
    {
        V target;
        float height;
        V expectTarget;
        float expectHeight;
    };
    const float nearHeight = std::sqrt(10.0f) * 0.2f;  // 0.632
    // A target nearer than 10 is moved out along its own direction, height included. For {23, 20,
    // 4} the offset is (3, 0, 4), length 5, so it doubles to (6, 0, 8) and the target becomes {26,
    // 20, 8}. The third target is 25 away and stays, and so does its height of 3; a height of 0 at
    // these near distances becomes sqrt(10) * 0.2.
    const Case cases[] = {
        {{20, 16, 0}, 0.0f, {20, 10, 0}, nearHeight},        // 4 away: pushed out to 10
        {{20, 10, 0}, 0.0f, {20, 10, 0}, nearHeight},        // exactly 10
        {{20, -5, 0}, 3.0f, {20, -5, 0}, 3.0f},              // far, its own height
        {{23, 20, 4}, 0.0f, {26, 20, 8}, nearHeight},        // 5 away, obliquely
    };
    for (const Case& c : cases)
    {
        // A new scene for each case, so no target or height left by the previous launch can
        // satisfy the checks.
        Scene s;
        s.Launch(502, nullptr, {0, 10, 0}, c.target, 0.0f, c.height, 0x1);
        s.w.Frame();
        const V t = s.Pv().Get(v_TargetPoint);
        EXPECT_NEAR(t.x, c.expectTarget.x, 1e-4f) << c.target.x << "," << c.target.y;
        EXPECT_NEAR(t.y, c.expectTarget.y, 1e-4f) << c.target.x << "," << c.target.y;
        EXPECT_NEAR(t.z, c.expectTarget.z, 1e-4f) << c.target.x << "," << c.target.y;
        EXPECT_NEAR(s.Pv().Get(f_ArcHeight), c.expectHeight, 1e-5f);
        EXPECT_EQ(s.Pv().Get(i_LaunchType), 2);
    }
    EXPECT_NEAR(nearHeight, 0.632f, 5e-4f);
}

TEST(ProjectileLaunch, AJumpOfHeightMinusOneUsesAOneTwentiethOfItsDistance)
{
    Scene s;
    // The target is 30 away along y, and the height of -1 asks for a derived one: 30 / 20 = 1.5.
    s.Launch(501, nullptr, {}, {20, -10, 0}, 9.8f, -1.0f, 0);
    s.w.Frame();
    EXPECT_FLOAT_EQ(s.Pv().Get(f_ArcHeight), 30.0f / 20.0f);
    EXPECT_EQ(s.Pv().Get(i_LaunchType), 1);
    EXPECT_EQ(s.Pv().Get(b_FromActor), 1);
}

TEST(ProjectileFlight, ArcPointsAreTheQuadraticBezier)
{
    Scene s;
    // 20 ahead and 2 up, so the height of the path comes both from the target's rise and from the
    // arc's own height.
    const V target{20, 0, 2};
    s.Launch(502, nullptr, {0, 10, 0}, target, 0.0f, 2.0f, 0x1);
    s.w.Frame();
    const Vars v = s.Pv();
    const V start = v.Get(v_Start);
    EXPECT_NEAR(start.y, kAt.y, 1e-4f);
    // The control point lies 65% of the way to the target, raised by the arc height. Here y = 20 -
    // 0.65 * 20 = 7 and z = 0.65 * 2 + 2 = 3.3.
    const V control{start.x + 0.65f * (target.x - start.x), start.y + 0.65f * (target.y - start.y),
                    start.z + 0.65f * (target.z - start.z) + 2.0f};
    const V c = v.Get(v_ControlPoint);
    EXPECT_NEAR(c.y, control.y, 1e-4f);
    EXPECT_NEAR(c.z, control.z, 1e-4f);
    // The launch time is read back from the projectile, because the launch happens when it handles
    // the message, not when the test sends it. Only the size of the distance is used, so its sign
    // does not matter.
    const float launched = v.Get(f_LaunchTime), distance = std::fabs(v.Get(f_Distance));
    EXPECT_NEAR(distance, 20.0f, 1e-3f) << "the forward distance";
    int checked = 0;
    for (int f = 0; f < 100; ++f)
    {
        s.w.Frame();
        // The parameter runs with time at launch speed over forward distance: at 10 per second
        // over 20 the arc takes 2 s, so t is 0.5 after 1 s.
        const float t = (AI_EvalFunc_TIMEGet_C() - launched) * 10.0f / distance;
        if (t >= 1.0f) break;
        const V expect = Bezier(start, control, target, t), at = PosOf(s.P());
        ASSERT_NEAR(at.x, expect.x, 1e-3f) << "t " << t;
        ASSERT_NEAR(at.y, expect.y, 1e-3f) << "t " << t;
        ASSERT_NEAR(at.z, expect.z, 1e-3f) << "t " << t;
        ++checked;
    }
    // Guards against an empty pass: if the loop broke off at once, no point would have been
    // compared.
    EXPECT_GT(checked, 60);
    // The service takes its points by address, hence the copies. At t = 0.5 the height is 0.5 *
    // 3.3 + 0.25 * 2 = 2.15.
    V p0 = start, p1 = control, p2 = target, out{};
    Projectile_fnv_GetArcPoint(s.P(), &out, &p0, &p1, &p2, 0.5f);
    EXPECT_NEAR(out.z, Bezier(start, control, target, 0.5f).z, 1e-5f);
}

TEST(ProjectileHits, TheThrowerIsNeverHurtAndOnlyTheFirstQualifyingActorIs)
{
    {
        Scene s({kAt});  // the thrower alone, in its zone
        // At speed 1 it moves only half a metre in the half second below, so it stays about its
        // thrower. The fall distance of 100 is never reached.
        s.Launch(500, s.w.actors[0], {1.0f, 0.0f, 100.0f}, {}, 0, 0, 0);
        s.w.Run(0.5f);
        EXPECT_EQ(s.Hurts(0), 0);
        EXPECT_EQ(s.Pv().Get(f_ImpactTime), 0.0f) << "the flight goes on";
        OBJ_tdst_GameObject* thrower = nullptr;
        Projectile_fno_GetThrower(s.P(), &thrower);
        EXPECT_EQ(thrower, s.w.actors[0]);
        // The fight manager names the same thrower as the one behind the projectile.
        OBJ_tdst_GameObject* owner = nullptr;
        Fight_Manager_fno_GetProjectileOwner(s.w.fightManager, &owner, s.P());
        EXPECT_EQ(owner, thrower);
        // owner still holds the thrower from the call before, so a null here proves that the
        // service writes its answer even when there is no thrower.
        Fight_Manager_fno_GetProjectileOwner(s.w.fightManager, &owner, s.w.world.hero);
        EXPECT_EQ(owner, nullptr) << "an actor throws nothing";
    }
    // All three stand in the projectile's zone at once. Actor 0 is the thrower, and either of the
    // others may be the one hit, so the check below adds up their counts.
    Scene s({kAt, kAt, kAt});
    s.Launch(500, s.w.actors[0], {1.0f, 0.0f, 100.0f}, {}, 0, 0, 0);
    s.w.Run(0.2f);
    EXPECT_EQ(s.Hurts(0), 0);
    EXPECT_EQ(s.Hurts(1) + s.Hurts(2), 1) << "one actor hurt, then the projectile shatters";
    EXPECT_GT(s.Pv().Get(f_ImpactTime), 0.0f);
}

TEST(ProjectileLife, AThrownProjectileGoesFifteenSecondsAfterItsImpactAnUnthrownOneWaitsForItsLauncher)
{
    {
        Scene thrown({{20, 17, 0}, {26, 20, 0}});  // an actor 3 ahead on its line, the thrower aside
        const float launched = AI_EvalFunc_TIMEGet_C();
        thrown.Launch(500, thrown.w.actors[1], {5.0f, 0.0f, 100.0f}, {}, 0, 0, 0);
        while (thrown.Pv().Get(f_ImpactTime) == 0.0f && AI_EvalFunc_TIMEGet_C() < launched + 2.0f) thrown.w.Frame();
        const float impact = thrown.Pv().Get(f_ImpactTime);
        ASSERT_GT(impact, 0.0f) << "it flies into the actor";
        EXPECT_EQ(thrown.Hurts(0), 1);
        // The distance covered is tied to the time between launch and impact: at 5 per second, 0.4
        // s of flight must give about 2. This tells a real flight from an impact at the starting
        // place.
        const float flown = kAt.y - PosOf(thrown.P()).y;
        EXPECT_NEAR(flown, 5.0f * (impact - launched), 0.2f) << "at its launch speed";
        EXPECT_GT(flown, 1.0f) << "it met the actor by flying, not where it started";
        while (AI_EvalFunc_TIMEGet_C() < impact + 14.8f) thrown.w.Frame(0.1f);
        // The two checks close in on the 15 s from both sides: still there just after 14.8 s, gone
        // about 0.4 s later. The coarse 0.1 s frames keep the wait short.
        EXPECT_FALSE(AI_EvalFunc_OBJIsDestroyed_C(thrown.P()));
        thrown.w.Run(0.4f, 0.1f);
        EXPECT_TRUE(AI_EvalFunc_OBJIsDestroyed_C(thrown.P()));
    }
    // Without actors, only the range of 0.5 can end this flight; the target 20 away lies well
    // beyond it.
    Scene pooled({}, 0.5f);
    // The arc's distance counts only once the arc is flown (0.4 s at 50).
    pooled.Launch(502, nullptr, {0, 50, 0}, {20, 0, 0}, 0, 0, 0x1);
    pooled.w.Run(0.6f);
    // Preset to the opposite of the expected answer, so a service that wrote nothing would fail
    // the check.
    int32_t unspent = 1;
    Projectile_fnb_IsUnspent(pooled.P(), &unspent);
    EXPECT_EQ(unspent, 0);
    // Longer than the 15 s that remove a thrown projectile, so surviving it shows that the limit
    // does not apply to this one.
    pooled.w.Run(20.0f, 0.1f);
    EXPECT_FALSE(AI_EvalFunc_OBJIsDestroyed_C(pooled.P())) << "b_FromActor 0";
    // Recycling makes the same object ready for another launch: it counts as unspent again and its
    // travelled distance restarts at 0. Otherwise the old distance would count against the range
    // of the next flight.
    Projectile_fnv_Recycle(pooled.P());
    Projectile_fnb_IsUnspent(pooled.P(), &unspent);
    EXPECT_EQ(unspent, 1);
    EXPECT_EQ(pooled.Pv().Get(f_Travelled), 0.0f);
}

TEST(ProjectileLife, TheVisibilityTrackHidesItInThePoolAndShowsItInFlightUntilItsImpact)
{
    Scene s({{20, 17, 0}, {26, 20, 0}}, 100.0f, true);  // an actor 3 ahead on its line, the thrower aside
    const auto hidden = [&] { return (s.P()->ul_ControlFlags & OBJ_C_ControlFlag_NoDisplay) != 0; };
    s.w.Frame();
    EXPECT_TRUE(hidden()) << "pooled";
    EXPECT_EQ(AI_EvalFunc_COLGetActiveZones_C(s.P()), 0);
    const float launched = AI_EvalFunc_TIMEGet_C();
    s.Launch(500, s.w.actors[1], {5.0f, 0.0f, 100.0f}, {}, 0, 0, 0);
    // The launch message is handled in this frame; before it the projectile is still hidden and
    // the loop's first check would fail.
    s.w.Frame();
    int flying = 0;
    while (s.Pv().Get(f_ImpactTime) == 0.0f && AI_EvalFunc_TIMEGet_C() < launched + 2.0f)
    {
        ASSERT_FALSE(hidden()) << "in flight, frame " << flying;
        // The hit can already be in the actor's box while the impact time is still 0, and then the
        // zones may be off. The count only peeks, leaving the message for Hurts below.
        if (AI_EvalFunc_MSGCount_C(s.w.actors[0]) == 0)  // its zones go off with the hit
        {
            ASSERT_NE(AI_EvalFunc_COLGetActiveZones_C(s.P()), 0) << "in flight, frame " << flying;
        }
        s.w.Frame();
        ++flying;
    }
    EXPECT_GT(flying, 10);
    EXPECT_EQ(s.Hurts(0), 1) << "its zones met the actor";
    // The track needs a further frame after the impact before the projectile is hidden again.
    s.w.Frame();
    EXPECT_TRUE(hidden()) << "spent";
    EXPECT_EQ(AI_EvalFunc_COLGetActiveZones_C(s.P()), 0);
}

TEST(ProjectileBadInput, RefusedArcsAndAnArcWithNoForwardDistance)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    {
        // All the refused launches go to one projectile, so any single one that got through would
        // move it or set its start.
        enemytest::LogCapture log;
        Scene s;
        s.Launch(502, nullptr, {0, 0, 0}, {20, 0, 0}, 0, 0, 0x1);        // speed 0
        s.Launch(502, nullptr, {0, 10, 0}, {nan, 0, 0}, 0, 0, 0x1);      // NaN target
        s.Launch(502, nullptr, {0, 10, 0}, {20, 0, 0}, 0, nan, 0x1);     // NaN height
        s.Launch(501, nullptr, {}, {0, nan, 0}, 9.8f, 1.0f, 0);
        s.Launch(501, nullptr, {}, {20, 0, 0}, nan, 1.0f, 0);           // NaN gravity
        s.Launch(500, nullptr, {nan, 9.8f, 5.0f}, {}, 0, 0, 0);          // NaN speed
        s.Launch(500, nullptr, {10.0f, 9.8f, std::numeric_limits<float>::infinity()}, {}, 0, 0, 0);
        s.w.Run(0.5f);
        // A launch would have stored the place it started from, with x = 20; 0 means the field was
        // never written.
        EXPECT_EQ(s.Pv().Get(v_Start).x, 0.0f) << "never launched";
        for (const char* kind : {"an arc launch", "a jump launch", "a straight launch"})
            EXPECT_EQ(log.Count(std::string(kind) + " without a finite"), 1u) << kind << ": reported (once a text)";
        const V at = PosOf(s.P());
        EXPECT_EQ(at.x, kAt.x);
        EXPECT_EQ(at.y, kAt.y);
    }
    Scene s;
    // Straight above: the forward distance is 0, and it flies straight.
    s.Launch(502, nullptr, {0, 10, 0}, {20, 20, 15}, 0, 1.0f, 0x1);
    s.w.Run(0.5f);
    // The target is 15 straight up, so a time parameter divided by the forward distance would
    // divide by 0. The position must stay finite, and 0.5 s at 10 per second gives 5 along -y.
    const V at = PosOf(s.P());
    EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z));
    EXPECT_NEAR(at.y, kAt.y - 5.0f, 0.3f) << "10 per second along its sight";
}
TEST(ProjectileFlight, AStraightLaunchKeepsItsSpeedAndFallsPastItsFallDistance)
{
    Scene s;
    s.Launch(500, nullptr, {5.0f, 10.0f, 1.0f}, {}, 0, 0, 0);  // speed 5, gravity 10, falls after 1
    s.w.Frame();
    bool fell = false;
    V prev = PosOf(s.P());
    for (int f = 0; f < 40; ++f)
    {
        s.w.Frame();
        const V at = PosOf(s.P());
        // The expected step uses the engine's own frame time, so the check holds for whatever
        // length the frame had.
        const float step = AI_EvalFunc_TIMEGetFrameTime_C() * 5.0f;
        ASSERT_NEAR(prev.y - at.y, step, 1e-3f) << "frame " << f << ": no drag slows it";
        const float travelled = s.Pv().Get(f_Travelled);
        // Stops short of the fall distance of 1, so a frame that crosses it is not held to level
        // flight.
        if (travelled < 0.9f)
        {
            ASSERT_EQ(at.z, 0.0f) << "level before its fall distance";
        }
        fell = fell || at.z < 0.0f;
        prev = at;
    }
    EXPECT_TRUE(fell) << "it falls once past 1";
    EXPECT_LT(prev.z, -0.1f);
    EXPECT_EQ(s.Pv().Get(f_ImpactTime), 0.0f);
}
}  // namespace projectile_test
