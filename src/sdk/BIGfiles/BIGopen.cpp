// The content container.
//
// All game content lives in one file. Every file inside it is named by a
// 32-bit content key; a chain of table descriptors leads to file tables that
// map keys to the file positions of data records (a length word, then the
// bytes). Opening reads the chain once into one sorted key table; after that
// a read is one bisection and one positioned read.
//
// Reads come in two kinds. A plain read (BIGread) takes the record at a
// position, following redirect records that stand in for another key. In the
// speed mode (BIGstream) a whole world or text bank is one recorded stream of
// LZO1X-compressed blocks (BIGcomp) whose records come in the order the loader
// asks for them, so a world loads with one sequential read instead of a seek
// per file.
//
// Nothing read from the file is trusted: every count, offset and length is
// checked against the file before it is used, and bad content ends in the
// engine's fatal report naming the container (and the key when one is known).
// File access and memory go through BIGio alone.

#include "sdk/BIGfiles/BIGopen.h"

#include "platform/os/OSfile.h"
#include "sdk/BIGfiles/BIGfat.h"
#include "sdk/BIGfiles/BIGread.h"
#include "sdk/BIGfiles/BIGstream.h"
#include "sdk/BIGfiles/LOAding/LOAkeytable.h"
#include "sdk/ERRors/ERRlog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

BIG_tdst_Global BIG_gst = [] {
    BIG_tdst_Global st{};
    st.i_RedirectSelector = 1;
    return st;
}();

namespace
{
/// Positions of the key table's records, sorted.
std::vector<uint32_t> s_RecordStarts;

void CollectRecordStarts()
{
    const LOA_tdst_KeyTable& table = BIG_gst.st_KeyTable;
    s_RecordStarts.clear();
    for (int32_t i = 0; i < table.i_Count; ++i) s_RecordStarts.push_back(table.pst_Pairs[i].ul_Value);
    std::sort(s_RecordStarts.begin(), s_RecordStarts.end());
}
}  // namespace

void BIG_ReportFatal(const char* text)
{
    ERR_ReportFatal(0, __FILE__, __LINE__, "0", text, BIG_gst.asz_Path, 1);
}

void BIG_ReportCorrupt(uint32_t key)
{
    char detail[BIG_C_PathSize + 32];
    if (key == BIG_C_InvalidKey)
        std::snprintf(detail, sizeof(detail), "%s", BIG_gst.asz_Path);
    else
        std::snprintf(detail, sizeof(detail), "%s, key %08x", BIG_gst.asz_Path, key);
    ERR_ReportFatal(0, __FILE__, __LINE__, "0", "Big file corrupt", detail, 1);
}

void BIG_Open(const char* path)
{
    std::memset(&BIG_gst.st_ToSave, 0, sizeof(BIG_gst.st_ToSave));
    // The path names the file in every report from here on.
    std::snprintf(BIG_gst.asz_Path, sizeof(BIG_gst.asz_Path), "%s", path);
    if (!BIGio_Open(path, &BIG_gst.h_CLibFileHandle))
        ERR_ReportFatal(0, __FILE__, __LINE__, "0", "Unable to open file", path, 1);
    BIGfat_ReadHeader();
    BIGfat_ReadTables();
    CollectRecordStarts();
    BIG_LoadStreamLengths();
}

void BIG_FreeTables()
{
    LOA_KeyTable_Free(&BIG_gst.st_KeyTable);
    s_RecordStarts.clear();
    BIGio_Free(BIG_gst.dst_FatTable);
    BIG_gst.dst_FatTable = nullptr;
    BIGio_Free(BIG_gst.dst_FileTable);
    BIG_gst.dst_FileTable = nullptr;
}

void BIG_Close()
{
    BIG_SpeedMode_Release();
    BIG_ReleaseReadBuffers();
    BIG_FreeTables();
    LOA_KeyTable_Free(&BIG_gst.st_StreamLengths);
    BIGio_Close(&BIG_gst.h_CLibFileHandle);
    BIG_gst.asz_Path[0] = 0;
}

uint32_t BIG_FindPositionOfKey(uint32_t key)
{
    if (key == BIG_C_InvalidKey) return BIG_C_InvalidKey;
    uint32_t pos = LOA_KeyTable_Search(&BIG_gst.st_KeyTable, key);
    return pos == LOA_C_NotFound ? key : pos;
}

void BIG_AddKey(uint32_t key, uint32_t pos)
{
    LOA_KeyTable_Insert(&BIG_gst.st_KeyTable, key, pos);
    CollectRecordStarts();
}

bool BIG_IsRecordStart(uint32_t pos)
{
    return std::binary_search(s_RecordStarts.begin(), s_RecordStarts.end(), pos);
}
