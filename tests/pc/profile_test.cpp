/*
 * Tests profiles and save games end to end, from the checksum, chunk reader and chunk parser up to
 * the files on disk. The fixture roots everything in a temporary directory through the shell
 * hooks, fixes the clock and play time, and lends its own settings object to the code through a
 * global pointer. A test creates a profile, makes it current and then saves into it, since saves
 * go into the current profile's folder. Tests that change files directly load the list again
 * before they look at it.
 */
#include "pc/GameSettingsMgr.h"
#include "pc/InputManagerPC.h"
#include "pc/PCChunk.h"
#include "pc/PCProfile.h"
#include "pc/PCShellHooks.h"
#include "platform/os/OSfile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <cstring>
#include <unistd.h>

namespace
{
// Global because the hook below is a lambda without captures and returns a pointer into this
// string, so the text has to stay in place while the hook is set.
std::string g_Root;

class ProfileTest : public ::testing::Test
{
protected:
    // The hooks come first, because loading the profile list at the end needs the root directory
    // they supply.
    void SetUp() override
    {
        g_Root = dir.Path();
        PC_gst_ShellHooks = PC_tdst_ShellHooks{};
        PC_gst_ShellHooks.pfn_GetCurrentDir = [] { return g_Root.c_str(); };
        PC_gst_ShellHooks.pfn_GetPlayTimeSeconds = [] { return 4321u; };
        PCHD_SetLocalTimeSource([](PCHD_tdst_SaveTime* t) {
            const uint16_t f[8] = {2024, 5, 3, 16, 12, 30, 45, 0};
            std::memcpy(t->auw_Fields, f, sizeof(f));
        });
        PC_gpst_GameSettingsMgr = &settings;
        ASSERT_TRUE(PC_gst_InputManager.Init());
        PC_gst_InputManager.SetDefaultBindings();
        PCHD_LoadProfileList();
    }
    // The global pointer is cleared because the settings object it names is a member and dies with
    // the fixture.
    void TearDown() override
    {
        PCHD_FreeSaveList();
        PCHD_FreeProfileList();
        PC_gst_InputManager.Release();
        PC_gpst_GameSettingsMgr = nullptr;
        PCHD_SetLocalTimeSource(nullptr);
        PC_gst_ShellHooks = PC_tdst_ShellHooks{};
    }
    std::string Folder(const char* name) { return dir / ("Profiles/" + std::string(name)); }

    kootest::TempDir dir;
    GameSettingsMgr settings;
};

// Byte i is i * 7 + seed modulo 256: with seed 2 the data starts 2, 9, 16, and byte 37 wraps from
// 261 to 5. Different seeds differ in every byte, so a mixed-up save cannot compare equal.
std::vector<uint8_t> SaveData(uint8_t seed)
{
    std::vector<uint8_t> data(PCHD_SAVE_DATA_SIZE);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7 + seed);
    return data;
}

// zlib inverts the CRC at the end, so XOR with all ones undoes that last step. For "123456789"
// zlib gives 0xCBF43926 and PC_Checksum must give 0x340BC6D9.
TEST(PCChecksum, IsTheComplementOfCrc32)
{
    const std::string inputs[] = {"", "a", "123456789", std::string(1000, '\xA5'), "KOO4 profile chunk"};
    for (const std::string& in : inputs)
    {
        uint32_t reference = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(in.data()), uInt(in.size())));
        EXPECT_EQ(PC_Checksum(in.data(), in.size()), reference ^ 0xFFFFFFFFu) << '"' << in << '"';
    }
}

TEST(PCChunkReader, RefusesShortReadsAndKeepsPosition)
{
    PCChunkReader r;
    const uint8_t bytes[5] = {1, 2, 3, 4, 5};
    r.SetData(bytes, 5);
    uint32_t v = 0;
    EXPECT_TRUE(r.ReadU32(&v));
    EXPECT_EQ(v, 0x04030201u);
    uint16_t w = 0;
    // One byte is left, so a two-byte read must fail without consuming it; the last byte is still
    // readable afterwards.
    EXPECT_FALSE(r.ReadU16(&w));
    EXPECT_EQ(r.GetPosition(), 4u);
    EXPECT_TRUE(r.Read(nullptr, 0));
    uint8_t last = 0;
    EXPECT_TRUE(r.ReadU8(&last));
    EXPECT_EQ(last, 5);
}

TEST_F(ProfileTest, ProfileAndThreeSavesRoundTrip)
{
    settings.SetVolume(2, 0.75f);
    settings.SetTutorialFrequency(0);
    PC_gst_InputManager.SetBinding(1, 0, PC_INPUT_KEYBOARD, 30);  // A moves from action 37
    PC_gst_InputManager.SetSensitivity(0.8f);
    ASSERT_EQ(PCHD_CreateNewProfile(u"Ada"), 0u);
    ASSERT_TRUE(PCHD_SetCurrentProfile(u"ada"));
    for (uint8_t i = 0; i < 3; ++i)
    {
        std::vector<uint8_t> data = SaveData(i);
        // Number -1 asks for the first free save number, so the calls make saves 0, 1 and 2.
        ASSERT_TRUE(PCHD_SaveGame(-1, 100 + i, data.data(), uint32_t(data.size())));
    }

    // Moves the live values away from the saved ones, so the checks below pass only if the profile
    // brings them back.
    settings.SetVolume(2, 1.0f);
    settings.SetTutorialFrequency(2);
    PC_gst_InputManager.SetDefaultBindings();
    PCHD_LoadProfileList();
    ASSERT_TRUE(PCHD_LoadProfile(u"ADA"));
    EXPECT_EQ(settings.GetAudioValue(2), 0.75f);
    EXPECT_EQ(settings.GetTutorialFrequency(), 0u);
    EXPECT_FLOAT_EQ(PC_gst_InputManager.GetSensitivity(), 0.8f);
    uint8_t device = 0, code = 0;
    // SetBinding and GetBinding take their first two arguments in opposite order: what was set
    // with (1, 0) is read with (0, 1).
    ASSERT_TRUE(PC_gst_InputManager.GetBinding(0, 1, &device, &code));
    EXPECT_EQ(code, 30);
    EXPECT_FALSE(PC_gst_InputManager.GetBinding(37, 0, &device, &code));

    ASSERT_TRUE(PCHD_SetCurrentProfile(u"Ada"));
    PCHD_LoadSaveList();
    ASSERT_EQ(PCHD_GetSaveCount(), 3u);
    for (uint32_t i = 0; i < 3; ++i)
    {
        uint32_t value = 0, playTime = 0;
        PCHD_tdst_SaveTime time{};
        ASSERT_TRUE(PCHD_GetSaveInfo(i, &value, &playTime, &time));
        EXPECT_EQ(value, 100 + i);
        EXPECT_EQ(playTime, 4321u);
        EXPECT_EQ(time.auw_Fields[0], 2024);
        EXPECT_EQ(time.auw_Fields[6], 45);
    }
    std::vector<uint8_t> loaded(PCHD_SAVE_DATA_SIZE);
    PCHD_LoadSaveList();
    ASSERT_TRUE(PCHD_LoadGame(2, loaded.data(), uint32_t(loaded.size())));
    EXPECT_EQ(loaded, SaveData(2));
}

TEST_F(ProfileTest, FirstFreeSaveNumberFillsAGapAndListingFollowsNames)
{
    ASSERT_EQ(PCHD_CreateNewProfile(u"Gap"), 0u);
    ASSERT_TRUE(PCHD_SetCurrentProfile(u"Gap"));
    std::vector<uint8_t> data = SaveData(9);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(PCHD_SaveGame(-1, uint32_t(i), data.data(), uint32_t(data.size())));
    PCHD_LoadSaveList();
    // Removes the middle one of saves 0, 1 and 2. The list in memory closes up without being
    // loaded again, so index and save number part ways here.
    ASSERT_TRUE(PCHD_DeleteSave(1));  // Save1.SAV
    EXPECT_EQ(PCHD_GetSaveCount(), 2u);
    uint32_t value = 0;
    ASSERT_TRUE(PCHD_GetSaveInfo(1, &value, nullptr, nullptr));  // live index 1 is now Save2
    EXPECT_EQ(value, 2u);
    // Numbers 0 and 2 are taken, so -1 must pick 1 and create Save1.SAV again.
    ASSERT_TRUE(PCHD_SaveGame(-1, 77, data.data(), uint32_t(data.size())));
    EXPECT_TRUE(OS_FileExists((Folder("Gap") + "/Save1.SAV").c_str()));
    PCHD_LoadSaveList();
    std::vector<uint32_t> values;
    for (uint32_t i = 0; i < PCHD_GetSaveCount(); ++i)
    {
        PCHD_GetSaveInfo(i, &value, nullptr, nullptr);
        values.push_back(value);
    }
    // The order follows the file names, not the time of saving, or 77 would come last.
    EXPECT_EQ(values, (std::vector<uint32_t>{0, 77, 2}));

    // Profiles list in folder-name order and skip folders without a profile file.
    PCHD_SetCurrentProfile(u"");
    ASSERT_EQ(PCHD_CreateNewProfile(u"Zed"), 0u);
    ASSERT_EQ(PCHD_CreateNewProfile(u"Bob"), 0u);
    OS_CreateDirectory((dir / "Profiles/Empty").c_str());
    PCHD_LoadProfileList();
    std::vector<std::u16string> names;
    for (uint32_t i = 0; i < PCHD_GetProfileCount(); ++i) names.push_back(PCHD_GetProfile(i)->wc_Name);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Bob", u"Gap", u"Zed"}));
}

// Damage is caught at two stages. Listing checks the header, so a wrong magic, a wrong size or a
// short header keeps the save out of the list. Damaged or missing data shows only on loading,
// which fails and sets the last error.
TEST_F(ProfileTest, BadSavesAreReportedNotLoaded)
{
    ASSERT_EQ(PCHD_CreateNewProfile(u"Eve"), 0u);
    ASSERT_TRUE(PCHD_SetCurrentProfile(u"Eve"));
    std::vector<uint8_t> data = SaveData(1);
    ASSERT_TRUE(PCHD_SaveGame(-1, 5, data.data(), uint32_t(data.size())));
    std::string path = Folder("Eve") + "/Save0.SAV";
    std::string bytes = kootest::ReadFile(path);
    struct Case
    {
        const char* what;
        std::string content;
        bool listed;
        uint32_t error;
    };
    std::string flipped = bytes;
    flipped[100] ^= 1;
    std::string magic = bytes;
    magic[0] = 'X';
    std::string wrongSize = bytes;
    wrongSize[32] = 1;
    const Case cases[] = {
        {"checksum", flipped, true, PCHD_LOAD_INVALID},
        {"truncated", bytes.substr(0, 5000), true, PCHD_LOAD_READ_FAILED},
        {"magic", magic, false, 0},
        {"size", wrongSize, false, 0},
        {"header only", bytes.substr(0, 20), false, 0},
    };
    for (const Case& c : cases)
    {
        kootest::WriteFile(path, c.content);
        PCHD_LoadSaveList();
        ASSERT_EQ(PCHD_GetSaveCount(), c.listed ? 1u : 0u) << c.what;
        if (c.listed)
        {
            std::vector<uint8_t> out(PCHD_SAVE_DATA_SIZE);
            EXPECT_FALSE(PCHD_LoadGame(0, out.data(), uint32_t(out.size()))) << c.what;
            EXPECT_EQ(PCHD_GetLastError(), c.error) << c.what;
        }
        PCHD_FreeSaveList();
    }
}

TEST_F(ProfileTest, ChunkParsing)
{
    // A profile image: header, then the given chunks.
    auto image = [](std::vector<std::pair<uint32_t, std::string>> chunks, bool badSum = false) {
        std::vector<uint8_t> out(PCHD_PROFILE_HEADER_SIZE, 0);
        std::memcpy(out.data(), "KOO4", 4);
        for (auto& [type, data] : chunks)
        {
            // Each chunk is a 12-byte header of type, data size and checksum, followed by the
            // data. With badSum set, the low bit of every checksum is flipped.
            uint8_t h[12];
            PC_PutU32(h, type);
            PC_PutU32(h + 4, uint32_t(data.size()));
            PC_PutU32(h + 8, PC_Checksum(data.data(), data.size()) ^ (badSum ? 1u : 0u));
            out.insert(out.end(), h, h + 12);
            out.insert(out.end(), data.begin(), data.end());
        }
        return out;
    };
    PCChunkWriter w;
    // The chunk is saved with frequency 1 and the live value then moved to 2, so reading 1 later
    // proves the chunk was applied.
    settings.SetTutorialFrequency(1);
    settings.SaveGameSettingsData(&w);
    std::string game(reinterpret_cast<const char*>(w.GetData()), w.GetLength());
    settings.SetTutorialFrequency(2);

    auto header = image({});
    EXPECT_TRUE(PCHD_ParseChunks(header.data(), header.size(), PCHD_CHUNK_ALL));
    auto unknown = image({{16, "abc"}, {8, game}});
    EXPECT_TRUE(PCHD_ParseChunks(unknown.data(), unknown.size(), PCHD_CHUNK_ALL));
    EXPECT_EQ(settings.GetTutorialFrequency(), 1u);
    settings.SetTutorialFrequency(2);
    auto bad = image({{8, game}, {4, "xyz"}}, true);
    EXPECT_FALSE(PCHD_ParseChunks(bad.data(), bad.size(), PCHD_CHUNK_ALL));
    auto huge = image({{8, game}});
    // The first chunk starts at 26, with its size field 4 bytes in and its data at 38. In 32 bits
    // 38 + 0xFFFFFFF0 wraps to 22, so a check that compared such an end with the file length would
    // accept it.
    PC_PutU32(huge.data() + 26 + 4, 0xFFFFFFF0u);  // size beyond the file
    EXPECT_FALSE(PCHD_ParseChunks(huge.data(), huge.size(), PCHD_CHUNK_ALL));
    auto cut = image({{8, game}});
    cut.resize(cut.size() - 3);
    EXPECT_FALSE(PCHD_ParseChunks(cut.data(), cut.size(), PCHD_CHUNK_ALL));
    EXPECT_EQ(settings.GetTutorialFrequency(), 2u);
}

TEST_F(ProfileTest, TypedNamesNeverReachOutsideTheirFolder)
{
    kootest::WriteFile(dir / "keep.txt", "outside");
    OS_CreateDirectory((dir / "Profiles").c_str());
    kootest::WriteFile(dir / "Profiles/DefaultProfile.DAT", "machine");
    const std::u16string refused[] = {u"..\\", u"..", u"../x", u"a/b", u"/tmp", u"C:\\x", u"\\x", u".", u"a*",
                                      u"", u"ElevenChars"};
    for (const std::u16string& name : refused)
    {
        EXPECT_FALSE(PCHD_IsValidProfileName(name.c_str())) << std::string(name.begin(), name.end());
        // Each function gets the bad name directly, so it has to refuse even when the caller
        // skipped PCHD_IsValidProfileName.
        EXPECT_NE(PCHD_CreateNewProfile(name.c_str()), 0u);
        EXPECT_EQ(PCHD_GetProfileFolder(name.c_str()), "");
        PCHD_DeleteProfile(name.c_str());
        PCHD_RecreateProfile(name.c_str());
    }
    EXPECT_EQ(kootest::ReadFile(dir / "keep.txt"), "outside");
    EXPECT_EQ(kootest::ReadFile(dir / "Profiles/DefaultProfile.DAT"), "machine");
    EXPECT_EQ(PCHD_GetProfileCount(), 0u);

    // A name differing only in case is the same profile, never a second folder.
    ASSERT_EQ(PCHD_CreateNewProfile(u"Bob"), 0u);
    kootest::WriteFile(Folder("Bob") + "/notes.txt", "mine");
    EXPECT_EQ(PCHD_CreateNewProfile(u"BOB"), 4u);
    EXPECT_EQ(PCHD_GetProfileCount(), 1u);
    ASSERT_EQ(PCHD_CreateNewProfile(u"Ann"), 0u);
    EXPECT_TRUE(PCHD_RemoveProfile(u"ANN"));
    EXPECT_FALSE(OS_FileExists((Folder("Ann") + "/Profile.DAT").c_str()));
    EXPECT_TRUE(OS_FileExists((Folder("Bob") + "/Profile.DAT").c_str()));
    EXPECT_EQ(kootest::ReadFile(Folder("Bob") + "/notes.txt"), "mine");
}

// New content goes to a temporary file and replaces the old file only when complete, so death
// part-way must leave the old bytes in place. The child keeps the kill and the lowered limit out
// of the test program.
TEST_F(ProfileTest, KilledWritesLeaveThePreviousFileWhole)
{
    ASSERT_EQ(PCHD_CreateNewProfile(u"Kim"), 0u);
    ASSERT_TRUE(PCHD_SetCurrentProfile(u"Kim"));
    std::vector<uint8_t> first = SaveData(1);
    ASSERT_TRUE(PCHD_SaveGame(-1, 1, first.data(), uint32_t(first.size())));
    std::string good = kootest::ReadFile(Folder("Kim") + "/Profile.DAT");
    std::string goodSave = kootest::ReadFile(Folder("Kim") + "/Save0.SAV");

    // The child is stopped by SIGKILL in the middle of each write.
    struct Case
    {
        const char* what;
        std::function<void()> body;
    };
    const Case cases[] = {
        {"profile", [] {
             PCHD_SaveNamedProfile(u"Kim");
         }},
        {"save", [] {
             std::vector<uint8_t> second = SaveData(2);
             PCHD_SaveGame(0, 2, second.data(), uint32_t(second.size()));
         }},
    };
    for (const Case& c : cases)
    {
        kootest::ChildResult r = kootest::RunInChild([&] {
            // Lower the file size limit so the write stops part-way, then die.
            signal(SIGXFSZ, [](int) { raise(SIGKILL); });
            // A file may grow to 100 bytes; a write starting at that limit raises SIGXFSZ, and the
            // handler turns it into SIGKILL, so no cleanup code runs.
            struct rlimit limit = {100, 100};
            setrlimit(RLIMIT_FSIZE, &limit);
            c.body();
            // Reached when the body returns without hitting the signal, so the child ends by
            // SIGKILL either way.
            raise(SIGKILL);
        });
        EXPECT_EQ(r.signal, SIGKILL) << c.what;
    }
    EXPECT_EQ(kootest::ReadFile(Folder("Kim") + "/Profile.DAT"), good);
    EXPECT_EQ(kootest::ReadFile(Folder("Kim") + "/Save0.SAV"), goodSave);
    EXPECT_TRUE(OS_FileExists((Folder("Kim") + "/Profile.DA1").c_str()));  // the partial temporary file
    PCHD_LoadProfileList();
    EXPECT_TRUE(PCHD_LoadProfile(u"Kim"));  // the partial Profile.DA1 is passed over
    PCHD_SetCurrentProfile(u"Kim");
    PCHD_LoadSaveList();
    std::vector<uint8_t> out(PCHD_SAVE_DATA_SIZE);
    ASSERT_TRUE(PCHD_LoadGame(0, out.data(), uint32_t(out.size())));
    // This is the seed 1 data, not the seed 2 data the killed child was writing.
    EXPECT_EQ(out, first);
}
}  // namespace
