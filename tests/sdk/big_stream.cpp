// The speed-mode stream: records come out of compressed blocks in order.

#include "BigTestSupport.h"

#include <cstring>

using namespace bigtest;
using contentkit::BlockKind;

namespace
{
constexpr uint32_t kWorldKey = 0x3D012345u;  // streamed under 0xFF000000 | index

// The stream's key differs from the world's own key in its top byte, so one container can hold
// both the plain copy and the stream.
uint32_t StreamKeyOf(uint32_t key)
{
    return 0xFF000000u | BIG_KeyIndex(key);
}

// 50 records of varying size: even ones carry the wanted keys, odd ones are
// other keys that a fetch must skip.
std::vector<contentkit::StreamRecord> FiftyRecords()
{
    // Sizes run from 1000 bytes at i = 0 to 1000 + 997 * 49 = 49853 at i = 49. From i = 32 on
    // (32904 bytes) a record is larger than 0x8000, so with blocks of that size it can't fit in
    // one.
    std::vector<contentkit::StreamRecord> records;
    for (uint32_t i = 0; i < 50; i++) records.push_back({0x5000u + i, Payload(i, 1000 + 997 * i)});
    return records;
}

std::string StreamContainer(bool bigEndian, const contentkit::StreamLayout& layout)
{
    contentkit::ContainerWriter kit(bigEndian);
    kit.AddFile(kWorldKey, "plain copy of the world");
    kit.AddStream(StreamKeyOf(kWorldKey), FiftyRecords(), layout);
    return kit.Build();
}

// Three kinds are listed so that one stream takes the reader through each way of unpacking;
// KitBlocksUseEveryKind checks that they really occur with this data.
contentkit::StreamLayout MixedLayout(uint32_t blockSize)
{
    contentkit::StreamLayout layout;
    layout.kinds = {BlockKind::Stored, BlockKind::Once, BlockKind::Twice};
    layout.blockSize = blockSize;
    return layout;
}

// The wanted record is named by the fetch key set beforehand, not by the position, which is passed
// as 0. The string is built from pointer and length because a payload may hold zero bytes, and a
// null result becomes a text that a failed comparison can print.
std::string Fetch(uint32_t key)
{
    LOA_SetFetchKey(key);
    uint32_t n = 0;
    const uint8_t* p = BIG_ReadFileToTemp(0, &n, 1);
    return p ? std::string(reinterpret_cast<const char*>(p), n) : std::string("<null>");
}

TEST(BigStream, KitBlocksUseEveryKind)
{
    std::string blocks = contentkit::ContainerWriter::PackBlocks(
        contentkit::ContainerWriter::StreamContent(FiftyRecords(), false), MixedLayout(0x8000));
    int stored = 0, once = 0, twice = 0;
    // Walks the packed blocks by their headers. The bound leaves room for both header words before
    // they are copied out.
    for (size_t at = 0; at + 8 <= blocks.size();)
    {
        uint32_t u, p;
        std::memcpy(&u, blocks.data() + at, 4);
        std::memcpy(&p, blocks.data() + at + 4, 4);
        // An unpacked size of 0 ends the block list.
        if (u == 0) break;
        // The low 31 bits are the packed size and the top bit marks a block packed twice. With u =
        // 0x8000, p = 0x80001234 counts as twice, p = 0x1234 as once and p = 0x8000 as stored,
        // since nothing was saved.
        uint32_t packed = p & 0x7FFFFFFFu;
        stored += packed == u;
        twice += packed < u && (p & 0x80000000u);
        once += packed < u && !(p & 0x80000000u);
        // The packed size leaves out the 8 header bytes, so both are added to reach the next
        // header.
        at += 8 + packed;
    }
    EXPECT_GT(stored, 0);
    EXPECT_GT(once, 0);
    EXPECT_GT(twice, 0);
}

TEST(BigStream, WantedRecordsComeInOrderAndOthersAreSkipped)
{
    struct
    {
        bool bigEndian;
        uint32_t blockSize;
    } cases[] = {{false, 0x8000}, {false, 0x20000}, {true, 0x5000}};
    for (const auto& c : cases)
    {
        OpenContainer open(StreamContainer(c.bigEndian, MixedLayout(c.blockSize)), c.bigEndian);
        // Has to be set before the start: with dynamic loading off, BIG_SpeedMode_Start opens no
        // stream.
        ENG_gb_DynamicLoading = 1;
        BIG_SpeedMode_Start(kWorldKey, 0);
        ASSERT_TRUE(BIG_IsSpeedModeActive());
        auto records = FiftyRecords();
        // Asks for 0x5000, 0x5002 and so on in stream order. Each fetch after the first has to
        // pass over one odd record, whatever block borders lie in between.
        for (size_t i = 0; i < records.size(); i += 2)
            EXPECT_EQ(Fetch(records[i].key), records[i].data)
                << "record " << i << " block size " << c.blockSize << " big-endian " << c.bigEndian;
        BIG_SpeedMode_Stop();
        EXPECT_FALSE(BIG_IsSpeedModeActive());
        // The same key names the plain file again once the stream is stopped, so the stop must
        // give ordinary reads back.
        EXPECT_EQ(ReadTemp(kWorldKey), "plain copy of the world") << "plain reads again after the stream";
    }
}

TEST(BigStream, AcceptAnyTakesTheVeryNextRecord)
{
    OpenContainer open(StreamContainer(false, MixedLayout(0x8000)));
    ENG_gb_DynamicLoading = 1;
    BIG_SpeedMode_Start(kWorldKey, 0);
    LOA_SetFetchAnyFile(1);
    // Key 0x1 is not in the stream. With any file accepted it doesn't matter, and all 50 records
    // arrive one by one, the odd ones included.
    for (const auto& record : FiftyRecords()) EXPECT_EQ(Fetch(0x1u), record.data) << "key " << record.key;
}

TEST(BigStream, SpecialKeysWithoutACurrentStreamAndDynamicLoadingOffDoNothing)
{
    OpenContainer open(StreamContainer(false, MixedLayout(0x8000)));
    BIG_SpeedMode_Start(kWorldKey, 0);
    EXPECT_FALSE(BIG_IsSpeedModeActive()) << "dynamic loading off";
    ENG_gb_DynamicLoading = 1;
    // These keys must not be turned into a stream key while no stream is current, so the stream
    // key stays 0 for each of them.
    for (uint32_t key : {0xFF800000u, 0xFF400000u, 0xFE001234u})
    {
        BIG_SpeedMode_Start(key, 0);
        EXPECT_EQ(BIG_SpeedMode_GetStreamKey(), 0u) << std::hex << key;
    }
    // A second argument of 1 builds the key on 0xFF100000 instead of 0xFF000000. The key is kept
    // even though the container holds no such stream, which is why it is set while the mode stays
    // inactive.
    BIG_SpeedMode_Start(0x3D099999u, 1);
    EXPECT_EQ(BIG_SpeedMode_GetStreamKey(), 0xFF100000u | BIG_KeyIndex(0x3D099999u));
    EXPECT_FALSE(BIG_IsSpeedModeActive()) << "that stream is absent";
}

TEST(BigStream, MissingKeyEndsInTheEndOfStreamReport)
{
    for (bool listed : {true, false})
    {
        std::string out = FatalOutput([listed] {
            contentkit::StreamLayout layout = MixedLayout(0x8000);
            // Run with and without the list length, as the end of the stream has to be noticed in
            // both forms.
            layout.listLength = listed;
            OpenContainer open(StreamContainer(false, layout));
            ENG_gb_DynamicLoading = 1;
            BIG_SpeedMode_Start(kWorldKey, 0);
            // A successful fetch first, so the search for the missing key starts in the middle of
            // the stream rather than at its beginning.
            Fetch(0x5001u);
            LOA_SetFetchKey(0x0BADC0DEu);
            uint32_t n;
            BIG_ReadFileToTemp(0, &n, 1);
        });
        EXPECT_NE(out.find("Reached End Of Stream"), std::string::npos) << out;
        EXPECT_NE(out.find("Error detected"), std::string::npos) << "a content error, not an assertion: " << out;
    }
}

TEST(BigStream, RecordLargerThanTheDecodedWindowIsReported)
{
    std::string out = FatalOutput([] {
        contentkit::ContainerWriter kit;
        // 0x100001 is 1048577, one byte more than 1 MiB, and the message must quote that very
        // number.
        kit.AddStream(StreamKeyOf(kWorldKey), {{0x1u, Payload(1, 0x100001)}});
        OpenContainer open(kit.Build());
        ENG_gb_DynamicLoading = 1;
        BIG_SpeedMode_Start(kWorldKey, 0);
        Fetch(0x1u);
    });
    EXPECT_NE(out.find("Decompression Buffer not big enough. Need 1048577 bytes"), std::string::npos) << out;
    EXPECT_NE(out.find("Error detected"), std::string::npos) << "a content error, not an assertion: " << out;
}

}  // namespace
