#pragma once
// Singletons of the base library. Each is created on its first GetInstance
// under one process-wide re-entrant lock (so a constructor may ask for other
// singletons), lives in static storage, and is destroyed at exit in reverse
// order of creation. Asking for one after its destruction shows the
// "FATAL SINGLETON ERROR" box and answers null.

#include "platform/os/OSthread.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace ixo
{

class InstanceManager
{
public:
    static constexpr const char* kClassName = "InstanceManager";
    /// The global singleton lock, created on the first call; null once it has
    /// been destroyed at exit.
    static OS_CriticalSection* GetLock();
};

/// Shows the box for a singleton asked for after its destruction.
void ReportNullSingleton(const char* className);

/// Holder of the one instance of T. T names itself in T::kClassName and has a
/// default constructor.
template <class T>
class Singleton
{
public:
    static T* GetInstance()
    {
        if (T* ready = s_pInstance.load(std::memory_order_acquire)) return ready;
        OS_CriticalSection* lock = InstanceManager::GetLock();
        if (lock) lock->Enter();
        if (!s_bConstructed)
        {
            s_bConstructed = true;
            try
            {
                s_pInstance.store(new (s_Storage) T(), std::memory_order_release);
            }
            catch (...)
            {
                s_bConstructed = false;
                if (lock) lock->Leave();
                throw;
            }
            std::atexit(&Destroy);
        }
        T* instance = s_pInstance.load(std::memory_order_acquire);
        if (!instance) ReportNullSingleton(T::kClassName);
        if (lock) lock->Leave();
        return instance;
    }

    /// True once the instance has been constructed (even if since destroyed).
    static bool IsCreated() { return s_bConstructed; }

private:
    static void Destroy()
    {
        OS_CriticalSection* lock = InstanceManager::GetLock();
        if (lock) lock->Enter();
        T* instance = s_pInstance.exchange(nullptr);
        if (instance) instance->~T();
        if (lock) lock->Leave();
    }

    alignas(T) static inline unsigned char s_Storage[sizeof(T)];
    static inline bool s_bConstructed = false;
    static inline std::atomic<T*> s_pInstance{nullptr};
};

}  // namespace ixo
