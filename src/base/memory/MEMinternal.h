#pragma once
// Shared by the allocators of this folder only: poisoning of free memory for
// AddressSanitizer, and the raw word accessors through which the allocators
// read and write their records inside free (poisoned) memory.

#include <atomic>
#include <cstdint>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifdef KOO_ASAN
#include <sanitizer/asan_interface.h>
#define MEM_POISON(address, size) ASAN_POISON_MEMORY_REGION((address), (size))
#define MEM_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION((address), (size))
#define MEM_NO_ASAN __attribute__((no_sanitize_address, noinline))
#else
#define MEM_POISON(address, size) ((void)(address), (void)(size))
#define MEM_UNPOISON(address, size) ((void)(address), (void)(size))
#define MEM_NO_ASAN
#endif

namespace ixo::mem
{

constexpr uint32_t kPageShift = 12;
constexpr uint32_t kPageSize = 1u << kPageShift;
constexpr uint32_t kStartMarker = 0xBAAAAAABu;
constexpr uint32_t kEndMarker = 0xEAAAAAAEu;
/// "No link" in offset- and index-based links.
constexpr uint32_t kNil = 0xFFFFFFFFu;

/// Word access to memory the allocator owns but the program must not touch
/// (free blocks are poisoned under AddressSanitizer).
typedef uint32_t __attribute__((may_alias)) AliasU32;
MEM_NO_ASAN inline uint32_t Load32(const void* address)
{
    return *static_cast<const AliasU32*>(address);
}
MEM_NO_ASAN inline void Store32(void* address, uint32_t value)
{
    *static_cast<AliasU32*>(address) = value;
}
MEM_NO_ASAN inline void* LoadPointer(const void* address)
{
    return *static_cast<void* const*>(address);
}
MEM_NO_ASAN inline void StorePointer(void* address, void* value)
{
    *static_cast<void**>(address) = value;
}
MEM_NO_ASAN inline uint8_t Load8(const void* address)
{
    return *static_cast<const uint8_t*>(address);
}
MEM_NO_ASAN inline void Store8(void* address, uint8_t value)
{
    *static_cast<uint8_t*>(address) = value;
}

/// A current counter with the largest value it has had.
struct PeakCounter
{
    uint32_t peak = 0;
    uint32_t current = 0;
    void Add(uint32_t amount)
    {
        current += amount;
        if (current > peak) peak = current;
    }
    void Sub(uint32_t amount) { current -= amount; }
    /// Adds a change kept elsewhere (a thread cache's), and the peak that
    /// change reached above the current value.
    void Fold(int64_t change, int64_t peakChange)
    {
        int64_t top = int64_t(current) + peakChange;
        if (top > int64_t(peak)) peak = uint32_t(top);
        current = uint32_t(int64_t(current) + change);
    }
};

/// The thread caches an allocator keeps, linked through their prev and next.
template <class Cache>
void LinkCache(Cache*& head, Cache& cache)
{
    cache.prev = nullptr;
    cache.next = head;
    if (head) head->prev = &cache;
    head = &cache;
}

template <class Cache>
void UnlinkCache(Cache*& head, Cache& cache)
{
    if (cache.prev)
        cache.prev->next = cache.next;
    else
        head = cache.next;
    if (cache.next) cache.next->prev = cache.prev;
    cache.prev = cache.next = nullptr;
}

/// The fatal report of freeing an address no allocator owns (or owns no more).
[[noreturn]] void ReportNotOwned(const void* address);

/// The allocators' lock: one compare-exchange to enter when free and one
/// exchange to leave; a thread that finds it held spins a while (the holders
/// keep it for a few hundred instructions), then sleeps on a futex until the
/// holder leaves (state 2 marks sleepers to wake). It never yields the
/// processor in a loop. Not re-entrant: a function holding it never calls
/// back into a public entry of the same allocator, and nothing that can end
/// the process runs while it is held.
class SpinLock
{
public:
    void Enter()
    {
        uint32_t expected = 0;
        if (m_ulState.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
            return;
        EnterContended();
    }
    void Leave()
    {
        if (m_ulState.exchange(0, std::memory_order_release) == 2) Wake();
    }

private:
    static constexpr uint32_t kSpins = 400;
    void EnterContended()
    {
        for (uint32_t spins = 0; spins < kSpins; ++spins)
        {
            uint32_t expected = 0;
            if (m_ulState.load(std::memory_order_relaxed) == 0 &&
                m_ulState.compare_exchange_weak(expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
                return;
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
        while (m_ulState.exchange(2, std::memory_order_acquire) != 0) Sleep();
    }
    void Sleep()
    {
        ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&m_ulState), FUTEX_WAIT_PRIVATE, 2u, nullptr, nullptr, 0);
    }
    void Wake()
    {
        ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&m_ulState), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
    }
    static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));
    std::atomic<uint32_t> m_ulState{0};
};

/// Scoped SpinLock.
class SpinGuard
{
public:
    explicit SpinGuard(SpinLock& lock) : m_Lock(lock) { m_Lock.Enter(); }
    ~SpinGuard() { m_Lock.Leave(); }
    SpinGuard(const SpinGuard&) = delete;
    SpinGuard& operator=(const SpinGuard&) = delete;

private:
    SpinLock& m_Lock;
};

}  // namespace ixo::mem
