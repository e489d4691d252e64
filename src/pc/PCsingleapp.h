#pragma once
// The named objects the shell shares with other processes: a single-instance
// mutex, and the watchdog's event pair (a heartbeat set every second, and its
// "_PAUSE" twin set while start-up and shutdown run, when missing heartbeats
// mean nothing).

#include <cstdint>

#include "platform/os/OSnamed.h"

class SingleAppMutex
{
public:
    /// Creates and takes the named mutex; Existed() tells whether another
    /// holder had it first. A mutex that cannot be created counts as new.
    explicit SingleAppMutex(const char* name);
    virtual ~SingleAppMutex();
    SingleAppMutex(const SingleAppMutex&) = delete;
    SingleAppMutex& operator=(const SingleAppMutex&) = delete;

    bool Existed() const { return m_bExisted; }

private:
    OS_tdst_NamedMutex m_Mutex;
    bool m_bExisted = false;
};

class WatchdogEvents
{
public:
    /// Opens (creating when needed) "<name>" initially set and "<name>_PAUSE"
    /// initially reset, both manual-reset. The name is cut to 57 characters.
    explicit WatchdogEvents(const char* name);
    virtual ~WatchdogEvents();
    WatchdogEvents(const WatchdogEvents&) = delete;
    WatchdogEvents& operator=(const WatchdogEvents&) = delete;

    void SetHeartbeat();
    void SetPause();
    void ResetPause();
    /// Waits at most 5 ms for the pause event; true when it is set.
    bool IsPauseSet();

private:
    OS_tdst_NamedEvent m_Heartbeat;
    OS_tdst_NamedEvent m_Pause;
};
