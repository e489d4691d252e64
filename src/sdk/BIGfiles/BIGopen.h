#pragma once
// The one open content container and its key table.

#include "sdk/BIGfiles/BIGio.h"
#include "sdk/BIGfiles/LOAding/LOAdefs.h"

#include <cstdint>

#define BIG_C_HeaderSize 44
#define BIG_C_FatDesSize 24
#define BIG_C_FileSize 8
#define BIG_C_TransferEntries 100
#define BIG_C_KeyTableGrowth 200
#define BIG_C_PathSize 260

/// The header, 44 bytes at offset 0 (fields swapped under the big-endian switch).
struct BIG_tdst_Header
{
    char ac_Def[4];             // "BIG" and a zero byte
    uint32_t ul_Reserved4;
    uint32_t ul_NumFiles;       // the key table starts with room for this plus one
    uint32_t ul_Reserved12;
    uint32_t ul_Reserved16;     // set to 0 once the tables are read
    uint32_t aul_Reserved20[4];
    uint32_t ul_NumFatDes;      // table descriptors in the chain
    uint32_t ul_GlobalAIKey;    // content key of the global AI instance
};

/// A table descriptor, 24 bytes.
struct BIG_tdst_FatDes
{
    uint32_t ul_NumFiles;       // entries of the file table (0: table skipped)
    uint32_t ul_Reserved;
    uint32_t ul_PosFat;         // position of the file table
    uint32_t ul_NextPosFat;     // position just past the next descriptor; 0xFFFFFFFF: last
    uint32_t aul_Reserved[2];
};

/// A file table entry, 8 bytes.
struct BIG_tdst_File
{
    uint32_t ul_Pos;            // position of the entry's data record
    uint32_t ul_Key;            // BIG_C_InvalidKey: free entry
};

/// Global state of the open container. Written by BIG_Open / BIG_Close on the
/// main thread; read by whichever thread loads (never two at once).
struct BIG_tdst_Global
{
    BIG_tdst_Header st_ToSave;
    BIG_tdst_IoFile h_CLibFileHandle;   // closed while no container is open
    LOA_tdst_KeyTable st_KeyTable;      // content key -> record position
    BIG_tdst_FatDes* dst_FatTable;      // st_ToSave.ul_NumFatDes descriptors, kept until close
    BIG_tdst_File* dst_FileTable;       // transfer buffer, alive only while the tables are read
    char asz_Path[BIG_C_PathSize];      // path of the open container ("" when closed)
    // Plain reads (BIGread).
    uint8_t* puc_Temp;                  // shared temporary buffer; only grows; freed on quit
    uint32_t ul_TempSize;               // its size in bytes
    int32_t i_RedirectSelector;         // redirect entry taken; 1 at start, 4 once started
    LOA_tdst_KeyTable st_StreamLengths; // stream key -> stream byte count
};

extern BIG_tdst_Global BIG_gst;

/// Opens the container and builds the key table; every failure ends in the
/// fatal report ("Unable to open file", "Error while reading file",
/// "fseek error", "Big file corrupt", "Not enough memory").
void BIG_Open(const char* path);
/// Frees the tables and the read buffers and closes the file.
void BIG_Close();
/// Position of the key's data record. A key the container lacks comes back
/// unchanged (the engine runs in compiled mode); 0xFFFFFFFF comes back as is.
uint32_t BIG_FindPositionOfKey(uint32_t key);
void BIG_AddKey(uint32_t key, uint32_t pos);
/// True when a record of the key table starts at pos. A key the container
/// lacks comes back from BIG_FindPositionOfKey as a position where, almost
/// always, no record starts: plain reads check this before reading.
bool BIG_IsRecordStart(uint32_t pos);
void BIG_FreeTables();
/// Reports a corrupt container ("Big file corrupt") naming the file and key.
[[noreturn]] void BIG_ReportCorrupt(uint32_t key);
/// Fatal report with the text and the open container's path as detail.
[[noreturn]] void BIG_ReportFatal(const char* text);
