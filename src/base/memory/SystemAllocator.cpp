/*
 * Forwards allocation calls to the C runtime heap under one lock and keeps a count of live blocks,
 * which is atomic because GetLiveCount reads it without taking that lock.
 */
#include "base/memory/SystemAllocator.h"

#include <cstdlib>

namespace ixo
{

SystemAllocator::SystemAllocator() = default;
SystemAllocator::~SystemAllocator() = default;

SystemAllocator* SystemAllocator::GetInstance()
{
    return static_cast<SystemAllocator*>(MEM_GetAllocatorInstance(MEM_ALLOCATOR_SYSTEM));
}

void* SystemAllocator::Malloc(uint32_t size)
{
    OS_Lock lock(m_Lock);
    void* block = std::malloc(size);
    if (block) m_ulLive.fetch_add(1, std::memory_order_relaxed);
    return block;
}

void SystemAllocator::Free(void* block)
{
    // A null block must leave here, or the count would drop for a block that was never handed out.
    if (!block) return;
    OS_Lock lock(m_Lock);
    std::free(block);
    m_ulLive.fetch_sub(1, std::memory_order_relaxed);
}

void* SystemAllocator::Realloc(void* block, uint32_t size)
{
    OS_Lock lock(m_Lock);
    if (block && size == 0)
    {
        // The runtime frees the block and answers null; count it as a free.
        std::free(block);
        m_ulLive.fetch_sub(1, std::memory_order_relaxed);
        return nullptr;
    }
    void* moved = std::realloc(block, size);
    // Only a null block that yields memory adds a live block; a resize replaces one block with
    // another, and a failed one leaves the old block live, so the count stays.
    if (!block && moved) m_ulLive.fetch_add(1, std::memory_order_relaxed);
    return moved;
}

bool SystemAllocator::Validate()
{
    OS_Lock lock(m_Lock);
    return true;
}

bool SystemAllocator::ValidatePointer(void*)
{
    OS_Lock lock(m_Lock);
    return true;
}

int32_t SystemAllocator::GetErrorCategory()
{
    return MEM_GetMemoryCategory();
}

}  // namespace ixo
