// Collision files that announce more than they hold, or name what does not
// exist, are refused whole: no record, nothing allocated for the lie, no read
// past the file.

#include "ColTestSupport.h"

#include "base/memory/Allocator.h"
#include "collision/COLcob.h"
#include "collision/COLload.h"
#include "collision/COLzone.h"

using namespace coltest;
using namespace contentkit;

namespace
{
// Builds one small valid mesh file in memory, damages it in one place at a time, and hands each
// result to the loader callback for its file type. Cases() pairs the damaged bytes with a
// resolver; the first test expects a null record and an unchanged live block count on the default
// heap for each pair. The second test cuts the intact file at successive lengths and works out
// from two written lengths which cuts must still load. The key below is the one the bytes are both
// stored and requested under.
constexpr uint32_t kKey = 0x13000001u;

// Five points, three normals and three triangles, two in element 0 and one in element 1. The patch
// offsets and the out-of-range indices below are worked out from these counts, so a change here
// moves them.
CobFile Mesh()
{
    CobFile cob;
    cob.kind = 5;
    cob.flags = 0x8;
    cob.points = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {4, 4, 1}, {-2, 1, 3}};
    cob.normals = {{0, 0, 1}, {0, 0, 1}, {1, 0, 0}};
    cob.elements = {{0, 1, {{0, 1, 2}, {1, 3, 2}}, {}}, {0, 2, {{4, 0, 2}}, {}}};
    cob.octree = {{{-2, 0, 0}, {4, 4, 3}, {{0, {0, 1}}, {1, {0}}}}, {{0, 0, 0}, {1, 1, 1}, {{1, {0}}}}};
    cob.lineEvents = {{1, 3, {0, 0, 0}, {1, 0, 0}}, {2, 0, {1, 0, 0}, {2, 0, 0}, {0, 0, 1}, 0.5f, true, 9}};
    return cob;
}

// Takes the string by value, so the caller's file stays intact for the next case. The four bytes
// go in host order, and at + 4 must not pass the end of the string.
std::string PatchU32(std::string bytes, size_t at, uint32_t value)
{
    std::memcpy(&bytes[at], &value, 4);
    return bytes;
}

// Offsets in Mesh()'s file: header 6 bytes, then the point count.
constexpr size_t kPointCount = 6, kFaceCount = 6 + 4 + 5 * 12, kElementCount = kFaceCount + 4 + 3 * 12;

struct BadCase
{
    // Only the pointer is kept, so a name has to outlive the vector; the literals in Cases() do.
    const char* name;
    std::string bytes;
    LOA_tdpfn_Resolve resolver;
};

std::vector<BadCase> Cases()
{
    std::vector<BadCase> cases;
    auto cob = [&](const char* name, std::string bytes) { cases.push_back({name, std::move(bytes), &COL_ul_CallbackLoadCob}); };
    const std::string mesh = WriteCobFile(Mesh(), {});
    CobFile m = Mesh();
    // Indices run from 0 to 4 for five points, so 5 is the first value out of range.
    m.elements[1].triangles[0] = {4, 0, 5};
    cob("point index equal to the point count", WriteCobFile(m, {}));
    cob("point count past the end", PatchU32(mesh, kPointCount, 0xFFFFFFFFu));
    // 0x40000000 normals of 12 bytes make 3 * 2^32 bytes, which is 0 in 32-bit arithmetic, so a
    // size check done in 32 bits would let this count through.
    cob("face count past the end", PatchU32(mesh, kFaceCount, 0x40000000u));
    cob("element count past the end", PatchU32(mesh, kElementCount, 0x20000000u));
    m = Mesh();
    m.normals.pop_back();
    cob("fewer face normals than triangles", WriteCobFile(m, {}));
    m = Mesh();
    m.octree[1].entries[0].element = 2;
    cob("octree element out of range", WriteCobFile(m, {}));
    m = Mesh();
    // Element 1 has a single triangle, number 0, so 1 is the first number out of range.
    m.octree[0].entries[1].triangles = {1};
    cob("octree triangle out of range", WriteCobFile(m, {}));
    m = Mesh();
    // Three faces are numbered 0 to 2, which makes 3 the first bad word; 0xFFFF marks an edge
    // without a neighbour.
    m.elements[0].neighbours = {{0xFFFF, 3, 0xFFFF}, {0, 0xFFFF, 0xFFFF}};
    cob("neighbour word equal to the face count", WriteCobFile(m, {}));
    m = Mesh();
    m.lineEvents[1].classKind = 3;
    cob("line event of an unknown class", WriteCobFile(m, {}));
    m = Mesh();
    m.tail = "x";
    cob("a byte after the line events", WriteCobFile(m, {}));
    m = Mesh();
    m.lineEvents.clear();
    // Written without events, the file ends where a line-event set would begin. The set is written
    // apart, so its count sits at offset 0 and can be patched before the two are joined.
    const std::string noEvents = WriteCobFile(m, {});
    cob("line-event count past the end", noEvents + PatchU32(WriteLineEventSet(Mesh().lineEvents, {}), 0, 3));
    cob("line-event count of 2^30", noEvents + PatchU32(WriteLineEventSet(Mesh().lineEvents, {}), 0, 0x40000000u));
    cob("line-event value cut off", noEvents + WriteLineEventSet(Mesh().lineEvents, {}).substr(0, 4 + 48 + 48));
    m = Mesh();
    m.lineEvents.clear();
    const std::string noTail = WriteCobFile(m, {});
    const size_t octreeAt = noTail.size() - 80;  // two nodes: 4 + 42 + 34 bytes
    cob("octree node count past the end", PatchU32(noTail, octreeAt, 0x10000000u));
    cob("octree entry count past the end", PatchU32(noTail, octreeAt + 4, 0x7FFFFFFFu));
    CobFile box;
    box.kind = 1;
    box.shape = {0, 0, 0, 1, 1};
    cob("box shape cut short", WriteCobFile(box, {}));
    cob("header cut short", std::string("\xFF\xFF\xFF\xFF\x05", 5));

    cases.push_back({"collision set with fewer keys than its count", WriteCobSetFile({1, 2}, 255, {}).replace(0, 1, "\x0A"),
                     &COL_ul_CallbackLoadCobSet});
    // The explicit length keeps the trailing zero byte, where a string built from the bare literal
    // would stop.
    cases.push_back({"collision set of three bytes", std::string("\x01\xFF\x00", 3), &COL_ul_CallbackLoadCobSet});
    cases.push_back({"material count past the end", PatchU32(WriteGameMaterialFile({{1, 2, 3, 4, 5, 6, 7}}, {}), 0, 2),
                     &COL_ul_CallbackLoadGameMaterials});
    ZoneDescriptorFile d;
    d.zones = {{0, 4, 0, 0, "", {1, 2, 3, 4}}};
    cases.push_back({"zone of unknown kind", WriteZoneDescriptorFile(d, {}), &COL_ul_CallbackLoadZoneDescriptor});
    d.zones = {{0, 2, 0, 0, "name", {1, 2, 3, 4}}};
    // 0x7FFFFFF0 is 16 below 2^31, so adding an offset of 16 or more to it overflows a signed
    // 32-bit integer.
    cases.push_back({"zone name longer than the file", PatchU32(WriteZoneDescriptorFile(d, {}), 24, 0x7FFFFFF0u),
                     &COL_ul_CallbackLoadZoneDescriptor});
    d.zones = {{0, 1, 0, 0, "", {1, 2, 3, 4, 5, 6}}, {0, 1, 0, 0, "", {1, 2, 3, 4, 5, 6}}};
    cases.push_back({"descriptor with fewer zones than its count", WriteZoneDescriptorFile(d, {}).substr(0, 60),
                     &COL_ul_CallbackLoadZoneDescriptor});
    ZoneSetFile z;
    z.zoneCount = 2, z.sharedCount = 1, z.ownCount = 1, z.indices = {0, 0};
    z.ownZones = {{0, 2, 0, 0, "own", {0, 0, 0, 1}}};
    const std::string zs = WriteZoneSetFile(z, {});
    cases.push_back({"zone set cut before its last words", zs.substr(0, zs.size() - 3), &COL_ul_CallbackLoadZoneSet});
    cases.push_back({"zone set cut inside its indices", zs.substr(0, 8), &COL_ul_CallbackLoadZoneSet});
    return cases;
}

TEST(ColBadInput, EveryLieIsRefusedAndLeavesNothingAllocated)
{
    ixo::Allocator* heap = MEM_GetDefaultAllocator();
    // The first open of a container creates the file system and its read-ahead
    // for the process; they are not blocks a reader leaves behind.
    Loaded({{kKey, Cases().front().bytes}}, kKey, Cases().front().resolver, false);
    for (const BadCase& c : Cases())
    {
        // Taken before the load and compared after the inner scope has destroyed Loaded, so what
        // the holder itself allocates does not count.
        const uint32_t live = heap->GetLiveCount();
        {
            Loaded loaded({{kKey, c.bytes}}, kKey, c.resolver, false);
            EXPECT_EQ(loaded.Get<void>(), nullptr) << c.name;
        }
        EXPECT_EQ(heap->GetLiveCount(), live) << c.name << ": blocks left behind";
    }
}

// Cut anywhere, the mesh file is refused exactly where a part it announces is
// missing; a cut just before the line events, or just before the neighbour
// marker, still reads, while stray bytes (a cut marker or a cut line-event
// set) are refused.
TEST(ColBadInput, EveryTruncationOfAMeshFile)
{
    CobFile noBlock = Mesh();
    noBlock.neighbourBlock = false;
    noBlock.lineEvents.clear();
    const size_t elementsEnd = WriteCobFile(noBlock, {}).size();
    const std::string full = WriteCobFile(Mesh(), {});
    const size_t octreeEnd = full.size() - WriteLineEventSet(Mesh().lineEvents, {}).size();
    for (size_t cut = 0; cut < full.size(); ++cut)
    {
        // Two lengths are accepted: elementsEnd, where the file written without neighbour block
        // and events ends, and octreeEnd, where the line-event set begins.
        const bool refused = cut < elementsEnd || (cut > elementsEnd && cut != octreeEnd);
        Loaded loaded({{kKey, full.substr(0, cut)}}, kKey, &COL_ul_CallbackLoadCob, false);
        COL_tdst_Cob* cob = loaded.Get<COL_tdst_Cob>();
        EXPECT_EQ(cob == nullptr, refused) << "cut at " << cut << " of " << full.size();
        if (cob) COL_Cob_DropUser(cob);
    }
}
}  // namespace
