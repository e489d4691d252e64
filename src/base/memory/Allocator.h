#pragma once
// The engine's allocator interface. Code picks an allocator by a small id
// (MEM_ALLOCATOR_DEFAULT for nearly everything), allocates through it, and
// frees any block through MEM_Free, which finds the block's owner from the
// page manager's page table, so a caller never needs to remember where a
// block came from. Blocks of the pool and packed allocators live in pages the
// page manager hands out; system-allocator blocks come from the C runtime heap
// and must be freed through that allocator.

#include <cstddef>
#include <cstdint>

namespace ixo
{

class BlockWriterStream;

class Allocator
{
public:
    Allocator();
    virtual ~Allocator();

    /// A block of at least size bytes, or null.
    virtual void* Malloc(uint32_t size) = 0;
    /// Returns a block of this allocator; null is ignored.
    virtual void Free(void* block) = 0;
    /// Gives every page of this allocator back to the page manager.
    virtual void FreeAll() = 0;
    /// Resizes in place or moves; null block = Malloc. Null on failure (the old
    /// block then stays valid).
    virtual void* Realloc(void* block, uint32_t size) = 0;
    /// Writes statistics tables (flags: 1 usage, 2 live blocks, 4 tags header,
    /// 8 free lists) to stream, the debugger stream when null. low and high
    /// are passed along; nothing filters on them.
    virtual void DumpStatistics(uint32_t flags, const uint32_t* low, const uint32_t* high, BlockWriterStream* stream,
                                const char* title) = 0;
    virtual void Reserved6(uint32_t) {}
    virtual bool Validate() = 0;
    virtual bool ValidatePointer(void* block) = 0;
    /// Largest request served (0xFFFFFFFF: no limit).
    virtual uint32_t GetMaxAllocSize() = 0;
    /// The error-manager category the allocator reports under.
    virtual int32_t GetErrorCategory() = 0;
    virtual void* MallocDebug(uint32_t size, uint32_t tag, const char* file, uint32_t line) = 0;
    virtual void* ReallocDebug(void* block, uint32_t size, uint32_t tag, const char* file, uint32_t line) = 0;
    virtual void FreeDebug(void* block, const char* file, uint32_t line) = 0;
    /// Allocates size bytes from destination, copies, frees the old block here;
    /// null when destination fails (the old block then stays).
    virtual void* MoveTo(Allocator* destination, void* block, uint32_t size) = 0;
    virtual void* MoveToDebug(Allocator* destination, void* block, uint32_t size, uint32_t tag, const char* file,
                              uint32_t line) = 0;
    virtual void Notify(uint32_t) {}
    virtual void NotifyA() {}
    virtual void NotifyB() {}
    virtual void NotifyC() {}
    virtual void Reserved20(uint32_t, uint32_t) {}
    /// Blocks currently live in this allocator (for leak checks: a test notes
    /// the count before and compares after).
    virtual uint32_t GetLiveCount() = 0;

    /// Malloc, throwing ixo::MemoryException "There is not enough memory!" on null.
    void* MallocOrThrow(uint32_t size);
    /// Realloc, throwing the same exception on null.
    void* ReallocOrThrow(void* block, uint32_t size);
    /// Resize by moving: a new block of newSize, min(oldSize, newSize) bytes
    /// copied, the old block freed. When the new block cannot be had, answers
    /// the old block if oldSize >= newSize, else null (old block kept).
    void* MoveBlock(void* block, uint32_t oldSize, uint32_t newSize);

    /// Allocator objects live in the system allocator's heap.
    static void* operator new(std::size_t size);
    static void operator delete(void* object);

    Allocator(const Allocator&) = delete;
    Allocator& operator=(const Allocator&) = delete;
};

}  // namespace ixo

enum : int32_t
{
    MEM_ALLOCATOR_POOL = 0,
    MEM_ALLOCATOR_PACKED = 1,
    MEM_ALLOCATOR_DEFAULT = 2,
    MEM_ALLOCATOR_SYSTEM = 4,
};

/// The instance of an id, created on first use; null for ids other than 0, 1,
/// 2 and 4, and null once the instance was destroyed at exit.
ixo::Allocator* MEM_GetAllocatorInstance(int32_t id);
/// The cached table entry, or MEM_GetAllocatorInstance(id) while it is null.
ixo::Allocator* MEM_GetAllocator(int32_t id);
/// MEM_GetAllocator(MEM_ALLOCATOR_DEFAULT).
ixo::Allocator* MEM_GetDefaultAllocator();
/// The allocator owning address's page. Never null: an address no allocator
/// owns is a fatal error ("Memory" category), and the process ends.
ixo::Allocator* MEM_GetOwnerAllocator(const void* address);
/// Frees through the block's owner; null is ignored.
void MEM_Free(void* block);
/// Deallocation entry of the engine's container allocator: MEM_Free; count unused.
void MEM_StlDeallocate(void* block, uint32_t count);
/// The "Memory" error category (registered by the first allocator; -1 before).
int32_t MEM_GetMemoryCategory();
