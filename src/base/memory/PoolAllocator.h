#pragma once
// The pool allocator (id 0): requests of 1 to 256 bytes from sixteen size
// classes of 16, 32, ... 256 bytes. Each 4 KB page holds blocks of one class
// behind a 32-byte header, so a block carries no header and its class is
// found by masking its address. Free blocks form runs (next offset, count)
// kept in the first free block of each run; offsets are within the page and
// page links are 32-bit page indices from the page manager.
//
// A page that empties goes back to the page manager, except that each class
// keeps one emptied page aside (still owned by this allocator, counted in no
// class and listed in no dump) and opens it before asking for a new one, so
// a class whose use swings around a page boundary does not take and return
// a page on every swing.
//
// Each thread keeps, per pool and per class, a cache of up to
// kThreadCacheBlocks freed blocks (a stack linked through their first bytes).
// Malloc pops from the calling thread's cache and Free pushes to it, with no
// lock and no atomic read-modify-write; only an empty or overfull cache takes
// the lock, to move a batch of blocks from or to the shared store below (or
// the pages, when the store has none or no room). A block is
// counted free the moment it enters a cache: each cache keeps its own change
// of every class's count (an atomic word that only its thread writes, with
// plain loads and stores), and readers add the changes of every registered
// cache under the lock, so live counts are exact at any time. A thread's
// changes are folded into the shared counters (peaks included) whenever it
// takes the lock itself. The pages still hold a cached block as handed out
// until it is put back: GetCounters, DumpStatistics and the destructor first
// put the calling thread's cache back (so a single-threaded program sees page
// state exactly as if there were no caches), a thread puts its caches back
// when it exits, and FreeAll drops every thread's cache. Blocks sitting in the
// cache of another live thread are the one thing a dump shows differently:
// their pages list them among the live blocks and stay counted.
//
// Behind the caches each class has a shared store (under the lock, at most
// kStoreBatches lists): a cache that overflows hands its whole list there as
// one batch instead of putting blocks back into the pages, and a cache that
// runs dry takes the newest batch whole, so bursts of frees and requests, and
// blocks freed by another thread than the one that asked for them, skip the
// page lists and move in constant time. Stored blocks are counted free; the
// store goes back into the pages (oldest first) before the calling thread's
// cache whenever that is put back.
//
// At most kThreadCacheSlots pools have thread caches at once (each takes a
// slot when built); further pools lock on every call.

#include "base/memory/Allocator.h"
#include "base/memory/MemoryStatistics.h"

#include <atomic>

namespace ixo
{

class PageManager;
namespace mem
{
struct PoolThreadCache;
struct PoolThreadExit;
}  // namespace mem

class PoolAllocator : public Allocator
{
public:
    static constexpr uint32_t kClassCount = 16;
    static constexpr uint32_t kMaxSize = 256;
    static constexpr uint32_t kHeaderSize = 32;
    static constexpr uint32_t kThreadCacheBlocks = 256;
    static constexpr uint32_t kThreadCacheBatch = 128;
    static constexpr uint32_t kThreadCacheSlots = 8;
    static constexpr uint32_t kStoreBatches = 32;

    /// categoryName: registered under "Memory" with the three allocator options.
    explicit PoolAllocator(const char* categoryName = "PoolAllocator-");
    /// Lists the blocks still live on the debugger stream, frees every page.
    /// No other thread may use the pool any more.
    ~PoolAllocator() override;

    void* Malloc(uint32_t size) override;
    void Free(void* block) override;
    /// Free of a block whose size class index (0 to 15) the caller read from
    /// its page's tag.
    void FreeInClass(void* block, uint32_t index);
    /// Gives every page back and drops every thread's cache; no other thread
    /// may be inside a call of this pool meanwhile.
    void FreeAll() override;
    void* Realloc(void* block, uint32_t size) override;
    void DumpStatistics(uint32_t flags, const uint32_t* low, const uint32_t* high, BlockWriterStream* stream,
                        const char* title) override;
    bool Validate() override { return true; }
    bool ValidatePointer(void*) override { return true; }
    uint32_t GetMaxAllocSize() override { return kMaxSize; }
    int32_t GetErrorCategory() override { return m_lCategory; }
    void* MallocDebug(uint32_t size, uint32_t tag, const char* file, uint32_t line) override;
    void* ReallocDebug(void* block, uint32_t size, uint32_t tag, const char* file, uint32_t line) override;
    void FreeDebug(void* block, const char* file, uint32_t line) override;
    void* MoveTo(Allocator* destination, void* block, uint32_t size) override;
    void* MoveToDebug(Allocator* destination, void* block, uint32_t size, uint32_t tag, const char* file,
                      uint32_t line) override;
    uint32_t GetLiveCount() override;

    /// Counters of size class index (0 to 15), or of all classes (index 16).
    /// Puts the calling thread's cache back into the pages first.
    mem::UsageCounters GetCounters(uint32_t index);
    /// Whether calls from this pool use thread caches (a slot was free).
    bool HasThreadCaches() const { return m_lSlot >= 0; }
    /// Block size of the page holding block.
    static uint32_t GetBlockSize(const void* block);

private:
    friend struct mem::PoolThreadExit;
    struct Page;
    struct SizeClass
    {
        mem::UsageCounters counters;
        Page* availableHead;
        Page* availableTail;
        Page* fullHead;
        Page* fullTail;
        Page* kept;  // an emptied page kept for the next NewPage, or null
        void* stored[kStoreBatches];  // the shared store's batches, oldest first
        uint32_t storedCounts[kStoreBatches];
        uint32_t storedBatches;
        uint32_t blockSize;
    };

    Page* NewPage(SizeClass& sizeClass);
    Page* FindPage(uint32_t size, SizeClass*& sizeClass);
    /// Takes a block of page (still poisoned, not counted).
    void* TakeBlock(Page* page, SizeClass& sizeClass);
    /// Malloc with the lock held (no warning raised).
    void* MallocLocked(uint32_t size);
    /// Malloc when the thread's cache cannot serve: refills it, or locks.
    void* MallocSlow(uint32_t size, uint32_t index);
    void FreeSlow(void* block, Page* page, uint32_t index);
    /// Puts a free block back into its page (counters already updated);
    /// answers a page to give back to the page manager, or null.
    Page* ReturnToPage(SizeClass& sizeClass, Page* page, void* block);
    /// Gives back a chain of emptied pages (linked through next).
    void ReleasePages(Page* chain);

    // Thread caches (see the top of this file).
    /// The calling thread's cache of this pool, bound to it if it was not;
    /// null when the pool has no slot or the thread is exiting.
    mem::PoolThreadCache* ThreadCache();
    mem::PoolThreadCache* BindThreadCache(mem::PoolThreadCache& cache);
    /// The calling thread's cache when bound to this pool, else null.
    mem::PoolThreadCache* BoundThreadCache();
    /// With the lock held: folds a cache's counter changes into the counters.
    void FoldCounters(mem::PoolThreadCache& cache);
    /// With the lock held: puts a list of cached blocks (newest first) back
    /// into their pages, oldest first; emptied pages join chain.
    void ReturnCachedBlocks(void* newest, Page*& chain);
    /// With the lock held: folds and empties the calling thread's cache.
    void FlushOwnCache(Page*& chain);
    /// With the global slot lock and this pool's lock held: unlinks a cache.
    void Unregister(mem::PoolThreadCache& cache);
    /// The counters with the changes of every registered cache added
    /// (index 0-15 classes, 16 totals), lock held.
    void Snapshot(mem::UsageCounters* counters);
    void CountTake(SizeClass& sizeClass, uint32_t blockSize);
    void CountGive(SizeClass& sizeClass, uint32_t blockSize);
    void CountRequested(SizeClass& sizeClass, uint32_t oldRequest, uint32_t newRequest);
    void Link(Page*& head, Page*& tail, Page* page);
    void Unlink(Page*& head, Page*& tail, Page* page);
    Page* PageOf(uint32_t link) const;
    uint32_t LinkOf(const Page* page) const;

    void DumpLocked(uint32_t flags, BlockWriterStream* stream, const char* title);
    void DumpUsage(BlockWriterStream* stream, const mem::UsageCounters* counters);
    void DumpLiveBlocks(BlockWriterStream* stream);
    void DumpFreeLists(BlockWriterStream* stream);
    bool CollectRuns(Page* page, uint32_t* runs, uint32_t& runCount);
    void ListPage(BlockWriterStream* stream, Page* page, const uint32_t* runs, uint32_t runCount);
    void ListFreeRuns(BlockWriterStream* stream, Page* page, const uint32_t* runs, uint32_t runCount);

    // Read on every call: kept apart from what the lock holder writes.
    std::atomic<uint64_t> m_ullGeneration{0};  // changes at FreeAll; caches of older ones are stale
    int32_t m_lSlot = -1;                      // thread-cache slot, or -1
    [[maybe_unused]] uint8_t m_aucPad[64];

    SizeClass m_Classes[kClassCount];
    mem::UsageCounters m_Totals;
    mem::PoolThreadCache* m_pCaches = nullptr;  // registered caches (lock held)
    int32_t m_lCategory;
    PageManager* m_pPageManager;
    mem::SpinLock m_Lock;
};

}  // namespace ixo
