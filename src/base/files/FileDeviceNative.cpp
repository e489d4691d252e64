#include "base/files/FileDeviceNative.h"

#include "base/files/FileManager.h"
#include "platform/os/OSerror.h"
#include "platform/os/OSfile.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace ixo
{
namespace
{

/// Most blocks read by one system call.
constexpr uint32_t kMaxRun = 16;

std::atomic<int> s_iPid{0};

/// The process id, kept by a fork handler: asking the kernel on every queued
/// request costs a system call per block.
int CurrentPid()
{
    static const bool registered = [] {
        s_iPid.store(static_cast<int>(::getpid()));
        ::pthread_atfork(nullptr, nullptr, [] { s_iPid.store(static_cast<int>(::getpid())); });
        return true;
    }();
    (void)registered;
    return s_iPid.load(std::memory_order_relaxed);
}

class NativeFile : public FileObject
{
public:
    NativeFile(FileDeviceNative* device, OS_tdst_File handle) : FileObject(device), m_Handle(handle) {}
    ~NativeFile() override
    {
        Native()->DrainFile(this);
        OS_FileClose(&m_Handle);
    }

    FileRequest* ReadBlocks(uint32_t first, uint32_t count) override;
    FileRequest* ReadBlocksNotify(uint32_t first, uint32_t count, FILE_tdpfn_Callback callback,
                                  uintptr_t argument) override;
    FileRequest* WriteBlocks(CacheBlock** blocks, uint32_t count) override;
    uint64_t GetSize() override;
    void SetEnd(uint64_t position) override;

    FileDeviceNative* Native() const { return static_cast<FileDeviceNative*>(GetDevice()); }
    /// Reads up to kMaxRun blocks of consecutive indexes with one system call and
    /// clears their filling marks.
    void ReadRun(CacheBlock* const* blocks, uint32_t count);
    /// I/O thread only.
    void WriteBlock(CacheBlock* block);
    void MoveToEnd();

private:
    OS_tdst_File m_Handle;
    uint64_t m_ulPosition = 0;  // after the last operation
};

class NativeRequest : public FileRequest
{
public:
    explicit NativeRequest(NativeFile* file) : FileRequest(file) {}
    NativeFile* File() const { return static_cast<NativeFile*>(m_pFile); }

protected:
    void Finish()
    {
        File()->Native()->FinishUnderLock(this, [this](bool released) { Complete(released); });
    }
};

class ReadRequest : public NativeRequest
{
public:
    ReadRequest(NativeFile* file, uint32_t first, uint32_t count) : NativeRequest(file)
    {
        m_ulFirst = first;
        m_ulCount = count;
    }
    void Execute() override;

private:
    bool EndsTheFile(uint32_t blockSize);
};

class WriteRequest : public NativeRequest
{
public:
    WriteRequest(NativeFile* file, CacheBlock** blocks, uint32_t count) : NativeRequest(file)
    {
        m_Blocks.assign(blocks, blocks + count);
        m_ulCount = count;
    }
    void Execute() override;
};

void ReadRequest::Execute()
{
    OS_Lock lock(m_Lock);
    SetState(STATE_RUNNING);
    DiskCache* cache = DiskCache::GetInstance();
    uint32_t blockSize = File()->Native()->GetBlockSize();
    // Blocks not cached are gathered into runs of consecutive blocks, each
    // run read with one system call. A run stops before a block that starts
    // at or past the end of the file, so no more cache blocks are taken than
    // a block-by-block read would take.
    uint64_t size = File()->GetSize();
    CacheBlock* run[kMaxRun];
    uint32_t runLength = 0;
    for (uint32_t i = 0; i < m_ulCount; ++i)
    {
        uint32_t index = m_ulFirst + i;
        bool rekeyed = false;
        CacheBlock* block = cache->Lookup(m_pFile, index);
        if (!block) block = cache->Acquire(m_pFile, index, &rekeyed);
        if (!block || !rekeyed)
        {
            // The pending run is read before this request waits on a block
            // found in the cache or fails, so that no request ever waits on
            // a block another has yet to read.
            File()->ReadRun(run, runLength);
            runLength = 0;
        }
        if (!block)
        {
            ReleaseAllBlocks();
            SetState(STATE_FAILED);
            return;
        }
        if (!m_Blocks.empty() && block->m_ulIndex < m_Blocks.back()->m_ulIndex) m_bSorted = false;
        m_Blocks.push_back(block);
        if (rekeyed)
        {
            run[runLength++] = block;
            bool last = i + 1 == m_ulCount || runLength == kMaxRun ||
                        static_cast<uint64_t>(index + 1) * blockSize >= size;
            if (!last) continue;
            File()->ReadRun(run, runLength);
            runLength = 0;
        }
        // Another thread may be reading a block found in the cache (see
        // FileDevice::RunQueued): its data is whole once the flag drops.
        while (block->m_bFilling.load(std::memory_order_acquire)) std::this_thread::yield();
        if (EndsTheFile(blockSize)) break;
    }
    Finish();
}

bool ReadRequest::EndsTheFile(uint32_t blockSize)
{
    // The first short block ends the file: blocks after it are let go.
    for (size_t i = 0; i < m_Blocks.size(); ++i)
    {
        if (m_Blocks[i]->m_ulBytes >= blockSize) continue;
        for (size_t j = i + 1; j < m_Blocks.size(); ++j) DiskCache::GetInstance()->ReleaseBlock(m_Blocks[j]);
        m_Blocks.resize(i + 1);
        return true;
    }
    return false;
}

void WriteRequest::Execute()
{
    OS_Lock lock(m_Lock);
    SetState(STATE_RUNNING);
    DiskCache* cache = DiskCache::GetInstance();
    for (CacheBlock*& block : m_Blocks)
    {
        File()->WriteBlock(block);
        cache->ReleaseBlock(block);
        block = nullptr;
    }
    m_Blocks.clear();
    Finish();
}

FileRequest* NativeFile::ReadBlocks(uint32_t first, uint32_t count)
{
    return ReadBlocksNotify(first, count, nullptr, 0);
}

FileRequest* NativeFile::ReadBlocksNotify(uint32_t first, uint32_t count, FILE_tdpfn_Callback callback,
                                          uintptr_t argument)
{
    auto* request = new ReadRequest(this, first, count);
    if (callback) request->SetCallback(callback, argument);
    Native()->QueueRequest(request);
    return request;
}

FileRequest* NativeFile::WriteBlocks(CacheBlock** blocks, uint32_t count)
{
    auto* request = new WriteRequest(this, blocks, count);
    Native()->QueueRequest(request);
    return request;
}

uint64_t NativeFile::GetSize()
{
    uint64_t size = 0;
    return OS_FileSize(m_Handle, &size) == OS_ERROR_SUCCESS ? size : 0;
}

void NativeFile::SetEnd(uint64_t position)
{
    OS_FileSetEnd(m_Handle, position);
}

void NativeFile::ReadRun(CacheBlock* const* blocks, uint32_t count)
{
    // Positions are 64-bit, so blocks past 4 GB are read where they are. A
    // positioned read leaves the file position where it was, so the cached
    // position stays (and a request run on a reader's thread races nothing).
    if (count == 0) return;
    uint32_t blockSize = Native()->GetBlockSize();
    uint8_t* data[kMaxRun] = {};
    for (uint32_t i = 0; i < count; ++i) data[i] = blocks[i]->m_pData;
    uint64_t position = static_cast<uint64_t>(blocks[0]->m_ulIndex) * blockSize;
    uint64_t done = 0;
    if (OS_FileReadPiecesAt(m_Handle, position, data, count, blockSize, &done) != 0) done = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint64_t start = static_cast<uint64_t>(i) * blockSize;
        blocks[i]->m_ulBytes = static_cast<uint32_t>(done > start ? std::min<uint64_t>(done - start, blockSize) : 0);
        blocks[i]->m_bFilling.store(false, std::memory_order_release);
    }
}

void NativeFile::WriteBlock(CacheBlock* block)
{
    uint64_t position = static_cast<uint64_t>(Native()->GetBlockSize()) * block->m_ulIndex;
    if (position != m_ulPosition) OS_FileSeek(m_Handle, static_cast<int64_t>(position), OS_SEEK_BEGIN, nullptr);
    uint32_t done = 0;
    OS_FileWrite(m_Handle, block->m_pData, block->m_ulBytes, &done);
    m_ulPosition = position + done;
}

void NativeFile::MoveToEnd()
{
    OS_FileSeek(m_Handle, 0, OS_SEEK_END, &m_ulPosition);
}

struct FileErrorInfo
{
    uint32_t error;
    int32_t code;
    int kind;  // 0 FileException, 1 FileNotFoundException, 2 FileExistsException
};

const FileErrorInfo s_FileErrors[] = {
    {OS_ERROR_FILE_NOT_FOUND, FILE_ERROR_NOT_FOUND, 1},
    {OS_ERROR_PATH_NOT_FOUND, FILE_ERROR_PATH_NOT_FOUND, 1},
    {OS_ERROR_TOO_MANY_OPEN_FILES, FILE_ERROR_TOO_MANY_OPEN, 0},
    {OS_ERROR_ACCESS_DENIED, FILE_ERROR_ACCESS_DENIED, 0},
    {OS_ERROR_NOT_READY, FILE_ERROR_NOT_READY, 0},
    {39, FILE_ERROR_DISK_FULL, 0},
    {OS_ERROR_DISK_FULL, FILE_ERROR_DISK_FULL, 0},
    {OS_ERROR_FILE_EXISTS, FILE_ERROR_EXISTS, 2},
    {OS_ERROR_ALREADY_EXISTS, FILE_ERROR_EXISTS, 2},
};

uint32_t DispositionOf(uint32_t flags)
{
    if (flags & FILE_OPEN_READ)
    {
        if (flags & FILE_OPEN_EXISTING) return OS_OPEN_EXISTING;
        if (flags & FILE_OPEN_ALWAYS) return OS_OPEN_ALWAYS;
        if (flags & FILE_OPEN_TRUNCATE_EXISTING) return OS_TRUNCATE_EXISTING;
        return OS_OPEN_EXISTING;
    }
    if (flags & FILE_OPEN_CREATE_ALWAYS) return OS_CREATE_ALWAYS;
    if (flags & FILE_OPEN_ALWAYS) return OS_OPEN_ALWAYS;
    return OS_CREATE_NEW;
}

}  // namespace

void FILE_ThrowSystemError(const ResolvedPath& resolved, uint32_t error)
{
    FileErrorInfo info{error, FILE_ERROR_UNKNOWN, 0};
    for (const FileErrorInfo& entry : s_FileErrors)
        if (entry.error == error) info = entry;
    const char* text = FileErrorText(info.code);
    const char* virtualPath = resolved.m_VirtualPath;
    const char* devicePath = resolved.m_DevicePath;
    if (info.kind == 1) throw FileNotFoundException(text, virtualPath, devicePath, resolved.m_pDevice, info.code, error);
    if (info.kind == 2) throw FileExistsException(text, virtualPath, devicePath, resolved.m_pDevice, info.code, error);
    throw FileException(text, virtualPath, devicePath, resolved.m_pDevice, info.code, error);
}

FileDeviceNative::FileDeviceNative() : m_ulBlockSize(DiskCache::GetBlockSize())
{
    m_iOwnerPid = CurrentPid();
    m_Thread = std::thread([this] { ThreadMain(); });
}

FileDeviceNative::~FileDeviceNative()
{
    // A forked child holds a copy of the device but not its I/O thread: there
    // is nothing to stop or join (a join would wait for ever), and the copied
    // condition still counts the absent thread as a waiter, so it is made
    // anew before it is destroyed.
    if (CurrentPid() != m_iOwnerPid)
    {
        m_Thread.detach();
        new (&m_Signal) std::condition_variable();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_SignalMutex);
        m_bQuitEvent = true;
    }
    m_Signal.notify_all();
    m_Thread.join();
    // Only released requests can be left: every file (and so every owner)
    // has gone before the device's last reference.
    for (FileRequest* request : m_Queue)
    {
        request->SetState(FileRequest::STATE_RELEASED);
        delete request;
    }
    for (FileRequest* request : m_Released) delete request;
    m_Queue.clear();
    m_Released.clear();
}

void FileDeviceNative::QueueRequest(FileRequest* request)
{
    if (CurrentPid() != m_iOwnerPid)
    {
        // A forked child has no I/O thread: the caller runs the queue itself.
        {
            OS_Lock lock(m_Lock);
            m_Queue.push_back(request);
        }
        while (FileRequest* next = TakeNext()) next->Execute();
        return;
    }
    OS_Lock lock(m_Lock);
    m_Queue.push_back(request);
    std::lock_guard<std::mutex> signal(m_SignalMutex);
    m_bRequestEvent = true;
    m_Signal.notify_one();
}

void FileDeviceNative::ReleaseRequest(FileRequest* request)
{
    {
        OS_Lock lock(m_Lock);
        auto queued = std::find(m_Queue.begin(), m_Queue.end(), request);
        if (queued != m_Queue.end())
        {
            request->SetState(FileRequest::STATE_RELEASED);
            return;
        }
        int32_t state = request->GetState();
        if (state != FileRequest::STATE_COMPLETE && state != FileRequest::STATE_FAILED)
        {
            m_Released.push_back(request);
            return;
        }
    }
    // It has ended (its completion ran under the device's lock, now let go),
    // maybe on a reader's thread that the I/O thread would never hear of:
    // deleted here rather than left for the I/O thread's next request. Outside
    // the device's lock, since the destructor takes the request's lock.
    delete request;
}

bool FileDeviceNative::RunQueued(FileRequest* request)
{
    // Writes stay on the I/O thread: they move the file position.
    if (!dynamic_cast<ReadRequest*>(request)) return false;
    {
        OS_Lock lock(m_Lock);
        auto queued = std::find(m_Queue.begin(), m_Queue.end(), request);
        if (queued == m_Queue.end() || request->GetState() != FileRequest::STATE_QUEUED) return false;
        m_Queue.erase(queued);
    }
    request->Execute();
    return true;
}

bool FileDeviceNative::IsReleased(FileRequest* request) const
{
    return std::find(m_Released.begin(), m_Released.end(), request) != m_Released.end();
}

void FileDeviceNative::DeleteEndedReleased()
{
    // A released request that failed has ended too: it is deleted like a
    // complete one, so the list never stalls behind it. The requests are
    // deleted outside the device's lock: a request's destructor takes the
    // request's own lock, which this thread otherwise takes before the
    // device's. The running file is still set, so its owner waits meanwhile.
    std::vector<FileRequest*> ended;
    {
        OS_Lock lock(m_Lock);
        while (!m_Released.empty())
        {
            int32_t state = m_Released.front()->GetState();
            if (state != FileRequest::STATE_COMPLETE && state != FileRequest::STATE_FAILED) break;
            ended.push_back(m_Released.front());
            m_Released.pop_front();
        }
        m_ulDeleting += uint32_t(ended.size());
    }
    DeleteTaken(ended);
}

void FileDeviceNative::DeleteTaken(const std::vector<FileRequest*>& requests)
{
    if (requests.empty()) return;
    for (FileRequest* request : requests) delete request;
    // Busy until here: whoever waits for the device to be idle finds the
    // requests' blocks back and their memory freed.
    OS_Lock lock(m_Lock);
    m_ulDeleting -= uint32_t(requests.size());
}

FileRequest* FileDeviceNative::TakeNext()
{
    DeleteEndedReleased();
    // Requests released while queued are deleted once the locks are left, as
    // in DeleteEndedReleased: a request's destructor takes the request's own
    // lock, which a running request holds while it takes the device's.
    std::vector<FileRequest*> dropped;
    FileRequest* next = nullptr;
    {
        OS_Lock lock(m_Lock);
        std::lock_guard<std::mutex> signal(m_SignalMutex);
        m_pRunningFile = nullptr;
        m_Signal.notify_all();
        while (!next && !m_Queue.empty())
        {
            FileRequest* request = m_Queue.front();
            m_Queue.pop_front();
            if (request->GetState() == FileRequest::STATE_QUEUED)
                next = request;
            else
                dropped.push_back(request);
        }
        if (next)
            m_pRunningFile = next->GetFile();
        else
            m_bRequestEvent = false;
        m_ulDeleting += uint32_t(dropped.size());
    }
    DeleteTaken(dropped);
    return next;
}

bool FileDeviceNative::IsBusy(uint32_t)
{
    OS_Lock lock(m_Lock);
    std::lock_guard<std::mutex> signal(m_SignalMutex);
    return !m_Queue.empty() || !m_Released.empty() || m_ulDeleting || m_pRunningFile;
}

void FileDeviceNative::DrainFile(const FileObject* file)
{
    std::unique_lock<std::mutex> lock(m_SignalMutex);
    m_Signal.wait(lock, [this, file] { return m_pRunningFile != file; });
}

void FileDeviceNative::ThreadMain()
{
    OS_SetThreadPriority(OS_THREAD_PRIORITY_HIGHEST);
    for (;;)
    {
        {
            std::unique_lock<std::mutex> lock(m_SignalMutex);
            m_Signal.wait(lock, [this] { return m_bRequestEvent || m_bQuitEvent; });
            if (m_bQuitEvent) return;
        }
        while (FileRequest* request = TakeNext()) request->Execute();
    }
}

FileObject* FileDeviceNative::Open(const ResolvedPath& resolved, uint32_t flags)
{
    uint32_t access = (flags & FILE_OPEN_READ) ? OS_ACCESS_READ : OS_ACCESS_WRITE;
    OS_tdst_File handle;
    uint32_t error = OS_FileOpen(resolved.m_DevicePath, access, DispositionOf(flags), &handle);
    if (error == OS_ERROR_PATH_NOT_FOUND && (flags & FILE_OPEN_CREATE_DIRECTORIES))
    {
        // Create the missing folders, then open once more (without asking to
        // create folders again, so a folder that cannot be made ends here).
        char folder[256];
        std::snprintf(folder, sizeof(folder), "%s", resolved.m_VirtualPath);
        char* slash = std::strrchr(folder, '/');
        if (slash) slash[1] = 0;
        FileManager* manager = FileManager::GetInstance();
        manager->CreateDirectory(folder, true);
        return manager->Open(resolved.m_VirtualPath, flags & ~FILE_OPEN_CREATE_DIRECTORIES);
    }
    if (error != OS_ERROR_SUCCESS) FILE_ThrowSystemError(resolved, error);
    auto* file = new NativeFile(this, handle);
    if (flags & FILE_OPEN_APPEND) file->MoveToEnd();
    return file;
}

void FileDeviceNative::DeleteFile(const ResolvedPath& resolved)
{
    uint32_t error = OS_DeleteFile(resolved.m_DevicePath);
    if (error != OS_ERROR_SUCCESS) FILE_ThrowSystemError(resolved, error);
}

bool FileDeviceNative::FileExists(const ResolvedPath& resolved)
{
    return OS_GetFileAttributes(resolved.m_DevicePath) != OS_INVALID_ATTRIBUTES;
}

bool FileDeviceNative::PathExists(const ResolvedPath& resolved)
{
    // The trailing '/' goes; an empty remainder is the current folder or the
    // root, which always exist.
    std::string path(resolved.m_DevicePath);
    if (!path.empty()) path.pop_back();
    if (path.empty()) return true;
    return OS_GetFileAttributes(path.c_str()) != OS_INVALID_ATTRIBUTES;
}

void FileDeviceNative::CreateDirectory(const ResolvedPath& resolved)
{
    uint32_t error = OS_CreateDirectory(resolved.m_DevicePath);
    if (error != OS_ERROR_SUCCESS) FILE_ThrowSystemError(resolved, error);
}

void FileDeviceNative::RemoveDirectory(const ResolvedPath& resolved)
{
    uint32_t error = OS_RemoveDirectory(resolved.m_DevicePath);
    if (error != OS_ERROR_SUCCESS) FILE_ThrowSystemError(resolved, error);
}

}  // namespace ixo
