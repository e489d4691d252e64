/*
 * Serves blocks of 16 to 256 bytes from 4 KB pages, each page cut into blocks of one size. Malloc
 * and FreeInClass first try the calling thread's own list without a lock; MallocSlow and FreeSlow
 * take the pool lock and trade with the class's stored batches and then with the pages. A block
 * waiting in a thread list or a stored batch counts as handed out in its page header but as free
 * in the usage counters. The slot lock comes before a pool's lock, so ThreadCache must be called
 * before m_Lock is taken. A changed generation number is what makes thread lists stale after
 * FreeAll or when a slot gets a new pool.
 */
#include "base/memory/PoolAllocator.h"

#include "base/core/ErrorManager.h"
#include "base/memory/PageManager.h"
#include "base/streams/DebuggerStream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace ixo
{
namespace mem
{

/// One class of a thread's cache. head and count are the thread's alone;
/// delta (blocks taken minus blocks given since the last fold) is written by
/// the thread only, with a plain load and store, and read by others.
struct PoolClassCache
{
    // The blocks are chained through their own first bytes, so a cached block needs no memory
    // besides itself.
    void* head = nullptr;
    uint32_t count = 0;
    // Not atomic, so another thread must not read it; Snapshot makes do with delta for that
    // reason.
    int32_t peak = 0;  // highest delta since the last fold
    std::atomic<int32_t> delta{0};
};

/// A thread's cache of one pool. generation tells whether it is bound to the
/// pool now in its slot; owner and the links change only under the global
/// slot lock and the owner's lock.
struct PoolThreadCache
{
    PoolClassCache classes[PoolAllocator::kClassCount];
    uint64_t generation = 0;  // the pool's generation when bound; 0 never is one
    // The peaks over all classes are kept apart because class peaks need not coincide: taking and
    // freeing three 16-byte blocks and then taking three 32-byte ones gives each class a peak of
    // 3, and the total also 3, not 6.
    int32_t totalDelta = 0, totalPeak = 0;
    int64_t bytesDelta = 0, bytesPeak = 0;
    PoolAllocator* owner = nullptr;
    PoolThreadCache* prev = nullptr;
    PoolThreadCache* next = nullptr;
};

/// Puts the exiting thread's caches back into their pools.
struct PoolThreadExit
{
    bool armed = false;
    ~PoolThreadExit();
};

}  // namespace mem

namespace
{
// Slots of the pools with thread caches, and the generation source; both
// under s_SlotLock, which is taken before any pool's lock.
mem::SpinLock s_SlotLock;
// A pool's index here is also the index of its cache in each thread's t_aCaches. A pool that finds
// no entry free works without thread caches, through the locked paths.
PoolAllocator* s_apSlots[PoolAllocator::kThreadCacheSlots];
uint64_t s_ullNextGeneration = 1;

// An entry may still hold the blocks of a pool that is gone, so its lists must not be followed
// before the generation has been compared.
thread_local mem::PoolThreadCache t_aCaches[PoolAllocator::kThreadCacheSlots];
thread_local mem::PoolThreadExit t_ExitFlush;
// A plain bool has no destructor, so it can still be read by frees that other thread-local
// destructors make after t_ExitFlush is gone.
thread_local bool t_bThreadExited = false;

int32_t s_lNoPageWarning = 0;
int32_t s_lPageOwnerWarning = 0;
constexpr uint32_t kBlockArea = mem::kPageSize - PoolAllocator::kHeaderSize;  // 4064
// Large enough for the worst page: 16-byte blocks give 4064 / 16 = 254 blocks, so at most 254 runs
// even when no neighbours are joined.
constexpr uint32_t kMaxRuns = 256;

// A free run lives in its first block: next run's offset in the page (0 =
// last), number of consecutive free blocks.
uint32_t RunNext(const uint8_t* run) { return mem::Load32(run); }
uint32_t RunCount(const uint8_t* run) { return mem::Load32(run + 4); }
// Takes the first 8 bytes of a free block, which the smallest block of 16 bytes can hold. It
// overwrites the cache link stored at the same place, so that link must be read first.
void SetRun(uint8_t* run, uint32_t next, uint32_t count)
{
    mem::Store32(run, next);
    mem::Store32(run + 4, count);
}
}  // namespace

// Header at the start of the page, found from any block by clearing the low 12 address bits. Eight
// 32-bit fields make the 32 bytes that put the first block at offset 32.
struct PoolAllocator::Page
{
    uint32_t start;       // kStartMarker
    // The index is stored plus one because page index 0 is a real page of the arena and 0 has to
    // mean no page.
    uint32_t prev;        // previous page in its list (page index + 1; 0 at the head)
    uint32_t next;        // next page in its list (0 at the tail)
    uint32_t freeHead;    // offset of the first free run, 0 when the page is full
    uint32_t blockSize;   // 16 to 256
    // Includes blocks lying in thread caches and stored batches, so a page cannot be released
    // while one of its blocks is cached.
    uint32_t allocated;   // blocks handed out
    // The division rounds down: 256-byte blocks give 15, which fill 3840 bytes and leave the last
    // 224 of the page unused.
    uint32_t blockCount;  // 4064 / blockSize
    uint32_t end;         // kEndMarker
    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(this); }
};

PoolAllocator::PoolAllocator(const char* categoryName)
{
    static_assert(sizeof(Page) == kHeaderSize);
    for (SizeClass& sc : m_Classes) sc = SizeClass{};
    m_pPageManager = PageManager::GetInstance();
    ErrorManager* errors = ErrorManager::GetInstance();
    // Without an error manager the category is -1 and the pool is still built.
    m_lCategory = errors ? errors->AddAllocatorCategory(MEM_GetMemoryCategory(), categoryName) : -1;
    for (uint32_t i = 0; i < kClassCount; ++i) m_Classes[i].blockSize = 16 * (i + 1);
    mem::SpinGuard slots(s_SlotLock);
    // Taking the number under the slot lock gives each pool its own, so a cache left from an
    // earlier pool of the slot cannot match.
    m_ullGeneration.store(s_ullNextGeneration++, std::memory_order_relaxed);
    for (uint32_t i = 0; i < kThreadCacheSlots && m_lSlot < 0; ++i)
        if (!s_apSlots[i])
        {
            s_apSlots[i] = this;
            m_lSlot = int32_t(i);
        }
}

// Lists the blocks still in use before FreeAll drops their pages. The slot lock is taken only
// after FreeAll returns, since FreeAll takes it too.
PoolAllocator::~PoolAllocator()
{
    DumpStatistics(mem::STAT_LIVE_BLOCKS, nullptr, nullptr, nullptr, nullptr);
    FreeAll();
    mem::SpinGuard slots(s_SlotLock);
    if (m_lSlot >= 0) s_apSlots[m_lSlot] = nullptr;
}

PoolAllocator::Page* PoolAllocator::PageOf(uint32_t link) const
{
    return link ? reinterpret_cast<Page*>(m_pPageManager->PageAddress(link - 1)) : nullptr;
}

uint32_t PoolAllocator::LinkOf(const Page* page) const
{
    return page ? m_pPageManager->PageIndex(page) + 1 : 0;
}

// Appends at the tail while allocation takes from the head, so a page that has just regained room
// waits behind those already listed.
void PoolAllocator::Link(Page*& head, Page*& tail, Page* page)
{
    page->prev = LinkOf(tail);
    page->next = 0;
    if (tail)
        tail->next = LinkOf(page);
    else
        head = page;
    tail = page;
}

// The page must be in the list given by head and tail. Its own links keep their old values, so a
// caller that does not link it again at once has to clear them.
void PoolAllocator::Unlink(Page*& head, Page*& tail, Page* page)
{
    Page* prev = PageOf(page->prev);
    Page* next = PageOf(page->next);
    if (prev)
        prev->next = page->next;
    else
        head = next;
    if (next)
        next->prev = page->prev;
    else
        tail = prev;
}

// Counts one block in its class and in the pool totals alike. The requested figure is the block
// size, not the size the caller asked for: 20 bytes count as 32.
void PoolAllocator::CountTake(SizeClass& sc, uint32_t blockSize)
{
    for (mem::UsageCounters* c : {&sc.counters, &m_Totals})
    {
        c->allocations.Add(1);
        c->requested.Add(blockSize);
        c->used.Add(blockSize);
    }
}

void PoolAllocator::CountGive(SizeClass& sc, uint32_t blockSize)
{
    for (mem::UsageCounters* c : {&sc.counters, &m_Totals})
    {
        c->allocations.Sub(1);
        c->requested.Sub(blockSize);
        c->used.Sub(blockSize);
    }
}

void PoolAllocator::CountRequested(SizeClass& sc, uint32_t oldRequest, uint32_t newRequest)
{
    for (mem::UsageCounters* c : {&sc.counters, &m_Totals})
        newRequest >= oldRequest ? c->requested.Add(newRequest - oldRequest)
                                 : c->requested.Sub(oldRequest - newRequest);
}

// Opens a page for the class and puts it in the available list, using the kept page before asking
// the page manager. Returns null when no page can be had, with the lists and counters unchanged.
PoolAllocator::Page* PoolAllocator::NewPage(SizeClass& sc)
{
    Page* page = sc.kept;
    if (page)
        sc.kept = nullptr;  // its blocks are still poisoned from their last free
    else
    {
        page = static_cast<Page*>(m_pPageManager->AllocatePages(this, 1));
        if (!page) return nullptr;
        // The tag holds the class index: for 48-byte blocks (48 - 1) >> 4 is 2, giving 0x10002. A
        // kept page was never given back, so its tag still stands and is not set again.
        m_pPageManager->SetPageTag(page, 1, PAGE_TAG_POOL_CLASS | ((sc.blockSize - 1) >> 4));
        MEM_POISON(page->Bytes() + kHeaderSize, kBlockArea);
    }
    page->start = mem::kStartMarker;
    page->end = mem::kEndMarker;
    page->freeHead = kHeaderSize;
    page->blockSize = sc.blockSize;
    page->allocated = 0;
    page->blockCount = kBlockArea / sc.blockSize;
    // The whole area becomes one run. On a kept page this replaces the scattered runs that its
    // frees left behind.
    SetRun(page->Bytes() + kHeaderSize, 0, page->blockCount);
    Link(sc.availableHead, sc.availableTail, page);
    sc.counters.pages.Add(1);
    m_Totals.pages.Add(1);
    return page;
}

// Finds a page with a free block and sets sc to the class that page belongs to. This can be a
// larger class than the size asks for, so callers must count and list the block under sc.
PoolAllocator::Page* PoolAllocator::FindPage(uint32_t size, SizeClass*& sc)
{
    // Subtracting one keeps exact multiples in their own class: 16 gives index 0 and 17 gives
    // index 1. Size 0 is handled apart because the subtraction would wrap.
    uint32_t index = size ? (size - 1) >> 4 : 0;
    sc = &m_Classes[index];
    if (sc->availableHead) return sc->availableHead;
    if (Page* fresh = NewPage(*sc)) return fresh;
    // The page manager is exhausted: serve from a larger class with room.
    for (uint32_t i = index + 1; i < kClassCount; ++i)
        if (m_Classes[i].availableHead)
        {
            sc = &m_Classes[i];
            return sc->availableHead;
        }
    return nullptr;
}

// Takes the first block of the page's first run. The page must be in the available list, which
// ensures freeHead is not 0. No usage counter of blocks is touched: a block that goes into a cache
// is still counted free.
void* PoolAllocator::TakeBlock(Page* page, SizeClass& sc)
{
    const uint32_t blockSize = page->blockSize;
    uint8_t* run = page->Bytes() + page->freeHead;
    uint32_t next = RunNext(run), count = RunCount(run);
    ++page->allocated;
    if (count > 1)
    {
        // The run's record moves on to the next block. On a fresh 64-byte page the run at offset
        // 32 with 63 blocks becomes a run at 96 with 62.
        SetRun(run + blockSize, next, count - 1);
        page->freeHead += blockSize;
    }
    else
        page->freeHead = next;
    // That was the last free block, so the page moves to the full list and FindPage no longer
    // meets it.
    if (page->freeHead == 0)
    {
        Unlink(sc.availableHead, sc.availableTail, page);
        Link(sc.fullHead, sc.fullTail, page);
        sc.counters.fullPages.Add(1);
        m_Totals.fullPages.Add(1);
    }
    return run;
}

// The path straight from the pages, for a caller that holds m_Lock. It counts and unpoisons by the
// class FindPage chose, which may be larger than the request.
void* PoolAllocator::MallocLocked(uint32_t size)
{
    SizeClass* sc = nullptr;
    Page* page = FindPage(size, sc);
    if (!page) return nullptr;
    void* block = TakeBlock(page, *sc);
    CountTake(*sc, sc->blockSize);
    MEM_UNPOISON(block, sc->blockSize);
    return block;
}

// Puts one block back and relists its page. A page that empties stays as the class's kept page if
// there is none yet; otherwise it is returned, and the caller must release it. The caller holds
// m_Lock and sees to the block counters.
PoolAllocator::Page* PoolAllocator::ReturnToPage(SizeClass& sc, Page* page, void* block)
{
    bool wasFull = page->freeHead == 0;
    const uint32_t offset = uint32_t(static_cast<uint8_t*>(block) - page->Bytes());
    // A block just before the first run joins it, so blocks that went out
    // together and come back in reverse order rebuild one run.
    if (!wasFull && offset + page->blockSize == page->freeHead)
    {
        uint8_t* head = page->Bytes() + page->freeHead;
        // With 64-byte blocks and the first run at 160, a block at 96 joins it because 96 + 64 is
        // 160. Only the first run is tested, so neighbouring runs further along stay separate.
        SetRun(static_cast<uint8_t*>(block), RunNext(head), RunCount(head) + 1);
    }
    else
        SetRun(static_cast<uint8_t*>(block), page->freeHead, 1);
    page->freeHead = offset;
    --page->allocated;
    if (wasFull)
    {
        Unlink(sc.fullHead, sc.fullTail, page);
        Link(sc.availableHead, sc.availableTail, page);
        sc.counters.fullPages.Sub(1);
        m_Totals.fullPages.Sub(1);
    }
    if (page->allocated != 0) return nullptr;
    Unlink(sc.availableHead, sc.availableTail, page);
    // Out of every list: a stale link would make ReleasePages follow it into
    // pages that are still in use.
    page->prev = page->next = 0;
    sc.counters.pages.Sub(1);
    m_Totals.pages.Sub(1);
    // Keeping one empty page per class spares a trip to the page manager when the last block is
    // freed and taken again in turn.
    if (sc.kept) return page;
    sc.kept = page;
    return nullptr;
}

void PoolAllocator::ReleasePages(Page* chain)
{
    while (chain)
    {
        // Read before FreePages, because the link lies in the page being given away.
        Page* next = PageOf(chain->next);
        m_pPageManager->FreePages(this, chain, 1);
        chain = next;
    }
}

// ---------------------------------------------------------------------------
// Thread caches

mem::PoolThreadCache* PoolAllocator::BoundThreadCache()
{
    // Never binds a cache, unlike ThreadCache, so it may be called with m_Lock held; binding takes
    // the slot lock, which has to come first.
    if (m_lSlot < 0) return nullptr;
    mem::PoolThreadCache& cache = t_aCaches[m_lSlot];
    return cache.generation == m_ullGeneration.load(std::memory_order_relaxed) ? &cache : nullptr;
}

// Returns this thread's cache, binding it if it is stale, or null when the pool has no slot or the
// thread has already flushed its caches. The caller must not hold m_Lock.
mem::PoolThreadCache* PoolAllocator::ThreadCache()
{
    if (m_lSlot < 0) return nullptr;
    mem::PoolThreadCache& cache = t_aCaches[m_lSlot];
    if (cache.generation == m_ullGeneration.load(std::memory_order_relaxed)) return &cache;
    return BindThreadCache(cache);
}

mem::PoolThreadCache* PoolAllocator::BindThreadCache(mem::PoolThreadCache& cache)
{
    // The exit flush has run and will not run again, so blocks cached from here on would never get
    // back to their pages.
    if (t_bThreadExited) return nullptr;
    t_ExitFlush.armed = true;  // first use registers the thread-exit flush
    mem::SpinGuard slots(s_SlotLock);
    // A cache left bound to an earlier pool of this slot was unregistered
    // when that pool was freed or destroyed: its blocks are gone with the
    // pages, so it is reset without reading them.
    if (cache.owner)
    {
        mem::SpinGuard lock(cache.owner->m_Lock);
        cache.owner->Unregister(cache);
    }
    for (mem::PoolClassCache& cc : cache.classes)
    {
        cc.head = nullptr;
        cc.count = 0;
        cc.peak = 0;
        cc.delta.store(0, std::memory_order_relaxed);
    }
    cache.totalDelta = cache.totalPeak = 0;
    cache.bytesDelta = cache.bytesPeak = 0;
    mem::SpinGuard lock(m_Lock);
    cache.owner = this;
    mem::LinkCache(m_pCaches, cache);
    // Until this matches, the fast paths pass the cache by, so it is set once the lists are empty
    // and the cache is linked to the pool.
    cache.generation = m_ullGeneration.load(std::memory_order_relaxed);
    return &cache;
}

// Needs the slot lock and m_Lock. It leaves the cached blocks alone: the caller has either
// returned them or is about to drop their pages.
void PoolAllocator::Unregister(mem::PoolThreadCache& cache)
{
    mem::UnlinkCache(m_pCaches, cache);
    cache.owner = nullptr;
}

// Moves the thread's pending counts into the pool's counters. It must run on the cache's own
// thread with m_Lock held: the delta is changed without an atomic add, so a reset from another
// thread could be lost.
void PoolAllocator::FoldCounters(mem::PoolThreadCache& cache)
{
    for (uint32_t i = 0; i < kClassCount; ++i)
    {
        mem::PoolClassCache& cc = cache.classes[i];
        const int32_t delta = cc.delta.load(std::memory_order_relaxed);
        // A delta of 0 alone is not enough to skip the class: five blocks taken and given back
        // leave delta 0 but a peak of 5 that has yet to be recorded.
        if (delta == 0 && cc.peak == 0) continue;
        mem::UsageCounters& c = m_Classes[i].counters;
        const int64_t blockSize = m_Classes[i].blockSize;
        c.allocations.Fold(delta, cc.peak);
        c.requested.Fold(delta * blockSize, cc.peak * blockSize);
        c.used.Fold(delta * blockSize, cc.peak * blockSize);
        cc.delta.store(0, std::memory_order_relaxed);
        cc.peak = 0;
    }
    m_Totals.allocations.Fold(cache.totalDelta, cache.totalPeak);
    m_Totals.requested.Fold(cache.bytesDelta, cache.bytesPeak);
    m_Totals.used.Fold(cache.bytesDelta, cache.bytesPeak);
    cache.totalDelta = cache.totalPeak = 0;
    cache.bytesDelta = cache.bytesPeak = 0;
}

// Returns a list of cached blocks to their pages, oldest first, and adds the pages that empty to
// chain. Needs m_Lock; the counters stay as they are because these blocks are already counted
// free.
void PoolAllocator::ReturnCachedBlocks(void* newest, Page*& chain)
{
    void* oldest = nullptr;
    while (newest)
    {
        void* next = mem::LoadPointer(newest);
        // Turns the links round. A refill that took 96, 160 and 224 of a 64-byte page has 96 on
        // top; returned as 224, 160, 96, each block touches the first run and joins it.
        mem::StorePointer(newest, oldest);
        oldest = newest;
        newest = next;
    }
    while (oldest)
    {
        // Read now, since ReturnToPage writes a run record over the link.
        void* next = mem::LoadPointer(oldest);
        Page* page = reinterpret_cast<Page*>(uintptr_t(oldest) & ~uintptr_t(mem::kPageSize - 1));
        if (Page* emptied = ReturnToPage(m_Classes[(page->blockSize - 1) >> 4], page, oldest))
        {
            // The page is in no list at this point, so its next link is free to carry the chain
            // for ReleasePages.
            emptied->next = LinkOf(chain);
            chain = emptied;
        }
        oldest = next;
    }
}

// Empties the stored batches and the calling thread's cache into the pages. Other threads' lists
// are left alone, as those threads change them without a lock. Needs m_Lock, and the caller
// releases chain after dropping it.
void PoolAllocator::FlushOwnCache(Page*& chain)
{
    for (SizeClass& sc : m_Classes)
    {
        for (uint32_t b = 0; b < sc.storedBatches; ++b)
        {
            ReturnCachedBlocks(sc.stored[b], chain);
            sc.stored[b] = nullptr;
        }
        sc.storedBatches = 0;
    }
    mem::PoolThreadCache* cache = BoundThreadCache();
    if (!cache) return;
    FoldCounters(*cache);
    for (mem::PoolClassCache& cc : cache->classes)
    {
        ReturnCachedBlocks(cc.head, chain);
        cc.head = nullptr;
        cc.count = 0;
    }
}

// Fills kClassCount + 1 entries, the last being the total, from the pool's counters plus what each
// bound thread has not yet folded. The caches are only read, so nothing is counted twice later.
// Needs m_Lock.
void PoolAllocator::Snapshot(mem::UsageCounters* counters)
{
    for (uint32_t i = 0; i < kClassCount; ++i) counters[i] = m_Classes[i].counters;
    counters[kClassCount] = m_Totals;
    for (mem::PoolThreadCache* cache = m_pCaches; cache; cache = cache->next)
        for (uint32_t i = 0; i < kClassCount; ++i)
        {
            const int64_t delta = cache->classes[i].delta.load(std::memory_order_relaxed);
            const int64_t blockSize = m_Classes[i].blockSize;
            for (mem::UsageCounters* c : {&counters[i], &counters[kClassCount]})
            {
                // The current delta stands in for the peak too, since a thread's real peak is not
                // atomic and cannot be read from here.
                c->allocations.Fold(delta, delta);
                c->requested.Fold(delta * blockSize, delta * blockSize);
                c->used.Fold(delta * blockSize, delta * blockSize);
            }
        }
}

mem::PoolThreadExit::~PoolThreadExit()
{
    // Set first, so that no later call on this thread can bind a cache again.
    t_bThreadExited = true;
    // Held for the whole loop: a pool's destructor needs this lock in FreeAll, so no owner can
    // vanish between reading cache.owner and releasing its pages.
    SpinGuard slots(s_SlotLock);
    for (PoolThreadCache& cache : t_aCaches)
    {
        PoolAllocator* owner = cache.owner;
        // 0 never matches a pool, so later calls on this thread miss the fast path.
        cache.generation = 0;
        if (!owner) continue;
        PoolAllocator::Page* emptied = nullptr;
        {
            SpinGuard lock(owner->m_Lock);
            owner->FoldCounters(cache);
            for (PoolClassCache& cc : cache.classes)
            {
                owner->ReturnCachedBlocks(cc.head, emptied);
                cc.head = nullptr;
                cc.count = 0;
            }
            owner->Unregister(cache);
        }
        owner->ReleasePages(emptied);
    }
}

// ---------------------------------------------------------------------------
// Malloc and free

void* PoolAllocator::Malloc(uint32_t size)
{
    // Requests above the largest class are not served (0 takes a 16-byte block).
    if (size > kMaxSize) return nullptr;
    const uint32_t index = size ? (size - 1) >> 4 : 0;
    if (m_lSlot >= 0)
    {
        mem::PoolThreadCache& cache = t_aCaches[m_lSlot];
        mem::PoolClassCache& cc = cache.classes[index];
        void* block = cc.head;
        // The head may point into a page already given back, so nothing is read through it until
        // the generation matches.
        if (block && cache.generation == m_ullGeneration.load(std::memory_order_relaxed))
        {
            const uint32_t blockSize = 16 * (index + 1);
            cc.head = mem::LoadPointer(block);
            // The next block of the class is read at the class's next request.
            __builtin_prefetch(cc.head);
            --cc.count;
            const int32_t delta = cc.delta.load(std::memory_order_relaxed) + 1;
            cc.delta.store(delta, std::memory_order_relaxed);
            cc.peak = std::max(cc.peak, delta);
            // Peaks are raised here and not in FreeInClass, because a count that falls cannot set
            // a new high.
            cache.totalPeak = std::max(cache.totalPeak, ++cache.totalDelta);
            cache.bytesPeak = std::max(cache.bytesPeak, cache.bytesDelta += blockSize);
            MEM_UNPOISON(block, blockSize);
            return block;
        }
    }
    return MallocSlow(size, index);
}

// Runs when the thread's list is empty or stale. It takes a stored batch if there is one, else a
// block from the pages plus a refill, and warns only after the lock is dropped.
void* PoolAllocator::MallocSlow(uint32_t size, uint32_t index)
{
    void* block = nullptr;
    mem::PoolThreadCache* cache = ThreadCache();
    {
        mem::SpinGuard lock(m_Lock);
        if (!cache)
            block = MallocLocked(size);
        else
        {
            // Refill: the first block goes to the caller; up to a batch more
            // come from pages the class already has, first taken on top. The
            // cache never opens a page nor takes a page's last free block, so
            // page counts and their peaks move only with the caller's blocks.
            FoldCounters(*cache);
            SizeClass& sc = m_Classes[index];
            mem::PoolClassCache& cc = cache->classes[index];
            if (sc.storedBatches && !cc.head)
            {
                // The newest batch: its first block goes to the caller, the
                // rest becomes the cache (they stay counted free).
                const uint32_t b = --sc.storedBatches;
                block = sc.stored[b];
                cc.head = mem::LoadPointer(block);
                // One less than the batch held, as its first block leaves with the caller.
                cc.count = sc.storedCounts[b] - 1;
                sc.stored[b] = nullptr;
                CountTake(sc, sc.blockSize);
                MEM_UNPOISON(block, sc.blockSize);
                return block;
            }
            block = MallocLocked(size);
            // A block of another size means no page could be had for this class, so there is
            // nothing to refill from.
            if (block && PoolAllocator::GetBlockSize(block) == sc.blockSize)
            {
                void* rest = cc.head;  // empty unless the cache was only just bound
                void** link = &cc.head;
                for (uint32_t n = 0; n < kThreadCacheBatch && sc.availableHead &&
                                     sc.availableHead->blockCount - sc.availableHead->allocated > 1;
                     ++n, ++cc.count)
                {
                    // The loop condition leaves at least one block free on the page, so this call
                    // cannot move it to the full list. The extra blocks stay poisoned and
                    // uncounted until Malloc hands them out.
                    void* extra = TakeBlock(sc.availableHead, sc);
                    mem::StorePointer(link, extra);
                    link = static_cast<void**>(extra);
                }
                mem::StorePointer(link, rest);
            }
        }
    }
    if (!block)
        RaiseWarning(MEM_GetMemoryCategory(), &s_lNoPageWarning, "poolallocator", 136,
                     "PoolAllocator::Malloc(): Unable to find a suitable page for allocation! Size: %u. Returning NULL.",
                     size);
    return block;
}

void PoolAllocator::Free(void* block)
{
    // The class comes from the page header, not from any requested size, so a block served from a
    // larger class goes back to that class.
    if (block) FreeInClass(block, (GetBlockSize(block) - 1) >> 4);
}

// Index must be the class of the block's own page. The block goes on top of the thread's list,
// whichever thread took it, so a thread that frees others' blocks ends up with a negative delta.
void PoolAllocator::FreeInClass(void* block, uint32_t index)
{
    Page* page = reinterpret_cast<Page*>(uintptr_t(block) & ~uintptr_t(mem::kPageSize - 1));
    const uint32_t blockSize = 16 * (index + 1);
    if (m_lSlot >= 0)
    {
        mem::PoolThreadCache& cache = t_aCaches[m_lSlot];
        mem::PoolClassCache& cc = cache.classes[index];
        if (cc.count < kThreadCacheBlocks && cache.generation == m_ullGeneration.load(std::memory_order_relaxed))
        {
            MEM_POISON(block, blockSize);
            mem::StorePointer(block, cc.head);
            cc.head = block;
            ++cc.count;
            cc.delta.store(cc.delta.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
            --cache.totalDelta;
            cache.bytesDelta -= blockSize;
            return;
        }
    }
    FreeSlow(block, page, index);
}

// Takes a block that the thread's list had no room for, or that has no bound cache to go to. Pages
// that empty are collected under the lock and released after it.
void PoolAllocator::FreeSlow(void* block, Page* page, uint32_t index)
{
    SizeClass& sc = m_Classes[index];
    mem::PoolThreadCache* cache = ThreadCache();
    Page* emptied = nullptr;
    MEM_POISON(block, sc.blockSize);
    {
        mem::SpinGuard lock(m_Lock);
        if (!cache)
        {
            CountGive(sc, sc.blockSize);
            emptied = ReturnToPage(sc, page, block);
        }
        else
        {
            // Overflow (or a cache only just bound, which simply takes the block).
            FoldCounters(*cache);
            CountGive(sc, sc.blockSize);
            mem::PoolClassCache& cc = cache->classes[index];
            mem::StorePointer(block, cc.head);
            cc.head = block;
            ++cc.count;
            // The whole list goes to the store as one batch while it has
            // room; else the oldest part goes back into the pages.
            const bool over = cc.count > kThreadCacheBlocks - kThreadCacheBatch;
            if (over && sc.storedBatches < kStoreBatches)
            {
                // Handing over the whole list costs the same for any length, and the next thread
                // that runs dry can take it without touching a page.
                sc.stored[sc.storedBatches] = cc.head;
                sc.storedCounts[sc.storedBatches++] = cc.count;
                cc.head = nullptr;
                cc.count = 0;
            }
            else if (over)
            {
                // Keeps the newest blocks, which are the likeliest to be in the processor's cache,
                // and leaves room for a batch of frees before the next overflow.
                const uint32_t keep = kThreadCacheBlocks - kThreadCacheBatch;
                void* last = cc.head;
                for (uint32_t n = 1; n < keep; ++n) last = mem::LoadPointer(last);
                void* older = mem::LoadPointer(last);
                // Cuts the list before the older part is returned, since those blocks' links are
                // about to be overwritten.
                mem::StorePointer(last, nullptr);
                cc.count = keep;
                ReturnCachedBlocks(older, emptied);
            }
        }
    }
    ReleasePages(emptied);
}

// Drops all pages of the pool, used or not, so every block still held by a caller becomes invalid.
// The pool can be used again afterwards.
void PoolAllocator::FreeAll()
{
    mem::SpinGuard slots(s_SlotLock);
    mem::SpinGuard lock(m_Lock);
    // Every thread's cache becomes stale at once; each thread resets its own
    // on its next call without reading the blocks (their pages are gone).
    while (m_pCaches) Unregister(*m_pCaches);
    m_ullGeneration.store(s_ullNextGeneration++, std::memory_order_relaxed);
    for (SizeClass& sc : m_Classes)
    {
        // Full pages, available pages and the kept page are separate sets, so no page is freed
        // twice here.
        for (Page* head : {sc.fullHead, sc.availableHead})
            for (Page* page = head; page;)
            {
                Page* next = PageOf(page->next);
                m_pPageManager->FreePages(this, page, 1);
                page = next;
            }
        if (sc.kept) m_pPageManager->FreePages(this, sc.kept, 1);
        sc.fullHead = sc.fullTail = sc.availableHead = sc.availableTail = sc.kept = nullptr;
        for (void*& batch : sc.stored) batch = nullptr;  // stored blocks go with their pages
        sc.storedBatches = 0;
        sc.counters.ClearCurrent();
    }
    m_Totals.ClearCurrent();
}

// Resizes in place while the rounded size fits and is at least half the block. A 64-byte block
// stays for 40 bytes (48 is not below 32) and moves for 16. Size 0 does not free: a 64-byte block
// is swapped for a 16-byte one.
void* PoolAllocator::Realloc(void* block, uint32_t size)
{
    if (!block) return Malloc(size);
    uint32_t b = GetBlockSize(block);
    // Rounded in 64 bits, so a size close to 4 GB cannot wrap to a small one and pass as fitting.
    uint64_t c = (uint64_t(size) + 15) & ~uint64_t(15);
    if (c > b || (b > 16 && c < b / 2))
    {
        void* moved = Malloc(size);
        if (moved)
        {
            std::memcpy(moved, block, std::min<uint64_t>(b, size));
            Free(block);
            return moved;
        }
        // A failed growth returns null and leaves the old block valid and unchanged.
        if (c > b) return nullptr;
        // Shrinking without a smaller block: keep this one (counted below).
    }
    mem::SpinGuard lock(m_Lock);
    CountRequested(m_Classes[(b - 1) >> 4], b, size);
    return block;
}

void* PoolAllocator::MallocDebug(uint32_t size, uint32_t, const char*, uint32_t)
{
    return Malloc(size);
}

void* PoolAllocator::ReallocDebug(void* block, uint32_t size, uint32_t, const char*, uint32_t)
{
    return Realloc(block, size);
}

void PoolAllocator::FreeDebug(void* block, const char*, uint32_t)
{
    Free(block);
}

void* PoolAllocator::MoveTo(Allocator* destination, void* block, uint32_t size)
{
    return MoveToDebug(destination, block, size, 0, "poolallocator", 534);
}

// Copies the block into another allocator and then frees it here. If the destination has no memory
// the result is null and the source block stays with the caller.
void* PoolAllocator::MoveToDebug(Allocator* destination, void* block, uint32_t size, uint32_t, const char*,
                                 uint32_t)
{
    // No lock held across the destination's Malloc: it may be this allocator.
    void* moved = destination->Malloc(size);
    if (!moved) return nullptr;
    // The smaller of the two sizes, so neither the old block is read past its end nor the new one
    // overrun.
    std::memcpy(moved, block, std::min(GetBlockSize(block), size));
    Free(block);
    return moved;
}

// Adds the unfolded deltas of all bound threads without flushing anything. Single deltas may be
// negative: one thread takes 5 and another frees 2 of them, and 5 - 2 gives 3. Threads keep
// working meanwhile, so the figure is a momentary one.
uint32_t PoolAllocator::GetLiveCount()
{
    mem::SpinGuard lock(m_Lock);
    int64_t live = m_Totals.allocations.current;
    for (mem::PoolThreadCache* cache = m_pCaches; cache; cache = cache->next)
        for (mem::PoolClassCache& cc : cache->classes) live += cc.delta.load(std::memory_order_relaxed);
    return uint32_t(live);
}

// An index of kClassCount or above gives the pool's total. The flush folds this thread's counts
// first, so its peaks are included too.
mem::UsageCounters PoolAllocator::GetCounters(uint32_t index)
{
    mem::UsageCounters counters[kClassCount + 1];
    Page* emptied = nullptr;
    {
        mem::SpinGuard lock(m_Lock);
        FlushOwnCache(emptied);
        Snapshot(counters);
    }
    ReleasePages(emptied);
    return counters[index < kClassCount ? index : kClassCount];
}

// Reads the header of the page around the address, so the address must lie in a page of a pool;
// nothing here checks that.
uint32_t PoolAllocator::GetBlockSize(const void* block)
{
    auto* page = reinterpret_cast<const Page*>(uintptr_t(block) & ~uintptr_t(mem::kPageSize - 1));
    return page->blockSize;
}

// ---------------------------------------------------------------------------
// Statistics

void PoolAllocator::DumpStatistics(uint32_t flags, const uint32_t*, const uint32_t*, BlockWriterStream* stream,
                                   const char* title)
{
    Page* emptied = nullptr;
    {
        mem::SpinGuard lock(m_Lock);
        FlushOwnCache(emptied);
        DumpLocked(flags, stream, title);
    }
    ReleasePages(emptied);
}

void PoolAllocator::DumpLocked(uint32_t flags, BlockWriterStream* stream, const char* title)
{
    // Without a stream the dump goes to the debugger stream, and if there is none either it does
    // nothing.
    if (!stream) stream = GetDebuggerStream();
    if (!stream) return;
    if (title) StreamPrintf(stream, "%s", title);
    if (flags & mem::STAT_USAGE)
    {
        mem::UsageCounters counters[kClassCount + 1];
        Snapshot(counters);
        DumpUsage(stream, counters);
    }
    if (flags & mem::STAT_TAGS)
        StreamPrintf(stream, "\r\nDumping tags statistics for PoolAllocator 0x%08llX\tOverhead per alloc: %u\r\n",
                     mem::DumpAddress(this), 0u);
    if (flags & mem::STAT_LIVE_BLOCKS) DumpLiveBlocks(stream);
    if (flags & mem::STAT_FREE_LISTS) DumpFreeLists(stream);
    stream->FlushPending();
}

void PoolAllocator::DumpUsage(BlockWriterStream* stream, const mem::UsageCounters* counters)
{
    StreamPrintf(stream, "\r\nDumping usage statistics for PoolAllocator 0x%08llX\tOverhead per alloc: %u\r\n",
                 mem::DumpAddress(this), 0u);
    mem::WriteUsageTitles(stream, "Pool Size");
    char label[16];
    for (uint32_t i = 0; i < kClassCount; ++i)
    {
        std::snprintf(label, sizeof(label), "%u", m_Classes[i].blockSize);
        mem::WriteUsageRow(stream, label, counters[i]);
    }
    mem::WriteUsageRow(stream, "TOTAL", counters[kClassCount]);
    StreamPrintf(stream, "\r\n");
}

// Reads a page's free runs into runs, sorted by offset, and returns false if the page does not add
// up, so that it is left out of the dump. The array needs room for kMaxRuns entries.
bool PoolAllocator::CollectRuns(Page* page, uint32_t* runs, uint32_t& runCount)
{
    Allocator* owner = m_pPageManager->GetOwner(page);
    if (owner != this)
    {
        RaiseWarning(MEM_GetMemoryCategory(), &s_lPageOwnerWarning, "poolallocatorpage", 804,
                     "Invalid Page Owner while dumping memory statistics!. Allocator: 0x%08llX. Page: 0x%08llX. "
                     "Marked Owner: 0x%08llX\n",
                     mem::DumpAddress(this), mem::DumpAddress(page), mem::DumpAddress(owner));
        return false;
    }
    // End of the last whole block, not of the page: with 256-byte blocks 32 + 15 * 256 is 3872,
    // and an offset from there on is rejected.
    const uint32_t areaEnd = kHeaderSize + page->blockCount * page->blockSize;
    uint32_t freeBlocks = 0;
    runCount = 0;
    for (uint32_t offset = page->freeHead; offset; offset = RunNext(page->Bytes() + offset))
    {
        // The limit on runs also ends the walk should the links form a loop.
        if (runCount == kMaxRuns || offset < kHeaderSize || offset >= areaEnd) return false;
        if ((offset - kHeaderSize) % page->blockSize) return false;
        uint32_t count = RunCount(page->Bytes() + offset);
        if (count == 0 || count > (areaEnd - offset) / page->blockSize) return false;
        freeBlocks += count;
        runs[runCount++] = offset;
    }
    // The free blocks found in the runs must match the header's count; a full page passes with no
    // runs at all.
    if (freeBlocks != page->blockCount - page->allocated) return false;
    // The list is in order of freeing, while ListPage steps through the page by rising address.
    std::sort(runs, runs + runCount);
    return true;
}

void PoolAllocator::ListPage(BlockWriterStream* stream, Page* page, const uint32_t* runs, uint32_t runCount)
{
    StreamPrintf(stream, "%-12s\t%12s\r\n", "Address", "Used size");
    // Walks blocks and sorted runs side by side. With 64-byte blocks a run of 2 at offset 96 hides
    // the blocks at 96 and 160; at 224 the run has ended (96 + 128) and the next run is looked at.
    uint32_t run = 0;
    for (uint32_t i = 0; i < page->blockCount; ++i)
    {
        uint32_t offset = kHeaderSize + i * page->blockSize;
        while (run < runCount && runs[run] + RunCount(page->Bytes() + runs[run]) * page->blockSize <= offset) ++run;
        if (run < runCount && runs[run] <= offset) continue;
        StreamPrintf(stream, "0x%08llX\t%14u\r\n", mem::DumpAddress(page->Bytes() + offset), page->blockSize);
    }
    StreamPrintf(stream, "Number of allocations: %u\tMax number of allocations: %u\r\n\r\n", page->allocated,
                 page->blockCount);
}

void PoolAllocator::ListFreeRuns(BlockWriterStream* stream, Page* page, const uint32_t* runs, uint32_t runCount)
{
    if (runCount == 0) return;
    StreamPrintf(stream, "\r\nFreelist PoolAllocatorPage: 0x%08llX(max alloc size: %u bytes)\r\n%-12s\t%12s\r\n",
                 mem::DumpAddress(page), page->blockSize, "Address", "size");
    // The second column is the run's length in blocks, not in bytes.
    for (uint32_t i = 0; i < runCount; ++i)
        StreamPrintf(stream, "0x%08llX\t%14u\r\n", mem::DumpAddress(page->Bytes() + runs[i]),
                     RunCount(page->Bytes() + runs[i]));
    StreamPrintf(stream, "Number of nodes: %u\r\n", runCount);
}

void PoolAllocator::DumpLiveBlocks(BlockWriterStream* stream)
{
    // Prints nothing, not even the heading, when no class has a listed page. The kept page has no
    // blocks in use and is not considered.
    bool any = std::any_of(std::begin(m_Classes), std::end(m_Classes),
                           [](const SizeClass& sc) { return sc.fullHead || sc.availableHead; });
    if (!any) return;
    StreamPrintf(stream, "\r\nDumping allocations for PoolAllocator 0x%08llX\r\n", mem::DumpAddress(this));
    uint32_t runs[kMaxRuns];
    uint32_t runCount = 0;
    for (SizeClass& sc : m_Classes)
    {
        if (!sc.fullHead && !sc.availableHead) continue;
        StreamPrintf(stream, "Pool: %u bytes\r\n", sc.blockSize);
        for (Page* head : {sc.fullHead, sc.availableHead})
            for (Page* page = head; page; page = PageOf(page->next))
                if (CollectRuns(page, runs, runCount)) ListPage(stream, page, runs, runCount);
    }
    StreamPrintf(stream, "\r\nEnd of allocations for PoolAllocator 0x%08llX\r\n", mem::DumpAddress(this));
}

void PoolAllocator::DumpFreeLists(BlockWriterStream* stream)
{
    StreamPrintf(stream, "\r\nDumping freelists for PoolAllocator 0x%08llX\r\n", mem::DumpAddress(this));
    uint32_t runs[kMaxRuns];
    uint32_t runCount = 0;
    // Full pages are visited as well, though they print nothing unless their run list is damaged
    // enough to raise a warning about the owner.
    for (SizeClass& sc : m_Classes)
        for (Page* head : {sc.fullHead, sc.availableHead})
            for (Page* page = head; page; page = PageOf(page->next))
                if (CollectRuns(page, runs, runCount)) ListFreeRuns(stream, page, runs, runCount);
    StreamPrintf(stream, "\r\nEnd of freelists for PoolAllocator 0x%08llX\r\n", mem::DumpAddress(this));
}

}  // namespace ixo
