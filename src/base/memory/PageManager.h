#pragma once
// The page manager: the only source of memory of the pool and packed
// allocators. It hands out runs of 4 KB pages, each run owned by one
// allocator, and records every page's owner in a page table, which is what
// lets any block be freed through its owner.
//
// Pages come from metapages: regions of 64 KB multiples made usable on demand
// and given back as soon as they empty, each tracking its free pages with a
// free-range tracker in units of 4096 bytes. All metapages lie inside one
// arena of address space reserved at start, so the page table is one flat
// array over the arena and an address outside it belongs to nobody: the owner
// lookup covers the whole 64-bit space with one range test and one table read.
// Page links inside pages are 32-bit page indices relative to the arena.

#include "base/memory/FreeRangeTracker.h"

#include "platform/os/OSthread.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

namespace ixo
{

class Allocator;

/// The platform side: the arena, and regions made usable inside it.
class PageManagerNative
{
public:
    static constexpr const char* kClassName = "PageManagerNative";
    PageManagerNative();
    ~PageManagerNative();
    static PageManagerNative* GetInstance();

    /// [low, high): the arena, 4 KB aligned.
    void GetAddressRange(uint8_t*& low, uint8_t*& high) const;
    /// A readable and writable region of bytes inside the arena, or null.
    void* Reserve(uint64_t bytes);
    /// Gives a region from Reserve back. Up to kKeptBytes of given-back
    /// regions stay usable and serve later requests of the same size, so a
    /// metapage that empties and refills does not cost a round trip to the
    /// system each time; beyond that, regions go back to the system.
    void Release(void* address, uint64_t bytes);
    static constexpr uint64_t kKeptBytes = 256u << 20;

private:
    struct Kept
    {
        uint8_t* address;
        uint64_t bytes;
    };
    void ReturnToSystem(void* address, uint64_t bytes);
    std::vector<Kept> m_Kept;  // most recently given back last
    uint64_t m_ullKeptBytes = 0;
    uint8_t* m_pLow = nullptr;
    uint64_t m_ullSize = 0;
    std::map<uint64_t, uint64_t> m_Free;  // free extents of the arena: offset -> length
    OS_CriticalSection m_Lock;
};

/// Page tags: a pool page carries PAGE_TAG_POOL_CLASS | its size class index,
/// so a free finds the owner and the block's class in one table read.
enum : uint32_t
{
    PAGE_TAG_POOL_CLASS = 0x10000,
    PAGE_TAG_KIND_MASK = 0xFF0000,
};

/// Page states kept in bits 24 to 31 of a page's packed word.
enum : uint32_t
{
    PAGE_STATE_UNMANAGED = 0,
    PAGE_STATE_FREE = 1,
    PAGE_STATE_TABLE = 2,
    PAGE_STATE_OWNED = 3,
};

class PageManager
{
public:
    static constexpr const char* kClassName = "PageManager";
    static constexpr uint32_t kMaxOwners = 255;

    PageManager(uint64_t initial = 0, uint64_t maximum = ~uint64_t(0), uint32_t growth = 0x10000);
    ~PageManager();
    static PageManager* GetInstance();

    /// A run of count contiguous pages owned by owner, or null.
    void* AllocatePages(Allocator* owner, uint32_t count);
    /// Gives a run back; a run no metapage holds is a fatal error.
    void FreePages(Allocator* owner, void* first, uint32_t count);

    /// The page manager while it lives (set once built, cleared when
    /// destroyed), without the singleton's checks: for the owner lookup of
    /// every free.
    static PageManager* GetLive() { return s_pLive.load(std::memory_order_acquire); }
    /// The owner of address's page; null when nobody owns it. Lock-free.
    Allocator* GetOwner(const void* address) const
    {
        uint32_t tag;
        return GetOwner(address, tag);
    }
    /// The owner, and in tag the page's tag (0 when none or not owned).
    Allocator* GetOwner(const void* address, uint32_t& tag) const
    {
        tag = 0;
        const Entry* entry = EntryOf(address);
        if (!entry) return nullptr;
        uint32_t word = entry->owner.load(std::memory_order_relaxed);
        uint32_t handle = word & kMaxOwners;
        tag = word >> 8;
        return handle ? m_Owners[handle].load(std::memory_order_acquire) : nullptr;
    }
    /// Sets a tag of up to 24 bits on pages the caller owns, read back with
    /// the owner in one table read; it stays until the pages are given back.
    void SetPageTag(const void* first, uint32_t count, uint32_t tag);
    /// The first page of the run holding address (which must be owned).
    uint8_t* GetRunStart(const void* address) const;
    /// State of address's page (PAGE_STATE_*; unmanaged outside the arena).
    uint32_t GetPageState(const void* address) const;

    /// 32-bit page index of a page of the arena (page links inside pages), and back.
    uint32_t PageIndex(const void* page) const { return uint32_t(uint64_t((const uint8_t*)page - m_pLow) >> 12); }
    uint8_t* PageAddress(uint32_t index) const { return m_pLow + (uint64_t(index) << 12); }

    /// Forgets an allocator that is being destroyed (its pages must be gone).
    static void ForgetOwner(Allocator* owner);

    struct Statistics
    {
        mem::PeakCounter metapagePages;  // pages inside metapages
        mem::PeakCounter pages;          // pages handed out
        mem::PeakCounter runs;           // runs handed out
        uint64_t reservedBytes;
        uint32_t metapages;
    };
    Statistics GetStatistics();

private:
    struct Metapage;
    struct Entry
    {
        std::atomic<uint32_t> owner;  // owner handle (bits 0-7, 0 if none), its tag (8-31)
        std::atomic<uint32_t> word;   // run's first page index (bits 0-23), state (24-31)
    };

    uint32_t OwnerHandle(Allocator* owner);
    void* TakeRun(Metapage* metapage, uint32_t count);
    Metapage* NewMetapage(uint32_t count);
    Metapage* FindMetapage(uint8_t* first, uint32_t count, bool& wasFull);
    void ReleaseMetapage(Metapage* metapage);
    /// Sets a metapage's largest free range and files it under that value
    /// (0: not filed).
    void SetLargest(Metapage* metapage, uint32_t largest);
    /// The metapage of lowest sequence whose largest free range holds count
    /// pages, or null.
    Metapage* FirstFitting(uint32_t count) const;
    void MarkPages(uint8_t* first, uint32_t count, uint32_t owner, uint32_t word);
    const Entry* EntryOf(const void* address) const
    {
        const uint8_t* a = static_cast<const uint8_t*>(address);
        if (!m_pTable || a < m_pLow || a >= m_pHigh) return nullptr;
        return &m_pTable[uint64_t(a - m_pLow) >> 12];
    }

    static inline std::atomic<PageManager*> s_pLive{nullptr};

    uint64_t m_ullInitial;
    uint64_t m_ullMaximum;
    uint32_t m_ulGrowth;
    uint64_t m_ullReserved = 0;
    Entry* m_pTable = nullptr;
    uint64_t m_ullTableBytes = 0;
    uint8_t* m_pLow = nullptr;
    uint8_t* m_pHigh = nullptr;
    uint64_t m_ullNextSequence = 0;
    std::map<uint64_t, Metapage*> m_AvailableBySequence, m_FullBySequence;
    std::map<uintptr_t, Metapage*> m_AvailableByEnd, m_FullByEnd;
    /// Metapages with free pages by their largest free range (bucket n holds
    /// largest n, the last bucket every largest from kLargestBuckets up), each
    /// by sequence: the search for a run looks at one entry per bucket
    /// instead of walking every metapage.
    static constexpr uint32_t kLargestBuckets = 64;
    std::map<uint64_t, Metapage*> m_ByLargest[kLargestBuckets + 1];
    mem::PeakCounter m_MetapagePages, m_Pages, m_Runs;
    std::atomic<Allocator*> m_Owners[kMaxOwners + 1];
    OS_CriticalSection m_Lock;
};

}  // namespace ixo
