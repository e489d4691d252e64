#include "sdk/BIGfiles/BIGstream.h"

#include "sdk/BIGfiles/BIGcomp.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/BIGread.h"
#include "sdk/BIGfiles/LOAding/LOAkeytable.h"
#include "sdk/BIGfiles/LOAding/LOAread.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/BIGfiles/LOAding/LOAyield.h"
#include "sdk/ERRors/ERRlog.h"

#include <cstdio>
#include <cstring>
#include <thread>

int32_t BIG_gi_ReadSize = BIG_C_ReadSize;
int32_t BIG_gb_SpeedModeUsed = 0;

namespace
{
// The speed-mode state. Written by the thread that loads; the loader
// hand-over keeps the other thread out.
struct SpeedState
{
    int32_t i_Mode = 0;             // 0 off, 2 streaming
    uint32_t ul_StreamKey = 0;      // current stream key (0 none)
    uint32_t ul_StreamPos = 0;      // position of the stream's record
    uint32_t ul_StreamLength = 0;   // from the stream-length table, or 0xFFFFFFFF
    int32_t i_Compressed = 1;
    bool b_Started = false;         // first read done
    uint8_t* puc_Decoded = nullptr; // BIG_C_ReadSize bytes, kept until close
    uint32_t ul_Offset = 0;         // read offset in the decoded data
    uint32_t ul_Available = 0;      // decoded bytes held
    uint64_t ull_Consumed = 0;      // bytes handed out in this stream
    uint8_t* puc_Raw = nullptr;     // BIG_C_RawBufferSize bytes, kept until close
    uint32_t ul_RawHeld = 0;        // raw bytes held
    uint32_t ul_RawCursor = 0;      // next block in the raw buffer
    uint32_t ul_NextFetch = 0;
    uint32_t ul_FetchKey = BIG_C_InvalidKey;
    int32_t i_FetchAny = 0;
};

SpeedState s_st;
uint32_t BIG_si_BinFileSize = 0;  // raw bytes of the stream still to fetch

[[noreturn]] void ReportEndOfStream()
{
    char text[160];
    std::snprintf(text, sizeof(text), "\nReached End Of Stream. Looks like a key[%08x] was not found in the stream.\n",
                  LOA_GetResolvingKey());
    ERR_ReportFatal(0, __FILE__, __LINE__, "BIG_si_BinFileSize != 0", text, BIG_gst.asz_Path, 1);
}

void EnsureBuffers()
{
    if (!s_st.puc_Decoded) s_st.puc_Decoded = static_cast<uint8_t*>(BIGio_Alloc(BIG_C_ReadSize));
    if (!s_st.puc_Raw) s_st.puc_Raw = static_cast<uint8_t*>(BIGio_Alloc(BIG_C_RawBufferSize));
    if (!s_st.puc_Decoded || !s_st.puc_Raw) BIG_ReportFatal("Not enough memory");
}

// Pulls between minimum and maximum stream bytes of the container's
// read-ahead stream into dst, asking each time for the rest up to maximum;
// answers how many came. The stream running dry first is a short read.
uint32_t GetDataFromStreamingBuffer(uint32_t minimum, uint8_t* dst, uint32_t maximum)
{
    BIG_tdst_IoFile* file = &BIG_gst.h_CLibFileHandle;
    uint32_t got = 0;
    while (got < minimum)
    {
        if (ENG_gb_DynamicLoading) cLoader::Yield("GetDataFromStreamingBuffer", 0, 0);
        uint32_t n = BIGio_StreamRead(file, dst + got, maximum - got);
        got += n;
        if (n == 0 && got < minimum)
        {
            if (!BIGio_StreamIsOpen(file)) BIG_ReportFatal("Error while reading file");
            // The next block is still on its way from the I/O thread.
            std::this_thread::yield();
        }
    }
    return got;
}

void DecodeAvailable()
{
    BIGcomp_tdst_State comp{};
    comp.puc_Src = s_st.puc_Raw + s_st.ul_RawCursor;
    comp.puc_SrcEnd = s_st.puc_Raw + s_st.ul_RawHeld;
    comp.puc_Dst = s_st.puc_Decoded + s_st.ul_Available;
    comp.ul_Room = uint32_t(BIG_gi_ReadSize) - s_st.ul_Available;
    comp.i_Compressed = s_st.i_Compressed;
    comp.ul_Key = s_st.ul_StreamKey;
    const uint8_t* end = BIGcomp_DecodeAllAvailableBlocks(&comp);
    s_st.ul_RawCursor = uint32_t(end - s_st.puc_Raw);
    s_st.ul_Available += comp.ul_Produced;
}

// First read of a stream: the count word, the first raw window, the first blocks.
void StartStream()
{
    EnsureBuffers();
    uint32_t got = GetDataFromStreamingBuffer(4, s_st.puc_Raw, BIGcomp_C_BlockSize);
    const uint8_t* pc = s_st.puc_Raw;
    uint32_t count = LOA_ReadU32(&pc, 0) & ~BIG_C_RedirectBit;
    if (s_st.ul_StreamLength != 0xFFFFFFFFu) count = s_st.ul_StreamLength;
    uint64_t room = BIGio_Size(&BIG_gst.h_CLibFileHandle) - s_st.ul_StreamPos;
    if (count > room) count = uint32_t(room);
    if (count < 4) count = 4;
    BIGio_StreamSetEnd(&BIG_gst.h_CLibFileHandle, uint32_t(s_st.ul_StreamPos + count));
    uint32_t held = count < BIGcomp_C_BlockSize ? count : BIGcomp_C_BlockSize;
    // A window pulled before the count was known may hold bytes past the stream.
    if (got > held) got = held;
    if (got < held) got += GetDataFromStreamingBuffer(held - got, s_st.puc_Raw + got, held - got);
    s_st.ul_RawHeld = held;
    BIG_si_BinFileSize = count - held;
    s_st.ul_NextFetch = BIG_si_BinFileSize < BIGcomp_C_BlockSize ? BIG_si_BinFileSize : BIGcomp_C_BlockSize;
    s_st.ul_RawCursor = 4;
    s_st.ul_Offset = 0;
    s_st.ul_Available = 0;
    s_st.b_Started = true;
    cLoader::Yield("BIG_SpeedMode_freadStream", 0, 0);
    DecodeAvailable();
    cLoader::Yield("BIG_SpeedMode_freadStream", 1, 0);
}

// Makes the raw buffer hold the whole block at the cursor, pulling more of the
// stream behind the partial block; the end of the stream here is fatal.
void FillWholeBlock()
{
    for (;;)
    {
        const uint8_t* src = s_st.puc_Raw + s_st.ul_RawCursor;
        const uint8_t* end = s_st.puc_Raw + s_st.ul_RawHeld;
        if (BIGcomp_WholeBlockSize(src, end) != 0) return;
        if (end - src >= 8)
        {
            uint32_t p = 0;
            std::memcpy(&p, src + 4, 4);  // block headers are little-endian, as is the host
            if ((p & ~BIGcomp_C_TwiceBit) > BIG_C_RawWindow - 8) BIG_ReportCorrupt(s_st.ul_StreamKey);
        }
        if (BIG_si_BinFileSize == 0) ReportEndOfStream();
        uint32_t partial = uint32_t(end - src);
        std::memmove(s_st.puc_Raw, src, partial);
        uint32_t want = BIG_C_RawWindow - partial;
        if (want > BIG_si_BinFileSize) want = BIG_si_BinFileSize;
        uint32_t got = GetDataFromStreamingBuffer(want, s_st.puc_Raw + partial, want);
        s_st.ul_RawCursor = 0;
        s_st.ul_RawHeld = partial + got;
        BIG_si_BinFileSize -= got;
        s_st.ul_NextFetch = BIG_si_BinFileSize < BIG_C_RawWindow ? BIG_si_BinFileSize : BIG_C_RawWindow;
    }
}

void CheckRequest(uint32_t size)
{
    if (size <= uint32_t(BIG_gi_ReadSize)) return;
    char text[128];
    std::snprintf(text, sizeof(text), "Decompression Buffer not big enough. Need %u bytes to go through decompression.",
                  size);
    ERR_ReportFatal(0, __FILE__, __LINE__, "_i_Size <= BIG_gi_ReadSize", text, BIG_gst.asz_Path, 1);
}

void DecodeMore(uint32_t size)
{
    while (s_st.ul_Available < size)
    {
        FillWholeBlock();
        uint32_t u = BIGcomp_UnpackedSize(s_st.puc_Raw + s_st.ul_RawCursor);
        if (uint32_t(BIG_gi_ReadSize) - s_st.ul_Available < u)
        {
            char text[96];
            std::snprintf(text, sizeof(text), "Read Buffer not big enough. Need %u bytes..", u + s_st.ul_Available);
            ERR_ReportFatal(0, __FILE__, __LINE__, "0", text, BIG_gst.asz_Path, 1);
        }
        cLoader::Yield("BIG_SpeedMode_freadStream", 2, 0);
        DecodeAvailable();
    }
}
}  // namespace

uint32_t BIG_KeyIndex(uint32_t key)
{
    return ((key >> 8) & 0xF0000u) | (key & 0xFFFFu);
}

bool BIG_IsSpeedModeActive()
{
    return ENG_gb_DynamicLoading && s_st.i_Mode == 2;
}

uint32_t BIG_SpeedMode_GetStreamKey()
{
    return s_st.ul_StreamKey;
}

void BIG_SpeedMode_Start(uint32_t key, int32_t variant)
{
    if (!ENG_gb_DynamicLoading) return;
    bool special = key == 0xFF800000u || key == 0xFF400000u || (key >> 24) == 0xFEu;
    if (s_st.ul_StreamKey == 0 && special) return;
    uint32_t stream = 0;
    int32_t compressed = 1;
    if (key == 0xFF400000u)
    {
        stream = (s_st.ul_StreamKey & 0xFFFFFu) | 0xFF400000u;
        compressed = 0;
    }
    else if (key == 0xFF800000u)
        stream = (s_st.ul_StreamKey & 0xFFFFFu) | 0xFF800000u;
    else if ((key >> 24) == 0xFEu || (key >> 24) == 0xFDu)
        stream = key;
    else
        stream = 0xFF000000u | BIG_KeyIndex(key) | (variant == 1 ? 0x100000u : 0u);

    if (s_st.i_Mode == 2) BIGio_StreamClose(&BIG_gst.h_CLibFileHandle);
    s_st.ul_StreamKey = stream;
    s_st.i_Mode = 0;
    s_st.b_Started = false;
    s_st.i_Compressed = compressed;
    uint32_t pos = LOA_KeyTable_Search(&BIG_gst.st_KeyTable, stream);
    if (pos == LOA_C_NotFound) return;
    s_st.i_Mode = 2;
    s_st.ul_StreamPos = pos;
    BIG_gi_ReadSize = BIG_C_ReadSize;
    s_st.ul_Offset = s_st.ul_Available = 0;
    s_st.ull_Consumed = 0;
    s_st.ul_StreamLength = LOA_KeyTable_Search(&BIG_gst.st_StreamLengths, stream);
    BIGio_StreamOpen(&BIG_gst.h_CLibFileHandle, pos, s_st.ul_StreamLength);
    BIG_gb_SpeedModeUsed = 1;
}

int32_t BIG_SpeedMode_Stop()
{
    if (s_st.i_Mode == 2) BIGio_StreamClose(&BIG_gst.h_CLibFileHandle);
    s_st.b_Started = false;
    s_st.i_Mode = 0;
    return 0;
}

int32_t BIG_SpeedMode_freadStream(const uint8_t** out, uint32_t size)
{
    CheckRequest(size);
    if (!s_st.b_Started) StartStream();
    if (s_st.ul_Available < s_st.ul_Offset + size)
    {
        std::memmove(s_st.puc_Decoded, s_st.puc_Decoded + s_st.ul_Offset, s_st.ul_Available - s_st.ul_Offset);
        s_st.ul_Available -= s_st.ul_Offset;
        s_st.ul_Offset = 0;
        DecodeMore(size);
    }
    *out = s_st.puc_Decoded + s_st.ul_Offset;
    s_st.ul_Offset += size;
    s_st.ull_Consumed += size;
    return 1;
}

const uint8_t* BIG_SpeedMode_GetBytes(uint32_t size)
{
    if (!BIG_IsSpeedModeActive()) return nullptr;
    const uint8_t* pc = nullptr;
    BIG_SpeedMode_freadStream(&pc, size);
    return pc;
}

uint8_t* LOA_FetchFile(uint32_t* size)
{
    if (!BIG_IsSpeedModeActive()) return nullptr;
    const uint32_t expected = LOA_GetFetchKey();
    for (;;)
    {
        const uint8_t* pc = BIG_SpeedMode_GetBytes(LOA_C_StreamHeaderSize);
        uint32_t length = LOA_ReadU32(&pc, 0);
        LOA_ReadU32(&pc, 0);
        uint32_t key = LOA_ReadU32(&pc, 0);
        uint8_t* data = const_cast<uint8_t*>(BIG_SpeedMode_GetBytes(length));
        cLoader::Yield("LOA_FetchFile", 0, expected);
        if (key == expected || s_st.i_FetchAny)
        {
            if (size) *size = length;
            return data;
        }
    }
}

void LOA_SetFetchKey(uint32_t key)
{
    s_st.ul_FetchKey = key;
}

uint32_t LOA_GetFetchKey()
{
    return s_st.ul_FetchKey == BIG_C_InvalidKey ? LOA_GetResolvingKey() : s_st.ul_FetchKey;
}

void LOA_SetFetchAnyFile(int32_t on)
{
    s_st.i_FetchAny = on;
}

void BIG_SpeedMode_Release()
{
    BIG_SpeedMode_Stop();
    BIGio_Free(s_st.puc_Decoded);
    BIGio_Free(s_st.puc_Raw);
    s_st = SpeedState{};
    BIG_si_BinFileSize = 0;
}
