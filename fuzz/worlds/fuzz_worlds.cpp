// Feeds the input to the readers of game objects, worlds, world lists and
// the expanded world-list table. The first byte picks the reader and the
// speed-mode switch; the rest is the file. Files that other files name are
// taken from a fixed container around the input, so the world reader goes on
// into the objects it lists. A fatal report is an accepted end of bad input:
// it becomes an exception so that the next input runs in the same process.

#include <unistd.h>

#include <cstdint>
#include <string>

#include "contentkit/ContainerWriter.h"
#include "contentkit/WorldWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJload.h"
#include "engine/WORld/WORlist.h"
#include "engine/WORld/WORload.h"
#include "engine/WORld/WORsuper.h"
#include "engine/WORld/WORworld.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/BIGread.h"
#include "sdk/BIGfiles/BIGstream.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/BIGfiles/LOAding/LOAyield.h"
#include "sdk/ERRors/ERRlog.h"
#include "FuzzSupport.h"

namespace
{
constexpr uint32_t kInput = 0x00010011u;
constexpr uint32_t kObjectList = 0x00040041u;
constexpr uint32_t kObject = 0x00030031u;

std::string Path() { return "/dev/shm/fuzz_worlds_" + std::to_string(getpid()) + ".BF"; }

std::string Container(uint32_t inputKey, const std::string& input)
{
    contentkit::ContainerWriter w;
    w.AddFile(inputKey, input);
    w.AddFile(kObjectList, contentkit::WriteObjectList({kObject, inputKey}, false));
    contentkit::Gao g;
    g.identity = 0x1000 | 0x4000 | 0x400000;
    g.fatherKey = inputKey;
    w.AddFile(kObject, contentkit::WriteGao(g, false));
    w.AddStream(0xFF000000u | BIG_KeyIndex(inputKey), {{inputKey, input}, {inputKey, input}});
    return w.Build();
}

void Run(uint8_t mode, uint32_t inputKey)
{
    int reader = mode & 3;
    if (mode & 4) BIG_SpeedMode_Start(inputKey, 0);
    if (reader == 1)
    {
        WOR_tdst_World* w = WOR_LoadWorldForMerge(inputKey);
        ENG_gb_DynamicLoading = 1;  // a closed world removes its objects only then
        WOR_World_Free(w);
    }
    else if (reader == 0)
    {
        void* out = nullptr;
        LOA_AddPendingRef(inputKey, &out, OBJ_ul_CallbackLoadGameObject, 1);
        LOA_Resolve();
        if (out) OBJ_GameObject_Remove(static_cast<OBJ_tdst_GameObject*>(out), false);
    }
    else if (reader == 2)
    {
        LOA_SetFetchAnyFile(1);
        std::vector<uint32_t> set;
        WOR_ExpandWorldList(inputKey, &set, 0);
    }
    else
        WOR_LoadWorldListTable();
}
}  // namespace

static int OneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    FUZZ_Init();
    uint8_t mode = data[0];
    uint32_t inputKey = (mode & 3) == 3 ? WOR_Cul_ListTableKey : kInput;
    std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string bytes = Container(inputKey, input);
    FILE* f = std::fopen(Path().c_str(), "wb");
    if (!f) return 0;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    BIG_Open(Path().c_str());
    LOA_InitAddressTables();
    ENG_gb_DynamicLoading = (mode & 4) ? 1 : 0;
    WOR_AllWorlds_Init();
    try
    {
        Run(mode, inputKey);
    }
    catch (const FuzzFatalReport&)
    {
        // What a load that ended in the fatal report left: the world being
        // built with the objects of its table, then every other object read.
        ENG_gb_DynamicLoading = 1;
        WOR_World_Free(WOR_gpst_LoadingWorld);
        OBJ_RemoveLoadedObjects();
    }
    BIG_SpeedMode_Stop();
    LOA_SetFetchAnyFile(0);
    WOR_FreeWorldListTable();
    if (WOR_gst_AllWorlds.st_Worlds.p_Base) ARR_Table_Free(&WOR_gst_AllWorlds.st_Worlds);
    LOA_ClearAddressTables();
    BIG_Close();
    ENG_gb_DynamicLoading = 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FUZZ_RunChecked(data, size, OneInput);
}

// The reader byte, the file's magic and its version stay most of the time
// (a version too new is the fatal report), so that most runs read records.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    return FUZZ_MutateAfter(data, size, maxSize, seed, 1 + 8);
}
