// Reads one action kit, action, bone map or group file from the input
// through the loader. The first byte picks the reader (bits 0-1: kit, action,
// bone map, group) and the container's byte order (bit 2); the rest is the
// file. Small valid stand-ins answer the keys the seeds name (a track list,
// an action, a bone map); objects resolve to a fixed stand-in. A fatal report
// is the expected end of bad input: it is turned into an exception, and the
// loader's ring and tables are cleared so the next input runs in the same
// process.

#include "FuzzSupport.h"
#include "anim/ACTkit.h"
#include "contentkit/ActionWriter.h"
#include "contentkit/ContainerWriter.h"
#include "contentkit/TrackListWriter.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/BIGread.h"
#include "sdk/BIGfiles/LOAding/LOAread.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace
{
constexpr uint32_t kInputKey = 0x00E10001u;
char s_StandInObject[64];

void* StandInObject(uint32_t)
{
    return s_StandInObject;
}

std::string InputPath()
{
    return "/dev/shm/fuzz_actions_" + std::to_string(getpid()) + ".BF";
}

std::string StandInList()
{
    contentkit::Track t;
    t.flags = 0x8003;
    contentkit::TrackEvent e;
    e.duration = 10;
    e.flags = 0x80;
    e.keyFlags = 0x0001;
    e.key = contentkit::key::Floats({1, 2, 3});
    t.events = {e};
    contentkit::TrackList l;
    l.tracks = {t};
    return contentkit::TrackListWriter::Write(l);
}

void FreeResult(uint32_t reader, void* result)
{
    if (!result) return;
    switch (reader)
    {
    case 0:
    {
        auto* kit = static_cast<ACT_tdst_ActionKit*>(result);
        ACT_FreeActionKit(&kit, false);
        break;
    }
    case 1:
    {
        auto* action = static_cast<ACT_tdst_Action*>(result);
        ACT_FreeAction(&action, false);
        break;
    }
    case 2: ANI_ReleaseBoneMap(static_cast<ANI_tdst_BoneMap*>(result)); break;
    default: GRP_Release(static_cast<GRP_tdst_Group*>(result)); break;
    }
}
}  // namespace

static int OneInput(const uint8_t* data, size_t size)
{
    static bool s_Init = [] {
        FUZZ_Init();
        GRP_SetGameObjectResolver(&StandInObject);
        return true;
    }();
    (void)s_Init;
    if (size < 1) return 0;
    uint32_t reader = data[0] & 3u;
    bool big = (data[0] & 4u) != 0;
    contentkit::ContainerWriter writer(big);
    writer.AddFile(kInputKey, std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    writer.AddFile(0x10, StandInList());
    writer.AddFile(0x11, contentkit::ActionWriter::Write(contentkit::Action{}, big));
    writer.AddFile(0x30, contentkit::ActionWriter::BoneMap({{1, 2, 3}}));
    static const std::string s_Path = InputPath();
    std::string bytes = writer.Build();
    FILE* file = std::fopen(s_Path.c_str(), "wb");
    if (!file) return 0;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);

    static const LOA_tdpfn_Resolve s_Readers[4] = {&ACT_ReadActionKit, &ACT_ReadAction, &ANI_ReadBoneMap, &GRP_ReadGroup};
    void* result = nullptr;
    try
    {
        BIG_Open(s_Path.c_str());
        BIG_gb_BigEndian = big ? 1 : 0;
        LOA_InitAddressTables();
        LOA_AddPendingRef(kInputKey, &result, s_Readers[reader], 0);
        LOA_Resolve();
    }
    catch (const FuzzFatalReport&)
    {
    }
    // The holder's references, also on what a failed load left resolved, so
    // that the release below frees each shared record once.
    try
    {
        if (reader == 0) ACT_AddRefActionKit(static_cast<ACT_tdst_ActionKit*>(result));
        if (reader == 1) ACT_AddRefAction(static_cast<ACT_tdst_Action*>(result));
    }
    catch (const FuzzFatalReport&)
    {
    }
    FreeResult(reader, result);
    BIG_gb_BigEndian = 0;
    LOA_ClearAddressTables();
    BIG_Close();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FUZZ_RunChecked(data, size, OneInput);
}

// The reader byte stays most of the time, and an action's item count (its
// first byte, items of 52 bytes after a 4-byte head) is brought within the
// file three times in four, so that most runs read the items and their
// transition tables rather than stop at the count check.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    size = FUZZ_MutateAfter(data, size, maxSize, seed, 1);
    constexpr size_t kHead = 4, kItem = 52;
    if (size >= 1 + kHead && (data[0] & 3u) == 1 && seed % 4 != 1)
    {
        const size_t fit = (size - 1 - kHead) / kItem;
        if (data[1] > fit) data[1] = uint8_t(fit);
    }
    return size;
}
