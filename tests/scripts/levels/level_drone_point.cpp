// The drones' point query on their combat manager, in the copies' kit world:
// three copies (the drones) register with the manager at their start; the
// manager's per-frame track reads their positions, and content events of
// the manager move its reference point (as its coordination does).

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ai/AIpass.h"
#include "scripts/enemies/bosscopy/BossScene.h"
#include "scripts/levels/LVLdronePoint.h"

namespace level_drone_point_test
{
using namespace enemy::bosscopy::manager;
using bosstest::Scene;
using bosstest::V;

constexpr uint32_t kUpdate = 0x7000137eu;
constexpr int32_t kMoveEvents[] = {7, 8};
constexpr float kSpotRadius = 2.5f;

/// The manager's reference moves to each of the points by its events.
bosstest::Tune MovesTo(const std::vector<V>& points)
{
    return [points](contentkit::EnemyModel& m) {
        m.initTracks[0] = kUpdate;
        m.functionKeys.push_back(kUpdate);
        m.Set(f_RefreshPeriod, 1.0e6f);
        for (size_t k = 0; k < points.size(); ++k)
            m.OnEvent(kMoveEvents[k], 0x3d2a0201u + uint32_t(k),
                      contentkit::Assign(v_HeroPos, {points[k].x, points[k].y, points[k].z}));
    };
}

float Dist(const V& a, const V& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

V PointOf(const Scene& s, OBJ_tdst_GameObject* drone)
{
    V p{-99, -99, -99};
    const V destination{7, 7, 7};
    Morcad_Combat_Manager_fnv_GetDronePoint(s.Manager(), &p, drone, &destination);
    return p;
}

const std::vector<V> kDrones = {{0, 6, 0}, {5, 0, 0}, {-5, -1, 0}};

TEST(DronePointQuery, TheFirstQueryAfterLoadingComputesThePoints)
{
    Scene s(kDrones, true, {}, {}, MovesTo({}));
    ASSERT_EQ(s.M().Get(i_DroneCount), 3);
    ASSERT_EQ(s.M().Get(b_PlacementValid), 0) << "nobody asked yet";
    // Reference and last reference are both the origin: only the flag says
    // the stored points (all zero) are not an assignment.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(Dist(PointOf(s, s.Copy(i)), {0, 0, 0}), kSpotRadius, 1e-4f) << "drone " << i;
    EXPECT_EQ(s.M().Get(b_PlacementValid), 1);
}

// The reference moves after a first assignment; by less than the square
// root of 2 the stored points come back, by exactly that much all are
// computed again around the new reference.
TEST(DronePointQuery, TheReferenceMovingBelowTheSquareRootOfTwoKeepsThePoints)
{
    const struct
    {
        V to;
        bool recomputes;
    } cases[] = {
        {{1.0f, 0.99f, 0.0f}, false},
        {{0.0f, 1.41f, 0.0f}, false},
        {{1.0f, 1.0f, 0.0f}, true},
        {{0.0f, 0.0f, 1.5f}, true},
    };
    for (const auto& c : cases)
    {
        Scene s(kDrones, true, {}, {}, MovesTo({c.to}));
        std::vector<V> first;
        for (size_t i = 0; i < 3; ++i) first.push_back(PointOf(s, s.Copy(i)));
        AI_TriggerEvent(s.Manager(), kMoveEvents[0]);
        for (size_t i = 0; i < 3; ++i)
        {
            const V p = PointOf(s, s.Copy(i));
            if (c.recomputes)
            {
                EXPECT_NEAR(Dist(p, c.to), kSpotRadius, 1e-4f) << c.to.x << " " << c.to.y << " " << c.to.z << " " << i;
                EXPECT_GT(Dist(p, first[i]), 1e-3f) << "moved with the reference " << i;
            }
            else
                EXPECT_EQ(Dist(p, first[i]), 0.0f) << c.to.x << " " << c.to.y << " drone " << i;
        }
    }
}

// A drone that is not in the list gets the reference point; when its query
// is the one that finds the reference moved, the listed drones' points are
// computed again all the same.
TEST(DronePointQuery, ADroneNotInTheListGetsTheReferenceAndTheOthersStayCurrent)
{
    const V moved{3, 0, 0};
    Scene s(kDrones, true, {}, {}, MovesTo({moved}));
    for (size_t i = 0; i < 3; ++i) PointOf(s, s.Copy(i));
    EXPECT_EQ(Dist(PointOf(s, s.w.world.hero), {0, 0, 0}), 0.0f) << "the reference, stored path";
    AI_TriggerEvent(s.Manager(), kMoveEvents[0]);
    EXPECT_EQ(Dist(PointOf(s, s.w.world.hero), moved), 0.0f) << "the reference, computing path";
    EXPECT_EQ(Dist(PointOf(s, nullptr), moved), 0.0f) << "no drone at all";
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(Dist(PointOf(s, s.Copy(i)), moved), kSpotRadius, 1e-4f) << "drone " << i << " placed anew";
}
}  // namespace level_drone_point_test
