// The test support's rerun of a child that ended only by the leak checker's
// own fault at exit.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Stands for the output of a run whose only trouble is the leak checker's own crash; the tests put
// other reports in front of it to see that those forbid a rerun.
constexpr const char* kTracerFault =
    "Tracer caught signal 11: addr=0x0 pc=0x0 sp=0x0\n"
    "==1==LeakSanitizer has encountered a fatal error.\n";

// A child that writes text and exits with code.
kootest::StartedChild Child(const std::string& text, int code)
{
    // The text is captured by value, so the child's body owns its copy. _Exit skips exit handlers
    // and static destructors, so nothing can change the chosen code or add output; the flush comes
    // first because _Exit need not write out buffered text.
    return kootest::StartInChild([text, code] {
        std::fputs(text.c_str(), stderr);
        std::fflush(nullptr);
        std::_Exit(code);
    });
}
} // namespace

TEST(TestChildren, OnlyTheLeakCheckersOwnFaultIsRunAgain)
{
    // A rerun needs both a failing code and the tracer fault as the only report. expectedRuns
    // includes the first run, so 1 means that no rerun was made.
    struct Case
    {
        const char* what;
        std::string firstOutput;
        int firstCode;
        int expectedRuns;
        int expectedCode;
    };
    const Case cases[] = {
        {"passed", "done\n", 0, 1, 0},
        {"tracer fault, then passed", kTracerFault, 1, 2, 0},
        {"a real failure", "assertion failed\n", 1, 1, 1},
        {"a leak beside the fault", std::string("ERROR: LeakSanitizer: detected memory leaks\n") + kTracerFault, 1, 1,
         1},
        {"an address fault beside it", std::string("ERROR: AddressSanitizer: heap-use-after-free\n") + kTracerFault, 1,
         1, 1},
        {"undefined behaviour beside it", std::string("x.cpp:3:5: runtime error: signed overflow\n") + kTracerFault, 1,
         1, 1},
    };
    for (const Case& c : cases)
    {
        int runs = 1;
        kootest::StartedChild first = Child(c.firstOutput, c.firstCode);
        const kootest::ChildResult result = kootest::FinishChildAgainOnLeakTracerFault(first, [&] {
            ++runs;
            // The rerun always passes, so a final code of 0 after a failing first run shows that
            // its result replaced the first one. A failure that must stand keeps its code 1.
            return Child("done again\n", 0);
        });
        EXPECT_EQ(runs, c.expectedRuns) << c.what;
        EXPECT_EQ(result.exitCode, c.expectedCode) << c.what;
    }
}

TEST(TestChildren, ARerunIsMadeAtMostTwice)
{
    int runs = 1;
    kootest::StartedChild first = Child(kTracerFault, 1);
    const kootest::ChildResult result = kootest::FinishChildAgainOnLeakTracerFault(first, [&] {
        ++runs;
        return Child(kTracerFault, 1);
    });
    // The first run and two reruns. Each ends by the same fault, and the last result is handed
    // back as it is, so a lasting fault still counts as a failure.
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(kootest::EndedByLeakTracerFaultOnly(result));
}

// A rerun starts from the folder the first run started from: what that run
// wrote, removed or added is undone, the untouched names are left as they are.
TEST(TestChildren, ARerunStartsFromTheFolderAsItWas)
{
    kootest::TempDir dir;
    std::filesystem::create_directories(dir / "sub");
    kootest::WriteFile(dir / "profile", "level 100");
    kootest::WriteFile(dir / "sub/data", "bytes");
    kootest::WriteFile(dir / "game", "program");
    // Taken before the child starts, as it must hold the state to return to. The name game is
    // excluded, so the child's change to that file outlives the restore.
    const kootest::FolderSnapshot before(dir.Path(), {"game"});

    kootest::StartedChild first = kootest::StartInChild([&] {
        kootest::WriteFile(dir / "profile", "level 80");
        std::filesystem::remove(dir / "sub/data");
        std::filesystem::create_directories(dir / "saves/slot");
        kootest::WriteFile(dir / "saves/slot/one", "save");
        kootest::WriteFile(dir / "KOO.LOG", "log");
        kootest::WriteFile(dir / "game", "program rebuilt");
        std::fputs(kTracerFault, stderr);
        std::fflush(nullptr);
        std::_Exit(1);
    });
    std::string seen;
    const kootest::ChildResult result = kootest::FinishChildAgainOnLeakTracerFault(first, [&] {
        // The folder is restored and listed between the two runs, before the second child starts,
        // so seen shows just what that child would find.
        before.Restore();
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path()))
            seen += std::filesystem::relative(entry.path(), dir.Path()).string() +
                    (entry.is_regular_file() ? "=" + kootest::ReadFile(entry.path().string()) : "") + ";";
        return Child("done again\n", 0);
    });
    EXPECT_EQ(result.exitCode, 0);
    // The listing's order is the file system's: compare it sorted.
    std::vector<std::string> entries;
    // Each entry ends with a semicolon, files as name=content and folders as the bare name; the
    // split works because no name or content here contains one.
    for (size_t at = 0, end; (end = seen.find(';', at)) != std::string::npos; at = end + 1)
        entries.push_back(seen.substr(at, end - at));
    std::sort(entries.begin(), entries.end());
    const std::vector<std::string> expected = {"game=program rebuilt", "profile=level 100", "sub", "sub/data=bytes"};
    EXPECT_EQ(entries, expected);
}
