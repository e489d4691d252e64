/*
 * Serves sound memory from the engine's default allocator and turns an exhausted heap into a null
 * return with a displayed error. The aligned calls sit on top of the plain ones: they ask for a
 * larger block, step forward to an aligned address and note the size and the real block just in
 * front of it. A block must go back through the free of its own family, because only the aligned
 * one looks up that note.
 */
#include "sound/SNDmemory.h"

#include "base/core/Exception.h"
#include "base/memory/Allocator.h"
#include "sound/SNDerror.h"

#include <cstring>

namespace
{
constexpr uint32_t kWord = sizeof(uintptr_t);

ixo::Allocator* Heap()
{
    return MEM_GetAllocatorInstance(MEM_ALLOCATOR_DEFAULT);
}

uintptr_t* Words(void* aligned)
{
    return static_cast<uintptr_t*>(aligned) - 2;
}
}  // namespace

bool SND_fn_bInitMallocSnd()
{
    return true;
}
void SND_fn_vDesInitMallocSnd() {}

void* SND_fn_pvMallocSnd_Real(uint32_t size, uint32_t)
{
    // An exhausted heap is the sound's failure, not the game's: the caller
    // gets null and goes on without the block.
    ixo::Allocator* heap = Heap();
    void* block = nullptr;
    try
    {
        block = heap ? heap->MallocOrThrow(size) : nullptr;
    }
    catch (const ixo::MemoryException&)
    {
        block = nullptr;
    }
    if (!block) SND_fn_vDisplayError(10, "SND_fn_pvMallocSnd: Alloc Failed");
    return block;
}

void* SND_fn_pvReAllocSnd(void* block, uint32_t size)
{
    ixo::Allocator* heap = Heap();
    void* out = nullptr;
    try
    {
        out = heap ? heap->ReallocOrThrow(block, size) : nullptr;  // the old block stays on failure
    }
    catch (const ixo::MemoryException&)
    {
        out = nullptr;
    }
    if (!out) SND_fn_vDisplayError(10, "SND_fn_pvReAllocSnd: ReAlloc Failed");
    return out;
}

void SND_fn_vFreeSnd(void* block)
{
    MEM_Free(block);
}

void* SND_fn_pvMallocSndAligned(uint32_t size, uint32_t alignment)
{
    if (size == 0) return nullptr;
    if (alignment == 0 || (alignment & (alignment - 1)) != 0 || alignment > 0x10000u)
    {
        SND_fn_vDisplayError(10, "SND_fn_pvMallocSnd: Alloc Failed");
        return nullptr;
    }
    // Raised to at least one word so that the two words in front of the data are aligned
    // themselves.
    const uint32_t align = alignment < kWord ? kWord : alignment;
    // Covers the two words and the worst rounding. With 8-byte words, size 100 and alignment 16
    // ask for 100 + 16 + 16 = 132 bytes; a block at 0x1008 puts first at 0x1018 and aligned at
    // 0x1020, so the data ends at 0x1084, before the block's end at 0x108C. The 64-bit sum cannot
    // wrap before the limit is checked.
    const uint64_t total = uint64_t(size) + align + 2 * kWord;
    if (total > UINT32_MAX) return nullptr;
    void* block = SND_fn_pvMallocSnd_Real(uint32_t(total), 0);
    if (!block) return nullptr;
    const uintptr_t first = reinterpret_cast<uintptr_t>(block) + 2 * kWord;
    void* aligned = reinterpret_cast<void*>((first + align - 1) & ~uintptr_t(align - 1));
    Words(aligned)[0] = size;
    Words(aligned)[1] = reinterpret_cast<uintptr_t>(block);
    return aligned;
}

void SND_fn_vFreeSndAligned(void* block, uint32_t)
{
    if (block) SND_fn_vFreeSnd(reinterpret_cast<void*>(Words(block)[1]));
}

void* SND_fn_pvReAllocSndAligned(void* block, uint32_t size, uint32_t alignment)
{
    if (size == 0)
    {
        SND_fn_vFreeSndAligned(block, 0);
        return nullptr;
    }
    void* out = SND_fn_pvMallocSndAligned(size, alignment);
    if (!out) return nullptr;
    if (block)
    {
        // The stored size bounds the copy: growing from 40 to 100 bytes copies 40, shrinking to 24
        // copies 24.
        const uintptr_t old = Words(block)[0];
        std::memcpy(out, block, old < size ? old : size);
        SND_fn_vFreeSndAligned(block, 0);
    }
    return out;
}

uint32_t SND_fn_vMemCopySnd(void* destination, const void* source, uint32_t count)
{
    std::memmove(destination, source, count);
    return count;
}

void SND_fn_vMemMoveSnd(void* destination, const void* source, uint32_t count)
{
    std::memmove(destination, source, count);
}

void SND_fn_vMemsetSnd(void* buffer, uint8_t value, uint32_t count)
{
    std::memset(buffer, value, count);
}
