#include "base/files/FileManager.h"
#include "files_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

using namespace ixo;

namespace
{

constexpr uint32_t kBlock = 262144;

// Four threads read blocks of two files through one device at once; every
// block must hold the bytes of its own place in its own file.
TEST(FileDeviceThreads, ConcurrentRequestsGetTheirOwnBytes)
{
    FileManager* manager = FileManager::GetInstance();
    kootest::TempDir dir;
    const uint32_t blocks = 12;
    std::string bytes = filestest::PatternBytes(blocks * kBlock + 999);
    std::string reversed(bytes.rbegin(), bytes.rend());
    kootest::WriteFile(dir / "a.bin", bytes);
    kootest::WriteFile(dir / "b.bin", reversed);
    std::unique_ptr<FileObject> files[2] = {
        std::unique_ptr<FileObject>(manager->Open(filestest::VirtualOf(dir / "a.bin").c_str(), FILE_OPEN_READ)),
        std::unique_ptr<FileObject>(manager->Open(filestest::VirtualOf(dir / "b.bin").c_str(), FILE_OPEN_READ))};
    ASSERT_EQ(files[0]->GetDevice(), files[1]->GetDevice());
    std::atomic<int> mismatches{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < 4; ++t)
    {
        threads.emplace_back([&, t] {
            for (uint32_t round = 0; round < 30; ++round)
            {
                uint32_t which = (t + round) % 2;
                uint32_t first = (t * 7 + round * 5) % (blocks + 1);
                const std::string& expected = which ? reversed : bytes;
                std::unique_ptr<FileRequest> request(files[which]->ReadBlocks(first, 3));
                request->Wait(0);
                if (request->GetState() != FileRequest::STATE_COMPLETE)
                {
                    ++failures;
                    continue;
                }
                for (uint32_t i = 0; i < request->GetBlockCount(); ++i)
                {
                    CacheBlock* block = request->GetBlock(i);
                    uint64_t at = static_cast<uint64_t>(block->m_ulIndex) * kBlock;
                    uint64_t size = std::min<uint64_t>(kBlock, expected.size() - at);
                    if (block->m_ulIndex != first + i || block->m_ulBytes != size ||
                        std::memcmp(block->m_pData, expected.data() + at, size) != 0)
                        ++mismatches;
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(failures.load(), 0) << "4 threads of 3 blocks never exhaust 16 cache blocks";
    EXPECT_EQ(DiskCache::GetInstance()->CountFreeBlocks(), 16u);
}

}  // namespace
