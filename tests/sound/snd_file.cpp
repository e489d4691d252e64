// Sound data files in the two sound packs.

#include "sound/SNDfile.h"

#include "base/files/FileManager.h"
#include "base/files/ReadAheadStream.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace
{
// Checks lookup, reading, seeking and streaming of members in the two sound packs. The helpers
// write a table of names, offsets and sizes beside a data file of known bytes, and the tests
// compare what they read with that data at the member's offset. Packs are closed around each test,
// so that lookups find the new temporary directory's packs and not those of an earlier test.
void PutI32(std::string* out, int32_t value)
{
    // Lowest byte first: 1000 is written as E8 03 00 00.
    for (int i = 0; i < 4; ++i) out->push_back(char((uint32_t(value) >> (8 * i)) & 0xFF));
}

// A pack table of (name, offset, size) entries.
std::string Table(std::initializer_list<std::tuple<std::string, int32_t, int32_t>> members)
{
    std::string out;
    for (const auto& [name, offset, size] : members)
    {
        PutI32(&out, 0);
        PutI32(&out, offset);
        PutI32(&out, size);
        PutI32(&out, 0);
        // The length counts the closing zero, so "gamesnd.sp0" gives 12. Entries vary in size, and
        // a wrong length would shift the reading of the next one.
        PutI32(&out, int32_t(name.size() + 1));
        out += name;
        out.push_back('\0');
    }
    return out;
}

// Puts two members in the main pack and one in the local pack, over the same data bytes.
class SoundFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ixo::FileMount* disks = nullptr;
        ASSERT_EQ(ixo::FileManager::GetInstance()->FindMount("/disks/", &disks), 0u);
        ixo::ReadAhead_Create(disks->m_pDevice);
        // Released after its device has been handed to the read-ahead layer, which the stream test
        // relies on.
        disks->Release();
        std::filesystem::create_directories(m_Dir / "Sound");
        // The pattern repeats every 256 bytes, so a read from a wrong offset shows unless it is
        // off by a multiple of 256.
        for (size_t i = 0; i < 3000; ++i) m_Data.push_back(char(i * 7));
        kootest::WriteFile(m_Dir / "Sound/Sound.BIG", m_Data);
        kootest::WriteFile(m_Dir / "Sound/Sound.FAT", Table({{"bank/music.sb0", 0, 1000}, {"gamesnd.sp0", 1000, 500}}));
        kootest::WriteFile(m_Dir / "Sound/SoundLocal.BIG", m_Data);
        kootest::WriteFile(m_Dir / "Sound/SoundLocal.FAT", Table({{"lang/voice.sb0", 2000, 1000}}));
        SND_CloseSoundPacks();
    }
    void TearDown() override { SND_CloseSoundPacks(); }

    kootest::TempDir m_Dir{true};
    std::string m_Data;
};
}  // namespace

TEST_F(SoundFiles, NamesFoldCaseAndOnlyTheTestFoldsSeparators)
{
    // A writable array, because the calls change the name in place.
    char backslashed[] = "BANK\\Music.SB0";
    EXPECT_EQ(SND_C_NoFile, SND_fn_hOpenFileReadSnd(backslashed)) << "the open keeps '\\'";
    EXPECT_STREQ("bank\\music.sb0", backslashed) << "lower-cased in place";
    char again[] = "BANK\\Music.SB0";
    EXPECT_TRUE(SND_fn_bTestFileExistSnd(again));
    EXPECT_STREQ("bank/music.sb0", again) << "converted in place";

    const SND_tdhSndFile file = SND_fn_hOpenFileReadSnd(again);
    ASSERT_NE(SND_C_NoFile, file);
    char buffer[1200];
    EXPECT_EQ(1000u, SND_fn_ulReadFileSnd(file, sizeof(buffer), buffer)) << "cut at the member's end";
    EXPECT_EQ(0, std::memcmp(buffer, m_Data.data(), 1000));
    // Origin 2 counts back from the end: 0 gives 1000 and 10 gives 990.
    EXPECT_EQ(1000, SND_fn_ulSeekFileSnd(file, 0, 2));
    EXPECT_EQ(0u, SND_fn_ulReadFileSnd(file, 10, buffer)) << "nothing after a seek to the end";
    EXPECT_EQ(990, SND_fn_ulSeekFileSnd(file, 10, 2));
    EXPECT_EQ(-1, SND_fn_ulSeekFileSnd(file, 0, 1)) << "origin 1 is not supported";
    EXPECT_EQ(100, SND_fn_ulSeekFileSnd(file, 100, 0));
    EXPECT_EQ(4u, SND_fn_ulReadFileSnd(file, 4, buffer));
    EXPECT_EQ(0, std::memcmp(buffer, m_Data.data() + 100, 4));
    SND_fn_vCloseFileSnd(file);
    EXPECT_EQ(0u, SND_fn_ulReadFileSnd(0, 4, buffer));
}

TEST_F(SoundFiles, LanguageMembersStreamButDoNotOpen)
{
    char name[] = "LANG\\Voice.SB0";
    const SND_tdhSndStream stream = SND_fn_hCreateStreamAsyncSnd(name, -2);
    ASSERT_NE(SND_C_NoFile, stream);
    char open[] = "lang/voice.sb0";
    EXPECT_EQ(SND_C_NoFile, SND_fn_hOpenFileReadSnd(open));

    // Asks for 600 bytes from 100 into the member. The member starts at 2000, so the first byte is
    // at 2100 of the pack data.
    SND_fn_vStartStreamAsyncSnd(stream, 100, 600);
    char buffer[800];
    uint32_t got = 0;
    EXPECT_EQ(0, SND_fn_eSynchStreamAsyncSnd(stream, 400, buffer, &got));
    EXPECT_EQ(400u, got);
    EXPECT_EQ(0, std::memcmp(buffer, m_Data.data() + 2100, 400));
    // 400 of the 600 bytes are used up, so 200 remain and the end is signalled together with them.
    EXPECT_EQ(3, SND_fn_eSynchStreamAsyncSnd(stream, 400, buffer, &got)) << "ended with fewer";
    EXPECT_EQ(200u, got);
    EXPECT_EQ(1, SND_fn_eSynchStreamAsyncSnd(stream, 0, buffer, &got));
    EXPECT_TRUE(SND_fn_bIsLastStreamAsyncDoneSnd(stream));
    SND_fn_vDestroyStreamAsyncSnd(stream);
    char missing[] = "nowhere.sb0";
    EXPECT_EQ(SND_C_NoFile, SND_fn_hCreateStreamAsyncSnd(missing, 4096));
}

TEST(SoundFilesNoPacks, MissingPacksFindNothing)
{
    kootest::TempDir dir(true);
    // Drops packs that an earlier test may have left open, which would otherwise hide that this
    // directory has none.
    SND_CloseSoundPacks();
    char name[] = "gamesnd.sp0";
    EXPECT_FALSE(SND_fn_bTestFileExistSnd(name));
    EXPECT_EQ(SND_C_NoFile, SND_fn_hOpenFileReadSnd(name));
    SND_CloseSoundPacks();
}
