// Allocators by id. The id table holds the instances of ids 0 (pool),
// 1 (packed), 2 (hybrid over 0 and 1, the engine default) and 4 (system);
// each is created on its first request under the global singleton lock and
// destroyed at exit. A constructed bit beside each entry keeps an instance
// destroyed at exit from being created again by a late request.

#include "base/memory/Allocator.h"
#include "base/memory/AllocationFailure.h"

#include "base/core/ErrorManager.h"
#include "base/core/Exception.h"
#include "base/core/Singleton.h"
#include "base/memory/HybridAllocator.h"
#include "base/memory/PackedAllocator.h"
#include "base/memory/PageManager.h"
#include "base/memory/PoolAllocator.h"
#include "base/memory/SystemAllocator.h"
#include "base/streams/DebuggerStream.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
// Ids index the tables directly, so id 3 has a slot too; MEM_GetAllocatorInstance turns that id
// away, and its destroyer is null.
constexpr int32_t kIdCount = 5;
std::atomic<ixo::Allocator*> s_Table[kIdCount];
// Set when creation starts and left set by DestroyInstance, so a null table entry with its bit set
// answers null instead of building a second instance.
bool s_bConstructed[kIdCount];
std::atomic<int32_t> s_lMemoryCategory{-1};
std::atomic<bool> s_bFailNextAllocation{false};
// Static storage, because Allocator::operator new takes its memory from the system allocator,
// which therefore cannot be allocated that way itself.
alignas(ixo::SystemAllocator) unsigned char s_SystemStorage[sizeof(ixo::SystemAllocator)];

// A template because atexit handlers take no argument: each id gets its own function. The entry is
// emptied before the destructor runs, so lookups made meanwhile find null.
template <int32_t Id>
void DestroyInstance()
{
    OS_CriticalSection* lock = ixo::InstanceManager::GetLock();
    if (lock) lock->Enter();
    ixo::Allocator* instance = s_Table[Id].exchange(nullptr);
    if (instance)
    {
        // This object lies in s_SystemStorage, so it is destroyed in place; delete would pass
        // static storage to Free.
        if (Id == MEM_ALLOCATOR_SYSTEM)
            instance->~Allocator();
        else
            delete instance;
    }
    if (lock) lock->Leave();
}

ixo::Allocator* CreateInstance(int32_t id)
{
    switch (id)
    {
    case MEM_ALLOCATOR_POOL:
        return new ixo::PoolAllocator("PoolAllocator-");
    case MEM_ALLOCATOR_PACKED:
        return new ixo::PackedAllocator("BigAlloc", 256, true);
    case MEM_ALLOCATOR_DEFAULT:
    {
        // Both parts are requested before the hybrid exists, so their exit handlers are registered
        // first. Handlers run in reverse order, which destroys the hybrid before the pool and
        // packed allocators it uses. These nested calls enter the singleton lock again on the same
        // thread.
        ixo::Allocator* pool = MEM_GetAllocatorInstance(MEM_ALLOCATOR_POOL);
        ixo::Allocator* packed = MEM_GetAllocatorInstance(MEM_ALLOCATOR_PACKED);
        return new ixo::HybridAllocator(pool, false, packed, false);
    }
    default:
        // The global placement form bypasses the class's own operator new. Id 4 is the one id that
        // gets here, the others having been filtered by the caller.
        return ::new (s_SystemStorage) ixo::SystemAllocator();
    }
}

void (*const kDestroyers[kIdCount])() = {&DestroyInstance<0>, &DestroyInstance<1>, &DestroyInstance<2>, nullptr,
                                         &DestroyInstance<4>};
}  // namespace

namespace ixo
{

Allocator::Allocator()
{
    // Both results are dropped; the second call registers the "Memory" category if that has not
    // happened yet.
    GetDebuggerStream();
    MEM_GetMemoryCategory();
}

Allocator::~Allocator()
{
    PageManager::ForgetOwner(this);
}

void* Allocator::operator new(std::size_t size)
{
    SystemAllocator* system = SystemAllocator::GetInstance();
    // MallocOrThrow takes 32 bits; without the test a size of 0x100000010 would be cut to 16.
    if (!system || size > 0xFFFFFFFFu) throw MemoryException();
    return system->MallocOrThrow(uint32_t(size));
}

void Allocator::operator delete(void* object)
{
    if (SystemAllocator* system = SystemAllocator::GetInstance()) system->Free(object);
}

void* Allocator::MallocOrThrow(uint32_t size)
{
    // The exchange reads and clears the switch in one step, so two threads allocating at once
    // cannot both take the same failure.
    void* block = s_bFailNextAllocation.exchange(false) ? nullptr : Malloc(size);
    if (!block) throw MemoryException("There is not enough memory!");
    return block;
}

void* Allocator::ReallocOrThrow(void* block, uint32_t size)
{
    void* moved = Realloc(block, size);
    if (!moved) throw MemoryException("There is not enough memory!");
    return moved;
}

void* Allocator::MoveBlock(void* block, uint32_t oldSize, uint32_t newSize)
{
    void* moved = Malloc(newSize);
    // Shrinking 100 bytes to 40 can fall back on the old block, which is big enough; growing 40 to
    // 100 cannot, so null tells the caller that the old block is still theirs.
    if (!moved) return oldSize >= newSize ? block : nullptr;
    std::memcpy(moved, block, oldSize < newSize ? oldSize : newSize);
    Free(block);
    return moved;
}

}  // namespace ixo

ixo::Allocator* MEM_GetAllocatorInstance(int32_t id)
{
    if (id < 0 || id >= kIdCount || id == 3) return nullptr;
    OS_CriticalSection* lock = ixo::InstanceManager::GetLock();
    if (lock) lock->Enter();
    if (s_Table[id].load() || s_bConstructed[id])
    {
        ixo::Allocator* existing = s_Table[id].load();
        if (lock) lock->Leave();
        return existing;
    }
    // Set before the constructor runs, so a request for the same id from inside it answers null
    // instead of recursing.
    s_bConstructed[id] = true;
    ixo::Allocator* instance = nullptr;
    try
    {
        instance = CreateInstance(id);
    }
    catch (...)
    {
        // Cleared again so that a later request can retry; otherwise one failed creation would
        // leave the id null for good.
        s_bConstructed[id] = false;
        if (lock) lock->Leave();
        throw;
    }
    // The release store pairs with the acquire load in MEM_GetAllocator, which takes no lock: a
    // thread that sees the pointer also sees the finished object.
    s_Table[id].store(instance, std::memory_order_release);
    std::atexit(kDestroyers[id]);
    if (lock) lock->Leave();
    return instance;
}

ixo::Allocator* MEM_GetAllocator(int32_t id)
{
    if (id >= 0 && id < kIdCount)
        if (ixo::Allocator* cached = s_Table[id].load(std::memory_order_acquire)) return cached;
    return MEM_GetAllocatorInstance(id);
}

ixo::Allocator* MEM_GetDefaultAllocator()
{
    return MEM_GetAllocator(MEM_ALLOCATOR_DEFAULT);
}

ixo::Allocator* MEM_GetOwnerAllocator(const void* address)
{
    ixo::PageManager* manager = ixo::PageManager::GetLive();
    if (!manager) manager = ixo::PageManager::GetInstance();
    ixo::Allocator* owner = manager ? manager->GetOwner(address) : nullptr;
    if (owner) return owner;
    // No return follows, because the report ends the process.
    ixo::mem::ReportNotOwned(address);
}

void ixo::mem::ReportNotOwned(const void* address)
{
    // The address is widened to 64 bits to match the format; 08 is a minimum width, so 0x1234
    // prints as 0x00001234 and longer addresses print in full.
    RaiseFatal(MEM_GetMemoryCategory(), "allocator", 179,
               "Unable to find an allocator owner for allocation at address: 0x%08llX",
               (unsigned long long)uintptr_t(address));
}

void MEM_FailNextAllocation()
{
    // A flag, not a count: two calls before the next allocation still fail just one.
    s_bFailNextAllocation.store(true);
}

void MEM_Free(void* block)
{
    // Null has to leave here, since the owner lookup treats an address without an owner as fatal.
    if (!block) return;
    // The common case in one range test and two table reads; anything else
    // (no page manager yet, an address nobody owns) takes the full lookup.
    ixo::PageManager* manager = ixo::PageManager::GetLive();
    // Receives the page's tag along with the owner. For pool pages the low four bits are the
    // class, which spares FreeInClass a lookup and skips the virtual Free.
    uint32_t tag = 0;
    ixo::Allocator* owner = manager ? manager->GetOwner(block, tag) : nullptr;
    if (!owner)
        owner = MEM_GetOwnerAllocator(block);
    else if ((tag & ixo::PAGE_TAG_KIND_MASK) == ixo::PAGE_TAG_POOL_CLASS)
    {
        // Only pool allocators tag their pages so; the tag holds the class.
        static_cast<ixo::PoolAllocator*>(owner)->FreeInClass(block, tag & 0xF);
        return;
    }
    owner->Free(block);
}

void MEM_StlDeallocate(void* block, uint32_t)
{
    MEM_Free(block);
}

int32_t MEM_GetMemoryCategory()
{
    int32_t category = s_lMemoryCategory.load(std::memory_order_acquire);
    if (category >= 0) return category;
    OS_CriticalSection* lock = ixo::InstanceManager::GetLock();
    if (lock) lock->Enter();
    // Read again under the lock, as another thread may have registered the category since the
    // first read.
    category = s_lMemoryCategory.load();
    if (category < 0)
    {
        ixo::ErrorManager* manager = ixo::ErrorManager::GetInstance();
        if (manager) category = manager->AddAllocatorCategory(ixo::ErrorManager::CATEGORY_BASE, "Memory");
        // Without an error manager this stores -1 again, so the next call makes another attempt.
        s_lMemoryCategory.store(category, std::memory_order_release);
    }
    if (lock) lock->Leave();
    return category;
}
