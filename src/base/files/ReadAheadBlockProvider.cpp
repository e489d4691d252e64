#include "base/files/ReadAheadBlockProvider.h"

namespace ixo
{
namespace
{
/// Longest sleep before the read-ahead is pumped again: a read that found
/// every cache block taken never arrives and is asked for again by a Pump.
constexpr uint32_t kWaitMilliseconds = 1;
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
        // Taken before looking, so that a read arriving meanwhile ends the
        // wait below at once.
        uint32_t arrivals = m_pStream->GetArrivals();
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
        // Nothing to use yet: a read still queued runs here rather than
        // waiting for the I/O thread to come to it. Never while bytes wait: a
        // reader that did so would take every read as soon as it is queued,
        // before the I/O thread wakes for it, and copy the whole file itself
        // with nothing overlapping its use of the bytes.
        if (m_pManager->RunQueued(m_pStream)) continue;
        if (!m_pStream->IsOpen()) return;
        // The block wanted is being read on the I/O thread: sleep until a
        // read arrives. Spinning would burn a core for as long as the I/O
        // thread waits for one, which on a busy machine is most of the time.
        m_pStream->WaitForArrival(arrivals, kWaitMilliseconds);
    }
}

void ReadAheadBlockProvider::ReleaseBlock(uint8_t*)
{
    if (m_ulLent) m_pManager->Read(m_pStream, m_ulLent, nullptr);
    m_ulLent = 0;
}

}  // namespace ixo
