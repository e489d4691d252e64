#pragma once
// The C runtime heap behind the allocator interface (id 4). The base library
// takes its own bookkeeping objects from it (the other allocators' objects,
// metapage records). Its blocks have no page-table owner: free them through
// this allocator, never through MEM_Free.

#include "base/memory/Allocator.h"

#include "platform/os/OSthread.h"

#include <atomic>

namespace ixo
{

class SystemAllocator : public Allocator
{
public:
    SystemAllocator();
    ~SystemAllocator() override;
    /// The id-4 instance (static storage).
    static SystemAllocator* GetInstance();

    void* Malloc(uint32_t size) override;
    void Free(void* block) override;
    void FreeAll() override {}
    void* Realloc(void* block, uint32_t size) override;
    void DumpStatistics(uint32_t, const uint32_t*, const uint32_t*, BlockWriterStream*, const char*) override {}
    bool Validate() override;
    bool ValidatePointer(void* block) override;
    uint32_t GetMaxAllocSize() override { return 0xFFFFFFFFu; }
    int32_t GetErrorCategory() override;
    void* MallocDebug(uint32_t size, uint32_t, const char*, uint32_t) override { return Malloc(size); }
    void* ReallocDebug(void* block, uint32_t size, uint32_t, const char*, uint32_t) override
    {
        return Realloc(block, size);
    }
    void FreeDebug(void* block, const char*, uint32_t) override { Free(block); }
    void* MoveTo(Allocator*, void*, uint32_t) override { return nullptr; }
    void* MoveToDebug(Allocator*, void*, uint32_t, uint32_t, const char*, uint32_t) override { return nullptr; }
    uint32_t GetLiveCount() override { return m_ulLive.load(std::memory_order_relaxed); }

private:
    OS_CriticalSection m_Lock;
    std::atomic<uint32_t> m_ulLive{0};
};

}  // namespace ixo
