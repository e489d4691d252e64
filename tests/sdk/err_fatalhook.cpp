// The fatal report's hook sees the caption and the message, and the process
// still ends when the hook returns.

#include "sdk/ERRors/ERRlog.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace
{
// The brackets mark where each string begins and ends, so a stray character at either end breaks
// the match.
void PrintHook(const char* caption, const char* message)
{
    std::printf("hook <%s> <%s>\n", caption, message);
    // Flushed here because buffered output could be lost when the process ends right after the
    // hook returns.
    std::fflush(stdout);
}

TEST(ErrFatalHook, SeesTheReportAndTheProcessStillEnds)
{
    // The kind picks the caption; the message is the same for both, the text followed by the
    // detail in parentheses.
    struct
    {
        int kind;
        const char* expected;
    } cases[] = {
        {0, "hook <Error detected> <Big file corrupt (Kaelor.BF)>"},
        {1, "hook <Assertion failed (Press Shift + OK For A Breakpoint);> <Big file corrupt (Kaelor.BF)>"},
    };
    for (const auto& c : cases)
    {
        kootest::ChildResult child = kootest::RunInChild([&c] {
            // Set inside the child, so the hook does not stay behind in the test process.
            ERR_SetFatalHook(&PrintHook);
            ERR_ReportFatal(c.kind, __FILE__, __LINE__, "0", "Big file corrupt", "Kaelor.BF", 1);
        });
        EXPECT_EQ(child.exitCode, 255) << child.output;
        EXPECT_NE(child.output.find(c.expected), std::string::npos) << "kind " << c.kind << ": " << child.output;
    }
}

}  // namespace
