// The front-end pack: lookups and reads, and the error codes of damaged packs.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "contentkit/frontend/FrontEndPackWriter.h"
#include "pc/PCDataPack.h"
#include "pc/PCmain.h"
#include "support/TestSupport.h"

namespace
{

using contentkit::AppendU32;

// Gives the member's bytes, or a marker in angle brackets, so that an absent member, a failed read
// and an empty member ("") stay distinct. The caller owns what OpenMember returns, hence the
// unique_ptr.
std::string ReadMember(PCDataPack& pack, const char* name)
{
    std::unique_ptr<PCMemFile> file(pack.OpenMember(name));
    if (!file) return "<absent>";
    std::string bytes(file->GetLength(), '\0');
    if (!file->Read(file->GetLength(), bytes.data())) return "<unreadable>";
    return bytes;
}

class DataPackTest : public testing::Test
{
protected:
    // The error code is a global that outlives a pack, so a code left by an earlier test would
    // spoil the checks for 0.
    void SetUp() override { PC_gul_ErrorCode = 0; }
    kootest::TempDir m_Dir{true};
};

TEST_F(DataPackTest, SingleFileAndPairFormsListAndReadMembersWithoutRegardToCase)
{
    contentkit::FrontEndPackWriter writer;
    writer.Add("koo4pclocal.dat", "[General]\n");
    // The length is given because the bytes hold a NUL, at which a plain literal would end after
    // one byte.
    writer.Add("Menus/KOO4Common.MGM", std::string("\x01\x00\x02", 3));
    writer.Add("empty.bin", "");
    kootest::WriteFile("KOOData.BF", writer.BuildSingleFile());
    kootest::WriteFile("Pair.FAT", writer.BuildTable());
    kootest::WriteFile("Pair.BIG", writer.BuildData());
    // The same three members are read from one file holding table and data, then from a .FAT table
    // with its .BIG data.
    for (bool single : {true, false})
    {
        PC_gul_ErrorCode = 0;
        PCDataPack pack(single ? "KOOData" : "Pair", single);
        EXPECT_EQ(0u, PC_gul_ErrorCode) << "single=" << single;
        EXPECT_EQ(3u, pack.GetMemberCount());
        EXPECT_EQ("[General]\n", ReadMember(pack, "KOO4PCLOCAL.DAT"));
        EXPECT_EQ(std::string("\x01\x00\x02", 3), ReadMember(pack, "menus/koo4common.mgm"));
        EXPECT_EQ("", ReadMember(pack, "empty.bin"));
        // Asking for a member that is not there is no error: the code checked next is still 0.
        EXPECT_EQ("<absent>", ReadMember(pack, "missing"));
        EXPECT_EQ(0u, PC_gul_ErrorCode);
    }
}

// A read that asks for too much fails as a whole and does not move the position: after 4 of 6
// bytes, asking for 3 fails, and the last 2 can still be read.
TEST_F(DataPackTest, MemFileReadsStopAtItsEnd)
{
    contentkit::FrontEndPackWriter writer;
    writer.Add("a", "abcdef");
    kootest::WriteFile("KOOData.BF", writer.BuildSingleFile());
    PCDataPack pack("KOOData", true);
    std::unique_ptr<PCMemFile> file(pack.OpenMember("a"));
    char buf[8] = {};
    EXPECT_TRUE(file->Read(4, buf));
    EXPECT_FALSE(file->Read(3, buf + 4)) << "only 2 bytes remain";
    EXPECT_TRUE(file->Read(2, buf + 4));
    EXPECT_EQ(std::string("abcdef"), buf);
}

// A table whose second entry is damaged: the first entry stays usable.
TEST_F(DataPackTest, DamagedTablesGive301AndKeepTheEntriesReadBefore)
{
    // Appends one table entry: five 32-bit words and then the name, so 20 bytes plus the name. The
    // length is passed apart from the name so that the two can disagree.
    auto entry = [](std::string* t, uint32_t offset, uint32_t size, uint32_t zero, uint32_t nameLength,
                    const std::string& name) {
        AppendU32(t, 0);
        AppendU32(t, offset);
        AppendU32(t, size);
        AppendU32(t, zero);
        AppendU32(t, nameLength);
        *t += name;
    };
    struct Case
    {
        const char* name;
        std::string secondEntry;  // bytes after a good first entry "a" (size 2)
        uint32_t extraTableSize;  // table size beyond the first entry
    };
    std::string nonZero, longName, shortName, cut;
    entry(&nonZero, 0, 1, 7, 1, "b");
    entry(&longName, 0, 1, 0, 256, std::string(256, 'b'));
    entry(&shortName, 0, 1, 0, 9, "b");  // 9 announced, 1 present
    // Ten bytes end the entry in the middle of its third word, while its case announces 21.
    cut = nonZero.substr(0, 10);
    // In the third case the entry would need 20 + 9 = 29 bytes, which fit in the announced 30, but
    // the file holds only 21 of them.
    const Case cases[] = {
        {"fourth word not 0", nonZero, uint32_t(nonZero.size())},
        {"name of 256 bytes", longName, uint32_t(longName.size())},
        {"name shorter than announced", shortName, 30},
        {"entry cut short", cut, 21},
        {"table size beyond the file", "", 500},
    };
    for (const Case& c : cases)
    {
        std::string table;
        entry(&table, 0, 2, 0, 1, "a");
        table += c.secondEntry;
        std::string file;
        // 21 is the size of the good first entry, 20 bytes and its one-letter name.
        AppendU32(&file, uint32_t(21 + c.extraTableSize));
        file += table;
        // The two data bytes of "a". The last case then announces a table of 521 bytes in a file
        // of 27.
        if (c.secondEntry.empty()) file += "xy";
        kootest::WriteFile("KOOData.BF", file);
        PC_gul_ErrorCode = 0;
        PCDataPack pack("KOOData", true);
        EXPECT_EQ(301u, PC_gul_ErrorCode) << c.name;
        EXPECT_EQ(1u, pack.GetMemberCount()) << c.name;
        EXPECT_EQ("<absent>", ReadMember(pack, "b")) << c.name;
        // The error code is also written to a file, as 32 bits with the low byte first: 0x12D is
        // 301.
        EXPECT_EQ(std::string("\x2D\x01\x00\x00", 4), kootest::ReadFile(m_Dir / "KOOError.DAT")) << c.name;
    }
}

TEST_F(DataPackTest, EmptyTableIsFineAndAMissingPackGives300)
{
    // Four zero bytes announce a table of size 0, which is a whole pack without members.
    kootest::WriteFile("KOOData.BF", std::string(4, '\0'));
    {
        PCDataPack pack("KOOData", true);
        EXPECT_EQ(0u, PC_gul_ErrorCode);
        EXPECT_EQ(0u, pack.GetMemberCount());
    }
    // The pack object stays usable after error 300; lookups in it just find nothing.
    PCDataPack missing("Nothing", true);
    EXPECT_EQ(300u, PC_gul_ErrorCode);
    EXPECT_EQ("<absent>", ReadMember(missing, "a"));
}

TEST_F(DataPackTest, MemberBeyondTheDataGives301AndAnEmptyFile)
{
    std::string file, table;
    AppendU32(&table, 0);
    AppendU32(&table, 0);
    // Close to the 32-bit limit, so an offset added to it in 32 bits could wrap around to a small
    // number.
    AppendU32(&table, 0xFFFFFFF0u);  // far more than the file holds
    AppendU32(&table, 0);
    AppendU32(&table, 1);
    table += "h";
    AppendU32(&file, uint32_t(table.size()));
    file += table + "data";
    kootest::WriteFile("KOOData.BF", file);
    PCDataPack pack("KOOData", true);
    // The table itself is well formed, so opening the pack reports nothing. The bad size comes to
    // light only when the member is used.
    ASSERT_EQ(0u, PC_gul_ErrorCode);
    std::unique_ptr<PCMemFile> member(pack.OpenMember("h"));
    ASSERT_TRUE(member);
    EXPECT_EQ(0u, member->GetLength());
    char c;
    EXPECT_FALSE(member->Read(1, &c));
    EXPECT_EQ(301u, PC_gul_ErrorCode);
}

}  // namespace
