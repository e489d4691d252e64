/*
 * Counts references on devices and hands a request over from the thread that runs it to those
 * waiting for it. Complete sorts the blocks, runs the callback, then SetState publishes the final
 * state and wakes Wait. Deleting a request waits for an ended state first, so a request that never
 * ends blocks its deleter for ever.
 */
#include "base/files/FileDevice.h"

#include "base/core/Clock.h"

#include <algorithm>
#include <chrono>

namespace ixo
{

void ResolvedPath::SetDevice(FileDevice* device)
{
    // The new reference is taken first, so passing the device already held cannot destroy it in
    // between.
    if (device) device->AddRef();
    if (m_pDevice) m_pDevice->Release();
    m_pDevice = device;
}

FileObject::FileObject(FileDevice* device) : m_pDevice(device)
{
    m_pDevice->AddRef();
}

FileObject::~FileObject()
{
    DiskCache::GetInstance()->ForgetFile(this);
    m_pDevice->Release();
}

FileRequest::~FileRequest()
{
    Wait(0);
    // The I/O thread leaves the request's lock last: take it once so that it
    // has let go before the lock is destroyed.
    m_Lock.Enter();
    m_Lock.Leave();
    ReleaseAllBlocks();
}

void FileRequest::ReleaseAllBlocks()
{
    DiskCache* cache = DiskCache::GetInstance();
    for (CacheBlock* block : m_Blocks)
        if (block) cache->ReleaseBlock(block);
    m_Blocks.clear();
}

void FileRequest::DropBlock(uint32_t i)
{
    if (!m_Blocks[i]) return;
    DiskCache::GetInstance()->ReleaseUsedBlock(m_Blocks[i]);
    m_Blocks[i] = nullptr;
}

namespace
{
bool HasEnded(int32_t state)
{
    return state == FileRequest::STATE_COMPLETE || state == FileRequest::STATE_RELEASED ||
           state == FileRequest::STATE_FAILED;
}
}  // namespace

bool FileRequest::Wait(uint32_t timeout)
{
    std::unique_lock<std::mutex> lock(m_WaitMutex);
    if (timeout == 0)
    {
        m_Ended.wait(lock, [this] { return HasEnded(GetState()); });
        return true;
    }
    Stopwatch watch;
    watch.Start();
    uint64_t perMillisecond = std::max<uint64_t>(Clock::GetInstance()->GetTicksPerMillisecond(), 1);
    for (;;)
    {
        if (HasEnded(GetState())) return true;
        // Whole milliseconds are compared, so a timeout of 5 gives up once 6 have passed.
        if (watch.GetElapsed() / perMillisecond > timeout) return false;
        m_Ended.wait_for(lock, std::chrono::milliseconds(1));
    }
}

void FileRequest::SetState(int32_t state)
{
    // Changing the state under the mutex keeps a waiter from testing the old state and then
    // sleeping through the wake-up.
    std::lock_guard<std::mutex> lock(m_WaitMutex);
    m_lState.store(state, std::memory_order_release);
    m_Ended.notify_all();
}

void FileRequest::ClearCallback()
{
    m_pfnCallback = nullptr;
    m_Argument = 0;
}

void FileRequest::SetCallback(FILE_tdpfn_Callback callback, uintptr_t argument)
{
    m_pfnCallback = callback;
    m_Argument = argument;
}

uint32_t FileRequest::InvokeCallback()
{
    if (!m_pfnCallback) return 0;
    m_pfnCallback(m_Argument);
    return 1;
}

void FileRequest::Complete(bool suppressCallback)
{
    if (suppressCallback) ClearCallback();
    if (!m_bSorted)
    {
        std::stable_sort(m_Blocks.begin(), m_Blocks.end(),
                         [](const CacheBlock* a, const CacheBlock* b) { return a->m_ulIndex < b->m_ulIndex; });
        m_bSorted = true;
    }
    // The state has not ended yet here, so a callback that waits for or deletes this request would
    // never return.
    InvokeCallback();
    SetState(STATE_COMPLETE);
}

}  // namespace ixo
