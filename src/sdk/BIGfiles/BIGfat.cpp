/*
 * Loads a container's directory into the global BIG_gst: the header, then the chain of
 * descriptors, then the file tables, whose entries end up as keys with positions in the key table.
 * BIGfat_ReadHeader has to run first, because BIGfat_ReadTables takes its counts from the header.
 * Reads start at the handle's current position and move it on, so the order of seeks and reads
 * matters. The code relies on the fatal and corrupt reports not returning.
 */
#include "sdk/BIGfiles/BIGfat.h"

#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/LOAding/LOAkeytable.h"
#include "sdk/BIGfiles/LOAding/LOAread.h"

#include <cstring>
#include <unordered_set>

namespace
{
uint32_t Take32(const uint8_t* pc)
{
    uint32_t ul;
    // Copied rather than cast, since the raw bytes need not be aligned for a 32-bit read.
    std::memcpy(&ul, pc, 4);
    return BIG_gb_BigEndian ? LOA_SwapU32(ul) : ul;
}

void ReadCurrent(void* dst, uint32_t size)
{
    if (!BIG_fread(dst, size, &BIG_gst.h_CLibFileHandle)) BIG_ReportFatal("Error while reading file");
}

void Seek(uint64_t pos)
{
    if (BIG_fseek(&BIG_gst.h_CLibFileHandle, int64_t(pos), 0) != 0) BIG_ReportFatal("fseek error");
}

BIG_tdst_FatDes ReadFatDes()
{
    uint8_t raw[BIG_C_FatDesSize];
    ReadCurrent(raw, sizeof(raw));
    BIG_tdst_FatDes des;
    // Fills the descriptor as an array, so its six 32-bit fields must stay adjacent and in file
    // order from ul_NumFiles on.
    uint32_t* fields = &des.ul_NumFiles;
    for (int i = 0; i < 6; i++) fields[i] = Take32(raw + 4 * i);
    return des;
}

// Walks the chain: each descriptor after the first starts 24 bytes before the
// previous one's ul_NextPosFat. A descriptor met twice means the chain loops.
void ReadDescriptors(uint32_t count)
{
    std::unordered_set<uint64_t> visited;
    for (uint32_t i = 0; i < count; i++)
    {
        if (!visited.insert(BIG_gst.h_CLibFileHandle.ull_Pos).second) BIG_ReportCorrupt(BIG_C_InvalidKey);
        BIG_gst.dst_FatTable[i] = ReadFatDes();
        uint32_t next = BIG_gst.dst_FatTable[i].ul_NextPosFat;
        // Without a link the position stays just after the descriptor read, and the next one is
        // taken from there.
        if (next == 0xFFFFFFFFu) continue;
        // Keeps the subtraction below from wrapping: a link of 100 seeks to 76, while one of 10
        // has no valid start.
        if (next < BIG_C_FatDesSize) BIG_ReportFatal("fseek error");
        Seek(next - BIG_C_FatDesSize);
    }
}

// Checks that the file tables, taken together, fit in the file: in a sound
// container no two tables share bytes, so more entries than the file has
// 8-byte slots means the tables are bogus (and would multiply the work).
void ValidateTables(uint32_t count)
{
    uint64_t total = 0;
    for (uint32_t i = 0; i < count; i++)
    {
        const BIG_tdst_FatDes& des = BIG_gst.dst_FatTable[i];
        if (des.ul_NumFiles == 0) continue;
        // Widened to 64 bits first, because a 32-bit position plus table size could wrap and pass
        // the test.
        if (uint64_t(des.ul_PosFat) + uint64_t(des.ul_NumFiles) * BIG_C_FileSize > BIGio_Size(&BIG_gst.h_CLibFileHandle))
            BIG_ReportFatal("Error while reading file");
        total += des.ul_NumFiles;
    }
    if (total > BIGio_Size(&BIG_gst.h_CLibFileHandle) / BIG_C_FileSize) BIG_ReportCorrupt(BIG_C_InvalidKey);
}

void ReadFileTable(const BIG_tdst_FatDes& des)
{
    Seek(des.ul_PosFat);
    uint8_t raw[BIG_C_TransferEntries * BIG_C_FileSize];
    // dst_FileTable is scratch space for one batch, refilled from index 0 each time; what lasts is
    // the key table entry.
    for (uint32_t done = 0; done < des.ul_NumFiles;)
    {
        uint32_t batch = des.ul_NumFiles - done < BIG_C_TransferEntries ? des.ul_NumFiles - done : BIG_C_TransferEntries;
        ReadCurrent(raw, batch * BIG_C_FileSize);
        for (uint32_t e = 0; e < batch; e++)
        {
            BIG_tdst_File& file = BIG_gst.dst_FileTable[e];
            file.ul_Pos = Take32(raw + e * BIG_C_FileSize);
            file.ul_Key = Take32(raw + e * BIG_C_FileSize + 4);
            // Entries with the invalid key are skipped and never reach the key table.
            if (file.ul_Key != BIG_C_InvalidKey) LOA_KeyTable_Insert(&BIG_gst.st_KeyTable, file.ul_Key, file.ul_Pos);
        }
        done += batch;
    }
}
}  // namespace

void BIGfat_ReadHeader()
{
    uint8_t raw[BIG_C_HeaderSize];
    Seek(0);
    ReadCurrent(raw, sizeof(raw));
    BIG_tdst_Header& header = BIG_gst.st_ToSave;
    std::memcpy(header.ac_Def, raw, 4);
    // Ten adjacent 32-bit fields follow the 4-byte tag, which makes up the 44 bytes; their order
    // must match the file.
    uint32_t* fields = &header.ul_Reserved4;
    for (int i = 0; i < 10; i++) fields[i] = Take32(raw + 4 + 4 * i);
    if (std::memcmp(header.ac_Def, "BIG\0", 4) != 0) BIG_ReportFatal("Big file corrupt");
}

void BIGfat_ReadTables()
{
    uint32_t count = BIG_gst.st_ToSave.ul_NumFatDes;
    uint64_t size = BIGio_Size(&BIG_gst.h_CLibFileHandle);
    // The subtraction relies on the file being at least as long as the header. A file of 92 bytes
    // has room for two descriptors: (92 - 44) / 24.
    if (count > (size - BIG_C_HeaderSize) / BIG_C_FatDesSize) BIG_ReportCorrupt(BIG_C_InvalidKey);
    BIG_gst.dst_FatTable = static_cast<BIG_tdst_FatDes*>(BIGio_Alloc(size_t(count) * sizeof(BIG_tdst_FatDes)));
    if (!BIG_gst.dst_FatTable) BIG_ReportFatal("Not enough memory");
    ReadDescriptors(count);
    ValidateTables(count);

    BIG_gst.dst_FileTable = static_cast<BIG_tdst_File*>(BIGio_Alloc(BIG_C_TransferEntries * sizeof(BIG_tdst_File)));
    if (!BIG_gst.dst_FileTable) BIG_ReportFatal("Not enough memory");
    // Room for the announced file count, but never more than the file can hold.
    uint64_t files = BIG_gst.st_ToSave.ul_NumFiles;
    if (files > size / BIG_C_FileSize) files = size / BIG_C_FileSize;
    // The extra entry keeps the requested room above zero for a container without files.
    LOA_KeyTable_Init(&BIG_gst.st_KeyTable, int32_t(files + 1));
    BIG_gst.st_KeyTable.i_Growth = BIG_C_KeyTableGrowth;
    BIG_gst.st_ToSave.ul_Reserved16 = 0;

    // Stays 0 for the whole bulk load; the table is then sorted once after the last insert.
    LOA_gb_KeyTableSorted = 0;
    for (uint32_t i = 0; i < count; i++)
        if (BIG_gst.dst_FatTable[i].ul_NumFiles != 0) ReadFileTable(BIG_gst.dst_FatTable[i]);
    LOA_gb_KeyTableSorted = 1;
    LOA_KeyTable_Sort(&BIG_gst.st_KeyTable);
    BIGio_Free(BIG_gst.dst_FileTable);
    BIG_gst.dst_FileTable = nullptr;
}
