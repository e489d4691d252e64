// Single-instance mutex and watchdog events over the platform's named objects.

#include "pc/PCsingleapp.h"

#include <cstdio>

#include "platform/os/OSerror.h"
#include "sdk/ERRors/ERRlog.h"

// Ties named operating-system objects to C++ lifetimes: constructors create or open them,
// destructors close them. The mutex remembers whether its name was already taken; the watchdog
// pair carries a heartbeat and a pause state to other processes.
SingleAppMutex::SingleAppMutex(const char* name)
{
    const uint32_t error = OS_NamedMutexCreate(name, &m_Mutex);
    if (error == OS_ERROR_ALREADY_EXISTS)
        m_bExisted = true;
    else if (error != OS_ERROR_SUCCESS)
        ERR_LogPrintf("SingleApp Mutex Creation Failed : 0x%08X", error);
}

SingleAppMutex::~SingleAppMutex()
{
    OS_NamedMutexClose(&m_Mutex);
}

WatchdogEvents::WatchdogEvents(const char* name)
{
    char pauseName[64];
    // 57 characters of the name, 6 of "_PAUSE" and the terminator fill the 64 bytes exactly, so a
    // long name cannot push out the suffix.
    std::snprintf(pauseName, sizeof pauseName, "%.57s_PAUSE", name);
    OS_NamedEventCreate(name, true, true, &m_Heartbeat, nullptr);
    OS_NamedEventCreate(pauseName, true, false, &m_Pause, nullptr);
}

WatchdogEvents::~WatchdogEvents()
{
    OS_NamedEventClose(&m_Heartbeat);
    OS_NamedEventClose(&m_Pause);
}

void WatchdogEvents::SetHeartbeat()
{
    OS_NamedEventSet(&m_Heartbeat);
}

void WatchdogEvents::SetPause()
{
    OS_NamedEventSet(&m_Pause);
}

void WatchdogEvents::ResetPause()
{
    OS_NamedEventReset(&m_Pause);
}

bool WatchdogEvents::IsPauseSet()
{
    return OS_NamedEventWait(&m_Pause, 5);
}
