/*
 * Checks the crash handler by letting child processes die and reading the report they leave
 * behind. Each child changes into a temporary directory, installs the handler and then crashes
 * through a null write, a signal sent to itself or an uncaught exception. The parent compares the
 * exit code and searches Crash.log for the expected text. The last test needs no child and checks
 * the digit grouping alone.
 */
#include "pc/PCCrash.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>

// Exported (not static) so that the report can name them.
__attribute__((noinline, no_sanitize("undefined", "address"))) void CrashTestWriteNull(volatile int* p)
{
    *p = 7;
}
__attribute__((noinline)) void CrashTestMiddle(volatile int* p)
{
    CrashTestWriteNull(p);
    // The empty statement after the call keeps it from becoming a tail call, which would drop this
    // function's frame from the stack walk.
    asm volatile("");
}
__attribute__((noinline)) void CrashTestOuter(volatile int* p)
{
    CrashTestMiddle(p);
    asm volatile("");
}

__attribute__((noinline)) void CrashTestThrow() { throw std::runtime_error("nobody catches this"); }
// Read through a volatile pointer, so the compiler cannot see that the noexcept function below
// always throws.
void (*volatile g_pfnThrow)() = &CrashTestThrow;
void CrashTestNoexcept() noexcept { g_pfnThrow(); }

namespace
{
volatile int* g_pNull = nullptr;

TEST(PCCrash, NullWriteIsReported)
{
    kootest::TempDir dir;
    // An earlier report must be replaced, not appended to; the last check looks for this text.
    kootest::WriteFile(dir / "Crash.log", "old report");
    kootest::ChildResult r = kootest::RunInChild([&] {
        // 99 is told apart from the handler's codes, so a failed setup is not taken for a reported
        // crash.
        if (chdir(dir.Path().c_str()) != 0) _exit(99);
        PCCrash_Install("Kaelor of Ostrel", "Crash.log");
        CrashTestOuter(g_pNull);
    });
    EXPECT_EQ(r.exitCode, 5);  // low byte of the access-violation code
    std::string log = kootest::ReadFile(dir / "Crash.log");
    struct stat exe{};
    ASSERT_EQ(0, ::stat("/proc/self/exe", &exe));
    char when[64];
    // ctime_r ends its text with a newline, so the closing asterisks are expected on the next
    // line.
    const std::string exeTime = std::string("**  Executable Time:  ") + ctime_r(&exe.st_mtime, when) + "**\r\n";
    const char* expected[] = {
        "**  Crash Report for: Kaelor of Ostrel \r\n",
        exeTime.c_str(),
        "\r\n-- DESCRIPTION --\r\n",
        "Access Violation: Attempt to write data at 0x0000000000000000\r\n",
        "Signal: 11",
        "Error occured in thread: 0x",
        "\r\n-- EXCEPTION --\r\n",
        "Integer Registers:    RDI=0000000000000000",
        "Control Registers:    RBP=",
        "\r\n-- MEMORY STATUS --\r\n",
        "Total Virtual = ",
        "\r\n-- MODULES LIST --\r\n",
        "Module: ",
        "libc.so",
        "\r\n-- STACK WALK --\r\n",
        "Function : CrashTestWriteNull(int volatile*)\r\nAddress: ",
        "Function : CrashTestMiddle(int volatile*)\r\nAddress: ",
        "Function : CrashTestOuter(int volatile*)\r\n",
    };
    for (const char* e : expected) EXPECT_NE(log.find(e), std::string::npos) << "missing: " << e << "\n" << log;
    EXPECT_EQ(log.find("old report"), std::string::npos);
}

TEST(PCCrash, ASignalSentByAProcessNamesTheSenderAndNoDataAddress)
{
    kootest::TempDir dir;
    kootest::ChildResult r = kootest::RunInChild([&] {
        if (chdir(dir.Path().c_str()) != 0) _exit(99);
        PCCrash_Install("Kaelor of Ostrel", "Crash.log");
        // The parent does not know the child's process id, so the child writes it down before it
        // dies.
        kootest::WriteFile(dir / "sender", std::to_string(getpid()));
        // A signal sent by kill carries the sender's id and no fault address, so the report must
        // not claim a memory access.
        kill(getpid(), SIGSEGV);
        // Reached only if the signal did not end the process.
        _exit(98);
    });
    EXPECT_EQ(r.exitCode, 5);
    std::string log = kootest::ReadFile(dir / "Crash.log");
    EXPECT_NE(log.find("Signal sent by process " + kootest::ReadFile(dir / "sender") + "\r\n"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("Access Violation"), std::string::npos) << log;
    EXPECT_EQ(log.find("data at 0x"), std::string::npos) << log;
    EXPECT_NE(log.find("Signal: 11"), std::string::npos) << log;
}

TEST(PCCrash, UncaughtExceptionIsReportedWithItsCode)
{
    kootest::TempDir dir;
    kootest::ChildResult r = kootest::RunInChild([&] {
        if (chdir(dir.Path().c_str()) != 0) _exit(99);
        PCCrash_Install("Kaelor of Ostrel", "Crash.log");
        // Leaving a noexcept function reaches the terminate handler, past
        // whatever the child runner would catch.
        CrashTestNoexcept();
    });
    // An exit status keeps only the low byte of the code: 0xE06D7363 becomes 0x63.
    EXPECT_EQ(r.exitCode, 0x63);
    EXPECT_NE(kootest::ReadFile(dir / "Crash.log").find("Exception error 0xE06D7363\r\n"), std::string::npos);
}

TEST(PCCrash, GroupedNumbers)
{
    // Covers both sides of the first comma, values beyond 32 bits and the longest 64-bit number,
    // which has 20 digits and six commas.
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}, {2147483648u, "2,147,483,648"},
        {17179869184ull, "17,179,869,184"}, {UINT64_MAX, "18,446,744,073,709,551,615"}};
    for (auto [value, text] : cases) EXPECT_STREQ(PCCrash_Grouped(value).sz_Text, text) << value;
}
}  // namespace
