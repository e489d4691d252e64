#include "sdk/ARRays/ARRmem.h"

#include <cstdlib>

#include "base/core/Exception.h"

void* ARR_p_AllocZero(size_t size)
{
    void* p = std::calloc(1, size ? size : 1);
    if (!p) throw ixo::MemoryException();
    return p;
}

void ARR_FreeMem(void* p) { std::free(p); }
