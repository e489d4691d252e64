// Combat posts on a kit world: free areas over a navigation grid (or
// without one), and network posts linked into a network whose root is the
// first post; the radius at start-up, the area point, the next post.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ai/AIpass.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFobjflags.h"
#include "contentkit/ReservoirWriter.h"
#include "scripts/encounters/managers/CombatPostProcs.h"
#include "scripts/encounters/managers/CombatPostVars.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/support/EncounterWorld.h"

namespace combat_post_test
{
using encountertest::EncounterWorld;
using encountertest::V;
namespace cp = encounters::post;

struct PostRoom
{
    /// Posts of the kinds and radii at the positions; a grid of
    /// 24 m square around the origin when asked.
    PostRoom(const std::vector<std::pair<int32_t, float>>& posts, const std::vector<V>& at, bool grid)
    {
        if (grid) w.e.Grid(std::vector<std::string>(24, std::string(24, '.')), -12.0f, -12.0f);
        std::vector<contentkit::EnemyModel> contents;
        for (const auto& [kind, radius] : posts) contents.push_back(contentkit::CombatPostModel(kind, radius));
        keys = w.AddPosts(contents, at);
        actor = w.e.AddActor({0, -6, 0});
        w.Load();
        // The posts start as a loaded world starts its placed objects.
        for (size_t i = 0; i < keys.size(); ++i)
            for (int event : {5, 4}) AI_TriggerEvent(P(i), event);
    }
    OBJ_tdst_GameObject* P(size_t i) const { return w.e.world.Other(keys.at(i)); }
    cp::Vars Vars(size_t i) const { return cp::Vars(AI_InstanceOfObject(P(i))); }
    OBJ_tdst_GameObject* Actor() const { return w.e.actors[actor]; }
    EncounterWorld w;
    std::vector<uint32_t> keys;
    size_t actor = 0;
};

float Dist(const V& a, const V& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

TEST(CombatPost, AFreeAreasRadiusIsAtLeastEightAfterStartUp)
{
    PostRoom r({{2, 3.0f}, {2, 10.0f}, {0, 3.0f}}, {{0, 0, 0}, {4, 0, 0}, {-4, 0, 0}}, false);
    EXPECT_EQ(r.Vars(0).Get(cp::f_Radius), 8.0f);
    EXPECT_EQ(r.Vars(1).Get(cp::f_Radius), 10.0f);
    EXPECT_EQ(r.Vars(2).Get(cp::f_Radius), 3.0f) << "a network post keeps its content";
    EXPECT_FALSE(AI_EvalFunc_OBJTestIdentityFlags_C(r.P(0), 0x8000)) << "it receives no messages";
}

TEST(CombatPost, AnAreaPointFarEnoughFromTheTargetIsTakenOnTheCircle)
{
    PostRoom r({{2, 3.0f}}, {{0, 0, 0}}, true);
    const V post = enemy::PosOf(r.P(0));
    // Every point of the circle of 8 lies at least 4 from a target 1 m from
    // the post: the first candidate is the answer, where the probe's last
    // step along the free grid ends (7.5 of the 8).
    for (const V target : {V{1, 0, 0}, V{0, -1, 0}})
    {
        V p{};
        Combat_Post_fnv_ChooseAreaPoint(r.P(0), &p, target);
        EXPECT_NEAR(Dist(p, post), 7.5f, 1e-3f);
        EXPECT_NEAR(p.z, post.z, 1e-5f);
        EXPECT_GE(Dist(p, target), 4.0f);
    }
}

TEST(CombatPost, WithoutAReachablePointTheAreaPointIsTakenTowardsTheTarget)
{
    // Without a grid the probe reaches nothing beyond the post.
    PostRoom r({{2, 3.0f}}, {{0, 0, 0}}, false);
    const V post = enemy::PosOf(r.P(0));
    const struct
    {
        const char* name;
        V target, expected;
    } cases[] = {
        {"a target a metre east", {post.x + 1, post.y, post.z}, {post.x + 2.5f, post.y, post.z}},
        {"a target a metre south", {post.x, post.y - 1, post.z}, {post.x, post.y - 2.5f, post.z}},
        {"the target on the post", post, {post.x + 0.1f, post.y + 0.1f, post.z}},
    };
    for (const auto& c : cases)
    {
        V p{};
        Combat_Post_fnv_ChooseAreaPoint(r.P(0), &p, c.target);
        EXPECT_NEAR(p.x, c.expected.x, 1e-4f) << c.name;
        EXPECT_NEAR(p.y, c.expected.y, 1e-4f) << c.name;
        EXPECT_NEAR(p.z, c.expected.z, 1e-4f) << c.name;
    }
}

TEST(CombatPost, WithoutANetworkActorOrPostThereIsNoNextPost)
{
    PostRoom r({{0, 0.0f}, {0, 0.0f}}, {{-4, 4, 0}, {0, 4, 0}}, false);
    const struct
    {
        const char* name;
        OBJ_tdst_GameObject *actor, *post;
    } none[] = {
        {"a post without network", r.Actor(), r.P(1)},
        {"no actor", nullptr, r.P(1)},
        {"no post", r.Actor(), nullptr},
    };
    for (const auto& c : none)
    {
        OBJ_tdst_GameObject* next = r.P(0);
        Combat_Post_fno_GetNextPost(nullptr, &next, c.actor, c.post);
        EXPECT_EQ(next, nullptr) << c.name;
    }
}
}  // namespace combat_post_test
