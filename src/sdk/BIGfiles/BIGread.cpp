/*
 * Reads single data records by position: the length word is checked against the sorted record
 * starts and the file size before a buffer is sized from it, then the bytes follow. The allocating
 * and the shared-buffer reads both follow redirects by turning the picked key into a position and
 * reading again, with a hop count that ends loops. The record starts must therefore be collected
 * before the first plain read. In speed mode the length and shared-buffer reads take the next
 * stream data instead, while the allocating read still goes to the file.
 */
#include "sdk/BIGfiles/BIGread.h"

#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/BIGstream.h"
#include "sdk/BIGfiles/LOAding/LOAkeytable.h"
#include "sdk/BIGfiles/LOAding/LOAyield.h"
#include "sdk/BIGfiles/LOAding/LOAread.h"
#include "sdk/ERRors/ERRlog.h"

#include <cstdio>
#include <cstring>

namespace
{
// A read at a position where no record starts: a key the container lacks
// comes back from BIG_FindPositionOfKey as its own value.
[[noreturn]] void ReportNoRecord(uint32_t key)
{
    char detail[BIG_C_PathSize + 32];
    std::snprintf(detail, sizeof(detail), "%s, key %08x", BIG_gst.asz_Path, key);
    ERR_ReportFatal(0, __FILE__, __LINE__, "0", "Error while reading file", detail, 1);
}

// Reads the length word of the record at pos, read for key (BIG_C_InvalidKey:
// the key the loader fetches), and checks that the n bytes behind it lie in
// the file. Answers the word as stored (bit 31 kept).
uint32_t ReadLengthWord(uint32_t pos, uint32_t* n, uint32_t key)
{
    if (!BIG_IsRecordStart(pos)) ReportNoRecord(key == BIG_C_InvalidKey ? LOA_GetFetchKey() : key);
    uint8_t raw[4];
    if (BIG_fseek(&BIG_gst.h_CLibFileHandle, pos, 0) != 0) BIG_ReportFatal("fseek error");
    if (!BIGio_ReadAt(&BIG_gst.h_CLibFileHandle, pos, raw, 4)) BIG_ReportFatal("Error while reading file");
    const uint8_t* pc = raw;
    uint32_t word = LOA_ReadU32(&pc, 0);
    *n = word & ~BIG_C_RedirectBit;
    // The sum is done in 64 bits so that a large pos plus n cannot wrap and pass. A record at 100
    // with n = 50 needs a file of at least 154 bytes.
    if (uint64_t(pos) + 4 + *n > BIGio_Size(&BIG_gst.h_CLibFileHandle)) BIG_ReportFatal("Error while reading file");
    return word;
}

void ReadData(uint32_t pos, uint8_t* dst, uint32_t n)
{
    if (n && !BIGio_ReadAt(&BIG_gst.h_CLibFileHandle, uint64_t(pos) + 4, dst, n))
        BIG_ReportFatal("Error while reading file");
    // BIGio_ReadAt takes a const file and leaves the position alone, so it is moved here to the
    // byte just past the record.
    BIG_gst.h_CLibFileHandle.ull_Pos = uint64_t(pos) + 4 + n;
}

// A redirect chain longer than the number of keys must revisit a record.
void CheckRedirectHops(uint32_t hops, uint32_t key)
{
    // hops counts from 0: with 3 keys, hops 0 to 3 pass and the fifth redirect in a row is fatal.
    if (hops > uint32_t(BIG_gst.st_KeyTable.i_Count)) BIG_ReportCorrupt(key);
}

uint8_t* ReadAlloc(uint32_t pos, uint32_t* length, int follow, uint32_t hops, uint32_t key)
{
    uint32_t n;
    uint32_t word = ReadLengthWord(pos, &n, key);
    uint8_t* buffer = nullptr;
    // An empty redirect still gets its one-byte buffer; only an empty plain record skips the
    // allocation.
    if (n || (word & BIG_C_RedirectBit))
    {
        buffer = static_cast<uint8_t*>(BIGio_Alloc(size_t(n) + 1));
        if (!buffer) BIG_ReportFatal("Not enough memory");
        ReadData(pos, buffer, n);
        buffer[n] = 0;
    }
    if (length) *length = n;
    if (!(word & BIG_C_RedirectBit) || !follow) return n ? buffer : (BIGio_Free(buffer), nullptr);
    const uint32_t target = BIG_PickRedirectKey(buffer, n);
    BIGio_Free(buffer);
    CheckRedirectHops(hops, target);
    uint32_t next = BIG_FindPositionOfKey(target);
    // Reached when the redirect names no key. A key missing from the table comes back as its own
    // value instead, and goes on to the record-start check of the next read.
    if (next == BIG_C_InvalidKey)
    {
        if (length) *length = 0;
        return nullptr;
    }
    return ReadAlloc(next, length, follow, hops + 1, target);
}
}  // namespace

uint32_t BIG_GetFileLength(uint32_t pos)
{
    // Each call here consumes 4 stream bytes, so asking twice gives two different words.
    if (BIG_IsSpeedModeActive())
    {
        const uint8_t* pc = BIG_SpeedMode_GetBytes(4);
        return LOA_ReadU32(&pc, 0) & ~BIG_C_RedirectBit;
    }
    uint32_t n;
    ReadLengthWord(pos, &n, BIG_C_InvalidKey);
    return n;
}

uint8_t* BIG_ReadFileAlloc(uint32_t pos, uint32_t* length, int follow)
{
    return ReadAlloc(pos, length, follow, 0, BIG_C_InvalidKey);
}

uint8_t* BIG_GetTempBuffer(uint32_t size)
{
    if (size <= BIG_gst.ul_TempSize && BIG_gst.puc_Temp) return BIG_gst.puc_Temp;
    // Growing may move the block, so pointers from earlier calls must not be used afterwards.
    void* grown = BIGio_Realloc(BIG_gst.puc_Temp, size);
    if (!grown) BIG_ReportFatal("Not enough memory");
    BIG_gst.puc_Temp = static_cast<uint8_t*>(grown);
    BIG_gst.ul_TempSize = size;
    return BIG_gst.puc_Temp;
}

uint8_t* BIG_ReadFileToTemp(uint32_t pos, uint32_t* length, int follow)
{
    if (BIG_IsSpeedModeActive()) return LOA_FetchFile(length);
    uint32_t key = BIG_C_InvalidKey;
    for (uint32_t hops = 0;; hops++)
    {
        uint32_t n;
        BIG_GetTempBuffer(4);
        uint32_t word = ReadLengthWord(pos, &n, key);
        if (length) *length = n;
        uint8_t* buffer = BIG_GetTempBuffer(n + 1);
        ReadData(pos, buffer, n);
        buffer[n] = 0;
        if (!(word & BIG_C_RedirectBit) || !follow) return buffer;
        // The key has to be taken out now, because the next pass overwrites the same buffer.
        key = BIG_PickRedirectKey(buffer, n);
        CheckRedirectHops(hops, key);
        pos = BIG_FindPositionOfKey(key);
        if (pos == BIG_C_InvalidKey)
        {
            if (length) *length = 0;
            return buffer;
        }
    }
}

void BIG_SetRedirectSelector(int32_t index)
{
    BIG_gst.i_RedirectSelector = index;
}

uint32_t BIG_PickRedirectKey(const uint8_t* buffer, uint32_t n)
{
    // Entries are 8 bytes with the key in the first 4; a partial tail is ignored. With n = 20
    // there are 2 entries, and selector 1 reads the key at byte 8. A negative or too large
    // selector falls through to entry 0.
    uint32_t entries = n / 8;
    if (entries == 0 || !buffer) return BIG_C_InvalidKey;
    const uint8_t* pc = buffer;
    uint32_t key = 0;
    int32_t selector = BIG_gst.i_RedirectSelector;
    if (selector >= 0 && uint32_t(selector) < entries)
    {
        pc = buffer + 8 * uint32_t(selector);
        key = LOA_ReadU32(&pc, 0);
    }
    if (key == 0)
    {
        pc = buffer;
        key = LOA_ReadU32(&pc, 0);
    }
    return key == 0 ? BIG_C_InvalidKey : key;
}

void BIG_InitStreamLengths()
{
    LOA_KeyTable_Free(&BIG_gst.st_StreamLengths);
    LOA_KeyTable_Init(&BIG_gst.st_StreamLengths, 0);
}

void BIG_LoadStreamLengths()
{
    LOA_KeyTable_Free(&BIG_gst.st_StreamLengths);
    LOA_KeyTable_Init(&BIG_gst.st_StreamLengths, 0);
    // Only a key the container really holds: the pass-through position of an
    // absent key names no record.
    uint32_t pos = LOA_KeyTable_Search(&BIG_gst.st_KeyTable, BIG_C_StreamLengthsKey);
    if (pos == LOA_C_NotFound) return;
    uint32_t n = 0;
    // The buffer is null for an empty record; the loop then runs zero times and BIGio_Free accepts
    // the null.
    uint8_t* buffer = BIG_ReadFileAlloc(pos, &n, 1);
    LOA_KeyTable_Init(&BIG_gst.st_StreamLengths, int32_t(n / 8));
    // The flag is shared by all key tables, so it must be set back to 1 once the inserts are done;
    // the table is then sorted in one go.
    LOA_gb_KeyTableSorted = 0;
    const uint8_t* pc = buffer;
    for (uint32_t i = 0; i < n / 8; i++)
    {
        uint32_t key = LOA_ReadU32(&pc, 0);
        uint32_t value = LOA_ReadU32(&pc, 0);
        LOA_KeyTable_Insert(&BIG_gst.st_StreamLengths, key, value);
    }
    LOA_gb_KeyTableSorted = 1;
    LOA_KeyTable_Sort(&BIG_gst.st_StreamLengths);
    BIGio_Free(buffer);
}

void BIG_FreeReadBuffers()
{
    if (ENG_gb_Quit) BIG_ReleaseReadBuffers();
}

void BIG_ReleaseReadBuffers()
{
    BIGio_Free(BIG_gst.puc_Temp);
    BIG_gst.puc_Temp = nullptr;
    // The size is cleared with the pointer, so a later BIG_GetTempBuffer allocates afresh.
    BIG_gst.ul_TempSize = 0;
}
