// The demo's moving objects read through the object reader: the crate and
// the ball come with dynamics records, enter the broad phase with the
// world's active objects and list each other once they overlap.

#include <gtest/gtest.h>

#include "collision/COLsap.h"
#include "collision/DYNdynamics.h"
#include "contentkit/ContainerWriter.h"
#include "demo/DemoDynamics.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJload.h"
#include "engine/WORld/WORworld.h"
#include "sdk/BigTestSupport.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"

// Builds a container in memory holding the demo's ball and a hand-made crate, loads both by key
// through pending references and follows them into the broad phase. The crate's dynamics come from
// demo::MakeDynamic, and its position from the matrix written into its file. The two objects then
// go through the world's active table into the sweep, whose sorting keeps the overlap lists in
// their collision records up to date. The tables must exist before objects are added, and a moved
// object shows in the lists after the next sort.
TEST(ColDemo, CrateAndBallMoveAndEnterTheBroadPhase)
{
    constexpr uint32_t kCrateKey = 0x00D008F0u;
    LOA_InitAddressTables();
    contentkit::ContainerWriter kit;
    const std::vector<uint32_t> keys = demo::AddDynamicObjects(kit, 0xFFFFFFFFu);
    ASSERT_EQ(keys.size(), 1u);
    contentkit::Gao crate;
    crate.name = "crate";
    crate.identity = 0x1000;
    crate.matrix.t[0] = 2.5f;
    crate.matrix.t[1] = -1.0f;
    crate.matrix.t[2] = 0.5f;
    crate.matrix.type = 2;
    demo::MakeDynamic(crate, 0.5f);
    kit.AddFile(kCrateKey, contentkit::WriteGao(crate, false));
    bigtest::OpenContainer open(kit.Build());
    void* loaded[2] = {};
    // The reference holds the address of a slot in loaded, so that array has to stay in place
    // until LOA_Resolve has run.
    LOA_AddPendingRef(keys[0], &loaded[0], &OBJ_ul_CallbackLoadGameObject, LOA_C_MustExist);
    LOA_AddPendingRef(kCrateKey, &loaded[1], &OBJ_ul_CallbackLoadGameObject, LOA_C_MustExist);
    LOA_Resolve();
    auto* ball = static_cast<OBJ_tdst_GameObject*>(loaded[0]);
    auto* box = static_cast<OBJ_tdst_GameObject*>(loaded[1]);
    ASSERT_NE(ball, nullptr);
    ASSERT_NE(box, nullptr);
    WOR_tdst_World world{};
    COL_SAP_CreateTables(&world);
    ARR_PtrValueTable_Init(&world.st_ActiveObjects, 4, ARR_Cf_NoCompaction);
    for (OBJ_tdst_GameObject* o : {ball, box})
    {
        const DYN_tdst_Dynamics* d = DYN_GetObjectDynamics(o);
        ASSERT_NE(d, nullptr);
        // The record points at the matrix translation instead of keeping a copy, so writing
        // pst_Matrices->T moves the body for the dynamics too.
        EXPECT_EQ(d->pst_Position, &o->pst_Matrices->T);
        EXPECT_NE(d->ul_Flags & DYN_C_Active, 0u);
        EXPECT_NE(o->ul_ControlFlags & OBJ_C_ControlFlag_HasCobs, 0u);
        EXPECT_NE(o->ul_ControlFlags & OBJ_C_ControlFlag_ReportBuffer, 0u);
        ARR_PtrValueTable_Add(&world.st_ActiveObjects, o, 0);
    }
    COL_SAP_AddActiveObjects(world.pst_BroadPhase, &world.st_ActiveObjects);
    EXPECT_EQ(ball->w_SweepSlot, 0);
    EXPECT_EQ(box->w_SweepSlot, 1);
    COL_SAP_SortAxes(world.pst_BroadPhase, 0);
    const COL_tdst_OverlapList* list = ball->pst_Extended->pst_Collision->pst_Report;
    ASSERT_EQ(list->ul_Count, 1u) << "the ball (radius 0.35 at x 2) touches the crate (from x 2)";
    EXPECT_EQ(list->ppst_Objects[0], box);
    // At x 4 the crate starts at 3.5, beyond the ball's far side at 2.35, so the next sort has to
    // take it out of the same list.
    box->pst_Matrices->T.x = 4;
    COL_SAP_SortAxes(world.pst_BroadPhase, 0);
    EXPECT_EQ(list->ul_Count, 0u);
    for (OBJ_tdst_GameObject* o : {ball, box}) OBJ_GameObject_Remove(o, false);
    ARR_Table_Free(&world.st_ActiveObjects);
    COL_SAP_FreeTables(&world);
    LOA_ClearAddressTables();
}
