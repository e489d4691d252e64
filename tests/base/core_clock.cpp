#include "base/core/Clock.h"

#include <gtest/gtest.h>

namespace
{
// A counter the test moves by hand, and a performance counter that advances
// one count per read so calibration ends without real time passing.
uint64_t s_Ticks = 0;
uint64_t s_Perf = 0;
uint64_t Ticks() { return s_Ticks; }
uint64_t Perf() { return ++s_Perf; }
uint64_t Frequency() { return 1000; }
const ixo::ClockSource kManual = {&Ticks, &Perf, &Frequency};

// Ticks that jump by a fixed amount between the two reads of a calibration.
uint64_t s_TickReads = 0;
uint64_t CalibrationTicks() { return s_TickReads++ == 0 ? 1000 : 1000 + 239456789; }
const ixo::ClockSource kCalibration = {&CalibrationTicks, &Perf, &Frequency};
}  // namespace

TEST(Clock, CalibrationRoundsToTheNearest100000)
{
    const struct
    {
        uint64_t tenth;
        uint64_t perSecond, perMilli, perMicro;
    } cases[] = {
        {239456789, 2394600000, 2394600, 2394},
        {239454999, 2394500000, 2394500, 2394},  // 2,394,549,990 rounds down
        {5000, 100000, 100, 0},                  // 50,000 rounds up
        {4999, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        ixo::ClockRates r = ixo::ClockRatesFromTenthOfSecond(c.tenth);
        EXPECT_EQ(r.ticksPerSecond, c.perSecond) << c.tenth;
        EXPECT_EQ(r.ticksPerMillisecond, c.perMilli) << c.tenth;
        EXPECT_EQ(r.ticksPerMicrosecond, c.perMicro) << c.tenth;
    }
}

TEST(Clock, CalibrationMeasuresATenthOfASecondOfThePerformanceCounter)
{
    s_TickReads = 0;
    s_Perf = 0;
    ixo::ClockRates r = ixo::CalibrateClock(kCalibration);
    EXPECT_EQ(r.ticksPerSecond, 2394600000u);
    EXPECT_EQ(r.ticksPerMillisecond, 2394600u);
    EXPECT_EQ(r.ticksPerMicrosecond, 2394u);
    EXPECT_EQ(s_TickReads, 2u);
    EXPECT_GE(s_Perf, 101u);  // spun until 100 counts (frequency / 10) had passed
}

TEST(Stopwatch, StartRestartAndElapsed)
{
    ixo::Clock::SetSource(&kManual);
    ixo::Stopwatch watch;
    EXPECT_EQ(watch.GetElapsed(), 0u);  // never started

    s_Ticks = 100;
    watch.Start();
    s_Ticks = 150;
    EXPECT_EQ(watch.GetElapsed(), 50u);
    watch.Stop();
    s_Ticks = 190;
    EXPECT_EQ(watch.GetElapsed(), 50u);  // stopped: no growth

    s_Ticks = 200;
    watch.Start();  // keeps what was accumulated
    s_Ticks = 230;
    EXPECT_EQ(watch.GetElapsed(), 80u);

    s_Ticks = 300;
    watch.Restart();  // discards it
    s_Ticks = 310;
    EXPECT_EQ(watch.GetElapsed(), 10u);
    ixo::Clock::SetSource(nullptr);
}
