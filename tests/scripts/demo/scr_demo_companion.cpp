// The companion as the demo builder writes her, loaded with the demo world
// and run by the engine's world call at 60 frames a second. Without her
// lever order she runs to the hero from her start, and no frame moves her
// further than her fastest run does, the frames where her run's stride
// starts again included. With it she first walks to her lever, pulls it to
// the pull's end, which releases the order, and then goes to the hero.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "demo/DemoCompanion.h"
#include "demo/DemoHero.h"
#include "engine/ENGine/ENGmain.h"
#include "engine/OBJects/OBJgameobject.h"
#include "pc/TIMframe.h"
#include "scripts/companion/TalweCommon.h"
#include "scripts/support/DemoScriptWorld.h"

namespace
{
// Her run: a stride of 1.33 m in 4 frames of her track, played at 15 to 20
// frames a second, so at most 1.33 x 20 / 4 m a second.
constexpr float kFastestStep = 20.0f / 15.0f * 20.0f / 4.0f / 60.0f;

/// The events the engine's frame sends every object once a list is loaded
/// (her initialisation and registration), the one-shot mark then cleared as
/// the frame clears it.
void PostLoad()
{
    ASSERT_EQ(ENG_gb_PostLoad, 1) << "the list's load asks for the post-load events";
    ENG_NotifyWorldsLoaded();
    ENG_gb_PostLoad = 0;
}

/// One frame of the world at 60 frames a second.
void Frame(const scrdemotest::DemoScriptWorld& demo)
{
    TIM_gf_FrameTime = 1.0f / 60.0f;
    TIM_gf_Time += TIM_gf_FrameTime;
    ENG_WorldCall(demo.World());
}

TEST(ScriptDemoCompanion, NoFrameMovesHerFurtherThanHerFastestRun)
{
    scrdemotest::DemoScriptWorld demo;
    ASSERT_NO_FATAL_FAILURE(demo.Load({"--no-companion-order"}));
    OBJ_tdst_GameObject* her = demo.Object(demo::kCompanionKey);
    ASSERT_NE(her, nullptr);
    ASSERT_NO_FATAL_FAILURE(PostLoad());
    std::vector<MATH_tdst_Vector> at{her->pst_Matrices->T};
    for (int frame = 0; frame < 90; ++frame)
    {
        Frame(demo);
        at.push_back(her->pst_Matrices->T);
        EXPECT_NE(AI_EvalFunc_ACTGetAction_C(her), 24) << "no order, no pull; frame " << frame;
    }
    int strides = 0;
    for (size_t f = 1; f < at.size(); ++f)
    {
        const float step = std::hypot(at[f].x - at[f - 1].x, at[f].y - at[f - 1].y);
        EXPECT_LT(step, kFastestStep + 0.005f) << "frame " << f;
        strides += step > 0.5f * kFastestStep;
    }
    // She ran: more than one stride's worth of running frames, so that her
    // stride started again within the run.
    EXPECT_GT(strides, 20);
    EXPECT_GT(std::hypot(at.back().x - at.front().x, at.back().y - at.front().y), 2.0f);
}

struct Sample
{
    MATH_tdst_Vector at;
    int32_t action, order;
    bool leverHeld;
};

// Her lever order: she walks to the lever, is placed on its spot facing its
// way, pulls (24) and keeps her height all through; the pull's end releases
// the order (current order -1, the lever forgotten) and she goes on to the
// hero.
TEST(ScriptDemoCompanion, SheWorksHerLeverThenGoesToTheHero)
{
    scrdemotest::DemoScriptWorld demo;
    ASSERT_NO_FATAL_FAILURE(demo.Load());
    OBJ_tdst_GameObject* her = demo.Object(demo::kCompanionKey);
    OBJ_tdst_GameObject* lever = demo.Object(demo::kCompanionLeverKey);
    ASSERT_NE(her, nullptr);
    ASSERT_NE(lever, nullptr);
    ASSERT_NE(demo.Object(demo::kCompanionOrderKey), nullptr);
    ASSERT_NO_FATAL_FAILURE(PostLoad());
    std::vector<Sample> run;
    for (int frame = 0; frame < 300; ++frame)
    {
        Frame(demo);
        const talwe::Vars v(AI_InstanceOfObject(her));
        ASSERT_TRUE(v.Valid());
        run.push_back({her->pst_Matrices->T, AI_EvalFunc_ACTGetAction_C(her), v.Get(talwe::i_CurrentOrder),
                       v.Object(talwe::o_InteractObject) == lever});
    }
    EXPECT_EQ(run.front().order, 0) << "the lever order is her first choice";
    EXPECT_TRUE(run.front().leverHeld);
    constexpr size_t kNever = ~size_t(0);
    size_t pull = kNever, forgotten = kNever, released = kNever;
    for (size_t f = 0; f < run.size(); ++f)
    {
        EXPECT_NEAR(run[f].at.z, 0.0f, 0.05f) << "frame " << f;
        if (f > 0)
        {
            const float step = std::hypot(run[f].at.x - run[f - 1].at.x, run[f].at.y - run[f - 1].at.y);
            EXPECT_LT(step, kFastestStep + 0.005f) << "frame " << f;
        }
        if (pull == kNever && run[f].action == 24) pull = f;
        if (pull != kNever && forgotten == kNever && !run[f].leverHeld) forgotten = f;
        if (released == kNever && run[f].order == -1) released = f;
    }
    ASSERT_NE(pull, kNever) << "she pulled within 5 s";
    ASSERT_NE(forgotten, kNever) << "the pull ended";
    // The pull (40 frames) plays to its end, its first half second placing
    // her on the lever's spot; its end forgets the lever and releases the
    // order, which the next choice drops.
    EXPECT_GE(forgotten - pull, 40u);
    EXPECT_GE(released, forgotten);
    EXPECT_LE(released, forgotten + 1);
    const Sample& end = run[forgotten - 1];
    EXPECT_NEAR(end.at.x, demo::kCompanionLeverAt[0], 0.05f);
    EXPECT_NEAR(end.at.y, demo::kCompanionLeverAt[1], 0.05f);
    // Released, she goes to the hero: the order stays -1 and she ends nearer
    // to him than the lever is.
    for (size_t f = released; f < run.size(); ++f) EXPECT_EQ(run[f].order, -1) << "frame " << f;
    const auto fromHero = [](const MATH_tdst_Vector& p) {
        return std::hypot(p.x - demo::kHeroStart[0], p.y - demo::kHeroStart[1]);
    };
    EXPECT_LT(fromHero(run.back().at),
              std::hypot(demo::kCompanionLeverAt[0] - demo::kHeroStart[0], demo::kCompanionLeverAt[1] - demo::kHeroStart[1]) -
                  1.0f);
}
}  // namespace
