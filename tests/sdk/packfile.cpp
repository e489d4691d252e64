/*
 * Checks how BigFile reads a pack made of a table (.FAT) and a data file (.BIG), using small packs
 * built byte by byte. The fixture writes a patterned data file, each test that needs a table
 * writes its own before opening the pack, and members are then read through streams and compared
 * with the same slice of the pattern. Covered are name lookup, reads and seeks around a member's
 * end, a missing pack and malformed tables, which must throw from the constructor.
 */
#include "base/files/FileManager.h"
#include "base/files/ReadAheadStream.h"
#include "sdk/PackFiles/BigFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

using namespace ixo;

namespace
{

struct Member
{
    std::string name;
    int32_t offset;
    int32_t size;
};

void PutI32(std::string* out, int32_t value)
{
    // Lowest byte first. The cast to unsigned keeps the shifts of negative values well defined, so
    // -1 is stored as four 0xFF bytes.
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF));
}

/// One table entry as stored: five i32 then the name with its zero.
std::string Entry(const std::string& name, int32_t offset, int32_t size, int32_t nameLength = INT32_MIN)
{
    // Leaving nameLength at INT32_MIN stores the true length with the zero, 2 for "a"; any other
    // value goes in unchanged, which lets a test store a wrong one. The name and its zero are
    // written in full either way.
    std::string out;
    PutI32(&out, 0x11111111);
    PutI32(&out, offset);
    PutI32(&out, size);
    PutI32(&out, 0x22222222);
    PutI32(&out, nameLength == INT32_MIN ? static_cast<int32_t>(name.size() + 1) : nameLength);
    out += name;
    out.push_back('\0');
    return out;
}

std::string DataBytes(size_t size)
{
    std::string out(size, '\0');
    // 31 is odd, so 256 neighbouring bytes all differ, and i >> 8 keeps the next block from
    // repeating them: byte 0 is 0, byte 256 is 1. A read from a slightly wrong offset therefore
    // shows.
    for (size_t i = 0; i < size; ++i) out[i] = static_cast<char>(i * 31 + (i >> 8));
    return out;
}

// A pack "Sound/Sound" in a temporary current folder.
class PackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FileManager* manager = FileManager::GetInstance();
        FileMount* disks = nullptr;
        ASSERT_EQ(manager->FindMount("/disks/", &disks), 0u);
        // Read-ahead has to be set up on the disk device before a test opens a stream. The mount
        // is released only after its device has been used.
        ReadAhead_Create(disks->m_pDevice);
        disks->Release();
        std::filesystem::create_directories(m_Dir / "Sound");
        m_Data = DataBytes(700000);
        kootest::WriteFile(m_Dir / "Sound/Sound.BIG", m_Data);
    }
    // Call this before constructing the BigFile, whose constructor reads the table.
    void WriteTable(const std::string& table) { kootest::WriteFile(m_Dir / "Sound/Sound.FAT", table); }
    std::string ReadMember(BigFile& pack, const char* name, uint32_t offset, uint32_t length, uint32_t* got)
    {
        std::unique_ptr<BigFileStream> stream(pack.OpenMember(name, 65536));
        if (!stream) return "<none>";
        stream->BeginStream(offset, length);
        std::string out(length, '\0');
        *got = stream->Read(length, out.data());
        out.resize(*got);
        return out;
    }

    kootest::TempDir m_Dir{true};
    std::string m_Data;
};

TEST_F(PackTest, MembersAreFoundWithoutRegardToCase)
{
    // The first and third names differ only in case, so three entries count as two members and the
    // lookup gives offset 0, not 10.
    WriteTable(Entry("bank/Music.bnk", 0, 300000) + Entry("Project.prj", 300000, 400000) +
               Entry("BANK/music.BNK", 10, 20));
    BigFile pack("sound/SOUND");  // opens Sound/Sound.BIG
    EXPECT_EQ(pack.GetMemberCount(), 2u);
    struct Case
    {
        const char* name;
        int32_t offset;  // -1: absent
    } cases[] = {{"bank/music.bnk", 0}, {"BANK/MUSIC.BNK", 0}, {"project.PRJ", 300000}, {"missing", -1}};
    for (const Case& c : cases)
    {
        const BigFileEntry* entry = pack.FindEntry(c.name);
        EXPECT_EQ(pack.HasMember(c.name), c.offset >= 0) << c.name;
        EXPECT_EQ(entry ? entry->m_lOffset : -1, c.offset) << c.name << ": the first of duplicate names is kept";
    }
    uint32_t got = 0;
    EXPECT_TRUE(ReadMember(pack, "PROJECT.prj", 0, 400000, &got) == m_Data.substr(300000, 400000));
}

TEST_F(PackTest, ReadsAreCutAtTheMembersEnd)
{
    // Member b starts right at a's end, 1000 + 5000 = 6000, so a read that overran a would return
    // real bytes of b instead of failing.
    WriteTable(Entry("a", 1000, 5000) + Entry("b", 6000, 100));
    BigFile pack("Sound/Sound");
    struct Case
    {
        // From offset 4990 only 10 of the 5000 bytes remain; an offset past the end reads 0 bytes
        // and is no error.
        uint32_t offset, length, expected;
    } cases[] = {{0, 5000, 5000}, {4990, 100, 10}, {6000, 10, 0}, {0, 9000, 5000}};
    for (const Case& c : cases)
    {
        uint32_t got = 0;
        std::string bytes = ReadMember(pack, "A", c.offset, c.length, &got);
        EXPECT_EQ(got, c.expected) << "offset " << c.offset << " length " << c.length;
        uint32_t from = std::min<uint32_t>(c.offset, 5000);
        EXPECT_TRUE(bytes == m_Data.substr(1000 + from, c.expected)) << "offset " << c.offset;
    }
}

TEST_F(PackTest, AsyncReadsAndSeeksReportTheEnd)
{
    WriteTable(Entry("m", 100, 1000));
    BigFile pack("sound/sound");
    std::unique_ptr<BigFileStream> stream(pack.OpenMember("M", 65536));
    ASSERT_NE(stream, nullptr);
    stream->BeginStream(0, 1000);
    char buffer[1200];
    uint32_t got = 0;
    // The result is 0 while the request is met, 2 when the end cuts it short and 1 when nothing is
    // left. Of 1000 bytes, 600 are read, then 400 of the next 600, which start at 100 + 600 = 700
    // in the data file.
    EXPECT_EQ(stream->ReadAsync(0, buffer, &got, false), 0u);
    EXPECT_EQ(stream->ReadAsync(600, buffer, &got, false), 0u);
    EXPECT_EQ(got, 600u);
    EXPECT_EQ(stream->ReadAsync(600, buffer, &got, false), 2u);
    EXPECT_EQ(got, 400u);
    EXPECT_EQ(std::memcmp(buffer, m_Data.data() + 700, 400), 0);
    EXPECT_EQ(stream->ReadAsync(0, buffer, &got, false), 1u);
    EXPECT_EQ(stream->Seek(0, 2), 1000);
    EXPECT_EQ(stream->ReadAsync(0, buffer, &got, false), 1u) << "a seek to the end leaves nothing";
    // Origin 2 counts backwards from the end with a positive offset, unlike fseek: 1000 - 250 =
    // 750, or 850 in the data file.
    EXPECT_EQ(stream->Seek(250, 2), 750);
    EXPECT_EQ(stream->Read(1200, buffer), 250u);
    EXPECT_EQ(std::memcmp(buffer, m_Data.data() + 850, 250), 0);
    // An unknown origin only returns -1, whereas origin 1 below ends the process.
    EXPECT_EQ(stream->Seek(5, 7), -1);
    // The child must start afresh: a forked copy has no I/O threads to stop at exit.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(stream->Seek(0, 1), ::testing::ExitedWithCode(255), "SeekFile_Current not supported");
}

TEST_F(PackTest, MissingDataFileLeavesThePackEmpty)
{
    // A missing pack does not throw; it acts as a pack without members.
    BigFile pack("nothing/here");
    EXPECT_EQ(pack.GetMemberCount(), 0u);
    EXPECT_EQ(pack.OpenMember("a", 65536), nullptr);
}

TEST_F(PackTest, BadTablesNameThePackAndReadNothing)
{
    // The limits are tight: 699990 + 11 is one byte past the 700000 of data, and 1 + 0x7FFFFFFF
    // would wrap to a negative number in 32 bits and slip through a signed comparison. In the
    // unterminated case the length 3 covers just "abc", leaving its zero outside.
    struct Case
    {
        const char* what;
        std::string table;
        const char* problem;
    } cases[] = {
        {"header cut short", Entry("a", 0, 10) + std::string(12, 'x'), "entry 1 is cut short"},
        {"name past the table", Entry("abc", 0, 10, 400), "entry 0 has a name length that runs past the table"},
        {"empty name", Entry("", 0, 10, 0), "entry 0 has a name length that runs past the table"},
        {"negative name length", Entry("a", 0, 10, -5), "entry 0 has a name length that runs past the table"},
        {"unterminated name", Entry("abc", 0, 10, 3) + std::string(1, 'z'), "entry 0 has a name that is not terminated"},
        {"member past the data", Entry("a", 699990, 11), "entry 0 lies past the end of the data file"},
        {"negative offset", Entry("a", -1, 10), "entry 0 has a negative offset or size"},
        {"huge size", Entry("a", 1, 0x7FFFFFFF), "entry 0 lies past the end of the data file"},
    };
    for (const Case& c : cases)
    {
        WriteTable(c.table);
        try
        {
            BigFile pack("sound/sound");
            // Reached only when the constructor accepted the bad table.
            ADD_FAILURE() << c.what << ": no error";
        }
        catch (const FileException& e)
        {
            EXPECT_EQ(std::string(e.GetText()),
                      std::string("Bad pack table: ") + c.problem + " - Virtual Path: /disks/sound/sound.fat")
                << c.what;
        }
    }
}

}  // namespace
