// Reads one event-track list from the input through the loader and resolves
// its event references. The first byte picks the container's byte order (bit
// 0); the rest is the list file. Objects the tracks name resolve to a fixed
// stand-in so only the list reader is exercised. A fatal report is the
// expected end of bad input: it is turned into an exception, and the loader's
// ring and tables are cleared so the next input runs in the same process.
// AI-code events go through the AI fix-up as the loader's resolution pass
// runs it (the dispatch rows are built first).
//
// KOO_FUZZ_SEED_DIR=<dir> makes the target write its kit seeds with AI-code
// events (both byte orders) into dir and exit.

#include "ai/AIeval.h"
#include "contentkit/ContainerWriter.h"
#include "contentkit/TrackListWriter.h"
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
        AI_BuildIdToRow();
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

namespace
{
/// A list of two tracks: AI code of every node kind the fix-up maps (a
/// constant, a keyword, a function, a field, the end), a wait, and an event
/// naming the first one.
std::string AISeedList(bool bigEndian)
{
    using contentkit::TrackEvent;
    TrackEvent code;
    code.duration = 10;
    code.flags = 0x40;
    code.nodes = {{5, 0x21, 0, 0x01}, {7, 0x21, 0, 0x01}, {0, 0x8a8, 0, 0x02}, {0, 0x1770, 0, 0x03},
                  {0, 0x200, 0, 0x04}, {0, 0, 0, 0x1f}};
    TrackEvent wait;
    wait.duration = 20;
    TrackEvent ref;
    ref.duration = 5;
    ref.flags = 0x60;
    ref.reference = 0;  // track 0, event 0
    contentkit::TrackList list;
    list.headerWord = true;
    contentkit::Track first, second;
    first.flags = 0x8000;
    first.events = {code, wait};
    second.flags = 0x8000;
    second.events = {ref};
    list.tracks = {first, second};
    return contentkit::TrackListWriter::Write(list, bigEndian);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* dir = std::getenv("KOO_FUZZ_SEED_DIR");
    if (!dir) return 0;
    for (int bigEndian = 0; bigEndian < 2; ++bigEndian)
    {
        const std::string path = std::string(dir) + "/ai_code_" + (bigEndian ? "big" : "little") + ".bin";
        FILE* out = std::fopen(path.c_str(), "wb");
        if (!out) std::exit(1);
        const std::string bytes = AISeedList(bigEndian != 0);
        std::fputc(bigEndian, out);
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
    std::exit(0);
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
