/*
 * Allocates through the default allocator, refusing sizes its 32-bit count cannot hold and asking
 * one byte for zero.
 */
#include "base/files/FileMemory.h"

#include "base/core/Exception.h"
#include "base/memory/Allocator.h"

namespace ixo
{

void* FILE_Alloc(size_t size)
{
    if (size > 0xFFFFFFFFu) throw MemoryException();
    return MEM_GetDefaultAllocator()->MallocOrThrow(static_cast<uint32_t>(size ? size : 1));
}

void FILE_Free(void* memory)
{
    MEM_Free(memory);
}

}  // namespace ixo
