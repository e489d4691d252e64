// The front-end data pack (see PCDataPack.h). The table is read entry by
// entry straight from the file; every size in it is checked against what the
// file holds before anything is allocated.

#include "pc/PCDataPack.h"

#include <cstring>
#include <new>

#include "pc/PCmain.h"
#include "platform/crt/CRTstring.h"

namespace
{

// Loads the archive's directory into a map at construction, then serves each member on request
// with one positioned read into a buffer of its own. The table is read through a handle that is
// closed again; the data file gets a second handle that stays open until Close. OpenMember adds an
// entry's offset to the base that ReadTable set, so the table has to be read first. A memory file
// owns its bytes and can outlive the pack.
constexpr uint32_t kMaxNameLength = 255;

bool ReadU32(OS_tdst_File file, uint32_t* value)
{
    uint8_t bytes[4];
    uint32_t done = 0;
    // A short read counts as a failure, so a file that ends inside a field is treated as
    // malformed.
    if (OS_FileRead(file, bytes, 4, &done) != 0 || done != 4) return false;
    *value = uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[3]) << 24);
    return true;
}

OS_tdst_File OpenRead(const std::string& path)
{
    OS_tdst_File file;
    if (OS_FileOpen(path.c_str(), OS_ACCESS_READ, OS_OPEN_EXISTING, &file) != 0) file.fd = -1;
    return file;
}

}  // namespace

PCMemFile::~PCMemFile()
{
    delete[] m_pBuffer;
}

bool PCMemFile::Read(uint32_t size, void* destination)
{
    // The position never passes the length, so the subtraction cannot wrap, whereas position plus
    // size could. With length 10 and position 8, a read of 3 fails because 3 > 2.
    if (size > m_ulLength - m_ulPosition) return false;
    if (size) std::memcpy(destination, m_pBuffer + m_ulPosition, size);
    m_ulPosition += size;
    return true;
}

bool PCDataPack::CaseLess::operator()(const std::string& a, const std::string& b) const
{
    return CRT_stricmp(a.c_str(), b.c_str()) < 0;
}

PCDataPack::PCDataPack(const char* baseName, bool singleFile) : m_BaseName(baseName)
{
    ReadTable(singleFile);
    m_DataFile = OpenRead(m_BaseName + (singleFile ? ".BF" : ".BIG"));
    if (m_DataFile.fd < 0) PC_SetErrorCode(300);
}

PCDataPack::~PCDataPack()
{
    Close();
}

// One entry: 16 bytes, the name length, the name. False on any fault.
bool PCDataPack::ReadEntry(OS_tdst_File file, uint64_t* consumed)
{
    Entry entry;
    uint32_t length = 0;
    if (!ReadU32(file, &entry.ul_Unused) || !ReadU32(file, &entry.ul_Offset) || !ReadU32(file, &entry.ul_Size) ||
        !ReadU32(file, &entry.ul_Zero) || entry.ul_Zero != 0)
        return false;
    if (!ReadU32(file, &length) || length > kMaxNameLength) return false;
    char name[kMaxNameLength + 1] = {};
    uint32_t done = 0;
    if (length && (OS_FileRead(file, name, length, &done) != 0 || done != length)) return false;
    *consumed += uint64_t(length) + 20;
    // A name that occurs again, even in other case, replaces the earlier entry.
    m_Members[std::string(name)] = entry;
    return true;
}

void PCDataPack::ReadTable(bool singleFile)
{
    OS_tdst_File file = OpenRead(m_BaseName + (singleFile ? ".BF" : ".FAT"));
    if (file.fd < 0)
    {
        PC_SetErrorCode(300);
        return;
    }
    uint64_t tableSize = 0;
    bool ok = true;
    if (singleFile)
    {
        uint32_t t = 0;
        ok = ReadU32(file, &t);
        tableSize = t;
        m_ullDataBase = tableSize + 4;
    }
    else
        ok = OS_FileSize(file, &tableSize) == 0;
    for (uint64_t consumed = 0; ok && consumed < tableSize;) ok = ReadEntry(file, &consumed);
    if (!ok) PC_SetErrorCode(301);
    OS_FileClose(&file);
}

PCMemFile* PCDataPack::OpenMember(const char* name)
{
    auto found = m_Members.find(name ? name : "");
    if (found == m_Members.end()) return nullptr;
    const Entry& entry = found->second;
    // The sum is made in 64 bits and cannot wrap. With T = 46 and offset 100 the member starts at
    // 46 + 4 + 100 = 150.
    const uint64_t start = m_ullDataBase + entry.ul_Offset;
    uint64_t fileSize = 0;
    uint8_t* buffer = nullptr;
    uint32_t length = 0;
    // A member that lies beyond the data file cannot be read whole: no
    // allocation of a size the file does not hold.
    if (m_DataFile.fd >= 0 && OS_FileSize(m_DataFile, &fileSize) == 0 && start + entry.ul_Size <= fileSize)
    {
        // An empty member still gets one byte, so a null buffer means only that nothing was
        // loaded.
        buffer = new (std::nothrow) uint8_t[entry.ul_Size ? entry.ul_Size : 1];
        uint32_t done = 0;
        if (buffer && OS_FileReadAt(m_DataFile, start, buffer, entry.ul_Size, &done) == 0 && done == entry.ul_Size)
            length = entry.ul_Size;
    }
    if (length != entry.ul_Size || !buffer) PC_SetErrorCode(301);
    // A failed read also yields an object, with length 0, which the caller must delete; null is
    // kept for an unknown name.
    return new PCMemFile(buffer, length);
}

void PCDataPack::Close()
{
    // Marking the handle as closed lets the destructor run after an explicit Close.
    if (m_DataFile.fd >= 0) OS_FileClose(&m_DataFile);
    m_DataFile.fd = -1;
    m_Members.clear();
    m_BaseName.clear();
}
