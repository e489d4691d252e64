#pragma once
// The hybrid allocator (id 2, the engine default). It owns no memory: each
// request goes to the first of two sub-allocators whose size limit admits it
// (the pool up to 256 bytes, then the packed allocator), and blocks are freed
// and resized through the owner of their address, so a block moves from one
// sub-allocator to the other when it grows or shrinks across the limit. It
// has no lock of its own: each sub-allocator locks itself.

#include "base/memory/Allocator.h"

namespace ixo
{

class HybridAllocator : public Allocator
{
public:
    /// An owned sub-allocator is deleted with the hybrid one.
    HybridAllocator(Allocator* first, bool ownFirst, Allocator* second, bool ownSecond);
    ~HybridAllocator() override;

    void* Malloc(uint32_t size) override;
    void Free(void* block) override;
    void FreeAll() override;
    void* Realloc(void* block, uint32_t size) override;
    /// Passed to both sub-allocators, unless flags & 0x60.
    void DumpStatistics(uint32_t flags, const uint32_t* low, const uint32_t* high, BlockWriterStream* stream,
                        const char* title) override;
    bool Validate() override;
    bool ValidatePointer(void* block) override;
    uint32_t GetMaxAllocSize() override;
    int32_t GetErrorCategory() override;
    void* MallocDebug(uint32_t size, uint32_t, const char*, uint32_t) override { return Malloc(size); }
    void* ReallocDebug(void* block, uint32_t size, uint32_t tag, const char* file, uint32_t line) override;
    void FreeDebug(void* block, const char*, uint32_t) override { Free(block); }
    void* MoveTo(Allocator*, void*, uint32_t) override { return nullptr; }
    void* MoveToDebug(Allocator*, void*, uint32_t, uint32_t, const char*, uint32_t) override { return nullptr; }
    void Notify(uint32_t value) override;
    void NotifyA() override;
    void NotifyB() override;
    void NotifyC() override;
    /// The sum of both sub-allocators' live blocks.
    uint32_t GetLiveCount() override;

private:
    struct Entry
    {
        Allocator* allocator;
        uint32_t maxSize;
        bool owned;
    };
    static constexpr int kEntries = 2;
    /// Index of the first entry admitting size, or -1.
    int Route(uint32_t size) const;

    Entry m_Entries[kEntries];
    /// Largest request each entry admits (its size limit rounded down to 16,
    /// as requests are rounded up to 16 before the comparison).
    uint32_t m_aulLimits[kEntries];
};

}  // namespace ixo
