// The view pool on a kit world: the main camera (a plain object of key
// 0xcc000403, its sight -y unless turned), pooled objects and spots (plain
// objects) in groups of the pool's content. The camera is turned by hand
// where a test needs the view to change: the kit world has no camera model.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjorient.h"
#include "contentkit/LauncherWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/objects/ViewPoolVars.h"
#include "scripts/support/EncounterWorld.h"

namespace view_pool_test
{
using encountertest::EncounterWorld;
using V = MATH_tdst_Vector;
namespace vp = objects::viewpool;

constexpr uint32_t kCameraKey = 0xcc000403u, kPlainModel = 0x3d6b0345u, kUpdateKey = 0x70000153u;
constexpr V kEye{0, 0, 2};

struct Group
{
    std::vector<V> pooled;  ///< where the pooled objects wait (an empty entry: none)
    std::vector<V> spots;
    std::vector<bool> pooledSet{};  ///< when given: which pooled entries are set
};

struct PoolRoom
{
    explicit PoolRoom(const std::vector<Group>& groups, bool runFromStart = true)
    {
        herotest::HeroWorld::WordObject camera{kCameraKey, kPlainModel, {}};
        camera.position = kEye;
        w.e.world.wordObjects.push_back(camera);
        contentkit::EnemyModel m = contentkit::ViewPoolModel();
        uint32_t key = 0x3d6c3000u;
        pooled.resize(groups.size());
        spots.resize(groups.size());
        for (size_t i = 0; i < groups.size(); ++i)
        {
            const Group& g = groups[i];
            for (size_t j = 0; j < g.pooled.size(); ++j)
            {
                if (!g.pooledSet.empty() && !g.pooledSet[j]) continue;
                herotest::HeroWorld::WordObject o{key, kPlainModel, {}};
                o.position = g.pooled[j];
                w.e.world.wordObjects.push_back(o);
                m.SetKey(vp::mao_Pooled, int32_t(j), int32_t(i), key);
                pooled[i].push_back(key++);
            }
            for (size_t c = 0; c < g.spots.size(); ++c)
            {
                herotest::HeroWorld::WordObject o{key, kPlainModel, {}};
                o.position = g.spots[c];
                o.turn = 90.0f;
                w.e.world.wordObjects.push_back(o);
                m.SetKey(vp::mao_Spot, int32_t(c), int32_t(i), key);
                spots[i].push_back(key++);
            }
        }
        m.Set(vp::mb_RunFromStart, runFromStart ? 1 : 0);
        w.AddMechanism(m, contentkit::kViewPoolModelKey, {0, 0, 0});
        w.Load();
        pool = w.Mechanism(0);
    }
    vp::Vars P() const { return vp::Vars(AI_InstanceOfObject(pool)); }
    OBJ_tdst_GameObject* Pooled(size_t i, size_t j) const { return w.e.world.Other(pooled.at(i).at(j)); }
    OBJ_tdst_GameObject* Spot(size_t i, size_t c) const { return w.e.world.Other(spots.at(i).at(c)); }
    OBJ_tdst_GameObject* Camera() const { return w.e.world.Other(kCameraKey); }
    /// The camera's sight turned from -y toward +x by the degrees.
    void Turn(float degrees) const
    {
        const float a = degrees * 0.017453292f;
        const V sight{std::sin(a), -std::cos(a), 0}, up{0, 0, 1};
        AI_EvalFunc_OBJSetSightUp_C(Camera(), &sight, &up);
    }
    /// The spot that pooled object j of group i stands on (-1 none), checked
    /// against the spot's own link back and the object's place.
    int32_t SpotOf(size_t i, size_t j) const
    {
        const int32_t c = P().Get(vp::mai_SpotOfPooled, int32_t(j), int32_t(i));
        if (c >= 0)
        {
            EXPECT_EQ(P().Get(vp::mai_PooledOnSpot, c, int32_t(i)), int32_t(j));
            const V a = enemy::PosOf(Pooled(i, j)), b = enemy::PosOf(Spot(i, size_t(c)));
            EXPECT_NEAR(a.x - b.x, 0.0f, 1e-4f);
            EXPECT_NEAR(a.y - b.y, 0.0f, 1e-4f);
            EXPECT_NEAR(a.z - b.z, 0.0f, 1e-4f);
        }
        return c;
    }
    bool Off(size_t i, size_t j) const
    {
        OBJ_tdst_GameObject* o = Pooled(i, j);
        return OBJ_b_TestControlFlag(o, 0x00200000) && OBJ_b_TestControlFlag(o, OBJ_C_ControlFlag_AIDisabled);
    }
    EncounterWorld w;
    std::vector<std::vector<uint32_t>> pooled, spots;
    OBJ_tdst_GameObject* pool = nullptr;
};

TEST(ViewPool, ASpotIsInViewWithinAHundredAndAtACosineAboveSevenTenthsInTheHorizontal)
{
    const struct
    {
        const char* name;
        V spot;  ///< relative to the camera
        bool inView;
    } cases[] = {
        {"99 ahead", {0, -99, 0}, true},
        {"101 ahead", {0, -101, 0}, false},
        {"99 ahead and 15 above (the distance counts height)", {0, -99, 15}, false},
        {"10 ahead and 30 above (the angle does not)", {0, -10, 30}, true},
        {"behind", {0, 10, 0}, false},
        {"far behind", {0, 60, 0}, false},
        {"44 degrees off", {std::sin(44.0f * 0.017453f) * 20, -std::cos(44.0f * 0.017453f) * 20, 0}, true},
        {"46 degrees off", {std::sin(46.0f * 0.017453f) * 20, -std::cos(46.0f * 0.017453f) * 20, 0}, false},
        {"beside", {20, 0, 0}, false},
        {"straight below", {0, 0, -1}, false},
    };
    for (const auto& c : cases)
    {
        const V at{kEye.x + c.spot.x, kEye.y + c.spot.y, kEye.z + c.spot.z};
        PoolRoom r({{{{40, 40, 0}}, {at}}});
        r.w.Frame();
        EXPECT_EQ(r.SpotOf(0, 0), c.inView ? 0 : -1) << c.name;
        EXPECT_EQ(r.P().Get(vp::mai_PooledOnSpot, 0, 0), c.inView ? 0 : -1) << c.name;
    }
}

TEST(ViewPool, WithEveryObjectInUseTheFarthestMovesToANearerSpotComingIntoViewThatFrame)
{
    // Spots A and B ahead at 10 and 50, C at 7.8 but 50 degrees to the right.
    PoolRoom r({{{{40, 40, 0}, {41, 40, 0}}, {{0, -10, 2}, {0, -50, 2}, {6, -5, 2}}}});
    r.w.Frame();
    ASSERT_EQ(r.SpotOf(0, 0), 0);
    ASSERT_EQ(r.SpotOf(0, 1), 1);
    EXPECT_EQ(r.P().Get(vp::mai_PooledOnSpot, 2, 0), -1) << "C is out of view";
    r.Turn(10.0f);
    r.w.Frame();
    EXPECT_EQ(r.SpotOf(0, 1), 2) << "the object on B (the farthest) goes to C";
    EXPECT_EQ(r.P().Get(vp::mai_PooledOnSpot, 1, 0), -1);
    EXPECT_EQ(r.SpotOf(0, 0), 0);
    EXPECT_FALSE(r.Off(0, 1));
    // B stays free: the farthest object (on A, 10) is nearer than B.
    r.w.Run(0.2f);
    EXPECT_EQ(r.SpotOf(0, 0), 0);
    EXPECT_EQ(r.SpotOf(0, 1), 2);
    EXPECT_EQ(r.P().Get(vp::mai_PooledOnSpot, 1, 0), -1);
}

TEST(ViewPool, ObjectsThatLeaveTheViewAreSwitchedOffAndFreedThenReused)
{
    PoolRoom r({{{{40, 40, 0}}, {{0, -10, 2}, {0, 10, 2}}}});
    r.w.Frame();
    ASSERT_EQ(r.SpotOf(0, 0), 0);
    EXPECT_FALSE(r.Off(0, 0));
    r.Turn(180.0f);
    r.w.Frame();
    // It left with spot 0 and went to spot 1, now in view, in the same frame.
    EXPECT_EQ(r.SpotOf(0, 0), 1);
    EXPECT_EQ(r.P().Get(vp::mai_PooledOnSpot, 0, 0), -1);
    EXPECT_FALSE(r.Off(0, 0));
    r.Turn(90.0f);
    r.w.Frame();
    EXPECT_EQ(r.SpotOf(0, 0), -1);
    EXPECT_EQ(r.P().Get(vp::mai_PooledOnSpot, 1, 0), -1);
    EXPECT_TRUE(r.Off(0, 0)) << "AI off and inactive while on no spot in view";
}

TEST(ViewPool, TheCountsEndAtTheFirstEmptyEntry)
{
    // Group 1's first pooled object is empty: groups 1 and 2 are not counted.
    Group a{{{40, 40, 0}, {41, 40, 0}, {42, 40, 0}}, {{0, -10, 2}, {1, -10, 2}}, {true, true, false}};
    Group b{{{43, 40, 0}, {44, 40, 0}}, {{2, -10, 2}}, {false, true}};
    Group c{{{45, 40, 0}}, {{3, -10, 2}}};
    PoolRoom r({a, b, c});
    const vp::Vars v = r.P();
    EXPECT_EQ(v.Get(vp::mi_GroupCount), 1);
    EXPECT_EQ(v.Get(vp::mi_PooledCount, 0), 2);
    EXPECT_EQ(v.Get(vp::mi_SpotCount, 0), 2);
    r.w.Run(0.1f);
    EXPECT_EQ(r.SpotOf(0, 0), 0);
    EXPECT_EQ(r.SpotOf(0, 1), 1);
    const V later = enemy::PosOf(r.Pooled(2, 0));
    EXPECT_NEAR(later.x, 45.0f, 1e-4f) << "a group after the count stays where it is";
}

TEST(ViewPool, ItStartsOnActivationAndStopsForGood)
{
    const struct
    {
        const char* name;
        int32_t id, value3;
    } starts[] = {{"110", 110, 0}, {"2/206", 2, 206}};
    for (const auto& s : starts)
    {
        PoolRoom r({{{{40, 40, 0}}, {{0, -10, 2}}}}, false);
        r.w.Run(0.1f);
        EXPECT_EQ(r.SpotOf(0, 0), -1) << s.name << ": idle";
        AI_tdst_Message m{};
        m.l_Id = s.id;
        m.l_Int1 = s.value3;
        AI_EvalFunc_MSGSend_C(r.pool, &m);
        r.w.Run(0.1f);
        EXPECT_EQ(r.SpotOf(0, 0), 0) << s.name;
        EXPECT_EQ(EncounterWorld::SlotKey(r.pool, 4), kUpdateKey);
        AI_tdst_Message stop{};
        stop.l_Id = s.id == 2 ? 2 : 111;
        stop.l_Int1 = s.id == 2 ? 207 : 0;
        AI_EvalFunc_MSGSend_C(r.pool, &stop);
        r.w.Frame();
        EXPECT_EQ(EncounterWorld::SlotKey(r.pool, 4), 0u) << s.name;
        AI_EvalFunc_MSGSend_C(r.pool, &m);
        r.w.Run(0.1f);
        EXPECT_EQ(EncounterWorld::SlotKey(r.pool, 4), 0u) << s.name << ": a later trigger is ignored";
        EXPECT_EQ(r.P().Get(vp::mb_Running), 1);
    }
}
}  // namespace view_pool_test
