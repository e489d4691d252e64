#pragma once
// Local time and the two counters of the engine.

#include <cstdint>
#include <ctime>

/// The calendar time now in seconds since the epoch. KOO_FIXED_TIME=s fixes
/// it at s (repeatable runs: the sound engine seeds the shared random
/// sequence with it).
time_t OS_GetTime();
/// The local calendar time now.
void OS_GetLocalTime(struct tm* out);
/// Monotonic counter and its frequency in counts per second.
uint64_t OS_QueryPerformanceCounter();
uint64_t OS_QueryPerformanceFrequency();
/// The processor's time-stamp counter (a monotonic fallback where none exists).
uint64_t OS_ReadTimeStampCounter();
/// Milliseconds since an arbitrary start (for coarse timeouts).
uint32_t OS_GetTickCount();
