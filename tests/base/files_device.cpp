#include "base/files/FileBlockProvider.h"
#include "base/files/FileManager.h"
#include "base/files/ReadAheadStream.h"
#include "files_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

using namespace ixo;

namespace
{

constexpr uint32_t kBlock = 262144;

// A fixture file on the /disks/ device, opened for reading.
class FileDeviceTest : public ::testing::Test
{
protected:
    FileObject* OpenFixture(uint64_t size, const char* name = "data.bin")
    {
        m_Bytes = filestest::PatternBytes(size);
        kootest::WriteFile(m_Dir / name, m_Bytes);
        std::string path = filestest::VirtualOf(m_Dir / name);
        return FileManager::GetInstance()->Open(path.c_str(), FILE_OPEN_READ | FILE_OPEN_EXISTING);
    }
    void SetUp() override
    {
        FileManager::GetInstance();  // configures the disk cache
        ASSERT_EQ(DiskCache::GetInstance()->CountFreeBlocks(), 16u);
    }
    void TearDown() override { EXPECT_EQ(DiskCache::GetInstance()->CountFreeBlocks(), 16u) << "a block leaked"; }

    kootest::TempDir m_Dir;
    std::string m_Bytes;
};

TEST_F(FileDeviceTest, ReadEndsAtTheShortLastBlock)
{
    std::unique_ptr<FileObject> file(OpenFixture(600000));
    EXPECT_EQ(file->GetSize(), 600000u);
    std::unique_ptr<FileRequest> request(file->ReadBlocks(0, 4));
    ASSERT_TRUE(request->Wait(0));
    ASSERT_EQ(request->GetState(), FileRequest::STATE_COMPLETE);
    ASSERT_EQ(request->GetBlockCount(), 3u);
    std::string read;
    for (uint32_t i = 0; i < 3; ++i)
    {
        CacheBlock* block = request->GetBlock(i);
        EXPECT_EQ(block->m_ulIndex, i);
        EXPECT_EQ(block->m_ulBytes, i < 2 ? kBlock : 75712u) << "block " << i;
        read.append(reinterpret_cast<char*>(block->m_pData), block->m_ulBytes);
    }
    EXPECT_TRUE(read == m_Bytes) << "bytes differ from the file";
}

TEST_F(FileDeviceTest, CachedBlockIsLentAgainWithoutReading)
{
    std::unique_ptr<FileObject> file(OpenFixture(3 * kBlock));
    std::unique_ptr<FileRequest> first(file->ReadBlocks(1, 1));
    first->Wait(0);
    // Overwrite the file: a block served from the cache still shows the old bytes.
    kootest::WriteFile(m_Dir / "data.bin", std::string(3 * kBlock, 'z'));
    std::unique_ptr<FileRequest> second(file->ReadBlocks(1, 1));
    second->Wait(0);
    ASSERT_EQ(second->GetBlockCount(), 1u);
    EXPECT_EQ(second->GetBlock(0), first->GetBlock(0));
    EXPECT_EQ(second->GetBlock(0)->m_ulRefs, 2u);
    EXPECT_EQ(second->GetBlock(0)->m_pData[0], static_cast<uint8_t>(m_Bytes[kBlock]));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(second->GetBlock(0)->m_pData) % 64, 0u);
}

TEST_F(FileDeviceTest, FullCacheFailsTheRequestAndReleasesWhatItGathered)
{
    std::unique_ptr<FileObject> file(OpenFixture(20 * kBlock));
    std::unique_ptr<FileRequest> hold(file->ReadBlocks(0, 14));
    hold->Wait(0);
    ASSERT_EQ(DiskCache::GetInstance()->CountFreeBlocks(), 2u);
    std::unique_ptr<FileRequest> failing(file->ReadBlocks(14, 4));
    EXPECT_TRUE(failing->Wait(0));
    EXPECT_TRUE(failing->IsFailed());
    EXPECT_EQ(failing->GetBlockCount(), 0u);
    EXPECT_EQ(DiskCache::GetInstance()->CountFreeBlocks(), 2u);
}

TEST_F(FileDeviceTest, CallbackRunsOnceAndNotAfterRelease)
{
    std::unique_ptr<FileObject> file(OpenFixture(kBlock + 10));
    static std::atomic<int> s_Calls{0};
    s_Calls = 0;
    auto count = [](uintptr_t argument) { s_Calls += static_cast<int>(argument); };
    FileRequest* kept = file->ReadBlocksNotify(0, 2, count, 1);
    kept->Wait(0);
    EXPECT_EQ(s_Calls.load(), 1);
    EXPECT_EQ(kept->GetBlockCount(), 2u);
    delete kept;
    // A released request is deleted by the device (the leak checker sees it
    // otherwise). The release may land before or after the read ran, so its
    // callback runs once or not at all, never twice.
    FileRequest* released = file->ReadBlocksNotify(0, 1, count, 100);
    file->GetDevice()->ReleaseRequest(released);
    std::unique_ptr<FileRequest> after(file->ReadBlocks(1, 1));
    after->Wait(0);
    EXPECT_TRUE(s_Calls.load() == 1 || s_Calls.load() == 101) << s_Calls.load();
}

TEST_F(FileDeviceTest, WrittenBlocksReadBack)
{
    std::string path = filestest::VirtualOf(m_Dir / "out.bin");
    std::unique_ptr<FileObject> out(FileManager::GetInstance()->Open(path.c_str(), FILE_OPEN_CREATE_ALWAYS));
    CacheBlock* blocks[2];
    for (uint32_t i = 0; i < 2; ++i)
    {
        blocks[i] = DiskCache::GetInstance()->Acquire(out.get(), 1 - i);
        blocks[i]->m_ulBytes = i == 0 ? kBlock : 5;
        std::memset(blocks[i]->m_pData, 'a' + static_cast<int>(i), blocks[i]->m_ulBytes);
    }
    std::unique_ptr<FileRequest> write(out->WriteBlocks(blocks, 2));
    write->Wait(0);
    EXPECT_EQ(write->GetState(), FileRequest::STATE_COMPLETE);
    write.reset();
    out.reset();
    std::string bytes = kootest::ReadFile(m_Dir / "out.bin");
    ASSERT_EQ(bytes.size(), 2u * kBlock);
    EXPECT_EQ(bytes.substr(0, 5), "bbbbb");
    EXPECT_EQ(bytes[kBlock], 'a');
    EXPECT_EQ(bytes.back(), 'a');
}

TEST_F(FileDeviceTest, BlockProviderStreamsTheFileAcrossBlocks)
{
    std::unique_ptr<FileObject> file(OpenFixture(2 * kBlock + 7));
    FileBlockProvider provider(file.get());
    BlockReaderStream stream(&provider);
    std::vector<uint8_t> first(kBlock - 3);
    ASSERT_EQ(stream.Read(first.data(), kBlock - 3), kBlock - 3);
    uint32_t across = 0;
    stream.Read4(&across);  // 3 bytes of block 0, 1 of block 1
    uint32_t expected = 0;
    std::memcpy(&expected, m_Bytes.data() + kBlock - 3, 4);
    EXPECT_EQ(across, expected);
    std::vector<uint8_t> rest(kBlock + 100);
    EXPECT_EQ(stream.Read(rest.data(), kBlock + 100), kBlock + 6u) << "read past the end of the file";
    EXPECT_EQ(std::memcmp(rest.data(), m_Bytes.data() + kBlock + 1, kBlock + 6), 0);
    EXPECT_FALSE(provider.HasFailed());
}

// A file that records which blocks the read-ahead asks for, then reads the
// real file.
class RecordingFile : public FileObject
{
public:
    explicit RecordingFile(FileObject* inner) : FileObject(inner->GetDevice()), m_pInner(inner) {}
    FileRequest* ReadBlocks(uint32_t first, uint32_t count) override { return m_pInner->ReadBlocks(first, count); }
    FileRequest* ReadBlocksNotify(uint32_t first, uint32_t count, FILE_tdpfn_Callback callback,
                                  uintptr_t argument) override
    {
        for (uint32_t i = 0; i < count; ++i) m_Asked.push_back(first + i);
        return m_pInner->ReadBlocksNotify(first, count, callback, argument);
    }
    FileRequest* WriteBlocks(CacheBlock** blocks, uint32_t count) override { return m_pInner->WriteBlocks(blocks, count); }
    uint64_t GetSize() override { return m_pInner->GetSize(); }
    void SetEnd(uint64_t position) override { m_pInner->SetEnd(position); }
    std::vector<uint32_t> m_Asked;

private:
    FileObject* m_pInner;
};

std::string ReadRange(ReadAheadManager& manager, ReadAheadStream* stream, uint32_t length)
{
    std::string out(length, '\0');
    uint32_t got = 0;
    while (got < length && stream->IsOpen())
    {
        manager.Pump();
        got += manager.Read(stream, std::min<uint32_t>(length - got, 100000), out.data() + got);
        if (got < length) OS_Sleep(0);
    }
    out.resize(got);
    return out;
}

TEST_F(FileDeviceTest, ReadAheadSlicesEqualTheFile)
{
    const uint32_t size = 5 * kBlock + 1234;
    std::unique_ptr<FileObject> inner(OpenFixture(size));
    ReadAheadManager manager(inner->GetDevice());
    std::mt19937 random(7);
    for (int trial = 0; trial < 40; ++trial)
    {
        RecordingFile file(inner.get());
        uint32_t start = random() % size;
        uint32_t length = 1 + random() % (size - start + kBlock);  // may run past the end
        ReadAheadStream* stream = ReadAheadStream_Create(&file, 3145728);
        manager.Open(stream, start, length);
        std::string got = ReadRange(manager, stream, length);
        uint32_t expectedLength = std::min(length, size - start);
        EXPECT_TRUE(got == m_Bytes.substr(start, expectedLength)) << "start " << start << " length " << length;
        uint32_t lastBlock = (start + expectedLength - 1) / kBlock;
        for (uint32_t asked : file.m_Asked)
            EXPECT_TRUE(asked >= start / kBlock && asked <= lastBlock)
                << "asked block " << asked << " for start " << start << " length " << length;
        manager.Close(stream);
        ReadAheadStream_Destroy(stream);
        EXPECT_EQ(manager.GetBudget(), 4194304) << "budget not returned, start " << start;
    }
}

TEST_F(FileDeviceTest, ReadAheadRequestsTheRangesBlocksOnly)
{
    std::unique_ptr<FileObject> inner(OpenFixture(8 * kBlock));
    ReadAheadManager manager(inner->GetDevice());
    RecordingFile file(inner.get());
    ReadAheadStream* stream = ReadAheadStream_Create(&file, 3145728);
    manager.Open(stream, 300000, 1000000);
    EXPECT_EQ(stream->m_lAvailable.load(), -37856);
    manager.Pump();
    ASSERT_FALSE(file.m_Asked.empty());
    EXPECT_EQ(file.m_Asked.front(), 1u);
    std::string got = ReadRange(manager, stream, 1000000);
    EXPECT_TRUE(got == m_Bytes.substr(300000, 1000000));
    EXPECT_EQ(*std::max_element(file.m_Asked.begin(), file.m_Asked.end()), 4u);
    EXPECT_FALSE(stream->IsOpen()) << "the last byte closes the stream";
    EXPECT_TRUE(manager.IsComplete(stream));
    ReadAheadStream_Destroy(stream);
}

TEST_F(FileDeviceTest, OneStreamQueuesItsTargetAndReopeningReleasesIt)
{
    std::unique_ptr<FileObject> file(OpenFixture(16 * kBlock));
    ReadAheadManager manager(file->GetDevice());
    ReadAheadStream* stream = ReadAheadStream_Create(file.get(), 3145728);
    manager.Open(stream, 0, 16 * kBlock);
    manager.Pump();
    EXPECT_EQ(stream->m_Requests.size(), 12u);
    EXPECT_EQ(manager.GetBudget(), 4194304 - 12 * static_cast<int32_t>(kBlock));
    manager.Open(stream, kBlock * 15, 100);
    EXPECT_EQ(stream->m_Requests.size(), 0u);
    EXPECT_EQ(manager.GetBudget(), 4194304);
    EXPECT_TRUE(ReadRange(manager, stream, 100) == m_Bytes.substr(kBlock * 15, 100));
    ReadAheadStream_Destroy(stream);
}

TEST_F(FileDeviceTest, ReadAheadWaitsForAFreeBlockInsteadOfStalling)
{
    std::unique_ptr<FileObject> file(OpenFixture(24 * kBlock));
    std::unique_ptr<FileRequest> hold(file->ReadBlocks(0, 16));
    hold->Wait(0);
    ASSERT_EQ(DiskCache::GetInstance()->CountFreeBlocks(), 0u);
    ReadAheadManager manager(file->GetDevice());
    ReadAheadStream* stream = ReadAheadStream_Create(file.get(), 3145728);
    manager.Open(stream, 20 * kBlock, 1000);
    manager.Pump();
    ASSERT_EQ(stream->m_Requests.size(), 1u);
    stream->m_Requests.front()->Wait(0);
    EXPECT_TRUE(stream->m_Requests.front()->IsFailed());
    char byte;
    EXPECT_EQ(manager.Read(stream, 1, &byte), 0u) << "nothing has arrived";
    hold.reset();  // blocks come free: the next pump asks again
    EXPECT_TRUE(ReadRange(manager, stream, 1000) == m_Bytes.substr(20 * kBlock, 1000));
    EXPECT_EQ(manager.GetBudget(), 4194304);
    ReadAheadStream_Destroy(stream);
}

}  // namespace
