/*
 * Creates, once and in static storage, the lock that guards the creation and destruction of
 * singletons, and builds the message for a singleton asked for too late.
 */
#include "base/core/Singleton.h"

#include "platform/os/OSmessagebox.h"

#include <cstdio>
#include <mutex>

namespace ixo
{
namespace
{
alignas(OS_CriticalSection) unsigned char s_LockStorage[sizeof(OS_CriticalSection)];
std::atomic<OS_CriticalSection*> s_pLock{nullptr};
std::once_flag s_LockOnce;

void DestroyLock()
{
    OS_CriticalSection* lock = s_pLock.exchange(nullptr);
    if (lock) lock->~OS_CriticalSection();
}
}  // namespace

OS_CriticalSection* InstanceManager::GetLock()
{
    std::call_once(s_LockOnce, [] {
        s_pLock.store(new (s_LockStorage) OS_CriticalSection());
        // Registered before a singleton created under this lock registers its own Destroy; exit
        // handlers run in reverse order, so the lock outlives those singletons, and GetLock
        // answers null afterwards.
        std::atexit(&DestroyLock);
    });
    return s_pLock.load();
}

void ReportNullSingleton(const char* className)
{
    char text[512];
    std::snprintf(text, sizeof(text),
                  "The program is trying to get the singleton instance for class %s but the instance is NULL. "
                  "Probably that you are trying to access it after it has been deinitialized!!!\n"
                  "The program will crash shortly!",
                  className);
    OS_MessageBox(OS_MB_OK, "FATAL SINGLETON ERROR", text);
}

}  // namespace ixo
