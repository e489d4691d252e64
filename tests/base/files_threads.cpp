#include "base/files/FileManager.h"
#include "base/files/ReadAheadBlockProvider.h"
#include "base/files/ReadAheadStream.h"
#include "platform/os/OSthread.h"
#include "files_support.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// A request that keeps the device's I/O thread busy until it is let go, so
// that requests queued behind it stay queued.
class GateRequest : public FileRequest
{
public:
    using FileRequest::FileRequest;
    void Execute() override
    {
        SetState(STATE_RUNNING);
        while (!m_bOpen.load()) OS_Sleep(1);
        SetState(STATE_COMPLETE);
    }
    std::atomic<bool> m_bOpen{false};
};

struct Fixture
{
    explicit Fixture(uint64_t size)
    {
        bytes = filestest::PatternBytes(size);
        kootest::WriteFile(dir / "f.bin", bytes);
        file.reset(FileManager::GetInstance()->Open(filestest::VirtualOf(dir / "f.bin").c_str(), FILE_OPEN_READ));
    }
    kootest::TempDir dir;
    std::string bytes;
    std::unique_ptr<FileObject> file;
};

// With the I/O thread held up, a reader runs its queued block reads itself:
// each runs once, on the reader's thread, and brings the file's bytes.
TEST(FileDeviceThreads, ReaderRunsItsQueuedReadsWhileTheIoThreadIsBusy)
{
    Fixture fixture(6 * kBlock + 500);
    FileDevice* device = fixture.file->GetDevice();
    auto* gate = new GateRequest(fixture.file.get());
    device->QueueRequest(gate);
    while (gate->GetState() != FileRequest::STATE_RUNNING) OS_Sleep(1);

    std::unique_ptr<FileRequest> direct(fixture.file->ReadBlocks(5, 3));
    EXPECT_TRUE(device->RunQueued(direct.get()));
    ASSERT_EQ(direct->GetState(), FileRequest::STATE_COMPLETE);
    EXPECT_FALSE(device->RunQueued(direct.get())) << "a request runs once";
    ASSERT_EQ(direct->GetBlockCount(), 2u);
    EXPECT_EQ(direct->GetBlock(1)->m_ulBytes, 500u);
    EXPECT_EQ(std::memcmp(direct->GetBlock(1)->m_pData, fixture.bytes.data() + 6 * kBlock, 500), 0);
    direct.reset();

    ReadAheadManager manager(device);
    ReadAheadStream* stream = ReadAheadStream_Create(fixture.file.get(), 3145728);
    manager.Open(stream, 1000, 6 * kBlock);
    manager.Pump();
    std::string got;
    uint32_t ran = 0;
    while (stream->IsOpen())
    {
        manager.Pump();
        char chunk[70000];
        uint32_t n = manager.Read(stream, sizeof(chunk), chunk);
        got.append(chunk, n);
        if (n != 0) continue;
        ASSERT_TRUE(manager.RunQueued(stream)) << "nothing arrived, so a read must still be queued";
        ++ran;
    }
    EXPECT_GT(ran, 0u);
    EXPECT_TRUE(got == fixture.bytes.substr(1000)) << "got " << got.size() << " bytes";
    EXPECT_FALSE(manager.RunQueued(stream));
    ReadAheadStream_Destroy(stream);
    gate->m_bOpen = true;
    // Its own members are gone once its destructor runs: it must have left
    // Execute before it is deleted.
    while (gate->GetState() == FileRequest::STATE_RUNNING) OS_Sleep(1);
    delete gate;
}

// A block provider lends what has arrived before it runs a queued read of
// its stream, and runs one itself only when nothing has arrived: with the
// I/O thread held up, the reads behind the first stay queued while the first
// one's blocks are lent, and the next is read on the reader's thread once
// they are used.
TEST(FileDeviceThreads, ProviderLendsArrivedBytesBeforeRunningAQueuedRead)
{
    Fixture fixture(8 * kBlock);
    FileDevice* device = fixture.file->GetDevice();
    auto* gate = new GateRequest(fixture.file.get());
    device->QueueRequest(gate);
    while (gate->GetState() != FileRequest::STATE_RUNNING) OS_Sleep(1);

    ReadAheadManager manager(device);
    ReadAheadStream* stream = ReadAheadStream_Create(fixture.file.get(), 3145728);
    manager.Open(stream, 0, 8 * kBlock);
    manager.Pump();
    ASSERT_GE(stream->m_Requests.size(), 2u);
    ASSERT_TRUE(manager.RunQueued(stream)) << "the first read arrives";
    FileRequest* second = stream->m_Requests[1];
    {
        ReadAheadBlockProvider provider(&manager, stream);
        std::string got;
        for (uint32_t i = 0; i < 3; ++i)
        {
            uint8_t *block, *cursor, *end;
            provider.GetBlock(0, &block, &cursor, &end);
            got.append(reinterpret_cast<const char*>(cursor), size_t(end - cursor));
            const bool secondQueued = second->GetState() == FileRequest::STATE_QUEUED;
            EXPECT_EQ(secondQueued, i < 2) << "block " << i;
            provider.ReleaseBlock(block);
        }
        EXPECT_TRUE(got == fixture.bytes.substr(0, 3 * kBlock));
    }
    manager.Close(stream);
    ReadAheadStream_Destroy(stream);
    gate->m_bOpen = true;
    // Its own members are gone once its destructor runs: it must have left
    // Execute before it is deleted.
    while (gate->GetState() == FileRequest::STATE_RUNNING) OS_Sleep(1);
    delete gate;
}

// The device is busy while a request runs, while one waits behind it, and
// while a released one waits for the I/O thread to delete it; idle after.
TEST(FileDeviceThreads, BusyUntilEveryRequestIsDone)
{
    Fixture fixture(2 * kBlock);
    FileDevice* device = fixture.file->GetDevice();
    FileManager* manager = FileManager::GetInstance();
    auto* gate = new GateRequest(fixture.file.get());
    device->QueueRequest(gate);
    while (gate->GetState() != FileRequest::STATE_RUNNING) OS_Sleep(1);
    EXPECT_TRUE(device->IsBusy(0)) << "running";
    FileRequest* queued = fixture.file->ReadBlocks(0, 1);
    device->ReleaseRequest(queued);
    device->ReleaseRequest(gate);
    EXPECT_TRUE(device->IsBusy(0)) << "released while running";
    EXPECT_TRUE(manager->IsAnyDeviceBusy());
    gate->m_bOpen = true;
    for (int wait = 0; wait < 2000 && device->IsBusy(0); ++wait) OS_Sleep(1);
    EXPECT_FALSE(device->IsBusy(0)) << "both requests deleted";
    EXPECT_FALSE(manager->IsAnyDeviceBusy());
}

// A request released while queued is deleted by the I/O thread when it
// comes to it; the device stays busy until the deletion is over, so whoever
// waits for it to be idle finds the request's memory and blocks given back.
TEST(FileDeviceThreads, BusyUntilAReleasedQueuedRequestIsDeleted)
{
    class SlowToDelete : public FileRequest
    {
    public:
        SlowToDelete(FileObject* file, std::atomic<bool>* deleted) : FileRequest(file), m_pDeleted(deleted) {}
        ~SlowToDelete() override
        {
            OS_Sleep(50);  // a deletion long enough for the waiter to look in between
            *m_pDeleted = true;
        }
        void Execute() override { SetState(STATE_COMPLETE); }
        std::atomic<bool>* m_pDeleted;
    };
    Fixture fixture(2 * kBlock);
    FileDevice* device = fixture.file->GetDevice();
    auto* gate = new GateRequest(fixture.file.get());
    device->QueueRequest(gate);
    while (gate->GetState() != FileRequest::STATE_RUNNING) OS_Sleep(1);
    std::atomic<bool> deleted{false};
    auto* queued = new SlowToDelete(fixture.file.get(), &deleted);
    device->QueueRequest(queued);
    device->ReleaseRequest(queued);
    device->ReleaseRequest(gate);
    gate->m_bOpen = true;
    for (int wait = 0; wait < 2000 && device->IsBusy(0); ++wait) OS_Sleep(1);
    EXPECT_FALSE(device->IsBusy(0));
    EXPECT_TRUE(deleted.load()) << "idle while the released request was still being deleted";
}

// Two readers stream the same blocks of a file through one manager while
// running queued reads on their threads: a block one thread is reading is
// found by another, which must wait for its bytes.
TEST(FileDeviceThreads, ReadersSharingBlocksGetWholeBytes)
{
    Fixture fixture(40 * kBlock + 4321);
    ReadAheadManager manager(fixture.file->GetDevice());
    std::atomic<int> wrong{0};
    auto reader = [&](uint32_t start) {
        ReadAheadStream* stream = ReadAheadStream_Create(fixture.file.get(), 3145728);
        for (int round = 0; round < 3; ++round)
        {
            manager.Open(stream, start, 0xFFFFFFFFu);
            uint64_t at = start;
            while (stream->IsOpen())
            {
                manager.Pump();
                uint32_t bytes = 0;
                const uint8_t* lent = manager.Peek(stream, &bytes);
                if (!lent)
                {
                    if (!manager.RunQueued(stream)) std::this_thread::yield();
                    continue;
                }
                if (std::memcmp(lent, fixture.bytes.data() + at, bytes) != 0) ++wrong;
                at += bytes;
                manager.Read(stream, bytes, nullptr);
            }
            if (at != fixture.bytes.size()) ++wrong;
        }
        ReadAheadStream_Destroy(stream);
    };
    std::thread other(reader, 0u);
    reader(kBlock / 2);
    other.join();
    EXPECT_EQ(manager.GetBudget(), 4194304);
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(DiskCache::GetInstance()->CountFreeBlocks(), 16u);
}

// Two threads hand a turn back and forth through the arrival counts of two
// streams, each sleeping in WaitForArrival until the other's arrival: a
// wake-up lost between a waiter's check and its sleep would leave it asleep
// for the whole (ten-minute) wait, far past the test's time limit.
TEST(FileDeviceThreads, ArrivalsWakeAWaitingReaderEveryTime)
{
    constexpr uint32_t kTurns = 3000;
    constexpr uint32_t kLongWait = 600000;
    ReadAheadStream* ping = ReadAheadStream_Create(nullptr, 0);
    ReadAheadStream* pong = ReadAheadStream_Create(nullptr, 0);
    auto waitPast = [&](ReadAheadStream* stream, uint32_t seen) {
        while (stream->GetArrivals() == seen) stream->WaitForArrival(seen, kLongWait);
        return stream->GetArrivals();
    };
    std::thread other([&] {
        uint32_t seen = 0;
        for (uint32_t turn = 0; turn < kTurns; ++turn)
        {
            seen = waitPast(ping, seen);
            pong->NotifyArrival();
        }
    });
    uint32_t seen = 0;
    for (uint32_t turn = 0; turn < kTurns; ++turn)
    {
        ping->NotifyArrival();
        seen = waitPast(pong, seen);
    }
    other.join();
    EXPECT_EQ(ping->GetArrivals(), kTurns);
    EXPECT_EQ(pong->GetArrivals(), kTurns);
    ReadAheadStream_Destroy(ping);
    ReadAheadStream_Destroy(pong);
}

// A block provider waiting for a read that found every cache block taken:
// no arrival ever comes for it, so the provider must wake by itself and pump
// again (which asks for the read anew) once another reader lets blocks go.
TEST(FileDeviceThreads, ProviderGetsAReadThatFoundNoFreeBlockOnceBlocksComeFree)
{
    Fixture fixture(24 * kBlock);
    std::unique_ptr<FileRequest> hold(fixture.file->ReadBlocks(0, 16));
    hold->Wait(0);
    ASSERT_EQ(DiskCache::GetInstance()->CountFreeBlocks(), 0u);
    ReadAheadManager manager(fixture.file->GetDevice());
    ReadAheadStream* stream = ReadAheadStream_Create(fixture.file.get(), 3145728);
    manager.Open(stream, 20 * kBlock + 7, 1000);
    std::string got;
    std::thread reader([&] {
        ReadAheadBlockProvider provider(&manager, stream);
        BlockReaderStream blocks(&provider);
        char chunk[1000];
        got.assign(chunk, blocks.Read(chunk, sizeof(chunk)));
    });
    OS_Sleep(20);  // lets the reader find the read failed and fall asleep
    hold.reset();
    reader.join();
    EXPECT_TRUE(got == fixture.bytes.substr(20 * kBlock + 7, 1000)) << "got " << got.size() << " bytes";
    EXPECT_FALSE(stream->IsOpen());
    ReadAheadStream_Destroy(stream);
    EXPECT_EQ(manager.GetBudget(), 4194304);
    EXPECT_EQ(DiskCache::GetInstance()->CountFreeBlocks(), 16u);
}

}  // namespace
