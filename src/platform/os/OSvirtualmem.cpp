/*
 * Builds reserve, commit and decommit from mmap and mprotect; commit and decommit need a
 * page-aligned address.
 */
#include "platform/os/OSvirtualmem.h"

#include <sys/mman.h>
#include <unistd.h>

void* OS_VirtualReserve(size_t size)
{
    void* p = ::mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

bool OS_VirtualCommit(void* address, size_t size)
{
    return ::mprotect(address, size, PROT_READ | PROT_WRITE) == 0;
}

// The pages lose their contents: committed again, they read as zero.
bool OS_VirtualDecommit(void* address, size_t size)
{
    ::madvise(address, size, MADV_DONTNEED);
    return ::mprotect(address, size, PROT_NONE) == 0;
}

void OS_VirtualRelease(void* address, size_t size)
{
    if (address) ::munmap(address, size);
}

size_t OS_GetPageSize()
{
    return static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}
