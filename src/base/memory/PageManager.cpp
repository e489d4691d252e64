/*
 * Hands out runs of 4 KB pages to allocators from one reserved stretch of address space. The
 * native layer reserves the arena once and commits or recycles regions of it; the manager turns
 * such regions into metapages, carves runs from them through a free-range tracker, and records
 * owner and run start for every page in a side table, so a bare address can be traced back without
 * a lock. A request goes to the oldest metapage with a large enough gap, and a new metapage is
 * made only when none fits. Each layer has its own lock, and the manager's is held while the
 * native one is taken, so never call the other way round.
 */
#include "base/memory/PageManager.h"

#include "base/core/ErrorManager.h"
#include "base/core/Singleton.h"
#include "base/memory/Allocator.h"
#include "base/memory/SystemAllocator.h"
#include "platform/os/OSvirtualmem.h"

#include <algorithm>
#include <cstring>

#if defined(KOO_ASAN)
#include <sanitizer/lsan_interface.h>
#endif

namespace ixo
{
namespace
{
constexpr uint64_t kMetapageGranularity = 0x10000;
constexpr uint32_t kRunIndexMask = 0x00FFFFFFu;
// The arena spans at most 2^24 pages, so a run's first page index fits the
// 24 bits of the packed word. A smaller arena is tried when the system
// refuses the largest.
constexpr uint64_t kArenaSizes[] = {uint64_t(1) << 36, uint64_t(1) << 34, uint64_t(1) << 32, uint64_t(1) << 30};
}  // namespace

struct PageManager::Metapage
{
    // The block spans base up to, but not including, end. The sequence is handed out in rising
    // order and gives the age that FirstFitting and FreePages compare.
    uint8_t* base;
    uint8_t* first;
    uint8_t* end;
    mem::FreeRangeTracker tracker;
    uint64_t size;
    uint32_t pageCount;
    uint32_t usedPages;
    uint32_t largest;  // the tracker's largest free range, kept beside it to spare the search a tree walk
    uint64_t sequence;
    mem::PeakCounter freePages;
    mem::PeakCounter pagesInUse;
    mem::PeakCounter runs;
};

// ---------------------------------------------------------------------------
// PageManagerNative

PageManagerNative::PageManagerNative()
{
    // Sizes are tried from largest to smallest, and the first success becomes one free range
    // starting at offset 0. m_Free maps the offset of a free range to its length.
    for (uint64_t size : kArenaSizes)
    {
        m_pLow = static_cast<uint8_t*>(OS_VirtualReserve(size));
        if (m_pLow)
        {
            m_ullSize = size;
            m_Free[0] = size;
#if defined(KOO_ASAN)
            // The leak checker scans the readable parts of the arena, so heap
            // blocks referenced only from engine objects are not reported.
            __lsan_register_root_region(m_pLow, size);
#endif
            break;
        }
    }
}

// The reservation stays mapped at exit: threads that are still running while
// exit handlers run (I/O threads, a fatal report's exit) may still touch
// blocks in it. The system takes the address space back when the process ends.
PageManagerNative::~PageManagerNative() = default;

PageManagerNative* PageManagerNative::GetInstance()
{
    return Singleton<PageManagerNative>::GetInstance();
}

void PageManagerNative::GetAddressRange(uint8_t*& low, uint8_t*& high) const
{
    low = m_pLow;
    high = m_pLow + m_ullSize;
}

void* PageManagerNative::Reserve(uint64_t bytes)
{
    OS_Lock lock(m_Lock);
    // A region kept by Release is still committed, so reuse needs no system call, but it also
    // still holds its old contents. Only an exact size match is taken, searching from the most
    // recently kept.
    for (size_t i = m_Kept.size(); i-- > 0;)
        if (m_Kept[i].bytes == bytes)
        {
            uint8_t* address = m_Kept[i].address;
            m_Kept.erase(m_Kept.begin() + ptrdiff_t(i));
            m_ullKeptBytes -= bytes;
            return address;
        }
    for (auto it = m_Free.begin(); it != m_Free.end(); ++it)
    {
        if (it->second < bytes) continue;
        // Offset and remainder are copied out first because the erase invalidates the iterator.
        // With a free range of 0x40000 at offset 0, a request for 0x10000 returns offset 0 and
        // leaves 0x30000 free at 0x10000.
        uint64_t offset = it->first, left = it->second - bytes;
        m_Free.erase(it);
        if (left) m_Free[offset + bytes] = left;
        if (OS_VirtualCommit(m_pLow + offset, bytes)) return m_pLow + offset;
        // The range has already left m_Free, so a failed commit must put it back or that address
        // space would be lost.
        ReturnToSystem(m_pLow + offset, bytes);
        return nullptr;
    }
    return nullptr;
}

void PageManagerNative::Release(void* address, uint64_t bytes)
{
    OS_Lock lock(m_Lock);
    // Up to kKeptBytes of released regions stay committed for Reserve to find again; whatever
    // would pass that limit is decommitted at once.
    if (m_ullKeptBytes + bytes <= kKeptBytes)
    {
        m_Kept.push_back(Kept{static_cast<uint8_t*>(address), bytes});
        m_ullKeptBytes += bytes;
        return;
    }
    ReturnToSystem(address, bytes);
}

// Takes no lock itself, as Reserve and Release both call it with m_Lock held. It merges the range
// with free neighbours so that large requests can still be met: with 0x10000 free at 0 and at
// 0x30000, returning 0x20000 at 0x10000 first absorbs the later range, then extends the earlier
// one, leaving a single range of 0x40000 at 0.
void PageManagerNative::ReturnToSystem(void* address, uint64_t bytes)
{
    OS_VirtualDecommit(address, bytes);
    uint64_t offset = uint64_t(static_cast<uint8_t*>(address) - m_pLow);
    auto next = m_Free.lower_bound(offset);
    if (next != m_Free.end() && offset + bytes == next->first)
    {
        bytes += next->second;
        // The erase answers the entry after the absorbed one, so the step back below still lands
        // on the range just before this one.
        next = m_Free.erase(next);
    }
    if (next != m_Free.begin())
    {
        auto prev = std::prev(next);
        if (prev->first + prev->second == offset)
        {
            prev->second += bytes;
            return;
        }
    }
    m_Free[offset] = bytes;
}

// ---------------------------------------------------------------------------
// PageManager

PageManager::PageManager(uint64_t initial, uint64_t maximum, uint32_t growth)
    : m_ullInitial(initial), m_ullMaximum(maximum), m_ulGrowth(growth)
{
    SystemAllocator::GetInstance();
    PageManagerNative* native = PageManagerNative::GetInstance();
    native->GetAddressRange(m_pLow, m_pHigh);
    for (auto& owner : m_Owners) owner.store(nullptr, std::memory_order_relaxed);
    uint64_t pages = uint64_t(m_pHigh - m_pLow) >> mem::kPageShift;
    // One entry per arena page, rounded up to whole pages. m_pTable is set only if both the
    // reserve and the commit succeed; AllocatePages tests it and returns null without a table.
    m_ullTableBytes = (pages * sizeof(Entry) + mem::kPageSize - 1) & ~uint64_t(mem::kPageSize - 1);
    // Fresh anonymous memory reads as zero and is backed only where written.
    void* table = m_ullTableBytes ? OS_VirtualReserve(m_ullTableBytes) : nullptr;
    if (table && OS_VirtualCommit(table, m_ullTableBytes)) m_pTable = static_cast<Entry*>(table);
    s_pLive.store(this, std::memory_order_release);
}

PageManager::~PageManager()
{
    s_pLive.store(nullptr, std::memory_order_release);
    // Metapages and the page table stay mapped for the same reason as the
    // reservation; only the bookkeeping goes.
    for (auto* set : {&m_AvailableBySequence, &m_FullBySequence})
        for (auto& [sequence, metapage] : *set) delete metapage;
}

PageManager* PageManager::GetInstance()
{
    return Singleton<PageManager>::GetInstance();
}

// Answers the owner's slot number, taking a new slot at first use; 0 means that every slot is
// taken, which is why numbering starts at 1. The scan goes on past an empty slot because the owner
// may be registered further along, and stopping early would give it two handles.
uint32_t PageManager::OwnerHandle(Allocator* owner)
{
    uint32_t empty = 0;
    for (uint32_t i = 1; i <= kMaxOwners; ++i)
    {
        Allocator* a = m_Owners[i].load(std::memory_order_relaxed);
        if (a == owner) return i;
        if (!a && !empty) empty = i;
    }
    if (empty) m_Owners[empty].store(owner, std::memory_order_release);
    return empty;
}

void PageManager::ForgetOwner(Allocator* owner)
{
    // Uses the live pointer instead of GetInstance, so an allocator that outlives the manager
    // returns quietly. The freed slot can go to another allocator, so pages still marked with the
    // old handle would then appear to belong to the newcomer.
    PageManager* manager = s_pLive.load(std::memory_order_acquire);
    if (!manager) return;
    OS_Lock lock(manager->m_Lock);
    for (uint32_t i = 1; i <= kMaxOwners; ++i)
        if (manager->m_Owners[i].load(std::memory_order_relaxed) == owner)
            manager->m_Owners[i].store(nullptr, std::memory_order_release);
}

uint8_t* PageManager::GetRunStart(const void* address) const
{
    const Entry* entry = EntryOf(address);
    if (!entry) return nullptr;
    // The index is meaningful for owned pages only: free and released pages carry index 0, so
    // check the page state as well.
    return PageAddress(entry->word.load(std::memory_order_relaxed) & kRunIndexMask);
}

uint32_t PageManager::GetPageState(const void* address) const
{
    const Entry* entry = EntryOf(address);
    return entry ? entry->word.load(std::memory_order_relaxed) >> 24 : PAGE_STATE_UNMANAGED;
}

void PageManager::SetPageTag(const void* first, uint32_t count, uint32_t tag)
{
    Entry* entry = &m_pTable[uint64_t(static_cast<const uint8_t*>(first) - m_pLow) >> mem::kPageShift];
    for (uint32_t i = 0; i < count; ++i)
    {
        // kMaxOwners doubles as the mask for the handle in the low bits, and the tag sits above
        // it: handle 3 with tag 5 is stored as 0x503. AllocatePages writes the bare handle, so a
        // tag has to be set again for each new run.
        uint32_t handle = entry[i].owner.load(std::memory_order_relaxed) & kMaxOwners;
        entry[i].owner.store(handle | (tag << 8), std::memory_order_relaxed);
    }
}

void PageManager::MarkPages(uint8_t* first, uint32_t count, uint32_t owner, uint32_t word)
{
    Entry* entry = &m_pTable[uint64_t(first - m_pLow) >> mem::kPageShift];
    for (uint32_t i = 0; i < count; ++i)
    {
        entry[i].owner.store(owner, std::memory_order_relaxed);
        entry[i].word.store(word, std::memory_order_relaxed);
    }
}

void* PageManager::TakeRun(Metapage* m, uint32_t count)
{
    uint32_t length = count;
    uint8_t* run = m->tracker.TakeRange(length);
    if (!run) return nullptr;
    SetLargest(m, m->tracker.GetLargest());
    m->usedPages += count;
    m->pagesInUse.Add(count);
    m->freePages.Sub(count);
    m->runs.Add(1);
    // A metapage with no page left moves to the full maps. The sequence map and the end map must
    // change together, since FreePages looks up by end and then erases by both keys.
    if (m->usedPages == m->pageCount)
    {
        m_AvailableBySequence.erase(m->sequence);
        m_AvailableByEnd.erase(uintptr_t(m->end));
        m_FullBySequence[m->sequence] = m;
        m_FullByEnd[uintptr_t(m->end)] = m;
    }
    return run;
}

PageManager::Metapage* PageManager::NewMetapage(uint32_t count)
{
    uint64_t needed = uint64_t(count) << mem::kPageShift;
    // The first region takes the initial size and later ones the growth step, raised to the
    // request and cut to the room left under the maximum. With a growth of 0x10000 and room to
    // spare, 20 pages need 0x14000 bytes, which round up to 0x20000, or 32 pages.
    uint64_t size = m_ullReserved == 0 ? m_ullInitial : m_ulGrowth;
    if (size < needed) size = needed;
    uint64_t room = m_ullMaximum > m_ullReserved ? m_ullMaximum - m_ullReserved : 0;
    if (size > room) size = room;
    size = (size + kMetapageGranularity - 1) & ~(kMetapageGranularity - 1);
    if (size < needed || size == 0) return nullptr;
    void* base = PageManagerNative::GetInstance()->Reserve(size);
    if (!base) return nullptr;
    // The parentheses matter: they zero the plain fields, and SetLargest reads the old largest
    // value to decide whether there is a bucket entry to remove.
    Metapage* m = new Metapage();
    m->base = static_cast<uint8_t*>(base);
    m->first = m->base;  // the arena and every region in it are 4 KB aligned
    m->end = m->base + size;
    m->size = size;
    m->pageCount = uint32_t(size >> mem::kPageShift);
    m->usedPages = 0;
    m->sequence = m_ullNextSequence++;
    m->tracker.Init(m->first, mem::kPageSize);
    m->tracker.AddRange(m->first, m->pageCount);
    SetLargest(m, m->pageCount);
    m->freePages.Add(m->pageCount);
    m_AvailableBySequence[m->sequence] = m;
    m_AvailableByEnd[uintptr_t(m->end)] = m;
    MarkPages(m->first, m->pageCount, 0, PAGE_STATE_FREE << 24);
    m_MetapagePages.Add(m->pageCount);
    m_ullReserved += size;
    return m;
}

void* PageManager::AllocatePages(Allocator* owner, uint32_t count)
{
    if (count == 0 || !m_pTable) return nullptr;
    OS_Lock lock(m_Lock);
    uint32_t handle = OwnerHandle(owner);
    if (!handle) return nullptr;
    uint8_t* run = nullptr;
    if (Metapage* fitting = FirstFitting(count)) run = static_cast<uint8_t*>(TakeRun(fitting, count));
    if (!run)
    {
        Metapage* fresh = NewMetapage(count);
        if (!fresh) return nullptr;
        run = static_cast<uint8_t*>(TakeRun(fresh, count));
    }
    MEM_UNPOISON(run, uint64_t(count) << mem::kPageShift);
    // Every page of the run gets the same word, with the index of the run's first page in the low
    // 24 bits and the state above, so an address anywhere in the run leads to its start.
    MarkPages(run, count, handle, (PageIndex(run) & kRunIndexMask) | (PAGE_STATE_OWNED << 24));
    m_Pages.Add(count);
    m_Runs.Add(1);
    return run;
}

PageManager::Metapage* PageManager::FindMetapage(uint8_t* first, uint32_t count, bool& wasFull)
{
    uint8_t* last = first + (uint64_t(count) << mem::kPageShift);
    auto holds = [&](std::map<uintptr_t, Metapage*>& byEnd) -> Metapage* {
        // Finds the first metapage ending beyond the address. Ends are exclusive, so with ends at
        // 0x20000 and 0x50000 the address 0x20000 selects the second; the check below then rejects
        // addresses in a gap and runs that cross the end.
        auto it = byEnd.upper_bound(uintptr_t(first));
        if (it == byEnd.end()) return nullptr;
        Metapage* m = it->second;
        return first >= m->first && last <= m->end ? m : nullptr;
    };
    wasFull = false;
    if (Metapage* m = holds(m_AvailableByEnd)) return m;
    Metapage* m = holds(m_FullByEnd);
    wasFull = m != nullptr;
    return m;
}

void PageManager::FreePages(Allocator*, void* firstPage, uint32_t count)
{
    OS_Lock lock(m_Lock);
    uint8_t* first = static_cast<uint8_t*>(firstPage);
    bool wasFull = false;
    Metapage* m = count ? FindMetapage(first, count, wasFull) : nullptr;
    if (!m)
        RaiseFatal(MEM_GetMemoryCategory(), "metapage", 327,
                   "Unable to find the metapage containing page 0x%08llX [Length: %u] in the metapage manager!",
                   (unsigned long long)uintptr_t(first), count);
    MarkPages(first, count, 0, PAGE_STATE_FREE << 24);
    // The move back to the available maps must come before the age test and ReleaseMetapage, which
    // both rely on the metapage being there.
    if (wasFull)
    {
        m_FullBySequence.erase(m->sequence);
        m_FullByEnd.erase(uintptr_t(m->end));
        m_AvailableBySequence[m->sequence] = m;
        m_AvailableByEnd[uintptr_t(m->end)] = m;
    }
    m->tracker.AddRange(first, count);
    SetLargest(m, m->tracker.GetLargest());
    m->usedPages -= count;
    m->pagesInUse.Sub(count);
    m->freePages.Add(count);
    m->runs.Sub(1);
    m_Pages.Sub(count);
    m_Runs.Sub(1);
    // With a nonzero initial size, the oldest metapage stays even when empty; any other is
    // released once its last page is freed.
    bool oldest = m_FullBySequence.empty() || m->sequence < m_FullBySequence.begin()->first;
    oldest = oldest && m_AvailableBySequence.begin()->first == m->sequence;
    bool keep = m_ullInitial != 0 && oldest;
    if (m->usedPages == 0 && !keep) ReleaseMetapage(m);
}

// Call this after every tracker change. Buckets below kLargestBuckets hold one exact size and the
// last holds everything from there up; a metapage with nothing free is in no bucket.
void PageManager::SetLargest(Metapage* m, uint32_t largest)
{
    if (m->largest) m_ByLargest[std::min(m->largest, kLargestBuckets)].erase(m->sequence);
    m->largest = largest;
    if (largest) m_ByLargest[std::min(largest, kLargestBuckets)].emplace(m->sequence, m);
}

PageManager::Metapage* PageManager::FirstFitting(uint32_t count) const
{
    Metapage* best = nullptr;
    // In these buckets every metapage fits, so comparing the oldest of each is enough. If bucket 3
    // starts with sequence 9 and bucket 5 with sequence 4, a request for 3 pages picks 4.
    for (uint32_t b = std::min(count, kLargestBuckets); b < kLargestBuckets; ++b)
        if (!m_ByLargest[b].empty() && (!best || m_ByLargest[b].begin()->first < best->sequence))
            best = m_ByLargest[b].begin()->second;
    // Sizes vary in the last bucket, so each has to be checked, in order of age; the walk stops
    // once it passes the best candidate found so far.
    for (const auto& [sequence, m] : m_ByLargest[kLargestBuckets])
    {
        if (best && sequence > best->sequence) break;
        if (m->largest >= count) return m;
    }
    return best;
}

void PageManager::ReleaseMetapage(Metapage* m)
{
    // Must run while the sequence and old largest value are still readable, or the bucket would
    // keep a pointer to the deleted metapage.
    SetLargest(m, 0);
    m_MetapagePages.Sub(m->pageCount);
    MarkPages(m->first, m->pageCount, 0, 0);
    m_ullReserved -= m->size;
    m_AvailableBySequence.erase(m->sequence);
    m_AvailableByEnd.erase(uintptr_t(m->end));
    PageManagerNative::GetInstance()->Release(m->base, m->size);
    delete m;
}

PageManager::Statistics PageManager::GetStatistics()
{
    // The lock makes the figures agree with each other. The reserved bytes cover current metapages
    // only, not regions the native layer keeps for reuse.
    OS_Lock lock(m_Lock);
    return Statistics{m_MetapagePages, m_Pages, m_Runs, m_ullReserved,
                      uint32_t(m_AvailableBySequence.size() + m_FullBySequence.size())};
}

}  // namespace ixo
