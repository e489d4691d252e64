#pragma once
// Block streams: a reader or writer that copies through memory blocks lent by
// a provider one at a time. The provider decides what a block is (a buffer for
// the debugger output, a pack file's read buffer, ...). The stream asks for
// the block that serves its position, uses it up, gives it back and asks for
// the next.

#include <cstdint>

namespace ixo
{

class BlockProvider
{
public:
    virtual ~BlockProvider() = default;
    /// Lends the block serving stream position; cursor is where the stream
    /// reads or writes next, end one past the block's last byte.
    virtual void GetBlock(uint32_t position, uint8_t** block, uint8_t** cursor, uint8_t** end) = 0;
    /// Makes the bytes written in block up to cursor take effect.
    virtual void Flush(uint8_t* block, uint8_t* cursor) = 0;
    /// Takes back a block the stream has used up.
    virtual void ReleaseBlock(uint8_t* block) = 0;

    /// A stream flushes only through an open provider.
    bool m_bOpen = true;
};

class BlockStream
{
public:
    explicit BlockStream(BlockProvider* provider) : m_pProvider(provider) {}
    uint32_t GetPosition() const { return m_ulPosition; }
    BlockProvider* GetProvider() const { return m_pProvider; }

protected:
    void EnsureBlock();
    void ReleaseCurrent();

    BlockProvider* m_pProvider;
    uint8_t* m_pBlock = nullptr;  // null while no block is lent
    uint8_t* m_pCursor = nullptr;
    uint8_t* m_pEnd = nullptr;
    uint32_t m_ulPosition = 0;  // bytes read or written so far
};

class BlockWriterStream : public BlockStream
{
public:
    using BlockStream::BlockStream;
    /// Answers the bytes written. A write that spans blocks leaves the last one
    /// lent: its bytes reach the provider on the next release or FlushPending.
    uint32_t Write(const void* data, uint32_t length);
    /// Flushes the lent block (when the provider is open) and forgets it.
    void FlushPending();
};

class BlockReaderStream : public BlockStream
{
public:
    using BlockStream::BlockStream;
    uint32_t Read(void* destination, uint32_t length);
    void ReadByte(void* out);
    void Read2(void* out);
    void Read4(void* out);
    void Read8(void* out);
    /// count elements of 1, 2, 4 or 8 bytes stored back to back, placed stride
    /// bytes apart in destination; answers the elements read.
    uint32_t ReadArray1(void* destination, uint32_t count, uint32_t stride);
    uint32_t ReadArray2(void* destination, uint32_t count, uint32_t stride);
    uint32_t ReadArray4(void* destination, uint32_t count, uint32_t stride);
    uint32_t ReadArray8(void* destination, uint32_t count, uint32_t stride);

private:
    void ReadSmall(void* out, uint32_t size);
    uint32_t ReadArray(void* destination, uint32_t count, uint32_t stride, uint32_t size);
};

/// Formats into a 2048-character buffer and writes the characters (on overflow
/// or a format error, 2048 characters with the last a NUL).
void StreamPrintf(BlockWriterStream* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace ixo
