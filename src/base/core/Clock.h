#pragma once
// Time in ticks of the processor's time-stamp counter. The clock calibrates
// once how many ticks make a second, a millisecond and a microsecond; a
// stopwatch accumulates ticks between starts and stops.

#include <cstdint>

namespace ixo
{

/// The counters calibration reads; tests inject their own.
struct ClockSource
{
    uint64_t (*ReadTicks)();
    uint64_t (*ReadPerformanceCounter)();
    uint64_t (*PerformanceFrequency)();
};

/// The platform's counters.
const ClockSource& GetSystemClockSource();

struct ClockRates
{
    uint64_t ticksPerSecond;       // rounded to the nearest multiple of 100,000
    uint64_t ticksPerMillisecond;  // ticksPerSecond / 1000
    uint64_t ticksPerMicrosecond;  // ticksPerSecond / 1,000,000
};

/// Ticks per second from ticks counted over one tenth of a second.
ClockRates ClockRatesFromTenthOfSecond(uint64_t ticks);

/// Measures the tick rate over 100 ms of the performance counter, at raised
/// priority (restored afterwards).
ClockRates CalibrateClock(const ClockSource& source);

class Clock
{
public:
    static constexpr const char* kClassName = "ixo::Clock";
    Clock();
    static Clock* GetInstance();

    uint64_t GetTicksPerSecond() const { return m_Rates.ticksPerSecond; }
    uint64_t GetTicksPerMillisecond() const { return m_Rates.ticksPerMillisecond; }
    uint64_t GetTicksPerMicrosecond() const { return m_Rates.ticksPerMicrosecond; }

    /// The tick counter every stopwatch reads.
    static uint64_t Now();
    /// Replaces the tick counter and the calibration source (tests); null
    /// restores the system's. Takes effect for a clock created afterwards and
    /// for every later Now().
    static void SetSource(const ClockSource* source);

private:
    ClockRates m_Rates;
};

class Stopwatch
{
public:
    /// Ticks: accumulated while stopped; accumulated plus the running span while running.
    uint64_t GetElapsed() const;
    /// start = now, running; accumulated time is kept.
    void Start();
    /// Discards accumulated time, then starts.
    void Restart();
    /// Adds the running span to the accumulated time and stops.
    void Stop();
    bool IsRunning() const { return m_bRunning; }

    uint64_t m_ulStart = 0;
    uint64_t m_ulAccumulated = 0;
    bool m_bRunning = false;
};

}  // namespace ixo
