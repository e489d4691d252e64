// The companion as the demo builder writes her, loaded with the demo world
// and run by the engine's world call at 60 frames a second: she runs to the
// hero from her start, and no frame moves her further than her fastest run
// does, the frames where her run's stride starts again included.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "demo/DemoCompanion.h"
#include "engine/ENGine/ENGmain.h"
#include "engine/OBJects/OBJgameobject.h"
#include "pc/TIMframe.h"
#include "scripts/support/DemoScriptWorld.h"

namespace
{
// Her run: a stride of 1.33 m in 4 frames of her track, played at 15 to 20
// frames a second, so at most 1.33 x 20 / 4 m a second.
constexpr float kFastestStep = 20.0f / 15.0f * 20.0f / 4.0f / 60.0f;

TEST(ScriptDemoCompanion, NoFrameMovesHerFurtherThanHerFastestRun)
{
    scrdemotest::DemoScriptWorld demo;
    ASSERT_NO_FATAL_FAILURE(demo.Load());
    OBJ_tdst_GameObject* her = demo.Object(demo::kCompanionKey);
    ASSERT_NE(her, nullptr);
    // The events the engine's frame sends every object once a list is loaded
    // (her initialisation and registration), the one-shot mark then cleared
    // as the frame clears it.
    ASSERT_EQ(ENG_gb_PostLoad, 1) << "the list's load asks for the post-load events";
    ENG_NotifyWorldsLoaded();
    ENG_gb_PostLoad = 0;
    std::vector<MATH_tdst_Vector> at{her->pst_Matrices->T};
    for (int frame = 0; frame < 90; ++frame)
    {
        TIM_gf_FrameTime = 1.0f / 60.0f;
        TIM_gf_Time += TIM_gf_FrameTime;
        ENG_WorldCall(demo.World());
        at.push_back(her->pst_Matrices->T);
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
}  // namespace
