// The local settings text: parsing rules and lookups.

#include <gtest/gtest.h>

#include <string>

#include "contentkit/frontend/FrontEndPackWriter.h"
#include "pc/PCDataPack.h"
#include "pc/PCLocalSettings.h"
#include "pc/PCmain.h"
#include "sdk/ERRors/ERRlog.h"
#include "support/TestSupport.h"

namespace
{

// The size is passed along with the text, so a NUL inside it reaches the parser instead of ending
// the string here.
PCLocalSettings Parse(const std::string& text)
{
    PCLocalSettings settings;
    settings.LoadText(text.data(), text.size());
    return settings;
}

TEST(LocalSettings, ParseTable)
{
    struct Case
    {
        const char* name;
        // A string and not a pointer, because the last case holds a NUL. Its 13 bytes are the 4 of
        // the section line, "K=v", the NUL, a line end and the 4 of "L=w" with its line end.
        std::string text;
        const char* section;
        const char* key;
        const char* expected;
    };
    // A single blank is the answer both for an empty value and for a key or section that was not
    // found, so the cases that expect " " after a wrong name or an ignored line test for absence.
    const Case cases[] = {
        {"blanks around key, equals and value", "[S]\n  Key  =  some value  \n", "S", "Key", "some value"},
        {"empty value is one blank", "[S]\nKey=\n", "S", "Key", " "},
        {"blanks inside brackets", "[  Sec  ]\nK=v\n", "Sec", "K", "v"},
        {"text outside brackets ignored", "x[Sec]y\nK=v\n", "Sec", "K", "v"},
        {"empty brackets open nothing", "[S]\n[]\nK=v\n", "S", "K", "v"},
        {"comment line", "[S]\n;K=v\n", "S", ";K", " "},
        {"semicolon inside a line is text", "[S]\nK=a;b\n", "S", "K", "a;b"},
        {"line before any section ignored", "K=v\n[S]\n", "S", "K", " "},
        {"empty key ignored", "[S]\n = v\n", "S", "", " "},
        {"first equals splits", "[S]\nK=a=b\n", "S", "K", "a=b"},
        {"CR, LF and CR LF end lines", "[S]\rA=1\r\nB=2\nC=3", "S", "C", "3"},
        {"tabs are not trimmed", "[S]\nK=\tv\n", "S", "K", "\tv"},
        {"sections are case-sensitive", "[General]\nLanguage=French\n", "general", "Language", " "},
        {"keys are case-sensitive", "[S]\nKey=v\n", "S", "key", " "},
        {"a section seen twice adds to itself", "[S]\nA=1\n[T]\nB=2\n[S]\nC=3\n", "S", "A", "1"},
        {"later value replaces earlier", "[S]\nK=1\nK=2\n", "S", "K", "2"},
        {"text ends at a NUL", std::string("[S]\nK=v\0\nL=w\n", 13), "S", "L", " "},
    };
    // The settings are a temporary that lives to the end of this statement, long enough for the
    // comparison. A pointer kept from GetValue could outlive them.
    for (const Case& c : cases)
        EXPECT_STREQ(c.expected, Parse(c.text).GetValue(c.section, c.key)) << c.name;
}

TEST(LocalSettings, LanguageAndRegionIgnoreCase)
{
    struct Case
    {
        const char* language;
        uint32_t expected;
    };
    // An unknown language gives 0, the same number as English. The texts have no final line end,
    // so the last line counts without one.
    const Case languages[] = {{"English", 0}, {"french", 1}, {"GERMAN", 2}, {"Spanish", 3},
                              {"italian", 4}, {"Dutch", 0}};
    for (const Case& c : languages)
        EXPECT_EQ(c.expected, Parse(std::string("[General]\nLanguage=") + c.language).GetLanguage()) << c.language;
    EXPECT_EQ(1u, Parse("[General]\nRegion=na\n").GetRegion());
    EXPECT_EQ(0u, Parse("[General]\nRegion=EMEA\n").GetRegion());
    // With no Region line at all the answer is 0, as for EMEA.
    EXPECT_EQ(0u, Parse("").GetRegion());
}

TEST(LocalSettings, KeyNamesLongCutShortWhole)
{
    // IOD_2_3 stands only in [Keys] and IOD_1_2 only in [KeysLong], yet the long lookup finds the
    // first and the short lookup the second.
    PCLocalSettings s = Parse("[Keys]\nIOD_0_57=Spacebar key 17ch\nIOD_2_3=Pad 3\n"
                              "[KeysLong]\nIOD_0_57=Spacebar key 17ch\nIOD_1_2=Exactly 15 char\n");
    // A short name has at most 15 characters. This one has 17, so its first 13 are kept and ".."
    // is added; the one with exactly 15 stays whole.
    EXPECT_STREQ("Spacebar key ..", s.GetKeyName(0, 57, false));
    EXPECT_STREQ("Spacebar key 17ch", s.GetKeyName(0, 57, true));
    EXPECT_STREQ("Exactly 15 char", s.GetKeyName(1, 2, false));
    EXPECT_STREQ("Pad 3", s.GetKeyName(7, 3, true)) << "devices above 2 read as 2";
    // Device 255 is the exception to reading high devices as 2: it has no name, although IOD_2_3
    // exists.
    EXPECT_STREQ(" ", s.GetKeyName(255, 3, true));
    const char16_t* wide = s.GetKeyNameW(2, 3, true);
    EXPECT_EQ(std::u16string(u"Pad 3"), std::u16string(wide));
    EXPECT_EQ(std::u16string(u" "), std::u16string(s.GetValueW("Nope", "Nope")));
}

TEST(LocalSettings, DuplicateKeyIsLoggedAndMessagesAreRead)
{
    kootest::TempDir dir(true);
    // The log must be open before Parse, which writes the warning while it reads the second
    // Language line, and it is closed before the file is read back.
    ERR_InitLog();
    PCLocalSettings s = Parse("[General]\nLanguage=English\nLanguage=German\n[Messages]\nSafeMode=Safe mode?\n");
    ERR_CloseLog();
    // The duplicate is only a warning: the later value, German, wins.
    EXPECT_EQ(2u, s.GetLanguage());
    EXPECT_STREQ("Safe mode?", s.GetValue("Messages", "SafeMode"));
    EXPECT_NE(std::string::npos, kootest::ReadFile(dir / "KOO.LOG")
                                     .find("[Warning] PCLocalSettings::ProcessLine() - Key 'Language' is already defined"));
}

TEST(LocalSettings, LoadPrefersThePackAndFailsWithoutAnySource)
{
    kootest::TempDir dir(true);
    PC_gul_ErrorCode = 0;
    // No pack is set at this point, so Load reads the loose file.
    kootest::WriteFile("koo4pclocal.dat", "[P_MainMenu]\nVersion=loose\n");
    PCLocalSettings loose;
    ASSERT_TRUE(loose.Load());
    EXPECT_STREQ("loose", loose.GetValue("P_MainMenu", "Version"));

    contentkit::FrontEndPackWriter writer;
    // The member's name is in capitals, and Load still finds it, as pack lookups ignore case. The
    // loose file is still there, so "packed" shows which source wins.
    writer.Add("KOO4PCLOCAL.DAT", "[P_MainMenu]\nVersion=packed\n");
    kootest::WriteFile("KOOData.BF", writer.BuildSingleFile());
    PC_gpst_FrontEndPack = new PCDataPack("KOOData", true);
    PCLocalSettings packed;
    EXPECT_TRUE(packed.Load());
    EXPECT_STREQ("packed", packed.GetValue("P_MainMenu", "Version"));
    delete PC_gpst_FrontEndPack;

    PC_gpst_FrontEndPack = new PCDataPack("KOOData", true);
    // A pack with an empty table: it opens without an error but lacks the settings member.
    kootest::WriteFile("KOOData.BF", std::string(4, '\0'));
    delete PC_gpst_FrontEndPack;
    PC_gpst_FrontEndPack = new PCDataPack("KOOData", true);
    PCLocalSettings none;
    EXPECT_FALSE(none.Load()) << "a pack without the member does not fall back to the loose file";
    delete PC_gpst_FrontEndPack;
    // The pointer is a global, so it is cleared to keep later code from using the deleted pack.
    PC_gpst_FrontEndPack = nullptr;
}

}  // namespace
