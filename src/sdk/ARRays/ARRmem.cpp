/*
 * Puts zero-filled allocation over the default allocator, asking for one byte at size 0 and
 * refusing sizes that 32 bits cannot hold.
 */
#include "sdk/ARRays/ARRmem.h"

#include "base/core/Exception.h"
#include "base/memory/Allocator.h"

#include <cstring>

void* ARR_p_AllocZero(size_t size)
{
    if (size > 0xFFFFFFFFu) throw ixo::MemoryException();
    uint32_t bytes = static_cast<uint32_t>(size ? size : 1);
    void* p = MEM_GetDefaultAllocator()->MallocOrThrow(bytes);
    std::memset(p, 0, bytes);
    return p;
}

void ARR_FreeMem(void* p)
{
    MEM_Free(p);
}
