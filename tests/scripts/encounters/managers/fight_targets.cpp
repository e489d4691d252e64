// The fight manager's target questions on a kit world: the hero is layout
// target 0 (registered at his start), kit actors registered as targets or
// attackers stand around him. Target choice by criteria, the nearest
// registered actor, hit series and stamps, the teleport permission and the
// order messages as the receivers read them.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/functions/AIFobjflags.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/encounters/managers/FightManagerVars.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/support/EnemyWorld.h"

namespace fight_targets_test
{
using namespace encounters::fight;
using enemytest::EnemyWorld;
using V = MATH_tdst_Vector;

// These are the types AddActor takes, and GetNearestRegistered numbers its lists the other way
// round from what a reader of GetBestTarget expects to check: there, search type 1 looks through
// the layout targets and 2 through the attackers.
constexpr int32_t kAttacker = 1, kTarget = 2;

/// The hero with kit actors at the positions; none registered yet.
struct Scene
{
    explicit Scene(const std::vector<V>& at)
    {
        for (const V& p : at) w.AddActor(p);
        w.Load();
        // The hero registers himself at his start, so this frame must run before any Register
        // call; otherwise he might not hold layout target 0, which the tests count on.
        w.Frame();
    }
    OBJ_tdst_GameObject* M() const { return w.fightManager; }
    OBJ_tdst_GameObject* Hero() const { return w.world.hero; }
    OBJ_tdst_GameObject* A(size_t i) const { return w.actors.at(i); }
    void Register(size_t i, int32_t type)
    {
        int32_t out = 0;
        Fight_Manager_fnb_AddActor(M(), &out, type, A(i));
        // A failed ASSERT leaves only this helper, not the test that called it, so the test would
        // run on without the registration.
        ASSERT_EQ(out, 1);
    }
    OBJ_tdst_GameObject* Best(int32_t type, V point, V reach, int32_t criteria, float lowest = 0, float highest = 0)
    {
        // The null start makes "no target passed" readable as nullptr. Actor 0 is the one asking
        // in every search, even where he is also a candidate.
        OBJ_tdst_GameObject* out = nullptr;
        Fight_Manager_fno_GetBestTarget(M(), &out, type, A(0), point, reach, 3.2f, lowest, highest, criteria);
        return out;
    }
    EnemyWorld w;
};

TEST(FightTargets, TheBestTargetPassesEveryAskedTestAndTheCriteriaPickAmongTheSurvivors)
{
    Scene s({{6, 0, 0}, {3, 3, 0}, {-3, -3, 0}});
    s.Register(0, kTarget);
    // The order of the two layout targets matters: criteria 0 picks the last survivor, so its
    // expected answer rests on actor 0 coming after the hero.
    ASSERT_EQ(AI2C_RefToObject(s.w.Fight().Get(ao_LayoutTargets, 0)), s.Hero());
    ASSERT_EQ(AI2C_RefToObject(s.w.Fight().Get(ao_LayoutTargets, 1)), s.A(0));
    const V hero = enemy::PosOf(s.Hero()), far = enemy::PosOf(s.A(0)), none{0, 0, 0};
    struct Case
    {
        const char* what;
        int32_t criteria;
        V point, reach;
        float lowest, highest;
        OBJ_tdst_GameObject* expected;
    };
    // With just two candidates, each criterion is shown by the answer changing sides. Nearest and
    // farthest swap when the point moves from one candidate to the other, and a test that neither
    // passes gives nullptr.
    const Case cases[] = {
        {"criteria 0: the last survivor, layout target 1", 0, hero, none, 0, 0, s.A(0)},
        {"nearest to the hero", 0x20, hero, none, 0, 0, s.Hero()},
        {"nearest to the other", 0x20, far, none, 0, 0, s.A(0)},
        {"farthest from the hero", 0x40, hero, none, 0, 0, s.A(0)},
        {"farthest from the other", 0x40, far, none, 0, 0, s.Hero()},
        {"within reach of the hero", 1, hero, {0.5f, 0, 0}, 0, 0, s.Hero()},
        {"nobody within a reach of 0 away from both", 1, {20, 20, 0}, none, 0, 0, nullptr},
        {"no target between the heights", 0x1000, hero, none, 50.0f, 60.0f, nullptr},
        {"alive: a kit actor of no known model has no life", 8, hero, none, 0, 0, s.Hero()},
        {"dead", 0x10, hero, none, 0, 0, s.A(0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.Best(1, c.point, c.reach, c.criteria, c.lowest, c.highest), c.expected) << c.what;
    // This must come after the table, whose rows still expect actor 0. Criteria 0 chose him there
    // as the last survivor, so getting the hero now shows that he is skipped.
    AI_EvalFunc_OBJSetControlFlags_C(s.A(0), 0, 0x40000);
    EXPECT_EQ(s.Best(1, hero, none, 0), s.Hero()) << "a target whose AI is off is passed over";
    EXPECT_EQ(s.Best(7, hero, none, 0), nullptr) << "an unknown search type";

    s.Register(1, kAttacker);
    s.Register(2, kAttacker);
    const V near2 = enemy::PosOf(s.A(2));
    EXPECT_EQ(s.Best(2, near2, none, 0), s.A(2)) << "search type 2: the attacker nearest to point + reach";
    // The reach is added to the point here and is no radius: (-3, -3) plus (6, 6) is (3, 3), where
    // actor 1 stands.
    EXPECT_EQ(s.Best(2, near2, {6, 6, 0}, 0), s.A(1));
}

TEST(FightTargets, TheNearestRegisteredActorIsStrictlyNearerThanTheLimit)
{
    Scene s({{2, 0, 0}, {5, 0, 0}, {1, 1, 0}});
    s.Register(0, kAttacker);
    s.Register(1, kAttacker);
    s.Register(2, kTarget);
    const V h = enemy::PosOf(s.Hero()), a0 = enemy::PosOf(s.A(0));
    // The limit is worked out from the actual positions so that it meets the distance itself. A
    // rounded number could fall just above it, and the actor would then be found.
    const float d0 = std::sqrt((h.x - a0.x) * (h.x - a0.x) + (h.y - a0.y) * (h.y - a0.y) + (h.z - a0.z) * (h.z - a0.z));
    auto nearest = [&](OBJ_tdst_GameObject* actor, int32_t list, float limit) {
        OBJ_tdst_GameObject* out = nullptr;
        Fight_Manager_fno_GetNearestRegistered(s.M(), &out, actor, list, limit);
        return out;
    };
    EXPECT_EQ(nearest(s.Hero(), 2, 100.0f), s.A(0));
    EXPECT_EQ(nearest(s.Hero(), 2, d0), nullptr) << "a distance equal to the limit is not below it";
    // At distance 0 from himself, a listed actor wins his own search, so a caller who wants
    // somebody else cannot pass an actor from the same list.
    EXPECT_EQ(nearest(s.A(1), 2, 100.0f), s.A(1)) << "the actor itself is listed";
    // Actor 2 at (1, 1) is about 4.12 from actor 1 at (5, 0) and is chosen over the hero, who is
    // also in this list.
    EXPECT_EQ(nearest(s.A(1), 1, 100.0f), s.A(2)) << "list 1: the targets";
    EXPECT_EQ(nearest(s.A(1), 3, 100.0f), nullptr);
    EXPECT_EQ(nearest(nullptr, 2, 100.0f), nullptr);
}
}  // namespace fight_targets_test
