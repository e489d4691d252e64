#pragma once
// Shared by the allocators of this folder only: poisoning of free memory for
// AddressSanitizer, and the raw word accessors through which the allocators
// read and write their records inside free (poisoned) memory.

#include <cstdint>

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
};

}  // namespace ixo::mem
