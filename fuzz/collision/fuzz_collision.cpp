// Feeds one collision file to one collision reader. The first input byte
// picks the reader (low three bits) and the form (bit 0x8: the file is the
// next record of a speed-mode stream); the rest is the file. The references
// a reader queues are dropped unresolved: the chains are the unit tests'
// business, this target looks at each reader on its own. A collision object
// also gets its octree rebuilt, so the build runs on hostile meshes, and its
// line events are put through their element operations.

#include "collision/COLcob.h"
#include "collision/COLlineevent.h"
#include "collision/COLload.h"
#include "collision/COLoctree.h"
#include "collision/COLzone.h"
#include "contentkit/ContainerWriter.h"
#include "engine/OBJects/OBJmemory.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/BIGstream.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/BIGfiles/LOAding/LOAyield.h"
#include "sdk/ERRors/ERRlog.h"
#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
constexpr uint32_t kFileKey = 0x21000001u;
constexpr uint32_t kWorldKey = 0x3D000123u;

/// Runs the element operations over whatever values a set was read with.
void ExerciseLineEvents(COL_tdst_LineEventSet* set)
{
    if (!set) return;
    MATH_tdst_Matrix m;
    MATH_SetIdentityMatrix(&m);
    m.T = MATH_tdst_Vector{1, 2, 3};
    m.lType |= MATH_Cul_TypeTranslation;
    const MATH_tdst_Vector origin{0, 0, 0};
    for (uint32_t i = 0; i < set->ul_Count; ++i)
    {
        COL_CLineEvent* e = set->ppst_Elements[i];
        MATH_tdst_Vector out;
        e->GetMiddle(&out);
        e->ClosestPoint(&origin, &out);
        (void)e->DistanceToPointPlaced(&origin, &m);
        (void)e->Equals(set->ppst_Elements[0]);
        (void)e->Touches(set->ppst_Elements[0]);
        e->Reset();
    }
}

void Release(uint32_t reader, void* record)
{
    if (!record) return;
    switch (reader)
    {
    case 0: COL_CobSet_Free(static_cast<COL_tdst_CobSet*>(record)); break;
    case 1:
    {
        COL_tdst_Cob* cob = static_cast<COL_tdst_Cob*>(record);
        cob->pst_GameMaterials = nullptr;  // queued, never resolved
        COL_Cob_BuildOctree(cob, 1);
        ExerciseLineEvents(cob->pst_LineEvents);
        COL_Cob_DropUser(cob);
        break;
    }
    case 2: COL_GameMaterialList_Free(static_cast<COL_tdst_GameMaterialList*>(record)); break;
    case 3:
    {
        COL_tdst_ZoneSet* z = static_cast<COL_tdst_ZoneSet*>(record);
        z->pst_Descriptor = nullptr;
        COL_ZoneSet_Free(z);
        break;
    }
    default: COL_ReleaseZoneDescriptor(static_cast<COL_tdst_ZoneDescriptor*>(record)); break;
    }
}

void* Read(uint32_t reader)
{
    static const LOA_tdpfn_Resolve s_Readers[5] = {&COL_ul_CallbackLoadCobSet, &COL_ul_CallbackLoadCob,
                                                   &COL_ul_CallbackLoadGameMaterials, &COL_ul_CallbackLoadZoneSet,
                                                   &COL_ul_CallbackLoadZoneDescriptor};
    return s_Readers[reader](BIG_FindPositionOfKey(kFileKey));
}
}  // namespace

static int OneInput(const uint8_t* data, size_t size)
{
    FUZZ_Init();
    if (size < 1) return 0;
    const uint32_t reader = (data[0] & 7u) % 5u;
    const bool stream = (data[0] & 8u) != 0;
    const std::string file(reinterpret_cast<const char*>(data + 1), size - 1);
    contentkit::ContainerWriter kit;
    kit.AddFile(kFileKey, file);
    if (stream) kit.AddStream(0xFF000000u | BIG_KeyIndex(kWorldKey), {{kFileKey, file}});
    static const std::string s_Path = "/dev/shm/fuzz_collision_" + std::to_string(getpid()) + ".BF";
    if (!kit.Write(s_Path)) return 0;
    LOA_InitAddressTables();
    try
    {
        BIG_Open(s_Path.c_str());
        if (stream)
        {
            ENG_gb_DynamicLoading = 1;
            BIG_SpeedMode_Start(kWorldKey, 0);
            LOA_SetFetchAnyFile(1);
        }
        void* record = Read(reader);
        if (!record) FUZZ_NoteRefused();
        LOA_InitAddressTables();  // drops the references the reader queued into the record
        Release(reader, record);
    }
    catch (const FuzzFatalReport&)
    {
    }
    LOA_SetFetchAnyFile(0);
    BIG_SpeedMode_Stop();
    ENG_gb_DynamicLoading = 0;
    BIG_Close();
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
