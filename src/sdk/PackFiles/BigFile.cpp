/*
 * Mounts a pack, a data file plus a table of named members, and serves the members as streams. The
 * constructor parses and checks the table into a map whose keys point into the entries' own name
 * buffers. OpenMember returns a window on the shared data file, and reading goes through the
 * read-ahead manager: BeginStream or Seek opens a range, Read or ReadAsync consumes it, EndStream
 * or Close ends it. A stream's position and length are relative to the open range, not to the
 * member. The pack deletes the data file, so it must outlive its streams.
 */
#include "sdk/PackFiles/BigFile.h"

#include "base/files/FileBlockProvider.h"
#include "base/files/FileManager.h"
#include "platform/crt/CRTstring.h"
#include "platform/os/OSthread.h"
#include "sdk/ERRors/ERRlog.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace ixo
{
namespace
{
// Size of the five fields that ReadEntry reads ahead of the name.
constexpr uint32_t kEntryHeaderSize = 20;

[[noreturn]] void ThrowBadTable(const char* tablePath, uint32_t entry, const char* problem)
{
    char text[512];
    std::snprintf(text, sizeof(text), "Bad pack table: entry %u %s", entry, problem);
    ERR_LogPrintf("%s (%s)\n", text, tablePath);
    throw FileException(text, tablePath, "", nullptr, FILE_ERROR_UNKNOWN, 0);
}

/// Reads one entry; the header has been checked to fit.
BigFileEntry* ReadEntry(TypedReader& reader, uint32_t left, const char* tablePath, uint32_t index)
{
    BigFileEntry header;
    reader.Read(&header.m_lReserved0);
    reader.Read(&header.m_lOffset);
    reader.Read(&header.m_lSize);
    reader.Read(&header.m_lReserved1);
    reader.Read(&header.m_lNameLength);
    uint32_t nameLeft = left - kEntryHeaderSize;
    // The length must be at least 1 because ValidateEntry reads the name's last byte. The upper
    // bound is checked before allocating: with 30 bytes left, 10 remain for the name and a length
    // of 11 is refused.
    if (header.m_lNameLength < 1 || static_cast<uint32_t>(header.m_lNameLength) > nameLeft)
        ThrowBadTable(tablePath, index, "has a name length that runs past the table");
    auto* entry = new (FILE_Alloc(sizeof(BigFileEntry))) BigFileEntry(header);
    entry->m_pName = static_cast<char*>(FILE_Alloc(static_cast<size_t>(header.m_lNameLength)));
    reader.ReadArray(entry->m_pName, static_cast<uint32_t>(header.m_lNameLength), 1);
    return entry;
}

void FreeEntry(BigFileEntry* entry)
{
    // The name goes first because its pointer lives in the entry. The destructor is called by hand
    // to match the placement new in ReadEntry.
    FILE_Free(entry->m_pName);
    entry->~BigFileEntry();
    FILE_Free(entry);
}

/// Checks what the entry says against the data file.
const char* ValidateEntry(const BigFileEntry& entry, uint64_t dataSize)
{
    // The map compares names as C strings, so an unterminated one would be read past its buffer.
    if (entry.m_pName[entry.m_lNameLength - 1] != 0) return "has a name that is not terminated";
    if (entry.m_lOffset < 0 || entry.m_lSize < 0) return "has a negative offset or size";
    // The sum is taken in 64 bits so it cannot wrap. In a 100-byte file, offset 90 with size 10 is
    // accepted and size 11 is not.
    if (static_cast<uint64_t>(entry.m_lOffset) + static_cast<uint64_t>(entry.m_lSize) > dataSize)
        return "lies past the end of the data file";
    return nullptr;
}
}  // namespace

bool BigFileNameLess::operator()(const char* a, const char* b) const
{
    // Names that CRT_stricmp finds equal are one key: duplicates in ReadTable, matches in
    // FindEntry.
    return CRT_stricmp(a, b) < 0;
}

void BigFile::FreeMap(BigFileMap* map)
{
    // The keys point into the entries, so they dangle until clear; nothing may search the map in
    // between.
    for (auto& pair : *map) FreeEntry(pair.second);
    map->clear();
}

void BigFile::ReadTable(TypedReader& reader, uint32_t tableSize, uint64_t dataSize, const char* tablePath,
                        BigFileMap* map)
{
    uint32_t index = 0;
    try
    {
        while (reader.GetPosition() < tableSize)
        {
            uint32_t left = tableSize - reader.GetPosition();
            if (left < kEntryHeaderSize) ThrowBadTable(tablePath, index, "is cut short");
            BigFileEntry* entry = ReadEntry(reader, left, tablePath, index);
            const char* problem = ValidateEntry(*entry, dataSize);
            if (problem)
            {
                // This entry is not in the map yet, so the FreeMap in the catch block would miss
                // it.
                FreeEntry(entry);
                ThrowBadTable(tablePath, index, problem);
            }
            if (!map->emplace(entry->m_pName, entry).second) FreeEntry(entry);  // the first one stays
            ++index;
        }
    }
    catch (...)
    {
        // On failure the map is emptied, so a partly read table is never left behind.
        FreeMap(map);
        throw;
    }
}

// A data file that cannot be opened leaves an empty pack, but once it is open, a missing or bad
// table throws.
BigFile::BigFile(const char* name)
{
    char dataPath[256];
    char tablePath[256];
    std::snprintf(dataPath, sizeof(dataPath), "/disks/%s.big", name);
    std::snprintf(tablePath, sizeof(tablePath), "/disks/%s.fat", name);
    FileManager* manager = FileManager::GetInstance();
    try
    {
        m_pDataFile = manager->Open(dataPath, FILE_OPEN_READ | FILE_OPEN_EXISTING);
    }
    catch (const FileException&)
    {
        return;  // no data file: an empty pack
    }
    try
    {
        FileObject* table = manager->Open(tablePath, FILE_OPEN_READ | FILE_OPEN_EXISTING);
        uint64_t tableSize = table->GetSize();
        try
        {
            // Checked before the size is narrowed to the 32 bits that ReadTable takes.
            if (tableSize > 0x7FFFFFFFu) ThrowBadTable(tablePath, 0, "is in a table too large to read");
            FileBlockProvider provider(table);
            TypedReader reader(&provider);
            ReadTable(reader, static_cast<uint32_t>(tableSize), m_pDataFile->GetSize(), tablePath, &m_Map);
            // Checked after parsing, so a table that looked valid but came from a failed read is
            // still refused.
            if (provider.HasFailed()) ThrowBadTable(tablePath, GetMemberCount(), "could not be read (disk cache full)");
        }
        catch (...)
        {
            // The provider and reader were destroyed on leaving the try block, so nothing still
            // uses the table file.
            delete table;
            throw;
        }
        delete table;
    }
    catch (...)
    {
        // A constructor that throws does not get its destructor run, so the entries and the data
        // file are released here.
        FreeMap(&m_Map);
        delete m_pDataFile;
        m_pDataFile = nullptr;
        throw;
    }
}

BigFile::~BigFile()
{
    FreeMap(&m_Map);
    delete m_pDataFile;
}

const BigFileEntry* BigFile::FindEntry(const char* name) const
{
    auto found = m_Map.find(name);
    return found == m_Map.end() ? nullptr : found->second;
}

bool BigFile::HasMember(const char* name) const
{
    return FindEntry(name) != nullptr;
}

// Returns null for an unknown name. No range is opened yet; BeginStream or Seek does that. The
// caller owns the returned object, since Close releases its read-ahead stream but not the object
// itself.
BigFileStream* BigFile::OpenMember(const char* name, uint32_t target)
{
    const BigFileEntry* entry = FindEntry(name);
    if (!entry) return nullptr;
    auto* stream = new BigFileStream;
    stream->m_pFile = m_pDataFile;
    stream->m_ulStart = m_ulDataBase + static_cast<uint32_t>(entry->m_lOffset);
    stream->m_ulSize = static_cast<uint32_t>(entry->m_lSize);
    stream->m_pStream = ReadAheadStream_Create(m_pDataFile, target);
    return stream;
}

void BigFileStream::BeginStream(uint32_t offset, uint32_t length)
{
    // Reads past the member's end are cut at its end.
    offset = std::min(offset, m_ulSize);
    // offset has already been limited to the size, so the subtraction cannot wrap. In a 100-byte
    // member, offset 90 with length 50 gives 10 bytes.
    length = std::min(length, m_ulSize - offset);
    m_ulLength = length;
    m_ulPosition = 0;
    ReadAheadManager* manager = ReadAhead_GetManager();
    manager->Open(m_pStream, m_ulStart + offset, length);
    manager->Pump();
}

uint32_t BigFileStream::Read(uint32_t n, void* destination)
{
    // Blocks until n bytes, cut to what is left of the range, have arrived or the stream closes.
    // The return value can therefore be less than requested.
    n = std::min(n, m_ulLength - m_ulPosition);
    ReadAheadManager* manager = ReadAhead_GetManager();
    auto* out = static_cast<uint8_t*>(destination);
    uint32_t got = 0;
    for (;;)
    {
        got += manager->Read(m_pStream, n - got, out + got);
        // A stream that closed early (the file ended) has nothing more to give.
        if (got >= n || !m_pStream->IsOpen()) break;
        // The waiting loop pumps the manager itself between attempts.
        manager->Pump();
        OS_Sleep(1);
    }
    m_ulPosition += got;
    return got;
}

// Returns 0 when the range has more to give, 1 when it ended with the full n delivered, 2 when it
// ended short, 3 when polling and the bytes are not ready, and 4 when a blocking read fell short
// before the end. With 10 bytes left, asking for 10 gives 1 and asking for 16 gives 2.
uint32_t BigFileStream::ReadAsync(uint32_t n, void* destination, uint32_t* got, bool polling)
{
    *got = 0;
    // A zero-byte request just asks whether the range is used up.
    if (n == 0) return m_ulPosition == m_ulLength ? 1 : 0;
    uint32_t want = std::min(n, m_ulLength - m_ulPosition);
    // The want > 0 test lets a poll at the end of the range go on to report the end instead of
    // "not ready".
    if (polling && want > 0 && !m_pStream->HasBytes(want))
    {
        ReadAhead_GetManager()->Pump();
        return 3;
    }
    *got = Read(want, destination);
    bool end = m_ulPosition == m_ulLength;
    if (end) return *got == n ? 1 : 2;
    if (!polling && *got < n) return 4;
    return 0;
}

// Origin 0 counts from the member's start and origin 2 backwards from its end: offset 10 in a
// 100-byte member gives 90. Origin 1 is reported as fatal, and other values return -1 with the
// stream untouched.
int32_t BigFileStream::Seek(int32_t offset, int32_t origin)
{
    int64_t at;
    if (origin == 0)
        at = offset;
    else if (origin == 2)
        at = std::max<int64_t>(static_cast<int64_t>(m_ulSize) - offset, 0);
    else if (origin == 1)
        ERR_ReportFatal(0, __FILE__, __LINE__, "origin != 1", "SeekFile_Current not supported", nullptr, 1);
    else
        return -1;
    at = std::clamp<int64_t>(at, 0, m_ulSize);
    ReadAheadManager* manager = ReadAhead_GetManager();
    manager->Close(m_pStream);
    // The new range runs to the member's end, whatever length BeginStream had set.
    m_ulLength = m_ulSize - static_cast<uint32_t>(at);
    manager->Open(m_pStream, m_ulStart + static_cast<uint32_t>(at), m_ulLength);
    manager->Pump();
    // The position restarts at 0 because it counts within the new range, while the returned offset
    // counts from the member's start.
    m_ulPosition = 0;
    return static_cast<int32_t>(at);
}

void BigFileStream::EndStream()
{
    // Ends the range but keeps the read-ahead stream, so BeginStream can open another one.
    ReadAhead_GetManager()->Close(m_pStream);
}

bool BigFileStream::IsComplete()
{
    return ReadAhead_GetManager()->IsComplete(m_pStream);
}

void BigFileStream::Close()
{
    // Close sets the pointer to null, so a second call does nothing.
    if (!m_pStream) return;
    ReadAhead_GetManager()->Close(m_pStream);
    ReadAheadStream_Destroy(m_pStream);
    m_pStream = nullptr;
}

}  // namespace ixo
