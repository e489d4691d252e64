/*
 * Routes each request by size to one of two sub-allocators and finds the owner again from the
 * block's address when it is freed or resized. Sizes are compared with limits fixed at
 * construction, so a later change of a sub-allocator's maximum is not seen. Resizing is the one
 * path that tries the second entry after the first has failed. Validation, notifications,
 * statistics and bulk freeing are forwarded to both entries.
 */
#include "base/memory/HybridAllocator.h"

#include "base/memory/PageManager.h"

namespace ixo
{

HybridAllocator::HybridAllocator(Allocator* first, bool ownFirst, Allocator* second, bool ownSecond)
{
    PageManager::GetInstance();
    m_Entries[0] = Entry{first, first->GetMaxAllocSize(), ownFirst};
    m_Entries[1] = Entry{second, second->GetMaxAllocSize(), ownSecond};
    // A maximum that is no multiple of 16 is cut down: 1000 becomes 992, so a request of 993,
    // which would round up to 1008, is not admitted.
    for (int i = 0; i < kEntries; ++i) m_aulLimits[i] = m_Entries[i].maxSize & ~15u;
}

HybridAllocator::~HybridAllocator()
{
    for (Entry& e : m_Entries)
        if (e.owned) delete e.allocator;
}

int HybridAllocator::Route(uint32_t size) const
{
    for (int i = 0; i < kEntries; ++i)
        if (size <= m_aulLimits[i]) return i;
    return -1;
}

void* HybridAllocator::Malloc(uint32_t size)
{
    if (size <= m_aulLimits[0]) return m_Entries[0].allocator->Malloc(size);
    if (size <= m_aulLimits[1]) return m_Entries[1].allocator->Malloc(size);
    return nullptr;
}

void HybridAllocator::Free(void* block)
{
    if (block) MEM_GetOwnerAllocator(block)->Free(block);
}

void HybridAllocator::FreeAll()
{
    for (Entry& e : m_Entries) e.allocator->FreeAll();
}

void* HybridAllocator::Realloc(void* block, uint32_t size)
{
    return ReallocDebug(block, size, 0, "hybridallocator", 181);
}

void* HybridAllocator::ReallocDebug(void* block, uint32_t size, uint32_t, const char*, uint32_t)
{
    if (!block) return Malloc(size);
    Allocator* owner = MEM_GetOwnerAllocator(block);
    int i = Route(size);
    // A size that neither entry admits returns null before the owner is called, so the old block
    // is left untouched.
    if (i < 0) return nullptr;
    void* result = nullptr;
    Allocator* chosen = m_Entries[i].allocator;
    if (chosen == owner)
        result = owner->Realloc(block, size);
    if (!result && chosen != owner)
        result = owner->MoveTo(chosen, block, size);
    // Entries before the chosen one refused the size by their limit, so only later ones are tried.
    // This also covers an owner whose own Realloc returned null.
    for (int j = i + 1; !result && j < kEntries; ++j)
        result = owner->MoveTo(m_Entries[j].allocator, block, size);
    return result;
}

void HybridAllocator::DumpStatistics(uint32_t flags, const uint32_t* low, const uint32_t* high,
                                     BlockWriterStream* stream, const char* title)
{
    if (flags & 0x60) return;
    for (Entry& e : m_Entries) e.allocator->DumpStatistics(flags, low, high, stream, title);
}

bool HybridAllocator::Validate()
{
    // Both results are taken before they are combined, so the second check runs even when the
    // first fails.
    bool first = m_Entries[0].allocator->Validate();
    bool second = m_Entries[1].allocator->Validate();
    return first && second;
}

bool HybridAllocator::ValidatePointer(void* block)
{
    return MEM_GetOwnerAllocator(block)->ValidatePointer(block);
}

uint32_t HybridAllocator::GetMaxAllocSize()
{
    return m_Entries[0].maxSize > m_Entries[1].maxSize ? m_Entries[0].maxSize : m_Entries[1].maxSize;
}

int32_t HybridAllocator::GetErrorCategory()
{
    return MEM_GetMemoryCategory();
}

void HybridAllocator::Notify(uint32_t value)
{
    for (Entry& e : m_Entries) e.allocator->Notify(value);
}

void HybridAllocator::NotifyA()
{
    for (Entry& e : m_Entries) e.allocator->NotifyA();
}

void HybridAllocator::NotifyB()
{
    for (Entry& e : m_Entries) e.allocator->NotifyB();
}

void HybridAllocator::NotifyC()
{
    for (Entry& e : m_Entries) e.allocator->NotifyC();
}

uint32_t HybridAllocator::GetLiveCount()
{
    return m_Entries[0].allocator->GetLiveCount() + m_Entries[1].allocator->GetLiveCount();
}

}  // namespace ixo
