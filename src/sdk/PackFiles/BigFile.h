#pragma once
// Pack files: a data file "/disks/<name>.big" holding members back to back and
// a table file "/disks/<name>.fat" naming them. The table is a run of entries
// up to its end, each five little-endian i32 (reserved, offset, size,
// reserved, name length n with the terminating zero) and n name bytes.
// Member names are compared without regard to case; of two entries with one
// name the first is kept. Members are read through a read-ahead stream each.
//
// Nothing of the table is trusted: an entry cut short, a name that runs past
// the table or is not terminated, or a member that lies outside the data file
// makes the constructor throw a FileException naming the table file.

#include "base/files/ReadAheadStream.h"
#include "sdk/PackFiles/TypedReader.h"

#include <map>

namespace ixo
{

struct BigFileEntry
{
    int32_t m_lReserved0 = 0;
    int32_t m_lOffset = 0;  // in the data file, from the data base
    int32_t m_lSize = 0;
    int32_t m_lReserved1 = 0;
    int32_t m_lNameLength = 0;  // with the terminating zero
    char* m_pName = nullptr;    // m_lNameLength bytes
};

struct BigFileNameLess
{
    bool operator()(const char* a, const char* b) const;
};

using BigFileMap = std::map<const char*, BigFileEntry*, BigFileNameLess>;

class BigFileStream
{
public:
    /// Bytes [offset, offset + length) of the member, cut to the member.
    void BeginStream(uint32_t offset, uint32_t length);
    /// Blocks until min(n, bytes left) bytes came; answers them.
    uint32_t Read(uint32_t n, void* destination);
    /// 0 more to come, 1 end reached with all n bytes, 2 end reached with
    /// fewer, 3 (polling) not yet there, 4 fewer before the end.
    uint32_t ReadAsync(uint32_t n, void* destination, uint32_t* got, bool polling);
    /// origin 0 from the start, 2 from the end (1 is a fatal error); answers
    /// the new offset or -1. Restarts the stream there, to the member's end.
    int32_t Seek(int32_t offset, int32_t origin);
    void EndStream();
    bool IsComplete();
    /// Closes and destroys the read-ahead stream (the object stays).
    void Close();
    ~BigFileStream() { Close(); }

    FileObject* m_pFile = nullptr;  // the pack's data file (not owned)
    ReadAheadStream* m_pStream = nullptr;
    uint32_t m_ulStart = 0;     // data base + member offset
    uint32_t m_ulSize = 0;      // the member's size
    uint32_t m_ulLength = 0;    // bytes the current stream covers
    uint32_t m_ulPosition = 0;  // bytes delivered since the stream began
};

class BigFile
{
public:
    /// Opens "/disks/<name>.big" and reads "/disks/<name>.fat". A missing or
    /// unreadable data file leaves the pack empty. Throws FileException for a
    /// bad or missing table, MemoryException when memory runs out.
    explicit BigFile(const char* name);
    ~BigFile();
    BigFile(const BigFile&) = delete;
    BigFile& operator=(const BigFile&) = delete;

    /// Null when the name is not a member; the caller deletes the answer
    /// before the pack. Needs ReadAhead_Create to have run.
    BigFileStream* OpenMember(const char* name, uint32_t target);
    bool HasMember(const char* name) const;
    uint32_t GetMemberCount() const { return static_cast<uint32_t>(m_Map.size()); }
    const BigFileEntry* FindEntry(const char* name) const;

    /// Reads tableSize bytes of entries through reader into map, checking every
    /// entry against the table and against a data file of dataSize bytes.
    /// Throws FileException naming tablePath; map is left empty then.
    static void ReadTable(TypedReader& reader, uint32_t tableSize, uint64_t dataSize, const char* tablePath,
                          BigFileMap* map);
    static void FreeMap(BigFileMap* map);

private:
    BigFileMap m_Map;
    FileObject* m_pDataFile = nullptr;
    uint32_t m_ulDataBase = 0;
};

}  // namespace ixo
