// The allocation-failure switch: the next MallocOrThrow fails as an
// exhausted heap does, without a block; the calls after it are served.

#include "base/core/Exception.h"
#include "base/memory/AllocationFailure.h"
#include "base/memory/Allocator.h"
#include "base/memory/PoolAllocator.h"

#include <gtest/gtest.h>

TEST(MemoryFailureSwitch, TheNextMallocOrThrowFailsOnceWithoutABlock)
{
    ixo::PoolAllocator pool;
    MEM_FailNextAllocation();
    try
    {
        pool.MallocOrThrow(40);
        FAIL() << "no exception";
    }
    catch (const ixo::MemoryException& e)
    {
        EXPECT_STREQ(e.GetText(), "There is not enough memory!");
    }
    EXPECT_EQ(pool.GetLiveCount(), 0u) << "the refused call took no block";
    void* a = pool.MallocOrThrow(40);
    void* b = pool.MallocOrThrow(40);
    EXPECT_NE(nullptr, a);
    EXPECT_NE(nullptr, b);
    EXPECT_EQ(pool.GetLiveCount(), 2u) << "one failure only";
    pool.Free(a);
    pool.Free(b);
}
