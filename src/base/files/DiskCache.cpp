/*
 * Keeps a fixed pool of file blocks carved from one buffer and decides which block is reused for
 * which data. The blocks sit in m_Recency with the next candidate for reuse at the front, and
 * m_Map leads from a file and index to the block's place in that list. A caller gets a block from
 * Lookup or Acquire with one reference and gives it back through ReleaseBlock or ReleaseUsedBlock;
 * Acquire does not re-key a block that is still referenced. These methods share m_Lock, which
 * Acquire enters a second time through Lookup.
 */
#include "base/files/DiskCache.h"

#include "base/core/Singleton.h"
#include "base/files/FileMemory.h"
#include "base/memory/Allocator.h"
#include "sdk/ERRors/ERRlog.h"

#include <atomic>
#include <new>

namespace ixo
{
namespace
{
std::atomic<uint32_t> s_ulBlockSize{0};
std::atomic<uint32_t> s_ulTotalSize{0};
}  // namespace

DiskCache* DiskCache::GetInstance()
{
    return Singleton<DiskCache>::GetInstance();
}

uint32_t DiskCache::GetBlockSize()
{
    return s_ulBlockSize.load();
}

uint32_t DiskCache::GetTotalSize()
{
    return s_ulTotalSize.load();
}

// The allocators must outlive the cache: created first, they are destroyed
// after it at exit.
DiskCache::DiskCache()
{
    MEM_GetDefaultAllocator();
}

DiskCache::~DiskCache()
{
    FreeAll();
}

void DiskCache::FreeAll()
{
    for (CacheBlock* block : m_Recency)
    {
        // The blocks were built with placement new in memory from FILE_Alloc, so each is destroyed
        // by hand before that memory is freed.
        block->~CacheBlock();
        FILE_Free(block);
    }
    m_Recency.clear();
    m_Map.clear();
    FILE_Free(m_pBuffer);
    m_pBuffer = nullptr;
    m_ulBlockCount = 0;
}

void DiskCache::Configure(uint32_t total, uint32_t blockSize)
{
    OS_Lock lock(m_Lock);
    for (CacheBlock* block : m_Recency) ERR_X_Assert(block->m_ulRefs == 0);
    s_ulTotalSize = total;
    s_ulBlockSize = blockSize;
    FreeAll();
    if (total == 0 || blockSize == 0 || total / blockSize == 0) return;
    m_pBuffer = static_cast<uint8_t*>(FILE_Alloc(static_cast<size_t>(total) + 64));
    uint32_t count = total / blockSize;
    for (uint32_t i = 0; i < count; ++i)
    {
        auto* block = new (FILE_Alloc(sizeof(CacheBlock))) CacheBlock;
        // The address is rounded up to a multiple of 64: with the buffer at 0x1010 and 0x1000-byte
        // blocks, block 1 moves from 0x2010 to 0x2040. The last block can thus end up to 63 bytes
        // past total, which the extra 64 bytes cover.
        uintptr_t data = reinterpret_cast<uintptr_t>(m_pBuffer) + static_cast<uintptr_t>(i) * blockSize + 63;
        block->m_pData = reinterpret_cast<uint8_t*>(data & ~static_cast<uintptr_t>(63));
        m_Recency.push_back(block);
    }
    m_ulBlockCount = count;
}

void DiskCache::Touch(Recency::iterator at)
{
    // splice moves the list node itself, so the iterators stored in m_Map stay valid.
    m_Recency.splice(m_Recency.end(), m_Recency, at);
}

CacheBlock* DiskCache::Lookup(FileObject* file, uint32_t index)
{
    OS_Lock lock(m_Lock);
    auto found = m_Map.find(Key(file, index));
    if (found == m_Map.end()) return nullptr;
    CacheBlock* block = *found->second;
    Touch(found->second);
    ++block->m_ulRefs;
    return block;
}

CacheBlock* DiskCache::Acquire(FileObject* file, uint32_t index, bool* rekeyed)
{
    OS_Lock lock(m_Lock);
    if (rekeyed) *rekeyed = false;
    if (CacheBlock* block = Lookup(file, index)) return block;
    for (auto at = m_Recency.begin(); at != m_Recency.end(); ++at)
    {
        CacheBlock* block = *at;
        if (block->m_ulRefs != 0) continue;
        if (block->m_pFile)
        {
            // Forget the old key only while it still names this block.
            auto old = m_Map.find(Key(block->m_pFile, block->m_ulIndex));
            if (old != m_Map.end() && *old->second == block) m_Map.erase(old);
        }
        block->m_pFile = file;
        block->m_ulIndex = index;
        block->m_ulBytes = 0;
        block->m_ulRefs = 1;
        if (rekeyed)
        {
            // The caller reads the block: others wait for its data.
            *rekeyed = true;
            // Relaxed order is enough here: another thread finds the block through m_Map under
            // m_Lock, and the lock makes this store visible to it.
            block->m_bFilling.store(true, std::memory_order_relaxed);
        }
        m_Map[Key(file, index)] = at;
        Touch(at);
        return block;
    }
    return nullptr;
}

void DiskCache::ReleaseBlock(CacheBlock* block)
{
    OS_Lock lock(m_Lock);
    ERR_X_Assert(block->m_ulRefs > 0);
    --block->m_ulRefs;
}

void DiskCache::ReleaseUsedBlock(CacheBlock* block)
{
    OS_Lock lock(m_Lock);
    ERR_X_Assert(block->m_ulRefs > 0);
    // A block that ForgetFile has cut off has no map entry to give its list position, so it stays
    // where it is.
    if (--block->m_ulRefs != 0 || !block->m_pFile) return;
    auto found = m_Map.find(Key(block->m_pFile, block->m_ulIndex));
    if (found != m_Map.end() && *found->second == block) m_Recency.splice(m_Recency.begin(), m_Recency, found->second);
}

void DiskCache::ForgetFile(FileObject* file)
{
    OS_Lock lock(m_Lock);
    for (auto at = m_Map.begin(); at != m_Map.end();)
    {
        if (at->first.first != file)
        {
            ++at;
            continue;
        }
        // The block no longer names the file, so a later file object at the
        // same address can never be confused with it.
        (*at->second)->m_pFile = nullptr;
        // erase answers the next entry, so the loop goes on without touching the removed iterator.
        // The reference count is left alone, so a block still lent out is not reused until its
        // holders release it.
        at = m_Map.erase(at);
    }
}

uint32_t DiskCache::CountFreeBlocks()
{
    OS_Lock lock(m_Lock);
    uint32_t count = 0;
    for (CacheBlock* block : m_Recency) count += block->m_ulRefs == 0;
    return count;
}

}  // namespace ixo
