#pragma once
// Writes content containers: the header, a chain of table descriptors (empty
// ones included), file tables with free entries, data records, redirect
// records, the stream-length table and speed-mode streams of records packed
// into stored, once-packed and twice-packed LZO1X blocks; little- or
// big-endian. Tests, fuzz seeds, benchmarks and the demo data build their
// containers with it.

#include <cstdint>
#include <string>
#include <vector>

namespace contentkit
{

/// Appends a 32-bit word in the given byte order.
void PutU32(std::string& out, uint32_t value, bool bigEndian);

/// How one block of a speed-mode stream is stored.
enum class BlockKind
{
    Stored,  // bytes as they are (packed size = unpacked size)
    Once,    // LZO1X once
    Twice,   // LZO1X applied to the LZO1X output (bit 31 of the packed word)
};

/// One record of a speed-mode stream.
struct StreamRecord
{
    uint32_t key;
    std::string data;
};

/// A stream's layout: records are concatenated (12-byte header + data each),
/// cut into blocks of blockSize decoded bytes, and block i is stored as
/// kinds[i % kinds.size()]. A packed block that does not come out smaller
/// than its input is stored instead.
struct StreamLayout
{
    std::vector<BlockKind> kinds{BlockKind::Once};
    uint32_t blockSize = 0x20000;
    bool endMarker = true;        // end the blocks with a 4-byte zero marker
    bool listLength = true;       // list the stream in the stream-length table
};

class ContainerWriter
{
public:
    explicit ContainerWriter(bool bigEndian = false) : m_BigEndian(bigEndian) {}

    /// Starts a new table descriptor; entries added later go into it. The
    /// writer starts with one descriptor open.
    void BeginDescriptor();
    /// A data record of these bytes under key, in the current descriptor.
    /// Answers the record's index for AddEntry.
    size_t AddFile(uint32_t key, const std::string& bytes);
    /// One more entry naming an existing record (the same key may stand in two
    /// descriptors).
    void AddEntry(uint32_t key, size_t record);
    /// A free entry (key 0xFFFFFFFF) in the current descriptor.
    void AddFreeEntry();
    /// A redirect record under key: entry i names targets[i] (0 for none).
    size_t AddRedirect(uint32_t key, const std::vector<uint32_t>& targets);
    /// A speed-mode stream under streamKey.
    size_t AddStream(uint32_t streamKey, const std::vector<StreamRecord>& records, const StreamLayout& layout = {});
    void SetGlobalAIKey(uint32_t key) { m_GlobalAIKey = key; }

    /// The container's bytes. The stream-length table (key 0x0D00C9B6) is
    /// added to the first descriptor when any stream is listed.
    std::string Build() const;
    /// Build() written to path; false when the file cannot be written.
    bool Write(const std::string& path) const;

    /// The decoded bytes of a stream's records (12-byte headers and data).
    static std::string StreamContent(const std::vector<StreamRecord>& records, bool bigEndian);
    /// The blocks (and end marker) of decoded content under a layout.
    static std::string PackBlocks(const std::string& content, const StreamLayout& layout);

private:
    struct Entry
    {
        uint32_t key;
        size_t record;  // SIZE_MAX: free entry
    };
    struct Record
    {
        uint32_t lengthWord;
        std::string bytes;
    };

    std::vector<std::vector<Entry>> m_Descriptors{1};
    std::vector<Record> m_Records;
    std::vector<std::pair<uint32_t, uint32_t>> m_StreamLengths;
    uint32_t m_GlobalAIKey = 0xFFFFFFFFu;
    bool m_BigEndian;
};

}  // namespace contentkit
