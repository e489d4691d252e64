#pragma once
// Read-ahead for long sequential reads. A reader opens a stream over a byte
// range of a file; Pump keeps block reads queued on the file's device ahead of
// the reader, up to the stream's target (a lone stream asks for two blocks per
// read, so that one system call brings them both; competing streams one each);
// Read copies bytes out of the blocks that have arrived, oldest first, and
// never waits. Peek lends the arrived bytes in place instead of copying them,
// and RunQueued lets a reader with nothing to read run its own queued block
// reads alongside the I/O thread (ReadAheadBlockProvider does both). All streams share
// one budget, the disk cache's size, so the read-ahead never asks for more
// cache blocks than exist. A block read that found no free cache block is
// asked for again by the next Pump, so a full cache delays a stream instead of
// stalling it.
//
// To read bytes [start, start + length) of a virtual file:
//     FileObject* file = FileManager::GetInstance()->Open(path, FILE_OPEN_READ);
//     ReadAhead_Create(file->GetDevice());                 // once per process
//     ReadAheadStream* stream = ReadAheadStream_Create(file, target);
//     ReadAheadManager* manager = ReadAhead_GetManager();
//     manager->Open(stream, start, length);
//     while (got < length) { manager->Pump(); got += manager->Read(stream, length - got, out + got);
//                            /* yield or sleep while nothing came */ }
//     manager->Close(stream); ReadAheadStream_Destroy(stream); delete file;

#include "base/files/FileDevice.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace ixo
{

class ReadAheadStream : public FileHeapObject
{
public:
    /// Bytes arrived and not read, less the offset into the first block.
    std::atomic<int32_t> m_lAvailable{0};
    /// Bytes requested and not yet arrived.
    std::atomic<int32_t> m_lInFlight{0};
    uint32_t m_ulTarget = 0;      // bytes the stream tries to keep ahead
    uint32_t m_ulNextBlock = 0;   // next block index to request
    uint32_t m_ulEnd = 0;         // one past the range's last byte; 0 when closed
    uint32_t m_ulRemaining = 0;   // bytes of the range not yet read
    FileObject* m_pFile = nullptr;
    uint32_t m_ulConsumed = 0;    // consumed blocks of the first request
    uint32_t m_ulOffset = 0;      // offset into the first unconsumed block
    std::vector<FileRequest*> m_Requests;       // oldest first
    std::vector<ReadAheadStream*> m_SubStreams;  // destroyed with the stream

    bool IsOpen() const { return m_ulEnd != 0; }
    /// Available bytes >= n.
    bool HasBytes(uint32_t n) const { return m_lAvailable.load() >= static_cast<int64_t>(n); }

    /// Counts the block reads of the stream that have arrived; a reader
    /// takes it before looking for bytes and hands it to WaitForArrival.
    uint32_t GetArrivals() const { return m_ulArrivals.load(); }
    /// Sleeps until a block read arrives after arrivals was taken, or at most
    /// milliseconds (a read that found no free cache block arrives never and
    /// is asked for again only by the next Pump). Answers at once when one
    /// has arrived already.
    void WaitForArrival(uint32_t arrivals, uint32_t milliseconds);
    /// Called with each arrival: wakes the readers waiting, if any (none
    /// waits while the stream keeps ahead of its reader, so a wake-up costs
    /// nothing then).
    void NotifyArrival();

private:
    std::atomic<uint32_t> m_ulArrivals{0};
    std::atomic<uint32_t> m_ulWaiters{0};
    std::mutex m_WaitMutex;
    std::condition_variable m_Arrived;
};

class ReadAheadManager : public FileHeapObject
{
public:
    /// Takes a reference on device; budget and block size come from the cache.
    explicit ReadAheadManager(FileDevice* device);
    /// Closes every stream still open.
    ~ReadAheadManager();
    ReadAheadManager(const ReadAheadManager&) = delete;
    ReadAheadManager& operator=(const ReadAheadManager&) = delete;

    /// Starts reading [start, start + length), cut at the file's size; an open
    /// stream is closed first.
    void Open(ReadAheadStream* stream, uint32_t start, uint32_t length);
    /// Queues more block reads for every open stream.
    void Pump();
    /// Copies up to length bytes that have arrived; never waits. Reading the
    /// range's last byte closes the stream. A null destination skips the
    /// bytes without copying them (after Peek).
    uint32_t Read(ReadAheadStream* stream, uint32_t length, void* destination);
    /// Lends the arrived bytes at the read position that lie in one cache
    /// block, without copying: answers them and their count in bytes (null and
    /// 0 when none has arrived). They stay valid until the stream's next Read
    /// or Close; Read (stream, n, nullptr) then moves past n of them. When the
    /// file turns out to end before the range, the stream closes.
    const uint8_t* Peek(ReadAheadStream* stream, uint32_t* bytes);
    /// Runs the stream's oldest block read still waiting in its device's
    /// queue on the calling thread, so that a reader with nothing to read
    /// reads alongside the I/O thread instead of idling; false when none
    /// waits.
    bool RunQueued(ReadAheadStream* stream);
    /// Drops the stream's pending reads; it may be opened again.
    void Close(ReadAheadStream* stream);
    /// Moves an open stream's end position closer (never further, never
    /// before what was read); blocks past it are not requested. Reaching the
    /// read position closes the stream.
    void SetEnd(ReadAheadStream* stream, uint32_t end);
    /// Every block of the range requested and none in flight.
    bool IsComplete(ReadAheadStream* stream);

    int32_t GetBudget() const { return m_lBudget; }
    uint32_t GetOpenCount() const { return static_cast<uint32_t>(m_Streams.size()); }

private:
    void Fill(ReadAheadStream* stream, float factor);
    void RetryFailed(ReadAheadStream* stream);
    /// Blocks the next read of stream asks for, wanted being how many the
    /// stream may still ask for now; 0 to wait.
    uint32_t GroupSize(const ReadAheadStream* stream, uint32_t wanted) const;
    bool CopyRequest(ReadAheadStream* stream, FileRequest* request, uint8_t* out, uint32_t length,
                     uint32_t* copied);
    void CloseLocked(ReadAheadStream* stream);
    /// Blocks of budget a completed request still holds when it is handed
    /// back: those it holds and those it asked for and never got.
    static uint32_t HeldBudgetBlocks(const FileRequest* request);

    std::vector<ReadAheadStream*> m_Streams;  // the open streams
    OS_CriticalSection m_Lock;
    FileDevice* m_pDevice;
    int32_t m_lBudget;       // bytes that may still be requested
    uint32_t m_ulBlockSize;
    float m_fFill = 0.0f;
    uint32_t m_ulRequestLimit;  // per stream while several are open
};

/// Creates the process's manager over device (once; later calls do nothing).
void ReadAhead_Create(FileDevice* device);
/// The process's manager; null before ReadAhead_Create.
ReadAheadManager* ReadAhead_GetManager();
ReadAheadStream* ReadAheadStream_Create(FileObject* file, uint32_t target);
/// The stream must be closed; its sub-streams are closed and destroyed.
void ReadAheadStream_Destroy(ReadAheadStream* stream);

}  // namespace ixo
