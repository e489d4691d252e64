// Feeds arbitrary bytes to the pack table reader as a table file. The first
// byte picks the size of the blocks the table is lent in, so entries straddle
// block boundaries in every way; the next four give the data file's size.

#include "sdk/PackFiles/BigFile.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>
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
        return FUZZ_NoteRefused(), 0;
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

namespace
{
uint32_t Get32(const uint8_t* p)
{
    return FUZZ_LE32(p);
}
void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
}  // namespace

// The block size and the data file's size stay; three times in four the
// entries are mended after the bytes change (each name fits what is left of
// the table and ends in a NUL, each member lies inside the data file, a cut
// entry at the end goes), so that most runs read every entry.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    if (FUZZ_PlainMutation()) return LLVMFuzzerMutate(data, size, maxSize);
    size = FUZZ_MutateFramed(data, size, maxSize, seed, 5);
    if (seed % 4 == 3 || size < 5) return size;
    const uint32_t dataSize = Get32(data + 1) & 0x7FFFFFFFu;
    uint8_t* table = data + 5;
    const size_t length = size - 5;
    size_t at = 0;
    while (length - at > 20)
    {
        uint8_t* e = table + at;
        const uint32_t offset = Get32(e + 4) % (dataSize + 1u);
        Put32(e + 4, offset);
        Put32(e + 8, Get32(e + 8) % (dataSize - offset + 1u));
        const size_t left = length - at - 20;
        size_t name = Get32(e + 16);
        if (name < 1 || name > left) name = 1 + name % std::min<size_t>(left, 64);
        Put32(e + 16, uint32_t(name));
        e[20 + name - 1] = 0;
        at += 20 + name;
    }
    return 5 + at;
}
