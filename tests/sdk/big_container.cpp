// Opening containers and reading their files by key.

#include "BigTestSupport.h"

#include "sdk/BIGfiles/LOAding/LOAkeytable.h"

#include <map>

using namespace bigtest;

namespace
{
// Header, one descriptor, one file table entry and one record, written out by
// hand so that the kit and the reader cannot share a misreading of the layout.
const unsigned char kHandFixture[] = {
    0x42, 0x49, 0x47, 0x00,  0x00, 0x00, 0x00, 0x00,  0x01, 0x00, 0x00, 0x00,  0x00, 0x00, 0x00, 0x00,
    0x07, 0x00, 0x00, 0x00,  0x00, 0x00, 0x00, 0x00,  0x00, 0x00, 0x00, 0x00,  0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00,  0x01, 0x00, 0x00, 0x00,  0xEF, 0xBE, 0xAD, 0xDE,
    // descriptor at 44: one entry, table at 0x44, last descriptor
    0x01, 0x00, 0x00, 0x00,  0x00, 0x00, 0x00, 0x00,  0x44, 0x00, 0x00, 0x00,  0xFF, 0xFF, 0xFF, 0xFF,
    0x00, 0x00, 0x00, 0x00,  0x00, 0x00, 0x00, 0x00,
    // file table at 68: record at 0x4C under key 0x12345678
    0x4C, 0x00, 0x00, 0x00,  0x78, 0x56, 0x34, 0x12,
    // record at 76
    0x05, 0x00, 0x00, 0x00,  'h', 'e', 'l', 'l', 'o',
};

std::string HandFixture()
{
    return std::string(reinterpret_cast<const char*>(kHandFixture), sizeof(kHandFixture));
}

// Three descriptors (the middle one empty), free entries, one key in two
// descriptors and keys on both sides of 0x80000000.
std::map<uint32_t, std::string> KitFiles()
{
    return {{0x00000001u, "first"},          {0x0000FFFFu, std::string(300, 'x')},
            {0x7FFFFFFFu, "below the top bit"}, {0x80000000u, "top bit"},
            {0xFFFFFFFEu, "highest key"},     {0x12340000u, ""},
            {0x45000001u, Payload(3, 5000)}};
}

std::string KitContainer(bool bigEndian)
{
    contentkit::ContainerWriter kit(bigEndian);
    auto files = KitFiles();
    kit.AddFile(0x00000001u, files[0x00000001u]);
    kit.AddFreeEntry();
    size_t shared = kit.AddFile(0x45000001u, files[0x45000001u]);
    kit.AddFile(0x7FFFFFFFu, files[0x7FFFFFFFu]);
    kit.BeginDescriptor();  // empty
    kit.BeginDescriptor();
    kit.AddFreeEntry();
    kit.AddEntry(0x45000001u, shared);
    kit.AddFile(0x80000000u, files[0x80000000u]);
    kit.AddFile(0xFFFFFFFEu, files[0xFFFFFFFEu]);
    kit.AddFile(0x0000FFFFu, files[0x0000FFFFu]);
    kit.AddFile(0x12340000u, files[0x12340000u]);
    kit.AddFreeEntry();
    return kit.Build();
}

TEST(BigContainer, HandWrittenFixtureReads)
{
    OpenContainer open(HandFixture());
    EXPECT_EQ(BIG_gst.st_ToSave.ul_GlobalAIKey, 0xDEADBEEFu);
    EXPECT_EQ(BIG_gst.st_ToSave.ul_NumFatDes, 1u);
    EXPECT_EQ(BIG_gst.st_ToSave.ul_Reserved16, 0u) << "cleared once the tables are read";
    struct
    {
        uint32_t key, position;
    } cases[] = {
        {0x12345678u, 0x4Cu},         // present
        {0x00000005u, 0x00000005u},   // absent: comes back unchanged
        {0x80001234u, 0x80001234u},   // absent, top bit set
        {0xFFFFFFFFu, 0xFFFFFFFFu},   // the none key
    };
    for (const auto& c : cases)
        EXPECT_EQ(BIG_FindPositionOfKey(c.key), c.position) << "key " << std::hex << c.key;
    EXPECT_EQ(ReadTemp(0x12345678u), "hello");
    EXPECT_EQ(ReadAlloc(0x12345678u), "hello");
}

TEST(BigContainer, EveryKitKeyReadsBackBothWaysInBothByteOrders)
{
    for (bool bigEndian : {false, true})
    {
        OpenContainer open(KitContainer(bigEndian), bigEndian);
        for (const auto& [key, bytes] : KitFiles())
        {
            uint32_t n = 0;
            EXPECT_EQ(ReadTemp(key, &n), bytes) << "key " << std::hex << key << " big-endian " << bigEndian;
            EXPECT_EQ(n, bytes.size());
            EXPECT_EQ(ReadAlloc(key), bytes) << "key " << std::hex << key << " big-endian " << bigEndian;
        }
    }
}

TEST(BigContainer, KeyTableHoldsBothCopiesInUnsignedOrderAndNoFreeEntries)
{
    OpenContainer open(KitContainer(false));
    const LOA_tdst_KeyTable& table = BIG_gst.st_KeyTable;
    // 8 named entries (one key twice) + the 3 free entries left out.
    ASSERT_EQ(table.i_Count, 8);
    int shared = 0;
    for (int i = 0; i < table.i_Count; i++)
    {
        EXPECT_NE(table.pst_Pairs[i].ul_Key, 0xFFFFFFFFu) << "free entry at " << i;
        if (i > 0) { EXPECT_LE(table.pst_Pairs[i - 1].ul_Key, table.pst_Pairs[i].ul_Key) << "order at " << i; }
        shared += table.pst_Pairs[i].ul_Key == 0x45000001u;
    }
    EXPECT_EQ(shared, 2);
    EXPECT_EQ(table.pst_Pairs[table.i_Count - 1].ul_Key, 0xFFFFFFFEu);
}

TEST(BigContainer, EmptyRecordGivesNullAllocAndEmptyTemp)
{
    OpenContainer open(KitContainer(false));
    uint32_t n = 7;
    uint8_t* alloc = BIG_ReadFileAlloc(BIG_FindPositionOfKey(0x12340000u), &n, 1);
    EXPECT_EQ(alloc, nullptr);
    EXPECT_EQ(n, 0u);
    EXPECT_NE(BIG_ReadFileToTemp(BIG_FindPositionOfKey(0x12340000u), &n, 1), nullptr);
    EXPECT_EQ(n, 0u);
}

TEST(BigContainer, FullKeyTableGrowsByItsStep)
{
    OpenContainer open(HandFixture());
    LOA_tdst_KeyTable& table = BIG_gst.st_KeyTable;
    ASSERT_EQ(table.i_Capacity, 2) << "announced file count + 1";
    BIG_AddKey(0x10u, 100);
    EXPECT_EQ(table.i_Capacity, 2);
    BIG_AddKey(0x20u, 200);
    EXPECT_EQ(table.i_Capacity, 202);
    BIG_AddKey(0x10u, 111);  // replaces
    EXPECT_EQ(table.i_Count, 3);
    EXPECT_EQ(BIG_FindPositionOfKey(0x10u), 111u);
    EXPECT_EQ(BIG_FindPositionOfKey(0x20u), 200u);
}

TEST(BigContainer, CloseEmptiesTheKeyTable)
{
    {
        OpenContainer open(HandFixture());
    }
    EXPECT_EQ(BIG_gst.st_KeyTable.i_Count, 0);
    EXPECT_EQ(BIG_gst.st_KeyTable.pst_Pairs, nullptr);
    EXPECT_FALSE(BIGio_IsOpen(&BIG_gst.h_CLibFileHandle));
}

}  // namespace
