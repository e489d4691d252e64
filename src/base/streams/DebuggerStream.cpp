/*
 * Lends one member buffer again and again, whatever the stream position, so its text goes out on
 * each flush or release before the next block overwrites it.
 */
#include "base/streams/DebuggerStream.h"

#include "base/core/Singleton.h"
#include "platform/os/OSdebug.h"
#include "platform/os/OSthread.h"

namespace ixo
{

void DebuggerBlockProvider::GetBlock(uint32_t, uint8_t** block, uint8_t** cursor, uint8_t** end)
{
    *block = m_Block;
    *cursor = m_Block;
    *end = m_Block + kBlockSize;
}

// The array holds one character more than the block, so the terminator of a full block lands at
// index 1023, past the text.
void DebuggerBlockProvider::Emit(uint8_t* cursor)
{
    *cursor = 0;
    OS_OutputDebugString(reinterpret_cast<const char*>(m_Block));
    OS_Sleep(1);
}

void DebuggerBlockProvider::Flush(uint8_t*, uint8_t* cursor)
{
    Emit(cursor);
}

void DebuggerBlockProvider::ReleaseBlock(uint8_t*)
{
    Emit(m_Block + kBlockSize);
}

DebuggerStream* DebuggerStream::GetInstance()
{
    return Singleton<DebuggerStream>::GetInstance();
}

BlockWriterStream* GetDebuggerStream()
{
    static BlockWriterStream* s_pCached = DebuggerStream::GetInstance();
    return s_pCached;
}

}  // namespace ixo
