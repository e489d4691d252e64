/*
 * Reads the calendar time, which the environment can freeze, and derives the performance and tick
 * counters from the monotonic clock, so setting the wall clock does not disturb them.
 */
#include "platform/os/OStime.h"

#include <cstdlib>

#include <time.h>
#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

time_t OS_GetTime()
{
    // Looked up once, at the first call; an empty value counts as not set.
    static const char* const s_Fixed = std::getenv("KOO_FIXED_TIME");
    if (s_Fixed && *s_Fixed) return time_t(std::strtoll(s_Fixed, nullptr, 10));
    return ::time(nullptr);
}

void OS_GetLocalTime(struct tm* out)
{
    time_t now = OS_GetTime();
    ::localtime_r(&now, out);
}

uint64_t OS_QueryPerformanceCounter()
{
    timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

uint64_t OS_QueryPerformanceFrequency()
{
    return 1000000000ull;
}

uint64_t OS_ReadTimeStampCounter()
{
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    return OS_QueryPerformanceCounter();
#endif
}

uint32_t OS_GetTickCount()
{
    // Wraps to 0 after about 49.7 days, so compare ticks by their difference.
    return static_cast<uint32_t>(OS_QueryPerformanceCounter() / 1000000ull);
}
