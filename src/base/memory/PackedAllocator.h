#pragma once
// The packed allocator (id 1, "BigAlloc"): every request the pool does not
// take. Blocks are carved best-fit out of runs of at least four 4 KB pages;
// inside a run, free space is a free-range tracker (unit 1 byte), and the runs
// themselves are kept in two trees ordered by their largest free range: the
// available tree, searched for the tightest run that can hold a request, and
// the full tree (runs with little room left, or holding one big block) that
// is never searched. A block has a 16-byte header (marker, usable size).

#include "base/memory/Allocator.h"
#include "base/memory/MemoryStatistics.h"

namespace ixo
{

class PageManager;

class PackedAllocator : public Allocator
{
public:
    static constexpr uint32_t kRunHeaderSize = 128;
    static constexpr uint32_t kBlockHeaderSize = 16;
    static constexpr uint32_t kBlockMarker = 0xB123456Bu;
    static constexpr uint32_t kMinBlock = 48;
    /// Runs of more pages than this never enter the available tree.
    static constexpr uint32_t kMaxAvailablePages = 25;

    /// name: its error category, registered under "Memory". A run whose largest
    /// free range is at most fullThreshold bytes is not offered to requests.
    PackedAllocator(const char* name, uint32_t fullThreshold);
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
    RunInfo GetRunInfo(const void* block);

private:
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

    void DumpUsage(BlockWriterStream* stream);
    void DumpRuns(BlockWriterStream* stream, uint32_t flags);
    bool WalkRun(Run* run, BlockWriterStream* listTo);
    void ListFreeRanges(BlockWriterStream* stream, Run* run);

    mem::UsageCounters m_Counters;
    int32_t m_lCategory;
    mem::SpinLock m_Lock;
    uint32_t m_ulAvailableRoot;
    uint32_t m_ulFullRoot;
    uint32_t m_ulFullThreshold;
    PageManager* m_pPageManager;
};

}  // namespace ixo
