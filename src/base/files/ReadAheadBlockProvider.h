#pragma once
// A block-stream provider over a read-ahead stream: each block it lends is
// the part of a disk-cache block that the read-ahead has brought in at the
// stream's read position, lent in place (no copy), and giving it back moves
// the read-ahead past it. A block reader stream over it reads a file range
// sequentially; a caller that can use the bytes where they lie takes the
// blocks straight from GetBlock.
//
// GetBlock waits for its bytes: it keeps the read-ahead pumped and lends
// what has arrived; when nothing has, it runs the stream's oldest block read
// still waiting in the device's queue on the calling thread (so the reader
// reads only while it would otherwise wait, and the I/O thread's reads
// overlap its use of the bytes), and otherwise sleeps until the stream's
// next read arrives (at most 1 ms, after which it pumps again: a read that
// found every cache block taken is asked for again only by a Pump). It never
// spins: on a busy machine the I/O thread may wait long for a processor, and
// a spinning reader would burn its own for all that time.

#include "base/files/ReadAheadStream.h"
#include "base/streams/BlockStream.h"

namespace ixo
{

class ReadAheadBlockProvider : public BlockProvider
{
public:
    /// manager and stream stay owned by the caller; the stream is opened on
    /// the range to read before the first block is asked for.
    ReadAheadBlockProvider(ReadAheadManager* manager, ReadAheadStream* stream);

    /// Lends the arrived bytes at the stream's read position (position is
    /// the block stream's and is not used: the read-ahead keeps its own);
    /// past the end of the range, an empty block.
    void GetBlock(uint32_t position, uint8_t** block, uint8_t** cursor, uint8_t** end) override;
    void Flush(uint8_t*, uint8_t*) override {}
    /// Moves the stream past the bytes lent (a block stream gives a block back
    /// once it has read all of it).
    void ReleaseBlock(uint8_t* block) override;

private:
    ReadAheadManager* m_pManager;
    ReadAheadStream* m_pStream;
    uint32_t m_ulLent = 0;  // bytes of the block lent, 0 when none is
    uint8_t m_Empty[1] = {};
};

}  // namespace ixo
