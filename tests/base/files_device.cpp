/*
 * Checks block-wise file access on the /disks/ device, from single requests up to read-ahead
 * streams. A FileObject turns a range of blocks into a FileRequest that holds blocks lent from the
 * shared DiskCache. ReadAheadManager issues such requests for a stream within a byte budget, and
 * the stream's data is then taken through Read, Peek or a BlockReaderStream. The cache outlives
 * each test, so every block must be given back; the fixture counts them before and after. Most
 * read-ahead tests likewise expect the budget to be whole again at the end.
 */
#include "base/files/FileBlockProvider.h"
#include "base/files/FileManager.h"
#include "base/files/ReadAheadBlockProvider.h"
#include "base/files/ReadAheadStream.h"
#include "files_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

using namespace ixo;

namespace
{

// Size of a cache block in bytes. The file sizes and expected counts below are built from it.
constexpr uint32_t kBlock = 262144;

// A fixture file on the /disks/ device, opened for reading.
class FileDeviceTest : public ::testing::Test
{
protected:
    // Writes the file and keeps its contents in m_Bytes for comparison. A second call replaces
    // m_Bytes, so only the file opened last can be compared. The caller owns the returned object.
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
        // Free means not lent: a block that still caches data of a file but has no holder counts
        // as free.
        ASSERT_EQ(DiskCache::GetInstance()->CountFreeBlocks(), 16u);
    }
    // Runs after the test body's locals are gone, so requests held there have already returned
    // their blocks.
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
    // Four blocks were asked for, but the request ends at the first short one: 600000 - 2 * 262144
    // = 75712 bytes in block 2.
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

// Uncached blocks are read in runs of consecutive blocks; blocks already
// cached split the runs. Whatever the split, the request holds the blocks up
// to and including the first short one, each with its own bytes of the file.
TEST_F(FileDeviceTest, RunsOfBlocksHoldTheFilesBytesAroundCachedBlocks)
{
    // One request and the state of the cache before it. With blocks 0 and 3 cached and 0 to 7
    // requested, 1 and 2 form an uncached run between them; block 3 holds the last 1000 bytes, so
    // the request ends there with 4 blocks.
    struct Case
    {
        uint64_t size;
        uint32_t first, count;
        std::vector<uint32_t> cached;  // read and held before the request
    };
    const Case cases[] = {
        {3 * kBlock + 1000, 0, 4, {}},       {3 * kBlock + 1000, 0, 4, {1}},
        {3 * kBlock + 1000, 0, 8, {0, 3}},   {3 * kBlock, 0, 5, {}},
        {3 * kBlock - 1, 1, 3, {2}},         {600000, 0, 4, {2}},
        {17 * kBlock + 5, 0, 16, {}},        {5 * kBlock + 10, 7, 2, {}},
        {6 * kBlock + 77, 1, 6, {2, 4, 6}},  {1, 0, 3, {}},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<FileObject> file(OpenFixture(c.size));
        // Keeps the cached blocks lent while the request runs. Destroyed at the end of each case,
        // so the next one starts with all 16 blocks free.
        std::vector<std::unique_ptr<FileRequest>> held;
        for (uint32_t index : c.cached)
        {
            held.emplace_back(file->ReadBlocks(index, 1));
            held.back()->Wait(0);
        }
        std::unique_ptr<FileRequest> request(file->ReadBlocks(c.first, c.count));
        request->Wait(0);
        std::string label = "size " + std::to_string(c.size) + " blocks " + std::to_string(c.first) + "+" +
                            std::to_string(c.count) + " with " + std::to_string(c.cached.size()) + " cached";
        ASSERT_EQ(request->GetState(), FileRequest::STATE_COMPLETE) << label;
        // Index of the first block that is not full. For a size of exactly 3 blocks this is block
        // 3, which holds 0 bytes.
        uint32_t firstShort = static_cast<uint32_t>(c.size / kBlock);
        // A request that starts past the short block still gets one empty block. With 5 blocks and
        // 10 bytes, block 5 is the short one, so asking for 7 and 8 gives a single block of 0
        // bytes.
        uint32_t expected = c.first > firstShort ? 1 : std::min(c.count, firstShort - c.first + 1);
        ASSERT_EQ(request->GetBlockCount(), expected) << label;
        for (uint32_t i = 0; i < expected; ++i)
        {
            CacheBlock* block = request->GetBlock(i);
            uint64_t at = static_cast<uint64_t>(c.first + i) * kBlock;
            uint32_t bytes = static_cast<uint32_t>(at < c.size ? std::min<uint64_t>(c.size - at, kBlock) : 0);
            EXPECT_EQ(block->m_ulIndex, c.first + i) << label;
            ASSERT_EQ(block->m_ulBytes, bytes) << label << ", block " << c.first + i;
            // The offset is clamped to the size so that the pointer stays inside m_Bytes for a
            // block past the end, where 0 bytes are compared.
            EXPECT_EQ(std::memcmp(block->m_pData, m_Bytes.data() + std::min<uint64_t>(at, c.size), bytes), 0)
                << label << ", block " << c.first + i;
        }
    }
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
    // Both requests hold the same block, one reference each.
    EXPECT_EQ(second->GetBlock(0)->m_ulRefs, 2u);
    EXPECT_EQ(second->GetBlock(0)->m_pData[0], static_cast<uint8_t>(m_Bytes[kBlock]));
    // Block data starts on a 64-byte boundary.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(second->GetBlock(0)->m_pData) % 64, 0u);
}

TEST_F(FileDeviceTest, FullCacheFailsTheRequestAndReleasesWhatItGathered)
{
    std::unique_ptr<FileObject> file(OpenFixture(20 * kBlock));
    std::unique_ptr<FileRequest> hold(file->ReadBlocks(0, 14));
    hold->Wait(0);
    ASSERT_EQ(DiskCache::GetInstance()->CountFreeBlocks(), 2u);
    // Needs four blocks while only two are free, so it can gather some but not all.
    std::unique_ptr<FileRequest> failing(file->ReadBlocks(14, 4));
    // Wait answers true for a failed request too: it tells that the request has ended, not that it
    // succeeded.
    EXPECT_TRUE(failing->Wait(0));
    EXPECT_TRUE(failing->IsFailed());
    EXPECT_EQ(failing->GetBlockCount(), 0u);
    // The blocks gathered before the failure are back, without waiting for the request to be
    // deleted.
    EXPECT_EQ(DiskCache::GetInstance()->CountFreeBlocks(), 2u);
}

TEST_F(FileDeviceTest, CallbackRunsOnceAndNotAfterRelease)
{
    std::unique_ptr<FileObject> file(OpenFixture(kBlock + 10));
    // Static so that the lambda needs no capture and converts to a plain function pointer. Reset
    // below because it keeps its value if the test is repeated in one process.
    static std::atomic<int> s_Calls{0};
    s_Calls = 0;
    // Adds its argument, so the sum tells who called: 1 for the kept request, 100 for the released
    // one.
    auto count = [](uintptr_t argument) { s_Calls += static_cast<int>(argument); };
    FileRequest* kept = file->ReadBlocksNotify(0, 2, count, 1);
    kept->Wait(0);
    // Holds only if the callback has run by the time Wait returns.
    EXPECT_EQ(s_Calls.load(), 1);
    EXPECT_EQ(kept->GetBlockCount(), 2u);
    delete kept;
    // A released request is deleted by the device (the leak checker sees it
    // otherwise). The release may land before or after the read ran, so its
    // callback runs once or not at all, never twice.
    FileRequest* released = file->ReadBlocksNotify(0, 1, count, 100);
    // Hands over ownership; the pointer must not be used or deleted after this.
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
        // The indices are reversed: the first block in the array is block 1 of the file, the
        // second is block 0. This shows that a block's place comes from its index, not from its
        // position in the array.
        blocks[i] = DiskCache::GetInstance()->Acquire(out.get(), 1 - i);
        blocks[i]->m_ulBytes = i == 0 ? kBlock : 5;
        std::memset(blocks[i]->m_pData, 'a' + static_cast<int>(i), blocks[i]->m_ulBytes);
    }
    std::unique_ptr<FileRequest> write(out->WriteBlocks(blocks, 2));
    write->Wait(0);
    EXPECT_EQ(write->GetState(), FileRequest::STATE_COMPLETE);
    // The test never releases the two blocks itself; they go back with the request, as the
    // fixture's count confirms.
    write.reset();
    out.reset();
    std::string bytes = kootest::ReadFile(m_Dir / "out.bin");
    // Block 1 is full and is written at offset 262144, so the file is two blocks long although
    // block 0 supplied only 5 bytes.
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
    // Stops 3 bytes before the end of block 0, so the next 4-byte value straddles two blocks.
    std::vector<uint8_t> first(kBlock - 3);
    ASSERT_EQ(stream.Read(first.data(), kBlock - 3), kBlock - 3);
    uint32_t across = 0;
    stream.Read4(&across);  // 3 bytes of block 0, 1 of block 1
    uint32_t expected = 0;
    std::memcpy(&expected, m_Bytes.data() + kBlock - 3, 4);
    EXPECT_EQ(across, expected);
    std::vector<uint8_t> rest(kBlock + 100);
    // The first two reads took kBlock - 3 and 4 bytes, that is kBlock + 1 of 2 * kBlock + 7, which
    // leaves kBlock + 6.
    EXPECT_EQ(stream.Read(rest.data(), kBlock + 100), kBlock + 6u) << "read past the end of the file";
    EXPECT_EQ(std::memcmp(rest.data(), m_Bytes.data() + kBlock + 1, kBlock + 6), 0);
    // Reaching the end of the file is not a failure.
    EXPECT_FALSE(provider.HasFailed());
}

// A file that records which blocks the read-ahead asks for, then reads the
// real file.
class RecordingFile : public FileObject
{
public:
    // Shares the inner file's device but does not own the inner file, which must outlive this
    // object.
    explicit RecordingFile(FileObject* inner) : FileObject(inner->GetDevice()), m_pInner(inner) {}
    FileRequest* ReadBlocks(uint32_t first, uint32_t count) override { return m_pInner->ReadBlocks(first, count); }
    FileRequest* ReadBlocksNotify(uint32_t first, uint32_t count, FILE_tdpfn_Callback callback,
                                  uintptr_t argument) override
    {
        // Only reads with a callback are recorded, the kind the read-ahead issues.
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

// Reads up to length bytes by pumping and reading in turns, and returns what arrived. It stops
// early when the stream closes, so a range that runs past the end of the file gives a shorter
// string instead of looping for ever.
std::string ReadRange(ReadAheadManager& manager, ReadAheadStream* stream, uint32_t length)
{
    std::string out(length, '\0');
    uint32_t got = 0;
    while (got < length && stream->IsOpen())
    {
        manager.Pump();
        // At most 100000 bytes at a time, less than a block, so each block is consumed in several
        // pieces.
        got += manager.Read(stream, std::min<uint32_t>(length - got, 100000), out.data() + got);
        // Gives up the processor while the wanted bytes are still on their way.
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
    // A fixed seed, so every run tries the same ranges.
    std::mt19937 random(7);
    for (int trial = 0; trial < 40; ++trial)
    {
        RecordingFile file(inner.get());
        uint32_t start = random() % size;
        uint32_t length = 1 + random() % (size - start + kBlock);  // may run past the end
        // The target of 3145728 bytes is 12 blocks.
        ReadAheadStream* stream = ReadAheadStream_Create(&file, 3145728);
        manager.Open(stream, start, length);
        std::string got = ReadRange(manager, stream, length);
        // Only the part of the range that lies inside the file can arrive.
        uint32_t expectedLength = std::min(length, size - start);
        EXPECT_TRUE(got == m_Bytes.substr(start, expectedLength)) << "start " << start << " length " << length;
        // Block of the last byte that exists. No read may ask for a block outside the range, even
        // when its length runs past the file.
        uint32_t lastBlock = (start + expectedLength - 1) / kBlock;
        for (uint32_t asked : file.m_Asked)
            EXPECT_TRUE(asked >= start / kBlock && asked <= lastBlock)
                << "asked block " << asked << " for start " << start << " length " << length;
        manager.Close(stream);
        // Destroyed before the recording file it reads from, which goes at the end of this trial.
        ReadAheadStream_Destroy(stream);
        // 4194304 bytes, or 16 blocks, is the full budget. The manager serves all trials, so a
        // loss in one would shrink what the next can queue.
        EXPECT_EQ(manager.GetBudget(), 4194304) << "budget not returned, start " << start;
    }
}

// Reads through lent blocks: Peek lends what has arrived at the read position,
// Read without a destination moves past it.
std::string ReadRangeLent(ReadAheadManager& manager, ReadAheadStream* stream, uint32_t length, uint32_t step)
{
    std::string out;
    while (out.size() < length && stream->IsOpen())
    {
        manager.Pump();
        uint32_t bytes = 0;
        const uint8_t* lent = manager.Peek(stream, &bytes);
        // Taking less than what is lent makes the next Peek start in the middle of a block.
        bytes = std::min(bytes, step);
        if (!lent)
        {
            OS_Sleep(0);
            continue;
        }
        // Copied before the Read below, since moving past the bytes may end the loan.
        out.append(reinterpret_cast<const char*>(lent), bytes);
        // The bytes were just lent, so a shorter answer is an error; leaving the loop lets the
        // caller's comparison fail instead of hanging.
        if (manager.Read(stream, bytes, nullptr) != bytes) break;
    }
    return out;
}

TEST_F(FileDeviceTest, LentSlicesEqualTheFile)
{
    const uint32_t size = 9 * kBlock + 4321;
    std::unique_ptr<FileObject> file(OpenFixture(size));
    ReadAheadManager manager(file->GetDevice());
    std::mt19937 random(11);
    for (int trial = 0; trial < 40; ++trial)
    {
        // The first two trials start exactly on a block boundary, at 0 and 262144.
        uint32_t start = trial < 2 ? trial * kBlock : random() % size;
        uint32_t length = 1 + random() % (size - start + kBlock);  // may run past the end
        // Every third trial takes whole blocks. The others use steps of up to one and a half
        // blocks, which the size of the lent piece then limits.
        uint32_t step = trial % 3 == 0 ? kBlock : 1 + random() % (kBlock + kBlock / 2);
        ReadAheadStream* stream = ReadAheadStream_Create(file.get(), 3145728);
        manager.Open(stream, start, length);
        // A non-zero start value shows that Peek sets the count to 0 when it has nothing to lend.
        uint32_t none = 7;
        EXPECT_EQ(manager.Peek(stream, &none), nullptr) << "nothing asked for yet";
        EXPECT_EQ(none, 0u);
        std::string got = ReadRangeLent(manager, stream, length, step);
        EXPECT_TRUE(got == m_Bytes.substr(start, std::min(length, size - start)))
            << "start " << start << " length " << length << " step " << step << " got " << got.size();
        EXPECT_FALSE(stream->IsOpen()) << "the last byte closes the stream";
        ReadAheadStream_Destroy(stream);
        EXPECT_EQ(manager.GetBudget(), 4194304) << "budget not returned, start " << start;
    }
}

// A block reader stream over the read-ahead's provider: reads of any size,
// values straddling blocks, and the end of the range or of the file.
TEST_F(FileDeviceTest, BlockStreamOverTheReadAheadReadsTheRange)
{
    const uint32_t size = 7 * kBlock + 999;
    std::unique_ptr<FileObject> file(OpenFixture(size));
    ReadAheadManager manager(file->GetDevice());
    std::mt19937 random(5);
    for (int trial = 0; trial < 30; ++trial)
    {
        uint32_t start = trial == 0 ? 0 : random() % size;
        // Trial 1 asks for the whole file size from a random start, so the range normally runs
        // past the end.
        uint32_t length = trial == 1 ? size : 1 + random() % (size - start + kBlock);
        uint32_t expected = std::min(length, size - start);
        ReadAheadStream* stream = ReadAheadStream_Create(file.get(), 3145728);
        manager.Open(stream, start, length);
        ReadAheadBlockProvider provider(&manager, stream);
        BlockReaderStream reader(&provider);
        std::string got;
        // Larger than two blocks, so a single read can touch three or more of them.
        std::vector<char> chunk(2 * kBlock + 10);
        while (got.size() < expected)
        {
            // About one turn in four reads a 4-byte value, but only while four bytes are left,
            // because the value is appended whole.
            if (random() % 4 == 0 && expected - got.size() >= 4)
            {
                uint32_t value = 0;
                reader.Read4(&value);
                got.append(reinterpret_cast<const char*>(&value), 4);
                continue;
            }
            uint32_t want = 1 + random() % static_cast<uint32_t>(chunk.size());
            uint32_t n = reader.Read(chunk.data(), want);
            got.append(chunk.data(), n);
            if (n < want) break;  // the end of the range
        }
        EXPECT_EQ(got.size(), expected) << "start " << start << " length " << length;
        EXPECT_TRUE(got == m_Bytes.substr(start, expected)) << "start " << start << " length " << length;
        // At the end of the range a read answers 0 at once instead of waiting.
        EXPECT_EQ(reader.Read(chunk.data(), 10), 0u) << "past the range, start " << start;
        EXPECT_FALSE(stream->IsOpen());
        ReadAheadStream_Destroy(stream);
        EXPECT_EQ(manager.GetBudget(), 4194304) << "budget not returned, start " << start;
    }
}

// The file is cut after the stream was opened on its whole length: the block
// stream gets the bytes that are left and then the end, instead of waiting
// for ever on bytes that will not come.
TEST_F(FileDeviceTest, AFileCutShortEndsTheBlockStream)
{
    for (uint32_t cut : {kBlock + 100, 2 * kBlock})  // inside a block, at a block's end
    {
        std::unique_ptr<FileObject> file(OpenFixture(3 * kBlock));
        ReadAheadManager manager(file->GetDevice());
        ReadAheadStream* stream = ReadAheadStream_Create(file.get(), 3145728);
        manager.Open(stream, 0, 3 * kBlock);
        // Cut after Open, so the stream still expects three blocks.
        std::filesystem::resize_file(m_Dir / "data.bin", cut);
        ReadAheadBlockProvider provider(&manager, stream);
        BlockReaderStream reader(&provider);
        std::vector<char> out(3 * kBlock);
        // With the cut at 2 * kBlock the last data block is full, so the end shows only in the
        // empty block after it; with kBlock + 100 block 1 is itself short.
        EXPECT_EQ(reader.Read(out.data(), 3 * kBlock), cut);
        EXPECT_EQ(std::memcmp(out.data(), m_Bytes.data(), cut), 0) << "cut at " << cut;
        EXPECT_FALSE(stream->IsOpen()) << "cut at " << cut;
        ReadAheadStream_Destroy(stream);
        EXPECT_EQ(manager.GetBudget(), 4194304) << "cut at " << cut;
    }
}

TEST_F(FileDeviceTest, ReadAheadRequestsTheRangesBlocksOnly)
{
    std::unique_ptr<FileObject> inner(OpenFixture(8 * kBlock));
    ReadAheadManager manager(inner->GetDevice());
    RecordingFile file(inner.get());
    ReadAheadStream* stream = ReadAheadStream_Create(&file, 3145728);
    manager.Open(stream, 300000, 1000000);
    // The range starts inside block 1, and 300000 - 262144 = 37856 bytes before it belong to that
    // block but not to the range. They are counted as negative.
    EXPECT_EQ(stream->m_lAvailable.load(), -37856);
    manager.Pump();
    ASSERT_FALSE(file.m_Asked.empty());
    EXPECT_EQ(file.m_Asked.front(), 1u);
    std::string got = ReadRange(manager, stream, 1000000);
    EXPECT_TRUE(got == m_Bytes.substr(300000, 1000000));
    // The last byte wanted is 1299999, which lies in block 4 (1048576 to 1310719).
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
    uint32_t asked = 0;
    for (FileRequest* request : stream->m_Requests) asked += request->GetRequestedCount();
    // The 3145728-byte target divided by 262144 gives 12 blocks, though 16 are in the range.
    EXPECT_EQ(asked, 12u);
    // Budget is taken when a read is asked for, not when it arrives: 4 blocks' worth remain.
    EXPECT_EQ(manager.GetBudget(), 4194304 - 12 * static_cast<int32_t>(kBlock));
    // Opening again without Close drops the queued reads and returns their budget before the new
    // range starts.
    manager.Open(stream, kBlock * 15, 100);
    EXPECT_EQ(stream->m_Requests.size(), 0u);
    EXPECT_EQ(manager.GetBudget(), 4194304);
    EXPECT_TRUE(ReadRange(manager, stream, 100) == m_Bytes.substr(kBlock * 15, 100));
    ReadAheadStream_Destroy(stream);
}

// A lone stream asks for its blocks two at a time (one system call each) and
// asks again only once a whole pair is wanted; the range's tail comes in a
// shorter read.
TEST_F(FileDeviceTest, ALoneStreamReadsTwoBlocksAtATime)
{
    const uint32_t size = 16 * kBlock + 100;  // blocks 0 to 16
    std::unique_ptr<FileObject> file(OpenFixture(size));
    ReadAheadManager manager(file->GetDevice());
    ReadAheadStream* stream = ReadAheadStream_Create(file.get(), 3145728);
    manager.Open(stream, 0, size);
    // Lists the queued reads as pairs of first block and count. It also waits for each one, so a
    // following Read finds its bytes already there.
    auto asked = [&] {
        std::vector<uint32_t> firstAndCount;
        for (FileRequest* request : stream->m_Requests)
        {
            request->Wait(0);
            firstAndCount.push_back(request->GetFirstBlock());
            firstAndCount.push_back(request->GetRequestedCount());
        }
        return firstAndCount;
    };
    manager.Pump();
    EXPECT_EQ(asked(), (std::vector<uint32_t>{0, 2, 2, 2, 4, 2, 6, 2, 8, 2, 10, 2})) << "the 3 MB target";
    std::string got(size, '\0');
    uint32_t at = manager.Read(stream, kBlock, got.data());
    ASSERT_EQ(at, kBlock);
    manager.Pump();
    // Block 0 is consumed, but its read also holds block 1 and stays queued until both are done.
    EXPECT_EQ(asked(), (std::vector<uint32_t>{0, 2, 2, 2, 4, 2, 6, 2, 8, 2, 10, 2})) << "one block wanted: no read yet";
    at += manager.Read(stream, kBlock, got.data() + at);
    manager.Pump();
    // Blocks 0 and 1 are both read, so their pair leaves the queue and the pair at 12 joins it.
    EXPECT_EQ(asked(), (std::vector<uint32_t>{2, 2, 4, 2, 6, 2, 8, 2, 10, 2, 12, 2}));
    at += manager.Read(stream, 4 * kBlock, got.data() + at);
    manager.Pump();
    // Four more blocks free the pairs at 2 and 4. That allows 14 and 15 as a pair, then block 16
    // alone with the last 100 bytes.
    EXPECT_EQ(asked(), (std::vector<uint32_t>{6, 2, 8, 2, 10, 2, 12, 2, 14, 2, 16, 1})) << "the tail: block 16";
    while (at < size && stream->IsOpen())
    {
        manager.Pump();
        at += manager.Read(stream, size - at, got.data() + at);
    }
    EXPECT_EQ(at, size);
    EXPECT_TRUE(got == m_Bytes);
    EXPECT_EQ(manager.GetBudget(), 4194304);
    ReadAheadStream_Destroy(stream);
}

// A long stream read through the read-ahead reuses the blocks it has read
// past first: a block another file keeps cached survives it, where taking
// the least recently used block would have evicted it after 15 blocks.
TEST_F(FileDeviceTest, AStreamReusesItsOwnBlocksAndLeavesOtherFilesCached)
{
    // Opened first, because the later OpenFixture must leave m_Bytes with the contents of the long
    // file.
    std::unique_ptr<FileObject> other(OpenFixture(kBlock, "other.bin"));
    {
        // Released at the end of this scope: the block stays cached but is no longer lent, so it
        // could be evicted.
        std::unique_ptr<FileRequest> read(other->ReadBlocks(0, 1));
        read->Wait(0);
        ASSERT_EQ(read->GetBlockCount(), 1u);
    }
    // 40 blocks through a cache of 16, so the stream must reuse blocks.
    const uint32_t size = 40 * kBlock;
    std::unique_ptr<FileObject> file(OpenFixture(size));
    ReadAheadManager manager(file->GetDevice());
    ReadAheadStream* stream = ReadAheadStream_Create(file.get(), 3145728);
    manager.Open(stream, 0, size);
    EXPECT_TRUE(ReadRange(manager, stream, size) == m_Bytes);
    ReadAheadStream_Destroy(stream);
    CacheBlock* kept = DiskCache::GetInstance()->Lookup(other.get(), 0);
    EXPECT_NE(kept, nullptr) << "the other file's block was evicted by the stream";
    // A successful Lookup lends the block, so it has to go back before the fixture counts.
    if (kept) DiskCache::GetInstance()->ReleaseBlock(kept);
}

// Blocks a stream asked for and will never read give their budget back when
// their read is handed back: those past an end moved closer, and those the
// read never got because the file ended inside it.
TEST_F(FileDeviceTest, BlocksNeverReadGiveTheirBudgetBack)
{
    std::unique_ptr<FileObject> file(OpenFixture(8 * kBlock));
    ReadAheadManager manager(file->GetDevice());
    ReadAheadStream* stream = ReadAheadStream_Create(file.get(), 3145728);
    manager.Open(stream, 0, 8 * kBlock);
    manager.Pump();
    // The new end can fall inside a read only if that read spans more than one block.
    ASSERT_EQ(stream->m_Requests.front()->GetRequestedCount(), 2u);
    // All 8 blocks are already queued here, since the file is smaller than the 12-block target.
    // After this only 10 bytes of them are wanted.
    manager.SetEnd(stream, 10);  // inside the first read's first block
    // Asks for the old length on purpose: the stream must close after 10 bytes rather than wait
    // for the rest.
    EXPECT_TRUE(ReadRange(manager, stream, 8 * kBlock) == m_Bytes.substr(0, 10));
    EXPECT_FALSE(stream->IsOpen());
    EXPECT_EQ(manager.GetBudget(), 4194304) << "the end moved inside a read";

    ReadAheadStream_Destroy(stream);

    std::unique_ptr<FileObject> cut(OpenFixture(8 * kBlock, "cut.bin"));  // no block of it cached
    // The same manager goes on, so budget lost in the first half would show up here too.
    stream = ReadAheadStream_Create(cut.get(), 3145728);
    manager.Open(stream, 0, 8 * kBlock);
    std::filesystem::resize_file(m_Dir / "cut.bin", kBlock / 2);  // after the open took the size
    EXPECT_TRUE(ReadRange(manager, stream, 8 * kBlock) == m_Bytes.substr(0, kBlock / 2));
    EXPECT_FALSE(stream->IsOpen());
    EXPECT_EQ(manager.GetBudget(), 4194304) << "the file ended inside a read";
    ReadAheadStream_Destroy(stream);
}

TEST_F(FileDeviceTest, ReadAheadWaitsForAFreeBlockInsteadOfStalling)
{
    std::unique_ptr<FileObject> file(OpenFixture(24 * kBlock));
    // Lends out the whole cache, leaving the stream no block to read into.
    std::unique_ptr<FileRequest> hold(file->ReadBlocks(0, 16));
    hold->Wait(0);
    ASSERT_EQ(DiskCache::GetInstance()->CountFreeBlocks(), 0u);
    ReadAheadManager manager(file->GetDevice());
    ReadAheadStream* stream = ReadAheadStream_Create(file.get(), 3145728);
    // Block 20 is not among those held, so it cannot be served from the cache.
    manager.Open(stream, 20 * kBlock, 1000);
    manager.Pump();
    ASSERT_EQ(stream->m_Requests.size(), 1u);
    stream->m_Requests.front()->Wait(0);
    // The read fails instead of waiting for a block, and it stays in the stream's queue.
    EXPECT_TRUE(stream->m_Requests.front()->IsFailed());
    char byte;
    // Returns without blocking and leaves the stream open, so the same range can still be read
    // later.
    EXPECT_EQ(manager.Read(stream, 1, &byte), 0u) << "nothing has arrived";
    hold.reset();  // blocks come free: the next pump asks again
    EXPECT_TRUE(ReadRange(manager, stream, 1000) == m_Bytes.substr(20 * kBlock, 1000));
    EXPECT_EQ(manager.GetBudget(), 4194304);
    ReadAheadStream_Destroy(stream);
}

}  // namespace
