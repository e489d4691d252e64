// Modifiers that find their objects by number in the owner's group, read
// with a world: the chain's links and the rope's nodes come from the group
// record the owner names, and the engine pass steps the loaded rope.

#include <gtest/gtest.h>

#include "contentkit/ActionWriter.h"
#include "contentkit/LinkWriter.h"
#include "contentkit/ModifierWriter.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "engine/WORld/WORload.h"
#include "engine/WORld/WORtables.h"
#include "engine/WORld/WORworld.h"
#include "modifier/MDFchain.h"
#include "modifier/MDFmodifier.h"
#include "modifier/MDFrope.h"
#include "pc/TIMframe.h"
#include "support/ModifierFixture.h"
#include "support/WorldTestSupport.h"

using namespace mdftest;

namespace
{
// Builds a small world in memory, loads it by key and checks that two modifiers found the right
// objects through a shared group. The path runs from an owner's group key to the record, from
// there to the table, and then by index to a member. The loaded objects are recognised by
// position, so each one is placed at its own x and z. After the checks the engine pass runs a few
// times to show that the resolved rope really moves its objects.
constexpr uint32_t kWorld = 0x3F000001u, kList = 0x3F000002u, kChainOwner = 0x3F000003u, kRopeOwner = 0x3F000004u,
                   kRecord = 0x3F000005u, kTable = 0x3F000006u, kFirstLink = 0x3F000010u;
constexpr uint32_t kExtended = 0x2000, kGroupMember = 0x800000;

contentkit::Gao At(float x, float z)
{
    contentkit::Gao g = worldtest::SimpleObject(x);
    g.matrix.t[2] = z;
    return g;
}

// Exact float comparison works because the positions are small whole numbers. With two objects at
// one place the last visited would win; with none the result is null.
OBJ_tdst_GameObject* Find(WOR_tdst_World* w, float x, float z)
{
    OBJ_tdst_GameObject* found = nullptr;
    WOR_ForEachObject(&w->st_AllWorldObjects, [&](OBJ_tdst_GameObject* o, ARR_tdst_PtrValueEntry*) {
        if (o->pst_Matrices->T.x == x && o->pst_Matrices->T.z == z) found = o;
    });
    return found;
}

class GroupedModifiers : public ModifierTest
{
protected:
    void TearDown() override
    {
        TIM_gf_FrameTime = m_Frame;
        ModifierTest::TearDown();
    }
    // Taken when the fixture is constructed, before the test body changes the global, so TearDown
    // can put the old frame time back.
    float m_Frame = TIM_gf_FrameTime;
};

TEST_F(GroupedModifiers, ChainLinksAndRopeNodesComeFromTheOwnersGroup)
{
    const contentkit::ModifierForm f{};
    contentkit::VerletChainFields chain;
    chain.linkCount = 3;
    // The numbers index the group's members. Reversed, they tell a lookup by index from one that
    // merely takes members in order.
    chain.links[0] = 2;  // links in reverse group order
    chain.links[1] = 1;
    chain.links[2] = 0;
    chain.anchor = 3;
    contentkit::Gao chainOwner = At(100, 10);
    chainOwner.identity |= kExtended | kGroupMember;
    chainOwner.ext.groupKey = kRecord;
    chainOwner.ext.modifierList = contentkit::ModifierList({{10, 0, contentkit::VerletChainBlock(chain, f)}}, f);

    contentkit::RopeFields rope;
    // The second number of each pair is the member's index in the group: node 2 is {0, 2} and
    // resolves to links[2].
    rope.nodes = {{1, 0}, {0, 1}, {0, 2}};
    contentkit::Gao ropeOwner = At(200, 10);
    ropeOwner.identity |= kExtended | kGroupMember;
    ropeOwner.ext.groupKey = kRecord;  // the same record, shared
    ropeOwner.ext.modifierList = contentkit::ModifierList({{20, 0, contentkit::RopeBlock(rope, f)}}, f);

    contentkit::ContainerWriter w;
    contentkit::Wow wow;
    wow.objectListKey = kList;
    w.AddFile(kWorld, contentkit::WriteWow(wow, false));
    // Two separate lists: the world holds owners and links, the group holds links alone. Member 0
    // is therefore the first link, although it is third in the world's list.
    std::vector<uint32_t> keys = {kChainOwner, kRopeOwner}, members;
    for (uint32_t i = 0; i < 4; ++i)
    {
        w.AddFile(kFirstLink + i, contentkit::WriteGao(At(float(i), 5), false));
        keys.push_back(kFirstLink + i);
        members.push_back(kFirstLink + i);
    }
    w.AddFile(kList, contentkit::WriteObjectList(keys, false));
    w.AddFile(kChainOwner, contentkit::WriteGao(chainOwner, false));
    w.AddFile(kRopeOwner, contentkit::WriteGao(ropeOwner, false));
    // The record holds no members itself; it names the table, which is written next.
    w.AddFile(kRecord, contentkit::WriteGroupRecord(kTable, 0));
    w.AddFile(kTable, contentkit::ActionWriter::Group(members));
    worldtest::OpenWorlds open(w.Build(), false);
    WOR_tdst_World* world = WOR_LoadWorldByKey(kWorld, 0, 0);
    ASSERT_NE(world, nullptr);
    OBJ_tdst_GameObject* links[4];
    for (uint32_t i = 0; i < 4; ++i) ASSERT_NE(links[i] = Find(world, float(i), 5), nullptr);
    OBJ_tdst_GameObject *co = Find(world, 100, 10), *ro = Find(world, 200, 10);
    ASSERT_TRUE(co && ro);

    MDF_tdst_Modifier* cm = First(co);
    ASSERT_NE(cm, nullptr);
    auto* c = static_cast<MDF_tdst_VerletChain*>(cm->p_Data);
    EXPECT_EQ(c->apst_Links[0], links[2]) << "resolved by the reset that loading runs";
    EXPECT_EQ(c->apst_Links[1], links[1]);
    EXPECT_EQ(c->apst_Links[2], links[0]);
    EXPECT_EQ(c->pst_Anchor, links[3]);

    auto* r = static_cast<MDF_tdst_Rope*>(First(ro)->p_Data);
    ASSERT_EQ(r->ul_NodeCount, 3u);
    EXPECT_EQ(r->pst_Nodes[1].pst_Object, links[1]);
    EXPECT_EQ(r->pst_Nodes[2].pst_Object, links[2]);
    EXPECT_EQ(r->pst_Nodes[2].pst_Anchor, ro) << "the reinit hangs the nodes from the owner";

    // The engine pass steps the loaded rope: its free nodes fall.
    TIM_gf_FrameTime = 1.0f / 30.0f;
    // Read before stepping, as the pass changes this matrix in place.
    const float z = links[2]->pst_Matrices->T.z;
    for (int i = 0; i < 5; ++i) MDF_World_ApplyEngineModifiers(world);
    EXPECT_LT(links[2]->pst_Matrices->T.z, z);
    WOR_World_Free(world);
}

}  // namespace
