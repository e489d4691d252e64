/*
 * Serves blocks by best fit from runs of pages, with per-thread caches and a shared store in front
 * of them. A request of a cacheable size first looks in the calling thread's cache without a lock;
 * a miss takes m_Lock and tries the store, then the runs. Frees go the other way: into the cache,
 * from a full cache to the store, and from a full store back to the runs, whose pages are given
 * back once their last block returns. A change of generation tells a thread that its cache is
 * stale.
 */
#include "base/memory/PackedAllocator.h"

#include "base/core/ErrorManager.h"
#include "base/memory/AvlTree.h"
#include "base/memory/FreeRangeTracker.h"
#include "base/memory/PageManager.h"
#include "base/streams/DebuggerStream.h"

#include <algorithm>
#include <cstring>

namespace ixo
{
namespace mem
{

// A cached block keeps its header with the usable size; its marker changes and its first bytes
// hold the link, so the list needs no memory of its own.
struct PackedClassCache
{
    void* head = nullptr;  // newest first, linked through the blocks' first bytes
    uint32_t count = 0;
};

constexpr uint32_t kPackedCacheClasses = PackedAllocator::kCacheClasses;

/// A thread's cache. The classes, bytes and peaks are the thread's alone; the
/// deltas (taken minus given since the last fold) are written by the thread
/// only, with plain loads and stores, and read by others under the lock.
struct PackedThreadCache
{
    PackedClassCache classes[kPackedCacheClasses];
    uint64_t bytes = 0;       // usable bytes cached
    uint64_t generation = 0;  // the allocator's generation when bound; 0 never is one
    std::atomic<int32_t> liveDelta{0};
    std::atomic<int64_t> bytesDelta{0};
    // Highest liveDelta since the last fold, at least 0. Only the cache's own thread touches it,
    // so Snapshot leaves it alone.
    int32_t livePeak = 0;
    int64_t bytesPeak = 0;
    // Set while the cache is linked in that allocator's m_pCaches, null otherwise. It changes
    // under s_SlotLock, and the links below change under the owner's m_Lock.
    PackedAllocator* owner = nullptr;
    PackedThreadCache* prev = nullptr;
    PackedThreadCache* next = nullptr;
};

/// Puts the exiting thread's cache back into its allocator's runs.
struct PackedThreadExit
{
    bool armed = false;
    ~PackedThreadExit();
};

}  // namespace mem

namespace
{
// The one allocator with thread caches, and the generation source; both under
// s_SlotLock, which is taken before the allocator's lock.
mem::SpinLock s_SlotLock;
// A thread has a single t_Cache, so one allocator at a time may use thread caches; the first that
// asks for them holds this slot until it is destroyed.
PackedAllocator* s_pCacheSlot = nullptr;
uint64_t s_ullNextGeneration = 1;
constexpr uint32_t kMinCachedSize = 256;  // smaller requests are the pool's

thread_local mem::PackedThreadCache t_Cache;
thread_local mem::PackedThreadExit t_ExitFlush;
// A plain bool needs no destructor, so it can still be read while the thread's other thread_local
// objects are destroyed. It keeps a late call from binding the cache again after the exit flush.
thread_local bool t_bThreadExited = false;

// Cache classes: four per doubling over (256, 128 KB]; class c has size
// 2^p + (c % 4 + 1) * 2^(p - 2) with p = 8 + c / 4.
uint32_t ClassSize(uint32_t c)
{
    // Class 0 gives 256 + 64 = 320, class 3 gives 256 + 4 * 64 = 512, class 4 starts the next
    // doubling with 512 + 128 = 640, and class 35 ends at 65536 + 4 * 16384 = 131072.
    uint32_t p = 8 + c / 4;
    return (1u << p) + (c % 4 + 1) * (1u << (p - 2));
}
// The smallest class whose size holds size (256 < size <= kMaxCachedSize).
uint32_t CeilClass(uint32_t size)
{
    // Using size - 1 keeps a power of two in the doubling that ends with it: 512 gives p = 8, k =
    // 319 >> 6 = 4 and class 3. 600 gives p = 9, k = (88 + 127) >> 7 = 1 and class 4, of 640
    // bytes.
    uint32_t p = 31 - uint32_t(__builtin_clz(size - 1));  // 2^p < size <= 2^(p+1)
    uint32_t k = (size - (1u << p) + (1u << (p - 2)) - 1) >> (p - 2);  // 1 to 4
    return (p - 8) * 4 + k - 1;
}
// The largest class whose size a block of usable bytes covers, or -1.
int32_t FloorClass(uint32_t usable)
{
    // The early return also keeps 0 away from __builtin_clz, which is undefined for it, and tiny
    // values away from a negative shift below.
    if (usable < 320) return -1;
    uint32_t p = 31 - uint32_t(__builtin_clz(usable));  // 2^p <= usable < 2^(p+1)
    // Rounding down here pairs with rounding up in CeilClass. A freed block of 700 usable bytes
    // gives 0 + 3 + (188 >> 7) = 4, so it lies in class 4 (640 bytes) and can serve a request of
    // 600, which CeilClass sends there.
    int32_t c = int32_t(p - 9) * 4 + 3 + int32_t((usable - (1u << p)) >> (p - 2));
    return c < int32_t(mem::kPackedCacheClasses) ? c : int32_t(mem::kPackedCacheClasses) - 1;
}

int32_t s_lNoPageWarning = 0;
constexpr uint8_t kInNoTree = 0, kInAvailable = 1, kInFull = 2;
constexpr uint32_t kMaxRunPages = 1u << 20;  // a run's free length must fit 32 bits
}  // namespace

// The header at the start of a run's own pages; blocks and free ranges fill the rest from
// kRunHeaderSize on. While the run is filed, the tree is ordered by key, so key must keep its
// value until Unfile has run, even if the tracker's largest range has changed meanwhile.
struct PackedAllocator::Run
{
    uint32_t start;   // kStartMarker
    uint32_t left;    // node in the run trees: page indices, kNil for none
    uint32_t right;
    uint8_t height;
    uint8_t tree;     // kInNoTree, kInAvailable, kInFull
    uint8_t unused[2];
    uint32_t key;     // largest free range in bytes when filed (0 when none)
    uint32_t unused2;
    mem::FreeRangeTracker tracker;  // unit 1, base = the run
    // A block in a thread cache or in the store still counts here, so its run cannot empty and
    // lose its pages while the block is cached.
    uint32_t live;    // blocks handed out
    uint32_t pages;
    uint32_t end;     // kEndMarker
    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(this); }
};

struct PackedAllocator::RunTraits
{
    const PackedAllocator& a;
    uint32_t Left(uint32_t n) const { return a.RunOf(n)->left; }
    uint32_t Right(uint32_t n) const { return a.RunOf(n)->right; }
    void SetLeft(uint32_t n, uint32_t v) { a.RunOf(n)->left = v; }
    void SetRight(uint32_t n, uint32_t v) { a.RunOf(n)->right = v; }
    uint8_t Height(uint32_t n) const { return a.RunOf(n)->height; }
    void SetHeight(uint32_t n, uint8_t h) { a.RunOf(n)->height = h; }
    bool Less(uint32_t x, uint32_t y) const
    {
        uint32_t kx = a.RunOf(x)->key, ky = a.RunOf(y)->key;
        // Runs with equal keys are told apart by page index, so no two runs compare equal.
        return kx != ky ? kx < ky : x < y;
    }
};

// Takes a new generation even without thread caches, so no two allocators share one and a cache
// bound to another allocator cannot match this one. An allocator that asks for caches while the
// slot is taken works under its lock alone.
PackedAllocator::PackedAllocator(const char* name, uint32_t fullThreshold, bool threadCaches)
    : m_ulAvailableRoot(mem::kNil), m_ulFullRoot(mem::kNil), m_ulFullThreshold(fullThreshold)
{
    static_assert(sizeof(Run) <= kRunHeaderSize);
    // Ties the class formulas to the limits: 9 doublings of 4 classes end at 131072, so CeilClass
    // stays inside the class array for sizes up to kMaxCachedSize.
    static_assert(kMaxCachedSize == 128u << 10 && mem::kPackedCacheClasses == 36);
    m_pPageManager = PageManager::GetInstance();
    ErrorManager* errors = ErrorManager::GetInstance();
    m_lCategory = errors ? errors->AddAllocatorCategory(MEM_GetMemoryCategory(), name) : -1;
    mem::SpinGuard slots(s_SlotLock);
    m_ullGeneration.store(s_ullNextGeneration++, std::memory_order_relaxed);
    if (threadCaches && !s_pCacheSlot)
    {
        s_pCacheSlot = this;
        m_bThreadCaches = true;
    }
}

// The store and this thread's cache go back first, so a run still in a tree afterwards holds
// blocks kept by the program or by other threads' caches, and those get listed. DumpStatistics and
// FreeAll take the locks themselves and must be called with none held.
PackedAllocator::~PackedAllocator()
{
    bool any;
    Run* emptied = nullptr;
    {
        mem::SpinGuard lock(m_Lock);
        FlushOwnCache(emptied);
        any = m_ulAvailableRoot != mem::kNil || m_ulFullRoot != mem::kNil;
    }
    ReleaseRuns(emptied);
    if (any) DumpStatistics(mem::STAT_LIVE_BLOCKS, nullptr, nullptr, nullptr, nullptr);
    FreeAll();
    mem::SpinGuard slots(s_SlotLock);
    if (m_bThreadCaches) s_pCacheSlot = nullptr;
}

PackedAllocator::Run* PackedAllocator::RunOf(uint32_t handle) const
{
    return reinterpret_cast<Run*>(m_pPageManager->PageAddress(handle));
}

// FindRun does not search the full tree. A run above kMaxAvailablePages stays there whatever it
// has free, so it serves only the block it was made for; a smaller one comes back once a free
// raises its largest range above the threshold.
bool PackedAllocator::BelongsInFull(const Run* run) const
{
    return run->pages > kMaxAvailablePages || run->key <= m_ulFullThreshold;
}

// Sets the key before inserting, since the tree is ordered by it. The run must be in neither tree,
// so callers run Unfile first, which changes nothing for a new run.
void PackedAllocator::File(Run* run)
{
    RunTraits traits{*this};
    mem::AvlTree<RunTraits> tree(traits);
    run->key = run->tracker.GetLargest();
    uint32_t handle = m_pPageManager->PageIndex(run);
    if (BelongsInFull(run))
    {
        m_ulFullRoot = tree.Insert(m_ulFullRoot, handle);
        run->tree = kInFull;
        m_Counters.fullPages.Add(run->pages);
    }
    else
    {
        m_ulAvailableRoot = tree.Insert(m_ulAvailableRoot, handle);
        run->tree = kInAvailable;
    }
}

// Must run while key still holds the value the run was filed with. The tree field tells which root
// to update and whether the run's pages count as full.
void PackedAllocator::Unfile(Run* run)
{
    RunTraits traits{*this};
    mem::AvlTree<RunTraits> tree(traits);
    uint32_t handle = m_pPageManager->PageIndex(run);
    if (run->tree == kInFull)
    {
        m_ulFullRoot = tree.Erase(m_ulFullRoot, handle);
        m_Counters.fullPages.Sub(run->pages);
    }
    else if (run->tree == kInAvailable)
        m_ulAvailableRoot = tree.Erase(m_ulAvailableRoot, handle);
    run->tree = kInNoTree;
}

// Best fit among the available runs. The last one has the largest key, so if that is too small no
// search is needed. With keys 500, 900 and 3000, a length of 600 gets the run with 900.
PackedAllocator::Run* PackedAllocator::FindRun(uint64_t length)
{
    RunTraits traits{*this};
    mem::AvlTree<RunTraits> tree(traits);
    uint32_t last = tree.Last(m_ulAvailableRoot);
    if (last == mem::kNil || RunOf(last)->key < length) return nullptr;
    return RunOf(tree.LowerBound(m_ulAvailableRoot, [&](uint32_t n) { return RunOf(n)->key >= length; }));
}

PackedAllocator::Run* PackedAllocator::NewRun(uint64_t length)
{
    // spanned + 1 is the length plus the run header, rounded up to whole pages. A run has at least
    // 4 pages, which leaves room for more blocks beside a small one.
    uint64_t spanned = (length + kRunHeaderSize - 1) >> mem::kPageShift;
    uint64_t pages = (length < 3969 || spanned < 3) ? 4 : spanned + 1;
    if (pages > kMaxRunPages) return nullptr;
    Run* run = static_cast<Run*>(m_pPageManager->AllocatePages(this, uint32_t(pages)));
    if (!run) return nullptr;
    run->start = mem::kStartMarker;
    run->left = run->right = mem::kNil;
    run->height = 0;
    run->tree = kInNoTree;
    run->key = 0;
    run->live = 0;
    run->pages = uint32_t(pages);
    run->end = mem::kEndMarker;
    // At the limit of 1 << 20 pages the product is 4294967296, one more than 32 bits hold. It is
    // computed in 64 bits and the header taken off before the cast, so the result fits.
    uint32_t freeBytes = uint32_t(pages * mem::kPageSize - kRunHeaderSize);
    // The tracker's records will lie inside this poisoned area; its accessors are exempt from
    // AddressSanitizer.
    MEM_POISON(run->Bytes() + kRunHeaderSize, freeBytes);
    run->tracker.Init(run->Bytes(), 1);
    run->tracker.AddRange(run->Bytes() + kRunHeaderSize, freeBytes);
    m_Counters.pages.Add(run->pages);
    return run;
}

void* PackedAllocator::MallocLocked(uint32_t size)
{
    // Computed in 64 bits so that adding the header and rounding up to 16 cannot wrap for a size
    // near 4 GB.
    uint64_t length = std::max<uint64_t>(kMinBlock, (uint64_t(size) + kBlockHeaderSize + 15) & ~uint64_t(15));
    Run* run = FindRun(length);
    if (!run) run = NewRun(length);
    if (!run) return nullptr;
    uint32_t taken = uint32_t(length);
    // The run was chosen to have a range this long. TakeRange may raise taken by a leftover too
    // short to keep: 1024 from a range of 1056 takes all of it, as the remaining 32 bytes are
    // under 40. So usable is derived from taken, not from size.
    uint8_t* header = run->tracker.TakeRange(taken);
    uint32_t usable = taken - kBlockHeaderSize;
    mem::Store32(header, kBlockMarker);
    mem::Store32(header + 4, usable);
    ++run->live;
    m_Counters.allocations.Add(1);
    m_Counters.requested.Add(usable);
    m_Counters.used.Add(usable);
    // A run stays where it is filed while its largest free range (its key in
    // the trees) is unchanged: taking from a smaller range moves nothing.
    if (run->tree == kInNoTree || run->tracker.GetLargest() != run->key)
    {
        Unfile(run);
        File(run);
    }
    MEM_UNPOISON(header + kBlockHeaderSize, usable);
    return header + kBlockHeaderSize;
}

void* PackedAllocator::Malloc(uint32_t size)
{
    if (m_bThreadCaches && size > kMinCachedSize && size <= kMaxCachedSize)
    {
        mem::PackedThreadCache& cache = t_Cache;
        const uint32_t c = CeilClass(size);
        mem::PackedClassCache& cc = cache.classes[c];
        void* block = cc.head;
        // The head is followed only once the generation matches; after FreeAll, the blocks of a
        // stale cache are gone with their runs.
        if (block && cache.generation == m_ullGeneration.load(std::memory_order_relaxed))
        {
            uint8_t* header = static_cast<uint8_t*>(block) - kBlockHeaderSize;
            const uint32_t usable = mem::Load32(header + 4);
            cc.head = mem::LoadPointer(block);
            // The next hit in this class reads that block's header, so it is fetched early.
            if (cc.head) __builtin_prefetch(static_cast<uint8_t*>(cc.head) - kBlockHeaderSize);
            --cc.count;
            cache.bytes -= usable;
            // Marks the block as handed out again; without this, Free would report it as already
            // freed.
            mem::Store32(header, kBlockMarker);
            const int32_t live = cache.liveDelta.load(std::memory_order_relaxed) + 1;
            const int64_t bytes = cache.bytesDelta.load(std::memory_order_relaxed) + usable;
            cache.liveDelta.store(live, std::memory_order_relaxed);
            cache.bytesDelta.store(bytes, std::memory_order_relaxed);
            // The peak is kept because the delta may fall again before the next fold: 5 taken and
            // 3 given back leave a delta of 2 but a peak of 5.
            cache.livePeak = std::max(cache.livePeak, live);
            cache.bytesPeak = std::max(cache.bytesPeak, bytes);
            MEM_UNPOISON(block, usable);
            return block;
        }
        // A miss takes a block of the class's full size, so it can serve the class once cached.
        return MallocSlow(ClassSize(c), int32_t(c));
    }
    return MallocSlow(size);
}

// cls is the cache class to look up in the store, or negative for a size that has none. A stored
// block is preferred, as it needs no search of the runs.
void* PackedAllocator::MallocSlow(uint32_t size, int32_t cls)
{
    // Comes before m_Lock is taken: binding a cache takes s_SlotLock and then m_Lock, which is not
    // re-entrant.
    mem::PackedThreadCache* cache = ThreadCache();
    void* block = nullptr;
    {
        mem::SpinGuard lock(m_Lock);
        if (cache)
        {
            FoldCounters(*cache);
            if (cls >= 0) block = TakeStored(*cache, uint32_t(cls));
        }
        if (!block) block = MallocLocked(size);
    }
    // Raised after the lock is left, in keeping with SpinLock's rule on what may run while it is
    // held.
    if (!block)
        RaiseWarning(MEM_GetMemoryCategory(), &s_lNoPageWarning, "packedallocator", 121,
                     "PackedAllocator::Malloc(): Unable to find a suitable page for allocation! Size: %u. Returning "
                     "NULL.",
                     size);
    return block;
}

// Afterwards the run is in no tree and out of the page counters but still has its pages, so the
// caller must see that they reach FreePages.
void PackedAllocator::DetachRun(Run* run)
{
    Unfile(run);
    m_Counters.pages.Sub(run->pages);
}

// Counts the block as freed and returns it to its run. The counting is kept out of ReturnToRun
// because cached and stored blocks were already counted as freed. A non-null result is a run that
// has just emptied, for the caller to release after leaving the lock.
PackedAllocator::Run* PackedAllocator::FreeLocked(void* block)
{
    uint32_t usable = GetUsableSize(block);
    m_Counters.allocations.Sub(1);
    m_Counters.requested.Sub(usable);
    m_Counters.used.Sub(usable);
    return ReturnToRun(block);
}

PackedAllocator::Run* PackedAllocator::ReturnToRun(void* block)
{
    uint8_t* header = static_cast<uint8_t*>(block) - kBlockHeaderSize;
    Run* run = reinterpret_cast<Run*>(m_pPageManager->GetRunStart(block));
    // Read before AddRange, which may write a range record over the header.
    uint32_t usable = mem::Load32(header + 4);
    MEM_POISON(block, usable);
    run->tracker.AddRange(header, usable + kBlockHeaderSize);
    --run->live;
    if (run->live == 0)
    {
        DetachRun(run);
        return run;
    }
    if (run->tracker.GetLargest() != run->key)
    {
        Unfile(run);
        File(run);
    }
    return nullptr;
}

void PackedAllocator::Free(void* block)
{
    if (!block) return;
    uint8_t* header = static_cast<uint8_t*>(block) - kBlockHeaderSize;
    // A block already in a thread cache (or whose header no longer reads as a
    // block's) was freed before: the same fatal report as an address nobody owns.
    if (mem::Load32(header) != kBlockMarker) mem::ReportNotOwned(block);
    if (m_bThreadCaches)
    {
        const uint32_t usable = mem::Load32(header + 4);
        const int32_t c = FloorClass(usable);
        mem::PackedThreadCache& cache = t_Cache;
        // FloorClass clamps to the last class, so without this bound a block of 1 MB would be
        // cached there and serve requests of at most 128 KB.
        if (c >= 0 && usable <= kMaxCachedSize + kBlockHeaderSize * 4)
        {
            mem::PackedClassCache& cc = cache.classes[c];
            // A cache that is unbound, stale or full goes the slow way, which binds, resets or
            // trims it.
            if (cc.count < kThreadCacheBlocks && cache.bytes + usable <= kThreadCacheBytes &&
                cache.generation == m_ullGeneration.load(std::memory_order_relaxed))
            {
                MEM_POISON(block, usable);
                // From now on a second Free of this block fails the marker check above.
                mem::Store32(header, kCachedMarker);
                mem::StorePointer(block, cc.head);
                cc.head = block;
                ++cc.count;
                cache.bytes += usable;
                // The delta can fall below 0, as a thread may free blocks that another thread
                // took.
                cache.liveDelta.store(cache.liveDelta.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
                cache.bytesDelta.store(cache.bytesDelta.load(std::memory_order_relaxed) - usable,
                                       std::memory_order_relaxed);
                return;
            }
            return FreeSlow(block, usable);
        }
    }
    // Blocks too small or too large for the cache go straight to their run, and the pages of an
    // emptied run are freed once the lock is left.
    Run* emptied;
    {
        mem::SpinGuard lock(m_Lock);
        emptied = FreeLocked(block);
    }
    if (emptied) m_pPageManager->FreePages(this, emptied, emptied->pages);
}

void PackedAllocator::FreeSlow(void* block, uint32_t usable)
{
    mem::PackedThreadCache* cache = ThreadCache();
    Run* emptied = nullptr;
    {
        mem::SpinGuard lock(m_Lock);
        // No cache is available to a thread that is past its exit flush.
        if (!cache)
        {
            if (Run* run = FreeLocked(block)) ChainEmptied(run, emptied);
        }
        else
        {
            // Overflow: the class keeps its newest half; past the byte budget
            // the whole cache goes back. Then the block joins the cache.
            FoldCounters(*cache);
            // Free sends only blocks that have a class here, so the index is not -1.
            mem::PackedClassCache& cc = cache->classes[FloorClass(usable)];
            if (cc.count >= kThreadCacheBlocks)
            {
                void* last = cc.head;
                // Stops at the last block to keep. With a limit of 8, three steps from the head
                // reach the fourth block; the link is cut there and the older four go to the
                // store.
                for (uint32_t n = 1; n < kThreadCacheBlocks / 2; ++n) last = mem::LoadPointer(last);
                void* older = mem::LoadPointer(last);
                mem::StorePointer(last, nullptr);
                cc.count = kThreadCacheBlocks / 2;
                StoreCachedBlocks(*cache, older, emptied);
            }
            // Past the byte budget every class keeps its newest half (all of
            // it goes once halving no longer helps), so a burst of frees
            // does not empty the cache of the blocks used most recently.
            while (cache->bytes + usable > kThreadCacheBytes)
            {
                // StoreCachedBlocks lowers cache->bytes, so the budget is tested again after a
                // pass that halved something. If no class holds 2 blocks, the remaining ones go
                // too, and the break ends the loop even when this block alone is over the budget.
                bool halved = false;
                for (mem::PackedClassCache& other : cache->classes)
                {
                    if (other.count < 2) continue;
                    // A class of 5 keeps its newest 2 and gives up 3.
                    const uint32_t keep = other.count / 2;
                    void* last = other.head;
                    for (uint32_t n = 1; n < keep; ++n) last = mem::LoadPointer(last);
                    void* older = mem::LoadPointer(last);
                    mem::StorePointer(last, nullptr);
                    other.count = keep;
                    StoreCachedBlocks(*cache, older, emptied);
                    halved = true;
                }
                if (halved) continue;
                for (mem::PackedClassCache& other : cache->classes)
                {
                    StoreCachedBlocks(*cache, other.head, emptied);
                    other.head = nullptr;
                    other.count = 0;
                }
                break;
            }
            uint8_t* header = static_cast<uint8_t*>(block) - kBlockHeaderSize;
            MEM_POISON(block, usable);
            mem::Store32(header, kCachedMarker);
            mem::StorePointer(block, cc.head);
            cc.head = block;
            ++cc.count;
            cache->bytes += usable;
            // The lock is held, so the block comes off the shared counters directly instead of
            // through the thread's deltas.
            m_Counters.allocations.Sub(1);
            m_Counters.requested.Sub(usable);
            m_Counters.used.Sub(usable);
        }
    }
    ReleaseRuns(emptied);
}

// ---------------------------------------------------------------------------
// Thread caches

mem::PackedThreadCache* PackedAllocator::BoundThreadCache()
{
    if (!m_bThreadCaches) return nullptr;
    mem::PackedThreadCache& cache = t_Cache;
    return cache.generation == m_ullGeneration.load(std::memory_order_relaxed) ? &cache : nullptr;
}

// Must be called with neither lock held, since an unbound or stale cache goes on to
// BindThreadCache.
mem::PackedThreadCache* PackedAllocator::ThreadCache()
{
    if (!m_bThreadCaches) return nullptr;
    mem::PackedThreadCache& cache = t_Cache;
    if (cache.generation == m_ullGeneration.load(std::memory_order_relaxed)) return &cache;
    return BindThreadCache(cache);
}

mem::PackedThreadCache* PackedAllocator::BindThreadCache(mem::PackedThreadCache& cache)
{
    if (t_bThreadExited) return nullptr;
    t_ExitFlush.armed = true;  // first use registers the thread-exit flush
    mem::SpinGuard slots(s_SlotLock);
    // A cache left bound to an earlier generation was unregistered when its
    // allocator was freed or destroyed: its blocks went with the runs, so it
    // is reset without reading them.
    if (cache.owner)
    {
        // This lock ends with its block, before m_Lock is taken below, which matters when the old
        // owner is this same allocator.
        mem::SpinGuard lock(cache.owner->m_Lock);
        cache.owner->Unregister(cache);
    }
    for (mem::PackedClassCache& cc : cache.classes) cc = mem::PackedClassCache{};
    cache.bytes = 0;
    cache.liveDelta.store(0, std::memory_order_relaxed);
    cache.bytesDelta.store(0, std::memory_order_relaxed);
    cache.livePeak = 0;
    cache.bytesPeak = 0;
    mem::SpinGuard lock(m_Lock);
    cache.owner = this;
    mem::LinkCache(m_pCaches, cache);
    // Read under m_Lock, which FreeAll holds while changing the generation, so the cache is not
    // bound to a value already replaced.
    cache.generation = m_ullGeneration.load(std::memory_order_relaxed);
    return &cache;
}

// Needs s_SlotLock and this allocator's m_Lock. The cached list and the cache's generation are
// left as they are.
void PackedAllocator::Unregister(mem::PackedThreadCache& cache)
{
    mem::UnlinkCache(m_pCaches, cache);
    cache.owner = nullptr;
}

// Called by the cache's own thread with m_Lock held. With a shared count of 10, a delta of 2 and a
// peak of 5, the count becomes 12 and its peak at least 15. A delta back at 0 can still carry a
// peak, so the early return tests both.
void PackedAllocator::FoldCounters(mem::PackedThreadCache& cache)
{
    const int32_t live = cache.liveDelta.load(std::memory_order_relaxed);
    const int64_t bytes = cache.bytesDelta.load(std::memory_order_relaxed);
    if (live == 0 && bytes == 0 && cache.livePeak == 0 && cache.bytesPeak == 0) return;
    m_Counters.allocations.Fold(live, cache.livePeak);
    m_Counters.requested.Fold(bytes, cache.bytesPeak);
    m_Counters.used.Fold(bytes, cache.bytesPeak);
    cache.liveDelta.store(0, std::memory_order_relaxed);
    cache.bytesDelta.store(0, std::memory_order_relaxed);
    cache.livePeak = 0;
    cache.bytesPeak = 0;
}

// Leaves the counters alone, as the blocks were counted free when they were cached. The caller
// resets the class's head and count.
void PackedAllocator::ReturnCachedBlocks(mem::PackedThreadCache& cache, void* list, Run*& chain)
{
    while (list)
    {
        // Read first: once the block is a free range, the range's record may cover the link.
        void* next = mem::LoadPointer(list);
        uint8_t* header = static_cast<uint8_t*>(list) - kBlockHeaderSize;
        cache.bytes -= mem::Load32(header + 4);
        mem::Store32(header, kBlockMarker);
        if (Run* run = ReturnToRun(list)) ChainEmptied(run, chain);
        list = next;
    }
}

void PackedAllocator::StoreCachedBlocks(mem::PackedThreadCache& cache, void* list, Run*& chain)
{
    while (list)
    {
        void* next = mem::LoadPointer(list);
        uint8_t* header = static_cast<uint8_t*>(list) - kBlockHeaderSize;
        const uint32_t usable = mem::Load32(header + 4);
        cache.bytes -= usable;
        // The limit is tested per block, so part of a list may be stored and the rest returned to
        // the runs. A stored block keeps its cached marker and stays live for its run.
        if (m_ullStoreBytes + usable <= kStoreBytes)
        {
            StoreClass& sc = m_aStore[FloorClass(usable)];
            mem::StorePointer(list, sc.head);
            sc.head = list;
            ++sc.count;
            m_ullStoreBytes += usable;
        }
        else
        {
            mem::Store32(header, kBlockMarker);
            if (Run* run = ReturnToRun(list)) ChainEmptied(run, chain);
        }
        list = next;
    }
}

// Blocks are stored by FloorClass, so one from class cls is at least ClassSize(cls) long and the
// head fits without a search. Needs m_Lock.
void* PackedAllocator::TakeStored(mem::PackedThreadCache& cache, uint32_t cls)
{
    StoreClass& sc = m_aStore[cls];
    void* block = sc.head;
    if (!block) return nullptr;
    uint8_t* header = static_cast<uint8_t*>(block) - kBlockHeaderSize;
    const uint32_t usable = mem::Load32(header + 4);
    sc.head = mem::LoadPointer(block);
    --sc.count;
    m_ullStoreBytes -= usable;
    mem::Store32(header, kBlockMarker);
    m_Counters.allocations.Add(1);
    m_Counters.requested.Add(usable);
    m_Counters.used.Add(usable);
    // A batch more for the cache, within its bounds; they stay counted free.
    mem::PackedClassCache& cc = cache.classes[cls];
    for (uint32_t n = 0; n < kStoreBatch && sc.head && cc.count < kThreadCacheBlocks; ++n)
    {
        void* extra = sc.head;
        const uint32_t bytes = mem::Load32(static_cast<uint8_t*>(extra) - kBlockHeaderSize + 4);
        if (cache.bytes + bytes > kThreadCacheBytes) break;
        sc.head = mem::LoadPointer(extra);
        --sc.count;
        m_ullStoreBytes -= bytes;
        // The marker needs no change, since stored and cached blocks carry the same one.
        mem::StorePointer(extra, cc.head);
        cc.head = extra;
        ++cc.count;
        cache.bytes += bytes;
    }
    MEM_UNPOISON(block, usable);
    return block;
}

// Unlike ReturnCachedBlocks it adjusts no cache's byte count, because stored blocks were taken off
// it when they were stored.
void PackedAllocator::ReturnStore(Run*& chain)
{
    for (StoreClass& sc : m_aStore)
    {
        for (void* list = sc.head; list;)
        {
            void* next = mem::LoadPointer(list);
            mem::Store32(static_cast<uint8_t*>(list) - kBlockHeaderSize, kBlockMarker);
            if (Run* run = ReturnToRun(list)) ChainEmptied(run, chain);
            list = next;
        }
        sc = StoreClass{};
    }
    m_ullStoreBytes = 0;
}

void PackedAllocator::ChainEmptied(Run* run, Run*& chain)
{
    // The run has left its tree, but its tree links still hold what they
    // held there: left is overwritten to link the chain.
    run->left = chain ? m_pPageManager->PageIndex(chain) : mem::kNil;
    chain = run;
}

// Called with m_Lock held; the caller passes the chain to ReleaseRuns after leaving it. Other
// threads' caches are not touched, as their lists are changed without a lock by their own threads.
void PackedAllocator::FlushOwnCache(Run*& chain)
{
    ReturnStore(chain);
    mem::PackedThreadCache* cache = BoundThreadCache();
    if (!cache) return;
    FoldCounters(*cache);
    for (mem::PackedClassCache& cc : cache->classes)
    {
        ReturnCachedBlocks(*cache, cc.head, chain);
        cc.head = nullptr;
        cc.count = 0;
    }
}

// Runs without m_Lock: the chained runs are in no tree, so an allocation cannot find them.
void PackedAllocator::ReleaseRuns(Run* chain)
{
    while (chain)
    {
        // The link lies in the run's own pages, so it is read before they are freed.
        Run* next = chain->left == mem::kNil ? nullptr : RunOf(chain->left);
        m_pPageManager->FreePages(this, chain, chain->pages);
        chain = next;
    }
}

// Needs m_Lock, which keeps the list of caches steady. The delta also stands in for a cache's
// peak: a count of 10 with a delta of 4 gives a count of 14 and a peak of at least 14.
mem::UsageCounters PackedAllocator::Snapshot()
{
    mem::UsageCounters counters = m_Counters;
    for (mem::PackedThreadCache* cache = m_pCaches; cache; cache = cache->next)
    {
        const int64_t live = cache->liveDelta.load(std::memory_order_relaxed);
        const int64_t bytes = cache->bytesDelta.load(std::memory_order_relaxed);
        counters.allocations.Fold(live, live);
        counters.requested.Fold(bytes, bytes);
        counters.used.Fold(bytes, bytes);
    }
    return counters;
}

mem::PackedThreadExit::~PackedThreadExit()
{
    // Destructors of other thread_local objects may still allocate or free after this one; with
    // the flag set, those calls work on the store and runs without binding the cache.
    t_bThreadExited = true;
    SpinGuard slots(s_SlotLock);
    PackedThreadCache& cache = t_Cache;
    // Read under s_SlotLock, which is held to the end, so the owner cannot get through its
    // destructor, which needs that lock, during the flush.
    PackedAllocator* owner = cache.owner;
    // No allocator has generation 0, so the lock-free paths of Malloc and Free stop using this
    // cache.
    cache.generation = 0;
    if (!owner) return;
    PackedAllocator::Run* emptied = nullptr;
    {
        SpinGuard lock(owner->m_Lock);
        owner->FoldCounters(cache);
        for (PackedClassCache& cc : cache.classes)
        {
            owner->ReturnCachedBlocks(cache, cc.head, emptied);
            cc.head = nullptr;
            cc.count = 0;
        }
        owner->Unregister(cache);
    }
    owner->ReleaseRuns(emptied);
}

void PackedAllocator::FreeAll()
{
    mem::SpinGuard slots(s_SlotLock);
    mem::SpinGuard lock(m_Lock);
    // Every thread's cache becomes stale at once; each thread resets its own
    // on its next call without reading the blocks (their runs are gone).
    while (m_pCaches) Unregister(*m_pCaches);
    m_ullGeneration.store(s_ullNextGeneration++, std::memory_order_relaxed);
    // Stored blocks go with their runs.
    for (StoreClass& sc : m_aStore) sc = StoreClass{};
    m_ullStoreBytes = 0;
    RunTraits traits{*this};
    mem::AvlTree<RunTraits> tree(traits);
    for (uint32_t* root : {&m_ulAvailableRoot, &m_ulFullRoot})
        while (*root != mem::kNil)
        {
            // DetachRun updates the root through Unfile, so First finds another run each time
            // until the root is kNil.
            Run* run = RunOf(tree.First(*root));
            DetachRun(run);
            m_pPageManager->FreePages(this, run, run->pages);
        }
    // The peaks are kept; blocks that were never freed drop out of the current counts here.
    m_Counters.ClearCurrent();
}

void* PackedAllocator::Realloc(void* block, uint32_t size)
{
    if (!block) return Malloc(size);
    uint32_t b = GetUsableSize(block);
    // In 64 bits, because a size within 15 bytes of 4 GB would round up to 0 in 32.
    uint64_t c = (uint64_t(size) + 15) & ~uint64_t(15);
    // Moves to grow, or when the rounded size is under half of the block; otherwise the block
    // stays. With 1024 usable bytes, 500 rounds to 512 and stays, while 490 rounds to 496 and
    // moves. A size that rounds to less than kMinBlock stays too, if it fits.
    if (c > b || (c >= kMinBlock && c < b / 2))
        return MoveBlock(block, b, uint32_t(std::min<uint64_t>(c, 0xFFFFFFFFu)));
    mem::SpinGuard lock(m_Lock);
    size >= b ? m_Counters.requested.Add(size - b) : m_Counters.requested.Sub(b - size);
    return block;
}

void* PackedAllocator::MallocDebug(uint32_t size, uint32_t, const char*, uint32_t)
{
    return Malloc(size);
}

void* PackedAllocator::ReallocDebug(void* block, uint32_t size, uint32_t, const char*, uint32_t)
{
    return ReallocOrThrow(block, size);
}

void PackedAllocator::FreeDebug(void* block, const char*, uint32_t)
{
    Free(block);
}

// Allocates first, so a failure returns null with the block untouched. The copy stops at the
// shorter of the old usable size and the new size.
void* PackedAllocator::MoveTo(Allocator* destination, void* block, uint32_t size)
{
    void* moved = destination->Malloc(size);
    if (!moved) return nullptr;
    std::memcpy(moved, block, std::min(GetUsableSize(block), size));
    Free(block);
    return moved;
}

void* PackedAllocator::MoveToDebug(Allocator* destination, void* block, uint32_t size, uint32_t, const char*,
                                   uint32_t)
{
    return MoveTo(destination, block, size);
}

// Sums the shared count and the caches' deltas without flushing, so blocks lying in caches are not
// counted as live.
uint32_t PackedAllocator::GetLiveCount()
{
    mem::SpinGuard lock(m_Lock);
    int64_t live = m_Counters.allocations.current;
    for (mem::PackedThreadCache* cache = m_pCaches; cache; cache = cache->next)
        live += cache->liveDelta.load(std::memory_order_relaxed);
    return uint32_t(live);
}

mem::UsageCounters PackedAllocator::GetCounters()
{
    mem::UsageCounters counters;
    Run* emptied = nullptr;
    {
        // The flush can empty runs, which are released once the lock is left.
        mem::SpinGuard lock(m_Lock);
        FlushOwnCache(emptied);
        counters = Snapshot();
    }
    ReleaseRuns(emptied);
    return counters;
}

uint32_t PackedAllocator::GetUsableSize(const void* block)
{
    return mem::Load32(static_cast<const uint8_t*>(block) - kBlockHeaderSize + 4);
}

// Flushing first lets blocks this thread has freed show up as free ranges; those in other threads'
// caches still count as live. The info is copied out before ReleaseRuns gives pages back.
PackedAllocator::RunInfo PackedAllocator::GetRunInfo(const void* block)
{
    RunInfo info;
    Run* emptied = nullptr;
    {
        mem::SpinGuard lock(m_Lock);
        FlushOwnCache(emptied);
        Run* run = reinterpret_cast<Run*>(m_pPageManager->GetRunStart(block));
        info = RunInfo{run->Bytes(), run->pages, run->live, run->tracker.m_ulCount, run->tracker.GetLargest(),
                       run->tree == kInFull};
    }
    ReleaseRuns(emptied);
    return info;
}

// ---------------------------------------------------------------------------
// Statistics

void PackedAllocator::DumpStatistics(uint32_t flags, const uint32_t*, const uint32_t*, BlockWriterStream* stream,
                                     const char* title)
{
    Run* emptied = nullptr;
    {
        mem::SpinGuard lock(m_Lock);
        FlushOwnCache(emptied);
        DumpLocked(flags, stream, title);
    }
    ReleaseRuns(emptied);
}

// The stream is written with m_Lock held, so writing to it must not allocate from this allocator.
// With neither a given stream nor a debugger stream, nothing is dumped.
void PackedAllocator::DumpLocked(uint32_t flags, BlockWriterStream* stream, const char* title)
{
    if (!stream) stream = GetDebuggerStream();
    if (!stream) return;
    if (title) StreamPrintf(stream, "%s", title);
    if (flags & mem::STAT_USAGE) DumpUsage(stream, Snapshot());
    if (flags & mem::STAT_TAGS)
        StreamPrintf(stream, "\r\nDumping tags statistics for PackedAllocator 0x%08llX\tOverhead per alloc: %u\r\n",
                     mem::DumpAddress(this), kBlockHeaderSize);
    if (flags & (mem::STAT_LIVE_BLOCKS | mem::STAT_FREE_LISTS)) DumpRuns(stream, flags);
    stream->FlushPending();
}

void PackedAllocator::DumpUsage(BlockWriterStream* stream, const mem::UsageCounters& counters)
{
    StreamPrintf(stream,
                 "\r\nDumping memory usage statistics for PackedAllocator 0x%08llX\tOverhead per alloc: %u\r\n",
                 mem::DumpAddress(this), kBlockHeaderSize);
    mem::WriteUsageTitles(stream, "");
    mem::WriteUsageRow(stream, "", counters);
}

void PackedAllocator::DumpRuns(BlockWriterStream* stream, uint32_t flags)
{
    if (m_ulAvailableRoot == mem::kNil && m_ulFullRoot == mem::kNil) return;
    StreamPrintf(stream, "\r\nDumping page statistics for PackedAllocator 0x%08llX\r\n", mem::DumpAddress(this));
    RunTraits traits{*this};
    mem::AvlTree<RunTraits> tree(traits);
    // Available runs come first, then full ones. The walk's result is ignored here, so a run that
    // fails it does not stop the listing of the others.
    for (uint32_t root : {m_ulAvailableRoot, m_ulFullRoot})
        tree.ForEach(root, [&](uint32_t handle) {
            Run* run = RunOf(handle);
            if (flags & mem::STAT_LIVE_BLOCKS) WalkRun(run, stream);
            if (flags & mem::STAT_FREE_LISTS) ListFreeRanges(stream, run);
            return true;
        });
    StreamPrintf(stream, "\r\nEnd of page statistics for PackedAllocator 0x%08llX\r\n", mem::DumpAddress(this));
}

// Walks a run from its first block to its end, stepping over free ranges and
// blocks; lists the blocks when listTo is set. True when blocks and ranges
// cover the run exactly and the blocks match the live count.
bool PackedAllocator::WalkRun(Run* run, BlockWriterStream* listTo)
{
    if (listTo) StreamPrintf(listTo, "%-12s\t%12s\r\n", "Address", "Used size");
    uint8_t* pos = run->Bytes() + kRunHeaderSize;
    uint8_t* const end = run->Bytes() + uint64_t(run->pages) * mem::kPageSize;
    uint32_t blocks = 0;
    // Moves pos from header to header by the stored sizes until it reaches limit, counting blocks;
    // false means that a header does not fit there.
    auto stepBlocks = [&](uint8_t* limit) {
        while (pos < limit)
        {
            // A block in another thread's cache is live as far as its run knows.
            const uint32_t marker = limit - pos < kMinBlock ? 0 : mem::Load32(pos);
            // A remainder shorter than kMinBlock reads as marker 0 and fails here, so no header is
            // read past limit.
            if (marker != kBlockMarker && marker != kCachedMarker) return false;
            uint64_t usable = mem::Load32(pos + 4);
            // usable is 64 bits wide, so a damaged size near 4 GB cannot wrap and pass.
            if (usable + kBlockHeaderSize > uint64_t(limit - pos)) return false;
            if (listTo)
                StreamPrintf(listTo, "0x%08llX\t%14u\r\n", mem::DumpAddress(pos + kBlockHeaderSize), uint32_t(usable));
            ++blocks;
            pos += usable + kBlockHeaderSize;
        }
        return true;
    };
    bool ok = true;
    // In a run of block, range, block, the callback steps over the first block and jumps past the
    // range, and the final stepBlocks covers the second block. The count of 2 must then equal the
    // live count.
    run->tracker.ForEachRange([&](uint8_t* address, uint32_t length) {
        if (address < pos || address + length > end || !stepBlocks(address))
        {
            ok = false;
            return false;
        }
        pos = address + length;
        return true;
    });
    ok = ok && stepBlocks(end) && pos == end && blocks == run->live;
    if (ok && listTo) StreamPrintf(listTo, "Number of allocations: %u\r\n\r\n", run->live);
    return ok;
}

void PackedAllocator::ListFreeRanges(BlockWriterStream* stream, Run* run)
{
    if (run->tracker.IsEmpty()) return;
    StreamPrintf(stream, "\r\nFreelist PackedAllocatorPage: 0x%08llX PageCount: %u PageSize: %u\r\n%-12s\t%12s\r\n",
                 mem::DumpAddress(run), run->pages, run->pages * mem::kPageSize, "Address", "size");
    run->tracker.ForEachRange([&](uint8_t* address, uint32_t length) {
        StreamPrintf(stream, "0x%08llX\t%16u\r\n", mem::DumpAddress(address), length);
        return true;
    });
    // The count is printed only when a silent walk finds blocks and ranges consistent.
    if (WalkRun(run, nullptr)) StreamPrintf(stream, "Number of nodes: %u\r\n", run->tracker.m_ulCount);
}

}  // namespace ixo
