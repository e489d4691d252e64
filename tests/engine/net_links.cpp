// Link content and a world's grids: a world whose file names a link-set list
// and a grid group, with objects that carry link tables, read through the
// world loader; the link reset; world lists in both entry sizes; and link
// files that announce more than they hold.

#include <gtest/gtest.h>

#include "collision/ColTestSupport.h"
#include "collision/GRIcompute.h"
#include "collision/GRIload.h"
#include "anim/ACTkit.h"
#include "contentkit/ActionWriter.h"
#include "contentkit/GridWriter.h"
#include "contentkit/LinkWriter.h"
#include "engine/NETworks/NETload.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORload.h"
#include "engine/WORld/WORobjects.h"
#include "engine/WORld/WORsuper.h"
#include "engine/WORld/WORtables.h"
#include "engine/WORld/WORworld.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "support/WorldTestSupport.h"

using namespace worldtest;
using namespace contentkit;

namespace
{
// The sets, grid group, link table and cells are separate files tied together by these keys, so a
// test can break one reference by writing a different key in its place.
constexpr uint32_t kWorld = 0x3D000041u, kList = 0x3D000042u, kA = 0x3D000043u, kB = 0x3D000044u,
                   kC = 0x3D000045u, kSets = 0x3D000046u, kS1 = 0x3D000047u, kS2 = 0x3D000048u,
                   kTable = 0x3D000049u, kGroup = 0x3D00004Au, kGrid = 0x3D00004Bu, kCells = 0x3D00004Cu;

// Builds the container for one world of three objects. The object records refer to each other by
// key alone, and only the first carries a link table. The tests then find the objects by their x
// position, which is the number given to SimpleObject.
std::string WorldContainer()
{
    Gao a = SimpleObject(1);
    a.identity = 0x40000 | 0x2000;  // links, in the extended block
    a.ext.linksKey = kTable;
    ContainerWriter w;
    Wow wow;
    wow.objectListKey = kList;
    wow.networkKey = kSets;
    wow.gridKeyB = kGroup;
    w.AddFile(kWorld, WriteWow(wow, false));
    w.AddFile(kList, WriteObjectList({kA, kB, kC}, false));
    w.AddFile(kA, WriteGao(a, false));
    w.AddFile(kB, WriteGao(SimpleObject(2), false));
    w.AddFile(kC, WriteGao(SimpleObject(3), false));
    // The list names one real set and key 0. The file of kS2 is in the container but not in this
    // list, so the link table can name a set that exists and yet was never loaded.
    w.AddFile(kSets, WriteWorldLinkSets({kS1, 0}, false));
    w.AddFile(kS1, WriteLinkSet(kA, 0x11));
    w.AddFile(kS2, WriteLinkSet(kB, 0x22));
    // The three entries cover a loaded set with two links, a set that is not loaded with one link,
    // and a repeated set key with no links.
    w.AddFile(kTable, WriteLinkTable({{kS1, {{0x0102, kB, 7, 0x3344}, {0x0005, kC, 9, 1}}},
                                      {kS2, {{0x00F0, kB, 1, 2}}},
                                      {kS1, {}}}));
    GridFile grid;
    grid.cellDataKey = kCells;
    // Two groups of four cells on each side make the grid 8 by 8, which is why 64 cell bytes
    // follow. The window is also two groups by two, so it spans the whole grid and a cell's index
    // in the window equals its index here.
    grid.groupsX = grid.groupsY = 2;
    grid.windowW = grid.windowH = 2;
    grid.groupSize = 4;
    std::vector<uint8_t> cells(64, 0);
    // Index 9 is column 1 of row 1 in a grid eight cells wide. The first test expects this cell
    // back as 0xA0, that is 0x20 with 0x80 added on the way into the window.
    cells[9] = 0x20;
    const std::string data = BuildCellData(grid, cells);
    w.AddFile(kGroup, GridGroupFile({{kGrid, ".gri"}}));
    w.AddFile(kGrid, WriteGridFile(grid));
    w.AddFile(kCells, data);
    return w.Build();
}

// Finds an object by the x of its translation, or returns null when none matches. The walk does
// not stop at a hit, so the last match would win; the tests therefore give each object its own x.
// Comparing floats with == works here because small whole numbers are held exactly.
OBJ_tdst_GameObject* Object(WOR_tdst_World* w, float x)
{
    OBJ_tdst_GameObject* found = nullptr;
    WOR_ForEachObject(&w->st_AllWorldObjects, [&](OBJ_tdst_GameObject* o, ARR_tdst_PtrValueEntry*) {
        if (o->pst_Matrices->T.x == x) found = o;
    });
    return found;
}
}  // namespace

TEST(NetLinks, WorldReadsLinkSetsLinkTablesAndGrids)
{
    OpenWorlds open(WorldContainer(), false);
    // The grid registry is global to the process, so it is emptied first. Otherwise grids left by
    // an earlier test would shift slot 0 and spoil the counts below.
    GRID_guc_AllGrids_Count = 0;
    WOR_tdst_World* world = WOR_LoadWorldByKey(kWorld, 0, 0);
    ASSERT_NE(world, nullptr);
    OBJ_tdst_GameObject *a = Object(world, 1), *b = Object(world, 2), *c = Object(world, 3);
    ASSERT_TRUE(a && b && c);

    ASSERT_NE(world->pst_Networks, nullptr);
    ASSERT_EQ(world->pst_Networks->ul_Count, 1u) << "key 0 is skipped";
    auto* s1 = static_cast<NET_tdst_LinkSet*>(world->pst_Networks->ppst_Networks[0]);
    ASSERT_NE(s1, nullptr);
    // The set's file holds a key for its root, and the check compares addresses: the key must
    // resolve to the very object the world list loaded, not to a second copy.
    EXPECT_EQ(s1->pst_Root, a);
    EXPECT_EQ(s1->ul_Flags, 0x11u);

    ASSERT_NE(a->pst_Extended, nullptr);
    NET_tdst_LinkTable* t = a->pst_Extended->pst_Links;
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->ul_Count, 3u);
    // The entry points at the same record as the world's own list, so the table shares the set and
    // does not load another.
    EXPECT_EQ(t->pst_Lists[0].p_NetworkKey, s1);
    ASSERT_EQ(t->pst_Lists[0].ul_Count, 2u);
    const NET_tdst_Link& l0 = t->pst_Lists[0].pst_Links[0];
    EXPECT_EQ(l0.uw_State, 0x0102);
    // State and flag are each stored twice on load, once as the working value and once as the
    // initial value that the link reset further down copies back.
    EXPECT_EQ(l0.uw_InitialState, 0x0102);
    EXPECT_EQ(l0.pst_Target, b);
    EXPECT_EQ(l0.uc_Flag, 7);
    EXPECT_EQ(l0.uc_InitialFlag, 7);
    EXPECT_EQ(l0.uw_Value, 0x3344);
    EXPECT_EQ(t->pst_Lists[0].pst_Links[1].pst_Target, c);
    EXPECT_EQ(t->pst_Lists[1].p_NetworkKey, nullptr) << "a set nobody loaded is not loaded for the table";
    ASSERT_EQ(t->pst_Lists[1].ul_Count, 1u) << "its links are still read";
    EXPECT_EQ(t->pst_Lists[1].pst_Links[0].pst_Target, b);
    // An entry without links keeps its place in the table, with a count of 0 and a null array, so
    // code that walks the lists must go by the count.
    EXPECT_EQ(t->pst_Lists[2].ul_Count, 0u);
    EXPECT_EQ(t->pst_Lists[2].pst_Links, nullptr);

    // The link reset puts back the loaded flags and weights.
    NET_tdst_Link& l = t->pst_Lists[0].pst_Links[1];
    // Both values differ from the loaded 0x0005 and 9, so a reset that restored just one of them
    // would fail one of the two checks.
    l.uw_State = 0xFFFF;
    l.uc_Flag = 0;
    OBJ_ResetLinks(a, 0);
    EXPECT_EQ(l.uw_State, 0x0005);
    EXPECT_EQ(l.uc_Flag, 9);

    // The grid group is read, registered with its window decoded.
    ASSERT_EQ(GRID_guc_AllGrids_Count, 1);
    GRID_tdst_Grid* g = GRID_gapst_AllGrids[0];
    ASSERT_NE(world->pst_AllGrids, nullptr);
    EXPECT_EQ(static_cast<GRID_tdst_AllGrids*>(world->pst_AllGrids)->ppst_AllGrids[0], g);
    EXPECT_EQ(g->puc_Cells[9], 0xA0);
    // The point lies in column 1 and row 2, which is index 8 * 2 + 1 = 17 in the window.
    const MATH_tdst_Vector p{1.5f, 2.5f, 0.0f};
    EXPECT_EQ(GRID_FindGrid(&p), g);
    // The cell was 0 in the file and must hold something else before the reset, or the check for 0
    // afterwards would prove nothing.
    GRID_SetCellValue(g, &p, 5);
    WOR_World_ResetCollision(world);
    EXPECT_EQ(g->puc_Cells[8 * 2 + 1], 0) << "the world reset resets the window";
    // After this call a, b, c, t and g point into freed content; the global count is all that may
    // still be read.
    WOR_World_Free(world);
    EXPECT_EQ(GRID_guc_AllGrids_Count, 0) << "closing the world frees its grids";
}

// Reads the same kind of list in two layouts, chosen by the last argument of the writer and the
// matching argument of Loaded; the two must agree. In the second layout four keys take 16 bytes,
// so an entry is nothing but its key.
TEST(NetLinks, WorldListEntrySizes)
{
    const std::vector<uint32_t> keys = {0x3E000001u, 0x3E000002u, 0x3E000003u, 0x3E000004u};
    std::vector<coltest::File> files = {{kSets, WriteWorldLinkSets({keys[0], keys[1]}, false)}};
    // The flags are the low byte of the key, 1 to 4, so a set's flags tell which file ended up in
    // which slot. The root key is -1, which must give a null root.
    for (uint32_t k : keys) files.push_back({k, WriteLinkSet(0xFFFFFFFFu, k & 0xFF)});
    {
        coltest::Loaded loaded(files, kSets, NET_LoadWorldLinkSets, false);
        auto* list = loaded.Get<WOR_tdst_Networks>();
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->ul_Count, 2u);
        EXPECT_EQ(static_cast<NET_tdst_LinkSet*>(list->ppst_Networks[1])->ul_Flags, 2u);
        // The list is freed by hand inside the block, while the loader that produced it still
        // exists; the block then ends that loader before the next one reads the same keys.
        WOR_FreeNetworks(list);
    }
    files[0].bytes = WriteWorldLinkSets(keys, true);
    ASSERT_EQ(files[0].bytes.size(), 16u);
    {
        coltest::Loaded loaded(files, kSets, NET_LoadWorldLinkSets, true);
        auto* list = loaded.Get<WOR_tdst_Networks>();
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->ul_Count, 4u);
        for (uint32_t i = 0; i < 4; ++i)
        {
            auto* s = static_cast<NET_tdst_LinkSet*>(list->ppst_Networks[i]);
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->ul_Flags, i + 1);
            EXPECT_EQ(s->pst_Root, nullptr);
        }
        WOR_FreeNetworks(list);
    }
    // 0 and -1 both stand for no set. With both dropped the list itself still exists, but with a
    // count of 0 and no array, and WOR_FreeNetworks has to accept it in that form.
    files[0].bytes = WriteWorldLinkSets({0, 0xFFFFFFFFu}, false);
    coltest::Loaded loaded(files, kSets, NET_LoadWorldLinkSets, false);
    auto* list = loaded.Get<WOR_tdst_Networks>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->ul_Count, 0u);
    EXPECT_EQ(list->ppst_Networks, nullptr);
    WOR_FreeNetworks(list);
}

// The 16-bit values have two different bytes, so a missed swap would show as 0x3412 and 0xEFBE.
// The flag 200 is a single byte that no swap touches, and it would read as -56 if it were taken as
// signed.
TEST(NetLinks, BigEndianLinkTable)
{
    const std::vector<coltest::File> files = {
        {kTable, WriteLinkTable({{0xFFFFFFFFu, {{0x1234, 0xFFFFFFFFu, 200, 0xBEEF}}}}, true)}};
    coltest::Loaded loaded(files, kTable, NET_LoadLinkTable, false, true);
    auto* t = loaded.Get<NET_tdst_LinkTable>();
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->ul_Count, 1u);
    ASSERT_EQ(t->pst_Lists[0].ul_Count, 1u);
    EXPECT_EQ(t->pst_Lists[0].pst_Links[0].uw_State, 0x1234);
    EXPECT_EQ(t->pst_Lists[0].pst_Links[0].uc_Flag, 200);
    EXPECT_EQ(t->pst_Lists[0].pst_Links[0].uw_Value, 0xBEEF);
    EXPECT_EQ(t->pst_Lists[0].pst_Links[0].pst_Target, nullptr) << "target -1: none";
    OBJ_FreeLinkLists(t);
}

TEST(NetLinks, FilesThatClaimMoreThanTheyHoldAreRefused)
{
    // Two links are written so that cutting the last byte leaves one whole link followed by an
    // incomplete one.
    std::string table = WriteLinkTable({{0xFFFFFFFFu, {{1, 0xFFFFFFFFu, 2, 3}, {1, 0xFFFFFFFFu, 2, 3}}}});
    // The offsets follow the table's layout: entry count at 0, first set key at 4, its link count
    // at 8, links from 12. The replaced counts are little-endian, 0x7FFFFFFF entries and
    // 0x40000000 links; the latter times any record size divisible by 4 is a multiple of 2^32,
    // which wraps to 0 in 32 bits. The replacement strings need their explicit length of 4,
    // because a literal starting with \x00 would otherwise become an empty string.
    struct Case
    {
        const char* what;
        LOA_tdpfn_Resolve reader;
        std::string bytes;
    } cases[] = {
        {"last link cut", NET_LoadLinkTable, table.substr(0, table.size() - 1)},
        {"entry count too large", NET_LoadLinkTable, std::string("\xFF\xFF\xFF\x7F", 4) + table.substr(4)},
        {"link count too large", NET_LoadLinkTable, table.substr(0, 8) + std::string("\x00\x00\x00\x40", 4) + table.substr(12)},
        {"empty table file", NET_LoadLinkTable, ""},
        {"link set cut short", NET_LoadLinkSet, WriteLinkSet(0xFFFFFFFFu, 1).substr(0, 7)},
    };
    for (const Case& c : cases)
    {
        coltest::Loaded loaded({{kTable, c.bytes}}, kTable, c.reader, false);
        // The readers produce different record types, so the result is fetched untyped; a null
        // result is how a reader refuses a file.
        EXPECT_EQ(loaded.Get<void>(), nullptr) << c.what;
    }
}

TEST(NetLinks, GridsFollowTheWorldTheyAreReadIntoAndMerged)
{
    OpenWorlds open(WorldContainer(), false);
    GRID_guc_AllGrids_Count = 0;
    // Read into another world: the target takes the group over.
    WOR_tdst_World* target = WOR_World_Alloc();
    WOR_World_Init(target, 16, true);
    // The content goes into the world passed in, and the same pointer comes back; no second world
    // is created that would have to be freed.
    ASSERT_EQ(WOR_ReadWorld(target, kWorld, 0), target);
    ASSERT_NE(target->pst_AllGrids, nullptr);
    auto* group = static_cast<GRID_tdst_AllGrids*>(target->pst_AllGrids);
    ASSERT_EQ(group->ul_Count, 1u);
    ASSERT_EQ(GRID_guc_AllGrids_Count, 1);
    EXPECT_EQ(group->ppst_AllGrids[0], GRID_gapst_AllGrids[0]);
    // Freeing the target alone brings the registry back to 0, which shows that the target owns the
    // group after the read.
    WOR_World_Free(target);
    EXPECT_EQ(GRID_guc_AllGrids_Count, 0);

    // Merged into a super world: registered by the merge, freed by the removal.
    WOR_tdst_World* super = WOR_World_Alloc();
    WOR_World_Init(super, 16, true);
    WOR_tdst_World* w = WOR_LoadWorldByKey(kWorld, 0, 0);
    ASSERT_NE(w, nullptr);
    // Loading has registered the grid already, so a count still at 1 after the merge means that
    // the merge added no second entry.
    ASSERT_EQ(GRID_guc_AllGrids_Count, 1);
    MergeWorld(super, w);
    EXPECT_EQ(GRID_guc_AllGrids_Count, 1) << "registered once";
    // Removal frees the grids and clears the pointer in w, so the later free of w finds nothing to
    // free twice. The world w itself survives the removal and has to be freed separately.
    WOR_RemoveWorld(super, w);
    EXPECT_EQ(GRID_guc_AllGrids_Count, 0);
    EXPECT_EQ(w->pst_AllGrids, nullptr);
    WOR_World_Free(w);
    WOR_World_Free(super);
}

TEST(NetLinks, KeysNamingRecordsOfAnotherKindOrOwnerAreDropped)
{
    constexpr uint32_t kWorld2 = 0x3D000051u, kList2 = 0x3D000052u, kD = 0x3D000053u;
    ContainerWriter w;
    Gao a = SimpleObject(1), d = SimpleObject(4);
    a.identity = d.identity = 0x40000 | 0x2000;
    a.ext.linksKey = d.ext.linksKey = kTable;  // one table named by two objects
    Wow wow;
    wow.objectListKey = kList;
    wow.networkKey = kSets;
    wow.gridKeyB = kGroup;
    w.AddFile(kWorld, WriteWow(wow, false));
    Wow wow2;
    wow2.objectListKey = kList2;
    wow2.networkKey = kA;    // a game object, loaded by the first world
    wow2.gridKeyB = kGroup;  // the first world's group
    w.AddFile(kWorld2, WriteWow(wow2, false));
    // The order matters: kA comes before kD, so the object at x = 1 gets the shared link table and
    // the one at x = 4 gets none.
    w.AddFile(kList, WriteObjectList({kA, kB, kD}, false));
    w.AddFile(kList2, WriteObjectList({kC}, false));
    w.AddFile(kA, WriteGao(a, false));
    w.AddFile(kB, WriteGao(SimpleObject(2), false));
    w.AddFile(kC, WriteGao(SimpleObject(3), false));
    w.AddFile(kD, WriteGao(d, false));
    w.AddFile(kSets, WriteWorldLinkSets({kS1}, false));
    w.AddFile(kS1, WriteLinkSet(kA, 0x11));
    w.AddFile(kTable, WriteLinkTable({{kS1, {{1, kB, 1, 1}}}}));
    GridFile grid;
    grid.cellDataKey = kCells;
    const std::string data = BuildCellData(grid, std::vector<uint8_t>(64, 0));
    w.AddFile(kGroup, GridGroupFile({{kGrid, ".gri"}}));
    w.AddFile(kGrid, WriteGridFile(grid));
    w.AddFile(kCells, data);
    OpenWorlds open(w.Build(), false);
    GRID_guc_AllGrids_Count = 0;
    WOR_tdst_World* first = WOR_LoadWorldByKey(kWorld, 0, 0);
    ASSERT_NE(first, nullptr);
    OBJ_tdst_GameObject *oa = Object(first, 1), *od = Object(first, 4);
    ASSERT_TRUE(oa && od);
    EXPECT_NE(oa->pst_Extended->pst_Links, nullptr);
    EXPECT_EQ(od->pst_Extended->pst_Links, nullptr) << "the table stays with the first object naming it";
    // The first world is still open here, so the second world's keys meet records that are already
    // loaded: a game object where a set list is expected, and a group that has an owner.
    WOR_tdst_World* second = WOR_LoadWorldByKey(kWorld2, 0, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->pst_Networks, nullptr) << "the key named a game object";
    EXPECT_EQ(second->pst_AllGrids, nullptr) << "the group belongs to the first world";
    EXPECT_EQ(GRID_guc_AllGrids_Count, 1);
    // The second world holds neither the set list nor the group, so freeing it first leaves both
    // to the first world, whose own free then empties the registry.
    WOR_World_Free(second);
    WOR_World_Free(first);
    EXPECT_EQ(GRID_guc_AllGrids_Count, 0);
}

// Follows group records from key to release: sharing and counting, members that do not resolve, a
// table key of the wrong kind, and the freeing of record and table with the last holder.
TEST(NetLinks, GroupKeysResolveIntoSharedCountedGroups)
{
    constexpr uint32_t kHeader = 0x3D000061u, kTableFile = 0x3D000062u, kOther = 0x3D000063u, kE = 0x3D000064u;
    ContainerWriter w;
    Gao a = SimpleObject(1), e = SimpleObject(5), d = SimpleObject(4);
    a.identity = e.identity = d.identity = OBJ_C_IdentityFlag_Group | OBJ_C_IdentityFlag_ExtendedObject;
    a.ext.groupKey = e.ext.groupKey = kHeader;  // one record shared by two objects
    d.ext.groupKey = kS1;                       // a link set, not a group record
    Wow wow;
    wow.objectListKey = kList;
    wow.networkKey = kSets;
    w.AddFile(kWorld, WriteWow(wow, false));
    w.AddFile(kList, WriteObjectList({kA, kB, kC, 0x3D000053u, kE}, false));
    w.AddFile(kA, WriteGao(a, false));
    w.AddFile(kB, WriteGao(SimpleObject(2), false));
    w.AddFile(kC, WriteGao(SimpleObject(3), false));
    w.AddFile(0x3D000053u, WriteGao(d, false));
    w.AddFile(kE, WriteGao(e, false));
    w.AddFile(kSets, WriteWorldLinkSets({kS1}, false));
    w.AddFile(kS1, WriteLinkSet(kA, 0x11));
    w.AddFile(kHeader, WriteGroupRecord(kTableFile, 0xABCD));
    // Members in table order: C, none, B, and a key naming the link set.
    w.AddFile(kTableFile, ActionWriter::Group({kC, 0xFFFFFFFFu, kB, kS1}));
    // No object names this record, so the world load does not bring it in; it is resolved by hand
    // further down.
    w.AddFile(kOther, WriteGroupRecord(kS1, 0));
    OpenWorlds open(w.Build(), false);
    WOR_tdst_World* world = WOR_LoadWorldByKey(kWorld, 0, 0);
    ASSERT_NE(world, nullptr);
    OBJ_tdst_GameObject *oa = Object(world, 1), *ob = Object(world, 2), *oc = Object(world, 3), *od = Object(world, 4),
                        *oe = Object(world, 5);
    ASSERT_TRUE(oa && ob && oc && od && oe);

    GRP_tdst_Group* g = oa->pst_Extended->pst_Group;
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(oe->pst_Extended->pst_Group, g) << "one record per key";
    EXPECT_EQ(g->l_NbRefs, 2) << "one reference per object holding it";
    EXPECT_EQ(g->ul_Word, 0xABCDu);
    // The count includes the slots that stay null. Members keep the positions of the file, so
    // anyone walking the array must check each slot.
    ASSERT_EQ(g->l_Count, 4);
    EXPECT_EQ(g->ppst_Objects[0], oc);
    EXPECT_EQ(g->ppst_Objects[1], nullptr);
    EXPECT_EQ(g->ppst_Objects[2], ob);
    EXPECT_EQ(g->ppst_Objects[3], nullptr) << "a key naming something else is no member";
    EXPECT_TRUE(oa->ul_IdentityFlags & OBJ_C_IdentityFlag_Group);

    EXPECT_EQ(od->pst_Extended->pst_Group, nullptr) << "a group key naming a link set";
    // The identity flag goes together with the pointer: when the key does not lead to a group, the
    // flag is cleared too, so it never promises a group that is not there.
    EXPECT_FALSE(od->ul_IdentityFlags & OBJ_C_IdentityFlag_Group);

    // A group record whose table key names a link set gives an empty group.
    void* other = nullptr;
    // The reference is only queued here and LOA_Resolve fills it in, so other must stay in scope
    // until that call returns.
    LOA_AddPendingRef(kOther, &other, GRP_ReadGroupHeader, LOA_C_MustExist);
    LOA_Resolve();
    auto* og = static_cast<GRP_tdst_Group*>(other);
    ASSERT_NE(og, nullptr);
    // Taking the table over is a separate step after resolving; here the table key led to a link
    // set, and the group ends up with no members and no table.
    GRP_AdoptTable(og);
    EXPECT_EQ(og->l_Count, 0);
    EXPECT_EQ(og->pst_Table, nullptr);
    // A record read by hand has no holder counted yet. Setting the count to 1 makes this test the
    // holder, so the release drops the last reference.
    og->l_NbRefs = 1;
    GRP_Release(og);

    // Dropping the flag from one holder, then removing the other, frees the
    // record and its table with the last holder.
    OBJ_ChangeIdentityFlags(oe, oe->ul_IdentityFlags & ~OBJ_C_IdentityFlag_Group, 0xFFFFFFFFu);
    EXPECT_EQ(oe->pst_Extended->pst_Group, nullptr);
    EXPECT_EQ(g->l_NbRefs, 1);
    // The table's address is saved now because g is gone after the removal below. From then on
    // both addresses serve just as arguments to ACT_GetRecordKind and are not dereferenced here.
    const GRP_tdst_Group* table = g->pst_Table;
    ASSERT_EQ(ACT_GetRecordKind(table), ACT_C_Record_Group);
    EXPECT_EQ(table->l_NbRefs, 1) << "the record holds its table";
    // The object is taken out of the world before it is destroyed, so WOR_World_Free does not come
    // across it again. Its removal takes the count from 1 to 0.
    WOR_World_RemoveObject(world, oa);
    OBJ_GameObject_Remove(oa, false);
    EXPECT_EQ(ACT_GetRecordKind(g), ACT_C_Record_Other) << "the record was freed";
    EXPECT_EQ(ACT_GetRecordKind(table), ACT_C_Record_Other) << "and its table with it";
    WOR_World_Free(world);
}

TEST(NetLinks, GroupRecordCutShortIsRefused)
{
    // The record needs a table key and a word of four bytes each, so 0, 4 and 7 bytes stand for
    // nothing, the key alone, and a word one byte short.
    for (size_t n : {size_t(0), size_t(4), size_t(7)})
    {
        coltest::Loaded loaded({{kGroup, WriteGroupRecord(kTable, 1).substr(0, n)}}, kGroup, GRP_ReadGroupHeader, false);
        EXPECT_EQ(loaded.Get<void>(), nullptr) << n << " bytes";
    }
    coltest::Loaded loaded({{kGroup, WriteGroupRecord(0xFFFFFFFFu, 0x01020304u, true)}}, kGroup, GRP_ReadGroupHeader,
                           false, true);
    auto* g = loaded.Get<GRP_tdst_Group>();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->ul_Word, 0x01020304u) << "big-endian content";
    EXPECT_EQ(g->pst_Table, nullptr) << "table key -1: none";
    // As above, the test makes itself the single holder so that the release frees the record.
    g->l_NbRefs = 1;
    GRP_Release(g);
}
