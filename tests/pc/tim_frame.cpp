// The frame timer on an injected tick counter.

#include <gtest/gtest.h>

#include <vector>

#include "ai/functions/AIFtime.h"
#include "base/core/Clock.h"
#include "pc/TIMframe.h"

namespace
{

uint64_t g_Ticks = 0;
uint64_t g_Performance = 0;

// The rate works out at 1000 ticks per microsecond: 100 counts at 1000 per second are 0.1 s, in
// which 100,000,000 ticks pass.
const ixo::ClockSource kFakeSource = {
    [] { return g_Ticks; },
    [] {
        // Each read of the performance counter moves it a tenth of a second
        // and the tick counter by 100,000,000, so calibration ends at once.
        g_Ticks += 100000000;
        return g_Performance += 100;
    },
    [] { return uint64_t(1000); },
};

class FrameTimerTest : public testing::Test
{
protected:
    // The clock rate is read before TIM_Init, because calibration moves g_Ticks and must not count
    // as frame time. A negative sync time means frames follow the clock.
    void SetUp() override
    {
        ixo::Clock::SetSource(&kFakeSource);
        m_PerUs = ixo::Clock::GetInstance()->GetTicksPerMicrosecond();
        AI_gf_TimeScale = 1.0f;
        AI_gi_PauseCount = 0;
        TIM_gf_SyncTime = -1.0f;
        TIM_gf_LastSyncTime = 0.0f;
        TIM_gb_KeepFrameTime = 0;
        TIM_gull_FixedFrameUs = 0;
        TIM_Init();
    }
    void TearDown() override
    {
        TIM_gull_FixedFrameUs = 0;
        ixo::Clock::SetSource(nullptr);
    }

    // Lets us real microseconds pass, then updates.
    void Frame(int64_t us)
    {
        g_Ticks += uint64_t(us) * m_PerUs;
        TIM_Update();
    }

    uint64_t m_PerUs = 1;
};

TEST_F(FrameTimerTest, RealFramesAreQuantisedClampedAndCarryTheirRemainder)
{
    struct Case
    {
        const char* name;
        std::vector<int64_t> realUs;
        std::vector<uint64_t> frameUs;
        int64_t remainderUs;
    };
    // Each real time is rounded to whole milliseconds and the error added to the remainder; only a
    // remainder of 1000 or more is paid back. With 1.4 ms it goes 400, 800, 1200, so the third
    // frame gets 2 ms and 200 stays; then 600, then 1000, which the fifth frame uses up. The 1 ms
    // minimum is not charged, so the 0.4 ms frames end with 1200 - 1000 = 200.
    const Case cases[] = {
        {"0.4 ms frames take the 1 ms minimum", {400, 400, 400}, {1000, 1000, 1000}, 200},
        {"1.4 ms frames give 1, 1, 2 ms", {1400, 1400, 1400, 1400, 1400}, {1000, 1000, 2000, 1000, 2000}, 0},
        {"1.6 ms frames give 2 ms; the remainder only goes negative", {1600, 1600, 1600}, {2000, 2000, 2000}, -1200},
        {"a 3 s stall gives one 100 ms frame, the rest is lost", {3000000, 1000}, {100000, 1000}, 0},
        {"a frame of exactly 100 ms", {100000}, {100000}, 0},
        {"halves round up", {1500, 2499}, {2000, 2000}, -1},
    };
    for (const Case& c : cases)
    {
        SetUp();
        std::vector<uint64_t> got;
        for (int64_t us : c.realUs)
        {
            Frame(us);
            got.push_back(TIM_gull_FrameTimeUs);
        }
        EXPECT_EQ(c.frameUs, got) << c.name;
        EXPECT_EQ(c.remainderUs, TIM_gll_RemainderUs) << c.name;
    }
}

TEST_F(FrameTimerTest, SecondsFollowMicrosecondsAndGameTimeIsTheSum)
{
    Frame(3000000);
    EXPECT_FLOAT_EQ(0.1f, TIM_gf_FrameTime);
    Frame(10000);
    EXPECT_FLOAT_EQ(0.01f, TIM_gf_FrameTime);
    // 100000 + 10000: game time adds up the clamped frames, not the 3.01 s that passed.
    EXPECT_EQ(110000u, TIM_gull_TimeUs);
    EXPECT_FLOAT_EQ(0.11f, TIM_gf_Time);
}

TEST_F(FrameTimerTest, TimeScaleScalesFrameAndGameTime)
{
    AI_gf_TimeScale = 0.5f;
    Frame(10000);
    EXPECT_EQ(5000u, TIM_gull_FrameTimeUs);
    EXPECT_FLOAT_EQ(0.005f, TIM_gf_FrameTime);
    EXPECT_EQ(5000u, TIM_gull_TimeUs);
}

TEST_F(FrameTimerTest, KeepFlagRepeatsThePreviousFrameOnce)
{
    Frame(7000);
    TIM_gb_KeepFrameTime = 1;
    Frame(90000);
    EXPECT_EQ(7000u, TIM_gull_FrameTimeUs);
    EXPECT_EQ(0, TIM_gb_KeepFrameTime);
    // Gives 4 ms, not 94: the kept frame still used up its own real time.
    Frame(4000);
    EXPECT_EQ(4000u, TIM_gull_FrameTimeUs);
}

TEST_F(FrameTimerTest, FixedFramesLastTheirTimeInGameAndRealTimeHoweverLongTheMachineTook)
{
    TIM_gull_FixedFrameUs = 16667;
    for (const int64_t took : {1000, 700000, 16667})
    {
        Frame(took);
        EXPECT_EQ(16667u, TIM_gull_FrameTimeUs) << took;
    }
    // Three frames make 50001, although 717667 microseconds passed.
    EXPECT_EQ(3u * 16667u, TIM_gull_TimeUs);
    EXPECT_EQ(3u * 16667u, TIM_gull_RealTimeUs) << "a held menu arrow repeats by frames, not by the machine's speed";
    EXPECT_EQ(2u * 16667u, TIM_gull_PrevRealTimeUs);
}

TEST_F(FrameTimerTest, SynchronisedFramesFollowTheSoundAcrossAStall)
{
    TIM_gf_SyncTime = 0.5f;
    Frame(3000000);
    // The frame is the advance of the sync time, 0.5 s from 0, whatever the clock says; the value
    // in seconds keeps its 0.1 s limit.
    EXPECT_EQ(500000u, TIM_gull_FrameTimeUs) << "no microsecond clamp while synchronised";
    EXPECT_FLOAT_EQ(0.1f, TIM_gf_FrameTime);
    TIM_gf_SyncTime = 0.52f;
    Frame(1000);
    EXPECT_NEAR(20000.0, double(TIM_gull_FrameTimeUs), 2.0);
    TIM_gf_SyncTime = 0.51f;  // backwards: the minimum step
    Frame(1000);
    EXPECT_EQ(1000u, TIM_gull_FrameTimeUs);
}

TEST_F(FrameTimerTest, PlayTimeCountsGameTimeAndStopsWhileTheAITimeIsPaused)
{
    TIM_SetPlayTimeSeconds(42);
    EXPECT_EQ(42u, TIM_GetPlayTimeSeconds());
    // 30 frames of 100 ms, the longest a clock-driven frame may be, add 3 s to 42.
    for (int i = 0; i < 30; ++i) Frame(100000);
    EXPECT_EQ(45u, TIM_GetPlayTimeSeconds());
    AI_gi_PauseCount = 1;
    // Play time counts only up to this moment while the pause count is 1, so the next 3 s do not
    // show.
    AI_gull_PauseTimeUs = TIM_gull_TimeUs;
    for (int i = 0; i < 30; ++i) Frame(100000);
    EXPECT_EQ(45u, TIM_GetPlayTimeSeconds());
    AI_gi_PauseCount = 0;
    TIM_ResetPlayTime();
    EXPECT_EQ(0u, TIM_GetPlayTimeSeconds());
}

}  // namespace
