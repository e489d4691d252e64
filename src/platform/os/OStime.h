#pragma once
// Local time and the two counters of the engine.

#include <cstdint>
#include <ctime>

/// The local calendar time now.
void OS_GetLocalTime(struct tm* out);
/// Monotonic counter and its frequency in counts per second.
uint64_t OS_QueryPerformanceCounter();
uint64_t OS_QueryPerformanceFrequency();
/// The processor's time-stamp counter (a monotonic fallback where none exists).
uint64_t OS_ReadTimeStampCounter();
/// Milliseconds since an arbitrary start (for coarse timeouts).
uint32_t OS_GetTickCount();
