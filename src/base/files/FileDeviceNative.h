#pragma once
// The native file device: files of the host file system, read and written in
// whole cache blocks by one I/O thread per device. Device paths are host
// paths (absolute, or relative to the process's current folder), matched
// without regard to case and with '\' or '/' between components.

#include "base/files/FileDevice.h"

#include <deque>
#include <thread>
#include <vector>

namespace ixo
{

class FileDeviceNative : public FileDevice
{
public:
    /// Starts the I/O thread; copies the cache's block size.
    FileDeviceNative();
    /// Stops the I/O thread and deletes every request left in its lists.
    ~FileDeviceNative() override;

    void QueueRequest(FileRequest* request) override;
    void ReleaseRequest(FileRequest* request) override;
    FileObject* Open(const ResolvedPath& resolved, uint32_t flags) override;
    void DeleteFile(const ResolvedPath& resolved) override;
    bool FileExists(const ResolvedPath& resolved) override;
    bool PathExists(const ResolvedPath& resolved) override;
    void CreateDirectory(const ResolvedPath& resolved) override;
    void RemoveDirectory(const ResolvedPath& resolved) override;
    bool RunQueued(FileRequest* request) override;
    /// True while a request is queued or running, or a released one waits
    /// for the I/O thread to delete it.
    bool IsBusy(uint32_t) override;

    uint32_t GetBlockSize() const { return m_ulBlockSize; }

    /// Used by the device's requests when they end: runs done under the
    /// device's lock with whether the owner has released the request, so that
    /// a release never races a callback.
    template <class Done>
    void FinishUnderLock(FileRequest* request, Done done)
    {
        OS_Lock lock(m_Lock);
        done(IsReleased(request));
    }

    /// Waits until no request of file is running (a file object calls it as it
    /// dies, since a request its owner released may still be running).
    void DrainFile(const FileObject* file);

private:
    void ThreadMain();
    FileRequest* TakeNext();
    bool IsReleased(FileRequest* request) const;
    void DeleteEndedReleased();
    /// Deletes requests taken off the lists (m_ulDeleting counted them).
    void DeleteTaken(const std::vector<FileRequest*>& requests);

    uint32_t m_ulBlockSize;
    OS_CriticalSection m_Lock;  // over the queue and the release list
    std::mutex m_SignalMutex;
    std::condition_variable m_Signal;
    bool m_bRequestEvent = false;  // manual-reset, under m_SignalMutex
    bool m_bQuitEvent = false;
    const FileObject* m_pRunningFile = nullptr;  // under m_SignalMutex
    std::deque<FileRequest*> m_Queue;    // oldest first
    std::deque<FileRequest*> m_Released;  // released while running or complete
    uint32_t m_ulDeleting = 0;  // taken off the two lists, not yet deleted; under m_Lock
    std::thread m_Thread;
    int m_iOwnerPid = 0;  // process that started m_Thread
};

/// Throws the file exception for system error number error (path of resolved).
[[noreturn]] void FILE_ThrowSystemError(const ResolvedPath& resolved, uint32_t error);

}  // namespace ixo
