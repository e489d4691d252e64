// Statistics dumps of the pool and packed allocators against golden text.

#include "MemoryTestSupport.h"

#include "base/memory/Allocator.h"
#include "base/memory/PackedAllocator.h"
#include "base/memory/PoolAllocator.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

using namespace ixo;

namespace
{

std::string Hex(const void* p)
{
    char text[32];
    std::snprintf(text, sizeof(text), "0x%08llX", (unsigned long long)uintptr_t(p));
    return text;
}

const char* const kTitles =
    "\tCurr. nbr alloc\t Curr. req size\tCurr. used size\tCurr. nbr pages\t Curr page size\tCurr. nbr pages full"
    "\t Peak nbr alloc\t  Peak req size\t Peak used size\t Peak nbr pages\t Peak page size\t Peak nbr pages full\r\n";

// Builds one table line from twelve numbers in the order of kTitles: six current values, then the
// same six at their peak. The list's length isn't checked, so a caller must pass at least twelve.
std::string Row(const char* label, std::initializer_list<unsigned> v)
{
    char text[512];
    auto it = v.begin();
    unsigned c[12];
    for (unsigned& x : c) x = *it++;
    std::snprintf(text, sizeof(text), "%-15s\t%15u\t%15u\t%15u\t%15u\t%15u\t%20u\t%15u\t%15u\t%15u\t%15u\t%15u\t%20u\r\n",
                  label, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10], c[11]);
    return text;
}

// An unused pool still prints its whole usage table (flag 1), with a zero row for each of the
// sixteen classes from 16 to 256 bytes, while a dump of allocations (flag 2) writes nothing, not
// even its heading.
TEST(MemoryStatistics, EmptyPool)
{
    PoolAllocator pool;
    kootest::StringStream out;
    pool.DumpStatistics(1, nullptr, nullptr, &out.stream, nullptr);
    std::string expected = "\r\nDumping usage statistics for PoolAllocator " + Hex(&pool) +
                           "\tOverhead per alloc: 0\r\nPool Size      " + kTitles;
    for (int size = 16; size <= 256; size += 16)
        expected += Row(std::to_string(size).c_str(), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    expected += Row("TOTAL", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}) + "\r\n";
    EXPECT_EQ(out.Text(), expected);

    kootest::StringStream live;
    pool.DumpStatistics(2, nullptr, nullptr, &live.stream, nullptr);
    EXPECT_EQ(live.Text(), "");
}

TEST(MemoryStatistics, UsedPool)
{
    PoolAllocator pool;
    // Requests of 10, 16 and 1 bytes all land in the 16-byte class, so a, b and c are neighbours
    // in one page. Freeing b, the middle one, makes the current and peak figures differ and gives
    // the free list two nodes.
    uint8_t* a = (uint8_t*)pool.Malloc(10);
    uint8_t* b = (uint8_t*)pool.Malloc(16);
    uint8_t* c = (uint8_t*)pool.Malloc(1);
    uint8_t* d = (uint8_t*)pool.Malloc(200);  // 208-byte class
    pool.Free(b);
    // a is the first block behind the page's 32-byte header, so stepping back 32 gives the address
    // the dump prints for the page.
    uint8_t* page = a - 32;

    kootest::StringStream usage;
    pool.DumpStatistics(1, nullptr, nullptr, &usage.stream, "Title\r\n");
    std::string rows;
    for (int size = 16; size <= 256; size += 16)
    {
        // Two blocks are live after the free, 2 * 16 = 32 bytes, against a peak of three, 48. The
        // requested size is counted rounded up to the class, so the 10-byte request adds 16 to
        // both size columns.
        if (size == 16)
            rows += Row("16", {2, 32, 32, 1, 4096, 0, 3, 48, 48, 1, 4096, 0});
        else if (size == 208)
            rows += Row("208", {1, 208, 208, 1, 4096, 0, 1, 208, 208, 1, 4096, 0});
        else
            rows += Row(std::to_string(size).c_str(), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    }
    // The class rows summed: 32 + 208 = 240 now, 48 + 208 = 256 at the peak, over two pages of
    // 4096.
    rows += Row("TOTAL", {3, 240, 240, 2, 8192, 0, 4, 256, 256, 2, 8192, 0}) + "\r\n";
    EXPECT_EQ(usage.Text(), "Title\r\n\r\nDumping usage statistics for PoolAllocator " + Hex(&pool) +
                                "\tOverhead per alloc: 0\r\nPool Size      " + kTitles + rows);

    kootest::StringStream live;
    pool.DumpStatistics(2 | 8, nullptr, nullptr, &live.stream, nullptr);
    std::string header = "Address     \t   Used size\r\n";
    // The maximum is what fits behind the page header, rounded down: (4096 - 32) / 16 = 254 and
    // (4096 - 32) / 208 = 19.
    std::string expected = "\r\nDumping allocations for PoolAllocator " + Hex(&pool) + "\r\n" +
                           "Pool: 16 bytes\r\n" + header + Hex(a) + "\t            16\r\n" + Hex(c) +
                           "\t            16\r\n" + "Number of allocations: 2\tMax number of allocations: 254\r\n\r\n" +
                           "Pool: 208 bytes\r\n" + header + Hex(d) + "\t           208\r\n" +
                           "Number of allocations: 1\tMax number of allocations: 19\r\n\r\n" +
                           "\r\nEnd of allocations for PoolAllocator " + Hex(&pool) + "\r\n";
    expected += "\r\nDumping freelists for PoolAllocator " + Hex(&pool) + "\r\n";
    // A node's size counts blocks, not bytes: b alone is a run of 1, and the run behind c, at
    // offset 32 + 3 * 16, holds 254 - 3 = 251.
    expected += "\r\nFreelist PoolAllocatorPage: " + Hex(page) + "(max alloc size: 16 bytes)\r\nAddress     \t        size\r\n" +
                Hex(b) + "\t             1\r\n" + Hex(page + 32 + 48) + "\t           251\r\n" + "Number of nodes: 2\r\n";
    expected += "\r\nFreelist PoolAllocatorPage: " + Hex(d - 32) +
                "(max alloc size: 208 bytes)\r\nAddress     \t        size\r\n" + Hex(d + 208) +
                "\t            18\r\nNumber of nodes: 1\r\n";
    expected += "\r\nEnd of freelists for PoolAllocator " + Hex(&pool) + "\r\n";
    EXPECT_EQ(live.Text(), expected);
    for (void* p : {a, c, d}) pool.Free(p);
}

TEST(MemoryStatistics, PoolPageWithCorruptFreeListIsLeftOut)
{
    PoolAllocator pool;
    uint8_t* a = (uint8_t*)pool.Malloc(16);
    uint8_t* page = a - 32;
    uint32_t saved;
    std::memcpy(&saved, page + 20, 4);
    uint32_t wrong = saved + 5;  // allocated count no longer matches the free runs
    std::memcpy(page + 20, &wrong, 4);
    kootest::StringStream live;
    pool.DumpStatistics(2, nullptr, nullptr, &live.stream, nullptr);
    // The page's blocks and its count line are missing, while the pool's heading and the closing
    // line are still printed.
    EXPECT_EQ(live.Text(), "\r\nDumping allocations for PoolAllocator " + Hex(&pool) +
                               "\r\nPool: 16 bytes\r\n\r\nEnd of allocations for PoolAllocator " + Hex(&pool) + "\r\n");
    // The true value goes back before Free, so that the pool works on a consistent page.
    std::memcpy(page + 20, &saved, 4);
    pool.Free(a);
}

TEST(MemoryStatistics, UsedPacked)
{
    PackedAllocator packed("StatsPacked", 256);
    uint8_t* a = (uint8_t*)packed.Malloc(300);
    uint8_t* b = (uint8_t*)packed.Malloc(100);
    // A 16-byte header stands before each block and a 128-byte one at the start of the run of
    // pages; a is the run's first block.
    uint8_t* run = a - 16 - 128;
    kootest::StringStream out;
    packed.DumpStatistics(1 | 2 | 8, nullptr, nullptr, &out.stream, nullptr);
    // 300 and 100 are rounded up to multiples of 16, 304 and 112, which makes 416 in both size
    // columns; the 16-byte headers are not counted.
    std::string expected = "\r\nDumping memory usage statistics for PackedAllocator " + Hex(&packed) +
                           "\tOverhead per alloc: 16\r\n               " + kTitles +
                           Row("", {2, 416, 416, 4, 16384, 0, 2, 416, 416, 4, 16384, 0});
    expected += "\r\nDumping page statistics for PackedAllocator " + Hex(&packed) + "\r\n";
    expected += "Address     \t   Used size\r\n" + Hex(a) + "\t           304\r\n" + Hex(b) +
                "\t           112\r\nNumber of allocations: 2\r\n\r\n";
    // The rest of the four pages is one node right behind b: 16384 - 128 - (16 + 304) - (16 + 112)
    // = 15808. Unlike the pool's node sizes, this one is in bytes.
    expected += "\r\nFreelist PackedAllocatorPage: " + Hex(run) +
                " PageCount: 4 PageSize: 16384\r\nAddress     \t        size\r\n" + Hex(b + 112) +
                "\t           15808\r\nNumber of nodes: 1\r\n";
    expected += "\r\nEnd of page statistics for PackedAllocator " + Hex(&packed) + "\r\n";
    EXPECT_EQ(out.Text(), expected);

    kootest::StringStream hybrid;
    MEM_GetDefaultAllocator()->DumpStatistics(0x20 | 1, nullptr, nullptr, &hybrid.stream, nullptr);
    MEM_GetDefaultAllocator()->DumpStatistics(0x40 | 2, nullptr, nullptr, &hybrid.stream, nullptr);
    EXPECT_EQ(hybrid.Text(), "") << "flags 0x20 and 0x40 silence the hybrid dump";
    packed.Free(a);
    packed.Free(b);
}

}  // namespace
