// The pool's per-thread caches seen from several threads: blocks freed on
// one thread and allocated on another, counts exact while other threads hold
// full caches, caches put back when their thread exits, and caches dropped
// by FreeAll or by the pool's destruction while their thread still lives.

#include "MemoryTestSupport.h"

#include "base/memory/Allocator.h"
#include "base/memory/PackedAllocator.h"
#include "base/memory/PageManager.h"
#include "base/memory/PoolAllocator.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace ixo;

namespace
{

// A one-shot signal between two threads (no timing involved).
class Signal
{
public:
    void Raise()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_bRaised = true;
        m_Condition.notify_all();
    }
    void Wait()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Condition.wait(lock, [&] { return m_bRaised; });
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Condition;
    bool m_bRaised = false;
};

void Fill(uint8_t* block, uint32_t size, uint8_t tag)
{
    for (uint32_t i = 0; i < size; ++i) block[i] = uint8_t(tag + i);
}

bool Intact(const uint8_t* block, uint32_t size, uint8_t tag)
{
    for (uint32_t i = 0; i < size; ++i)
        if (block[i] != uint8_t(tag + i)) return false;
    return true;
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Two threads pass blocks both ways: each frees what the other allocated, so
// every block leaves through a cache other than the one it came from.
TEST(MemoryThreadCaches, BlocksFreedOnOneThreadAreAllocatedOnAnother)
{
    PoolAllocator pool;
    ASSERT_TRUE(pool.HasThreadCaches());
    constexpr int kRounds = 40;
    constexpr uint32_t kBlocks = 300;  // more than a cache holds per class
    struct Batch
    {
        std::vector<uint8_t*> blocks;
        std::vector<uint32_t> sizes;
    };
    std::mutex mutex;
    std::condition_variable changed;
    Batch mailbox[2];
    bool full[2] = {false, false};
    int bad[2] = {0, 0};
    auto worker = [&](int me) {
        uint32_t state = 12345u + uint32_t(me);
        for (int round = 0; round < kRounds; ++round)
        {
            Batch mine;
            for (uint32_t i = 0; i < kBlocks; ++i)
            {
                state = state * 1103515245u + 12345u;
                uint32_t size = 1 + (state >> 16) % 256;
                uint8_t* p = static_cast<uint8_t*>(pool.Malloc(size));
                Fill(p, size, uint8_t(size + me));
                mine.blocks.push_back(p);
                mine.sizes.push_back(size);
            }
            Batch theirs;
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] { return !full[me]; });
                mailbox[me] = std::move(mine);
                full[me] = true;
                changed.notify_all();
                changed.wait(lock, [&] { return full[1 - me]; });
                theirs = std::move(mailbox[1 - me]);
                full[1 - me] = false;
                changed.notify_all();
            }
            for (size_t i = 0; i < theirs.blocks.size(); ++i)
            {
                if (!Intact(theirs.blocks[i], theirs.sizes[i], uint8_t(theirs.sizes[i] + 1 - me))) ++bad[me];
                pool.Free(theirs.blocks[i]);
            }
        }
    };
    std::thread a(worker, 0), b(worker, 1);
    a.join();
    b.join();
    EXPECT_EQ(bad[0] + bad[1], 0) << "blocks corrupted in passing";
    EXPECT_EQ(pool.GetLiveCount(), 0u);
    mem::UsageCounters totals = pool.GetCounters(PoolAllocator::kClassCount);
    EXPECT_EQ(totals.allocations.current, 0u);
    EXPECT_EQ(totals.used.current, 0u);
    EXPECT_EQ(totals.pages.current, 0u) << "exited threads' caches went back and their pages emptied";
    EXPECT_GE(totals.allocations.peak, kBlocks);
}

// A thread holding full caches parks; the counts seen from another thread are
// exact meanwhile, and once it exits its cached blocks are back in the pages.
TEST(MemoryThreadCaches, CountsAreExactWhileAnotherThreadHoldsFullCachesAndItsExitPutsThemBack)
{
    PoolAllocator pool;
    ASSERT_TRUE(pool.HasThreadCaches());
    constexpr uint32_t kAllocated = 500;  // 64-byte class: 63 to a page, so 8 pages
    constexpr uint32_t kKept = 37;
    Signal parked, resume;
    std::vector<uint8_t*> kept;
    std::thread worker([&] {
        std::vector<uint8_t*> blocks;
        for (uint32_t i = 0; i < kAllocated; ++i) blocks.push_back(static_cast<uint8_t*>(pool.Malloc(64)));
        for (uint32_t i = kKept; i < kAllocated; ++i) pool.Free(blocks[i]);  // fills the cache and overflows it
        kept.assign(blocks.begin(), blocks.begin() + kKept);
        parked.Raise();
        resume.Wait();
    });
    parked.Wait();
    EXPECT_EQ(pool.GetLiveCount(), kKept);
    mem::UsageCounters sixtyFour = pool.GetCounters(3);
    EXPECT_EQ(sixtyFour.allocations.current, kKept);
    EXPECT_EQ(sixtyFour.used.current, kKept * 64);
    EXPECT_EQ(sixtyFour.allocations.peak, kAllocated) << "one thread's peak folds in exactly";
    resume.Raise();
    worker.join();

    // The worker's cache went back at exit: the pages hold only the kept
    // blocks (in the first page: 37 blocks), and the dump lists exactly them.
    sixtyFour = pool.GetCounters(3);
    EXPECT_EQ(sixtyFour.pages.current, 1u);
    kootest::StringStream live;
    pool.DumpStatistics(2, nullptr, nullptr, &live.stream, nullptr);
    EXPECT_EQ(Count(live.Text(), "\t            64\r\n"), kKept) << live.Text();
    EXPECT_EQ(Count(live.Text(), "Number of allocations: 37\t"), 1u) << live.Text();

    // Freed here, on another thread than the one that allocated them.
    for (uint8_t* p : kept) pool.Free(p);
    EXPECT_EQ(pool.GetLiveCount(), 0u);
    EXPECT_EQ(pool.GetCounters(16).pages.current, 0u);
}

// FreeAll gives the pages back while a thread's cache and the shared store still
// hold blocks of them; that thread's next calls must not hand them out.
TEST(MemoryThreadCaches, FreeAllDropsTheCachesOfOtherThreads)
{
    PoolAllocator pool;
    ASSERT_TRUE(pool.HasThreadCaches());
    PageManager* pages = PageManager::GetInstance();
    Signal parked, resume;
    std::vector<uint8_t*> before, after;
    std::thread worker([&] {
        // More than a cache holds: some of them sit in the shared store.
        for (uint32_t i = 0; i < 3 * PoolAllocator::kThreadCacheBlocks; ++i)
            before.push_back(static_cast<uint8_t*>(pool.Malloc(32)));
        for (uint8_t* p : before) pool.Free(p);
        parked.Raise();
        resume.Wait();
        for (int i = 0; i < 20; ++i) after.push_back(static_cast<uint8_t*>(pool.Malloc(32)));
        for (uint8_t* p : after) std::fill(p, p + 32, uint8_t(0x5A));
    });
    parked.Wait();
    pool.FreeAll();
    for (uint8_t* p : before) ASSERT_EQ(pages->GetOwner(p), nullptr) << "FreeAll gave every page back";
    resume.Raise();
    worker.join();
    for (uint8_t* p : after) EXPECT_EQ(pages->GetOwner(p), &pool) << "a stale cached block was handed out";
    EXPECT_EQ(pool.GetLiveCount(), 20u);
    EXPECT_EQ(std::set<uint8_t*>(after.begin(), after.end()).size(), 20u);
    for (uint8_t* p : after) pool.Free(p);
    EXPECT_EQ(pool.GetLiveCount(), 0u);
    EXPECT_EQ(pool.GetCounters(PoolAllocator::kClassCount).pages.current, 0u);
}

// A pool destroyed while another thread still has a cache bound to it: the
// thread's exit leaves the destroyed pool alone, and a new pool taking the
// same slot is not served from the old cache.
TEST(MemoryThreadCaches, AThreadOutlivingItsPool)
{
    auto* first = new PoolAllocator("FirstPool");
    Signal parked, resume;
    std::vector<uint8_t*> fromSecond;
    PoolAllocator* second = nullptr;
    std::thread worker([&] {
        for (int i = 0; i < 10; ++i) first->Free(first->Malloc(100));
        parked.Raise();
        resume.Wait();
        for (int i = 0; i < 10; ++i) fromSecond.push_back(static_cast<uint8_t*>(second->Malloc(100)));
    });
    parked.Wait();
    delete first;
    second = new PoolAllocator("SecondPool");
    resume.Raise();
    worker.join();
    for (uint8_t* p : fromSecond) EXPECT_EQ(PageManager::GetInstance()->GetOwner(p), second);
    EXPECT_EQ(second->GetLiveCount(), 10u);
    for (uint8_t* p : fromSecond) second->Free(p);
    EXPECT_EQ(second->GetCounters(16).allocations.current, 0u);
    delete second;
}

// The engine's packed allocator: blocks a thread freed into its cache count
// as free at once, their runs stay while the thread lives, and the cache goes
// back into the runs (and the runs to the page manager) when it exits.
TEST(MemoryPackedThreadCaches, AThreadsCacheCountsFreeAndGoesBackWhenItExits)
{
    PackedAllocator* packed = dynamic_cast<PackedAllocator*>(MEM_GetAllocator(1));
    ASSERT_TRUE(packed && packed->HasThreadCaches());
    const uint32_t live = packed->GetLiveCount();
    const uint32_t pages = packed->GetCounters().pages.current;
    Signal freed, checked;
    std::thread worker([&] {
        std::vector<void*> blocks;
        for (uint32_t i = 0; i < 8; ++i) blocks.push_back(MEM_GetDefaultAllocator()->Malloc(30000 + i * 1000));
        for (void* block : blocks) MEM_Free(block);
        freed.Raise();
        checked.Wait();
    });
    freed.Wait();
    EXPECT_EQ(packed->GetLiveCount(), live) << "cached blocks count as free";
    EXPECT_GT(packed->GetCounters().pages.current, pages) << "their runs stay while the thread lives";
    checked.Raise();
    worker.join();
    EXPECT_EQ(packed->GetLiveCount(), live);
    EXPECT_EQ(packed->GetCounters().pages.current, pages) << "the runs went back when the thread exited";
}


// A block that a thread frees after its cache went back (from a thread-local
// destructor that runs after the cache's, as at exit) empties its run: that
// run alone goes back to the page manager, not the runs its stale tree links
// still name.
TEST(MemoryPackedThreadCaches, ARunEmptiedAfterTheThreadsCacheWentBackIsTheOnlyOneFreed)
{
    struct LateFree
    {
        void* block = nullptr;
        ~LateFree() { MEM_Free(block); }
    };
    PackedAllocator* packed = dynamic_cast<PackedAllocator*>(MEM_GetAllocator(1));
    ASSERT_TRUE(packed && packed->HasThreadCaches());
    constexpr uint32_t kSize = 100000;  // a run of its own, in the full tree
    std::vector<uint8_t*> held;
    auto hold = [&](uint32_t count) {
        for (uint32_t i = 0; i < count; ++i)
        {
            auto* p = static_cast<uint8_t*>(MEM_GetDefaultAllocator()->Malloc(kSize));
            Fill(p, 64, uint8_t(held.size()));
            held.push_back(p);
        }
    };
    // Fifteen runs filed in address order make a full tree in which the
    // second (the thread's) has the first as its left child.
    hold(1);
    Signal allocated, resume;
    std::thread worker([&] {
        // Constructed before the thread's cache binds, so destroyed after it went back.
        static thread_local LateFree late;
        late.block = MEM_GetDefaultAllocator()->Malloc(kSize);
        allocated.Raise();
        resume.Wait();
    });
    allocated.Wait();
    hold(13);
    resume.Raise();
    worker.join();
    for (size_t i = 0; i < held.size(); ++i)
    {
        ASSERT_EQ(PageManager::GetInstance()->GetOwner(held[i]), packed) << "block " << i << " lost its run";
        EXPECT_TRUE(Intact(held[i], 64, uint8_t(i))) << "block " << i;
    }
    for (uint8_t* p : held) MEM_Free(p);
}

}  // namespace
