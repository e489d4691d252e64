// The ribbon mover's own AI as the demo builder writes it: loaded with the
// demo world and run by the AI pass frame after frame, it keeps the mover on
// a circle of radius 2.5 around the start its factory record holds.

#include <gtest/gtest.h>

#include <cmath>

#include "ai/AIfactory.h"
#include "ai/AIpass.h"
#include "ai/AIstack.h"
#include "engine/OBJects/OBJgameobject.h"
#include "pc/TIMframe.h"
#include "scripts/demo/SCRdemoEffects.h"
#include "scripts/demo/SCRdemoMover.h"
#include "scripts/support/DemoScriptWorld.h"

namespace
{
/// Uneven frame times, zero included, used in turn.
constexpr float kFrameTimes[] = {1.0f / 30.0f, 1.0f / 30.0f, 1.0f / 60.0f, 0.05f, 0.0f, 0.1f, 0.25f, 1.0f / 30.0f};
constexpr int kPasses = 120;

MATH_tdst_Vector PositionOf(const OBJ_tdst_GameObject* o)
{
    return o->pst_Matrices[0].T;
}

MATH_tdst_Vector KeptStart()
{
    AI_tdst_FactoryData* record = nullptr;
    AI_Factory_LoadKey(scrdemo::kRibbonMoverKey, &record);
    MATH_tdst_Vector start{NAN, NAN, NAN};
    if (record) AI_Factory_GetPosition(record, &start);
    return start;
}

/// Runs the AI pass kPasses times and checks the mover after each against
/// (2.5 cos a + cx, 2.5 sin a + cy, cz), a growing by the frame time x 1.2;
/// a reset's restore of the factory records halfway changes nothing.
void ExpectCircle(WOR_tdst_World* world, OBJ_tdst_GameObject* mover, const MATH_tdst_Vector& centre)
{
    float a = 0.0f;
    for (int n = 0; n < kPasses; ++n)
    {
        const float dt = kFrameTimes[n % std::size(kFrameTimes)];
        TIM_gf_FrameTime = dt;
        AI_RunWorld(world);
        a += dt * 1.2f;
        const MATH_tdst_Vector at = PositionOf(mover);
        EXPECT_NEAR(at.x, 2.5f * std::cos(a) + centre.x, 1e-5f) << "pass " << n;
        EXPECT_NEAR(at.y, 2.5f * std::sin(a) + centre.y, 1e-5f) << "pass " << n;
        EXPECT_NEAR(at.z, centre.z, 1e-5f) << "pass " << n;
        if (n == kPasses / 2) AI_Factory_RestoreAll();
    }
}

TEST(ScriptDemoMover, ItsOwnAIMovesItOnTheCircleAroundItsDataPosition)
{
    scrdemotest::DemoScriptWorld demo;
    ASSERT_NO_FATAL_FAILURE(demo.Load());
    OBJ_tdst_GameObject* mover = demo.Object(scrdemo::kRibbonMoverKey);
    ASSERT_NE(mover, nullptr);
    ASSERT_NE(AI_InstanceOfObject(mover), nullptr) << "the mover has an instance of its own";
    const MATH_tdst_Vector start = PositionOf(mover);
    EXPECT_EQ(start.x, -2.5f);
    EXPECT_EQ(start.y, -1.0f);
    EXPECT_EQ(start.z, 1.2f);
    EXPECT_TRUE(std::isnan(KeptStart().x)) << "no record before the first pass";
    ExpectCircle(demo.World(), mover, {-2.5f, -1.0f, 1.2f});
    const MATH_tdst_Vector kept = KeptStart();
    EXPECT_EQ(kept.x, start.x);
    EXPECT_EQ(kept.y, start.y);
    EXPECT_EQ(kept.z, start.z);
}

TEST(ScriptDemoMover, AStartAlreadyKeptIsTheCircleCentre)
{
    scrdemotest::DemoScriptWorld demo;
    ASSERT_NO_FATAL_FAILURE(demo.Load());
    OBJ_tdst_GameObject* mover = demo.Object(scrdemo::kRibbonMoverKey);
    ASSERT_NE(mover, nullptr);
    // A record from an earlier visit (a loaded game's, backed up).
    AI_tdst_FactoryData* record = nullptr;
    AI_Factory_InitKey(scrdemo::kRibbonMoverKey, &record);
    ASSERT_NE(record, nullptr);
    const MATH_tdst_Vector earlier{1.0f, 2.0f, 0.5f};
    AI_Factory_SetPosition(record, &earlier);
    AI_Factory_Backup(record);
    ExpectCircle(demo.World(), mover, earlier);
}
}  // namespace
