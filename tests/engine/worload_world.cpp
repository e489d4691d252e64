// World files: the fields a world takes from its file, files refused, a
// world read once, and keys that name something other than what the
// referring file expects.

#include <gtest/gtest.h>

#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJload.h"
#include "engine/WORld/WORlist.h"
#include "engine/WORld/WORload.h"
#include "engine/WORld/WORworld.h"
#include "sdk/BIGfiles/LOAding/LOAyield.h"
#include "support/EngineFixture.h"
#include "support/WorldTestSupport.h"

using namespace worldtest;

namespace
{
constexpr uint32_t kWorld = 0x00010011u, kList = 0x00040041u, kText = 0x00050051u, kKeys = 0x00060061u;
constexpr uint32_t kObj = 0x00030031u;

// One change to an otherwise plain world file and what loading must give. When loads is false the
// remaining values are not looked at, and a keyCount of 0 skips the key list checks rather than
// demanding that there is no list.
struct WorldCase
{
    const char* what;
    // Runs after the test has set the object list key and the name, so an edit can override those
    // too. The lambdas capture nothing, which lets them convert to a plain function pointer.
    void (*edit)(contentkit::Wow&);
    bool loads;
    uint32_t byteValue, gridKey, textBankKey, keyCount;
};

TEST(WorldFile, FieldsAndRefusals)
{
    // 0xFFFFFFFF stands for no key. Grid key B is used unless it is unset, when A takes its place:
    // 0x77 alone gives 0x77, while 0x77 with 0x78 gives 0x78. A text bank key is kept only if the
    // container has that file, so 0x123 comes back as no key.
    const WorldCase cases[] = {
        {"plain", [](contentkit::Wow&) {}, true, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0},
        {"byte value kept", [](contentkit::Wow& w) { w.byteValue = 200; }, true, 200, 0xFFFFFFFFu, 0xFFFFFFFFu, 0},
        {"byte value above 255", [](contentkit::Wow& w) { w.byteValue = 256; }, true, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0},
        {"grid from A when B is -1", [](contentkit::Wow& w) { w.gridKeyA = 0x77; }, true, 0, 0x77, 0xFFFFFFFFu, 0},
        {"grid B wins", [](contentkit::Wow& w) { w.gridKeyA = 0x77; w.gridKeyB = 0x78; }, true, 0, 0x78, 0xFFFFFFFFu, 0},
        {"text bank in the container", [](contentkit::Wow& w) { w.textBankKey = kText; }, true, 0, 0xFFFFFFFFu, kText, 0},
        {"text bank missing", [](contentkit::Wow& w) { w.textBankKey = 0x123; }, true, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0},
        {"key list sorted on reading", [](contentkit::Wow& w) { w.keyListKey = kKeys; }, true, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 3},
        {"version 2", [](contentkit::Wow& w) { w.version = 2; }, false, 0, 0, 0, 0},
    };
    for (const WorldCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        contentkit::Wow wow;
        wow.objectListKey = kList;
        wow.name = "level";
        c.edit(wow);
        contentkit::ContainerWriter w;
        w.AddFile(kWorld, contentkit::WriteWow(wow, false));
        w.AddFile(kList, contentkit::WriteObjectList({kObj}, false));
        w.AddFile(kObj, contentkit::WriteGao(SimpleObject(1), false));
        // The text and key list files are in the container for each case, though only the cases
        // that name their keys make use of them.
        w.AddFile(kText, "text");
        w.AddFile(kKeys, contentkit::WriteKeyList({30, 10, 20}, false));
        OpenWorlds open(w.Build(), false);
        ENG_gb_DynamicLoading = 1;
        WOR_tdst_World* world = WOR_LoadWorldByKey(kWorld, 0, 0);
        ASSERT_EQ(world != nullptr, c.loads);
        // A refused file yields no world, so there is nothing to compare or free.
        if (!world) continue;
        EXPECT_STREQ(world->asz_Name, "level");
        EXPECT_EQ(world->ul_OwnKey, kWorld);
        EXPECT_EQ(world->ul_ByteValue, c.byteValue);
        EXPECT_EQ(world->ul_GridKey, c.gridKey);
        EXPECT_EQ(world->ul_TextBankKey, c.textBankKey);
        EXPECT_EQ(world->st_AllWorldObjects.ul_NbUsed, 1u);
        EXPECT_EQ(WOR_GetWorldIndex(world), 0);
        EXPECT_EQ(WOR_LoadWorldByKey(kWorld, 0, 0), world) << "a loaded world is not read again";
        if (c.keyCount)
        {
            ASSERT_NE(world->pst_KeyList, nullptr);
            EXPECT_EQ(world->pst_KeyList->ul_Count, c.keyCount);
            // The file holds 30, 10, 20. In file order the first key would be 30 and the last 20,
            // so these two checks with the count are enough to show the sorting.
            EXPECT_EQ(world->pst_KeyList->pul_Keys[0], 10u);
            EXPECT_EQ(world->pst_KeyList->pul_Keys[2], 30u);
        }
        // Freed within the case, while its container is still open, so the next case reads the
        // same key afresh and its world gets index 0 again.
        WOR_World_Free(world);
    }
}

TEST(WorldFile, KeysNamingTheWrongKindOfFileAreDropped)
{
    // The object list names the world itself, and the object's father is the
    // world: neither may be taken for a game object.
    contentkit::Wow wow;
    wow.objectListKey = kList;
    contentkit::Gao g = SimpleObject(2);
    // The identity must give the object its base and hierarchy records, because the father is read
    // through both of them at the end.
    g.identity = 0x1000 | 0x400000;
    g.fatherKey = kWorld;
    contentkit::ContainerWriter w;
    w.AddFile(kWorld, contentkit::WriteWow(wow, false));
    w.AddFile(kList, contentkit::WriteObjectList({kObj, kWorld}, false));
    w.AddFile(kObj, contentkit::WriteGao(g, false));
    OpenWorlds open(w.Build(), false);
    ENG_gb_DynamicLoading = 1;
    // Counted after the container is open and compared before it closes, so only blocks from
    // loading the world matter, including anything set up for the two rejected references.
    uint32_t live = LiveBlocks();
    WOR_tdst_World* world = WOR_LoadWorldForMerge(kWorld);
    ASSERT_NE(world, nullptr);
    std::vector<OBJ_tdst_GameObject*> objects;
    WOR_ForEachObject(&world->st_AllWorldObjects, [&](OBJ_tdst_GameObject* o, ARR_tdst_PtrValueEntry*) { objects.push_back(o); });
    // Two keys are listed but one object must remain. The test stops here otherwise, since the
    // next check indexes the first element.
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0]->pst_Base->pst_Hierarchy->pst_Father, nullptr);
    WOR_World_Free(world);
    EXPECT_EQ(LiveBlocks(), live);
}
// The world is a local variable, so closing must release what the world holds but not the
// structure itself. A partial world never gets the broad phase tables, and closing must cope with
// that null pointer and still bring the block count back to where it began.
TEST(WorldInit, FullWorldsGetBroadPhaseTablesThatCloseFrees)
{
    for (bool full : {true, false})
    {
        uint32_t live = LiveBlocks();
        // Zeroed first, so that a null broad phase pointer after a partial init is a dependable
        // result and not leftover stack contents.
        WOR_tdst_World world{};
        WOR_World_Init(&world, 16, full);
        EXPECT_EQ(world.pst_BroadPhase != nullptr, full) << (full ? "full" : "partial");
        WOR_World_Close(&world);
        EXPECT_EQ(world.pst_BroadPhase, nullptr);
        EXPECT_EQ(LiveBlocks(), live) << (full ? "full" : "partial");
    }
}

}  // namespace
