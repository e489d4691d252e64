// Feeds one link file to one link reader. The first input byte picks the
// reader (low two bits: link set, link table, world link-set list, group
// record), the form
// (0x8: the file is the next record of a speed-mode stream) and the byte
// order (0x10: big-endian); the rest is the file. The references a reader
// queues are dropped unresolved, and the record is freed.

#include "anim/ACTkit.h"
#include "contentkit/ContainerWriter.h"
#include "engine/NETworks/NETload.h"
#include "engine/OBJects/OBJmemory.h"
#include "engine/WORld/WORtables.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/BIGstream.h"
#include "sdk/BIGfiles/LOAding/LOAread.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/BIGfiles/LOAding/LOAyield.h"
#include "FuzzSupport.h"

#include <string>
#include <unistd.h>

namespace
{
constexpr uint32_t kFileKey = 0x21000001u;
constexpr uint32_t kWorldKey = 0x3D000123u;
}  // namespace

static int OneInput(const uint8_t* data, size_t size)
{
    FUZZ_Init();
    if (size < 1) return 0;
    const uint32_t reader = data[0] & 3u;
    const bool stream = (data[0] & 8u) != 0;
    const bool big = (data[0] & 0x10u) != 0;
    const std::string file(reinterpret_cast<const char*>(data + 1), size - 1);
    contentkit::ContainerWriter kit(big);
    kit.AddFile(kFileKey, file);
    if (stream) kit.AddStream(0xFF000000u | BIG_KeyIndex(kWorldKey), {{kFileKey, file}});
    static const std::string s_Path = "/dev/shm/fuzz_links_" + std::to_string(getpid()) + ".BF";
    if (!kit.Write(s_Path)) return 0;
    LOA_InitAddressTables();
    try
    {
        BIG_gb_BigEndian = big ? 1 : 0;
        BIG_Open(s_Path.c_str());
        if (stream)
        {
            ENG_gb_DynamicLoading = 1;
            BIG_SpeedMode_Start(kWorldKey, 0);
            LOA_SetFetchAnyFile(1);
        }
        const uint32_t pos = BIG_FindPositionOfKey(kFileKey);
        void* record = reader == 0   ? NET_LoadLinkSet(pos)
                       : reader == 1 ? NET_LoadLinkTable(pos)
                       : reader == 2 ? NET_LoadWorldLinkSets(pos)
                                     : GRP_ReadGroupHeader(pos);
        if (!record) FUZZ_NoteRefused();
        LOA_InitAddressTables();  // drops the references the reader queued into the record
        if (reader == 0) OBJ_Free(record);
        else if (reader == 1) OBJ_FreeLinkLists(static_cast<OBJ_tdst_LinkTable*>(record));
        else if (reader == 2) WOR_FreeNetworks(static_cast<WOR_tdst_Networks*>(record));
        else if (auto* group = static_cast<GRP_tdst_Group*>(record))
        {
            group->l_NbRefs = 1;
            GRP_Release(group);
        }
    }
    catch (const FuzzFatalReport&)
    {
    }
    LOA_SetFetchAnyFile(0);
    BIG_SpeedMode_Stop();
    ENG_gb_DynamicLoading = 0;
    BIG_Close();
    BIG_gb_BigEndian = 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FUZZ_RunChecked(data, size, OneInput);
}

// The reader byte stays; the file's counts and sizes stay true most of the time.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    if (FUZZ_PlainMutation()) return LLVMFuzzerMutate(data, size, maxSize);
    return FUZZ_MutateFramed(data, size, maxSize, seed, 1);
}
