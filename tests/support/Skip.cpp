/*
 * Decides from the CI environment variable whether a test that cannot run is skipped or fails. The
 * skip macro takes its result type and message head from here, while a listener registered during
 * static initialization turns a skip made any other way into a failure.
 */
#include "support/Skip.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace kootest
{
bool SkippingFails()
{
    const char* ci = std::getenv("CI");
    return ci && *ci && std::strcmp(ci, "false") != 0 && std::strcmp(ci, "0") != 0;
}

testing::TestPartResult::Type SkipResultType()
{
    return SkippingFails() ? testing::TestPartResult::kFatalFailure : testing::TestPartResult::kSkip;
}

const char* SkipHead()
{
    return SkippingFails() ? "cannot run here, and in CI (CI=true) no test may be skipped:"
                           : "skipped, cannot run here:";
}
}  // namespace kootest

namespace
{
// In CI a test skipped any other way (a plain GTEST_SKIP) fails as well, with
// the skip's own message.
class NoSkipInCI : public testing::EmptyTestEventListener
{
    void OnTestEnd(const testing::TestInfo& test) override
    {
        const testing::TestResult& result = *test.result();
        // Skipped() is false once a test has failed, so a failure from the macro is not reported
        // twice.
        if (!result.Skipped()) return;
        std::string why;
        for (int i = 0; i < result.total_part_count(); ++i)
            if (result.GetTestPartResult(i).skipped()) why += result.GetTestPartResult(i).message();
        testing::internal::AssertHelper(testing::TestPartResult::kFatalFailure, __FILE__, __LINE__,
                                        "in CI (CI=true) no test may be skipped; this one was:") =
            testing::Message() << why;
    }
};

const bool s_NoSkipInCI = [] {
    // End events reach listeners in reverse order, so this appended one adds its failure before
    // the default printer reports the result.
    if (kootest::SkippingFails()) testing::UnitTest::GetInstance()->listeners().Append(new NoSkipInCI);
    return true;
}();
}  // namespace
