/*
 * Checks the category table, message formatting and message-box answers of ixo::ErrorManager.
 * Tests that raise an error do so in a child process, because an answer may end it. The child
 * scripts its answers, prints what it got back, and the parent checks the exit code and the
 * collected output. The bare category numbers 1 and 2 used there are "Default" and "Base", as the
 * first test establishes.
 */
#include "base/core/ErrorManager.h"
#include "platform/os/OSmessagebox.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using kootest::RunInChild;

namespace
{
// Collects what a category writes.
class CaptureWriter : public ixo::TextWriter
{
public:
    // Appends by length, so text need not be terminated, and successive messages add up in m_Text.
    void Write(const char* text, uint32_t length) override { m_Text.append(text, length); }
    std::string m_Text;
};

// Takes comma-separated answers, used up in order, one for each box. Called only inside a child,
// before the first box, so the parent's environment stays as it was.
void Script(const char* answers)
{
    ::setenv("KOO_MSGBOX_ANSWERS", answers, 1);
}
}  // namespace

TEST(ErrorManager, CategoriesOfTheConstructorAndAllocators)
{
    ixo::ErrorManager manager;
    EXPECT_EQ(manager.GetCategoryCount(), 3u);
    EXPECT_STREQ(manager.GetCategoryName(0), "Root");
    EXPECT_EQ(manager.GetCategoryParent(0), -1);
    EXPECT_STREQ(manager.GetCategoryName(1), "Default");
    EXPECT_STREQ(manager.GetCategoryName(2), "Base");
    // Indices 0 to 2 are taken by the constructor, so the first added category gets 3.
    int32_t memory = manager.AddAllocatorCategory(ixo::ErrorManager::CATEGORY_BASE, "Memory");
    EXPECT_EQ(memory, 3);
    EXPECT_EQ(manager.GetCategoryParent(memory), 2);
    EXPECT_EQ(manager.GetCategoryOptionCount(memory), 3u);
    EXPECT_STREQ(manager.GetCategoryName(99), "Default");  // out of range falls back
    while (manager.GetCategoryCount() < ixo::ErrorManager::kMaxCategories) manager.AddCategory(0, "x");
    // A full table answers -1 instead of an index.
    EXPECT_EQ(manager.AddCategory(0, "one too many"), -1);
}

TEST(ErrorManager, FormatMessageTruncatesAndTerminates)
{
    ixo::ErrorManager manager;
    std::string big(5000, 'a');
    // 2047 characters and the terminator make 2048 bytes.
    EXPECT_EQ(std::string(manager.FormatMessage("%s", big.c_str())).size(), 2047u);
    EXPECT_STREQ(manager.FormatMessage(nullptr), "");
    EXPECT_STREQ(manager.FormatMessage("%d blocks", 3), "3 blocks");
}

TEST(ErrorManager, FatalTextAnswersAndExit)
{
    // Yes: the caller is told to debug and the process goes on.
    kootest::ChildResult r = RunInChild([] {
        Script("yes");
        ixo::ErrorManager manager;
        CaptureWriter writer;
        // Must name the category passed to Fatal, or the writer receives nothing to check.
        manager.SetCategoryStream(1, &writer);
        uint32_t answer = manager.Fatal(1, nullptr, "poolallocator.cpp", 120);
        std::printf("answer %u\n", answer);
        std::printf("text<%s>\n", writer.m_Text.c_str());
        // The writer is declared after the manager and so is destroyed first; detaching it keeps
        // the manager from holding a dead pointer.
        manager.SetCategoryStream(1, nullptr);
    });
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.output.find("answer 32"), std::string::npos) << r.output;
    // The angle brackets pin both ends of the captured text, so a stray character before or after
    // it fails the search. A null message is written as "None".
    EXPECT_NE(r.output.find("text<\nFatal Error\n\nMessage: None\n\nFilename: poolallocator.cpp\nLineNo: 120\n\n"
                            "Do you want to debug ?\n>"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("[Error] \nFatal Error"), std::string::npos) << r.output;

    // No (or no answer at all: the default button is No) ends the process with -1.
    for (const char* answers : {"no", ""})
    {
        r = RunInChild([&] {
            Script(answers);
            ixo::RaiseFatal(ixo::ErrorManager::CATEGORY_BASE, "metapage.cpp", 7, "Cannot map %d pages", 32);
            std::printf("not reached\n");
        });
        // A process status keeps only the low eight bits, so -1 is seen as 255.
        EXPECT_EQ(r.exitCode, 255) << answers;
        EXPECT_NE(r.output.find("Message: Cannot map 32 pages"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("not reached"), std::string::npos);
    }
}

TEST(ErrorManager, WarningAnswersAndSiteSilencing)
{
    kootest::ChildResult r = RunInChild([] {
        // retry; ignore then "show again? yes"; ignore then "no" (silences site A); then site B still asks.
        Script("retry,ignore,yes,ignore,no,retry");
        ixo::ErrorManager manager;
        CaptureWriter writer;
        manager.SetCategoryStream(2, &writer);
        // Each call site owns one flag, passed by address. Declining to see the warning again sets
        // it to 1, which silences that site alone.
        int32_t siteA = 0, siteB = 0;
        uint32_t a1 = manager.Warning(2, &siteA, "page missing", "pool.cpp", 10);
        uint32_t a2 = manager.Warning(2, &siteA, "page missing", "pool.cpp", 10);
        uint32_t a3 = manager.Warning(2, &siteA, "page missing", "pool.cpp", 10);
        uint32_t a4 = manager.Warning(2, &siteA, "page missing", "pool.cpp", 10);  // silenced: no box
        uint32_t a5 = manager.Warning(2, &siteB, "wrong owner", "stats.cpp", 20);
        std::printf("answers %u %u %u %u %u flags %d %d\n", a1, a2, a3, a4, a5, siteA, siteB);
        std::printf("writes %zu\n", writer.m_Text.size());
        manager.SetCategoryStream(2, nullptr);
    });
    EXPECT_EQ(r.exitCode, 0);
    // Retry gives 8, ignore gives 32 when the warning may show again and 64 when it may not, and a
    // silenced site gives 4. The calls use 1, 2, 2, 0 and 1 of the six scripted answers.
    EXPECT_NE(r.output.find("answers 8 32 64 4 8 flags 1 0"), std::string::npos) << r.output;
    // Every call writes its text, the silenced one included.
    const std::string one = "page missing\n\nFilename: pool.cpp\nLineNo: 10\n\nPress 'Retry' to debug\n";
    const std::string two = "wrong owner\n\nFilename: stats.cpp\nLineNo: 20\n\nPress 'Retry' to debug\n";
    EXPECT_NE(r.output.find("writes " + std::to_string(4 * one.size() + two.size())), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("[Warning] Do you want to see again any new occurence of this warning ?"),
              std::string::npos);

    r = RunInChild([] {
        Script("abort");
        int32_t site = 0;
        ixo::RaiseWarning(2, &site, "x.cpp", 1, "%s", "bad");
    });
    // Abort ends the process with -1, even for a warning.
    EXPECT_EQ(r.exitCode, 255);
}
