/*
 * Checks the engine's log file and its fatal report by comparing the exact bytes they produce. The
 * log tests share a fixture that fixes the clock, so the banner is a known string, and closes the
 * log after each test. Messages reach the file only between ERR_InitLog and ERR_CloseLog; those
 * sent before or after are dropped. The fatal report ends its process, so those tests run it in a
 * child and judge the exit code, the printed text and the log left behind.
 */
#include "sdk/ERRors/ERRlog.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using kootest::ReadFile;
using kootest::RunInChild;
using kootest::TempDir;

namespace
{
void FixedTime(struct tm* out)
{
    *out = {};
    // tm_year counts from 1900 and tm_mon from 0, so 126 and 11 stand for December 2026; tm_wday 6
    // is Saturday. The banner must print these fields as they are.
    out->tm_year = 126;  // 2026
    out->tm_mon = 11;
    out->tm_mday = 12;
    out->tm_wday = 6;
    out->tm_hour = 16;
    out->tm_min = 20;
    out->tm_sec = 5;
}

// The line ends are written out as \r\n because the file's bytes are compared, while the messages
// themselves pass a plain \n.
const std::string kBanner = std::string(73, '*') + "\r\nEngine v4386-37  Start - Sat Dec 12 16:20:05 2026\r\n\r\n";

class Log : public ::testing::Test
{
protected:
    void SetUp() override { ERR_SetLocalTimeSource(&FixedTime); }
    // Runs even when an ASSERT stops the test early, so an open log or the fixed clock can't leak
    // into the next test.
    void TearDown() override
    {
        ERR_CloseLog();
        ERR_SetLocalTimeSource(nullptr);
    }
    // Made anew for each test and destroyed after TearDown, by which time the log is closed.
    TempDir m_Dir{true};
};
}  // namespace

TEST_F(Log, FileHoldsBannerAndMessagesWithTextModeLineEnds)
{
    // Old content that must be gone: the final comparison covers the whole file, so one leftover
    // byte of it fails.
    kootest::WriteFile("KOO.LOG", "previous run");
    kootest::WriteFile("ERRasser.log", "stale");
    ERR_LogPrintf("before the log opens\n");
    ERR_InitLog();
    ASSERT_TRUE(ERR_IsLogOpen());
    EXPECT_FALSE(std::filesystem::exists("ERRasser.log"));
    ERR_LogPrintf("[Error] PCRender::Init() - %s\n", "no device");
    // The percent sign arrives as an argument and must come out unchanged; formatting the finished
    // text a second time would garble it.
    ERR_LogPrintf("%s", "file 100%.big");
    ERR_LogPrintf("\n");
    ERR_CloseLog();
    ERR_LogPrintf("after the log closed\n");
    EXPECT_EQ(ReadFile("KOO.LOG"), kBanner + "[Error] PCRender::Init() - no device\r\nfile 100%.big\r\n");
}

TEST_F(Log, LongMessagesAreCutAt2047Characters)
{
    ERR_InitLog();
    // Of 3000 characters 2047 are kept and 953 dropped, with no line end added after the cut.
    std::string longText(3000, 'x');
    ERR_LogPrintf("%s", longText.c_str());
    ERR_CloseLog();
    EXPECT_EQ(ReadFile("KOO.LOG"), kBanner + std::string(2047, 'x'));
}

TEST_F(Log, UncreatableLogLeavesLoggingOffAndTheProgramRunning)
{
    std::filesystem::create_directory("KOO.LOG");  // cannot be opened as a file, even by root
    ERR_InitLog();
    EXPECT_FALSE(ERR_IsLogOpen());
    ERR_LogPrintf("nothing happens %d\n", 1);
    EXPECT_TRUE(std::filesystem::is_directory("KOO.LOG"));
}

TEST(FatalReport, ComposesTextAndCaptionThenExitsWith255)
{
    // Kind 0 gives the error caption, while 1 and 7 both give the assertion caption. A detail is
    // put in parentheses only behind a text: alone it becomes the message itself, and with both
    // null the message is empty, leaving the caption and a space.
    const struct
    {
        int32_t kind;
        const char* text;
        const char* detail;
        const char* expected;
    } cases[] = {
        {0, "Unable to open file", "Kaelor.BF", "[Error detected] Unable to open file (Kaelor.BF)\n"},
        {1, "Big file corrupt", nullptr,
         "[Assertion failed (Press Shift + OK For A Breakpoint);] Big file corrupt\n"},
        {7, nullptr, "Kaelor.BF", "[Assertion failed (Press Shift + OK For A Breakpoint);] Kaelor.BF\n"},
        {0, nullptr, nullptr, "[Error detected] \n"},
    };
    for (const auto& c : cases)
    {
        kootest::ChildResult r = RunInChild([&] {
            ::setenv("KOO_HEADLESS", "1", 1);
            ERR_ReportFatal(c.kind, __FILE__, __LINE__, "0", c.text, c.detail, 1);
        });
        EXPECT_EQ(r.exitCode, 255) << c.expected;
        EXPECT_EQ(r.output, c.expected);
    }
}

TEST(FatalReport, IsWrittenToTheOpenLogAndCutAt2047)
{
    TempDir dir(true);
    std::string huge(3000, 'e');
    kootest::ChildResult r = RunInChild([&] {
        ::setenv("KOO_HEADLESS", "1", 1);
        ERR_InitLog();
        // The last argument 0 keeps the report from being shown, yet the process still has to end
        // with 255.
        ERR_ReportFatal(0, __FILE__, __LINE__, "0", huge.c_str(), "never shown", 0);
    });
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(r.output, "");  // show = 0: no box

    r = RunInChild([&] {
        ::setenv("KOO_HEADLESS", "1", 1);
        ERR_InitLog();
        // The cut comes after text and detail are joined: 3000 characters plus " (d)" are
        // shortened to 2047, so the detail is lost.
        ERR_ReportFatal(0, __FILE__, __LINE__, "0", huge.c_str(), "d", 1);
    });
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(r.output, "[Error detected] " + std::string(2047, 'e') + "\n");  // " (d)" cut away
    EXPECT_NE(ReadFile("KOO.LOG").find("[MessageBox] Error detected: eeee"), std::string::npos);
}
