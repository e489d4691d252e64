/*
 * Moves bytes between callers and blocks lent by a provider, for writing and for reading. A null
 * m_pBlock means no block is held, and the next call then asks the provider for the one at
 * m_ulPosition. So the position must advance together with the cursor before a block is released.
 * Blocks are released as soon as they are used up, and a fresh block with no bytes in it ends a
 * transfer early.
 */
#include "base/streams/BlockStream.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace ixo
{

void BlockStream::EnsureBlock()
{
    if (!m_pBlock) m_pProvider->GetBlock(m_ulPosition, &m_pBlock, &m_pCursor, &m_pEnd);
}

void BlockStream::ReleaseCurrent()
{
    m_pProvider->ReleaseBlock(m_pBlock);
    m_pBlock = nullptr;
}

uint32_t BlockWriterStream::Write(const void* data, uint32_t length)
{
    EnsureBlock();
    const auto* source = static_cast<const uint8_t*>(data);
    uint32_t start = m_ulPosition;
    uint32_t room = static_cast<uint32_t>(m_pEnd - m_pCursor);
    // The test is >= so that an exactly filled block goes back at once. With 100 bytes of room in
    // each block, 250 bytes go out as 100, 100 and 50, while 100 bytes fill one block and return
    // without fetching another.
    while (length >= room && length > 0)
    {
        // Fill the block, give it back, take the next.
        std::memcpy(m_pCursor, source, room);
        m_pCursor += room;
        m_ulPosition += room;
        source += room;
        length -= room;
        ReleaseCurrent();
        if (length == 0) return m_ulPosition - start;
        EnsureBlock();
        room = static_cast<uint32_t>(m_pEnd - m_pCursor);
        if (room == 0) return m_ulPosition - start;  // provider has no room left
    }
    std::memcpy(m_pCursor, source, length);
    m_pCursor += length;
    m_ulPosition += length;
    return m_ulPosition - start;
}

void BlockWriterStream::FlushPending()
{
    if (m_pBlock && m_pProvider->m_bOpen)
    {
        m_pProvider->Flush(m_pBlock, m_pCursor);
        // The provider has taken the block, so the next Write must fetch one again at
        // m_ulPosition.
        m_pBlock = nullptr;
    }
}

uint32_t BlockReaderStream::Read(void* destination, uint32_t length)
{
    EnsureBlock();
    auto* out = static_cast<uint8_t*>(destination);
    uint32_t start = m_ulPosition;
    uint32_t left = static_cast<uint32_t>(m_pEnd - m_pCursor);
    while (length >= left && length > 0)
    {
        std::memcpy(out, m_pCursor, left);
        m_pCursor += left;
        m_ulPosition += left;
        out += left;
        length -= left;
        ReleaseCurrent();
        if (length == 0) return m_ulPosition - start;
        EnsureBlock();
        left = static_cast<uint32_t>(m_pEnd - m_pCursor);
        // A short count is how the caller learns that the data ended.
        if (left == 0) return m_ulPosition - start;  // end of the data
    }
    std::memcpy(out, m_pCursor, length);
    m_pCursor += length;
    m_ulPosition += length;
    return m_ulPosition - start;
}

void BlockReaderStream::ReadByte(void* out)
{
    EnsureBlock();
    // At the end of the data, out keeps its old value and the position stays put.
    if (m_pCursor >= m_pEnd) return;  // nothing left to read
    *static_cast<uint8_t*>(out) = *m_pCursor++;
    ++m_ulPosition;
    if (m_pCursor == m_pEnd) ReleaseCurrent();
}

void BlockReaderStream::ReadSmall(void* out, uint32_t size)
{
    EnsureBlock();
    uint32_t left = static_cast<uint32_t>(m_pEnd - m_pCursor);
    if (left >= size)
    {
        std::memcpy(out, m_pCursor, size);
        m_pCursor += size;
        m_ulPosition += size;
        if (left == size) ReleaseCurrent();
        return;
    }
    auto* bytes = static_cast<uint8_t*>(out);
    // The value straddles two blocks or the data runs out. With 3 bytes left, Read4 takes those 3,
    // ReadByte releases the block, and the fourth comes from the next one.
    for (uint32_t i = 0; i < size; ++i) ReadByte(bytes + i);
}

void BlockReaderStream::Read2(void* out)
{
    ReadSmall(out, 2);
}

void BlockReaderStream::Read4(void* out)
{
    ReadSmall(out, 4);
}

void BlockReaderStream::Read8(void* out)
{
    ReadSmall(out, 8);
}

uint32_t BlockReaderStream::ReadArray(void* destination, uint32_t count, uint32_t stride, uint32_t size)
{
    // Packed elements go in one bulk read, and the division counts whole elements only: 10 bytes
    // read at size 4 give 2.
    if (stride == size) return Read(destination, count * size) / size;
    auto* out = static_cast<uint8_t*>(destination);
    // Bytes between elements are left untouched: size 4 with stride 8 fills offsets 0, 8 and 16.
    // The size_t cast keeps large offsets from wrapping at 32 bits.
    for (uint32_t i = 0; i < count; ++i) ReadSmall(out + static_cast<size_t>(i) * stride, size);
    return count;
}

uint32_t BlockReaderStream::ReadArray1(void* destination, uint32_t count, uint32_t stride)
{
    return ReadArray(destination, count, stride, 1);
}

uint32_t BlockReaderStream::ReadArray2(void* destination, uint32_t count, uint32_t stride)
{
    return ReadArray(destination, count, stride, 2);
}

uint32_t BlockReaderStream::ReadArray4(void* destination, uint32_t count, uint32_t stride)
{
    return ReadArray(destination, count, stride, 4);
}

uint32_t BlockReaderStream::ReadArray8(void* destination, uint32_t count, uint32_t stride)
{
    return ReadArray(destination, count, stride, 8);
}

void StreamPrintf(BlockWriterStream* stream, const char* format, ...)
{
    char buffer[2048];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    // For text that fits, n leaves out the terminator, so "abc" writes 3 bytes.
    uint32_t length = (n < 0 || n >= static_cast<int>(sizeof(buffer))) ? sizeof(buffer) : static_cast<uint32_t>(n);
    if (n < 0) buffer[sizeof(buffer) - 1] = 0;
    stream->Write(buffer, length);
}

}  // namespace ixo
