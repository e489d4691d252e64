/*
 * Computes a CRC-32 byte by byte from a 256-entry table, which is filled once during static
 * initialisation.
 */
#include "sdk/CRC/CRCcompute.h"

namespace
{
struct Table
{
    uint32_t entries[256];
    Table()
    {
        for (uint32_t i = 0; i < 256; ++i)
        {
            uint32_t c = i;
            // Entry 128 shifts down to 1 in seven steps, and the eighth turns it into 0xEDB88320.
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[i] = c;
        }
    }
};

const Table& TheTable()
{
    static const Table s_Table;
    return s_Table;
}
}  // namespace

const uint32_t* const CRC_gpul_Table = TheTable().entries;

uint32_t CRC_Compute(const uint32_t* table, const void* bytes, size_t length)
{
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}
