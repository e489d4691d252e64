// The drones' combat manager's placement on a kit world: the manager binds
// its hero on start-up and runs its per-frame track, so the hero's and the
// drones' places it uses are the ones it read; the copies (the drones)
// stand at the positions given around the hero at the origin.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "BossScene.h"
#include "scripts/encounters/managers/MorcadCombatManagerProcs.h"
#include "scripts/enemies/EnemyCommon.h"

namespace drone_placement_test
{
using namespace enemy::bosscopy::manager;
using bosstest::Scene;
using bosstest::V;

// The function that binds the hero and the one the manager runs each frame; kTracks installs both
// in the manager's content.
constexpr uint32_t kSetHero = 0x7000047cu, kUpdate = 0x7000137eu;

// Puts the hero binding in the fifth event entry and the update in track 0, and adds both keys to
// the model's function list. Without them the hero and drone positions that the tests read back
// would not be filled in.
const bosstest::Tune kTracks = [](contentkit::EnemyModel& m) {
    m.eventProcs = {0, 0, 0, 0, kSetHero};
    m.initTracks[0] = kUpdate;
    m.functionKeys.push_back(kSetHero);
    m.functionKeys.push_back(kUpdate);
    m.Set(f_RefreshPeriod, 1.0f);
};

// Distance on the ground plane; height is left out because the placement is checked in x and y
// only.
float Flat(const V& a, const V& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

// The angle at h between a and b in degrees, without a sign: 0 to 180, the same to either side.
// The clamp keeps a rounding error just past 1 from making acos return NaN. Neither a nor b may
// lie on h, as the lengths are divisors.
float Angle(const V& h, const V& a, const V& b)
{
    const float ax = a.x - h.x, ay = a.y - h.y, bx = b.x - h.x, by = b.y - h.y;
    return std::acos(std::fmax(-1.0f, std::fmin(1.0f, (ax * bx + ay * by) / (std::hypot(ax, ay) * std::hypot(bx, by))))) *
           57.29578f;
}

TEST(DronePlacement, TheManagerReadsTheHeroAndItsDronesEveryFrame)
{
    Scene s({{0, 6, 0}, {5, 0, 0}}, true, {}, {}, kTracks);
    EXPECT_EQ(s.M().Object(o_Hero), s.w.world.hero);
    const V hero = enemy::PosOf(s.w.world.hero);
    EXPECT_NEAR(Flat(s.M().Get(v_HeroPos), hero), 0.0f, 1e-5f);
    // The test runs no frame of its own: the positions were already read while the scene was set
    // up, at the index of each drone's registration.
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_NEAR(Flat(s.M().Get(av_DronePositions, i), enemy::PosOf(s.Copy(size_t(i)))), 0.0f, 1e-5f) << i;
}

TEST(DronePlacement, ASingleDroneGoesToTheCircleOrKeepsItsPlace)
{
    const struct
    {
        const char* name;
        V at;
        bool keeps;
    } cases[] = {
        {"6 m away: 2.5 towards it", {0, 6, 0}, false},
        {"3.5 m away: its own place", {0, 3.5f, 0}, true},
        {"2 m away: 2.5 towards it", {2, 0, 0}, false},
    };
    for (const auto& c : cases)
    {
        // A new scene for each case, so no spot from an earlier case is carried over.
        Scene s({c.at}, true, {}, {}, kTracks);
        // Taken from the manager's own variables, since these are the positions the placement
        // works from.
        const V hero = s.M().Get(v_HeroPos), p = s.M().Get(av_DronePositions, 0);
        V spot{};
        Morcad_Combat_Manager_fnv_PlaceDrones(s.Manager(), &spot, 0);
        if (c.keeps)
            EXPECT_NEAR(Flat(spot, p), 0.0f, 1e-5f) << c.name;
        else
        {
            EXPECT_NEAR(Flat(spot, hero), 2.5f, 1e-4f) << c.name;
            // From 6 m the spot is 3.5 from the drone, from 2 m it is 0.5, outwards. No point of
            // the circle is nearer to the drone than that, so together with the 2.5 above this
            // fixes the spot on the drone's line.
            EXPECT_NEAR(Flat(spot, p), std::fabs(Flat(p, hero) - 2.5f), 1e-3f) << c.name << ": on the line to the drone";
        }
        EXPECT_NEAR(Flat(s.M().Get(av_DroneSpots, 0), spot), 0.0f, 1e-6f) << c.name;
    }
}

TEST(DronePlacement, DronesAreSpreadEvenlyFromTheAnchorsDirection)
{
    // Drone 0 is 6 m from the hero in each set and the others at least 6.08 m, so it is the anchor
    // whatever their number.
    for (const std::vector<V>& at : {std::vector<V>{{0, 6, 0}, {6, 1, 0}, {-6, 1, 0}},
                                     std::vector<V>{{0, 6, 0}, {6, 1, 0}, {-6, 1, 0}, {0, -7, 0}},
                                     std::vector<V>{{0, 6, 0}, {6, 1, 0}, {-6, 1, 0}, {0, -7, 0}, {5, -5, 0}}})
    {
        const size_t n = at.size();
        Scene s(at, true, {}, {}, kTracks);
        const V hero = s.M().Get(v_HeroPos);
        V spot{};
        // Asked for drone 1 only, yet the spots of all the drones are filled in by this one call.
        Morcad_Combat_Manager_fnv_PlaceDrones(s.Manager(), &spot, 1);
        std::vector<V> spots;
        for (size_t i = 0; i < n; ++i) spots.push_back(s.M().Get(av_DroneSpots, int32_t(i)));
        EXPECT_NEAR(Flat(spot, spots[1]), 0.0f, 1e-6f) << "the asking drone's spot";
        // The anchor is drone 0, the nearest; its spot lies towards it.
        const V anchor = s.M().Get(av_DronePositions, 0);
        std::vector<float> angles;
        for (size_t i = 0; i < n; ++i)
        {
            EXPECT_NEAR(Flat(spots[i], hero), 2.5f, 1e-4f) << n << " drones, drone " << i;
            angles.push_back(std::round(Angle(hero, anchor, spots[i])));
        }
        // Sorted because this test checks how the spots are spread, not which drone gets which.
        std::sort(angles.begin(), angles.end());
        std::vector<float> expected;
        for (size_t k = 0; k < n; ++k)
        {
            // Angles past 180 are folded back to match Angle: five drones give 0, 72, 144, 216 and
            // 288, which become 0, 72, 144, 144 and 72.
            const float a = float(k) * 360.0f / float(n);
            expected.push_back(std::round(a > 180.0f ? 360.0f - a : a));
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(angles, expected) << n << " drones: one spot every 360 / n degrees";
    }
}

TEST(DronePlacement, EachOfThreeDronesTakesTheSpotNearestIt)
{
    // Drone 0 is the anchor (nearest the hero); the spots at 120 and 240
    // degrees lie near drones 2 and 1 as they stand, the other way round
    // from their index order.
    Scene s({{0, 5, 0}, {5.5f, -3, 0}, {-5.5f, -3, 0}}, true, {}, {}, kTracks);
    V spot{};
    Morcad_Combat_Manager_fnv_PlaceDrones(s.Manager(), &spot, 0);
    for (int32_t i = 0; i < 3; ++i)
    {
        const V p = s.M().Get(av_DronePositions, i), mine = s.M().Get(av_DroneSpots, i);
        for (int32_t j = 0; j < 3; ++j)
        {
            if (j == i) continue;
            // As placed, drone 1 is about 3.8 m from the spot on its own side and 7.8 m or more
            // from the other two, so spots handed out in the wrong order fail clearly.
            EXPECT_LT(Flat(p, mine), Flat(p, s.M().Get(av_DroneSpots, j)))
                << "drone " << i << " is nearer its own spot than to drone " << j << "'s";
        }
    }
}
}  // namespace drone_placement_test
