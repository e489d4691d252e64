// The test executables' entry point.
//
// Run plainly, it runs the selected tests one after another in this process.
// With --koo_isolate it runs each selected test in a process of its own: a
// child forked from this process before any test ran, so no test sees what
// another one left behind (singletons, allocators, files, GL state), as if
// the executable had been started once per test, without paying for a
// program start (dynamic loading, the runtime's set-up) every time. Each
// test's line gives its result and time; a failed test's output follows it,
// a skipped test's reason too, and the skipped tests are listed at the end.
// Files made once per run (test movies, built content) are shared by all.

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fnmatch.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace
{

double Now()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

bool MatchesAny(const std::string& name, std::string_view patterns)
{
    while (!patterns.empty())
    {
        const size_t end = patterns.find(':');
        const std::string pattern(patterns.substr(0, end));
        if (!pattern.empty() && ::fnmatch(pattern.c_str(), name.c_str(), FNM_NOESCAPE) == 0) return true;
        if (end == std::string_view::npos) break;
        patterns.remove_prefix(end + 1);
    }
    return false;
}

// GoogleTest's filter: positive patterns, then optionally '-' and negative
// ones, each list separated by ':'.
bool Selected(const std::string& name, const std::string& filter)
{
    const size_t dash = filter.find('-');
    const std::string_view positive = std::string_view(filter).substr(0, dash);
    const bool in = positive.empty() ? true : MatchesAny(name, positive);
    return in && (dash == std::string::npos || !MatchesAny(name, std::string_view(filter).substr(dash + 1)));
}

std::vector<std::string> SelectedTests()
{
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    const std::string filter = GTEST_FLAG_GET(filter);
    const bool disabledToo = GTEST_FLAG_GET(also_run_disabled_tests);
    std::vector<std::string> names;
    for (int i = 0; i < unit.total_test_suite_count(); ++i)
    {
        const testing::TestSuite& suite = *unit.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j)
        {
            const testing::TestInfo& test = *suite.GetTestInfo(j);
            const std::string name = std::string(suite.name()) + "." + test.name();
            const bool disabled = std::strncmp(suite.name(), "DISABLED_", 9) == 0 || std::strncmp(test.name(), "DISABLED_", 9) == 0;
            if ((disabledToo || !disabled) && Selected(name, filter)) names.push_back(name);
        }
    }
    return names;
}

// What a skipped test's child printed from its start to its skip (the
// reason GoogleTest gives with the skip's place).
std::string SkipReason(const std::string& output)
{
    const size_t from = output.find("[ RUN      ]");
    const size_t to = output.find("[  SKIPPED ]", from == std::string::npos ? 0 : from);
    if (from == std::string::npos || to == std::string::npos) return std::string();
    const size_t end = output.find('\n', to);
    return output.substr(from, end == std::string::npos ? std::string::npos : end + 1 - from);
}

// GoogleTest's sharding variables, read as it reads them: the run takes
// every total-th selected test from the index on. Each child runs its one
// test unsharded.
std::vector<std::string> ThisShard(std::vector<std::string> names)
{
    const char* total = std::getenv("GTEST_TOTAL_SHARDS");
    const char* index = std::getenv("GTEST_SHARD_INDEX");
    if (!total || !index) return names;
    const long n = std::strtol(total, nullptr, 10), k = std::strtol(index, nullptr, 10);
    if (n < 1 || k < 0 || k >= n) return names;
    std::vector<std::string> kept;
    for (size_t i = size_t(k); i < names.size(); i += size_t(n)) kept.push_back(names[i]);
    return kept;
}

int RunIsolated()
{
    const std::vector<std::string> names = ThisShard(SelectedTests());
    std::vector<std::string> failed, skips;
    const double start = Now();
    for (const std::string& name : names)
    {
        const double t0 = Now();
        kootest::ChildResult child = kootest::RunInChild([&] {
            kootest::BecomeTestProcess();
            ::unsetenv("GTEST_TOTAL_SHARDS");
            ::unsetenv("GTEST_SHARD_INDEX");
            GTEST_FLAG_SET(filter, name);
            std::exit(RUN_ALL_TESTS());
        });
        // A child that passed must have run (or skipped) its test: a name the
        // filter cannot select on its own would otherwise pass without running.
        const bool skipped = child.output.find("[  SKIPPED ] 1 test,") != std::string::npos;
        const bool ran = skipped || child.output.find("[  PASSED  ] 1 test.") != std::string::npos;
        const bool ok = child.exitCode == 0 && ran;
        std::printf("[ ISOLATED ] %s %s %.2f s\n", !ok ? "FAILED" : skipped ? "SKIPPED" : "ok    ", name.c_str(),
                    Now() - t0);
        if (!ok)
        {
            failed.push_back(name);
            if (child.signal) std::printf("(ended by signal %d)\n", child.signal);
            else if (child.exitCode == 0) std::printf("(the test did not run)\n");
            std::fputs(child.output.c_str(), stdout);
        }
        else if (skipped)
        {
            skips.push_back(name);
            std::fputs(SkipReason(child.output).c_str(), stdout);
        }
        std::fflush(stdout);
    }
    std::printf("[ ISOLATED ] %zu tests, each in its own process, %.1f s; %zu failed, %zu skipped\n", names.size(),
                Now() - start, failed.size(), skips.size());
    for (const std::string& name : skips) std::printf("[ ISOLATED ] SKIPPED %s\n", name.c_str());
    for (const std::string& name : failed) std::printf("[ ISOLATED ] FAILED %s\n", name.c_str());
    return failed.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    bool isolate = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--koo_isolate") == 0) isolate = true;
        else argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    // The folder of files made once per run (kootest::CachedFolder), shared
    // by every process forked below and removed when this one ends; a death
    // test's process, started again with this environment, uses its parent's.
    std::optional<kootest::TempDir> runCache;
    if (!std::getenv("KOO_TEST_RUN_CACHE"))
    {
        runCache.emplace();
        ::setenv("KOO_TEST_RUN_CACHE", runCache->Path().c_str(), 1);
    }
    testing::InitGoogleTest(&argc, argv);
    // A death test's own process, started again by GoogleTest with the same
    // arguments, runs only its one test.
    if (isolate && GTEST_FLAG_GET(internal_run_death_test).empty()) return RunIsolated();
    return RUN_ALL_TESTS();
}
