#pragma once
// The front-end data pack: a small read-only archive of named members
// (local settings, pad layouts, menu packages, fonts) beside the content
// container. Single-file form "<base>.BF": u32 table size T, the table, then
// the data area. Two-file form: the table alone in "<base>.FAT", the data in
// "<base>.BIG". A table entry is u32 unused, u32 offset (from the data area's
// start), u32 size, u32 that must be 0, u32 name length n (< 256), n name
// bytes. Names are looked up without regard to case; a member is read whole
// into memory. Faults set the shell's error code: 300 when a file cannot be
// opened, 301 for a short or malformed table or a member that cannot be read
// whole; the entries read before a fault stay usable.

#include <cstdint>
#include <map>
#include <string>

#include "platform/os/OSfile.h"

/// A member read into memory. Owned by the caller of PCDataPack::OpenMember.
class PCMemFile
{
public:
    PCMemFile(uint8_t* buffer, uint32_t length) : m_pBuffer(buffer), m_ulLength(length) {}
    ~PCMemFile();
    PCMemFile(const PCMemFile&) = delete;
    PCMemFile& operator=(const PCMemFile&) = delete;

    /// Copies size bytes from the position and advances it; false (nothing
    /// copied) when fewer than size bytes remain.
    bool Read(uint32_t size, void* destination);
    /// The member's bytes, or 0 when it was not read whole.
    uint32_t GetLength() const { return m_ulLength; }
    const uint8_t* GetBuffer() const { return m_pBuffer; }

private:
    uint8_t* m_pBuffer;
    uint32_t m_ulLength;
    uint32_t m_ulPosition = 0;
};

class PCDataPack
{
public:
    /// One table entry's first 16 bytes.
    struct Entry
    {
        uint32_t ul_Unused;
        uint32_t ul_Offset;
        uint32_t ul_Size;
        uint32_t ul_Zero;
    };

    /// Reads the table and opens the data file of "<baseName>.BF" (single
    /// file) or "<baseName>.FAT"/".BIG", relative to the current folder.
    PCDataPack(const char* baseName, bool singleFile);
    ~PCDataPack();
    PCDataPack(const PCDataPack&) = delete;
    PCDataPack& operator=(const PCDataPack&) = delete;

    /// A new memory file holding the member, or null when the name is absent.
    PCMemFile* OpenMember(const char* name);
    /// Closes the data file and forgets every entry.
    void Close();

    size_t GetMemberCount() const { return m_Members.size(); }
    /// Names in lookup order (for tools and tests).
    template <typename Fn>
    void ForEachMember(Fn fn) const
    {
        for (const auto& [name, entry] : m_Members) fn(name, entry);
    }

private:
    struct CaseLess
    {
        bool operator()(const std::string& a, const std::string& b) const;
    };

    void ReadTable(bool singleFile);
    bool ReadEntry(OS_tdst_File file, uint64_t* consumed);

    std::string m_BaseName;
    std::map<std::string, Entry, CaseLess> m_Members;
    OS_tdst_File m_DataFile;
    uint64_t m_ullDataBase = 0;
};
