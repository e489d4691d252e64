// Opens the input as a container, reads every key through both plain roads
// and pulls records out of every speed-mode stream it names. A fatal report
// is the expected end of bad input: it is turned into an exception so the
// next input runs in the same process.

#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/BIGread.h"
#include "sdk/BIGfiles/BIGstream.h"
#include "sdk/BIGfiles/LOAding/LOAyield.h"
#include "sdk/ERRors/ERRlog.h"
#include "FuzzSupport.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
std::string InputPath()
{
    return "/dev/shm/fuzz_container_" + std::to_string(getpid()) + ".BF";
}

// The key that BIG_SpeedMode_Start turns into this stream key, and its variant.
bool StreamSource(uint32_t stream, uint32_t* key, int32_t* variant)
{
    if ((stream >> 24) == 0xFDu)
    {
        *key = stream;
        *variant = 0;
        return true;
    }
    if ((stream >> 24) != 0xFFu || (stream & 0xE00000u)) return false;
    *key = ((stream & 0xF0000u) << 8) | (stream & 0xFFFFu);
    *variant = (stream & 0x100000u) ? 1 : 0;
    return true;
}

void ReadStream(uint32_t stream)
{
    uint32_t key;
    int32_t variant;
    if (!StreamSource(stream, &key, &variant)) return;
    BIG_SpeedMode_Start(key, variant);
    LOA_SetFetchAnyFile(1);
    try
    {
        for (int i = 0; i < 64 && BIG_IsSpeedModeActive(); i++)
        {
            uint32_t n = 0;
            BIG_ReadFileToTemp(0, &n, 1);
        }
    }
    catch (const FuzzFatalReport&)
    {
    }
    LOA_SetFetchAnyFile(0);
    BIG_SpeedMode_Stop();
}

void ReadEverything()
{
    std::vector<uint32_t> keys;
    for (int32_t i = 0; i < BIG_gst.st_KeyTable.i_Count; i++) keys.push_back(BIG_gst.st_KeyTable.pst_Pairs[i].ul_Key);
    for (uint32_t key : keys)
    {
        try
        {
            uint32_t n = 0;
            BIG_ReadFileToTemp(BIG_FindPositionOfKey(key), &n, 1);
            BIGio_Free(BIG_ReadFileAlloc(BIG_FindPositionOfKey(key), &n, 1));
        }
        catch (const FuzzFatalReport&)
        {
        }
    }
    ENG_gb_DynamicLoading = 1;
    for (uint32_t key : keys) ReadStream(key);
    ENG_gb_DynamicLoading = 0;
}
// The header, the first descriptor and its file table, as the kit writes
// them: everything before the lowest record the table names (or the table's
// end when a record comes first).
size_t TablesEnd(const uint8_t* data, size_t size)
{
    constexpr size_t kDescriptor = 44, kDescriptorSize = 24, kEntrySize = 8;
    if (size < kDescriptor + kDescriptorSize) return 0;
    const uint32_t entries = FUZZ_LE32(data + kDescriptor);
    const uint64_t table = FUZZ_LE32(data + kDescriptor + 8);
    const uint64_t tableEnd = table + uint64_t(entries) * kEntrySize;
    if (entries == 0 || tableEnd > size) return 0;
    uint64_t lowest = size;
    for (uint32_t i = 0; i < entries; i++) lowest = std::min<uint64_t>(lowest, FUZZ_LE32(data + table + i * kEntrySize));
    return size_t(lowest < tableEnd ? tableEnd : lowest);
}
}  // namespace

static int OneInput(const uint8_t* data, size_t size)
{
    FUZZ_Init();
    static const std::string s_Path = InputPath();
    FILE* file = std::fopen(s_Path.c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    BIG_SetRedirectSelector(4);
    try
    {
        BIG_Open(s_Path.c_str());
        ReadEverything();
    }
    catch (const FuzzFatalReport&)
    {
    }
    BIG_Close();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FUZZ_RunChecked(data, size, OneInput);
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    return FUZZ_MutateAfter(data, size, maxSize, seed, TablesEnd(data, size));
}
