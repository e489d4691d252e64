/*
 * Provides thread priorities and the waiting objects used inside one process. A priority or class
 * is stored first and then turned into a nice value for the calling thread. The semaphore and the
 * event change their state under a mutex and then wake all waiters, which test the state again
 * before going on.
 */
#include "platform/os/OSthread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>

namespace
{
thread_local int t_iThreadPriority = OS_THREAD_PRIORITY_NORMAL;
std::atomic<uint32_t> s_ulPriorityClass{OS_PRIORITY_CLASS_NORMAL};
std::atomic<bool> s_bFailNextThreadStart{false};

// Best effort: map the priority onto the thread's nice value.
void ApplyNice()
{
    // Nice values run against priorities: OS_THREAD_PRIORITY_HIGHEST (2) in the high class gives
    // -2 - 5 = -7.
    int nice = -t_iThreadPriority;
    if (s_ulPriorityClass.load() == OS_PRIORITY_CLASS_HIGH) nice -= 5;
    if (nice < -20) nice = -20;
    if (nice > 19) nice = 19;
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), nice);
}
}  // namespace

void OS_FailNextThreadStart()
{
    s_bFailNextThreadStart.store(true);
}

bool OS_TakeThreadStartFailure()
{
    // Reading and clearing in one step lets only one of several threads starting at once take the
    // failure.
    return s_bFailNextThreadStart.exchange(false);
}

int OS_GetThreadPriority()
{
    return t_iThreadPriority;
}

void OS_SetThreadPriority(int priority)
{
    t_iThreadPriority = priority;
    ApplyNice();
}

uint32_t OS_GetPriorityClass()
{
    return s_ulPriorityClass.load();
}

void OS_SetPriorityClass(uint32_t priorityClass)
{
    s_ulPriorityClass.store(priorityClass);
    // Only the calling thread is adjusted here; others pick up the class when they next set a
    // priority.
    ApplyNice();
}

void OS_Sleep(uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

uint32_t OS_GetCurrentThreadId()
{
    return static_cast<uint32_t>(::syscall(SYS_gettid));
}

bool OS_Semaphore::Release(uint32_t count)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Compared by subtraction so that a large count cannot overflow: with 3 of 5 in use as the
        // count, releasing 3 fails because only 2 fit.
        if (count > m_Maximum - m_Count) return false;
        m_Count += count;
    }
    m_Signal.notify_all();
    return true;
}

bool OS_Semaphore::Wait(uint32_t milliseconds)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    auto ready = [this] { return m_Count > 0; };
    if (milliseconds == OS_INFINITE)
        m_Signal.wait(lock, ready);
    else if (!m_Signal.wait_for(lock, std::chrono::milliseconds(milliseconds), ready))
        return false;
    // The lock is held again after the wait, so no other thread can take the same unit.
    --m_Count;
    return true;
}

void OS_Event::Set()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_State = true;
    }
    m_Signal.notify_all();
}

void OS_Event::Reset()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_State = false;
}

bool OS_Event::IsSet()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_State;
}

bool OS_Event::Wait(uint32_t milliseconds)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    auto ready = [this] { return m_State; };
    if (milliseconds == OS_INFINITE)
        m_Signal.wait(lock, ready);
    else if (!m_Signal.wait_for(lock, std::chrono::milliseconds(milliseconds), ready))
        return false;
    // Cleared under the same lock, so one Set lets a single waiter through.
    if (!m_ManualReset) m_State = false;
    return true;
}
