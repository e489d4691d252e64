// Rail riders on kit worlds with kit link sets and the registry: the ride
// along the curve of three nodes, its duration at one unit a second, the
// end notices of both kinds, the sight cone, a segment without length, and
// the step back into the previous segment.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ai/AIstack.h"
#include "ai/functions/AIFobjorient.h"
#include "contentkit/BurstRailWriter.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/objects/IOManagerProcs.h"
#include "scripts/objects/RailRiderProcs.h"
#include "scripts/objects/RailRiderVars.h"
#include "scripts/support/EncounterWorld.h"

namespace rail_rider_test
{
using namespace objects::railrider;
using encountertest::EncounterWorld;
using encountertest::V;
using Link = enemytest::EnemyWorld::Link;

constexpr uint32_t kUpdate = 0x320028f1u;
constexpr float kFrame = herotest::kFrame;

/// A chain of nodes (each linked to the next), the rider placed away from
/// it, two kit actors to notify.
struct Rail
{
    explicit Rail(const std::vector<V>& nodes, bool moving = true, int32_t kind = 0)
    {
        w.objectManagers = true;
        std::vector<Link> links;
        for (size_t i = 0; i + 1 < nodes.size(); ++i) links.push_back({i, i + 1, 1});
        w.e.Network(nodes, links);
        notified = {w.e.AddActor({-3, -3, 0}), w.e.AddActor({3, -3, 0})};
        contentkit::EnemyModel m = contentkit::RailRiderModel();
        m.SetKey(mk_Network, w.e.NetworkKey(0));
        m.Set(mb_Moving, moving ? 1 : 0);
        m.SetKey(mo_Notify1, w.e.ActorKey(notified[0]));
        m.SetKey(mo_Notify2, w.e.ActorKey(notified[1]));
        m.Set(mi_NotifyKind, kind);
        w.AddMechanism(m, contentkit::kRailRiderModelKey, {20, 20, 0});
        w.Load();
        rider = w.Mechanism(0);
    }
    Vars R() const { return Vars(AI_InstanceOfObject(rider)); }
    V At() const { return enemy::PosOf(rider); }
    V Sight() const
    {
        V s{};
        AI_EvalFunc_OBJGetSight_C(rider, &s);
        return s;
    }
    OBJ_tdst_GameObject* Actor(size_t i) const { return w.e.actors.at(notified.at(i)); }
    int32_t Ride(V movement) const
    {
        int32_t out = -1;
        IO_RailRider_fnv_Ride(rider, &out, movement);
        return out;
    }
    EncounterWorld w;
    std::vector<size_t> notified;
    OBJ_tdst_GameObject* rider = nullptr;
};

V Bezier(float t, V a, V b, V c)
{
    const float u = 1.0f - t;
    return {u * u * a.x + 2 * u * t * b.x + t * t * c.x, u * u * a.y + 2 * u * t * b.y + t * t * c.y,
            u * u * a.z + 2 * u * t * b.z + t * t * c.z};
}

float Distance(V a, V b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

TEST(RailRider, ThreeNodesTheCurveOnceInTenSecondsForAnAToCOfTenThenTheNotices)
{
    const V a{0, 0, 0}, b{5, 6, 0}, c{10, 0, 0};
    Rail r({a, b, c}, true, 0);
    EXPECT_EQ(IO_Manager_fni_GetObjectType(r.w.io, r.rider), 14);
    EXPECT_EQ(EncounterWorld::SlotKey(r.rider, 0), kUpdate);
    EncounterWorld::Take(r.Actor(0));
    // Placed at A by its first ride step, which also moves it one frame's time.
    r.w.Frame();
    float ridden = Distance(r.At(), a) < 1e-5f ? 0.0f : kFrame;
    ASSERT_LT(Distance(r.At(), Bezier(ridden / 10.0f, a, b, c)), 1e-3f);
    for (int frames = 0; frames < 12 * 60; ++frames)
    {
        r.w.Frame();
        if (r.R().Get(mb_Done)) break;
        ridden += kFrame;
        // On the curve at the parameter of the time ridden (one unit a second over 10).
        const float t = std::min(ridden / 10.0f, 1.0f);
        const V want = Bezier(t, a, b, c);
        ASSERT_LT(Distance(r.At(), want), 1e-2f) << "at " << ridden << " s";
        ASSERT_TRUE(EncounterWorld::Take(r.Actor(0)).empty()) << "no notice before the end";
    }
    ASSERT_EQ(r.R().Get(mb_Done), 1);
    // The end of the curve after 10 s; the next frame finds no further node.
    EXPECT_NEAR(ridden, 10.0f, 1.5f * kFrame);
    EXPECT_LT(Distance(r.At(), c), 1e-3f);
    EXPECT_EQ(EncounterWorld::SlotKey(r.rider, 0), 0u);
    for (size_t i = 0; i < 2; ++i)
    {
        const auto got = EncounterWorld::Take(r.Actor(i));
        ASSERT_EQ(got.size(), 1u) << i;
        EXPECT_EQ(got[0].l_Id, 110) << i;
        EXPECT_EQ(got[0].ul_Sender, enemy::RefOf(r.rider)) << i;
        EXPECT_EQ(got[0].ul_Object2, enemy::RefOf(r.rider)) << i;
    }
    r.w.Run(0.5f);
    EXPECT_LT(Distance(r.At(), c), 1e-3f) << "done: it stays";
}

TEST(RailRider, KindOneNoticesAre104FromTheNotifiedObjectItself)
{
    Rail r({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, true, 1);
    r.w.Run(3.0f);
    ASSERT_EQ(r.R().Get(mb_Done), 1);
    for (size_t i = 0; i < 2; ++i)
    {
        const auto got = EncounterWorld::Take(r.Actor(i));
        ASSERT_EQ(got.size(), 1u) << i;
        EXPECT_EQ(got[0].l_Id, 104) << i;
        EXPECT_EQ(got[0].ul_Sender, enemy::RefOf(r.Actor(i))) << i;
        EXPECT_EQ(got[0].ul_Object2, enemy::RefOf(r.rider)) << i;
    }
}

TEST(RailRider, OnlyMovementWithinThirtyDegreesOfTheSightLineIsTaken)
{
    // Placed at A facing B along +x (its sight): its own y axis points back.
    const struct
    {
        const char* name;
        float degrees;  ///< off the direction against the sight
        float length;
        int32_t out;
        bool advance;   ///< else the rider stays where it was
    } cases[] = {
        {"against the sight", 0.0f, 0.1f, 1, true},
        {"25 degrees off", 25.0f, 0.1f, 1, true},
        {"45 degrees off", 45.0f, 0.1f, 0, false},
        {"across", 90.0f, 0.1f, 0, false},
        {"135 degrees off", 135.0f, 0.1f, 0, false},
        {"no movement", 0.0f, 0.0f, 1, false},
    };
    for (const auto& c : cases)
    {
        Rail r({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}, {15, 0, 0}, {20, 0, 0}}, false);
        r.w.Frame();
        ASSERT_EQ(r.Ride({0, 0, 0}), 1);
        ASSERT_LT(Distance(r.At(), {0, 0, 0}), 1e-4f) << "placed at the root";
        // Into the curve a little, so that a step back would show.
        ASSERT_EQ(r.Ride({-2, 0, 0}), 1);
        const float t0 = r.R().Get(mf_CurveT);
        const V from = r.At();
        const float rad = c.degrees * 3.14159265f / 180.0f;
        // Against the sight is -x; turned about the vertical by the angle.
        EXPECT_EQ(r.Ride({-c.length * std::cos(rad), c.length * std::sin(rad), 0}), c.out) << c.name;
        const float t1 = r.R().Get(mf_CurveT);
        if (c.advance)
        {
            EXPECT_GT(t1, t0) << c.name;
        }
        else
        {
            EXPECT_EQ(t1, t0) << c.name;
            EXPECT_LT(Distance(r.At(), from), 1e-6f) << c.name;
        }
    }
}

TEST(RailRider, ASegmentWhoseEndsMeetIsCrossedWithoutDividingByItsLength)
{
    // A and C at the same place: the first segment has no length.
    Rail r({{0, 0, 0}, {3, 0, 0}, {0, 0, 0}, {-3, 2, 0}, {-6, 0, 0}}, true);
    for (int f = 0; f < 8 * 60 && !r.R().Get(mb_Done); ++f)
    {
        r.w.Frame();
        const V at = r.At();
        ASSERT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z)) << "frame " << f;
        ASSERT_TRUE(std::isfinite(r.R().Get(mf_CurveT))) << "frame " << f;
    }
    EXPECT_EQ(r.R().Get(mb_Done), 1);
    EXPECT_LT(Distance(r.At(), {-6, 0, 0}), 1e-3f) << "the second segment ridden to its end";

    // Backward on it: the rider stays at its start, on the rail.
    Rail back({{0, 0, 0}, {3, 0, 0}, {0, 0, 0}, {-3, 2, 0}, {-6, 0, 0}}, false);
    back.w.Frame();
    ASSERT_EQ(back.Ride({0, 0, 0}), 1);
    EXPECT_EQ(back.Ride({0.5f, 0, 0}), 1);
    const V at = back.At();
    ASSERT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z));
    EXPECT_LT(Distance(at, {0, 0, 0}), 1e-4f);
    EXPECT_TRUE(std::isfinite(back.R().Get(mf_CurveT)));
}

TEST(RailRider, MovingAlongTheSightGoesBackIntoThePreviousSegment)
{
    Rail r({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}, {15, 0, 0}, {20, 0, 0}}, false);
    r.w.Frame();
    // The first segment (0 to 10) ridden, then 1 unit into the second.
    for (int i = 0; i < 10; ++i) ASSERT_EQ(r.Ride({-1, 0, 0}), 1) << i;
    ASSERT_EQ(r.R().Get(mf_CurveT), 0.0f);
    ASSERT_EQ(r.Ride({-1, 0, 0}), 1);
    ASSERT_LT(Distance(r.At(), {11, 0, 0}), 1e-3f);
    // 2 units back along the sight: past the second segment's start.
    ASSERT_EQ(r.Ride({2, 0, 0}), 1);
    EXPECT_NEAR(r.R().Get(mf_CurveT), 0.989f, 1e-6f);
    ASSERT_EQ(r.Ride({0.05f, 0, 0}), 1);
    // Back on the first segment, near its end.
    EXPECT_NEAR(r.At().x, 10.0f * (0.989f - 0.005f), 1e-3f);
    EXPECT_EQ(r.R().Get(mb_Done), 0);
}
}  // namespace rail_rider_test
