#pragma once
// The pool allocator (id 0): requests of 1 to 256 bytes from sixteen size
// classes of 16, 32, ... 256 bytes. Each 4 KB page holds blocks of one class
// behind a 32-byte header, so a block carries no header and its class is
// found by masking its address. Free blocks form runs (next offset, count)
// kept in the first free block of each run; offsets are within the page and
// page links are 32-bit page indices from the page manager.

#include "base/memory/Allocator.h"
#include "base/memory/MemoryStatistics.h"

#include "platform/os/OSthread.h"

namespace ixo
{

class PageManager;

class PoolAllocator : public Allocator
{
public:
    static constexpr uint32_t kClassCount = 16;
    static constexpr uint32_t kMaxSize = 256;
    static constexpr uint32_t kHeaderSize = 32;

    /// categoryName: registered under "Memory" with the three allocator options.
    explicit PoolAllocator(const char* categoryName = "PoolAllocator-");
    /// Lists the blocks still live on the debugger stream, frees every page.
    ~PoolAllocator() override;

    void* Malloc(uint32_t size) override;
    void Free(void* block) override;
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
    mem::UsageCounters GetCounters(uint32_t index);
    /// Block size of the page holding block.
    static uint32_t GetBlockSize(const void* block);

private:
    struct Page;
    struct SizeClass
    {
        mem::UsageCounters counters;
        Page* availableHead;
        Page* availableTail;
        Page* fullHead;
        Page* fullTail;
        uint32_t blockSize;
    };
    struct PageList;

    Page* NewPage(SizeClass& sizeClass);
    Page* FindPage(uint32_t size, SizeClass*& sizeClass);
    void* TakeBlock(Page* page, SizeClass& sizeClass);
    void Count(SizeClass& sizeClass, int32_t allocations, int64_t requested, int64_t used);
    void Link(Page*& head, Page*& tail, Page* page);
    void Unlink(Page*& head, Page*& tail, Page* page);
    Page* PageOf(uint32_t link) const;
    uint32_t LinkOf(const Page* page) const;

    void DumpUsage(BlockWriterStream* stream);
    void DumpLiveBlocks(BlockWriterStream* stream);
    void DumpFreeLists(BlockWriterStream* stream);
    bool CollectRuns(Page* page, uint32_t* runs, uint32_t& runCount);
    void ListPage(BlockWriterStream* stream, Page* page, const uint32_t* runs, uint32_t runCount);
    void ListFreeRuns(BlockWriterStream* stream, Page* page, const uint32_t* runs, uint32_t runCount);

    SizeClass m_Classes[kClassCount];
    mem::UsageCounters m_Totals;
    int32_t m_lCategory;
    PageManager* m_pPageManager;
    OS_CriticalSection m_Lock;
};

}  // namespace ixo
