/*
 * Serialises values into a growing byte buffer and reads them back from a private copy, with a
 * checksum helper alongside. The integer helpers fix the byte order as lowest byte first, and the
 * typed reads and writes are built on them, with floats travelling as their 32-bit patterns. All
 * typed access here ends in Write or Read, which alone move the data and check the bounds.
 */
#include "pc/PCChunk.h"

#include "base/memory/Allocator.h"

#include "base/core/Exception.h"
#include "sdk/CRC/CRCcompute.h"

#include <cstdlib>
#include <cstring>

namespace
{
// Spare room added at each growth, so that many small writes share one reallocation: 100 bytes
// into an empty writer reserve 262244.
constexpr size_t kGrowSlack = 262144;

}  // namespace

uint32_t PC_Checksum(const void* data, size_t size)
{
    return CRC_Compute(CRC_gpul_Table, data, size);
}

uint32_t PC_GetU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void PC_PutU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

uint16_t PC_GetU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

void PC_PutU16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void PCChunkWriter::Write(const void* data, size_t size)
{
    if (size == 0) return;
    if (m_Length + size > m_Capacity)
    {
        size_t capacity = m_Length + size + kGrowSlack;
        // The allocator takes a 32-bit size, so a larger one must be stopped before the cast cuts
        // it.
        if (capacity > 0xFFFFFFFFu) throw ixo::MemoryException();
        void* grown = MEM_GetDefaultAllocator()->ReallocOrThrow(m_pData, static_cast<uint32_t>(capacity));
        m_pData = static_cast<uint8_t*>(grown);
        m_Capacity = capacity;
    }
    std::memcpy(m_pData + m_Length, data, size);
    m_Length += size;
}

void PCChunkWriter::WriteU16(uint16_t v)
{
    uint8_t b[2];
    PC_PutU16(b, v);
    Write(b, 2);
}

void PCChunkWriter::WriteU32(uint32_t v)
{
    uint8_t b[4];
    PC_PutU32(b, v);
    Write(b, 4);
}

void PCChunkWriter::WriteF32(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    WriteU32(bits);
}

void PCChunkWriter::Free()
{
    MEM_Free(m_pData);
    m_pData = nullptr;
    m_Length = m_Capacity = 0;
}

// Copies the data and rewinds to the start. A buffer that is already large enough is reused.
void PCChunkReader::SetData(const void* data, size_t size)
{
    if (size > m_Capacity)
    {
        MEM_Free(m_pData);
        // Cleared before the steps that can throw, so a later Free does not release the old block
        // again.
        m_pData = nullptr;
        m_Capacity = 0;
        if (size > 0xFFFFFFFFu) throw ixo::MemoryException();
        m_pData = static_cast<uint8_t*>(MEM_GetDefaultAllocator()->MallocOrThrow(static_cast<uint32_t>(size)));
        m_Capacity = size;
    }
    if (size) std::memcpy(m_pData, data, size);
    m_Length = size;
    m_Position = 0;
}

bool PCChunkReader::Read(void* out, size_t size)
{
    if (size == 0) return true;
    // The position never passes the length, so the subtraction cannot wrap. A read that does not
    // fit consumes nothing.
    if (m_Length - m_Position < size) return false;
    std::memcpy(out, m_pData + m_Position, size);
    m_Position += size;
    return true;
}

bool PCChunkReader::ReadU16(uint16_t* v)
{
    uint8_t b[2];
    if (!Read(b, 2)) return false;
    *v = PC_GetU16(b);
    return true;
}

bool PCChunkReader::ReadU32(uint32_t* v)
{
    uint8_t b[4];
    if (!Read(b, 4)) return false;
    *v = PC_GetU32(b);
    return true;
}

bool PCChunkReader::ReadF32(float* v)
{
    uint32_t bits;
    if (!ReadU32(&bits)) return false;
    std::memcpy(v, &bits, 4);
    return true;
}

void PCChunkReader::Free()
{
    MEM_Free(m_pData);
    m_pData = nullptr;
    m_Length = m_Position = m_Capacity = 0;
}
