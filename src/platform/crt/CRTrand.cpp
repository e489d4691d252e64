#include "platform/crt/CRTrand.h"

#include <atomic>

namespace
{
// One generator for the whole process, shared by every thread (the engine's
// random sequences assume a single state); relaxed atomics keep concurrent
// draws free of data races.
std::atomic<unsigned int> s_ulState{1};
}  // namespace

void CRT_srand(unsigned int seed)
{
    s_ulState.store(seed, std::memory_order_relaxed);
}

int CRT_rand()
{
    unsigned int next = s_ulState.load(std::memory_order_relaxed) * 214013u + 2531011u;
    s_ulState.store(next, std::memory_order_relaxed);
    return static_cast<int>((next >> 16) & 0x7FFF);
}
