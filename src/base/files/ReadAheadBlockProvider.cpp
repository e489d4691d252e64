#include "base/files/ReadAheadBlockProvider.h"

#include <thread>

namespace ixo
{
namespace
{
/// Checks of the arrived-byte count before the processor is yielded: about
/// the time a block read takes.
constexpr uint32_t kSpins = 2000;

void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}
}  // namespace

ReadAheadBlockProvider::ReadAheadBlockProvider(ReadAheadManager* manager, ReadAheadStream* stream)
    : m_pManager(manager), m_pStream(stream)
{
}

void ReadAheadBlockProvider::GetBlock(uint32_t, uint8_t** block, uint8_t** cursor, uint8_t** end)
{
    *block = *cursor = *end = m_Empty;
    m_ulLent = 0;
    for (;;)
    {
        m_pManager->Pump();
        uint32_t bytes = 0;
        const uint8_t* lent = m_pManager->Peek(m_pStream, &bytes);
        if (lent)
        {
            // The stream only reads the block: the const goes for the
            // provider interface's sake.
            *block = *cursor = const_cast<uint8_t*>(lent);
            *end = *block + bytes;
            m_ulLent = bytes;
            return;
        }
        if (!m_pStream->IsOpen()) return;
        if (m_pManager->RunQueued(m_pStream)) continue;
        for (uint32_t i = 0; i < kSpins && !m_pStream->HasBytes(1); ++i) CpuRelax();
        if (!m_pStream->HasBytes(1)) std::this_thread::yield();
    }
}

void ReadAheadBlockProvider::ReleaseBlock(uint8_t*)
{
    if (m_ulLent) m_pManager->Read(m_pStream, m_ulLent, nullptr);
    m_ulLent = 0;
}

}  // namespace ixo
