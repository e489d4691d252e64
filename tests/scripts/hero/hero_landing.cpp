// Landings in a kit room: the hero falls from a known height through the
// air transition, the world's collision pass puts it on the floor (a ground
// report), and the air behaviour's next pass lands it: the outcome by the
// height fallen, the stick and K (the falling action's next item key has
// bit 0x1000), and the dust and effects under the landing.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFview.h"
#include "engine/OBJects/OBJgameobject.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/support/FlowParticles.h"
#include "scripts/support/HeroCompanion.h"
#include "scripts/support/HeroWorld.h"
#include "scripts/support/ViewCamera.h"

using namespace hero;
using herotest::HeroWorld;
using herotest::ViewCamera;

namespace
{
using Box = HeroWorld::RoomBox;
using herotest::kNoKey;
using herotest::kFrame;
constexpr int32_t kFall = 69, kPlannedFall = 70;  ///< 70's next item key has bit 0x1000 (K)

/// A floor whose top is at z = 0.
Box Floor()
{
    return {{0, 0, 0}, {-5, -5, -0.5f, 5, 5, 0}};
}

contentkit::HeroModel AirModel()
{
    contentkit::HeroModel m;
    m.functionKeys.push_back(0xbb000016u);
    m.functionKeys.push_back(0xbb000028u);
    m.functionKeys.push_back(0x330008d9u);
    m.functionKeys.push_back(0xbb000017u);
    m.actions = {{0}, {1}, {59}, {60}, {61}, {62}, {63}, {400}, {523}, {524}, {kFall}, {kPlannedFall, 60, 0, 0x1000}};
    m.freeRoot = true;
    m.initWords[mb_Active.offset] = 1;
    m.initWords[mb_InputEnabled.offset] = 1;
    m.initWords[mk_FactoryKey.offset] = kNoKey;
    return m;
}

constexpr uint32_t kCompanionKey = 0xcc000440u, kCompanionModel = 0x33000440u;

/// A loaded hero on the floor, past its first half second (with a companion
/// object when asked).
std::unique_ptr<HeroWorld> OnFloor(std::vector<Box> room = {Floor()}, bool companion = false)
{
    auto w = std::make_unique<HeroWorld>(AirModel());
    w->room = std::move(room);
    if (companion) w->wordObjects.push_back({kCompanionKey, kCompanionModel, {}});
    w->Load();
    w->Frame();
    w->Frame(0.6f);
    return w;
}

/// The fall from z = height (its start known) in the action, the floor met
/// at z = 0 and the air behaviour's pass that follows.
void FallAndLand(HeroWorld& w, float height, int32_t action)
{
    const MATH_tdst_Vector top{0, 0, height}, floor{0, 0, 0}, down{0, 0, -1};
    AI_EvalFunc_OBJSetPos_C(w.hero, &top);
    Kaelor_fn_TransitionToAir(w.hero, action, 0, 0, -2, 0, 0, 2);
    // A frame in the air: the collision pass finds nothing around the hero.
    w.Collide();
    w.Frame(kFrame);
    AI_EvalFunc_OBJSetPos_C(w.hero, &floor);
    AI_EvalFunc_DYNSetSpeed_C(w.hero, &down);
    w.Collide();
    flowtest::ClearParticles();
    w.Frame(kFrame);
}

struct Outcome
{
    bool death;
    int32_t action;  ///< the hero's action after the landing (the death's action after a death)
    int32_t damage;  ///< life lost (a death takes it all)
    int32_t state;
};

TEST(HeroLanding, TheHeightFallenTheStickAndKDecideTheLanding)
{
    const struct
    {
        const char* name;
        float drop;
        bool stick, k;
        Outcome out;
    } cases[] = {
        {"8.76: death", 8.76f, false, false, {true, 62, 100, 21}},
        {"8.76 with K: death", 8.76f, false, true, {true, 63, 100, 21}},
        {"8.76 rolling: death", 8.76f, true, false, {true, 62, 100, 21}},
        {"8.75: hard landing", 8.75f, false, false, {false, 61, 10, 3}},
        {"6.3 rolling", 6.3f, true, false, {false, 60, 0, 3}},
        {"6.3 with K: recovery", 6.3f, true, true, {false, 400, 10, 18}},
        {"6.25: soft", 6.25f, false, false, {false, 1, 0, 3}},
        {"6.25 with K: recovery", 6.25f, false, true, {false, 400, 0, 18}},
    };
    for (const auto& c : cases)
    {
        auto w = OnFloor();
        ViewCamera camera;
        if (c.stick)
        {
            // Held forward, the hero turns to the stick on the ground first.
            w->pad.Stick(0, 1);
            for (int i = 0; i < 30; ++i) w->Frame(kFrame);
        }
        FallAndLand(*w, c.drop, c.k ? kPlannedFall : kFall);
        Vars v = w->Vars();
        EXPECT_EQ(v.Get(b_FallDeath), c.out.death ? 1 : 0) << c.name;
        EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(w->hero), c.out.action) << c.name;
        EXPECT_EQ(v.Get(i_Life), 100 - c.out.damage) << c.name;
        EXPECT_EQ(v.Get(i_State), c.out.state) << c.name;
        if (c.out.death)
        {
            EXPECT_EQ(v.Get(i_SubState), 2102) << c.name;
            EXPECT_EQ(v.Get(mf_DeathDelay), 3.0f) << c.name << ": the death's delay";
            const AI_tdst_Function* slot2 = AI_ValueToFunction(w->instance->aul_TrackFunctions[2]);
            ASSERT_NE(slot2, nullptr) << c.name;
            EXPECT_EQ(slot2->ul_Key, 0xbb000017u) << c.name << ": the death behaviour";
            EXPECT_EQ(v.Get(mi_FollowAction), c.k ? 429 : 64) << c.name;
            EXPECT_EQ(v.Get(mi_FollowEndAction), c.k ? 430 : 65) << c.name;
        }
        if (c.out.state == 18)
        {
            EXPECT_EQ(v.Get(i_SubState), 1804) << c.name;
            EXPECT_EQ(v.Get(i_ZdeMode), 5) << c.name << ": zone set 5";
            const AI_tdst_Function* slot2 = AI_ValueToFunction(w->instance->aul_TrackFunctions[2]);
            ASSERT_NE(slot2, nullptr) << c.name;
            EXPECT_EQ(slot2->ul_Key, 0x330008d9u) << c.name;
        }
        w->pad.Stick(0, 0);
    }
}
TEST(HeroLanding, HardLandingsTakeTenEachUntilOneAtLifeTenKills)
{
    for (bool k : {false, true})
    {
        auto w = OnFloor({Floor()}, true);
        ASSERT_NE(w->Other(kCompanionKey), nullptr);
        herotest::Companion companion(w->Other(kCompanionKey), w->hero);
        for (int i = 0; i < 9; ++i)
        {
            companion.Forget();
            FallAndLand(*w, 7.0f, kFall);
            EXPECT_EQ(companion.Told(340), 1) << "a hard landing is told, " << i;
        }
        ASSERT_EQ(w->Vars().Get(i_Life), 10) << "nine hard landings";
        companion.Forget();
        ASSERT_EQ(w->Vars().Get(b_FallDeath), 0);
        FallAndLand(*w, 7.0f, k ? kPlannedFall : kFall);
        Vars v = w->Vars();
        EXPECT_EQ(v.Get(i_Life), 0) << k;
        EXPECT_EQ(v.Get(b_FallDeath), 1) << k;
        EXPECT_EQ(v.Get(i_State), 21) << k;
        EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(w->hero), k ? 63 : 62) << k;
        EXPECT_EQ(v.Get(mf_DeathDelay), 3.0f) << k;
        EXPECT_EQ(v.Get(mi_FollowAction), k ? 429 : 64);
        EXPECT_EQ(v.Get(mi_FollowEndAction), k ? 430 : 65);
        EXPECT_EQ(companion.Told(340), 0) << "no notice of a death";
    }
}

TEST(HeroLanding, LandingDustScattersMoreParticlesFartherTheHigherTheFall)
{
    const struct
    {
        float height;
        size_t scattered;
        double reach;
    } cases[] = {{1.9f, 0, 0}, {4.9f, 2, 0.4}, {7.9f, 4, 0.6}, {8.0f, 6, 0.8}};
    Box floor = Floor();
    floor.materialType = 7;
    auto w = OnFloor({floor});
    const MATH_tdst_Vector above{0, 0, 0.5f}, at{1, 2, 0};
    Kaelor_fnv_ScanGroundMaterial(w->hero, &above, 1);
    ASSERT_EQ(w->Vars().Get(i_GroundMaterial), 7);
    for (const auto& c : cases)
    {
        flowtest::ClearParticles();
        Kaelor_fnv_LandingDust(w->hero, &at, c.height);
        const std::vector<flowtest::Call>& calls = flowtest::ParticleCalls();
        std::vector<const flowtest::Call*> particles;
        for (const flowtest::Call& call : calls)
            if (call.name == "Global_fn_GenerateFootStepParticles") particles.push_back(&call);
        ASSERT_EQ(particles.size(), 2 + c.scattered) << c.height;
        // The two at the point: kinds 0 and 2, the material, the normal down.
        for (size_t i = 0; i < 2; ++i)
        {
            EXPECT_EQ(particles[i]->args[1], i == 0 ? 0.0 : 2.0) << c.height;
            EXPECT_EQ(particles[i]->args[2], 7.0) << c.height;
            EXPECT_EQ(particles[i]->args[3], 1.0) << c.height;
            EXPECT_EQ(particles[i]->args[4], 2.0) << c.height;
            EXPECT_EQ(particles[i]->args[8], -1.0) << c.height;
        }
        for (size_t i = 2; i < particles.size(); ++i)
        {
            EXPECT_EQ(particles[i]->args[1], 0.0) << c.height;
            EXPECT_LE(std::fabs(particles[i]->args[3] - 1.0), c.reach + 1e-6) << c.height;
            EXPECT_LE(std::fabs(particles[i]->args[4] - 2.0), c.reach + 1e-6) << c.height;
            EXPECT_EQ(particles[i]->args[5], 0.0) << c.height;
        }
    }
    // Without a ground material, nothing.
    const MATH_tdst_Vector offFloor{9, 0, 0.5f};
    Kaelor_fnv_ScanGroundMaterial(w->hero, &offFloor, 1);
    flowtest::ClearParticles();
    Kaelor_fnv_LandingDust(w->hero, &at, 8.0f);
    EXPECT_EQ(flowtest::ParticleCount(), 0u);
}
}  // namespace
