// Source nodes: memory, streamed pack members with the stream limit, and
// silence.

#include "SoundDataFixture.h"
#include "sound/SNDresource.h"
#include "sound/SNDsource.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace
{
using sounddata::Reports;

// What one GetData call gave back: the node's answer code and how much it delivered.
struct Pull
{
    int32_t code;
    uint32_t out;
};

// Pulls once and appends just the delivered bytes to into. A null into discards them, yet the
// source still moves on. The count reaches the node unchanged, which suits the memory and stream
// sources here, as they count in bytes.
Pull PullBytes(SndNode* node, std::vector<uint8_t>* into, uint32_t count)
{
    // The eight spare bytes keep the buffer non-empty, so a request of 0, as AwaitFetch makes,
    // still passes a real pointer.
    std::vector<uint8_t> buffer(count + 8);
    SndRequest request = {count, reinterpret_cast<int16_t*>(buffer.data())};
    Pull p = {0, 0};
    p.code = node->GetData(&request, &p.out, nullptr);
    if (into) into->insert(into->end(), buffer.begin(), buffer.begin() + p.out);
    return p;
}

class Sources : public sounddata::Reporting
{
};
}  // namespace

TEST_F(Sources, MemorySignalsNearEndOnceAndEndsWithTheLastBytes)
{
    std::vector<uint8_t> data(1000);
    // Steps of 13 wrap at 256 without repeating inside a run of 256 bytes, so data taken from a
    // wrong offset would not compare equal.
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 13);
    const SND_tdst_SourceDescriptor d = {0, data.data(), nullptr, 0, 400, 1000, 500};
    SSource* raw = nullptr;
    ASSERT_EQ(0, SND_CreateSource(&raw, &d, nullptr));
    std::unique_ptr<SSource> source(raw);
    EXPECT_EQ(2u, source->Format().ul_Kind);

    std::vector<uint8_t> got;
    std::vector<int32_t> codes;
    // The eighth pull has taken 800 of the 1000 bytes and leaves 200, so it answers 5. The ninth
    // leaves 100 but answers 0 again, because the near end is told once.
    for (int i = 0; i < 9; ++i) codes.push_back(PullBytes(source.get(), &got, 100).code);
    EXPECT_EQ((std::vector<int32_t>{0, 0, 0, 0, 0, 0, 0, 5, 0}), codes) << "5 once 200 or fewer bytes remain";
    // Asks for 300 with 100 left: the pull is cut short and carries the end code itself, with no
    // empty pull after it.
    const Pull last = PullBytes(source.get(), &got, 300);
    EXPECT_EQ(SND_C_PullEnd, last.code);
    EXPECT_EQ(100u, last.out) << "the remaining bytes";
    EXPECT_EQ(data, got);
    // A finished source reports this negative marker instead of a byte position.
    EXPECT_EQ(-2 * SND_C_RealOne, source->GetPosByte());
    EXPECT_EQ(SND_C_NodeFinished, PullBytes(source.get(), nullptr, 10).code);
}

TEST_F(Sources, MemoryPositionsBeyondTheDataClampOrAreRefused)
{
    std::vector<uint8_t> data(1000, 7);
    const SND_tdst_SourceDescriptor d = {0, data.data(), nullptr, 0, 400, 1000, 500};
    SSource* raw = nullptr;
    ASSERT_EQ(0, SND_CreateSource(&raw, &d, nullptr));
    std::unique_ptr<SSource> source(raw);
    // Asks for twice the data, so the source is finished before the first seek.
    PullBytes(source.get(), nullptr, 2000);
    source->SetPosByte(600);
    EXPECT_EQ(600, source->GetPosByte()) << "a finished source plays again";
    EXPECT_EQ(SND_C_PullData, PullBytes(source.get(), nullptr, 10).code);
    // 300 past the end is within the 500 allowed: the position becomes 1000 and nothing is
    // reported.
    source->SetPosByte(1300);
    EXPECT_EQ(1000, source->GetPosByte()) << "up to 500 beyond clamps";
    EXPECT_TRUE(Reports().empty()) << sounddata::Dump();
    source->SetPosByte(500);
    // 600 past the end is over the allowance. The seek to 500 just before gives a known position
    // that must survive the refusal.
    source->SetPosByte(1600);
    EXPECT_EQ(500, source->GetPosByte()) << "the position is kept";
    EXPECT_TRUE(sounddata::Reported(
        "SMemory::SetPosByte() -> A position is requested that is out of memory resource range."));
}

TEST_F(Sources, SilenceCountsItsFramesAndEndsWithSeven)
{
    const SndFormat format = {1, 16, 2, 22050};
    std::unique_ptr<SSilence> silence(SSilence_Create(&format, 22050));
    ASSERT_TRUE(silence);
    EXPECT_EQ(nullptr, SSilence_Create(&format, 0)) << "an empty silence is refused";
    uint32_t total = 0, nearEnds = 0;
    int32_t code = 0;
    // Silence is asked for in frames, so 1000 stereo frames need room for 2000 samples.
    std::vector<int16_t> buffer(2 * 1000);
    // 22,050 frames take 22 full pulls and a short 23rd. The bound of 40 stops the test if the end
    // code never comes.
    for (int i = 0; i < 40 && code != SND_C_PullSilentEnd; ++i)
    {
        SndRequest request = {1000, buffer.data()};
        uint32_t out = 0;
        code = silence->GetData(&request, &out, nullptr);
        total += out;
        nearEnds += code == SND_C_PullSilentNearEnd;
        // Only the pull that ends the silence may be short.
        if (code != SND_C_PullSilentEnd) { EXPECT_EQ(1000u, out); }
    }
    EXPECT_EQ(SND_C_PullSilentEnd, code);
    EXPECT_NEAR(22050.0, double(total), 2.0) << "16.16 steps round down";
    EXPECT_EQ(1u, nearEnds) << "8 once, half a second before the end";
    EXPECT_EQ(-2 * SND_C_RealOne, silence->GetPosition());
}

namespace
{
// Pack members for streams: "music/a.raw" (4000 bytes) and "music/short.raw"
// (600 bytes), read ahead on the disk mount as the game does.
class Streams : public Sources
{
protected:
    // The pack files must be on disk before the packs are closed, so that the streams open these
    // files and not ones held from earlier. The project settings are initialised before the limit
    // is set, since initialising puts the limit back to 0.
    void SetUp() override
    {
        Sources::SetUp();
        sounddata::MountDisks();
        std::filesystem::create_directories(m_Dir / "Sound");
        std::string big;
        // 4600 bytes hold both members. Byte 4000 is 96 (28,000 modulo 256) while byte 0 is 0, so
        // the two members differ from their first byte and a mix-up shows.
        for (size_t i = 0; i < 4600; ++i) big.push_back(char(i * 7));
        m_Data = big;
        kootest::WriteFile(m_Dir / "Sound/Sound.BIG", big);
        kootest::WriteFile(m_Dir / "Sound/Sound.FAT", Table({{"music/a.raw", 0, 4000}, {"music/short.raw", 4000, 600}}));
        kootest::WriteFile(m_Dir / "Sound/SoundLocal.BIG", big);
        kootest::WriteFile(m_Dir / "Sound/SoundLocal.FAT", Table({}));
        SND_CloseSoundPacks();
        InitProjectSettings();
        SetProjectValue(2, 2);
    }
    void TearDown() override
    {
        FreeProjectSettings();
        SND_CloseSoundPacks();
        Sources::TearDown();
    }
    // Builds the pack's table: per member five little-endian 32-bit words (0, offset, size, 0,
    // name length with its terminator), then the name and a zero byte. "music/a.raw" has 11
    // characters, so its length word is 12 and its entry takes 32 bytes. An empty list gives an
    // empty table.
    static std::string Table(std::initializer_list<std::tuple<std::string, int32_t, int32_t>> members)
    {
        std::string out;
        auto put = [&out](int32_t v) {
            for (int i = 0; i < 4; ++i) out.push_back(char((uint32_t(v) >> (8 * i)) & 0xFF));
        };
        for (const auto& [name, offset, size] : members)
        {
            put(0), put(offset), put(size), put(0), put(int32_t(name.size() + 1));
            out += name;
            out.push_back('\0');
        }
        return out;
    }
    // Pulls empty requests until the stream has taken its completed fetch
    // (it answers 5); false when it never does.
    static bool AwaitFetch(SndNode* source)
    {
        // Empty pulls take no data, so the caller still reads the stream from its first byte. With
        // 1 ms between tries the wait lasts at least five seconds before it fails.
        for (int i = 0; i < 5000; ++i)
        {
            if (PullBytes(source, nullptr, 0).code == SND_C_PullNearEnd) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    kootest::TempDir m_Dir{true};
    std::string m_Data;
};
}  // namespace

TEST_F(Streams, TheLimitListsTheStreamingResourcesAndFreesAPlaceOnceAFetchCompletes)
{
    SND_tdst_BinRes owners[3] = {};
    owners[0].ul_EditorId = 0x1234;
    owners[1].ul_EditorId = 0xBEEF;
    owners[2].ul_EditorId = 0x77;
    const SND_tdst_SourceDescriptor d = {1, nullptr, "music/a.raw", 0, 4096, 4000, 1000};
    SSource* sources[3] = {};
    ASSERT_EQ(0, SND_CreateSource(&sources[0], &d, &owners[0]));
    ASSERT_EQ(0, SND_CreateSource(&sources[1], &d, &owners[1]));
    EXPECT_EQ(2u, SND_GetStreamCount());
    // The refused call leaves the pointer null, so the same slot can be used again below.
    EXPECT_EQ(-1, SND_CreateSource(&sources[2], &d, &owners[2]));
    EXPECT_EQ(nullptr, sources[2]);
    EXPECT_TRUE(sounddata::Reported("There are currently more than 2 Streaming Source playing at the same time !\n->Res "
                                    "0x77 cannot be started because 0x1234 and 0xbeef are already being streamed.\n"))
        << sounddata::Dump();

    // Only the first source is pulled, so it alone gives up its place. The second still counts,
    // which leaves room for one more under the limit of 2.
    ASSERT_TRUE(AwaitFetch(sources[0]));
    EXPECT_EQ(1u, SND_GetStreamCount());
    ASSERT_EQ(0, SND_CreateSource(&sources[2], &d, &owners[2]));
    std::vector<uint8_t> got;
    // The near-end answer was already used up by AwaitFetch, so until the end the loop meets only
    // data or starving answers.
    Pull p = {0, 0};
    while (p.code == SND_C_PullData || p.code == SND_C_PullStarving) p = PullBytes(sources[0], &got, 700);
    EXPECT_EQ(SND_C_PullEnd, p.code);
    EXPECT_EQ(std::vector<uint8_t>(m_Data.begin(), m_Data.begin() + 4000), got);
    for (SSource* s : sources) delete s;
    EXPECT_EQ(0u, SND_GetStreamCount()) << "destroyed streams leave the count";
}

// As a memory source, a stream answers 4 with the data's last bytes, not
// on the pull after them.
TEST_F(Streams, AStreamEndsWithItsLastBytes)
{
    const SND_tdst_SourceDescriptor d = {1, nullptr, "music/a.raw", 0, 4096, 4000, 1000};
    SSource* raw = nullptr;
    ASSERT_EQ(0, SND_CreateSource(&raw, &d, nullptr));
    std::unique_ptr<SSource> source(raw);
    ASSERT_TRUE(AwaitFetch(source.get()));
    std::vector<uint8_t> got;
    Pull p = {0, 0};
    // Stops once 4000 bytes are in, so the code checked below belongs to the pull that brought the
    // last byte. One pull more would hide an end that came late.
    for (int i = 0; i < 10000 && got.size() < 4000 && (p.code == SND_C_PullData || p.code == SND_C_PullStarving); ++i)
        p = PullBytes(source.get(), &got, 1000);
    EXPECT_EQ(4000u, got.size());
    EXPECT_EQ(SND_C_PullEnd, p.code) << "with the last bytes";
    EXPECT_EQ(std::vector<uint8_t>(m_Data.begin(), m_Data.begin() + 4000), got);
}

TEST_F(Streams, AFileShorterThanItsDescriptorEndsWithTheMessage)
{
    SND_tdst_BinRes owner = {};
    owner.ul_EditorId = 5;
    // The descriptor promises 1000 bytes, but the pack member holds 600.
    const SND_tdst_SourceDescriptor d = {1, nullptr, "music/short.raw", 0, 4096, 1000, 250};
    SSource* raw = nullptr;
    ASSERT_EQ(0, SND_CreateSource(&raw, &d, &owner));
    std::unique_ptr<SSource> source(raw);
    ASSERT_TRUE(AwaitFetch(source.get()));
    std::vector<uint8_t> got;
    Pull p = {0, 0};
    for (int i = 0; i < 100 && (p.code == SND_C_PullData || p.code == SND_C_PullStarving); ++i)
        p = PullBytes(source.get(), &got, 300);
    EXPECT_EQ(SND_C_PullEnd, p.code);
    EXPECT_EQ(600u, got.size());
    EXPECT_TRUE(sounddata::Reported("Size of file music/short.raw size was lower than expected.")) << sounddata::Dump();
}

TEST_F(Streams, NoStreamPlaysBeforeAProjectSetsTheLimit)
{
    // Initialising again drops the limit of 2 from SetUp to 0, so even the first stream is
    // refused.
    InitProjectSettings();
    const SND_tdst_SourceDescriptor d = {1, nullptr, "music/a.raw", 0, 4096, 4000, 1000};
    SSource* raw = nullptr;
    EXPECT_EQ(-1, SND_CreateSource(&raw, &d, nullptr));
    delete raw;
    EXPECT_TRUE(sounddata::ReportedPart("more than 0 Streaming Source"));
}

// A part whose whole data arrives before its first pull, and fits in it,
// ends with that pull: the loop's next part the player then opens on the
// same source reads its own data from its first bytes.
TEST_F(Streams, APartTakenWholeByItsFirstPullEndsSoTheNextPartReadsItsOwnData)
{
    const SND_tdst_SourceDescriptor part = {1, nullptr, "music/short.raw", 0, 4096, 600, 150};
    SSource* raw = nullptr;
    ASSERT_EQ(0, SND_CreateSource(&raw, &part, nullptr));
    std::unique_ptr<SSource> source(raw);
    auto* stream = static_cast<SStream*>(source.get());
    // Waits without pulling. AwaitFetch would take the completed fetch itself, and the pull below
    // would no longer be the first.
    for (int i = 0; i < 5000 && !stream->IsNextFetched(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(stream->IsNextFetched());

    std::vector<uint8_t> got;
    const Pull whole = PullBytes(source.get(), &got, 1000);
    EXPECT_EQ(SND_C_PullEnd, whole.code) << "the last bytes end the part";
    EXPECT_EQ(std::vector<uint8_t>(m_Data.begin() + 4000, m_Data.end()), got);

    const SND_tdst_SourceDescriptor next = {1, nullptr, "music/a.raw", 0, 4096, 4000, 1000};
    // 1 means the source accepted the next part and can go on without being made anew.
    ASSERT_EQ(1, source->Retarget(&next));
    got.clear();
    // Begins as starving to enter the loop, which goes on only while the stream starves and fewer
    // than 28 bytes are in. Each pull asks just for the bytes still missing, so nothing past the
    // 28 is taken.
    Pull header = {SND_C_PullStarving, 0};
    for (int i = 0; i < 5000 && got.size() < 28 && header.code == SND_C_PullStarving; ++i)
    {
        header = PullBytes(source.get(), &got, uint32_t(28 - got.size()));
        if (header.code == SND_C_PullStarving) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_NE(SND_C_PullEnd, header.code);
    EXPECT_EQ(std::vector<uint8_t>(m_Data.begin(), m_Data.begin() + 28), got) << "the next part's header";
}
