#pragma once
// A test that cannot run here because the machine lacks what it needs (a GL
// 3.3 context, OpenAL Soft's loopback device, a display) ends with
//   KOO_SKIP_OR_FAIL_IN_CI() << "why";
// On a developer's machine the test is skipped, named with the reason in the
// output. In CI (the environment variable CI set, and not "false" or "0") no
// test may be skipped: the same line fails the test, naming the reason. Like
// GTEST_SKIP it returns from the function it is written in, so in a helper
// the caller must stop too (a fixture's SetUp stops the test by itself).

#include <gtest/gtest.h>

namespace kootest
{
/// True in CI (CI set, and not "false" or "0"), where skipping fails.
bool SkippingFails();
/// The result a missing requirement gives: a skip, or in CI a fatal failure.
testing::TestPartResult::Type SkipResultType();
/// The first line of that result's message.
const char* SkipHead();
}  // namespace kootest

#define KOO_SKIP_OR_FAIL_IN_CI()                                                                             \
    return ::testing::internal::AssertHelper(::kootest::SkipResultType(), __FILE__, __LINE__,                  \
                                             ::kootest::SkipHead()) = ::testing::Message()
