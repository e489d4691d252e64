#include "base/files/ReadAheadStream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace ixo
{
namespace
{
ReadAheadManager* s_pManager = nullptr;
OS_CriticalSection s_CreateLock;

uint32_t CacheBlockSize()
{
    return DiskCache::GetBlockSize();
}

/// The count blocks of one read of a stream arrived (on the thread that ran
/// the read).
template <int32_t count>
void OnBlocksArrived(uintptr_t argument)
{
    auto* stream = reinterpret_cast<ReadAheadStream*>(argument);
    int32_t size = count * static_cast<int32_t>(CacheBlockSize());
    stream->m_lAvailable.fetch_add(size);
    stream->m_lInFlight.fetch_sub(size);
    stream->NotifyArrival();
}

/// Blocks asked for by one read of a lone stream: one system call brings
/// 512 KB, and with the 3 MB target six reads stay ahead of the reader. A
/// read is also the share of the copying that a reader with nothing to use
/// takes from the queue (ReadAheadBlockProvider): while it copies, the bytes
/// the I/O thread brings wait for it. With four blocks a read the reader
/// took held it long enough that it copied more than its share (its thread
/// used about 1.7 times the I/O thread's processor time per GB) and set the
/// pace; with two, the two threads' times are even. More, smaller reads
/// cost more wake-ups, which is why a read is not one block.
constexpr uint32_t kGroup = 2;
const FILE_tdpfn_Callback s_Arrived[kGroup] = {&OnBlocksArrived<1>, &OnBlocksArrived<2>};

/// The bytes a stream has arrived and still in flight. An arrival adds to
/// the bytes available before it takes from those in flight, so reading the
/// bytes in flight first may count a read arriving meanwhile twice but never
/// misses it: a stream never asks for more blocks than its target, which
/// would take cache blocks other files keep.
int64_t BytesAhead(const ReadAheadStream* stream)
{
    int64_t inFlight = stream->m_lInFlight.load();
    return inFlight + stream->m_lAvailable.load();
}

}  // namespace

void ReadAheadStream::NotifyArrival()
{
    // Sequentially consistent with the waiter's count and check: either the
    // waiter sees this arrival, or this sees the waiter and wakes it (under
    // its mutex, so the wake-up cannot fall between its check and its sleep).
    m_ulArrivals.fetch_add(1);
    if (m_ulWaiters.load() == 0) return;
    std::lock_guard<std::mutex> lock(m_WaitMutex);
    m_Arrived.notify_all();
}

void ReadAheadStream::WaitForArrival(uint32_t arrivals, uint32_t milliseconds)
{
    std::unique_lock<std::mutex> lock(m_WaitMutex);
    m_ulWaiters.fetch_add(1);
    m_Arrived.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return m_ulArrivals.load() != arrivals; });
    m_ulWaiters.fetch_sub(1);
}

ReadAheadManager::ReadAheadManager(FileDevice* device)
    : m_pDevice(device),
      m_lBudget(static_cast<int32_t>(DiskCache::GetTotalSize())),
      m_ulBlockSize(DiskCache::GetBlockSize())
{
    m_pDevice->AddRef();
    uint64_t limit = m_ulBlockSize ? static_cast<uint64_t>(DiskCache::GetTotalSize()) * 3 / (m_ulBlockSize * 4ull) : 0;
    m_ulRequestLimit = static_cast<uint32_t>(limit);
}

ReadAheadManager::~ReadAheadManager()
{
    OS_Lock lock(m_Lock);
    while (!m_Streams.empty()) CloseLocked(m_Streams.back());
    m_pDevice->Release();
}

void ReadAheadManager::Open(ReadAheadStream* stream, uint32_t start, uint32_t length)
{
    OS_Lock lock(m_Lock);
    if (stream->IsOpen()) CloseLocked(stream);
    stream->m_ulNextBlock = start / m_ulBlockSize;
    stream->m_ulOffset = start % m_ulBlockSize;
    stream->m_ulConsumed = 0;
    stream->m_lAvailable = -static_cast<int32_t>(stream->m_ulOffset);
    stream->m_lInFlight = 0;
    uint64_t end = static_cast<uint64_t>(start) + length;
    uint64_t size = stream->m_pFile->GetSize();
    if (size < 0x100000000ull) end = std::min(end, size);
    end = std::min<uint64_t>(end, 0xFFFFFFFFu);
    // A range that lies wholly past the end holds nothing: the stream stays closed.
    if (end <= start) return;
    stream->m_ulEnd = static_cast<uint32_t>(end);
    stream->m_ulRemaining = static_cast<uint32_t>(end - start);
    m_Streams.push_back(stream);
}

void ReadAheadManager::RetryFailed(ReadAheadStream* stream)
{
    // A read that found every cache block taken has ended without arriving;
    // it keeps its place, budget and bytes in flight and is asked for again.
    for (FileRequest*& request : stream->m_Requests)
    {
        if (!request->IsFailed()) continue;
        uint32_t count = request->GetRequestedCount();
        FileRequest* retry = stream->m_pFile->ReadBlocksNotify(request->GetFirstBlock(), count, s_Arrived[count - 1],
                                                               reinterpret_cast<uintptr_t>(stream));
        request->GetFile()->GetDevice()->ReleaseRequest(request);
        request = retry;
    }
}

uint32_t ReadAheadManager::GroupSize(const ReadAheadStream* stream, uint32_t wanted) const
{
    // A lone stream asks for its blocks kGroup at a time, and waits until a
    // whole group is wanted while a group or more is still ahead of its
    // reader; competing streams ask for one block at a time.
    uint64_t next = static_cast<uint64_t>(stream->m_ulNextBlock) * m_ulBlockSize;
    uint32_t toEnd = static_cast<uint32_t>((stream->m_ulEnd - next + m_ulBlockSize - 1) / m_ulBlockSize);
    uint32_t budget = static_cast<uint32_t>(std::max(m_lBudget, 0)) / m_ulBlockSize;
    if (m_Streams.size() > 1) return std::min(1u, budget);
    uint32_t group = std::min({kGroup, toEnd, budget});
    int64_t ahead = BytesAhead(stream);
    if (wanted < group && ahead >= static_cast<int64_t>(kGroup) * m_ulBlockSize) return 0;
    return group;
}

void ReadAheadManager::Fill(ReadAheadStream* stream, float factor)
{
    RetryFailed(stream);
    // ratio = ahead / target and want = target x (factor - ratio), taken as
    // factor x target - ahead in doubles, where every value is exact: in
    // floats the ratio rounds, and a stream one group short of its target
    // would want a hair less than a group and ask for nothing.
    double ahead = static_cast<double>(BytesAhead(stream));
    double target = stream->m_ulTarget;
    if (target == 0 || ahead >= target) return;
    double want = std::min(static_cast<double>(stream->m_ulRemaining), target * factor - ahead);
    uint32_t n = std::max<uint32_t>(static_cast<uint32_t>(want) / m_ulBlockSize, 1);
    if (m_Streams.size() > 1)
    {
        uint32_t held = static_cast<uint32_t>(stream->m_Requests.size());
        n = std::min(n, held < m_ulRequestLimit ? m_ulRequestLimit - held : 0);
    }
    while (n > 0)
    {
        if (static_cast<uint64_t>(stream->m_ulNextBlock) * m_ulBlockSize >= stream->m_ulEnd) break;
        uint32_t count = std::min(GroupSize(stream, n), n);
        if (count == 0) break;
        int32_t bytes = static_cast<int32_t>(count * m_ulBlockSize);
        m_lBudget -= bytes;
        FileRequest* request = stream->m_pFile->ReadBlocksNotify(stream->m_ulNextBlock, count, s_Arrived[count - 1],
                                                                 reinterpret_cast<uintptr_t>(stream));
        if (!request)
        {
            m_lBudget += bytes;
            break;
        }
        stream->m_Requests.push_back(request);
        stream->m_ulNextBlock += count;
        stream->m_lInFlight.fetch_add(bytes);
        n -= count;
    }
}

void ReadAheadManager::Pump()
{
    OS_Lock lock(m_Lock);
    m_fFill = std::min(static_cast<float>(m_Streams.size()), 2.0f);
    // Fill may close nothing, so the list is stable while it is walked.
    for (ReadAheadStream* stream : m_Streams) Fill(stream, m_fFill);
}

bool ReadAheadManager::CopyRequest(ReadAheadStream* stream, FileRequest* request, uint8_t* out, uint32_t length,
                                   uint32_t* copied)
{
    // Answers true when the request's blocks are all consumed.
    for (; stream->m_ulConsumed < request->GetBlockCount(); ++stream->m_ulConsumed)
    {
        CacheBlock* block = request->GetBlock(stream->m_ulConsumed);
        uint32_t inBlock = block->m_ulBytes > stream->m_ulOffset ? block->m_ulBytes - stream->m_ulOffset : 0;
        uint32_t n = std::min({inBlock, stream->m_ulRemaining, length - *copied});
        if (out) std::memcpy(out + *copied, block->m_pData + stream->m_ulOffset, n);
        *copied += n;
        stream->m_ulOffset += n;
        stream->m_ulRemaining -= n;
        stream->m_lAvailable.fetch_sub(static_cast<int32_t>(n));
        if (stream->m_ulOffset < block->m_ulBytes && stream->m_ulRemaining > 0) return false;  // wanted length reached
        // A short block ends the file: nothing of the range lies beyond it.
        if (block->m_ulBytes < m_ulBlockSize) stream->m_ulRemaining = 0;
        request->DropBlock(stream->m_ulConsumed);
        m_lBudget += static_cast<int32_t>(m_ulBlockSize);
        stream->m_ulOffset = 0;
        if (stream->m_ulRemaining == 0)
        {
            ++stream->m_ulConsumed;
            return true;
        }
    }
    return true;
}

uint32_t ReadAheadManager::Read(ReadAheadStream* stream, uint32_t length, void* destination)
{
    OS_Lock lock(m_Lock);
    auto* out = static_cast<uint8_t*>(destination);
    uint32_t copied = 0;
    while (copied < length && stream->IsOpen() && !stream->m_Requests.empty())
    {
        FileRequest* request = stream->m_Requests.front();
        if (request->GetState() != FileRequest::STATE_COMPLETE) break;
        if (!CopyRequest(stream, request, out, length, &copied)) break;
        // Every block the stream wants of the request is consumed: hand it
        // back, with the budget of the blocks it holds still (past a closer
        // end) or never got (the file ended inside it).
        stream->m_Requests.erase(stream->m_Requests.begin());
        stream->m_ulConsumed = 0;
        m_lBudget += static_cast<int32_t>(m_ulBlockSize * HeldBudgetBlocks(request));
        request->GetFile()->GetDevice()->ReleaseRequest(request);
        if (stream->m_ulRemaining == 0) CloseLocked(stream);
    }
    return copied;
}

bool ReadAheadManager::RunQueued(ReadAheadStream* stream)
{
    // Under the lock, so that no Close or Read hands the request back while
    // it runs here.
    OS_Lock lock(m_Lock);
    for (FileRequest* request : stream->m_Requests)
    {
        if (request->GetState() != FileRequest::STATE_QUEUED) continue;
        if (request->GetFile()->GetDevice()->RunQueued(request)) return true;
    }
    return false;
}

const uint8_t* ReadAheadManager::Peek(ReadAheadStream* stream, uint32_t* bytes)
{
    OS_Lock lock(m_Lock);
    *bytes = 0;
    if (!stream->IsOpen() || stream->m_Requests.empty()) return nullptr;
    FileRequest* request = stream->m_Requests.front();
    if (request->GetState() != FileRequest::STATE_COMPLETE || stream->m_ulConsumed >= request->GetBlockCount())
        return nullptr;
    CacheBlock* block = request->GetBlock(stream->m_ulConsumed);
    if (block->m_ulBytes <= stream->m_ulOffset)
    {
        // A short block read to its end: the file ended before the range.
        request->DropBlock(stream->m_ulConsumed);
        m_lBudget += static_cast<int32_t>(m_ulBlockSize);
        CloseLocked(stream);
        return nullptr;
    }
    *bytes = std::min(block->m_ulBytes - stream->m_ulOffset, stream->m_ulRemaining);
    return block->m_pData + stream->m_ulOffset;
}

uint32_t ReadAheadManager::HeldBudgetBlocks(const FileRequest* request)
{
    // Blocks consumed gave their budget back when dropped (their entries are
    // null); blocks the request never got (the file ended inside it, so its
    // list is shorter than asked) still hold theirs, as do blocks not read.
    uint32_t held = request->GetRequestedCount() - std::min(request->GetRequestedCount(), request->GetBlockCount());
    for (uint32_t i = 0; i < request->GetBlockCount(); ++i) held += request->GetBlock(i) != nullptr;
    return held;
}

void ReadAheadManager::CloseLocked(ReadAheadStream* stream)
{
    auto at = std::find(m_Streams.begin(), m_Streams.end(), stream);
    if (at != m_Streams.end())
    {
        for (FileRequest* request : stream->m_Requests)
        {
            // A request still queued or running gives back all it asked for:
            // its block list belongs to the I/O thread until it completes, so
            // only a completed request's list is read.
            uint32_t returned = request->GetRequestedCount();
            if (request->GetState() == FileRequest::STATE_COMPLETE) returned = HeldBudgetBlocks(request);
            m_lBudget += static_cast<int32_t>(m_ulBlockSize * returned);
            request->GetFile()->GetDevice()->ReleaseRequest(request);
        }
        m_Streams.erase(at);
    }
    stream->m_Requests.clear();
    stream->m_lAvailable = 0;
    stream->m_lInFlight = 0;
    stream->m_ulNextBlock = 0;
    stream->m_ulEnd = 0;
    stream->m_ulRemaining = 0;
    stream->m_ulConsumed = 0;
    stream->m_ulOffset = 0;
}

void ReadAheadManager::Close(ReadAheadStream* stream)
{
    OS_Lock lock(m_Lock);
    CloseLocked(stream);
}

void ReadAheadManager::SetEnd(ReadAheadStream* stream, uint32_t end)
{
    OS_Lock lock(m_Lock);
    if (!stream->IsOpen() || end >= stream->m_ulEnd) return;
    uint32_t position = stream->m_ulEnd - stream->m_ulRemaining;
    end = std::max(end, position);
    stream->m_ulRemaining -= stream->m_ulEnd - end;
    stream->m_ulEnd = end;
    if (stream->m_ulRemaining == 0) CloseLocked(stream);
}

bool ReadAheadManager::IsComplete(ReadAheadStream* stream)
{
    OS_Lock lock(m_Lock);
    return static_cast<uint64_t>(stream->m_ulNextBlock) * m_ulBlockSize >= stream->m_ulEnd &&
           stream->m_lInFlight.load() == 0;
}

void ReadAhead_Create(FileDevice* device)
{
    OS_Lock lock(s_CreateLock);
    if (s_pManager) return;
    s_pManager = new ReadAheadManager(device);
    // Destroyed at exit before the allocators and the device it holds, which
    // were created before it.
    std::atexit([] {
        OS_Lock exitLock(s_CreateLock);
        delete s_pManager;
        s_pManager = nullptr;
    });
}

ReadAheadManager* ReadAhead_GetManager()
{
    OS_Lock lock(s_CreateLock);
    return s_pManager;
}

ReadAheadStream* ReadAheadStream_Create(FileObject* file, uint32_t target)
{
    auto* stream = new ReadAheadStream;
    stream->m_pFile = file;
    stream->m_ulTarget = target;
    return stream;
}

void ReadAheadStream_Destroy(ReadAheadStream* stream)
{
    if (!stream) return;
    for (ReadAheadStream* sub : stream->m_SubStreams)
    {
        if (ReadAheadManager* manager = ReadAhead_GetManager()) manager->Close(sub);
        ReadAheadStream_Destroy(sub);
    }
    delete stream;
}

}  // namespace ixo

