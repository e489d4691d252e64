/*
 * Hands out, resizes and frees zero-filled blocks, so a new record starts with null pointers and
 * zero counts.
 */
#include "engine/OBJects/OBJmemory.h"

#include <cstring>

#include "base/memory/Allocator.h"

void* OBJ_p_Alloc(uint32_t size)
{
    void* block = MEM_GetDefaultAllocator()->MallocOrThrow(size);
    std::memset(block, 0, size);
    return block;
}

void* OBJ_p_Resize(void* block, uint32_t oldSize, uint32_t newSize)
{
    if (!block) return OBJ_p_Alloc(newSize);
    void* moved = MEM_GetDefaultAllocator()->ReallocOrThrow(block, newSize);
    // Growing from 16 to 24 bytes clears bytes 16 to 23; shrinking clears nothing.
    if (newSize > oldSize) std::memset(static_cast<char*>(moved) + oldSize, 0, newSize - oldSize);
    return moved;
}

void OBJ_Free(void* block)
{
    MEM_Free(block);
}
