/*
 * Finds out how many time-stamp ticks make a second and supplies the readings that stopwatches add
 * up. Both the calibration, done when a Clock is constructed, and the later readings go through
 * the source pointer s_pSource. A replacement source therefore changes the rates only if it is set
 * before the first GetInstance, while Now follows it at once.
 */
#include "base/core/Clock.h"

#include "base/core/Singleton.h"
#include "platform/os/OSthread.h"
#include "platform/os/OStime.h"

#include <atomic>

namespace ixo
{
namespace
{
const ClockSource kSystemSource = {&OS_ReadTimeStampCounter, &OS_QueryPerformanceCounter,
                                   &OS_QueryPerformanceFrequency};
std::atomic<const ClockSource*> s_pSource{&kSystemSource};
}  // namespace

const ClockSource& GetSystemClockSource()
{
    return kSystemSource;
}

ClockRates ClockRatesFromTenthOfSecond(uint64_t ticks)
{
    ClockRates rates;
    // Adding half of 100,000 before the division rounds to the nearest step: 299,998,765 ticks
    // give 2,999,987,650 a second, which becomes 3,000,000,000.
    rates.ticksPerSecond = (ticks * 10 + 50000) / 100000 * 100000;
    rates.ticksPerMillisecond = rates.ticksPerSecond / 1000;
    rates.ticksPerMicrosecond = rates.ticksPerSecond / 1000000;
    return rates;
}

ClockRates CalibrateClock(const ClockSource& source)
{
    uint64_t interval = source.PerformanceFrequency() / 10;
    uint32_t savedClass = OS_GetPriorityClass();
    int savedPriority = OS_GetThreadPriority();
    OS_SetPriorityClass(OS_PRIORITY_CLASS_HIGH);
    OS_SetThreadPriority(OS_THREAD_PRIORITY_TIME_CRITICAL);

    uint64_t firstTicks = source.ReadTicks();
    uint64_t begin = source.ReadPerformanceCounter();
    while (source.ReadPerformanceCounter() - begin < interval)
    {
    }
    uint64_t lastTicks = source.ReadTicks();

    OS_SetPriorityClass(savedClass);
    OS_SetThreadPriority(savedPriority);
    return ClockRatesFromTenthOfSecond(lastTicks - firstTicks);
}

Clock::Clock() : m_Rates(CalibrateClock(*s_pSource.load())) {}

Clock* Clock::GetInstance()
{
    return Singleton<Clock>::GetInstance();
}

uint64_t Clock::Now()
{
    return s_pSource.load()->ReadTicks();
}

void Clock::SetSource(const ClockSource* source)
{
    s_pSource.store(source ? source : &kSystemSource);
}

uint64_t Stopwatch::GetElapsed() const
{
    Clock::GetInstance();
    return m_bRunning ? m_ulAccumulated + (Clock::Now() - m_ulStart) : m_ulAccumulated;
}

void Stopwatch::Start()
{
    // The first call calibrates by busy-waiting a tenth of a second; doing that before the start
    // is read keeps the wait out of the measured time.
    Clock::GetInstance();
    m_ulStart = Clock::Now();
    m_bRunning = true;
}

void Stopwatch::Restart()
{
    m_ulAccumulated = 0;
    Start();
}

void Stopwatch::Stop()
{
    // Without this return a second Stop would add the span since the old start again.
    if (!m_bRunning) return;
    m_ulAccumulated += Clock::Now() - m_ulStart;
    m_bRunning = false;
}

}  // namespace ixo
