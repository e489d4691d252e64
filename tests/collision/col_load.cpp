// The collision-file readers: kit-written files read back field-exact in the
// container and the stream form, the shapes of the format, and refusal of
// files that announce more than they hold.

#include "ColTestSupport.h"

#include "collision/COLcob.h"
#include "collision/COLlineevent.h"
#include "collision/COLload.h"
#include "collision/COLzone.h"

using namespace coltest;
using namespace contentkit;

namespace
{
// The keys tie the records together: the set lists kCob and kCob2, the sample mesh names kMat, and
// the zone set names kDesc. A loader reaches the second record of such a pair only through the key
// stored in the first.
constexpr uint32_t kSet = 0x11000001u, kCob = 0x11000002u, kMat = 0x11000003u, kCob2 = 0x11000004u;
constexpr uint32_t kZoneSet = 0x12000001u, kDesc = 0x12000002u;

// A mesh that fills the optional parts too: neighbours, an octree, line events and a material key.
// ExpectMesh compares a loaded object with this same description, so a value changed here needs no
// second edit there, except for the kind and the flags, which ExpectMesh repeats as literals.
CobFile SampleMesh()
{
    CobFile cob;
    cob.materialKey = kMat;
    cob.kind = 5;
    cob.flags = 0x8 | 0x1 | 0x40;  // octree; the material bit is cleared on read
    cob.points = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {4, 4, 1.5f}, {-2.5f, 1, 3}};
    cob.normals = {{0, 0, 1}, {0.1f, 0.2f, 0.9f}, {1, 0, 0}};
    // The elements hold two triangles and one, so a reader that reuses the first count for the
    // second element is caught. Their values 0xAB and 0xCD are the ids of the two entries in
    // SampleMaterials.
    cob.elements = {{7, 0xAB, {{0, 1, 2}, {1, 3, 2}}, {{0xFFFF, 1, 0xFFFF}, {0, 0xFFFF, 0xFFFF}}},
                    {9, 0xCD, {{4, 0, 2}}, {{0xFFFF, 0xFFFF, 0}}}};
    // Entries pair an element with triangle numbers inside that element. The first node files
    // triangles 0 and 1 of element 0 and triangle 0 of element 1; the second files just the
    // latter.
    cob.octree = {{{-2.5f, 0, 0}, {4, 4, 3}, {{0, {0, 1}}, {1, {0}}}}, {{0, 0, 0}, {1, 1, 1}, {{1, {0}}}}};
    // The first event carries a value, 77, and the second carries none and leaves its later fields
    // at their defaults. Putting the longer record first shows that the reader moves on by the
    // right number of bytes before the second.
    cob.lineEvents = {{2, 0x15, {1, 2, 3}, {4, 5, 6}, {0, 1, 0}, 0.75f, true, 77}, {1, 0, {0, 0, 0}, {1, 0, 0}}};
    return cob;
}

// The second entry holds 255 in a byte and 0xFFFF in a word, so a sign-extended read would not
// compare equal, and flags of 0x200000, which a 16-bit read would lose.
std::vector<GameMaterialEntry> SampleMaterials()
{
    return {{0xAB, 0x1001, 0x3F800000, 7, 3, 4, 0x55}, {0xCD, 0x200000, 1, 2, 255, 0, 0xFFFF}};
}

// Walks a loaded mesh beside its description. Counts are asserted before the loops that index by
// them, because the loops run to the wanted length and would otherwise read past a shorter loaded
// array. A failed ASSERT leaves just this helper; the calling test goes on with its next
// statement.
void ExpectMesh(const COL_tdst_Cob* cob, const CobFile& want, const std::string& where)
{
    SCOPED_TRACE(where);
    ASSERT_NE(cob, nullptr);
    EXPECT_EQ(cob->uc_Kind, 5);
    EXPECT_EQ(cob->uc_Flags, 0x8 | 0x1 | 0x40) << "material bit set again by the key";
    // The count is still zero although the set already points to the object: being held by a set
    // does not by itself make a user.
    EXPECT_EQ(cob->uw_Users, 0);
    const auto* t = static_cast<const COL_tdst_Triangles*>(cob->p_KindData);
    ASSERT_EQ(t->ul_PointCount, want.points.size());
    for (size_t i = 0; i < want.points.size(); ++i) EXPECT_TRUE(SameVector(t->pst_Points[i], want.points[i])) << i;
    ASSERT_EQ(t->ul_FaceCount, want.normals.size());
    for (size_t i = 0; i < want.normals.size(); ++i) EXPECT_TRUE(SameVector(t->pst_FaceNormals[i], want.normals[i])) << i;
    ASSERT_EQ(t->ul_ElementCount, want.elements.size());
    for (size_t e = 0; e < want.elements.size(); ++e)
    {
        const COL_tdst_Element& el = t->pst_Elements[e];
        EXPECT_EQ(el.uw_Word, want.elements[e].word);
        EXPECT_EQ(el.ul_MaterialId, want.elements[e].value);
        ASSERT_EQ(el.uw_TriangleCount, want.elements[e].triangles.size());
        for (size_t k = 0; k < el.uw_TriangleCount; ++k)
            for (int j = 0; j < 3; ++j)
            {
                EXPECT_EQ(el.pst_Triangles[k].auw_Points[j], want.elements[e].triangles[k][j]);
                EXPECT_EQ(el.pst_Triangles[k].auw_Neighbours[j], want.elements[e].neighbours[k][j]);
            }
    }
    ASSERT_NE(t->pst_Octree, nullptr);
    const COL_tdst_Octree* o = t->pst_Octree;
    ASSERT_EQ(o->l_NodeCount, int32_t(want.octree.size()));
    // Room is the node capacity, as opposed to the nodes in use. A loaded tree has to keep it a
    // multiple of the growth step like a built one, even when the file brings just two nodes.
    EXPECT_EQ(o->l_Room % COL_Cl_OctreeNodeStep, 0);
    for (size_t n = 0; n < want.octree.size(); ++n)
    {
        EXPECT_TRUE(SameVector(o->pst_Nodes[n].st_Min, want.octree[n].min)) << "node " << n;
        EXPECT_TRUE(SameVector(o->pst_Nodes[n].st_Max, want.octree[n].max)) << "node " << n;
        ASSERT_EQ(o->pst_Nodes[n].l_EntryCount, int32_t(want.octree[n].entries.size()));
        for (size_t e = 0; e < want.octree[n].entries.size(); ++e)
        {
            const COL_tdst_OctreeEntry& got = o->pst_Nodes[n].pst_Entries[e];
            EXPECT_EQ(got.uw_Element, want.octree[n].entries[e].element);
            ASSERT_EQ(got.uw_Count, want.octree[n].entries[e].triangles.size());
            for (size_t i = 0; i < got.uw_Count; ++i) EXPECT_EQ(got.puw_Triangles[i], want.octree[n].entries[e].triangles[i]);
        }
    }
    ASSERT_NE(cob->pst_LineEvents, nullptr);
    ASSERT_EQ(cob->pst_LineEvents->ul_Count, want.lineEvents.size());
    for (size_t i = 0; i < want.lineEvents.size(); ++i)
    {
        const COL_CLineEvent* e = cob->pst_LineEvents->ppst_Elements[i];
        const LineEventElement& w = want.lineEvents[i];
        EXPECT_EQ(e->GetClassKind(), w.classKind);
        EXPECT_EQ(e->GetFlags(), w.flags);
        EXPECT_TRUE(SameVector(e->ast_Points[0], w.p0) && SameVector(e->ast_Points[1], w.p1));
        EXPECT_TRUE(SameVector(*e->GetDirection(), w.direction));
        EXPECT_EQ(e->f_Size, w.size);
        // An event stored without a value must read as 0, not as bytes of whatever follows it in
        // the file.
        EXPECT_EQ(e->ul_Value, w.hasValue ? w.value : 0u);
    }
}

// Ids and materials sit in two parallel arrays, so entry i of one belongs to entry i of the other.
// The reference count is expected to be zero even though the mesh already points to the list.
void ExpectMaterials(const COL_tdst_GameMaterialList* list)
{
    ASSERT_NE(list, nullptr);
    auto want = SampleMaterials();
    ASSERT_EQ(list->ul_Count, want.size());
    EXPECT_EQ(list->ul_RefCount, 0u);
    for (size_t i = 0; i < want.size(); ++i)
    {
        const COL_tdst_GameMaterial& m = list->pst_Materials[i];
        EXPECT_EQ(list->pul_Ids[i], want[i].id);
        EXPECT_EQ(m.ul_Flags, want[i].flags);
        EXPECT_EQ(m.ul_Value1, want[i].value1);
        EXPECT_EQ(m.ul_Value2, want[i].value2);
        EXPECT_EQ(m.uc_Value, want[i].value);
        EXPECT_EQ(m.uc_Type, want[i].type);
        EXPECT_EQ(m.uw_Id, want[i].word);
    }
}

// An empty fixture whose sole purpose is to hand the form, meaning container or stream and the
// byte order, to the parameterised tests.
class ColLoad : public ::testing::TestWithParam<CollisionForm>
{
};

TEST_P(ColLoad, SetObjectsAndMaterialsReadBackFieldExact)
{
    const CollisionForm form = GetParam();
    const bool stream = form.stream;
    CobFile sphere;
    // Kind 2 takes four floats, the centre and then the radius. The material key stays at its
    // default, so 0xCD is merely an id stored in the volume and no list gets attached, although
    // the list loaded in this test has an entry with that id.
    sphere.kind = 2;
    sphere.flags = 0x4;
    sphere.volumeValue = 0xCD;
    sphere.shape = {1.5f, -2, 3, 0.75f};
    // The stream holds the records in the order the loader asks for them.
    std::vector<File> files = {{kSet, WriteCobSetFile({kCob, 0xFFFFFFFFu, kCob2}, 0x05, form, false, 0x11, 0x22)},
                               {kCob, WriteCobFile(SampleMesh(), form)},
                               {kCob2, WriteCobFile(sphere, form)},
                               {kMat, WriteGameMaterialFile(SampleMaterials(), form)}};
    Loaded loaded(files, kSet, &COL_ul_CallbackLoadCobSet, stream, form.bigEndian);
    COL_tdst_CobSet* set = loaded.Get<COL_tdst_CobSet>();
    ASSERT_NE(set, nullptr);
    // The empty slot counts too, so the positions of the objects match those of the keys in the
    // file. The mask 0x05 has bits 0 and 2 set, the positions of the two real objects.
    EXPECT_EQ(set->uc_Count, 3);
    EXPECT_EQ(set->uc_ActiveMask, 0x05);
    EXPECT_EQ(set->uc_Byte2, 0x11);
    EXPECT_EQ(set->uc_Byte3, 0x22);
    ExpectMesh(set->ppst_Cobs[0], SampleMesh(), stream ? "stream" : "container");
    EXPECT_EQ(set->ppst_Cobs[1], nullptr) << "key -1 is no object";
    const COL_tdst_Cob* s = set->ppst_Cobs[2];
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->uc_Flags, 0x4);
    EXPECT_EQ(s->pst_GameMaterials, nullptr);
    // Volume kinds are reached in two steps: the kind data is a COL_tdst_Volume with the material
    // id, and its shape pointer leads to the sphere. A mesh has its triangles directly in the kind
    // data, so the kind decides which cast is valid.
    const auto* v = static_cast<const COL_tdst_Volume*>(s->p_KindData);
    EXPECT_EQ(v->ul_MaterialId, 0xCDu);
    const auto* sh = static_cast<const COL_tdst_Sphere*>(v->p_Shape);
    EXPECT_TRUE(SameVector(sh->st_Center, {1.5f, -2, 3}));
    EXPECT_EQ(sh->f_Radius, 0.75f);
    ExpectMaterials(set->ppst_Cobs[0]->pst_GameMaterials);
    // Comes last because the mesh, the sphere and the material list checked above were all reached
    // through the set.
    COL_CobSet_Free(set);
}

TEST_P(ColLoad, ZoneSetAndDescriptorReadBackFieldExact)
{
    const CollisionForm form = GetParam();
    const bool stream = form.stream;
    ZoneDescriptorFile d;
    d.byte1 = 0x42;
    // The entries run 0, 3, 6 up to 45, all different, so a table read one byte off or in the
    // wrong order cannot compare equal.
    for (int i = 0; i < 16; ++i) d.indexTable[i] = uint8_t(i * 3);
    // The length of the shape data depends on the kind: a box (1) takes six floats, a sphere (2)
    // four and a cylinder (3) five. A wrongly read kind would therefore also shift what comes
    // after it.
    d.zones = {{0x1, 1, 7, 8, "box zone", {-1, -2, -3, 1, 2, 3}}, {0x80, 2, 9, 0, "", {0, 1, 0, 2.5f}}};
    ZoneSetFile z;
    z.descriptorKey = kDesc;
    // The total has to equal shared plus own, here 3 = 2 + 1. A set that breaks this comes back
    // with its counts at zero, as a later test shows.
    z.zoneCount = 3, z.sharedCount = 2, z.ownCount = 1, z.byte7 = 0x77;
    // The list starts with 1 so that it differs from plain positions: a reader that numbered the
    // entries itself would give 0, 1, 2.
    z.indices = {1, 0, 0};
    z.ownZones = {{0x10, 3, 1, 2, "own cylinder", {5, 6, 7, 0.5f, 2}}};
    // The kit's names differ from the loaded ones: activeZone comes back as uw_ActiveMask, word20
    // as uw_FilterMask, word22 as uw_State, and byte7 as uc_Priority. The values all differ, so
    // two swapped fields would fail.
    z.activeZone = 2, z.ownMask = 0x4, z.word20 = 0x2020, z.word22 = 0x2222, z.byte24 = 24, z.byte25 = 25;
    Loaded loaded({{kZoneSet, WriteZoneSetFile(z, form)}, {kDesc, WriteZoneDescriptorFile(d, form)}}, kZoneSet,
                  &COL_ul_CallbackLoadZoneSet, stream, form.bigEndian);
    COL_tdst_ZoneSet* set = loaded.Get<COL_tdst_ZoneSet>();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->uc_ZoneCount, 3);
    EXPECT_EQ(set->uc_SharedCount, 2);
    EXPECT_EQ(set->uc_OwnCount, 1);
    EXPECT_EQ(set->uc_Priority, 0x77);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(set->pst_Index[i].ul_Index, z.indices[i]) << i;
    EXPECT_EQ(set->pst_OwnZones[0].uc_Flags, 0x10);
    EXPECT_EQ(set->pst_OwnZones[0].uc_Kind, 3);
    const auto* cyl = static_cast<const COL_tdst_Cylinder*>(set->pst_OwnZones[0].p_Shape);
    EXPECT_TRUE(SameVector(cyl->st_Center, {5, 6, 7}));
    EXPECT_EQ(cyl->f_Radius, 0.5f);
    EXPECT_EQ(cyl->f_Height, 2.0f);
    EXPECT_EQ(set->uw_ActiveMask, 2);
    EXPECT_EQ(set->uw_OwnMask, 0x4);
    EXPECT_EQ(set->uw_FilterMask, 0x2020);
    EXPECT_EQ(set->uw_State, 0x2222);
    EXPECT_EQ(set->uc_Byte24, 24);
    EXPECT_EQ(set->uc_Byte25, 25);
    // Nothing in the description above is named for this field. It reads 1 for a set whose counts
    // agree and 0 for one whose counts do not.
    EXPECT_EQ(set->ul_Nudge, 1u);
    const COL_tdst_ZoneDescriptor* desc = set->pst_Descriptor;
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(desc->uc_ZoneCount, 2);
    EXPECT_EQ(desc->uc_Byte1, 0x42);
    // As with objects and sets, the descriptor shows no users although the zone set already points
    // to it.
    EXPECT_EQ(desc->uw_Users, 0);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(desc->puc_IndexTable[i], d.indexTable[i]) << i;
    const auto* box = static_cast<const COL_tdst_Box*>(desc->pst_Zones[0].p_Shape);
    EXPECT_TRUE(SameVector(box->st_Min, {-1, -2, -3}));
    EXPECT_TRUE(SameVector(box->st_Max, {1, 2, 3}));
    EXPECT_EQ(desc->pst_Zones[1].uc_Flags, 0x80);
    EXPECT_EQ(desc->pst_Zones[0].uc_Byte2, 7);
    EXPECT_EQ(desc->pst_Zones[0].uc_Tag, 8) << "the fourth byte is the scripts' tag";
    EXPECT_EQ(static_cast<const COL_tdst_Sphere*>(desc->pst_Zones[1].p_Shape)->f_Radius, 2.5f);
    COL_ZoneSet_Free(set);
}

// Covers all four pairings of form and byte order. The generator turns each into a test name such
// as StreamBigEndian; the names must be unique and made of plain letters and digits, or the
// framework rejects them.
INSTANTIATE_TEST_SUITE_P(Forms, ColLoad,
                         ::testing::Values(CollisionForm{false, false}, CollisionForm{true, false},
                                           CollisionForm{false, true}, CollisionForm{true, true}),
                         [](const auto& info) {
                             return std::string(info.param.stream ? "Stream" : "Container") +
                                    (info.param.bigEndian ? "BigEndian" : "LittleEndian");
                         });

// The short form holds nothing but one object key, so the mask passed to the writer has no place
// in the file. The reader has to supply 255 itself; reading back 0 would mean an object that is
// present but masked out.
TEST(ColLoadShapes, FourByteSetIsOneObjectWithMaskAll)
{
    CobFile box;
    box.kind = 1;
    box.shape = {0, 0, 0, 1, 1, 1};
    Loaded loaded({{kSet, WriteCobSetFile({kCob}, 0, {}, true)}, {kCob, WriteCobFile(box, {})}}, kSet,
                  &COL_ul_CallbackLoadCobSet, false);
    COL_tdst_CobSet* set = loaded.Get<COL_tdst_CobSet>();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->uc_Count, 1);
    EXPECT_EQ(set->uc_ActiveMask, 255);
    ASSERT_NE(set->ppst_Cobs[0], nullptr);
    EXPECT_EQ(set->ppst_Cobs[0]->uc_Kind, 1);
    COL_CobSet_Free(set);
}

// Here 3 is not 1 + 1. The load still yields a set, which must be freed as usual, but one without
// zones.
TEST(ColLoadShapes, ZoneSetWhoseCountsDisagreeHasThreeZeroCounts)
{
    ZoneSetFile z;
    z.zoneCount = 3, z.sharedCount = 1, z.ownCount = 1;
    Loaded loaded({{kZoneSet, WriteZoneSetFile(z, {})}}, kZoneSet, &COL_ul_CallbackLoadZoneSet, false);
    COL_tdst_ZoneSet* set = loaded.Get<COL_tdst_ZoneSet>();
    ASSERT_NE(set, nullptr);
    // One sum is enough to check the three counts: they are unsigned bytes, so it is zero only
    // when each of them is.
    EXPECT_EQ(set->uc_ZoneCount + set->uc_SharedCount + set->uc_OwnCount, 0);
    EXPECT_EQ(set->ul_Nudge, 0u);
    COL_ZoneSet_Free(set);
}

TEST(ColLoadShapes, ContainerMeshWithoutMarkerHasNoNeighboursNorOctreeWhateverItsFlag)
{
    CobFile mesh = SampleMesh();
    mesh.materialKey = 0xFFFFFFFFu;
    // Leaves the neighbour block and its marker out while the mesh flags still announce an octree,
    // so the two disagree and the marker has to win.
    mesh.neighbourBlock = false;
    mesh.lineEvents.clear();
    Loaded loaded({{kCob, WriteCobFile(mesh, {})}}, kCob, &COL_ul_CallbackLoadCob, false);
    COL_tdst_Cob* cob = loaded.Get<COL_tdst_Cob>();
    ASSERT_NE(cob, nullptr);
    const auto* t = static_cast<const COL_tdst_Triangles*>(cob->p_KindData);
    EXPECT_EQ(t->pst_Octree, nullptr);
    // SampleMesh stores 1 in this very slot, so a 0 proves that the words were not read.
    EXPECT_EQ(t->pst_Elements[0].pst_Triangles[0].auw_Neighbours[1], 0) << "no neighbour words read";
    EXPECT_EQ(cob->pst_LineEvents, nullptr);
    EXPECT_EQ(cob->uc_Flags & 0x1, 0) << "no material key, no material bit";
    // An object loaded by itself is released by dropping a user; objects inside a set are left to
    // COL_CobSet_Free.
    COL_Cob_DropUser(cob);
}

// The kinds tried are 0, the neighbours 4 and 6 of the mesh kind 5, and the largest byte. The
// result is null, so nothing has to be released.
TEST(ColLoadShapes, UnknownKindGivesNoObject)
{
    for (uint8_t kind : {0, 4, 6, 255})
    {
        CobFile odd;
        odd.kind = kind;
        odd.shape = {1, 2, 3};
        Loaded loaded({{kCob, WriteCobFile(odd, {})}}, kCob, &COL_ul_CallbackLoadCob, false);
        EXPECT_EQ(loaded.Get<COL_tdst_Cob>(), nullptr) << "kind " << int(kind);
    }
}

// A sphere object and a key-only zone set written byte by byte, so that the
// kit and the reader cannot share one misreading of the layout.
TEST(ColLoadShapes, HandWrittenBytes)
{
    // The length has to be passed because the data contains zero bytes, at which the constructor
    // taking just a pointer would stop. It is the sum of the pieces: 26 bytes up to the radius, 4
    // for the event count and 52 for the event. Adding or removing a field means changing the 82
    // as well.
    const std::string sphere("\xFF\xFF\xFF\xFF"  // no material list
                             "\x02\x11"          // sphere, flags 0x11 (bit 0x1 is dropped)
                             "\x2A\x00\x00\x00"  // volume value 42
                             "\x00\x00\x80\x3F"  // centre 1.0
                             "\x00\x00\x00\x40"  //        2.0
                             "\x00\x00\x40\xC0"  //       -3.0
                             "\x00\x00\x00\x3F"  // radius 0.5
                             "\x01\x00\x00\x00"  // one line event
                             "\x02\x00\x00\x00"  // movable
                             "\x05\x00\x00\x80"  // flags 5, a value follows
                             "\x00\x00\x80\x3F\x00\x00\x00\x00\x00\x00\x00\x00"  // (1, 0, 0)
                             "\x00\x00\x00\x40\x00\x00\x00\x00\x00\x00\x00\x00"  // (2, 0, 0)
                             "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x3F"  // direction (0, 0, 1)
                             "\x00\x00\x00\x3F"  // size 0.5
                             "\x07\x00\x00\x00", // value 7
                             82);
    {
        Loaded a({{kCob, sphere}}, kCob, &COL_ul_CallbackLoadCob, false);
        COL_tdst_Cob* cob = a.Get<COL_tdst_Cob>();
        ASSERT_NE(cob, nullptr);
        EXPECT_EQ(cob->uc_Kind, 2);
        // 0x11 without bit 0x1 is 0x10. The bit stays off here because the key names no material
        // list that would set it again.
        EXPECT_EQ(cob->uc_Flags, 0x10);
        const auto* v = static_cast<const COL_tdst_Volume*>(cob->p_KindData);
        EXPECT_EQ(v->ul_MaterialId, 42u);
        const auto* s = static_cast<const COL_tdst_Sphere*>(v->p_Shape);
        EXPECT_EQ(s->st_Center.x, 1.0f);
        EXPECT_EQ(s->st_Center.y, 2.0f);
        EXPECT_EQ(s->st_Center.z, -3.0f);
        EXPECT_EQ(s->f_Radius, 0.5f);
        ASSERT_NE(cob->pst_LineEvents, nullptr);
        ASSERT_EQ(cob->pst_LineEvents->ul_Count, 1u);
        // The cast to the movable class rests on class kind 2 in the bytes, which the next check
        // confirms.
        const auto* e = static_cast<const COL_CLineEventMovable*>(cob->pst_LineEvents->ppst_Elements[0]);
        EXPECT_EQ(e->GetClassKind(), 2u);
        // The stored word is 0x80000005. Its top bit just tells the reader that a value follows
        // and must not show up in the flags.
        EXPECT_EQ(e->GetFlags(), 5u);
        EXPECT_EQ(e->ul_Value, 7u);
        EXPECT_EQ(e->f_Size, 0.5f);
        EXPECT_EQ(e->GetInitialPoint(1)->x, 2.0f);
        EXPECT_EQ(e->GetDirection()->z, 1.0f);
        COL_Cob_DropUser(cob);
    }
    // Four bytes of 0xFF are a whole zone set: a key that names no descriptor and nothing after
    // it. The result still has to be a usable set, with zero counts and a matrix already set to
    // identity.
    Loaded b({{kZoneSet, std::string("\xFF\xFF\xFF\xFF", 4)}}, kZoneSet, &COL_ul_CallbackLoadZoneSet, false);
    COL_tdst_ZoneSet* z = b.Get<COL_tdst_ZoneSet>();
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->pst_Descriptor, nullptr);
    EXPECT_EQ(z->uc_ZoneCount, 0);
    EXPECT_EQ(z->pst_Matrix->I.x, 1.0f) << "identity matrix";
    COL_ZoneSet_Free(z);
}
}  // namespace
