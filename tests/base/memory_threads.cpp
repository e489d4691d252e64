// Eight threads allocating, resizing and freeing random sizes through the
// shared allocators; every block's bytes must survive and the live counts
// must come back.

#include "base/memory/Allocator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace
{

// Byte i of a live block holds tag + i modulo 256, so bytes overwritten through another block or
// lost in a move show up as a mismatch.
struct Block
{
    uint8_t* p;
    uint32_t size;
    uint8_t tag;
};

// One xorshift step, which updates the caller's state in place. The state must not be zero, as
// zero would yield zero forever.
uint32_t NextRandom(uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// The first draw picks the band and the second the size: 80 in 100 give 1 to 256 bytes, 17 give
// 257 to 4256 and 3 give 4096 to 64095.
uint32_t RandomSize(uint32_t& state)
{
    uint32_t roll = NextRandom(state) % 100;
    if (roll < 80) return 1 + NextRandom(state) % 256;
    if (roll < 97) return 257 + NextRandom(state) % 4000;
    return 4096 + NextRandom(state) % 60000;
}

// Answers the number of corrupted blocks seen.
int Worker(uint32_t seed, ixo::Allocator* allocator)
{
    uint32_t state = seed * 2654435761u + 1;
    std::vector<Block> live;
    int corrupted = 0;
    auto check = [&](const Block& b) {
        for (uint32_t i = 0; i < b.size; ++i)
            if (b.p[i] != uint8_t(b.tag + i)) return ++corrupted, void();
    };
    auto fill = [](Block& b) {
        for (uint32_t i = 0; i < b.size; ++i) b.p[i] = uint8_t(b.tag + i);
    };
    for (int step = 0; step < 6000; ++step)
    {
        uint32_t action = NextRandom(state) % 10;
        // Half of the draws allocate, a fifth resize and the rest free. An empty list always
        // allocates, so the modulo by live.size() below never divides by zero; at 300 blocks the
        // allocating draws become resizes.
        if (live.size() < 300 && (action < 5 || live.empty()))
        {
            uint32_t size = RandomSize(state);
            Block c{(uint8_t*)allocator->MallocOrThrow(size), size, uint8_t(NextRandom(state))};
            fill(c);
            live.push_back(c);
        }
        else if (action < 7)
        {
            Block& b = live[NextRandom(state) % live.size()];
            check(b);
            uint32_t size = RandomSize(state);
            b.p = (uint8_t*)allocator->ReallocOrThrow(b.p, size);
            // Only the bytes common to both sizes must survive: growing from 100 to 300 bytes, the
            // first 100 are compared. The block is then refilled to its new size with the same
            // tag.
            uint32_t kept = b.size < size ? b.size : size;
            for (uint32_t i = 0; i < kept; ++i)
                if (b.p[i] != uint8_t(b.tag + i))
                {
                    ++corrupted;
                    break;
                }
            b.size = size;
            fill(b);
        }
        else
        {
            size_t i = NextRandom(state) % live.size();
            check(live[i]);
            MEM_Free(live[i].p);
            // The order of the list carries no meaning, so the last entry fills the gap.
            live[i] = live.back();
            live.pop_back();
        }
    }
    for (Block& b : live)
    {
        check(b);
        MEM_Free(b.p);
    }
    return corrupted;
}

TEST(MemoryThreads, SharedAllocatorsKeepEveryBlockIntact)
{
    ixo::Allocator* hybrid = MEM_GetDefaultAllocator();
    ixo::Allocator* pool = MEM_GetAllocator(MEM_ALLOCATOR_POOL);
    ixo::Allocator* packed = MEM_GetAllocator(MEM_ALLOCATOR_PACKED);
    // The allocators are shared by the whole program and may already hold blocks, so the end is
    // compared with these counts and not with zero.
    uint32_t poolLive = pool->GetLiveCount(), packedLive = packed->GetLiveCount();
    std::atomic<int> corrupted{0};
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            // Half the threads go through the hybrid allocator, the others
            // straight to the packed one; all free through the owner lookup.
            ixo::Allocator* mine = (t % 2 == 0) ? hybrid : packed;
            corrupted += Worker(t + 1, mine);
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(corrupted.load(), 0);
    EXPECT_EQ(pool->GetLiveCount(), poolLive);
    EXPECT_EQ(packed->GetLiveCount(), packedLive);
}

}  // namespace
