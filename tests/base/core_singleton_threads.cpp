/*
 * Checks that threads asking for a singleton at the same moment get one fully constructed
 * instance. A start flag releases them together, and a slow constructor keeps the race open.
 */
#include "base/core/Singleton.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{
std::atomic<int> s_Constructions{0};

struct Slow
{
    static constexpr const char* kClassName = "Slow";
    Slow()
    {
        s_Constructions.fetch_add(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // widen the race window
        // Set after the sleep, so a thread handed the object too early would read 0.
        value = 42;
    }
    int value = 0;
};
}  // namespace

TEST(SingletonThreads, EightThreadsRacingConstructOnce)
{
    std::atomic<bool> go{false};
    // Sized beforehand; each thread writes only its own element, so no lock is needed.
    std::vector<Slow*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            while (!go.load()) std::this_thread::yield();
            seen[i] = ixo::Singleton<Slow>::GetInstance();
        });
    go.store(true);
    // Joining makes every thread's write visible before the checks below.
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(s_Constructions.load(), 1);
    for (Slow* p : seen)
    {
        ASSERT_EQ(p, seen[0]);
        EXPECT_EQ(p->value, 42);
    }
}

