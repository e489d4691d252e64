// The fault handler's queries (names, modules, formatting, calendar) and a
// fault taken while the heap's or the loader's lock is held, by the faulting
// thread or by another one that never lets go.

#include "platform/crash/CRASHhandler.h"
#include "support/TestSupport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <link.h>
#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <string>
#include <thread>
#include <vector>

// Exported (not static) so that the handler can name them.
__attribute__((noinline)) int CrashHandlerTestNamed(int value, const char* text)
{
    asm volatile("");
    return value + (text ? 1 : 0);
}
// Left uninstrumented so that the store itself raises the fault on a null pointer, with no
// sanitizer check stepping in first. Not inlined, it keeps a frame of its own, whose name the
// report must contain.
__attribute__((noinline, no_sanitize("undefined", "address"))) void CrashHandlerTestWrite(volatile int* p)
{
    *p = 7;
}

namespace
{
volatile int* g_pNull = nullptr;

TEST(CRASHhandler, FunctionNames)
{
    char* heap = static_cast<char*>(std::malloc(16));
    const struct
    {
        const void* address;
        bool returnAddress;
        // Capacity handed to the query, which may be less than the real buffer. With 8, seven
        // characters and the terminator fit: "CrashHa".
        size_t size;
        const char* expected;
    } cases[] = {
        {reinterpret_cast<const void*>(&CrashHandlerTestNamed), false, 256, "CrashHandlerTestNamed(int, char const*)"},
        // A return address just past the function's first byte still names it.
        {reinterpret_cast<const char*>(&CrashHandlerTestNamed) + 1, true, 256,
         "CrashHandlerTestNamed(int, char const*)"},
        {reinterpret_cast<const void*>(&CrashHandlerTestNamed), false, 8, "CrashHa"},
        {reinterpret_cast<const void*>(&std::terminate), false, 256, "std::terminate()"},
        {reinterpret_cast<const void*>(&::abort), false, 256, "abort"},  // not a C++ name: as it stands
        {heap, false, 256, ""},
    };
    for (const auto& c : cases)
    {
        char name[256];
        // Filled with 'x' so that a missing terminator, or an empty name never written, shows up
        // in the comparison.
        std::memset(name, 'x', sizeof(name));
        CRASH_GetFunctionName(const_cast<void*>(c.address), c.returnAddress, name, c.size);
        EXPECT_STREQ(c.expected, name) << c.address << " size " << c.size;
    }
    std::free(heap);
}

TEST(CRASHhandler, ModulesCoverTheirCode)
{
    struct Module
    {
        std::string path;
        uint64_t base, size;
    };
    std::vector<Module> modules;
    CRASH_ForEachModule([](const char* path, uint64_t base, uint64_t size, void* context)
                        { static_cast<std::vector<Module>*>(context)->push_back({path, base, size}); },
                        &modules);
    ASSERT_FALSE(modules.empty());
    char exe[512] = "";
    ssize_t n = ::readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(exe, size_t(n)), modules[0].path) << "the executable comes first";
    // Finds the first module whose half-open range [base, base + size) holds the address, and
    // gives an empty path when none does.
    auto holder = [&](const void* address) -> std::string
    {
        uint64_t a = reinterpret_cast<uint64_t>(address);
        for (const Module& m : modules)
            if (a >= m.base && a < m.base + m.size) return m.path;
        return "";
    };
    EXPECT_EQ(modules[0].path, holder(reinterpret_cast<const void*>(&CrashHandlerTestNamed)));
    EXPECT_NE(std::string::npos, holder(reinterpret_cast<const void*>(&::abort)).find("libc.so"));
    EXPECT_NE(std::string::npos, holder(reinterpret_cast<const void*>(&std::terminate)).find("libstdc++.so"));
}

// The C library's formatting, to compare the handler's with.
int Reference(char* out, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(out, size, format, args);
    va_end(args);
    return n;
}

// The formats are the cases' own strings, some without arguments.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
template <typename... Args>
void ExpectAsSnprintf(size_t size, const char* format, Args... args)
{
    char expected[256], actual[256];
    std::memset(actual, 'x', sizeof(actual));
    int n = Reference(expected, size, format, args...);
    size_t length = CRASH_Format(actual, size, format, args...);
    EXPECT_STREQ(expected, actual) << "format \"" << format << "\" size " << size;
    // CRASH_Format must return the number of characters it stored, not the length needed. "cut and
    // more" needs 12, but with size 6 the result is min(12, 5) = 5. A size of 0 would wrap size -
    // 1, so the cases start at 1.
    EXPECT_EQ(std::min<size_t>(size_t(n), size - 1), length) << format;
}
#pragma GCC diagnostic pop

TEST(CRASHhandler, FormatsAsSnprintf)
{
    ExpectAsSnprintf(256, "plain text, 100%% sure");
    ExpectAsSnprintf(256, "%d|%5d|%-5d|%05d|%d", 42, -42, 42, -42, INT32_MIN);
    ExpectAsSnprintf(256, "%u|%08X|%x|%X", 4294967295u, 0xC0000005u, 0xbeefu, 0u);
    ExpectAsSnprintf(256, "0x%016llX|%llu|%lld|%ld", 0x00007F0CC9B8F000ull, 18446744073709551615ull,
                     static_cast<long long>(INT64_MIN), -7L);
    ExpectAsSnprintf(256, "[%15s][%-48s][%10s][%s]", "1,234", "/lib/x86_64-linux-gnu/libc.so.6", "", "tail");
    ExpectAsSnprintf(256, "%02d/%02d/%d %02d:%02d:%02d|%3d|%c", 1, 9, 2026, 0, 5, 59, 7, 'Z');
    ExpectAsSnprintf(6, "%s and more", "cut");
    ExpectAsSnprintf(4, "%08X", 0xABCDu);
    ExpectAsSnprintf(1, "%d", 1);
}

TEST(CRASHhandler, SplitTimeMatchesTheCalendar)
{
    // Around the epoch, leap days of 1900, 2000 and 2100, and far both ways.
    std::vector<int64_t> seconds = {0, -1, 86399, 86400, -2208988800, 951782399, 951868800, 4107542400, 4107628800,
                                    -62135596800, 253402300799};
    // The step is 90 days and 1777 seconds, so time of day, weekday and date all shift from one
    // sample to the next, from 1843 to 2223.
    for (int64_t s = -4000000000; s < 8000000000; s += 7777777) seconds.push_back(s);
    for (int64_t s : seconds)
    {
        time_t t = time_t(s);
        struct tm expected;
        ASSERT_NE(nullptr, gmtime_r(&t, &expected)) << s;
        CRASH_tdst_Time actual;
        CRASH_SplitTime(s, &actual);
        // struct tm counts years from 1900 and months from 0, while CRASH_tdst_Time holds the full
        // year and months from 1. For -1 both must say 31 December 1969, 23:59:59.
        EXPECT_EQ(expected.tm_year + 1900, actual.i_Year) << s;
        EXPECT_EQ(expected.tm_mon + 1, actual.i_Month) << s;
        EXPECT_EQ(expected.tm_mday, actual.i_Day) << s;
        EXPECT_EQ(expected.tm_hour, actual.i_Hour) << s;
        EXPECT_EQ(expected.tm_min, actual.i_Minute) << s;
        EXPECT_EQ(expected.tm_sec, actual.i_Second) << s;
        EXPECT_EQ(expected.tm_wday, actual.i_WeekDay) << s;
    }
}

// A fault with a lock held: the reporter names the faulting function and
// lists the modules, and the process ends with the fault's status.

int s_ReportFd = -1;
// Set by the helper thread once it is inside the callback and so holds the lock; the test thread
// must not fault before that.
std::atomic<bool> s_Parked{false};

// Formats into a stack buffer and writes straight to the descriptor: stdio could allocate, and the
// heap's lock may be held for good.
void ReportLine(const char* format, const char* text)
{
    char line[600];
    size_t n = CRASH_Format(line, sizeof(line), format, text);
    ssize_t written = ::write(s_ReportFd, line, n);
    (void)written;
}

void TestReporter(const CRASH_tdst_Fault& fault)
{
    char name[512];
    // Passed false because the first frame is the faulting instruction itself, not a place a call
    // returns to.
    CRASH_GetFunctionName(fault.ap_Frames[0], false, name, sizeof(name));
    ReportLine("function: %s\n", name);
    CRASH_ForEachModule([](const char* path, uint64_t, uint64_t, void*) { ReportLine("module: %s\n", path); },
                        nullptr);
    // Written last, so its presence in the file shows that the module walk before it came to its
    // end.
    ReportLine("%s\n", "end");
}

[[noreturn]] void Park()
{
    // The flag goes up first, then the thread sleeps for ever. pause returns after a handled
    // signal, hence the loop; leaving it would release the lock its caller holds.
    s_Parked = true;
    for (;;) ::pause();
}

// Stands in for the program's standard error: malloc_stats prints to it with
// the heap's lock held.
FILE* HeapStatsStream(ssize_t (*write)(void*, const char*, size_t))
{
    cookie_io_functions_t functions{};
    functions.write = write;
    // Made unbuffered below, so that each print reaches the callback at once, while malloc_stats
    // still holds the lock; buffered text could arrive after it is released.
    FILE* stream = ::fopencookie(nullptr, "w", functions);
    ::setvbuf(stream, nullptr, _IONBF, 0);
    return stream;
}

// Empties this thread's cache of small blocks, so that its next allocation
// needs the heap's lock.
void DrainThreadCache()
{
    // The blocks are never freed, as that would put them back in the cache. Sizes run from 8 to
    // 1096 bytes, 16 blocks each.
    for (size_t size = 8; size <= 1100; size += 8)
        for (int i = 0; i < 16; ++i)
        {
            void* volatile block = std::malloc(size);
            (void)block;
        }
}

void FaultInsideHeapStats()
{
    DrainThreadCache();
    // malloc_stats prints through stderr, so the callback runs, and faults, on the thread that
    // owns the heap's lock.
    stderr = HeapStatsStream([](void*, const char*, size_t size) -> ssize_t
                             {
                                 CrashHandlerTestWrite(g_pNull);
                                 return ssize_t(size);
                             });
    ::malloc_stats();
}

void FaultWhileAThreadHoldsTheHeap()
{
    // Drained first, so that an allocation of a small block on this thread during the fault would
    // have to wait for the lock that the other thread never releases.
    DrainThreadCache();
    stderr = HeapStatsStream([](void*, const char*, size_t) -> ssize_t { Park(); });
    // Detached because the thread never ends: it could not be joined, and destroying a joinable
    // std::thread ends the program.
    std::thread([] { ::malloc_stats(); }).detach();
    while (!s_Parked) std::this_thread::yield();
    CrashHandlerTestWrite(g_pNull);
}

void FaultWhileAThreadWalksTheModules()
{
    // dl_iterate_phdr calls back with the loader's lock held; parking there blocks a later walk
    // through the same call by another thread.
    std::thread([] { ::dl_iterate_phdr([](dl_phdr_info*, size_t, void*) -> int { Park(); }, nullptr); }).detach();
    while (!s_Parked) std::this_thread::yield();
    CrashHandlerTestWrite(g_pNull);
}

TEST(CRASHhandler, AFaultWithALockHeldIsReported)
{
    const struct
    {
        const char* name;
        void (*fault)();
        bool heap;  // holds the C library's heap lock
    } cases[] = {
        {"the faulting thread holds the heap's lock", &FaultInsideHeapStats, true},
        {"another thread holds the heap's lock", &FaultWhileAThreadHoldsTheHeap, true},
        {"another thread walks the loaded modules", &FaultWhileAThreadWalksTheModules, false},
    };
    for (const auto& c : cases)
    {
#if defined(KOO_ASAN)
        if (c.heap) continue;  // the sanitizer's heap has other locks
#endif
        kootest::TempDir dir;
        const std::string path = dir / "report";
        // Runs in a child because the fault ends the process and stderr is replaced; the parent
        // judges by the exit code and the report file.
        kootest::ChildResult r = kootest::RunInChild(
            [&]
            {
                s_ReportFd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                CRASH_Install(&TestReporter);
                // Ends a child whose report waits for ever (77).
                std::thread(
                    []
                    {
                        std::this_thread::sleep_for(std::chrono::seconds(30));
                        ::_exit(77);
                    })
                    .detach();
                c.fault();
                ::_exit(98);
            });
        // 77 means the watchdog ended the child, 98 that the fault function returned without a
        // fault. Either fails against the expected 5.
        EXPECT_EQ(5, r.exitCode) << c.name << (r.exitCode == 77 ? ": the report hung" : "") << "\n" << r.output;
        const std::string report = kootest::ReadFile(path);
        EXPECT_NE(std::string::npos, report.find("function: CrashHandlerTestWrite(int volatile*)\n"))
            << c.name << "\n" << report;
        EXPECT_NE(std::string::npos, report.find("libc.so")) << c.name << "\n" << report;
        EXPECT_NE(std::string::npos, report.find("end\n")) << c.name << "\n" << report;
    }
}
}  // namespace
