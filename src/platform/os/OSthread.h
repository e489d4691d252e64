#pragma once
// Threads, priorities and the in-process synchronisation objects.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

enum : int
{
    OS_THREAD_PRIORITY_IDLE = -15,
    OS_THREAD_PRIORITY_LOWEST = -2,
    OS_THREAD_PRIORITY_BELOW_NORMAL = -1,
    OS_THREAD_PRIORITY_NORMAL = 0,
    OS_THREAD_PRIORITY_ABOVE_NORMAL = 1,
    OS_THREAD_PRIORITY_HIGHEST = 2,
    OS_THREAD_PRIORITY_TIME_CRITICAL = 15,
};

enum : uint32_t
{
    OS_PRIORITY_CLASS_IDLE = 0x40,
    OS_PRIORITY_CLASS_NORMAL = 0x20,
    OS_PRIORITY_CLASS_HIGH = 0x80,
    OS_PRIORITY_CLASS_REALTIME = 0x100,
};

enum : uint32_t
{
    OS_INFINITE = 0xFFFFFFFFu,
};

/// Priorities are remembered per thread and per process and applied to the
/// host scheduler where it allows (raising usually needs privileges; a
/// refusal is not an error).
int OS_GetThreadPriority();
void OS_SetThreadPriority(int priority);
uint32_t OS_GetPriorityClass();
void OS_SetPriorityClass(uint32_t priorityClass);

void OS_Sleep(uint32_t milliseconds);

/// Test switch, process-wide: the next OS_StartThread fails as the system's
/// refusal of a new thread does. Taken by that one call.
void OS_FailNextThreadStart();
/// True once after OS_FailNextThreadStart (the switch is cleared).
bool OS_TakeThreadStartFailure();

/// A new thread running fn(args...). Throws std::system_error (resource
/// unavailable) when the system refuses a thread, as std::thread does.
template <class Fn, class... Args>
std::thread OS_StartThread(Fn&& fn, Args&&... args)
{
    if (OS_TakeThreadStartFailure())
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "thread start");
    return std::thread(std::forward<Fn>(fn), std::forward<Args>(args)...);
}
uint32_t OS_GetCurrentThreadId();

/// Re-entrant critical section.
class OS_CriticalSection
{
public:
    void Enter() { m_Mutex.lock(); }
    void Leave() { m_Mutex.unlock(); }
    bool TryEnter() { return m_Mutex.try_lock(); }

private:
    std::recursive_mutex m_Mutex;
};

/// Scoped Enter/Leave.
class OS_Lock
{
public:
    explicit OS_Lock(OS_CriticalSection& section) : m_Section(section) { m_Section.Enter(); }
    ~OS_Lock() { m_Section.Leave(); }
    OS_Lock(const OS_Lock&) = delete;
    OS_Lock& operator=(const OS_Lock&) = delete;

private:
    OS_CriticalSection& m_Section;
};

/// Counting semaphore with a maximum count.
class OS_Semaphore
{
public:
    OS_Semaphore(uint32_t initial, uint32_t maximum) : m_Count(initial), m_Maximum(maximum) {}
    /// Adds count; false (and no change) when that would pass the maximum.
    bool Release(uint32_t count = 1);
    /// Takes one unit; false on timeout.
    bool Wait(uint32_t milliseconds = OS_INFINITE);

private:
    std::mutex m_Mutex;
    std::condition_variable m_Signal;
    uint32_t m_Count;
    uint32_t m_Maximum;
};

/// Manual- or auto-reset event.
class OS_Event
{
public:
    OS_Event(bool manualReset, bool initialState) : m_ManualReset(manualReset), m_State(initialState) {}
    void Set();
    void Reset();
    bool IsSet();
    /// Waits for the set state (an auto-reset event clears it); false on timeout.
    bool Wait(uint32_t milliseconds = OS_INFINITE);

private:
    std::mutex m_Mutex;
    std::condition_variable m_Signal;
    bool m_ManualReset;
    bool m_State;
};
