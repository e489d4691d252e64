#pragma once
// The packed allocator (id 1, "BigAlloc"): every request the pool does not
// take. Blocks are carved best-fit out of runs of at least four 4 KB pages;
// inside a run, free space is a free-range tracker (unit 1 byte), and the runs
// themselves are kept in two trees ordered by their largest free range: the
// available tree, searched for the tightest run that can hold a request, and
// the full tree (runs with little room left, or holding one big block) that
// is never searched. A block has a 16-byte header (marker, usable size).
//
// The engine's instance (built with thread caches on) keeps, per thread, a
// cache of freed blocks in size classes of four steps per doubling from 256
// bytes to 128 KB: a request of a class is rounded up to the class size, so
// any cached block of the class serves it with no lock, no tree search and no
// page-manager call. A cached block keeps its place in its run (the run sees
// it as live) and carries kCachedMarker instead of kBlockMarker, so freeing it
// again ends in the same fatal report as freeing an address nobody owns. The
// caches are bounded (kThreadCacheBlocks per class, kThreadCacheBytes in all),
// are counted free the moment a block enters them (each cache keeps its own
// changes, added by readers under the lock, as the pool does), and go back
// into their runs when their thread exits, and for the calling thread before
// statistics, run inspection and the destructor. FreeAll drops every cache.
//
// Behind the thread caches sits one shared store per class (under the lock,
// at most kStoreBytes in all): what a cache sheds when it overflows goes
// there instead of back into the runs, and a cache that misses takes a batch
// from there before it searches the runs, so a burst of frees followed by a
// burst of requests (a level unloaded, the next one loaded), or blocks freed
// by another thread than the one that asked for them, skip the run trees.
// Stored blocks are counted free and keep kCachedMarker; any thread's
// statistics, run inspection or destructor put the store back into the runs.

#include "base/memory/Allocator.h"
#include "base/memory/MemoryStatistics.h"

#include <atomic>

namespace ixo
{

class PageManager;
namespace mem
{
struct PackedThreadCache;
struct PackedThreadExit;
}  // namespace mem

class PackedAllocator : public Allocator
{
public:
    static constexpr uint32_t kRunHeaderSize = 128;
    static constexpr uint32_t kBlockHeaderSize = 16;
    static constexpr uint32_t kBlockMarker = 0xB123456Bu;
    static constexpr uint32_t kMinBlock = 48;
    /// Runs of more pages than this never enter the available tree.
    static constexpr uint32_t kMaxAvailablePages = 25;
    /// Marker of a block sitting in a thread cache.
    static constexpr uint32_t kCachedMarker = 0xC123456Cu;
    static constexpr uint32_t kThreadCacheBlocks = 128;
    static constexpr uint64_t kThreadCacheBytes = 64u << 20;
    /// Largest request served through the thread caches.
    static constexpr uint32_t kMaxCachedSize = 128u << 10;
    static constexpr uint32_t kCacheClasses = 36;
    /// Usable bytes the shared store holds at most.
    static constexpr uint64_t kStoreBytes = 512u << 20;
    /// Blocks a cache miss moves from the store into the thread's cache.
    static constexpr uint32_t kStoreBatch = 32;

    /// name: its error category, registered under "Memory". A run whose largest
    /// free range is at most fullThreshold bytes is not offered to requests.
    /// threadCaches: use per-thread caches (one instance at a time has them;
    /// later ones asking for them run without).
    PackedAllocator(const char* name, uint32_t fullThreshold, bool threadCaches = false);
    /// Lists the blocks still live on the debugger stream, frees every run.
    ~PackedAllocator() override;

    void* Malloc(uint32_t size) override;
    void Free(void* block) override;
    void FreeAll() override;
    void* Realloc(void* block, uint32_t size) override;
    void DumpStatistics(uint32_t flags, const uint32_t* low, const uint32_t* high, BlockWriterStream* stream,
                        const char* title) override;
    bool Validate() override { return true; }
    bool ValidatePointer(void*) override { return true; }
    uint32_t GetMaxAllocSize() override { return 0xFFFFFFFFu; }
    int32_t GetErrorCategory() override { return m_lCategory; }
    void* MallocDebug(uint32_t size, uint32_t tag, const char* file, uint32_t line) override;
    /// Throws ixo::MemoryException when the resize fails.
    void* ReallocDebug(void* block, uint32_t size, uint32_t tag, const char* file, uint32_t line) override;
    void FreeDebug(void* block, const char* file, uint32_t line) override;
    void* MoveTo(Allocator* destination, void* block, uint32_t size) override;
    void* MoveToDebug(Allocator* destination, void* block, uint32_t size, uint32_t tag, const char* file,
                      uint32_t line) override;
    uint32_t GetLiveCount() override;

    mem::UsageCounters GetCounters();
    /// Usable size of a block of this allocator.
    static uint32_t GetUsableSize(const void* block);
    /// What a test can see of the run holding block.
    struct RunInfo
    {
        uint8_t* start;
        uint32_t pages;
        uint32_t liveBlocks;
        uint32_t freeRanges;
        uint32_t largestFree;
        bool inFullTree;
    };
    /// Puts the calling thread's cache back into the runs first.
    RunInfo GetRunInfo(const void* block);
    /// Whether calls from this allocator use thread caches.
    bool HasThreadCaches() const { return m_bThreadCaches; }

private:
    friend struct mem::PackedThreadExit;
    struct Run;
    struct RunTraits;

    Run* RunOf(uint32_t handle) const;
    Run* NewRun(uint64_t length);
    Run* FindRun(uint64_t length);
    void File(Run* run);
    void Unfile(Run* run);
    bool BelongsInFull(const Run* run) const;
    /// Takes a run out of the trees and the page count; the caller gives its
    /// pages back to the page manager once the lock is left.
    void DetachRun(Run* run);
    void* MallocLocked(uint32_t size);
    /// Answers a run that emptied (already detached), or null.
    Run* FreeLocked(void* block);
    /// FreeLocked without the counting (for blocks counted free already).
    Run* ReturnToRun(void* block);

    // Thread caches (see the top of this file).
    /// cls: the cache class of a request served through the caches, or -1.
    void* MallocSlow(uint32_t size, int32_t cls = -1);
    /// With the lock held: moves a list of cached blocks into the store
    /// (into their runs once it is full); emptied runs join chain.
    void StoreCachedBlocks(mem::PackedThreadCache& cache, void* list, Run*& chain);
    /// With the lock held: a block of class cls from the store for the
    /// caller (counted live), and a batch more into the cache; null if none.
    void* TakeStored(mem::PackedThreadCache& cache, uint32_t cls);
    /// With the lock held: puts every stored block back into its run.
    void ReturnStore(Run*& chain);
    void FreeSlow(void* block, uint32_t usable);
    mem::PackedThreadCache* ThreadCache();
    mem::PackedThreadCache* BindThreadCache(mem::PackedThreadCache& cache);
    mem::PackedThreadCache* BoundThreadCache();
    /// With the lock held: folds a cache's counter changes into the counters.
    void FoldCounters(mem::PackedThreadCache& cache);
    /// With the lock held: returns a list of cached blocks to their runs;
    /// emptied runs join chain (linked through their left field).
    void ReturnCachedBlocks(mem::PackedThreadCache& cache, void* list, Run*& chain);
    /// Links an emptied (detached) run into chain through its left field.
    void ChainEmptied(Run* run, Run*& chain);
    /// With the lock held: folds and empties the calling thread's cache.
    void FlushOwnCache(Run*& chain);
    void Unregister(mem::PackedThreadCache& cache);
    /// Gives a chain of emptied runs back to the page manager (lock not held).
    void ReleaseRuns(Run* chain);
    /// The counters with every registered cache's changes added (lock held).
    mem::UsageCounters Snapshot();

    void DumpLocked(uint32_t flags, BlockWriterStream* stream, const char* title);
    void DumpUsage(BlockWriterStream* stream, const mem::UsageCounters& counters);
    void DumpRuns(BlockWriterStream* stream, uint32_t flags);
    bool WalkRun(Run* run, BlockWriterStream* listTo);
    void ListFreeRanges(BlockWriterStream* stream, Run* run);

    std::atomic<uint64_t> m_ullGeneration{0};  // changes at FreeAll; caches of older ones are stale
    bool m_bThreadCaches = false;
    [[maybe_unused]] uint8_t m_aucPad[64];  // the generation, read on every call, apart from what the lock holder writes

    mem::PackedThreadCache* m_pCaches = nullptr;  // registered caches (lock held)
    struct StoreClass
    {
        void* head = nullptr;  // linked through the blocks' first bytes
        uint32_t count = 0;
    };
    StoreClass m_aStore[kCacheClasses];  // lock held
    uint64_t m_ullStoreBytes = 0;
    mem::UsageCounters m_Counters;
    int32_t m_lCategory;
    mem::SpinLock m_Lock;
    uint32_t m_ulAvailableRoot;
    uint32_t m_ulFullRoot;
    uint32_t m_ulFullThreshold;
    PageManager* m_pPageManager;
};

}  // namespace ixo
