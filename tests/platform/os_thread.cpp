// The thread-start failure switch: one start fails as the system's refusal
// does, without running its function; the starts after it run.

#include "platform/os/OSthread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <system_error>
#include <thread>

TEST(OSThreadStart, TheSwitchFailsExactlyTheNextStartAsARefusedThread)
{
    std::atomic<int> runs{0};
    auto body = [&runs](int add) { runs.fetch_add(add); };

    OS_FailNextThreadStart();
    try
    {
        std::thread t = OS_StartThread(body, 1);
        t.join();
        ADD_FAILURE() << "the start after the switch ran";
    }
    catch (const std::system_error& e)
    {
        EXPECT_EQ(std::errc::resource_unavailable_try_again, e.code()) << e.what();
        EXPECT_EQ(EAGAIN, e.code().value());
    }
    EXPECT_FALSE(OS_TakeThreadStartFailure()) << "the failed start took the switch";
    EXPECT_EQ(0, runs.load()) << "the refused function never ran";

    for (int i = 0; i < 2; ++i)
    {
        std::thread t = OS_StartThread(body, 2);
        t.join();
    }
    EXPECT_EQ(4, runs.load()) << "later starts run their function with its argument";
}
