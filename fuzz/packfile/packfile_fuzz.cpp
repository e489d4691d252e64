// Feeds arbitrary bytes to the pack table reader as a table file. The first
// byte picks the size of the blocks the table is lent in, so entries straddle
// block boundaries in every way; the next four give the data file's size.

#include "sdk/PackFiles/BigFile.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>
#include "FuzzSupport.h"

namespace
{

class MemoryProvider : public ixo::BlockProvider
{
public:
    MemoryProvider(const uint8_t* data, size_t size, uint32_t blockSize)
        : m_Data(data, data + size), m_ulBlockSize(blockSize)
    {
    }
    void GetBlock(uint32_t position, uint8_t** block, uint8_t** cursor, uint8_t** end) override
    {
        uint32_t start = position - position % m_ulBlockSize;
        uint32_t stop = std::min<uint32_t>(start + m_ulBlockSize, static_cast<uint32_t>(m_Data.size()));
        if (start >= m_Data.size())
        {
            *block = *cursor = *end = m_Empty;
            return;
        }
        // A block of its own, so reading past it is caught by the sanitizer.
        m_Lent.assign(m_Data.begin() + start, m_Data.begin() + stop);
        *block = m_Lent.data();
        *cursor = m_Lent.data() + (position - start);
        *end = m_Lent.data() + m_Lent.size();
    }
    void Flush(uint8_t*, uint8_t*) override {}
    void ReleaseBlock(uint8_t*) override { m_Lent.clear(); }

private:
    std::vector<uint8_t> m_Data;
    std::vector<uint8_t> m_Lent;
    uint32_t m_ulBlockSize;
    uint8_t m_Empty[1] = {};
};

}  // namespace

static int OneInput(const uint8_t* data, size_t size)
{
    if (size < 5) return 0;
    uint32_t blockSize = 1 + data[0] % 64;
    uint32_t dataSize = 0;
    std::memcpy(&dataSize, data + 1, 4);
    MemoryProvider provider(data + 5, size - 5, blockSize);
    ixo::TypedReader reader(&provider);
    ixo::BigFileMap map;
    try
    {
        ixo::BigFile::ReadTable(reader, static_cast<uint32_t>(size - 5), dataSize, "/disks/fuzz.fat", &map);
    }
    catch (const ixo::FileException&)
    {
        return 0;
    }
    for (auto& pair : map)
    {
        // Every kept entry is terminated and lies inside the data file.
        const ixo::BigFileEntry* entry = pair.second;
        if (std::strlen(entry->m_pName) >= static_cast<size_t>(entry->m_lNameLength)) __builtin_trap();
        if (static_cast<uint64_t>(entry->m_lOffset) + static_cast<uint64_t>(entry->m_lSize) > dataSize) __builtin_trap();
    }
    ixo::BigFile::FreeMap(&map);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FUZZ_RunChecked(data, size, OneInput);
}
