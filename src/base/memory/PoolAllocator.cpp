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
namespace
{
int32_t s_lNoPageWarning = 0;
int32_t s_lPageOwnerWarning = 0;
constexpr uint32_t kBlockArea = mem::kPageSize - PoolAllocator::kHeaderSize;  // 4064
constexpr uint32_t kMaxRuns = 256;

// A free run lives in its first block: next run's offset in the page (0 =
// last), number of consecutive free blocks.
uint32_t RunNext(const uint8_t* run) { return mem::Load32(run); }
uint32_t RunCount(const uint8_t* run) { return mem::Load32(run + 4); }
void SetRun(uint8_t* run, uint32_t next, uint32_t count)
{
    mem::Store32(run, next);
    mem::Store32(run + 4, count);
}
}  // namespace

struct PoolAllocator::Page
{
    uint32_t start;       // kStartMarker
    uint32_t prev;        // previous page in its list (page index + 1; 0 at the head)
    uint32_t next;        // next page in its list (0 at the tail)
    uint32_t freeHead;    // offset of the first free run, 0 when the page is full
    uint32_t blockSize;   // 16 to 256
    uint32_t allocated;   // blocks handed out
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
    m_lCategory = errors ? errors->AddAllocatorCategory(MEM_GetMemoryCategory(), categoryName) : -1;
    for (uint32_t i = 0; i < kClassCount; ++i) m_Classes[i].blockSize = 16 * (i + 1);
}

PoolAllocator::~PoolAllocator()
{
    DumpStatistics(mem::STAT_LIVE_BLOCKS, nullptr, nullptr, nullptr, nullptr);
    FreeAll();
}

PoolAllocator::Page* PoolAllocator::PageOf(uint32_t link) const
{
    return link ? reinterpret_cast<Page*>(m_pPageManager->PageAddress(link - 1)) : nullptr;
}

uint32_t PoolAllocator::LinkOf(const Page* page) const
{
    return page ? m_pPageManager->PageIndex(page) + 1 : 0;
}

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

PoolAllocator::Page* PoolAllocator::NewPage(SizeClass& sc)
{
    Page* page = sc.kept;
    if (page)
        sc.kept = nullptr;  // its blocks are still poisoned from their last free
    else
    {
        page = static_cast<Page*>(m_pPageManager->AllocatePages(this, 1));
        if (!page) return nullptr;
        MEM_POISON(page->Bytes() + kHeaderSize, kBlockArea);
    }
    page->start = mem::kStartMarker;
    page->end = mem::kEndMarker;
    page->freeHead = kHeaderSize;
    page->blockSize = sc.blockSize;
    page->allocated = 0;
    page->blockCount = kBlockArea / sc.blockSize;
    SetRun(page->Bytes() + kHeaderSize, 0, page->blockCount);
    Link(sc.availableHead, sc.availableTail, page);
    sc.counters.pages.Add(1);
    m_Totals.pages.Add(1);
    return page;
}

PoolAllocator::Page* PoolAllocator::FindPage(uint32_t size, SizeClass*& sc)
{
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

void* PoolAllocator::TakeBlock(Page* page, SizeClass& sc)
{
    const uint32_t blockSize = page->blockSize;
    uint8_t* run = page->Bytes() + page->freeHead;
    uint32_t next = RunNext(run), count = RunCount(run);
    ++page->allocated;
    if (count > 1)
    {
        SetRun(run + blockSize, next, count - 1);
        page->freeHead += blockSize;
    }
    else
        page->freeHead = next;
    CountTake(sc, blockSize);
    if (page->freeHead == 0)
    {
        Unlink(sc.availableHead, sc.availableTail, page);
        Link(sc.fullHead, sc.fullTail, page);
        sc.counters.fullPages.Add(1);
        m_Totals.fullPages.Add(1);
    }
    MEM_UNPOISON(run, blockSize);
    return run;
}

void* PoolAllocator::MallocLocked(uint32_t size)
{
    SizeClass* sc = &m_Classes[size ? (size - 1) >> 4 : 0];
    if (void* block = sc->cached)
    {
        sc->cached = mem::LoadPointer(block);
        --sc->cachedCount;
        CountTake(*sc, sc->blockSize);
        MEM_UNPOISON(block, sc->blockSize);
        return block;
    }
    Page* page = FindPage(size, sc);
    return page ? TakeBlock(page, *sc) : nullptr;
}

void* PoolAllocator::Malloc(uint32_t size)
{
    // Requests above the largest class are not served (0 takes a 16-byte block).
    if (size > kMaxSize) return nullptr;
    void* block;
    {
        mem::SpinGuard lock(m_Lock);
        block = MallocLocked(size);
    }
    if (!block)
        RaiseWarning(MEM_GetMemoryCategory(), &s_lNoPageWarning, "poolallocator", 136,
                     "PoolAllocator::Malloc(): Unable to find a suitable page for allocation! Size: %u. Returning NULL.",
                     size);
    return block;
}

PoolAllocator::Page* PoolAllocator::ReturnToPage(SizeClass& sc, Page* page, void* block)
{
    bool wasFull = page->freeHead == 0;
    SetRun(static_cast<uint8_t*>(block), page->freeHead, 1);
    page->freeHead = uint32_t(static_cast<uint8_t*>(block) - page->Bytes());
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
    sc.counters.pages.Sub(1);
    m_Totals.pages.Sub(1);
    if (sc.kept) return page;
    sc.kept = page;
    return nullptr;
}

void PoolAllocator::FlushCache(SizeClass& sc)
{
    // The stack holds the newest block on top: reverse it so the pages see
    // the frees in the order they happened.
    void* oldest = nullptr;
    for (void* block = sc.cached; block;)
    {
        void* next = mem::LoadPointer(block);
        mem::StorePointer(block, oldest);
        oldest = block;
        block = next;
    }
    sc.cached = nullptr;
    sc.cachedCount = 0;
    for (void* block = oldest; block;)
    {
        void* next = mem::LoadPointer(block);
        Page* page = reinterpret_cast<Page*>(uintptr_t(block) & ~uintptr_t(mem::kPageSize - 1));
        if (Page* emptied = ReturnToPage(sc, page, block)) m_pPageManager->FreePages(this, emptied, 1);
        block = next;
    }
}

void PoolAllocator::FlushCaches()
{
    for (SizeClass& sc : m_Classes)
        if (sc.cached) FlushCache(sc);
}

void PoolAllocator::Free(void* block)
{
    if (!block) return;
    Page* emptied = nullptr;
    {
        mem::SpinGuard lock(m_Lock);
        Page* page = reinterpret_cast<Page*>(uintptr_t(block) & ~uintptr_t(mem::kPageSize - 1));
        const uint32_t blockSize = page->blockSize;
        SizeClass& sc = m_Classes[(blockSize - 1) >> 4];
        CountGive(sc, blockSize);
        MEM_POISON(block, blockSize);
        if (sc.cachedCount < kCachedBlocks)
        {
            mem::StorePointer(block, sc.cached);
            sc.cached = block;
            ++sc.cachedCount;
        }
        else
            emptied = ReturnToPage(sc, page, block);
    }
    if (emptied) m_pPageManager->FreePages(this, emptied, 1);
}

void PoolAllocator::FreeAll()
{
    mem::SpinGuard lock(m_Lock);
    for (SizeClass& sc : m_Classes)
    {
        for (Page* head : {sc.fullHead, sc.availableHead})
            for (Page* page = head; page;)
            {
                Page* next = PageOf(page->next);
                m_pPageManager->FreePages(this, page, 1);
                page = next;
            }
        if (sc.kept) m_pPageManager->FreePages(this, sc.kept, 1);
        sc.fullHead = sc.fullTail = sc.availableHead = sc.availableTail = sc.kept = nullptr;
        sc.cached = nullptr;
        sc.cachedCount = 0;
        sc.counters.ClearCurrent();
    }
    m_Totals.ClearCurrent();
}

void* PoolAllocator::Realloc(void* block, uint32_t size)
{
    if (!block) return Malloc(size);
    uint32_t b = GetBlockSize(block);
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

void* PoolAllocator::MoveToDebug(Allocator* destination, void* block, uint32_t size, uint32_t, const char*,
                                 uint32_t)
{
    // No lock held across the destination's Malloc: it may be this allocator.
    void* moved = destination->Malloc(size);
    if (!moved) return nullptr;
    std::memcpy(moved, block, std::min(GetBlockSize(block), size));
    Free(block);
    return moved;
}

uint32_t PoolAllocator::GetLiveCount()
{
    mem::SpinGuard lock(m_Lock);
    return m_Totals.allocations.current;
}

mem::UsageCounters PoolAllocator::GetCounters(uint32_t index)
{
    mem::SpinGuard lock(m_Lock);
    FlushCaches();
    return index < kClassCount ? m_Classes[index].counters : m_Totals;
}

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
    mem::SpinGuard lock(m_Lock);
    FlushCaches();
    if (!stream) stream = GetDebuggerStream();
    if (!stream) return;
    if (title) StreamPrintf(stream, "%s", title);
    if (flags & mem::STAT_USAGE) DumpUsage(stream);
    if (flags & mem::STAT_TAGS)
        StreamPrintf(stream, "\r\nDumping tags statistics for PoolAllocator 0x%08llX\tOverhead per alloc: %u\r\n",
                     mem::DumpAddress(this), 0u);
    if (flags & mem::STAT_LIVE_BLOCKS) DumpLiveBlocks(stream);
    if (flags & mem::STAT_FREE_LISTS) DumpFreeLists(stream);
    stream->FlushPending();
}

void PoolAllocator::DumpUsage(BlockWriterStream* stream)
{
    StreamPrintf(stream, "\r\nDumping usage statistics for PoolAllocator 0x%08llX\tOverhead per alloc: %u\r\n",
                 mem::DumpAddress(this), 0u);
    mem::WriteUsageTitles(stream, "Pool Size");
    char label[16];
    for (SizeClass& sc : m_Classes)
    {
        std::snprintf(label, sizeof(label), "%u", sc.blockSize);
        mem::WriteUsageRow(stream, label, sc.counters);
    }
    mem::WriteUsageRow(stream, "TOTAL", m_Totals);
    StreamPrintf(stream, "\r\n");
}

// Checks a page before listing it: its owner must be this allocator, and its
// free runs must lie in the block area and add up to the free blocks. runs
// receives up to kMaxRuns run offsets, sorted.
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
    const uint32_t areaEnd = kHeaderSize + page->blockCount * page->blockSize;
    uint32_t freeBlocks = 0;
    runCount = 0;
    for (uint32_t offset = page->freeHead; offset; offset = RunNext(page->Bytes() + offset))
    {
        if (runCount == kMaxRuns || offset < kHeaderSize || offset >= areaEnd) return false;
        if ((offset - kHeaderSize) % page->blockSize) return false;
        uint32_t count = RunCount(page->Bytes() + offset);
        if (count == 0 || count > (areaEnd - offset) / page->blockSize) return false;
        freeBlocks += count;
        runs[runCount++] = offset;
    }
    if (freeBlocks != page->blockCount - page->allocated) return false;
    std::sort(runs, runs + runCount);
    return true;
}

void PoolAllocator::ListPage(BlockWriterStream* stream, Page* page, const uint32_t* runs, uint32_t runCount)
{
    StreamPrintf(stream, "%-12s\t%12s\r\n", "Address", "Used size");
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
    for (uint32_t i = 0; i < runCount; ++i)
        StreamPrintf(stream, "0x%08llX\t%14u\r\n", mem::DumpAddress(page->Bytes() + runs[i]),
                     RunCount(page->Bytes() + runs[i]));
    StreamPrintf(stream, "Number of nodes: %u\r\n", runCount);
}

void PoolAllocator::DumpLiveBlocks(BlockWriterStream* stream)
{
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
    for (SizeClass& sc : m_Classes)
        for (Page* head : {sc.fullHead, sc.availableHead})
            for (Page* page = head; page; page = PageOf(page->next))
                if (CollectRuns(page, runs, runCount)) ListFreeRuns(stream, page, runs, runCount);
    StreamPrintf(stream, "\r\nEnd of freelists for PoolAllocator 0x%08llX\r\n", mem::DumpAddress(this));
}

}  // namespace ixo
