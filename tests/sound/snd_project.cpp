// Data directories, the SndToc and the sound project file.

#include "SoundDataFixture.h"

#include "sound/SNDbank.h"
#include "sound/SNDmaths.h"
#include "sound/SNDresource.h"

#include <cstring>

using sounddata::Reported;
using sounddata::ReportedPart;
using sounddata::Reports;

namespace
{
// The fixture the tests below share. A test describes a project with contentkit::SoundProject,
// adds it with AddProject, writes the data with WritePack and loads it by name. It then checks
// both the answers of the sound calls and the messages gathered in Reports. Many of these calls
// have no failure result a test could read, so the messages are part of what is checked, and a
// test clears them where an earlier one could satisfy a later check.
class SoundProject : public sounddata::SoundData
{
protected:
    // Success and failure both come back as text: a file that is not found still yields a name, so
    // a test that expects a miss must also look at the reports.
    std::string Resolve(const char* name)
    {
        char out[256];
        SND_fn_vResolveFileName(name, out, sizeof(out));
        return out;
    }
    std::string Master()
    {
        char out[256];
        SND_fn_bGetMasterDirectory(out, sizeof(out));
        return out;
    }
};

// The refresh hook is a plain function pointer without a context argument, so the count has to
// live outside the fixture. A test sets it to 0 before it relies on it.
int g_Refreshes = 0;
void CountRefresh()
{
    ++g_Refreshes;
}
}  // namespace

TEST(SoundTocKey, PearsonHashOfTheLowerCasedName)
{
    // Upper and lower case must share a key: "abc" and "ABC" both give 106. Names without a key
    // give -1, which the lookups below treat as being in no table.
    const struct
    {
        const char* name;
        int32_t key;
    } cases[] = {
        {"abc", 106}, {"ABC", 106}, {"a", 98}, {"A", 98}, {"b", 99},
        {"caf\xe9", -1},  // a byte above 127 has no key
        {nullptr, -1},
    };
    // The null row goes to the function as it stands. Only the failure text replaces it, since a
    // null pointer cannot be printed as a string.
    for (const auto& c : cases) EXPECT_EQ(c.key, SND_fn_lGenerateSndTocKey(c.name)) << (c.name ? c.name : "null");
    // Only the first 36 characters count.
    const std::string longName(36, 'q');
    // 36 and 39 characters give the same key, so two long names that differ only after the 36th
    // character cannot be told apart by key.
    EXPECT_EQ(SND_fn_lGenerateSndTocKey(longName.c_str()), SND_fn_lGenerateSndTocKey((longName + "xyz").c_str()));
}

TEST_F(SoundProject, MasterAndPartialDirectories)
{
    // The refused path leaves the earlier directory in place, which is why "sound/" is still read
    // back.
    SND_fn_vSetMasterDirectory("sound");
    EXPECT_EQ("sound/", Master()) << "a path without its final separator is refused";
    EXPECT_TRUE(ReportedPart("path string must include final"));
    SND_fn_vSetMasterDirectory("data\\");
    EXPECT_EQ("data/", Master()) << "'\\' becomes the engine's separator";

    // Three additions leave one partial directory. "EXTRA\\" equals "extra/" once separators and
    // case are evened out, and "data/" is already the master directory.
    SND_fn_vAddPartialDirectory("extra/");
    SND_fn_vAddPartialDirectory("EXTRA\\");
    SND_fn_vAddPartialDirectory("data/");
    EXPECT_EQ(2u, SND_fn_ulGetNumberOfPartialDirectory()) << "a known directory is not added again";
    char out[256];
    ASSERT_TRUE(SND_fn_bGetOnePartialDirectory(0, out, sizeof(out)));
    EXPECT_STREQ("extra/", out);
    // The count of 2 takes in the master directory, while the index runs over the partial ones
    // only. Index 0 is therefore "extra/" and index 1 is already past the end.
    EXPECT_FALSE(SND_fn_bGetOnePartialDirectory(1, out, sizeof(out)));
    SND_fn_vRemovePartialDirectory("Extra/");
    EXPECT_EQ(1u, SND_fn_ulGetNumberOfPartialDirectory());
}

TEST_F(SoundProject, WithoutSndTocANameResolvesToItself)
{
    // The bare name comes back without the master directory in front, and the miss is reported.
    EXPECT_EQ("music.SB0", Resolve("music.SB0"));
    EXPECT_TRUE(Reported("File music.SB0 cannot be found in any DataDirectory"));
}

TEST_F(SoundProject, SndTocPlacesLocalisedFilesInTheLanguageDirectory)
{
    contentkit::SoundProject project;
    // The flag marks a file as localised. Only Voice.SB0 resolves through the language directory;
    // the other two are known but shared by all languages.
    project.toc = {{"Voice.SB0", true}, {"music.SB0", false}, {"abc", false}};
    AddProject(project);
    m_Pack.members["sound/music.sb0"] = "x";
    // This copy exists from the start but is not found until its directory is added as a partial
    // one further down.
    m_Pack.members["sound/extra/music.sb0"] = "y";
    WritePack();
    SND_fn_vSetCurrentLangDirectory("french");
    ASSERT_EQ(1, LoadSoundProject("gamesnd")) << sounddata::Dump();

    EXPECT_EQ("sound/french/voice.sb0", Resolve("voice.sb0")) << "taken even though the file is absent";
    // The result keeps the caller's spelling, although the pack holds the member in lower case.
    EXPECT_EQ("sound/music.SB0", Resolve("music.SB0"));
    SND_fn_vAddPartialDirectory("sound/extra/");
    EXPECT_EQ("sound/extra/MUSIC.sb0", Resolve("MUSIC.sb0")) << "an existing partial candidate wins";
    // The three answers are 1 for a localised entry, 2 for an entry that is not localised and 3
    // for a name in no table.
    EXPECT_EQ(1, SND_fn_eLookUpSndToc("voice.sb0"));
    EXPECT_EQ(2, SND_fn_eLookUpSndToc("ABC"));
    EXPECT_EQ(3, SND_fn_eLookUpSndToc("other.sb0"));
    // Cleared so that the miss checked below can only come from the next name.
    Reports().clear();
    EXPECT_EQ("caf\xe9.sb0", Resolve("caf\xe9.sb0")) << "no key: treated as in no table";
    EXPECT_TRUE(ReportedPart("cannot be found in any DataDirectory"));
}

TEST_F(SoundProject, OnlyALanguageChangeRefreshesLocalisedData)
{
    SND_SetRefreshLocalised(&CountRefresh);
    g_Refreshes = 0;
    SND_fn_vSetCurrentLanguage("english");
    EXPECT_EQ(0, g_Refreshes) << "the first language reloads nothing";
    SND_fn_vSetCurrentLanguage("ENGLISH");
    EXPECT_EQ(0, g_Refreshes) << "the same language, other case";
    SND_fn_vSetCurrentLanguage("french");
    EXPECT_EQ(1, g_Refreshes);
    EXPECT_STREQ("french", SND_fn_szGetCurrentLangDirectory());
    // The hook outlives this test, so the project's own refresh is put back for the tests that
    // follow.
    SND_SetRefreshLocalised(&RefreshLocalisedProject);
}

TEST_F(SoundProject, LoadModesAndTheirLookups)
{
    contentkit::SoundProject map;
    map.loadMode = "map ";
    AddProject(map, "mapped");
    contentkit::SoundProject bank;
    bank.bankSets = {{"0x00d00001", {"amb", "door"}}};
    bank.presets.resize(2);
    // Only the second preset carries the room value, so a lookup that ignored the id and took the
    // first one would fail below.
    bank.presets[0].id = 7;
    bank.presets[1].id = 9;
    bank.presets[1].room = -1234;
    // One unit is 65536, so the distances are 2, -1, 8 and 12. The first and last are read back
    // below.
    bank.rollOff = {2 * 65536, -65536, 8 * 65536, 12 * 65536};
    AddProject(bank);
    WritePack();

    ASSERT_EQ(1, LoadSoundProject("mapped")) << sounddata::Dump();
    EXPECT_EQ(SND_C_LoadModeMap, SND_GetLoadMode());
    EXPECT_EQ(nullptr, SND_fn_pstGetResFromEdIdSnd(0x10000));
    EXPECT_EQ(nullptr, SND_fn_pstGetResFromEdIdSnd(0));
    // With the project gone, a lookup by editor id gives handle 0 and an error report instead of
    // reaching into released data.
    EXPECT_EQ(1, UnloadSoundProject());
    EXPECT_EQ(0u, SND_fn_hGetSoundEventHandleFromEditorId(1));
    EXPECT_TRUE(Reported("ERROR: Cannot resolve event pointer with editor Id, project has not been initialized yet."));

    ASSERT_EQ(1, LoadSoundProject("gamesnd")) << sounddata::Dump();
    EXPECT_EQ(SND_C_LoadModeBank, SND_GetLoadMode());
    EXPECT_EQ(2u, SND_GetBankMode());
    ASSERT_NE(nullptr, SND_FindBankSet("0x00D00001")) << "set names match without case";
    // Loading a project makes its bank sets known but loads none of them.
    EXPECT_EQ(SND_C_SetUnloaded, SND_GetBankSetState(SND_FindBankSet("0x00d00001")));
    const uint8_t* preset = FindReverbPreset(9);
    ASSERT_NE(nullptr, preset);
    int32_t room = 0;
    // Copied out byte by byte because the preset is a raw byte pointer, which need not be aligned
    // for a 32-bit read.
    std::memcpy(&room, preset + 128, 4);
    EXPECT_EQ(-1234, room) << "the preset's fields as the project holds them";
    SND_tdst_RollOff rollOff;
    SND_fn_vGetDefaultRollOff(&rollOff);
    EXPECT_EQ(2 * 65536, rollOff.r_DistSatur);
    EXPECT_EQ(12 * 65536, rollOff.r_DistInaudible);
}

// Every damaged project is refused with its message and leaves no project.
TEST_F(SoundProject, DamagedProjectsAreRefused)
{
    using contentkit::PokeU32;
    // One intact image is built once and serves as the base of the rows below.
    const auto good = [] {
        contentkit::SoundProject p;
        p.bankSets = {{"set", {"a"}}};
        p.presets.resize(1);
        p.presets[0].id = 1;
        p.toc = {{"a.sb0", false}};
        return contentkit::SoundProjectFile(p, &sounddata::TocKey);
    }();
    // Each call damages a fresh copy in one 32-bit word, so a refusal can be put down to that word
    // alone.
    const auto poke = [&](uint32_t offset, uint32_t value) {
        std::string bytes = good;
        PokeU32(&bytes, offset, value);
        return bytes;
    };
    // Start of the data block in the built file. Offsets inside the block are added to it: block +
    // 236 + 44 is file offset 440, and the SndToc offset read from the header also counts from
    // here.
    const uint32_t block = 160;
    // Several values are chosen to defeat 32-bit sums and products. An offset of 0xFFFFFFF0 plus a
    // size of 0x20 wraps to 0x10, and 0x10000000 records of, say, 48 bytes multiply to 0. A bounds
    // check done in 32 bits would let such files through.
    const struct
    {
        const char* what;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"engine 10.3", poke(0, 655363), "ERROR: Obsolet project file; ZARO's version and project's version doesn't match."},
        {"no SndToc", poke(contentkit::kProjectTocPresent, 0), "ERROR: Error reading, Size of SndToc is 0."},
        {"unknown mode", poke(4, 0x45564157), "ERROR: Cannot initialize project."},
        {"short header", good.substr(0, 100), "ERROR: Error reading, project file is corrupted."},
        {"block past the end", poke(contentkit::kProjectBlockSize, 0x7FFFFFF0), "gamesnd.SP0"},
        {"block offset wraps", poke(contentkit::kProjectBlockOffset, 0xFFFFFFF0), "gamesnd.SP0"},
        {"presets past the block", poke(contentkit::kProjectPresetCount, 0x01000000), "reverb preset"},
        {"bank sets past the block", poke(contentkit::kProjectSetCount, 0x10000000), "bank set"},
        {"set entries past the block", poke(block + 236 + 44, 0x08000000), "bank set 0 entries"},
        {"SndToc offset past the block", poke(contentkit::kProjectTocOffset, 0x40000000), "SndToc offset"},
        {"SndToc bucket overrun", poke(block + contentkit::PeekU32(good, contentkit::kProjectTocOffset), 0x00FFFFFF), "SndToc bucket 0"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Pack.members["sound/gamesnd.sp0"] = c.bytes;
        WritePack();
        Reports().clear();
        EXPECT_EQ(0, LoadSoundProject("gamesnd"));
        EXPECT_FALSE(SND_IsProjectInitialised());
        // The specific cause is matched as a part of a message; the general refusal must follow it
        // in full.
        EXPECT_TRUE(ReportedPart(c.message));
        EXPECT_TRUE(Reported("ERROR: Cannot initialize project."));
    }
    // Loading the intact image last shows that the refusals came from the damage and that none of
    // them left state that blocks a later load.
    m_Pack.members["sound/gamesnd.sp0"] = good;
    WritePack();
    EXPECT_EQ(1, LoadSoundProject("gamesnd")) << "the undamaged project loads";
}

TEST_F(SoundProject, NamesLocalisationAndMissingFiles)
{
    contentkit::SoundProject localised;
    localised.localised = true;
    AddProject(localised);
    WritePack();
    // With the four characters of ".SP0", a name of 33 makes 37, one more than 36. A bare name of
    // 37 gets a different message, so the project name's own length is judged before the file
    // name's. The last row opens its file and fails only for want of a language.
    const struct
    {
        std::string name;
        const char* message;
    } cases[] = {
        {std::string(33, 'n'), "ERROR: Filename is too long."},
        {std::string(36, 'n'), "ERROR: Filename is too long."},
        {std::string(37, 'n'), "ERROR: Project name length is too long."},
        {"absent", "ERROR: Cannot open project file."},
        {"gamesnd", "ERROR: This project is localised and you have not set any language."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Reports().clear();
        EXPECT_EQ(0, LoadSoundProject(c.name.c_str()));
        EXPECT_TRUE(Reported(c.message));
    }
    // The pack is unchanged; the language alone turns the refusal into a load.
    SND_fn_vSetCurrentLanguage("english");
    EXPECT_EQ(1, LoadSoundProject("gamesnd")) << "with a language set";
}
