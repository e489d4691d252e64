// The hero's second blend channel on a kit hero whose walk (3) and long jump
// (54) play their tracks on channel 1 too: the walk blend and the Global
// object's flag that holds it at 0, and the long jump's weight by the jump's
// length between the hero's shortest and longest long jump.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/support/HeroWorld.h"
#include "scripts/support/ViewCamera.h"

using namespace hero;
using herotest::HeroWorld;
using herotest::ViewCamera;

namespace
{
using Box = HeroWorld::RoomBox;
using herotest::kFrame;
using herotest::kNoKey;
constexpr uint32_t kBlendChannelGameStateKey = 0xcc00008eu, kGameStateModelKey = 0x3d00b005u, kAbilityOffset = 172;
constexpr uint32_t kGlobalModelKey = 0x3d00b0a0u, kWalkBlendHeld = 480;

struct Options
{
    uint32_t walkBlendHeld = 0;  ///< the Global object's word 480
    float longJumpMin = 1.0f, longJumpMax = 6.0f;
    std::vector<contentkit::LineEventElement> floorEdges{};
};

/// The hero on a floor, after its start-up and 20 frames.
std::unique_ptr<HeroWorld> Blending(const Options& o)
{
    auto w = std::make_unique<HeroWorld>();
    contentkit::HeroAction walk{3}, longJump{54};
    walk.blendChannel = longJump.blendChannel = true;
    for (const contentkit::HeroAction& a : {walk, longJump, contentkit::HeroAction{48}, contentkit::HeroAction{69},
                                            contentkit::HeroAction{70}})
        w->model.actions.push_back(a);
    w->wordObjects.push_back({kBlendChannelGameStateKey, kGameStateModelKey, {{kAbilityOffset, 3}}});
    w->wordObjects.push_back({hero::kGlobalKey, kGlobalModelKey, {{kWalkBlendHeld, o.walkBlendHeld}}});
    w->model.initWords[mb_Active.offset] = 1;
    w->model.initWords[mb_InputEnabled.offset] = 1;
    w->model.initWords[mk_FactoryKey.offset] = kNoKey;
    w->model.initWords[mf_LongJumpMin.offset] = std::bit_cast<uint32_t>(o.longJumpMin);
    w->model.initWords[mf_LongJumpMax.offset] = std::bit_cast<uint32_t>(o.longJumpMax);
    Box floor{{0, 0, 0}, {-5, -5, -0.2f, 5, 5, 0}};
    floor.lineEvents = o.floorEdges;
    w->room = {floor};
    w->Load();
    for (int i = 0; i < 21; ++i) w->Frame(kFrame);
    return w;
}

void Frames(HeroWorld& w, int n)
{
    for (int i = 0; i < n; ++i)
    {
        w.Animate();
        w.Frame(kFrame);
    }
}

TEST(HeroBlendChannel, TheWalkBlendsInChannelOneUnlessTheGlobalObjectHoldsItAtZero)
{
    const struct
    {
        uint32_t held;
        bool blends;
    } cases[] = {{0, true}, {1, false}};
    for (const auto& c : cases)
    {
        auto w = Blending({c.held});
        ViewCamera camera;
        Vars v = w->Vars();
        w->pad.Stick(0, 0.6f);
        Frames(*w, 40);
        ASSERT_EQ(v.Get(mi_Gait), 1) << c.held;
        ASSERT_EQ(AI_EvalFunc_ACTGetAction_C(w->hero), 3) << c.held;
        ASSERT_EQ(AI_EvalFunc_ANIChannelIsValid_C(w->hero, 1), 1) << "the walk plays on channel 1";
        const float blend = v.Get(mf_WalkBlend);
        if (c.blends)
        {
            EXPECT_GT(blend, 0.3f);
            EXPECT_LE(blend, 0.5f) << "at most half at a walking stick";
        }
        else EXPECT_EQ(blend, 0.0f);
        EXPECT_NEAR(AI_EvalFunc_ANIGetChannelWeight_C(w->hero, 1), std::min(2.0f * blend, 1.0f), 1e-5f) << c.held;
    }
}

TEST(HeroBlendChannel, TheLongJumpWeighsChannelOneByItsLengthWithinTheLongJumpRange)
{
    // Running at auto-orient edges 3 m off on every side: a long jump aimed
    // 6 m along the running direction. The weight is 1.2 times the length's
    // part of the range, at most 1; a range of no width weighs 1.
    const struct
    {
        float lo, hi, weight;
    } cases[] = {{2, 8, 0.8f}, {4, 9, 0.48f}, {6, 10, 0.0f}, {1, 6, 1.0f}, {6, 6, 1.0f}, {7, 7, 1.0f}};
    for (const auto& c : cases)
    {
        Options o;
        o.longJumpMin = c.lo, o.longJumpMax = c.hi;
        for (const auto& [a, b] : std::vector<std::pair<contentkit::Vec3, contentkit::Vec3>>{
                 {{-3, -3, 0}, {3, -3, 0}}, {{3, -3, 0}, {3, 3, 0}}, {{3, 3, 0}, {-3, 3, 0}}, {{-3, 3, 0}, {-3, -3, 0}}})
            o.floorEdges.push_back({1, 0x200, a, b});
        auto w = Blending(o);
        ViewCamera camera;
        Vars v = w->Vars();
        w->pad.Stick(0, 1);
        Frames(*w, 5);
        ASSERT_GT(v.Get(mi_Gait), 0);
        w->pad.Button(0, true);
        Frames(*w, 1);
        ASSERT_EQ(AI_EvalFunc_ACTGetAction_C(w->hero), 54) << c.lo << " " << c.hi;
        MATH_tdst_Vector pos;
        AI_EvalFunc_OBJGetPos_C(w->hero, &pos);
        const MATH_tdst_Vector target = v.Get(mv_JumpTarget);
        ASSERT_NEAR(std::hypot(target.x - pos.x, target.y - pos.y), 6.0f, 0.2f);
        EXPECT_NEAR(AI_EvalFunc_ANIGetChannelWeight_C(w->hero, 1), c.weight, 0.04f) << c.lo << " " << c.hi;
    }
}
}  // namespace
