#pragma once
// The disk cache: a fixed set of equal block buffers shared by every file of
// every device. A block is keyed by (file, block index); a block read once can
// be lent to several readers, each holding a reference. Blocks without
// references are reused least recently used first.

#include "platform/os/OSthread.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <utility>

namespace ixo
{

class FileObject;

/// One cache block. m_pFile is null while the block belongs to no file.
/// m_ulBytes is valid once the request that read the block has completed.
struct CacheBlock
{
    FileObject* m_pFile = nullptr;
    uint32_t m_ulIndex = 0;
    uint8_t* m_pData = nullptr;  // 64-byte aligned, block-size bytes
    uint32_t m_ulRefs = 0;       // changed under the cache's lock
    uint32_t m_ulBytes = 0;      // bytes actually read into the block
    /// Set when the block is re-keyed, cleared once its data is read: a
    /// request that finds the block through another thread's read waits for it.
    std::atomic<bool> m_bFilling{false};
};

class DiskCache
{
public:
    static constexpr const char* kClassName = "ixo::DiskCache";
    static DiskCache* GetInstance();
    DiskCache();
    ~DiskCache();

    /// Drops every block and makes total / blockSize new ones (none when
    /// either is 0). No block may be referenced. Throws MemoryException.
    void Configure(uint32_t total, uint32_t blockSize);
    /// The block holding (file, index), most recently used now, one more
    /// reference; null when the key is not cached.
    CacheBlock* Lookup(FileObject* file, uint32_t index);
    /// The block of the key, else the least recently used unreferenced block
    /// re-keyed to it (its data is stale until read); one more reference.
    /// Null when every block is referenced. With rekeyed given, a re-keyed
    /// block is marked filling and *rekeyed tells the caller to read it and
    /// then clear the mark.
    CacheBlock* Acquire(FileObject* file, uint32_t index, bool* rekeyed = nullptr);
    /// One reference less.
    void ReleaseBlock(CacheBlock* block);
    /// One reference less; when it was the last, the block is the first that
    /// Acquire takes again. For blocks a sequential reader has read past and
    /// will not read again: a long stream then cycles through a few blocks
    /// (still in the processor's cache when they are filled again) instead of
    /// flushing the blocks other files keep cached.
    void ReleaseUsedBlock(CacheBlock* block);
    /// Forgets every key of file (its blocks become free once unreferenced).
    void ForgetFile(FileObject* file);

    /// Unreferenced blocks (tests and statistics).
    uint32_t CountFreeBlocks();
    uint32_t GetBlockCount() const { return m_ulBlockCount; }

    /// Process-wide values set by Configure and read by the devices.
    static uint32_t GetBlockSize();
    static uint32_t GetTotalSize();

private:
    using Key = std::pair<const FileObject*, uint32_t>;
    using Recency = std::list<CacheBlock*>;
    void FreeAll();
    void Touch(Recency::iterator at);

    OS_CriticalSection m_Lock;
    Recency m_Recency;  // least recently used first
    std::map<Key, Recency::iterator> m_Map;
    uint8_t* m_pBuffer = nullptr;
    uint32_t m_ulBlockCount = 0;
};

}  // namespace ixo
