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
namespace
{
int32_t s_lNoPageWarning = 0;
constexpr uint8_t kInNoTree = 0, kInAvailable = 1, kInFull = 2;
constexpr uint32_t kMaxRunPages = 1u << 20;  // a run's free length must fit 32 bits
}  // namespace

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
        return kx != ky ? kx < ky : x < y;
    }
};

PackedAllocator::PackedAllocator(const char* name, uint32_t fullThreshold)
    : m_ulAvailableRoot(mem::kNil), m_ulFullRoot(mem::kNil), m_ulFullThreshold(fullThreshold)
{
    static_assert(sizeof(Run) <= kRunHeaderSize);
    m_pPageManager = PageManager::GetInstance();
    ErrorManager* errors = ErrorManager::GetInstance();
    m_lCategory = errors ? errors->AddAllocatorCategory(MEM_GetMemoryCategory(), name) : -1;
}

PackedAllocator::~PackedAllocator()
{
    bool any;
    {
        mem::SpinGuard lock(m_Lock);
        any = m_ulAvailableRoot != mem::kNil || m_ulFullRoot != mem::kNil;
    }
    if (any) DumpStatistics(mem::STAT_LIVE_BLOCKS, nullptr, nullptr, nullptr, nullptr);
    FreeAll();
}

PackedAllocator::Run* PackedAllocator::RunOf(uint32_t handle) const
{
    return reinterpret_cast<Run*>(m_pPageManager->PageAddress(handle));
}

bool PackedAllocator::BelongsInFull(const Run* run) const
{
    return run->pages > kMaxAvailablePages || run->key <= m_ulFullThreshold;
}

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
    uint32_t freeBytes = uint32_t(pages * mem::kPageSize - kRunHeaderSize);
    MEM_POISON(run->Bytes() + kRunHeaderSize, freeBytes);
    run->tracker.Init(run->Bytes(), 1);
    run->tracker.AddRange(run->Bytes() + kRunHeaderSize, freeBytes);
    m_Counters.pages.Add(run->pages);
    return run;
}

void* PackedAllocator::MallocLocked(uint32_t size)
{
    uint64_t length = std::max<uint64_t>(kMinBlock, (uint64_t(size) + kBlockHeaderSize + 15) & ~uint64_t(15));
    Run* run = FindRun(length);
    if (!run) run = NewRun(length);
    if (!run) return nullptr;
    Unfile(run);
    uint32_t taken = uint32_t(length);
    uint8_t* header = run->tracker.TakeRange(taken);
    uint32_t usable = taken - kBlockHeaderSize;
    mem::Store32(header, kBlockMarker);
    mem::Store32(header + 4, usable);
    ++run->live;
    m_Counters.allocations.Add(1);
    m_Counters.requested.Add(usable);
    m_Counters.used.Add(usable);
    File(run);
    MEM_UNPOISON(header + kBlockHeaderSize, usable);
    return header + kBlockHeaderSize;
}

void* PackedAllocator::Malloc(uint32_t size)
{
    void* block;
    {
        mem::SpinGuard lock(m_Lock);
        block = MallocLocked(size);
    }
    if (!block)
        RaiseWarning(MEM_GetMemoryCategory(), &s_lNoPageWarning, "packedallocator", 121,
                     "PackedAllocator::Malloc(): Unable to find a suitable page for allocation! Size: %u. Returning "
                     "NULL.",
                     size);
    return block;
}

void PackedAllocator::DetachRun(Run* run)
{
    Unfile(run);
    m_Counters.pages.Sub(run->pages);
}

PackedAllocator::Run* PackedAllocator::FreeLocked(void* block)
{
    uint8_t* header = static_cast<uint8_t*>(block) - kBlockHeaderSize;
    Run* run = reinterpret_cast<Run*>(m_pPageManager->GetRunStart(block));
    uint32_t usable = mem::Load32(header + 4);
    m_Counters.allocations.Sub(1);
    m_Counters.requested.Sub(usable);
    m_Counters.used.Sub(usable);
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
    Run* emptied;
    {
        mem::SpinGuard lock(m_Lock);
        emptied = FreeLocked(block);
    }
    if (emptied) m_pPageManager->FreePages(this, emptied, emptied->pages);
}

void PackedAllocator::FreeAll()
{
    mem::SpinGuard lock(m_Lock);
    RunTraits traits{*this};
    mem::AvlTree<RunTraits> tree(traits);
    for (uint32_t* root : {&m_ulAvailableRoot, &m_ulFullRoot})
        while (*root != mem::kNil)
        {
            Run* run = RunOf(tree.First(*root));
            DetachRun(run);
            m_pPageManager->FreePages(this, run, run->pages);
        }
    m_Counters.ClearCurrent();
}

void* PackedAllocator::Realloc(void* block, uint32_t size)
{
    if (!block) return Malloc(size);
    uint32_t b = GetUsableSize(block);
    uint64_t c = (uint64_t(size) + 15) & ~uint64_t(15);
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

uint32_t PackedAllocator::GetLiveCount()
{
    mem::SpinGuard lock(m_Lock);
    return m_Counters.allocations.current;
}

mem::UsageCounters PackedAllocator::GetCounters()
{
    mem::SpinGuard lock(m_Lock);
    return m_Counters;
}

uint32_t PackedAllocator::GetUsableSize(const void* block)
{
    return mem::Load32(static_cast<const uint8_t*>(block) - kBlockHeaderSize + 4);
}

PackedAllocator::RunInfo PackedAllocator::GetRunInfo(const void* block)
{
    mem::SpinGuard lock(m_Lock);
    Run* run = reinterpret_cast<Run*>(m_pPageManager->GetRunStart(block));
    return RunInfo{run->Bytes(), run->pages, run->live, run->tracker.m_ulCount, run->tracker.GetLargest(),
                   run->tree == kInFull};
}

// ---------------------------------------------------------------------------
// Statistics

void PackedAllocator::DumpStatistics(uint32_t flags, const uint32_t*, const uint32_t*, BlockWriterStream* stream,
                                     const char* title)
{
    mem::SpinGuard lock(m_Lock);
    if (!stream) stream = GetDebuggerStream();
    if (!stream) return;
    if (title) StreamPrintf(stream, "%s", title);
    if (flags & mem::STAT_USAGE) DumpUsage(stream);
    if (flags & mem::STAT_TAGS)
        StreamPrintf(stream, "\r\nDumping tags statistics for PackedAllocator 0x%08llX\tOverhead per alloc: %u\r\n",
                     mem::DumpAddress(this), kBlockHeaderSize);
    if (flags & (mem::STAT_LIVE_BLOCKS | mem::STAT_FREE_LISTS)) DumpRuns(stream, flags);
    stream->FlushPending();
}

void PackedAllocator::DumpUsage(BlockWriterStream* stream)
{
    StreamPrintf(stream,
                 "\r\nDumping memory usage statistics for PackedAllocator 0x%08llX\tOverhead per alloc: %u\r\n",
                 mem::DumpAddress(this), kBlockHeaderSize);
    mem::WriteUsageTitles(stream, "");
    mem::WriteUsageRow(stream, "", m_Counters);
}

void PackedAllocator::DumpRuns(BlockWriterStream* stream, uint32_t flags)
{
    if (m_ulAvailableRoot == mem::kNil && m_ulFullRoot == mem::kNil) return;
    StreamPrintf(stream, "\r\nDumping page statistics for PackedAllocator 0x%08llX\r\n", mem::DumpAddress(this));
    RunTraits traits{*this};
    mem::AvlTree<RunTraits> tree(traits);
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
    auto stepBlocks = [&](uint8_t* limit) {
        while (pos < limit)
        {
            if (limit - pos < kMinBlock || mem::Load32(pos) != kBlockMarker) return false;
            uint64_t usable = mem::Load32(pos + 4);
            if (usable + kBlockHeaderSize > uint64_t(limit - pos)) return false;
            if (listTo)
                StreamPrintf(listTo, "0x%08llX\t%14u\r\n", mem::DumpAddress(pos + kBlockHeaderSize), uint32_t(usable));
            ++blocks;
            pos += usable + kBlockHeaderSize;
        }
        return true;
    };
    bool ok = true;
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
    if (WalkRun(run, nullptr)) StreamPrintf(stream, "Number of nodes: %u\r\n", run->tracker.m_ulCount);
}

}  // namespace ixo
