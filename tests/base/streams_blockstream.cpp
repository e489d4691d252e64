/*
 * Drives the block writer and reader over an in-memory provider, and the debugger stream through a
 * replaced debug sink. The streams ask the provider for the block around a position and hand it
 * back once it is used up; the provider logs each of these calls as text. The tests compare that
 * log word for word, so they clear it between steps to see one step's calls alone. The debugger
 * stream is judged by the pieces of text that reach the sink.
 */
#include "base/streams/BlockStream.h"
#include "base/streams/DebuggerStream.h"
#include "platform/os/OSdebug.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Blocks of a fixed size over one byte array; records every call.
class ArrayProvider : public ixo::BlockProvider
{
public:
    ArrayProvider(uint32_t blockSize, uint32_t total) : m_Bytes(total, 0), m_BlockSize(blockSize) {}

    void GetBlock(uint32_t position, uint8_t** block, uint8_t** cursor, uint8_t** end) override
    {
        // Rounds down to the block's start: with blocks of 8, position 13 gives the block from 8
        // to 16. The stop is cut at the array's end, so a position just behind the last byte gets
        // an empty block, which tells the reader that nothing is left.
        uint32_t start = position / m_BlockSize * m_BlockSize;
        uint32_t stop = std::min<uint32_t>(start + m_BlockSize, static_cast<uint32_t>(m_Bytes.size()));
        *block = m_Bytes.data() + start;
        *cursor = m_Bytes.data() + position;
        *end = m_Bytes.data() + stop;
        m_Log += "get" + std::to_string(position) + " ";
    }
    void Flush(uint8_t* block, uint8_t* cursor) override
    {
        m_Log += "flush" + std::to_string(block - m_Bytes.data()) + ":" + std::to_string(cursor - block) + " ";
    }
    void ReleaseBlock(uint8_t* block) override { m_Log += "rel" + std::to_string(block - m_Bytes.data()) + " "; }

    std::vector<uint8_t> m_Bytes;
    uint32_t m_BlockSize;
    std::string m_Log;
};
}  // namespace

TEST(BlockStream, WritesReleaseFullBlocksAndKeepTheLastLent)
{
    ArrayProvider provider(8, 64);
    ixo::BlockWriterStream writer(&provider);
    EXPECT_EQ(writer.Write("abcdefgh", 8), 8u);  // ends exactly at the block's end
    EXPECT_EQ(provider.m_Log, "get0 rel0 ");
    provider.m_Log.clear();
    // Bytes 8 to 15 fill the second block, which is released at once, and the last four go into
    // the block at 16. That one stays lent until the flush, which reports it as 16:4.
    EXPECT_EQ(writer.Write("0123456789AB", 12), 12u);  // spans into the next block
    EXPECT_EQ(provider.m_Log, "get8 rel8 get16 ");
    provider.m_Log.clear();
    writer.FlushPending();
    EXPECT_EQ(provider.m_Log, "flush16:4 ");
    EXPECT_EQ(writer.GetPosition(), 20u);
    EXPECT_EQ(std::string(provider.m_Bytes.begin(), provider.m_Bytes.begin() + 20), "abcdefgh0123456789AB");

    // A closed provider is never flushed.
    provider.m_bOpen = false;
    writer.Write("z", 1);
    provider.m_Log.clear();
    writer.FlushPending();
    EXPECT_EQ(provider.m_Log, "");
}

TEST(BlockStream, ReadsCrossBlockBoundaries)
{
    ArrayProvider provider(8, 40);
    for (size_t i = 0; i < provider.m_Bytes.size(); ++i) provider.m_Bytes[i] = static_cast<uint8_t>(i);
    ixo::BlockReaderStream reader(&provider);
    uint8_t skip[5];
    reader.Read(skip, 5);
    uint8_t four[4];
    reader.Read4(four);  // 3 bytes left in the block: 3 from it, 1 from the next
    EXPECT_EQ(std::vector<uint8_t>(four, four + 4), (std::vector<uint8_t>{5, 6, 7, 8}));
    EXPECT_EQ(provider.m_Log, "get0 rel0 get8 ");
    uint8_t two[2];
    reader.Read2(two);
    EXPECT_EQ(two[0], 9);
    EXPECT_EQ(reader.GetPosition(), 11u);

    // Ten 2-byte elements spread 8 bytes apart.
    std::vector<uint8_t> records(80, 0xEE);
    // Reading goes on at position 11, so element i holds 11 + 2 * i and 12 + 2 * i. The twenty
    // bytes end at position 31 of 40, which leaves nine for the last read.
    EXPECT_EQ(reader.ReadArray2(records.data(), 10, 8), 10u);
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ(records[i * 8], 11 + 2 * i) << i;
        EXPECT_EQ(records[i * 8 + 1], 12 + 2 * i) << i;
        EXPECT_EQ(records[i * 8 + 2], 0xEE) << i;
    }
    uint8_t rest[16];
    EXPECT_EQ(reader.ReadArray1(rest, 16, 1), 9u);  // only 9 bytes remain
}

TEST(DebuggerStream, LongTextReachesTheOutputIn1023CharacterPieces)
{
    // Static because the sink is a plain function pointer, so its lambda can't capture a local. It
    // outlives the test and is therefore cleared first.
    static std::vector<std::string> pieces;
    pieces.clear();
    OS_tdpfn_DebugSink previous = OS_SetDebugSink([](const char* text, void*) { pieces.emplace_back(text); }, nullptr);
    ixo::BlockWriterStream* stream = ixo::GetDebuggerStream();
    ASSERT_NE(stream, nullptr);
    std::string text(2500, 'd');
    stream->Write(text.data(), static_cast<uint32_t>(text.size()));
    // 2500 = 2 * 1023 + 454: full pieces go out during the write, the remaining 454 characters
    // only with the flush.
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].size(), 1023u);
    EXPECT_EQ(pieces[1].size(), 1023u);
    stream->FlushPending();
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[2], std::string(454, 'd'));

    // A formatted text is kept to 2048 characters, the last one a NUL.
    pieces.clear();
    ixo::StreamPrintf(stream, "%s", text.c_str());
    stream->FlushPending();
    ASSERT_EQ(pieces.size(), 3u);
    // 2047 characters remain beside the NUL, and 2047 = 2 * 1023 + 1.
    EXPECT_EQ(pieces[2], "d");
    OS_SetDebugSink(previous, nullptr);
}
