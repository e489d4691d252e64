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
#include <vector>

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

namespace
{
void MendZone(FuzzFrame& f, bool own, bool stream)
{
    f.Field(1);
    uint32_t kind = f.Field(1);
    if (!COL_ul_ZoneShapeSize(uint8_t(kind))) f.Set(kind = COL_C_Kind_Box + kind % 3);
    f.Skip(2);
    if (!stream)
    {
        if (own) f.Skip(1);
        f.Skip(f.Count(4, 1));
        f.Skip(1);
    }
    f.Skip(COL_ul_ZoneShapeSize(uint8_t(kind)));
}

/// The line events that end a collision object: a known class each, a
/// count that fits. Returns where they end: the object's file ends there.
size_t MendLineEvents(FuzzFrame& f)
{
    const uint32_t count = f.Count(4, 48);
    for (uint32_t i = 0; i < count && f.Left(); ++i)
    {
        const uint32_t kind = f.Field(4);
        if (kind != COL_C_LineEventClass_Base && kind != COL_C_LineEventClass_Movable) f.Set(1 + kind % 2);
        f.Skip(f.Field(4) & COL_C_LineEventFlag_HasValue ? 44 : 40);
    }
    return f.Position();
}

void MendTriangles(FuzzFrame& f, uint8_t flags, bool stream)
{
    const uint32_t points = f.Count(4, 12);
    f.Skip(points * 12ull);
    const uint32_t faces = f.Count(4, 12);
    f.Skip(faces * 12ull);
    const uint32_t elements = f.Count(4, 8);
    std::vector<uint32_t> triangles(elements);
    uint32_t total = 0;
    for (uint32_t& count : triangles)
    {
        // Face normals go by the triangle's running number.
        count = f.Count(2, 6, 6);
        if (total + count > faces) f.Set(count = faces - total);
        f.Skip(6);
        for (uint32_t i = 0; i < count * 3; ++i) f.Index(2, points);
        total += count;
    }
    // Without its marker the neighbour block is absent and the line events follow.
    const size_t at = f.Position();
    if (!stream && f.Field(4) != COL_Cul_NeighbourMarker) return f.Seek(at);
    for (uint32_t i = 0; i < total * 3 && f.Left(); ++i)
    {
        const uint32_t neighbour = f.Field(2);
        if (neighbour != 0xFFFF && neighbour >= total) f.Set(neighbour % total);
    }
    if (!(flags & COL_C_CobFlag_Octree)) return;
    // Nodes and their entries that run past the end are cut to those that fit whole.
    const size_t nodesAt = f.Position();
    f.Cut(nodesAt, 4, f.Count(4, 28), [&] {
        const size_t entriesAt = f.Position();
        uint32_t entries = f.Count(4, 4, 24);
        if (!elements) f.Set(entries = 0);
        f.Skip(24);
        f.Cut(entriesAt, 4, entries, [&] {
            const uint32_t element = f.Index(2, elements);
            uint32_t count = f.Count(2, 2);
            if (element < elements && !triangles[element]) f.Set(count = 0);
            for (uint32_t i = 0; i < count; ++i) f.Index(2, element < elements ? triangles[element] : 0);
        });
    });
}
}  // namespace

// The reader byte stays and each reader's counts, kinds and indices are
// mended to fit the file three times in four (a collision object's file is
// cut after its line events; zone and octree lists that run past the end
// keep their whole items), so that most runs read the whole record instead
// of stopping at its first count.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    if (FUZZ_PlainMutation()) return LLVMFuzzerMutate(data, size, maxSize);
    size = FUZZ_MutateFramed(data, size, maxSize, seed, 1);
    if (seed % 4 == 3 || size < 2) return size;
    const uint32_t reader = (data[0] & 7u) % 5u;
    const bool stream = (data[0] & 8u) != 0;
    FuzzFrame f(data + 1, size - 1);
    switch (reader)
    {
    case 0:
        if (size - 1 != 4) f.Count(1, 4, 3);
        break;
    case 1:
    {
        f.Skip(4);
        uint32_t kind = f.Field(1);
        if (kind != COL_C_Kind_Box && kind != COL_C_Kind_Sphere && kind != COL_C_Kind_Cylinder &&
            kind != COL_C_Kind_Triangles)
        {
            static const uint8_t s_Kinds[4] = {COL_C_Kind_Box, COL_C_Kind_Sphere, COL_C_Kind_Cylinder,
                                               COL_C_Kind_Triangles};
            f.Set(kind = s_Kinds[kind % 4]);
        }
        const uint8_t flags = uint8_t(f.Field(1));
        if (kind == COL_C_Kind_Triangles) MendTriangles(f, flags, stream);
        else f.Skip(4 + uint64_t(COL_ul_ZoneShapeSize(uint8_t(kind))));  // material id, shape
        if (f.Left()) size = 1 + MendLineEvents(f);
        break;
    }
    case 2: f.Count(4, 20); break;
    case 3:
    {
        f.Skip(4);
        if (size - 1 == 4 || f.Left() < 4) break;
        uint8_t* counts = data + 1 + f.Position();
        f.Skip(3);
        f.Skip(1);
        // The shared and own counts add up to the zone count; the own zones
        // fit, and those that run past the end become shared ones, so that
        // the index table keeps its length.
        const size_t room = f.Left() > counts[0] ? f.Left() - counts[0] : 0;
        if (counts[2] > room / 20) counts[2] = uint8_t(counts[2] % (room / 20 + 1));
        if (counts[1] + counts[2] > 255) break;
        counts[0] = uint8_t(counts[1] + counts[2]);
        f.Skip(counts[0]);
        const uint32_t own = counts[2];
        const uint32_t whole = f.Cut(size_t(counts + 2 - (data + 1)), 1, own, [&] { MendZone(f, true, stream); });
        counts[1] = uint8_t(counts[1] + own - whole);
        break;
    }
    default:
    {
        // The two bytes after the first two are absent from the stream.
        const size_t header = (stream ? 1 : 3) + COL_Cul_ZoneIndexTableSize;
        const uint32_t count = f.Count(1, 20, header);
        f.Skip(header);
        f.Cut(0, 1, count, [&] { MendZone(f, false, stream); });
        break;
    }
    }
    return size;
}
