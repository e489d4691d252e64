#include "base/files/FileMemory.h"

#include "base/core/Exception.h"

#include <cstdlib>

namespace ixo
{

void* FILE_Alloc(size_t size)
{
    void* memory = std::malloc(size ? size : 1);
    if (!memory) throw MemoryException();
    return memory;
}

void FILE_Free(void* memory)
{
    std::free(memory);
}

}  // namespace ixo
