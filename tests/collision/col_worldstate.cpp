// Two overlapping objects written by the content kit, loaded by a world list
// and activated by their world: the volume queries and the broad-phase
// option of the overlap test see the state the load gave them.

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "collision/COLquery.h"
#include "collision/COLsap.h"
#include "collision/COLvolume.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORlist.h"
#include "engine/WORld/WORworld.h"
#include "support/WorldTestSupport.h"


/// The object filter that passes every object (every bit of 0 held).
constexpr uint32_t kEveryObject = 10;
namespace
{
constexpr uint32_t kWorld = 0x00010071u, kList = 0x00020072u, kObjects = 0x00040073u;
constexpr uint32_t kA = 0x00030074u, kB = 0x00030075u;

/// A box of half size 1 at (x, 0, 0) that has collision objects and asks
/// for an overlap list (control bits 0x80 and 0x100000 of its file).
contentkit::Gao Box(float x)
{
    contentkit::Gao g = worldtest::SimpleObject(x);
    g.identity = 0x1000 | 0x2000;
    g.controlFlags = OBJ_C_ControlFlag_HasCobs | OBJ_C_ControlFlag_WantsReport;
    const float bv[6] = {-1, -1, -1, 1, 1, 1};
    std::copy(bv, bv + 6, g.bv);
    return g;
}

OBJ_tdst_GameObject* At(WOR_tdst_World* world, float x)
{
    OBJ_tdst_GameObject* found = nullptr;
    WOR_ForEachObject(&world->st_AllWorldObjects, [&](OBJ_tdst_GameObject* o, ARR_tdst_PtrValueEntry*) {
        if (o->pst_Matrices[0].T.x == x) found = o;
    });
    return found;
}

std::vector<OBJ_tdst_GameObject*> Collect(OBJ_tdst_GameObject* asker, WOR_tdst_World* world, uint32_t code)
{
    std::vector<OBJ_tdst_GameObject*> out(8, nullptr);
    out.resize(COL_CollectObjects(asker, kEveryObject, 0, 0, 0, world, out.data(), 8, code));
    return out;
}

TEST(ColWorldState, LoadedObjectsAnswerVolumeCodesAndPairInTheBroadPhase)
{
    contentkit::ContainerWriter w;
    const std::vector<std::pair<uint32_t, contentkit::Gao>> objects = {{kA, Box(0)}, {kB, Box(0.5f)}};
    for (const auto& [k, g] : objects) w.AddFile(k, contentkit::WriteGao(g, false));
    worldtest::AddWorld(w, {kWorld, {kA, kB}, kObjects, "pair"}, objects);
    w.AddFile(kList, contentkit::WriteWol({{kWorld, false}}));
    worldtest::OpenWorlds open(w.Build(), false);
    WOR_tdst_World* super = WOR_LoadWorldList(0, kList, 0);
    ASSERT_NE(super, nullptr);
    OBJ_tdst_GameObject *a = At(super, 0), *b = At(super, 0.5f);
    ASSERT_TRUE(a && b);
    for (OBJ_tdst_GameObject* o : {a, b})
    {
        EXPECT_TRUE(OBJ_b_IsActive(o)) << "activated by the world";
        EXPECT_TRUE(OBJ_b_HasCobs(o)) << "from the file";
        EXPECT_TRUE(OBJ_b_HasReportBuffer(o)) << "the report buffer the file asks for";
    }

    // Each position lies inside the other's volume.
    EXPECT_EQ(Collect(a, super, 252), std::vector<OBJ_tdst_GameObject*>{b});
    EXPECT_EQ(Collect(a, super, 253), std::vector<OBJ_tdst_GameObject*>{b});
    EXPECT_EQ(Collect(b, super, 252), std::vector<OBJ_tdst_GameObject*>{a});
    EXPECT_EQ(Collect(b, super, 253), std::vector<OBJ_tdst_GameObject*>{a});

    // The world call's first step after a load lists the active objects and
    // sorts the axes: the two overlap on all three.
    ASSERT_TRUE(super->b_CollisionTableChanged);
    ASSERT_NE(super->pst_BroadPhase, nullptr);
    COL_SAP_AddActiveObjects(super->pst_BroadPhase, &super->st_ActiveObjects);
    COL_SAP_SortAxes(super->pst_BroadPhase, 0);
    ASSERT_GE(a->w_SweepSlot, 0);
    ASSERT_GE(b->w_SweepSlot, 0);
    ASSERT_EQ(WOR_gpst_CurrentWorld, super);
    // Moved apart without a new sort: the broad-phase option answers from the
    // pair bits, the plain test from the volumes.
    b->pst_Matrices[0].T.x = 10;
    EXPECT_EQ(COL_ObjectsCollide(a, b, 0, 0, 1), 1) << "the broad-phase option is taken";
    EXPECT_EQ(COL_ObjectsCollide(a, b, 0, 0, 0), 0);
    EXPECT_TRUE(Collect(a, super, 252).empty());
}

}  // namespace
