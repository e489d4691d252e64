#pragma once
// The text stream that statistics dumps and error texts are written to; it
// ends in the debugger output, 1023 characters at a time.

#include "base/streams/BlockStream.h"

namespace ixo
{

/// Provider of one 1023-character block; a released or flushed block goes to
/// the debugger output (then a 1 ms pause, as the debugger output needs).
class DebuggerBlockProvider : public BlockProvider
{
public:
    static constexpr uint32_t kBlockSize = 1023;
    void GetBlock(uint32_t position, uint8_t** block, uint8_t** cursor, uint8_t** end) override;
    void Flush(uint8_t* block, uint8_t* cursor) override;
    void ReleaseBlock(uint8_t* block) override;

private:
    void Emit(uint8_t* cursor);
    uint8_t m_Block[kBlockSize + 1];
};

class DebuggerStream : public BlockWriterStream
{
public:
    static constexpr const char* kClassName = "ixo::DebuggerStream";
    DebuggerStream() : BlockWriterStream(&m_Provider) {}
    static DebuggerStream* GetInstance();

private:
    DebuggerBlockProvider m_Provider;
};

/// The cached debugger stream.
BlockWriterStream* GetDebuggerStream();

}  // namespace ixo
