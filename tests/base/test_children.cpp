// The test support's rerun of a child that ended only by the leak checker's
// own fault at exit.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{
constexpr const char* kTracerFault =
    "Tracer caught signal 11: addr=0x0 pc=0x0 sp=0x0\n"
    "==1==LeakSanitizer has encountered a fatal error.\n";

// A child that writes text and exits with code.
kootest::StartedChild Child(const std::string& text, int code)
{
    return kootest::StartInChild([text, code] {
        std::fputs(text.c_str(), stderr);
        std::fflush(nullptr);
        std::_Exit(code);
    });
}
} // namespace

TEST(TestChildren, OnlyTheLeakCheckersOwnFaultIsRunAgain)
{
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
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(kootest::EndedByLeakTracerFaultOnly(result));
}
