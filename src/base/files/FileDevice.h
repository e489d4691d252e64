#pragma once
// File devices, their files and their requests. A device turns resolved paths
// into file objects; a file object turns reads and writes of whole cache
// blocks into requests that the device runs on its own I/O thread. The owner
// of a request either deletes it (which waits for it) or hands it back with
// the device's ReleaseRequest (the I/O thread then deletes it).

#include "base/core/Exception.h"
#include "base/files/DiskCache.h"
#include "base/files/FileMemory.h"
#include "platform/os/OSthread.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace ixo
{

class FileDevice;
class FileObject;
class FileRequest;

/// What resolution of a virtual path yields. Holds a reference on its device.
struct ResolvedPath
{
    ResolvedPath() = default;
    ResolvedPath(const ResolvedPath&) = delete;
    ResolvedPath& operator=(const ResolvedPath&) = delete;
    ~ResolvedPath() { SetDevice(nullptr); }
    /// Replaces the device, taking a reference on the new one.
    void SetDevice(FileDevice* device);

    char m_VirtualPath[256] = {};
    char m_DevicePath[256] = {};
    FileDevice* m_pDevice = nullptr;
};

/// Open flags of FileManager::Open and FileDevice::Open.
enum : uint32_t
{
    FILE_OPEN_READ = 0x1,
    FILE_OPEN_CREATE_DIRECTORIES = 0x2,
    FILE_OPEN_CREATE_ALWAYS = 0x20,
    FILE_OPEN_EXISTING = 0x40,
    FILE_OPEN_ALWAYS = 0x80,
    FILE_OPEN_TRUNCATE_EXISTING = 0x100,
    FILE_OPEN_APPEND = 0x200,
};

/// Called on the device's I/O thread when a request completes.
typedef void (*FILE_tdpfn_Callback)(uintptr_t argument);

class FileDevice : public RefCounted, public FileHeapObject
{
public:
    FileDevice() = default;
    FileDevice(const FileDevice&) = delete;
    FileDevice& operator=(const FileDevice&) = delete;
    /// Destroyed with its last reference (stops its I/O thread).
    virtual ~FileDevice() = default;

    virtual void QueueRequest(FileRequest* request) = 0;
    /// The owner lets go of request: a queued one is deleted unrun, a running
    /// or complete one is deleted by the I/O thread once it has ended, and its
    /// callback is not called.
    virtual void ReleaseRequest(FileRequest* request) = 0;
    /// Throws the file exception of the failure.
    virtual FileObject* Open(const ResolvedPath& resolved, uint32_t flags) = 0;
    virtual void DeleteFile(const ResolvedPath& resolved) = 0;
    virtual bool FileExists(const ResolvedPath& resolved) = 0;
    virtual bool PathExists(const ResolvedPath& resolved) = 0;
    virtual void CreateDirectory(const ResolvedPath& resolved) = 0;
    virtual void RemoveDirectory(const ResolvedPath& resolved) = 0;
    virtual bool IsBusy(uint32_t) { return false; }
    virtual uint32_t Reserved10() { return 2; }
    /// Runs a read request on the calling thread when it is still queued (it
    /// leaves the queue and ends there, callback included) and answers true;
    /// answers false when it was already taken or is no read. A reader with
    /// nothing else to do reads its own blocks this way alongside the I/O
    /// thread.
    virtual bool RunQueued(FileRequest*) { return false; }

    void AddRef() override { m_lRefs.fetch_add(1); }
    void Release() override
    {
        if (m_lRefs.fetch_sub(1) == 1) delete this;
    }

private:
    std::atomic<int32_t> m_lRefs{1};  // the creator's reference
};

class FileObject : public FileHeapObject
{
public:
    /// Holds a reference on device for its lifetime.
    explicit FileObject(FileDevice* device);
    FileObject(const FileObject&) = delete;
    FileObject& operator=(const FileObject&) = delete;
    /// Forgets the file's cache keys and drops the device reference. Every
    /// request of the file must be gone.
    virtual ~FileObject();

    /// Queues a read of blocks first .. first + count - 1; the caller owns the
    /// answer.
    virtual FileRequest* ReadBlocks(uint32_t first, uint32_t count) = 0;
    /// The same, with callback (argument) called on the I/O thread when done.
    virtual FileRequest* ReadBlocksNotify(uint32_t first, uint32_t count, FILE_tdpfn_Callback callback,
                                          uintptr_t argument) = 0;
    /// Queues a write of the given blocks (their m_ulIndex and m_ulBytes), in
    /// order; the request takes over one reference of each.
    virtual FileRequest* WriteBlocks(CacheBlock** blocks, uint32_t count) = 0;
    /// Bytes in the file; 0 when unknown.
    virtual uint64_t GetSize() = 0;
    virtual void SetEnd(uint64_t position) = 0;

    FileDevice* GetDevice() const { return m_pDevice; }

private:
    FileDevice* m_pDevice;
};

class FileRequest : public FileHeapObject
{
public:
    enum : int32_t
    {
        STATE_COMPLETE = 0,
        STATE_RELEASED = 1,
        STATE_QUEUED = 2,
        STATE_RUNNING = 3,
        STATE_FAILED = 4,  // no free cache block: nothing is held
    };

    explicit FileRequest(FileObject* file) : m_pFile(file) {}
    FileRequest(const FileRequest&) = delete;
    FileRequest& operator=(const FileRequest&) = delete;
    /// Waits for the request to end, then releases every block it holds.
    virtual ~FileRequest();

    /// True once the request has ended (complete, released or failed); with a
    /// timeout other than 0, false once more than timeout ms have passed.
    virtual bool Wait(uint32_t timeout);
    virtual void ClearCallback();
    virtual void SetCallback(FILE_tdpfn_Callback callback, uintptr_t argument);
    /// Calls the callback when there is one; answers 1 when it was called.
    virtual uint32_t InvokeCallback();
    /// Runs the request (on the I/O thread).
    virtual void Execute() = 0;

    int32_t GetState() const { return m_lState.load(std::memory_order_acquire); }
    bool IsFailed() const { return GetState() == STATE_FAILED; }
    FileObject* GetFile() const { return m_pFile; }
    uint32_t GetFirstBlock() const { return m_ulFirst; }
    uint32_t GetRequestedCount() const { return m_ulCount; }
    /// Blocks held once complete, sorted by block index; entries dropped with
    /// DropBlock are null.
    uint32_t GetBlockCount() const { return static_cast<uint32_t>(m_Blocks.size()); }
    CacheBlock* GetBlock(uint32_t i) const { return m_Blocks[i]; }
    /// Releases the cache reference of block i, read past by its reader (the
    /// block is the first the cache reuses, DiskCache::ReleaseUsedBlock), and
    /// forgets it.
    void DropBlock(uint32_t i);

    /// Device side: state changes (the final one wakes waiters).
    void SetState(int32_t state);

protected:
    /// Ends the request: sorts the blocks, calls the callback unless
    /// suppressed, then the state becomes complete.
    void Complete(bool suppressCallback);
    void ReleaseAllBlocks();

    FileObject* m_pFile;
    OS_CriticalSection m_Lock;  // held by the I/O thread while it runs the request
    std::vector<CacheBlock*> m_Blocks;
    bool m_bSorted = true;
    uint32_t m_ulFirst = 0;
    uint32_t m_ulCount = 0;

private:
    FILE_tdpfn_Callback m_pfnCallback = nullptr;
    uintptr_t m_Argument = 0;
    std::atomic<int32_t> m_lState{STATE_QUEUED};
    std::mutex m_WaitMutex;
    std::condition_variable m_Ended;
};

}  // namespace ixo
