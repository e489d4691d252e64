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
// Each class also keeps a short stack of freed blocks (at most kCachedBlocks,
// linked through their first bytes) that the next requests of the class take
// first, so the common free-then-allocate costs a push, a pop and the
// counters. The counters treat a stacked block as free at once; its page
// still holds it as handed out until the stack is put back into the pages,
// which happens before anything reads page state (counters, dumps, FreeAll).

#include "base/memory/Allocator.h"
#include "base/memory/MemoryStatistics.h"

namespace ixo
{

class PageManager;

class PoolAllocator : public Allocator
{
public:
    static constexpr uint32_t kClassCount = 16;
    static constexpr uint32_t kMaxSize = 256;
    static constexpr uint32_t kHeaderSize = 32;
    static constexpr uint32_t kCachedBlocks = 32;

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
        Page* kept;  // an emptied page kept for the next NewPage, or null
        void* cached;  // top of the stack of freed blocks, or null
        uint32_t cachedCount;
        uint32_t blockSize;
    };
    struct PageList;

    Page* NewPage(SizeClass& sizeClass);
    Page* FindPage(uint32_t size, SizeClass*& sizeClass);
    void* TakeBlock(Page* page, SizeClass& sizeClass);
    /// Malloc with the lock held (no warning raised).
    void* MallocLocked(uint32_t size);
    /// Puts a free block back into its page (counters already updated);
    /// answers a page to give back to the page manager, or null.
    Page* ReturnToPage(SizeClass& sizeClass, Page* page, void* block);
    /// Puts the stacked blocks back into their pages, oldest first.
    void FlushCache(SizeClass& sizeClass);
    void FlushCaches();
    void CountTake(SizeClass& sizeClass, uint32_t blockSize);
    void CountGive(SizeClass& sizeClass, uint32_t blockSize);
    void CountRequested(SizeClass& sizeClass, uint32_t oldRequest, uint32_t newRequest);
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
    mem::SpinLock m_Lock;
};

}  // namespace ixo
