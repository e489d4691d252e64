// Allocator ids, owner lookup, pool, packed and hybrid allocators, page manager.

#include "base/core/ErrorManager.h"
#include "base/core/Exception.h"
#include "base/memory/Allocator.h"
#include "base/memory/HybridAllocator.h"
#include "base/memory/PackedAllocator.h"
#include "base/memory/PageManager.h"
#include "base/memory/PoolAllocator.h"
#include "base/memory/SystemAllocator.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>
#include <set>
#include <vector>

using namespace ixo;

namespace
{

// Clears the low 12 bits, which gives the start of the 4096-byte page holding the address: 0x12345
// becomes 0x12000. Two blocks lie in one page exactly when their results are equal.
uint8_t* PageOf(const void* p)
{
    return (uint8_t*)(uintptr_t(p) & ~uintptr_t(4095));
}

// Answers the lowest id with this name, or -1 if there is none. Names need not be unique, so the
// result may belong to another allocator that registered the same name earlier.
int32_t FindCategory(const char* name)
{
    ErrorManager* errors = ErrorManager::GetInstance();
    for (uint32_t i = 0; i < errors->GetCategoryCount(); ++i)
        if (std::strcmp(errors->GetCategoryName(int32_t(i)), name) == 0) return int32_t(i);
    return -1;
}

// ---------------------------------------------------------------------------
// Ids and owner lookup

TEST(MemoryIds, DefaultCreatesPoolPackedHybridAndTheirCategories)
{
    // The default allocator is asked for before anything else here, so that the pool, the packed
    // allocator and their categories exist when the checks below look them up.
    Allocator* hybrid = MEM_GetDefaultAllocator();
    ASSERT_NE(hybrid, nullptr);
    EXPECT_EQ(hybrid, MEM_GetAllocatorInstance(2));
    EXPECT_NE(dynamic_cast<HybridAllocator*>(hybrid), nullptr);
    EXPECT_NE(dynamic_cast<PoolAllocator*>(MEM_GetAllocator(0)), nullptr);
    EXPECT_NE(dynamic_cast<PackedAllocator*>(MEM_GetAllocator(1)), nullptr);
    EXPECT_NE(dynamic_cast<SystemAllocator*>(MEM_GetAllocator(4)), nullptr);
    // Ids without an instance answer null, and that includes negative ones and ones far out of
    // range.
    for (int32_t id : {3, 5, -1, 100}) EXPECT_EQ(MEM_GetAllocatorInstance(id), nullptr) << "id " << id;

    int32_t memory = FindCategory("Memory");
    ASSERT_GE(memory, 0);
    EXPECT_EQ(memory, MEM_GetMemoryCategory());
    EXPECT_EQ(ErrorManager::GetInstance()->GetCategoryParent(memory), ErrorManager::CATEGORY_BASE);
    // Allocators that other tests made may have registered the same names
    // first: each engine instance is checked through its own category.
    const std::pair<int32_t, const char*> named[] = {{0, "PoolAllocator-"}, {1, "BigAlloc"}};
    for (const auto& [id, name] : named)
    {
        int32_t c = MEM_GetAllocator(id)->GetErrorCategory();
        ASSERT_GE(c, 0) << name;
        EXPECT_STREQ(ErrorManager::GetInstance()->GetCategoryName(c), name);
        EXPECT_EQ(ErrorManager::GetInstance()->GetCategoryParent(c), memory) << name;
        EXPECT_EQ(ErrorManager::GetInstance()->GetCategoryOptionCount(c), 3u) << name;
    }
    // The hybrid has no category of its own: it reports under Memory itself, whereas its two parts
    // each report under a child of Memory.
    EXPECT_EQ(hybrid->GetErrorCategory(), memory);
}

// The hybrid hands requests of up to 256 bytes to the pool and larger ones to the packed
// allocator. The block must then be traceable from its address alone, because MEM_Free gets
// neither a size nor an allocator.
TEST(MemoryIds, OwnerOfEveryReturnedAddressIsTheAllocatorThatServedIt)
{
    Allocator* hybrid = MEM_GetDefaultAllocator();
    Allocator* pool = MEM_GetAllocator(0);
    Allocator* packed = MEM_GetAllocator(1);
    struct Row
    {
        uint32_t size;
        Allocator* owner;
    };
    const Row rows[] = {{0, pool},        {1, pool},        {100, pool},        {256, pool},     {257, packed},
                        {1000, packed},   {4000, packed},   {20000, packed},    {200000, packed}};
    // The default allocator is shared by the whole process, so counts are compared with this
    // starting value and not with zero.
    uint32_t live = hybrid->GetLiveCount();
    std::vector<void*> blocks;
    for (const Row& row : rows)
    {
        void* p = hybrid->Malloc(row.size);
        ASSERT_NE(p, nullptr) << row.size;
        EXPECT_EQ(MEM_GetOwnerAllocator(p), row.owner) << "size " << row.size;
        // Any byte inside the block has the same owner.
        if (row.size > 1)
        {
            // The last byte of a 200000-byte block lies dozens of pages behind its first, so the
            // lookup has to know the owner of the later pages of a run as well.
            EXPECT_EQ(MEM_GetOwnerAllocator((uint8_t*)p + row.size - 1), row.owner) << row.size;
        }
        std::memset(p, 0xA5, row.size);
        blocks.push_back(p);
    }
    EXPECT_EQ(hybrid->GetLiveCount(), live + std::size(rows));
    for (void* p : blocks) MEM_Free(p);
    EXPECT_EQ(hybrid->GetLiveCount(), live);
    // Freeing null does nothing, with or without a size, and leaves the live count as it was.
    MEM_Free(nullptr);
    MEM_StlDeallocate(nullptr, 7);
    EXPECT_EQ(hybrid->GetLiveCount(), live);
}

// The fatal report ends the process with exit code 255, so each row runs in a child process and
// the parent checks its exit code and output.
TEST(MemoryIds, FreeingAnAddressNobodyOwnsIsFatal)
{
    struct Row
    {
        const char* what;
        bool stack;
    };
    for (const Row& row : {Row{"stack", true}, Row{"runtime heap", false}})
    {
        kootest::ChildResult child = kootest::RunInChild([&] {
            // Neither address comes from the page manager: one is a local variable, the other a
            // block of the system allocator, which has to be freed through that allocator and not
            // through MEM_Free.
            int local = 0;
            void* heap = SystemAllocator::GetInstance()->Malloc(32);
            MEM_Free(row.stack ? (void*)&local : heap);
        });
        EXPECT_EQ(child.exitCode, 255) << row.what << "\n" << child.output;
        EXPECT_NE(child.output.find("Unable to find an allocator owner for allocation at address: 0x"),
                  std::string::npos)
            << row.what << "\n" << child.output;
    }
}

// Malloc reports failure with null; the OrThrow variants turn that into an exception. A resize
// that throws leaves the old block allocated, so the caller still owns it and has to free it.
TEST(MemoryIds, MallocOrThrowTurnsNullIntoMemoryException)
{
    PoolAllocator pool;
    try
    {
        pool.MallocOrThrow(300);  // above the pool's largest class
        FAIL() << "no exception";
    }
    catch (const MemoryException& e)
    {
        EXPECT_STREQ(e.GetText(), "There is not enough memory!");
    }
    void* block = pool.MallocOrThrow(40);
    EXPECT_THROW(pool.ReallocOrThrow(block, 400), MemoryException);
    EXPECT_EQ(pool.GetLiveCount(), 1u) << "the block survives a failed resize";
    pool.Free(block);
    EXPECT_EQ(pool.GetLiveCount(), 0u);
}

// MoveBlock takes the block, its old size and the new size. On success it copies the smaller of
// the two sizes and frees the old block. On failure the old block stays allocated, and the answer
// depends on the direction: a shrinking caller can go on using the old block, a growing one cannot
// and gets null.
TEST(MemoryIds, MoveBlockKeepsTheOldBlockWhenTheNewOneCannotBeHad)
{
    PoolAllocator pool;
    // The block has 64 bytes. The 1000 passed as its old size in the first call merely makes 300
    // count as a shrink; no new block can be had, so nothing is copied.
    uint8_t* block = (uint8_t*)pool.Malloc(64);
    std::memset(block, 7, 64);
    // The pool serves at most 256 bytes, so these new blocks cannot be had.
    EXPECT_EQ(pool.MoveBlock(block, 1000, 300), block) << "shrinking: old block answered";
    EXPECT_EQ(pool.MoveBlock(block, 64, 300), nullptr) << "growing: null";
    EXPECT_EQ(block[63], 7);
    uint8_t* moved = (uint8_t*)pool.MoveBlock(block, 64, 32);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(PoolAllocator::GetBlockSize(moved), 32u);
    EXPECT_EQ(moved[31], 7);
    // Still one live block after the move: the 32-byte one replaced the 64-byte one.
    EXPECT_EQ(pool.GetLiveCount(), 1u);
    pool.Free(moved);
}

// ---------------------------------------------------------------------------
// Pool allocator

TEST(MemoryPool, SizeClasses)
{
    PoolAllocator pool;
    // Requests are rounded up to a multiple of 16, with 0 treated like 1, so 33 gives 48 and 100
    // gives 112. The largest class is 256 bytes.
    const uint32_t rows[][2] = {{0, 16},   {1, 16},   {16, 16},   {17, 32},   {32, 32},
                                {33, 48},  {100, 112}, {255, 256}, {256, 256}};
    for (auto& row : rows)
    {
        void* p = pool.Malloc(row[0]);
        ASSERT_NE(p, nullptr) << row[0];
        EXPECT_EQ(PoolAllocator::GetBlockSize(p), row[1]) << "size " << row[0];
        // A page starts with 32 bytes of its own data, and its blocks follow back to back. The
        // distance from byte 32 to a block is therefore a multiple of the block size.
        EXPECT_EQ((uintptr_t(p) - uintptr_t(PageOf(p)) - 32) % row[1], 0u) << "size " << row[0];
        pool.Free(p);
    }
    EXPECT_EQ(pool.Malloc(257), nullptr);
    EXPECT_EQ(pool.GetMaxAllocSize(), 256u);
}

TEST(MemoryPool, The255thSixteenByteBlockOpensASecondPage)
{
    PoolAllocator pool;
    std::vector<uint8_t*> blocks;
    // A page has 4096 - 32 = 4064 bytes for blocks, which is exactly 254 blocks of 16 bytes.
    for (int i = 0; i < 254; ++i) blocks.push_back((uint8_t*)pool.Malloc(16));
    std::set<uint8_t*> distinct(blocks.begin(), blocks.end());
    EXPECT_EQ(distinct.size(), 254u);
    for (uint8_t* p : blocks) EXPECT_EQ(PageOf(p), PageOf(blocks[0]));
    // The argument selects a size class: 0 is the 16-byte class, 1 the 32-byte class, 2 the
    // 48-byte class and so on.
    EXPECT_EQ(pool.GetCounters(0).pages.current, 1u);
    EXPECT_EQ(pool.GetCounters(0).fullPages.current, 1u) << "254 blocks fill a page";

    uint8_t* second = (uint8_t*)pool.Malloc(16);
    EXPECT_NE(PageOf(second), PageOf(blocks[0]));
    EXPECT_EQ(pool.GetCounters(0).pages.current, 2u);

    // A freed block of the full page puts it at the tail of the available list:
    // the next allocation still comes from the head (the second page).
    pool.Free(blocks[10]);
    EXPECT_EQ(pool.GetCounters(0).fullPages.current, 0u);
    uint8_t* next = (uint8_t*)pool.Malloc(16);
    EXPECT_EQ(PageOf(next), PageOf(second));

    pool.Free(next);
    pool.Free(second);
    EXPECT_EQ(pool.GetCounters(0).pages.current, 1u) << "an emptied page leaves its class; the pool keeps it";
    EXPECT_NE(PageManager::GetInstance()->GetOwner(blocks[0]), nullptr);
    // Block 10 was freed above and must be left out, since freeing it again would be a double
    // free.
    for (uint8_t* p : blocks)
        if (p != blocks[10]) pool.Free(p);
    // Index 16 is one past the last class (15, for 256 bytes) and gives the totals of the whole
    // pool. The peak of 255 is the 254 blocks of the first page plus one in the second.
    EXPECT_EQ(pool.GetCounters(16).pages.current, 0u);
    EXPECT_EQ(pool.GetCounters(16).pages.peak, 2u);
    EXPECT_EQ(pool.GetCounters(16).allocations.peak, 255u);
}

TEST(MemoryPool, ReallocMovesOnlyWhenTheClassMustChange)
{
    struct Row
    {
        uint32_t from, to;
        bool moves;
        uint32_t newBlock;
    };
    // A block stays where it is while the new size fits and the new class is at least half of the
    // old one. 64 to 24 needs class 32, exactly half, and stays; 64 to 16 moves. 256 to 100 needs
    // class 112, below 128, and moves as well.
    const Row rows[] = {{64, 40, false, 64}, {64, 24, false, 64}, {64, 16, true, 16}, {16, 17, true, 32},
                        {16, 16, false, 16}, {48, 50, true, 64},  {256, 100, true, 112}};
    PoolAllocator pool;
    for (const Row& row : rows)
    {
        uint8_t* block = (uint8_t*)pool.Malloc(row.from);
        // Gives neighbouring bytes different values, so a copy that starts at the wrong offset
        // shows up in the check after the resize.
        for (uint32_t i = 0; i < row.from; ++i) block[i] = uint8_t(i * 3 + 1);
        uint8_t* result = (uint8_t*)pool.Realloc(block, row.to);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result != block, row.moves) << row.from << " -> " << row.to;
        EXPECT_EQ(PoolAllocator::GetBlockSize(result), row.newBlock) << row.from << " -> " << row.to;
        for (uint32_t i = 0; i < std::min(row.from, row.to); ++i)
            ASSERT_EQ(result[i], uint8_t(i * 3 + 1)) << row.from << " -> " << row.to << " byte " << i;
        // After a move the old block must have been freed, and after a resize in place nothing may
        // have been added.
        EXPECT_EQ(pool.GetLiveCount(), 1u) << row.from << " -> " << row.to;
        pool.Free(result);
    }
    // Resizing null is a plain allocation: 20 bytes come from the 32-byte class.
    void* fresh = pool.Realloc(nullptr, 20);
    EXPECT_EQ(PoolAllocator::GetBlockSize(fresh), 32u);
    pool.Free(fresh);
}

// A pool does not return a page as soon as it empties: each class holds on to one, which spares a
// trip to the page manager when blocks are freed and allocated around a page boundary. The page
// addresses are declared outside the inner scope because the last check looks at them after the
// pool is destroyed.
TEST(MemoryPool, EachClassKeepsOneEmptiedPageForItsNextPage)
{
    PageManager* pages = PageManager::GetInstance();
    uint8_t* firstPage = nullptr;
    uint8_t* secondPage = nullptr;
    {
        PoolAllocator pool;
        std::vector<uint8_t*> blocks;
        // 254 blocks fill the first page, so the 255th is alone in the second, and freeing that
        // single block empties the page.
        for (int i = 0; i < 255; ++i) blocks.push_back((uint8_t*)pool.Malloc(16));
        firstPage = PageOf(blocks[0]);
        secondPage = PageOf(blocks[254]);
        ASSERT_NE(firstPage, secondPage);

        pool.Free(blocks[254]);
        EXPECT_EQ(pool.GetCounters(0).pages.current, 1u) << "the emptied page is counted in no class";
        EXPECT_EQ(pages->GetOwner(secondPage), &pool) << "but stays with the pool";
        // This empties the first page while the second is already being kept. One kept page is the
        // limit for a class, so the first goes back to the page manager.
        for (int i = 0; i < 254; ++i) pool.Free(blocks[i]);
        EXPECT_EQ(pool.GetCounters(0).pages.current, 0u);
        EXPECT_EQ(pages->GetOwner(firstPage), nullptr) << "a second emptied page goes back";
        EXPECT_EQ(pages->GetOwner(secondPage), &pool);

        // Another class does not take the kept page; its own class does.
        uint8_t* other = (uint8_t*)pool.Malloc(32);
        EXPECT_NE(PageOf(other), secondPage);
        uint8_t* again = (uint8_t*)pool.Malloc(16);
        // The reopened page starts over: its first block lies right behind the 32 bytes of page
        // data, as in a new page.
        EXPECT_EQ(again, secondPage + 32) << "the kept page reopens with its whole block area free";
        EXPECT_EQ(pool.GetCounters(0).pages.current, 1u);
        pool.Free(again);
        pool.Free(other);
    }
    EXPECT_EQ(pages->GetOwner(secondPage), nullptr) << "the kept page goes back with the allocator";
}

TEST(MemoryPool, FreedBlocksAreHandedOutAgainNewestFirstAndCountedFreeAtOnce)
{
    PoolAllocator pool;
    // 40, 48 and 33 bytes round up to the same 48-byte class, index 2, so the three blocks can
    // stand in for one another.
    uint8_t* a = (uint8_t*)pool.Malloc(40);
    uint8_t* b = (uint8_t*)pool.Malloc(48);
    uint8_t* c = (uint8_t*)pool.Malloc(33);
    pool.Free(a);
    pool.Free(c);
    EXPECT_EQ(pool.GetLiveCount(), 1u);
    // Only b is still live, and the class counts whole blocks, hence 48 bytes.
    EXPECT_EQ(pool.GetCounters(2).used.current, 48u);
    EXPECT_EQ(pool.GetCounters(2).allocations.peak, 3u);
    EXPECT_EQ(pool.Malloc(48), c);
    EXPECT_EQ(pool.Malloc(48), a);
    // More frees than a thread's cache holds: the oldest go back to their
    // pages in batches, and no block is handed out twice afterwards.
    std::vector<uint8_t*> many;
    // Three times the capacity of a thread's cache, so the frees below have to overflow it, and
    // the allocations after them draw both on the cache and on blocks already returned to their
    // pages.
    for (uint32_t i = 0; i < 3 * PoolAllocator::kThreadCacheBlocks; ++i) many.push_back((uint8_t*)pool.Malloc(48));
    for (uint8_t* p : many) pool.Free(p);
    // The three live blocks are a, b and c: the two allocations above returned the addresses of c
    // and a, so these pointers are valid again.
    EXPECT_EQ(pool.GetLiveCount(), 3u);
    std::set<uint8_t*> again;
    for (size_t i = 0; i < many.size(); ++i) again.insert((uint8_t*)pool.Malloc(48));
    EXPECT_EQ(again.size(), many.size()) << "a block was handed out twice";
    for (uint8_t* live : {a, b, c}) EXPECT_EQ(again.count(live), 0u) << "a live block was handed out";
    for (uint8_t* p : again) pool.Free(p);
    for (uint8_t* p : {a, b, c}) pool.Free(p);
    EXPECT_EQ(pool.GetCounters(16).allocations.current, 0u);
    EXPECT_EQ(pool.GetCounters(16).pages.current, 0u);
}

// ---------------------------------------------------------------------------
// Packed allocator

TEST(MemoryPacked, BlockLengthsAndRunSizes)
{
    struct Row
    {
        uint32_t size, usable, runPages;
    };
    // A block's usable size is the request rounded up to a multiple of 16, and at least 32. A run
    // adds 128 bytes at its start and 16 in front of the block, and has at least 4 pages. So 16256
    // + 16 + 128 = 16400 bytes just miss 4 pages (16384) and take 5, and 200000 + 144 bytes take
    // 49.
    const Row rows[] = {{1, 32, 4},      {23, 32, 4},     {24, 32, 4},       {33, 48, 4},
                        {300, 304, 4},   {12000, 12000, 4}, {20000, 20000, 5}, {16256, 16256, 5},
                        {200000, 200000, 49}};
    for (const Row& row : rows)
    {
        PackedAllocator packed("PackedTest", 256);
        uint8_t* p = (uint8_t*)packed.Malloc(row.size);
        ASSERT_NE(p, nullptr) << row.size;
        EXPECT_EQ(PackedAllocator::GetUsableSize(p), row.usable) << "size " << row.size;
        PackedAllocator::RunInfo run = packed.GetRunInfo(p);
        EXPECT_EQ(run.pages, row.runPages) << "size " << row.size;
        // The 128 bytes are the run's own header and the 16 the record in front of the block.
        EXPECT_EQ(p, run.start + 128 + 16) << "first block of a fresh run, size " << row.size;
        std::memset(p, 0x5A, row.size);
        packed.Free(p);
        EXPECT_EQ(PageManager::GetInstance()->GetOwner(run.start), nullptr) << "run given back, size " << row.size;
    }
}

TEST(MemoryPacked, ALeftoverTooSmallForARecordGoesWithTheBlock)
{
    PackedAllocator packed("PackedTest", 0);
    // A fresh run has 16,256 free bytes; leaving 32 of them takes the whole range.
    uint8_t* p = (uint8_t*)packed.Malloc(16256 - 16 - 32);
    // The request was for 16208 bytes. The 32 left over could not stand as a free range, so the
    // block takes them in and has 16240 usable bytes.
    EXPECT_EQ(PackedAllocator::GetUsableSize(p), 16256u - 16);
    EXPECT_EQ(packed.GetRunInfo(p).freeRanges, 0u);
    packed.Free(p);
}

// A free range must merge with the free ranges next to it, or a run would break up into pieces too
// small to use and would not be seen as empty when its last block goes.
TEST(MemoryPacked, FreedNeighboursMergeIntoOneRange)
{
    PackedAllocator packed("PackedTest", 256);
    uint8_t* a = (uint8_t*)packed.Malloc(1000);
    uint8_t* b = (uint8_t*)packed.Malloc(1000);
    uint8_t* c = (uint8_t*)packed.Malloc(1000);
    // 1000 rounds up to 1008, and the 16-byte record makes each block 1024 bytes long.
    ASSERT_EQ(b, a + 1024);
    ASSERT_EQ(c, b + 1024);
    EXPECT_EQ(packed.GetRunInfo(a).freeRanges, 1u);
    packed.Free(b);
    // One range is the hole left by b, the other the unused tail of the run behind c.
    EXPECT_EQ(packed.GetRunInfo(a).freeRanges, 2u);
    packed.Free(a);
    EXPECT_EQ(packed.GetRunInfo(c).freeRanges, 2u) << "a and b became one range";
    // The merged range holds a block of both lengths exactly.
    uint8_t* ab = (uint8_t*)packed.Malloc(2048 - 16);
    // The 2048-byte hole is chosen although the tail of the run, 16256 - 3072 = 13184 bytes, would
    // serve too. An exact fit leaves the large range whole.
    EXPECT_EQ(ab, a);
    packed.Free(ab);
    packed.Free(c);
    EXPECT_EQ(packed.GetLiveCount(), 0u);
}

// Runs with little room are moved from the available tree to the full tree, so that allocations
// need not look at them. With the 256 given to the constructor, a largest free range of 304 keeps
// a run available and 240 does not.
TEST(MemoryPacked, ARunWithLittleRoomLeavesTheAvailableTreeAndComesBack)
{
    PackedAllocator packed("PackedTest", 256);
    // 16,256 free bytes: take all but 304, then all but 240.
    uint8_t* big = (uint8_t*)packed.Malloc(16256 - 16 - 304);
    EXPECT_FALSE(packed.GetRunInfo(big).inFullTree);
    // 48 usable bytes and the 16-byte record take 64 bytes, which brings the free range from 304
    // down to 240.
    uint8_t* small = (uint8_t*)packed.Malloc(64 - 16);
    EXPECT_EQ(packed.GetRunInfo(big).largestFree, 240u);
    EXPECT_TRUE(packed.GetRunInfo(big).inFullTree);
    // The full run is not offered: a 100-byte request opens a second run.
    uint8_t* other = (uint8_t*)packed.Malloc(100);
    EXPECT_NE(packed.GetRunInfo(other).start, packed.GetRunInfo(big).start);
    EXPECT_EQ(packed.GetCounters().fullPages.current, 4u);
    // The freed 64 bytes merge with the 240 behind them into 304 again, which makes the run
    // available once more.
    packed.Free(small);
    EXPECT_FALSE(packed.GetRunInfo(big).inFullTree);
    EXPECT_EQ(packed.GetCounters().fullPages.current, 0u);
    packed.Free(other);
    packed.Free(big);
    EXPECT_EQ(packed.GetCounters().pages.current, 0u);
}

// Above the page limit a run goes into the full tree however much room it has left, so it holds
// its one large block and goes back as soon as that block is freed.
TEST(MemoryPacked, RunsOfMoreThan25PagesAreNeverSearched)
{
    PackedAllocator packed("PackedTest", 256);
    uint8_t* huge = (uint8_t*)packed.Malloc(120000);  // 31 pages, lots of room left
    EXPECT_TRUE(packed.GetRunInfo(huge).inFullTree);
    uint8_t* small = (uint8_t*)packed.Malloc(500);
    EXPECT_NE(packed.GetRunInfo(small).start, packed.GetRunInfo(huge).start);
    packed.Free(small);
    packed.Free(huge);
}

TEST(MemoryPacked, ReallocResizesInPlaceOrMoves)
{
    struct Row
    {
        uint32_t from, to;
        bool moves;
    };
    // 1000 bytes have 1008 usable, so growing to 1008 stays and 1009 moves, even though the range
    // behind the block is free: a block is not extended into its neighbour. When shrinking, 500
    // needs 512 bytes, at least half of 1008, and stays; 400 is below half and moves.
    const Row rows[] = {{1000, 1000, false}, {1000, 1008, false}, {1000, 1009, true},
                        {1000, 500, false},  {1000, 400, true},   {400, 40, true}};
    PackedAllocator packed("PackedTest", 256);
    for (const Row& row : rows)
    {
        uint8_t* block = (uint8_t*)packed.Malloc(row.from);
        for (uint32_t i = 0; i < row.from; ++i) block[i] = uint8_t(i ^ 0x3C);
        uint8_t* result = (uint8_t*)packed.Realloc(block, row.to);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result != block, row.moves) << row.from << " -> " << row.to;
        EXPECT_GE(PackedAllocator::GetUsableSize(result), row.to);
        for (uint32_t i = 0; i < std::min(row.from, row.to); ++i)
            ASSERT_EQ(result[i], uint8_t(i ^ 0x3C)) << row.from << " -> " << row.to << " byte " << i;
        packed.Free(result);
        EXPECT_EQ(packed.GetLiveCount(), 0u);
    }
}

TEST(MemoryPacked, ManyRandomBlocksKeepTheirBytes)
{
    PackedAllocator packed("PackedTest", 256);
    // A fixed seed, so that a failing step can be reproduced.
    uint32_t seed = 12345;
    // A linear congruential generator. The low bits of such a sequence repeat after short periods,
    // so the lowest eight are dropped, which matters for the small remainders taken below.
    auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    std::vector<std::pair<uint8_t*, uint32_t>> live;
    for (int step = 0; step < 4000; ++step)
    {
        // Two draws in three allocate until 200 blocks are live; at that point a block is freed.
        // The test for an empty list also protects the other branch, which takes a remainder by
        // the list's size.
        if (live.size() < 200 && (next() % 3 != 0 || live.empty()))
        {
            uint32_t size = 1 + next() % (next() % 8 == 0 ? 70000 : 2000);
            uint8_t* p = (uint8_t*)packed.Malloc(size);
            ASSERT_NE(p, nullptr);
            // The fill byte comes from the size, so the expected contents need no storage of their
            // own. A write past a neighbouring block shows when this one is checked before its
            // release.
            std::memset(p, uint8_t(size), size);
            live.push_back({p, size});
        }
        else
        {
            size_t i = next() % live.size();
            auto [p, size] = live[i];
            for (uint32_t k = 0; k < size; ++k) ASSERT_EQ(p[k], uint8_t(size)) << "step " << step;
            packed.Free(p);
            // The last entry fills the gap, so removal takes constant time. The order of the list
            // changes, which is harmless because entries are picked at random.
            live[i] = live.back();
            live.pop_back();
        }
    }
    EXPECT_EQ(packed.GetLiveCount(), live.size());
    for (auto [p, size] : live) packed.Free(p);
    EXPECT_EQ(packed.GetCounters().pages.current, 0u);
}

// ---------------------------------------------------------------------------
// Hybrid allocator

TEST(MemoryHybrid, ReallocMovesBetweenPoolAndPacked)
{
    Allocator* hybrid = MEM_GetDefaultAllocator();
    Allocator* pool = MEM_GetAllocator(0);
    Allocator* packed = MEM_GetAllocator(1);
    uint32_t poolLive = pool->GetLiveCount(), packedLive = packed->GetLiveCount();
    uint8_t* block = (uint8_t*)hybrid->Malloc(100);
    for (int i = 0; i < 100; ++i) block[i] = uint8_t(200 - i);
    EXPECT_EQ(MEM_GetOwnerAllocator(block), pool);

    uint8_t* grown = (uint8_t*)hybrid->Realloc(block, 1000);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(MEM_GetOwnerAllocator(grown), packed);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(grown[i], uint8_t(200 - i)) << i;
    EXPECT_EQ(pool->GetLiveCount(), poolLive) << "the pool block is free again";
    EXPECT_EQ(packed->GetLiveCount(), packedLive + 1);

    uint8_t* shrunk = (uint8_t*)hybrid->Realloc(grown, 50);
    EXPECT_EQ(MEM_GetOwnerAllocator(shrunk), pool);
    for (int i = 0; i < 50; ++i) ASSERT_EQ(shrunk[i], uint8_t(200 - i)) << i;
    EXPECT_EQ(packed->GetLiveCount(), packedLive);

    void* fresh = hybrid->Realloc(nullptr, 300);
    EXPECT_EQ(MEM_GetOwnerAllocator(fresh), packed);
    hybrid->Free(fresh);
    hybrid->Free(shrunk);
    EXPECT_EQ(pool->GetLiveCount(), poolLive);
    EXPECT_EQ(packed->GetLiveCount(), packedLive);
    // The packed part takes whatever is too large for the pool, so the hybrid states no limit of
    // its own, unlike the pool with its 256 bytes.
    EXPECT_EQ(hybrid->GetMaxAllocSize(), 0xFFFFFFFFu);
    EXPECT_EQ(hybrid->MoveTo(pool, nullptr, 1), nullptr);
}

TEST(MemoryHybrid, OwnedSubAllocatorsRouteBySize)
{
    // The flag after each part hands its ownership to the hybrid, so deleting the hybrid deletes
    // both parts, and they must not be deleted separately. 256 and 257 are the two sides of the
    // boundary between them.
    HybridAllocator* local = new HybridAllocator(new PoolAllocator("PoolLocal"), true,
                                                 new PackedAllocator("PackedLocal", 256), true);
    void* small = local->Malloc(256);
    void* large = local->Malloc(257);
    EXPECT_NE(dynamic_cast<PoolAllocator*>(MEM_GetOwnerAllocator(small)), nullptr);
    EXPECT_NE(dynamic_cast<PackedAllocator*>(MEM_GetOwnerAllocator(large)), nullptr);
    // The block belongs to the local pool and not to the engine's pool with id 0, though both are
    // of the same type.
    EXPECT_NE(MEM_GetOwnerAllocator(small), MEM_GetAllocator(0));
    EXPECT_EQ(local->GetLiveCount(), 2u);
    local->Free(small);
    local->Free(large);
    EXPECT_EQ(local->GetLiveCount(), 0u);
    delete local;
}

// The engine's packed allocator caches freed blocks per thread in size
// classes: a request is rounded up to its class, a freed block serves later
// requests of the class it covers, and it counts as free while cached.
TEST(MemoryPackedCache, AFreedBlockServesRequestsOfTheClassItCovers)
{
    // A block of the size first is allocated and freed, then one of the size second is requested;
    // same tells whether the freed block must come back. usable is the size of the class that
    // first is rounded up to.
    struct Row
    {
        uint32_t first, usable, second;
        bool same;
    };
    // The rows fit classes that divide each doubling into four steps: above 256 come 320, 384, 448
    // and 512, above 4096 comes 5120. 131072 is the largest class: 131073 is merely rounded up to
    // 131088 and its block is not reused, not even for the same size.
    const Row rows[] = {
        {300, 320, 257, true},         {300, 320, 321, false},       {4097, 5120, 5120, true},
        {5000, 5120, 4200, true},      {5000, 5120, 5121, false},    {20000, 20480, 16385, true},   {20000, 20480, 20481, false},
        {65536, 65536, 57345, true},   {131072, 131072, 114689, true}, {131073, 131088, 131073, false},
    };
    Allocator* hybrid = MEM_GetDefaultAllocator();
    PackedAllocator* packed = dynamic_cast<PackedAllocator*>(MEM_GetAllocator(1));
    // Caches are a property of the instance, so this test has to use the engine's own packed
    // allocator.
    ASSERT_TRUE(packed && packed->HasThreadCaches());
    const uint32_t live = packed->GetLiveCount();
    for (const Row& row : rows)
    {
        void* a = hybrid->Malloc(row.first);
        ASSERT_NE(a, nullptr) << row.first;
        // At least the class size; a leftover too small to keep may come along.
        EXPECT_GE(PackedAllocator::GetUsableSize(a), row.usable) << "size " << row.first;
        // The bound keeps the extra bytes small: a block of the 320 class must stay below 320 + 64
        // = 384, the size of the next class.
        EXPECT_LT(PackedAllocator::GetUsableSize(a), row.usable + row.usable / 5) << "size " << row.first;
        EXPECT_EQ(packed->GetLiveCount(), live + 1) << row.first;
        MEM_Free(a);
        EXPECT_EQ(packed->GetLiveCount(), live) << "a cached block counts as free, size " << row.first;
        uint8_t* b = (uint8_t*)hybrid->Malloc(row.second);
        ASSERT_NE(b, nullptr) << row.second;
        // The old pointer is compared as an address and not read through, since its block has been
        // freed.
        EXPECT_EQ(b == a, row.same) << row.first << " then " << row.second;
        EXPECT_GE(PackedAllocator::GetUsableSize(b), row.second);
        // Writes the whole requested size, so a reused block that is too short would damage what
        // lies behind it.
        std::memset(b, 0x3C, row.second);
        MEM_Free(b);
    }
    // Statistics put the calling thread's cache back: every run is given back.
    EXPECT_EQ(packed->GetLiveCount(), live);
    mem::UsageCounters counters = packed->GetCounters();
    EXPECT_EQ(counters.allocations.current, live);
}

// More frees of a class than a thread's cache holds: the blocks it sheds
// serve the next burst of requests of the class (no new run is made for
// them), no block is handed out twice, and statistics put every stored block
// back so the runs empty and go back to the page manager.
TEST(MemoryPackedCache, BlocksShedByAFullCacheServeTheNextBurstAndGoBackAtStatistics)
{
    Allocator* hybrid = MEM_GetDefaultAllocator();
    PackedAllocator* packed = dynamic_cast<PackedAllocator*>(MEM_GetAllocator(1));
    ASSERT_TRUE(packed && packed->HasThreadCaches());
    const mem::UsageCounters before = packed->GetCounters();
    // Three times what one thread caches, so that most of the freed blocks have to move on from
    // the cache to the shared store.
    constexpr uint32_t kBlocks = 3 * PackedAllocator::kThreadCacheBlocks;
    std::vector<uint8_t*> first;
    for (uint32_t i = 0; i < kBlocks; ++i)
    {
        first.push_back(static_cast<uint8_t*>(hybrid->Malloc(6000)));
        ASSERT_NE(first.back(), nullptr);
        std::memset(first.back(), int(i & 0xFF), 6000);
    }
    const uint32_t pagesInUse = packed->GetCounters().pages.current;
    for (uint8_t* p : first) MEM_Free(p);
    // The live count is read here and not the full counters: reading the counters puts stored
    // blocks back into their runs, and the second burst would then find nothing to reuse.
    EXPECT_EQ(packed->GetLiveCount(), before.allocations.current) << "shed and cached blocks count as free";
    std::set<uint8_t*> second;
    for (uint32_t i = 0; i < kBlocks; ++i)
    {
        // 5500 and 6000 bytes fall into the same class, 6144, so blocks freed at one size can
        // serve the other.
        uint8_t* p = static_cast<uint8_t*>(hybrid->Malloc(5500));
        ASSERT_NE(p, nullptr);
        std::memset(p, 0x5A, 5500);
        second.insert(p);
    }
    EXPECT_EQ(second.size(), size_t(kBlocks)) << "a block was handed out twice";
    const std::set<uint8_t*> firstSet(first.begin(), first.end());
    // Together with the count above this shows that the second burst got exactly the blocks of the
    // first.
    for (uint8_t* p : second) EXPECT_EQ(firstSet.count(p), 1u) << "a request of the class made a new block";
    EXPECT_EQ(packed->GetCounters().pages.current, pagesInUse);
    for (uint8_t* p : second) MEM_Free(p);
    const mem::UsageCounters after = packed->GetCounters();
    EXPECT_EQ(after.allocations.current, before.allocations.current);
    // No block of this test is live any more, so reading the counters has emptied its runs, and
    // bytes and pages are back at their starting values.
    EXPECT_EQ(after.used.current, before.used.current);
    EXPECT_EQ(after.pages.current, before.pages.current) << "stored blocks went back and their runs emptied";
}

// Freeing a block twice ends in the fatal report whether the first free put
// it in the thread cache or gave its run back to the page manager.
TEST(MemoryPackedCache, ASecondFreeIsFatal)
{
    // throughOwner chooses how the second free arrives: through MEM_Free, which first looks up the
    // owner, or directly at the packed allocator. Both ways must end in the same report.
    struct Row
    {
        const char* what;
        uint32_t size;
        bool throughOwner;
        bool shed;  // more frees of the class follow, so the block leaves the cache for the shared store
    };
    // 1 << 20 bytes lie above the largest cached class of 131072, so the first free gives that run
    // back at once. The smaller sizes stay in a cache or in the shared store.
    const Row rows[] = {{"cached, through MEM_Free", 6000, true, false},
                        {"cached, through the allocator", 300, false, false},
                        {"shed into the shared store", 6000, true, true},
                        {"run given back", 1u << 20, true, false}};
    for (const Row& row : rows)
    {
        kootest::ChildResult child = kootest::RunInChild([&] {
            Allocator* hybrid = MEM_GetDefaultAllocator();
            void* block = hybrid->Malloc(row.size);
            std::vector<void*> later;
            // These blocks must be allocated before the first free, because an allocation after it
            // could be handed the very block under test. Freeing them later pushes that block out
            // of the thread cache.
            if (row.shed)
                for (uint32_t i = 0; i < 2 * PackedAllocator::kThreadCacheBlocks; ++i)
                    later.push_back(hybrid->Malloc(row.size));
            MEM_Free(block);
            for (void* p : later) MEM_Free(p);
            if (row.throughOwner)
                MEM_Free(block);
            else
                MEM_GetAllocator(1)->Free(block);
        });
        EXPECT_EQ(child.exitCode, 255) << row.what << "\n" << child.output;
        EXPECT_NE(child.output.find("Unable to find an allocator owner for allocation at address: 0x"),
                  std::string::npos)
            << row.what << "\n" << child.output;
    }
}

#ifdef KOO_ASAN
// The first two sizes are served by the pool and the other two by the packed allocator. A freed
// block's memory stays with its allocator, so AddressSanitizer can catch the late write only
// because the block has been marked as poisoned, and it reports use-after-poison and not a heap
// error.
TEST(MemoryHybridDeathTest, UseAfterFreeIsReportedByAddressSanitizer)
{
    // The threadsafe style starts the test program anew for the child instead of going on from a
    // plain fork, which is unreliable once other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (uint32_t size : {24u, 256u, 1000u, 50000u})
    {
        EXPECT_DEATH(
            {
                Allocator* hybrid = MEM_GetDefaultAllocator();
                volatile uint8_t* p = (uint8_t*)hybrid->Malloc(size);
                p[0] = 1;
                hybrid->Free((void*)p);
                p[0] = 2;
            },
            "use-after-poison")
            << "size " << size;
    }
}
#endif

// ---------------------------------------------------------------------------
// Page manager

Allocator* FakeOwner(int i)
{
    // Owners are just distinct addresses here. They may be compared but not called through, as no
    // allocator lies behind them; i must be 0 to 3.
    static int owners[4];
    return reinterpret_cast<Allocator*>(&owners[i]);
}

TEST(MemoryPages, PoolPagesComeSixteenToAMetapage)
{
    PageManager pages;
    std::vector<uint8_t*> runs;
    // The smallest metapage reserves 65536 bytes, which is 16 pages, so these runs fill one
    // exactly and the 17th needs another.
    for (int i = 0; i < 16; ++i) runs.push_back((uint8_t*)pages.AllocatePages(FakeOwner(0), 1));
    PageManager::Statistics s = pages.GetStatistics();
    EXPECT_EQ(s.reservedBytes, 65536u);
    EXPECT_EQ(s.metapages, 1u);
    for (int i = 1; i < 16; ++i) EXPECT_EQ(runs[i], runs[0] + i * 4096) << i;
    runs.push_back((uint8_t*)pages.AllocatePages(FakeOwner(0), 1));
    EXPECT_EQ(pages.GetStatistics().metapages, 2u);

    // A full metapage takes runs again once one is freed.
    pages.FreePages(FakeOwner(0), runs[5], 1);
    EXPECT_EQ(pages.GetPageState(runs[5]), uint32_t(PAGE_STATE_FREE));
    EXPECT_EQ(pages.GetOwner(runs[5]), nullptr);
    // The freed page is taken again although the second metapage still has 15 free pages.
    EXPECT_EQ(pages.AllocatePages(FakeOwner(0), 1), runs[5]);
    for (uint8_t* run : runs) pages.FreePages(FakeOwner(0), run, 1);
    s = pages.GetStatistics();
    EXPECT_EQ(s.metapages, 0u);
    EXPECT_EQ(s.reservedBytes, 0u);
    // Freeing and retaking one page reached 17 a second time but did not go beyond it.
    EXPECT_EQ(s.pages.peak, 17u);
    EXPECT_EQ(pages.GetPageState(runs[0]), uint32_t(PAGE_STATE_UNMANAGED)) << "released metapage forgotten";
}

TEST(MemoryPages, ATwentyPageRunMapsA128KMetapage)
{
    PageManager pages;
    uint8_t* small = (uint8_t*)pages.AllocatePages(FakeOwner(1), 16);  // fills the first metapage
    // 20 pages are 81920 bytes, more than the usual 65536, so the metapage doubles to 131072
    // bytes, or 32 pages.
    uint8_t* run = (uint8_t*)pages.AllocatePages(FakeOwner(2), 20);
    ASSERT_NE(run, nullptr);
    PageManager::Statistics s = pages.GetStatistics();
    EXPECT_EQ(s.metapages, 2u);
    EXPECT_EQ(s.reservedBytes, 65536u + 131072u);
    EXPECT_EQ(s.metapagePages.current, 16u + 32u);
    for (uint32_t i = 0; i < 20; ++i)
    {
        // Owner and run start can be found from an address anywhere in the run, not just from the
        // start of a page.
        EXPECT_EQ(pages.GetOwner(run + i * 4096 + 123), FakeOwner(2)) << "page " << i;
        EXPECT_EQ(pages.GetRunStart(run + i * 4096 + 4000), run) << "page " << i;
    }
    EXPECT_EQ(pages.GetOwner(small + 15 * 4096), FakeOwner(1));
    // The 12 pages left in the new metapage are used before reserving more.
    uint8_t* rest = (uint8_t*)pages.AllocatePages(FakeOwner(1), 12);
    // 32 - 20 = 12 pages, so this run fills the second metapage to its end.
    EXPECT_EQ(rest, run + 20 * 4096);
    EXPECT_EQ(pages.GetStatistics().metapages, 2u);
    pages.FreePages(FakeOwner(2), run, 20);
    pages.FreePages(FakeOwner(1), rest, 12);
    EXPECT_EQ(pages.GetOwner(run), nullptr);
    // With both of its runs freed the second metapage is released, while the first still holds the
    // 16-page run.
    EXPECT_EQ(pages.GetStatistics().metapages, 1u);
    pages.FreePages(FakeOwner(1), small, 16);
    int local = 0;
    // Looking up an address the manager does not know answers null and is not fatal, even for null
    // and the highest possible address. Freeing such an address is another matter, as the next
    // test shows.
    EXPECT_EQ(pages.GetOwner(&local), nullptr);
    EXPECT_EQ(pages.GetOwner(nullptr), nullptr);
    EXPECT_EQ(pages.GetOwner((void*)~uintptr_t(0)), nullptr);
}

TEST(MemoryPages, FreeingARunNoMetapageHoldsIsFatal)
{
    kootest::ChildResult child = kootest::RunInChild([] {
        PageManager pages;
        // Aligned to a page, so that the missing metapage is what the call trips over and not a
        // crooked address.
        alignas(4096) static uint8_t outside[4096];
        pages.FreePages(FakeOwner(0), outside, 1);
    });
    EXPECT_EQ(child.exitCode, 255) << child.output;
    EXPECT_NE(child.output.find("in the metapage manager!"), std::string::npos) << child.output;
}

TEST(MemoryPages, ALimitedPageManagerAnswersNull)
{
    // The first run needs a metapage of 0x20000 bytes, which uses up the limit. The 12 pages left
    // in it are too few for the second run and no further metapage may be reserved, so the answer
    // is null and not a fatal report.
    PageManager pages(0, 0x20000, 0x10000);
    void* a = pages.AllocatePages(FakeOwner(0), 20);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(pages.AllocatePages(FakeOwner(0), 20), nullptr);
    // A run of no pages is refused too, although free pages are left.
    EXPECT_EQ(pages.AllocatePages(FakeOwner(0), 0), nullptr);
    pages.FreePages(FakeOwner(0), a, 20);
}

}  // namespace

TEST(MemoryPool, PageEmptiedWhileAnotherIsKeptLeavesItsListNeighbourAlone)
{
    // Pools past the thread-cache slots free every block on the slow path.
    std::vector<std::unique_ptr<PoolAllocator>> pools;
    // One pool more than there are cache slots, so the last one has none. Its blocks go straight
    // back to their pages, which lets the test decide exactly when a page empties.
    for (uint32_t i = 0; i <= PoolAllocator::kThreadCacheSlots; ++i) pools.push_back(std::make_unique<PoolAllocator>());
    PoolAllocator& pool = *pools.back();
    // 4064 / 256 = 15 whole blocks per page, so four groups of 15 fill four pages.
    constexpr uint32_t kSize = 256, kPerPage = 4064 / kSize;
    std::vector<std::vector<void*>> pages(4);
    for (auto& page : pages)
        for (uint32_t i = 0; i < kPerPage; ++i) page.push_back(pool.Malloc(kSize));
    auto pageOf = [](const void* p) { return uintptr_t(p) & ~uintptr_t(4095); };
    // The steps below rely on each group filling a page of its own, so this is made sure of first.
    for (const auto& page : pages)
        for (void* p : page) ASSERT_EQ(pageOf(p), pageOf(page[0]));
    // The first page empties and is kept; the third and fourth become
    // available, in that order; then the third empties while one is kept.
    for (void* p : pages[0]) pool.Free(p);
    pool.Free(pages[2].back());
    // A freed block is taken off its list at once, so the later loops over the page do not free it
    // again.
    pages[2].pop_back();
    pool.Free(pages[3].back());
    pages[3].pop_back();
    // The third page stands directly before the fourth in the available list. As the first page is
    // already kept, the third leaves both the list and the pool, and this must not disturb the
    // fourth.
    for (void* p : pages[2]) pool.Free(p);
    // The fourth page still holds live blocks: it stays the pool's, and no
    // new page may be it.
    if (PageManager::GetInstance()->GetOwner(pages[3][0]) != &pool)
    {
        ADD_FAILURE() << "a page with live blocks went back to the page manager";
        pools.back().release();  // its lists are broken: never torn down
        return;
    }
    const uintptr_t live = pageOf(pages[3][0]);
    // The 16- and 32-byte classes have no page yet, so each of these allocations has to open one.
    // Had the fourth page been given up by mistake, it could turn up here while its 14 blocks are
    // still in use.
    void* a = pool.Malloc(16);
    void* b = pool.Malloc(32);
    EXPECT_NE(pageOf(a), live);
    EXPECT_NE(pageOf(b), live);
    std::memset(a, 0xAB, 16);
    std::memset(b, 0xCD, 32);
    pool.Free(a);
    pool.Free(b);
    // The second page stayed full throughout, and the fourth has 14 blocks left; freeing them
    // shows that the pool's lists are still whole.
    for (void* p : pages[1]) pool.Free(p);
    for (void* p : pages[3]) pool.Free(p);
    EXPECT_EQ(pool.GetLiveCount(), 0u);
}
