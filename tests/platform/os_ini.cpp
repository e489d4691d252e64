/*
 * Checks reading and writing of INI settings against a small text written to a temporary folder.
 * One table of lookups covers spacing, quotes, duplicates, comments, line endings and repeated
 * sections, followed by numbers and cut-off strings. The write test starts from the same text and
 * reads each change back through the same functions, along with values that must not have changed.
 */
#include "platform/os/OSini.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Each oddity serves a case below: a commented-out Width, a second Width, values that are not
// clean numbers, both kinds of line ending and a second section named video.
const char* kIni =
    "; hardware capabilities\r\n"
    "[Video]\r\n"
    "Width = 1024\r\n"
    "height=768\r\n"
    "  Mode  =  \"Full Screen\"  \r\n"
    "; Width=1\r\n"
    "Width=640\r\n"
    "Bad=abc\r\n"
    "Neg=-12x\r\n"
    "[Audio]\n"
    "Volume=80\n"
    "[video]\n"
    "Depth=32\n";

struct Case
{
    const char* section;
    const char* key;
    // "default" is the fallback passed to every lookup, so here it means that the key must not be
    // found.
    const char* expected;
};
}  // namespace

TEST(OSIni, ReadsTable)
{
    kootest::TempDir dir;
    std::string file = dir / "Hardware.INI";
    kootest::WriteFile(file, kIni);
    const Case cases[] = {
        {"Video", "Width", "1024"},          // spaces around '=', first of duplicates
        {"VIDEO", "HEIGHT", "768"},          // names without regard to case
        {"Video", "Mode", "Full Screen"},    // quotes and blanks dropped
        {"Audio", "Volume", "80"},           // LF-only lines
        {"Audio", "Width", "default"},       // key of another section
        {"Missing", "Width", "default"},     // missing section
        {"Video", "Depth", "default"},       // only the first section of a name counts
        {"Video", "; Width", "default"},     // comments are not keys
    };
    for (const Case& c : cases)
    {
        char out[64];
        OS_GetPrivateProfileString(c.section, c.key, "default", out, sizeof(out), file.c_str());
        EXPECT_STREQ(out, c.expected) << "[" << c.section << "] " << c.key;
    }
    EXPECT_EQ(OS_GetPrivateProfileInt("video", "width", 7, file.c_str()), 1024);
    // Text that does not start with a number gives the caller's default, just as a missing key
    // does.
    EXPECT_EQ(OS_GetPrivateProfileInt("Video", "Bad", 7, file.c_str()), 7);
    // Reading stops at the first character that is not a digit: "-12x" gives -12, not the default.
    EXPECT_EQ(OS_GetPrivateProfileInt("Video", "Neg", 7, file.c_str()), -12);
    EXPECT_EQ(OS_GetPrivateProfileInt("Video", "None", 7, file.c_str()), 7);

    // Room for four characters and the terminating zero, so "Full Screen" is cut to "Full". The
    // returned 4 leaves out the zero.
    char small[5];
    EXPECT_EQ(OS_GetPrivateProfileString("Video", "Mode", "", small, sizeof(small), file.c_str()), 4u);
    EXPECT_STREQ(small, "Full");
}

TEST(OSIni, MissingOrUnreadableFileGivesDefaults)
{
    kootest::TempDir dir;
    char out[16];
    OS_GetPrivateProfileString("Video", "Width", "640", out, sizeof(out), (dir / "none.ini").c_str());
    EXPECT_STREQ(out, "640");
    // A folder where the file should be cannot be read by anyone, root included.
    EXPECT_EQ(OS_GetPrivateProfileInt("Video", "Width", 5, dir.Path().c_str()), 5);
}

TEST(OSIni, WriteUpdatesAddsAndKeepsTheRest)
{
    kootest::TempDir dir;
    std::string file = dir / "Settings.ini";
    kootest::WriteFile(file, kIni);
    // The three writes cover the three outcomes: replacing a value found under another case,
    // adding a key to an existing section, and adding a new section at need.
    ASSERT_TRUE(OS_WritePrivateProfileString("video", "HEIGHT", "600", file.c_str()));
    ASSERT_TRUE(OS_WritePrivateProfileString("Audio", "Music", "on", file.c_str()));
    ASSERT_TRUE(OS_WritePrivateProfileString("Game", "Level", "3", file.c_str()));
    EXPECT_EQ(OS_GetPrivateProfileInt("Video", "height", 0, file.c_str()), 600);
    // The first Width still wins after the writes, so the rewritten text kept its order.
    EXPECT_EQ(OS_GetPrivateProfileInt("Video", "Width", 0, file.c_str()), 1024);
    EXPECT_EQ(OS_GetPrivateProfileInt("Audio", "Volume", 0, file.c_str()), 80);
    char out[8];
    OS_GetPrivateProfileString("Audio", "Music", "", out, sizeof(out), file.c_str());
    EXPECT_STREQ(out, "on");
    EXPECT_EQ(OS_GetPrivateProfileInt("Game", "Level", 0, file.c_str()), 3);
}
