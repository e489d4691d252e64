// The copies' combat manager: its list of five drones kept in registration
// order, the coordination function it runs while the list is not empty,
// and the places it hands the drones around its target.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "BossScene.h"
#include "ai/AIpass.h"

namespace bossmanager_test
{
using namespace enemy::bosscopy;
using namespace enemy::bosscopy::manager;
using bosstest::Scene;
using bosstest::V;

constexpr uint32_t kCoordination = 0x7000137cu;
constexpr int32_t kRemoval = 6;
/// Content events of the manager that move its target to the positions.
constexpr int32_t kTargetEvents[] = {7, 8, 9};
const V kTargets[] = {{1, 0, 0}, {2.2f, 0, 0}, {4.5f, 0, 0}};

uint32_t KeyOf(AI_tdst_Function* f)
{
    return f ? f->ul_Key : 0u;
}

std::vector<OBJ_tdst_GameObject*> Drones(const Scene& s)
{
    std::vector<OBJ_tdst_GameObject*> out;
    for (int32_t i = 0; i < s.M().Get(i_DroneCount); ++i) out.push_back(AI2C_RefToObject(s.M().Get(ao_Drones, i)));
    return out;
}

TEST(BossCombatManager, TheSixthDroneIsRefusedAndFightsOnItsOwnPlaces)
{
    enemytest::LogCapture log;
    std::vector<V> at;
    for (int i = 0; i < 6; ++i) at.push_back({float(i) - 2.5f, 8, 0});
    Scene s(at, true);
    const std::vector<OBJ_tdst_GameObject*> expected{s.Copy(0), s.Copy(1), s.Copy(2), s.Copy(3), s.Copy(4)};
    EXPECT_EQ(Drones(s), expected);
    EXPECT_EQ(KeyOf(Scene::Track(s.Manager(), 3)), kCoordination);
    // Approaching, each copy asks the manager for its place; the sixth is not listed.
    for (int f = 0; f < 10; ++f) s.w.Frame();
    EXPECT_EQ(s.C(5).Get(i_Behavior), 13);
    const V d = s.C(5).Get(v_Destination);
    EXPECT_NEAR(d.x, 0.0f, 1e-4f) << "its own destination: the hero standing still";
    EXPECT_NEAR(d.y, 0.0f, 1e-4f);
    const std::string text = log.Text();
    EXPECT_NE(text.find("Trying to register a Morcad in the combat manager and the list is full."), std::string::npos);
    EXPECT_NE(text.find("Morcad_Combat_Manager : _Morcad_Combat_Manager.fct : fni_Find_Drone_Index(...) : Trying "
                        "to access a drone that is not in the drone list."),
              std::string::npos);
}

TEST(BossCombatManager, RemovalsKeepTheOrderAndTheLastEmptiesTheCoordinationSlot)
{
    Scene s({{-2, 8, 0}, {0, 8, 0}, {2, 8, 0}}, true);
    AI_TriggerEvent(s.Copy(1), kRemoval);
    EXPECT_EQ(Drones(s), (std::vector<OBJ_tdst_GameObject*>{s.Copy(0), s.Copy(2)}));
    EXPECT_EQ(s.w.Listed(1).size(), 2u) << "the actor manager lets it go too";
    AI_TriggerEvent(s.Copy(1), kRemoval);
    EXPECT_EQ(s.M().Get(i_DroneCount), 2) << "a drone not listed changes nothing";
    AI_TriggerEvent(s.Copy(0), kRemoval);
    EXPECT_EQ(KeyOf(Scene::Track(s.Manager(), 3)), kCoordination);
    AI_TriggerEvent(s.Copy(2), kRemoval);
    EXPECT_EQ(s.M().Get(i_DroneCount), 0);
    EXPECT_EQ(Scene::Track(s.Manager(), 3), nullptr);
    Morcad_Combat_Manager_fnv_RegisterDrone(s.Manager(), s.Copy(2));
    EXPECT_EQ(Drones(s), (std::vector<OBJ_tdst_GameObject*>{s.Copy(2)}));
    EXPECT_EQ(KeyOf(Scene::Track(s.Manager(), 3)), kCoordination);
}

/// The place the manager gives copy i.
V PlaceOf(const Scene& s, size_t i)
{
    V p{};
    Morcad_Combat_Manager_fnv_GetDronePosition(s.Manager(), &p, s.Copy(i));
    return p;
}

float Dist(const V& a, const V& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

TEST(BossCombatManager, PlacesAreKeptWhileTheTargetMovesLessThanTheSquareRootOfTwo)
{
    // The manager's content moves its target (as its coordination does).
    const bosstest::Tune targets = [](contentkit::EnemyModel& m) {
        for (size_t k = 0; k < 3; ++k)
            m.OnEvent(kTargetEvents[k], 0x3d2a0101u + uint32_t(k),
                      contentkit::Assign(manager::v_HeroPos, {kTargets[k].x, kTargets[k].y, kTargets[k].z}));
    };
    for (size_t drones : {3u, 5u})
    {
        std::vector<V> at;
        for (size_t i = 0; i < drones; ++i) at.push_back({float(i) * 2.0f - 4.0f, 8, 0});
        Scene s(at, true, {}, {}, targets);
        AI_TriggerEvent(s.Manager(), kTargetEvents[0]);
        std::vector<V> first;
        for (size_t i = 0; i < drones; ++i) first.push_back(PlaceOf(s, i));
        for (size_t i = 0; i < drones; ++i)
        {
            EXPECT_NEAR(Dist(first[i], kTargets[0]), 2.5f, 1e-4f) << drones << " " << i;
            for (size_t j = 0; j < i; ++j) EXPECT_GT(Dist(first[i], first[j]), 1.0f) << "one drone a place";
        }
        // Moved by 1.2 (squared 1.44): the places stay.
        AI_TriggerEvent(s.Manager(), kTargetEvents[1]);
        for (size_t i = 0; i < drones; ++i) EXPECT_NEAR(Dist(PlaceOf(s, i), first[i]), 0.0f, 1e-6f) << i;
        // Moved by 3.5 from where they were computed: all computed again around it.
        AI_TriggerEvent(s.Manager(), kTargetEvents[2]);
        for (size_t i = 0; i < drones; ++i) EXPECT_NEAR(Dist(PlaceOf(s, i), kTargets[2]), 2.5f, 1e-4f) << i;
    }
}
}  // namespace bossmanager_test
