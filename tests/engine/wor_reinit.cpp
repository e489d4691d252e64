// Reinitialising a world for a restart, and restarting the world set.

#include <gtest/gtest.h>

#include "engine/ENGine/ENGmain.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "engine/WORld/WORobjects.h"
#include "engine/WORld/WORsuper.h"
#include "engine/WORld/WORworld.h"
#include "sdk/INOut/INOjoystick.h"
#include "support/EngineFixture.h"

namespace
{

TEST(WorldReinit, DuplicatesGoExtraViewsCloseAndTheWorldsStateStartsAgain)
{
    uint32_t live = LiveBlocks();
    WOR_tdst_World world{};
    WOR_World_Init(&world, 16, true);
    WOR_AddView(&world);
    WOR_AddView(&world);
    ASSERT_EQ(world.ul_NbViews, 3u);
    auto* views = static_cast<WOR_tdst_View*>(world.pst_Views);
    OBJ_tdst_GameObject* camera = OBJ_GameObject_Create(0);
    views[0].pst_CameraObject = camera;
    OBJ_tdst_GameObject* kept = OBJ_GameObject_Create(0);
    OBJ_tdst_GameObject* copy = OBJ_GameObject_Create(OBJ_C_IdentityFlag_Generated);
    for (OBJ_tdst_GameObject* o : {kept, copy})
    {
        o->pst_World = &world;
        WOR_World_AddObject(&world, o, 0);
    }
    world.aul_FrameCounters[1] = 9;
    AI_gpst_MainActors[0] = kept;
    INO_gul_EnableMask = 0x5;
    COL_gb_FullSort = 0;

    EXPECT_EQ(WOR_World_Reinit(&world, 15), 0);

    EXPECT_EQ(world.ul_NbViews, 1u);
    EXPECT_EQ(views[0].pst_CameraObject, nullptr);
    EXPECT_EQ(views[0].uc_Flags & 0x2, 0x2) << "every view is marked reinitialised";
    EXPECT_EQ(views[1].uc_Flags & 0x1, 0) << "the second view is no longer in use";
    EXPECT_EQ(world.aul_FrameCounters[1], 0u);
    EXPECT_EQ(AI_gpst_MainActors[0], nullptr);
    EXPECT_EQ(INO_gul_EnableMask, 0xFFFFFFFFu);
    EXPECT_EQ(COL_gb_FullSort, 1);
    EXPECT_EQ(WOR_gb_ReinitRunning, 0);
    EXPECT_TRUE(InTable(&world.st_AllWorldObjects, kept));
    EXPECT_EQ(world.st_AllWorldObjects.ul_NbUsed, 1u) << "the run-time duplicate is gone";
    EXPECT_EQ(WOR_World_Reinit(nullptr, 15), 0);

    WOR_World_RemoveObject(&world, kept);
    OBJ_GameObject_Remove(kept, false);
    OBJ_GameObject_Remove(camera, false);
    WOR_World_Close(&world);
    EXPECT_EQ(LiveBlocks(), live) << "the duplicate was destroyed, not only dropped";
}

TEST(WorldSetRestart, TheSuperWorldIsMadeAnewAndNothingIsActive)
{
    ENG_gb_DynamicLoading = 0;
    WOR_LoadGlobalAI(0xFFFFFFFFu);
    WOR_tdst_World* first = WOR_gpst_SuperWorld;
    ASSERT_NE(first, nullptr);
    uint32_t live = LiveBlocks();
    WOR_gpst_ActiveWorld = first;
    WOR_LoadGlobalAI(0xFFFFFFFFu);
    EXPECT_NE(WOR_gpst_SuperWorld, nullptr);
    EXPECT_EQ(WOR_gpst_ActiveWorld, nullptr);
    EXPECT_EQ(WOR_gst_AllWorlds.pst_GlobalAI, nullptr);
    EXPECT_EQ(WOR_gst_AllWorlds.uc_PendingChange, 254);
    EXPECT_EQ(LiveBlocks(), live) << "the old super world was freed";
    WOR_CloseSuperWorld();
    WOR_gst_AllWorlds.uc_PendingChange = 255;
}

}  // namespace
