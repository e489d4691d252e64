// Reads one event-track list from the input through the loader and resolves
// its event references. The first byte picks the container's byte order (bit
// 0); the rest is the list file. Objects the tracks name resolve to a fixed
// stand-in so only the list reader is exercised. A fatal report is the
// expected end of bad input: it is turned into an exception, and the loader's
// ring and tables are cleared so the next input runs in the same process.

#include "contentkit/ContainerWriter.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/BIGread.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/ERRors/ERRlog.h"
#include "FuzzSupport.h"
#include "sdk/EVEnts/EVEload.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
constexpr uint32_t kListKey = 0x00E00001u;
char s_StandInObject[64];

void* StandInObject(uint32_t)
{
    return s_StandInObject;
}

std::string InputPath()
{
    return "/dev/shm/fuzz_eventtracks_" + std::to_string(getpid()) + ".BF";
}
}  // namespace

static int OneInput(const uint8_t* data, size_t size)
{
    static bool s_Init = [] {
        FUZZ_Init();
        EVE_SetGameObjectResolver(&StandInObject);
        return true;
    }();
    (void)s_Init;
    if (size < 1) return 0;
    contentkit::ContainerWriter writer((data[0] & 1) != 0);
    writer.AddFile(kListKey, std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    static const std::string s_Path = InputPath();
    std::string bytes = writer.Build();
    FILE* file = std::fopen(s_Path.c_str(), "wb");
    if (!file) return 0;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);

    void* list = nullptr;
    try
    {
        BIG_Open(s_Path.c_str());
        LOA_InitAddressTables();
        LOA_AddPendingRef(kListKey, &list, EVE_ul_CallbackLoadTrackList, 0);
        LOA_Resolve();
        if (list) EVE_ResolveTrackList(static_cast<EVE_tdst_TrackListData*>(list));
    }
    catch (const FuzzFatalReport&)
    {
    }
    if (list) EVE_FreeTrackListData(static_cast<EVE_tdst_TrackListData*>(list));
    LOA_ClearAddressTables();
    BIG_Close();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FUZZ_RunChecked(data, size, OneInput);
}

// The byte-order byte and the list's header (track count, flags), which the
// reader checks against the bytes that follow before anything else.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    size_t keep = 0;
    if (size >= 3)
    {
        const bool bigEndian = data[0] & 1;
        const uint16_t first = bigEndian ? uint16_t(data[1] << 8 | data[2]) : uint16_t(data[2] << 8 | data[1]);
        keep = 1 + ((first & EVE_C_ListHeader_Mark) ? 6 : 4);
    }
    return FUZZ_MutateAfter(data, size, maxSize, seed, keep);
}
