/*
 * Assembles a container in memory and saves it in one go. The Add calls only collect records and,
 * in the descriptor opened last, entries that name records by index; no file position exists yet.
 * Build lays out header, descriptors with their tables, then records, and patches the positions in
 * afterwards. A stream takes a longer path: its records become one run of content, the content is
 * cut into blocks, and the blocks are added as an ordinary file record.
 */
#include "contentkit/ContainerWriter.h"

#include <lzo/lzo1x.h>

#include <cstdio>
#include <cstring>

namespace contentkit
{
// The low byte goes first, or into the last place for big-endian: 0x11223344 becomes 44 33 22 11,
// or 11 22 33 44.
void PutU32(std::string& out, uint32_t value, bool bigEndian)
{
    char b[4];
    for (int i = 0; i < 4; i++) b[bigEndian ? 3 - i : i] = char((value >> (8 * i)) & 0xFF);
    out.append(b, 4);
}

namespace
{
// Overwrites a word that was reserved earlier. The four bytes at the position must already exist,
// so that nothing behind them shifts.
void SetU32(std::string& out, size_t at, uint32_t value, bool bigEndian)
{
    std::string word;
    PutU32(word, value, bigEndian);
    out.replace(at, 4, word);
}

std::string Compress(const std::string& in)
{
    // A static initialiser runs once, so the library is set up before the first compression and
    // not again.
    static bool s_Init = lzo_init() == LZO_E_OK;
    (void)s_Init;
    std::vector<unsigned char> work(LZO1X_1_MEM_COMPRESS);
    // LZO can make incompressible input larger, so the buffer has the library's worst-case size
    // and is cut to the real length afterwards.
    std::string out(in.size() + in.size() / 16 + 64 + 3, '\0');
    lzo_uint outLen = 0;
    lzo1x_1_compress(reinterpret_cast<const unsigned char*>(in.data()), in.size(),
                     reinterpret_cast<unsigned char*>(out.data()), &outLen, work.data());
    out.resize(outLen);
    return out;
}

// One block: header {u, p} (always little-endian) and its data.
void PutBlock(std::string& out, const std::string& raw, BlockKind kind)
{
    uint32_t u = uint32_t(raw.size());
    std::string data = raw;
    uint32_t twice = 0;
    if (kind != BlockKind::Stored)
    {
        std::string once = Compress(raw);
        std::string packed = once;
        if (kind == BlockKind::Twice && once.size() <= 0x20000)
        {
            packed = Compress(once);
            twice = 0x80000000u;
        }
        // Both passes are judged against the raw size. 1000 raw bytes that pack to 300 and then
        // 280 get the header {1000, 0x80000118}; if the result were 1000 or more, the raw bytes
        // would follow {1000, 1000} and the flag is dropped.
        if (packed.size() < raw.size())
            data = packed;
        else
            twice = 0;
    }
    PutU32(out, u, false);
    PutU32(out, uint32_t(data.size()) | (data.size() < raw.size() ? twice : 0), false);
    out += data;
}
}  // namespace

void ContainerWriter::BeginDescriptor()
{
    m_Descriptors.emplace_back();
}

size_t ContainerWriter::AddFile(uint32_t key, const std::string& bytes)
{
    m_Records.push_back({uint32_t(bytes.size()), bytes});
    AddEntry(key, m_Records.size() - 1);
    return m_Records.size() - 1;
}

void ContainerWriter::AddEntry(uint32_t key, size_t record)
{
    m_Descriptors.back().push_back({key, record});
}

void ContainerWriter::AddFreeEntry()
{
    m_Descriptors.back().push_back({0xFFFFFFFFu, SIZE_MAX});
}

size_t ContainerWriter::AddRedirect(uint32_t key, const std::vector<uint32_t>& targets)
{
    std::string bytes;
    for (uint32_t target : targets)
    {
        PutU32(bytes, target, m_BigEndian);
        PutU32(bytes, 0, m_BigEndian);
    }
    // Bit 31 of the length word marks a redirect, and the low bits still hold the byte count: two
    // targets give 0x80000010.
    m_Records.push_back({uint32_t(bytes.size()) | 0x80000000u, bytes});
    AddEntry(key, m_Records.size() - 1);
    return m_Records.size() - 1;
}

std::string ContainerWriter::StreamContent(const std::vector<StreamRecord>& records, bool bigEndian)
{
    std::string content;
    for (const StreamRecord& record : records)
    {
        PutU32(content, uint32_t(record.data.size()), bigEndian);
        PutU32(content, 0, bigEndian);
        PutU32(content, record.key, bigEndian);
        content += record.data;
    }
    return content;
}

std::string ContainerWriter::PackBlocks(const std::string& content, const StreamLayout& layout)
{
    std::string blocks;
    size_t index = 0;
    // The last block may be shorter, as substr stops at the end: 0x50000 bytes at the default size
    // give blocks of 0x20000, 0x20000 and 0x10000. blockSize must not be zero, or the loop would
    // not advance.
    for (size_t at = 0; at < content.size(); at += layout.blockSize, index++)
    {
        BlockKind kind = layout.kinds.empty() ? BlockKind::Stored : layout.kinds[index % layout.kinds.size()];
        PutBlock(blocks, content.substr(at, layout.blockSize), kind);
    }
    if (layout.endMarker) PutU32(blocks, 0, false);
    return blocks;
}

size_t ContainerWriter::AddStream(uint32_t streamKey, const std::vector<StreamRecord>& records,
                                  const StreamLayout& layout)
{
    std::string blocks = PackBlocks(StreamContent(records, m_BigEndian), layout);
    // The extra 4 counts the length word that Build writes in front of the record's bytes.
    if (layout.listLength) m_StreamLengths.push_back({streamKey, uint32_t(blocks.size() + 4)});
    return AddFile(streamKey, blocks);
}

std::string ContainerWriter::Build() const
{
    // The length table is added to copies, so Build leaves the writer unchanged and can be called
    // again.
    std::vector<std::vector<Entry>> descriptors = m_Descriptors;
    std::vector<Record> records = m_Records;
    if (!m_StreamLengths.empty())
    {
        std::string table;
        for (const auto& [key, length] : m_StreamLengths)
        {
            PutU32(table, key, m_BigEndian);
            PutU32(table, length, m_BigEndian);
        }
        records.push_back({uint32_t(table.size()), table});
        descriptors.front().push_back({0x0D00C9B6u, records.size() - 1});
    }

    std::string out(44, '\0');
    std::memcpy(out.data(), "BIG", 4);
    size_t files = 0;
    for (const auto& d : descriptors) files += d.size();
    SetU32(out, 8, uint32_t(files), m_BigEndian);
    SetU32(out, 36, uint32_t(descriptors.size()), m_BigEndian);
    SetU32(out, 40, m_GlobalAIKey, m_BigEndian);

    // Descriptor i, then its table; record positions are patched in below.
    std::vector<size_t> tableAt(descriptors.size());
    std::vector<size_t> nextAt(descriptors.size());
    for (size_t i = 0; i < descriptors.size(); i++)
    {
        size_t at = out.size();
        PutU32(out, uint32_t(descriptors[i].size()), m_BigEndian);
        PutU32(out, 0, m_BigEndian);
        // A descriptor is 24 bytes with its table right behind. The first stands at 44 and its
        // table at 68; with three entries the next descriptor starts at 92, and the first one's
        // link word at 56 is patched to 116, the next table and not the next descriptor.
        PutU32(out, uint32_t(at + 24), m_BigEndian);
        nextAt[i] = at + 12;
        PutU32(out, 0xFFFFFFFFu, m_BigEndian);
        PutU32(out, 0, m_BigEndian);
        PutU32(out, 0, m_BigEndian);
        if (i > 0) SetU32(out, nextAt[i - 1], uint32_t(at + 24), m_BigEndian);
        tableAt[i] = out.size();
        out.append(descriptors[i].size() * 8, '\0');
    }
    std::vector<size_t> recordAt(records.size());
    for (size_t r = 0; r < records.size(); r++)
    {
        recordAt[r] = out.size();
        PutU32(out, records[r].lengthWord, m_BigEndian);
        out += records[r].bytes;
    }
    for (size_t i = 0; i < descriptors.size(); i++)
        for (size_t e = 0; e < descriptors[i].size(); e++)
        {
            const Entry& entry = descriptors[i][e];
            // Entries that share a record get the same position, since each record is written
            // once. A free entry gets position 0.
            SetU32(out, tableAt[i] + 8 * e, entry.record == SIZE_MAX ? 0 : uint32_t(recordAt[entry.record]), m_BigEndian);
            SetU32(out, tableAt[i] + 8 * e + 4, entry.key, m_BigEndian);
        }
    return out;
}

bool ContainerWriter::Write(const std::string& path) const
{
    std::string bytes = Build();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Buffered bytes may reach the disk only on closing, so a failed close counts as a failed
    // write.
    return std::fclose(file) == 0 && ok;
}

}  // namespace contentkit
