// Reinitialising a world for a restart, and restarting the world set.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/ENGine/ENGmain.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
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
    // Taken before the world is set up, so the final comparison covers the world, its views and
    // the three objects.
    uint32_t live = LiveBlocks();
    WOR_tdst_World world{};
    WOR_World_Init(&world, 16, true);
    WOR_AddView(&world);
    WOR_AddView(&world);
    // Two views were added, so the third is the one that WOR_World_Init makes.
    ASSERT_EQ(world.ul_NbViews, 3u);
    // Fetched after the last WOR_AddView and still used after the restart, where views[1] is read
    // although one view is counted.
    auto* views = static_cast<WOR_tdst_View*>(world.pst_Views);
    OBJ_tdst_GameObject* camera = OBJ_GameObject_Create(0);
    views[0].pst_CameraObject = camera;
    OBJ_tdst_GameObject* kept = OBJ_GameObject_Create(0);
    // The Generated flag marks the run-time duplicate. The restart destroys it, so the test must
    // not remove it at the end.
    OBJ_tdst_GameObject* copy = OBJ_GameObject_Create(OBJ_C_IdentityFlag_Generated);
    for (OBJ_tdst_GameObject* o : {kept, copy})
    {
        o->pst_World = &world;
        WOR_World_AddObject(&world, o, 0);
    }
    // This and the next three lines move state away from its starting values, so that the reset
    // shows. Apart from the frame counter it is global, not part of the world.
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
    // A null world is accepted and also returns 0.
    EXPECT_EQ(WOR_World_Reinit(nullptr, 15), 0);

    // The kept object leaves the world before it is destroyed, and the world closes last. The
    // camera was never added, so it is just destroyed.
    WOR_World_RemoveObject(&world, kept);
    OBJ_GameObject_Remove(kept, false);
    OBJ_GameObject_Remove(camera, false);
    WOR_World_Close(&world);
    EXPECT_EQ(LiveBlocks(), live) << "the duplicate was destroyed, not only dropped";
}

// Holds a test world as the current one for its own lifetime and puts the previous one back at the
// end. It owns the objects made through Add.
struct ReinitWorld
{
    WOR_tdst_World* world = NewTestWorld();
    WOR_tdst_World* previous = WOR_gpst_CurrentWorld;
    std::vector<OBJ_tdst_GameObject*> objects;
    ReinitWorld() { WOR_gpst_CurrentWorld = world; }
    ~ReinitWorld()
    {
        for (OBJ_tdst_GameObject* o : objects)
        {
            // Removal needs the world's tables, so it comes before both the object's destruction
            // and the freeing of the world.
            WOR_World_RemoveObject(world, o);
            OBJ_GameObject_Remove(o, false);
        }
        FreeTestWorld(world);
        WOR_gpst_CurrentWorld = previous;
    }
    OBJ_tdst_GameObject* Add(uint32_t identity)
    {
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(identity);
        // Set by hand before the add, so that OBJ_Reinit, which is given no world, can work on an
        // object that names its own.
        o->pst_World = world;
        WOR_World_AddObject(world, o, 0);
        objects.push_back(o);
        return o;
    }
};

TEST(ObjectReinit, ControlFlagsAfterARestart)
{
    constexpr uint32_t kKeepHidden = 0x20000000u, kHidden = 0x200000u, kKeepAIOff = 0x40000000u, kAIOff = 0x400000u,
                       kWaiting = 0x4000000u, kDuplicateHidden = 0x20000u, kTopBit = 0x80000000u;
    struct Case
    {
        const char* what;
        // Bits in set must all be on after the restart and bits in clear all off. For example,
        // 0x20000000 alone must come back as at least 0x20200000.
        uint32_t before, set, clear;
    } cases[] = {
        {"kept hidden", kKeepHidden, kKeepHidden | kHidden, 0},
        {"hidden, shown again", kHidden, 0, kHidden},
        {"kept AI off", kKeepAIOff, kKeepAIOff | kAIOff, 0},
        {"AI off, on again", kAIOff, 0, kAIOff},
        {"waiting for activation", kWaiting, 0, kWaiting},
        {"run-time bits", kDuplicateHidden | kTopBit, 0, kDuplicateHidden | kTopBit},
    };
    for (const Case& c : cases)
    {
        ReinitWorld w;
        OBJ_tdst_GameObject* o = w.Add(OBJ_C_IdentityFlag_BaseObject);
        // The lower 16 bits hold the membership bits from the add and are kept; the upper ones are
        // replaced, so a case starts with exactly its own bits.
        o->ul_ControlFlags = (o->ul_ControlFlags & 0xFFFFu) | c.before;
        OBJ_Reinit(o, 15);
        EXPECT_EQ(o->ul_ControlFlags & c.set, c.set) << c.what;
        EXPECT_EQ(o->ul_ControlFlags & c.clear, 0u) << c.what;
    }
    ReinitWorld w;
    OBJ_tdst_GameObject* o = w.Add(OBJ_C_IdentityFlag_BaseObject);
    o->ul_ControlFlags |= kHidden;
    WOR_World_UnlinkObject(o, w.world);
    ASSERT_FALSE(InList(&w.world->st_DisplayList, o));
    OBJ_Reinit(o, 15);
    EXPECT_TRUE(InList(&w.world->st_DisplayList, o) || InTable(&w.world->st_ActiveObjects, o))
        << "a hidden object is linked into the display tables again";
}

TEST(ObjectReinit, RecordsGoBackToTheirStartingState)
{
    ReinitWorld w;
    // Odd, even, odd: after the restart stamp bit 0x20 must be set, 0x40 clear and 0x80 set.
    w.world->aul_FrameCounters[0] = 3;
    w.world->aul_FrameCounters[1] = 4;
    w.world->aul_FrameCounters[2] = 7;
    OBJ_tdst_GameObject* father = w.Add(OBJ_C_IdentityFlag_BaseObject);
    OBJ_tdst_GameObject* other = w.Add(OBJ_C_IdentityFlag_BaseObject);
    const uint32_t id = OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject | OBJ_C_IdentityFlag_Hierarchy |
                        OBJ_C_IdentityFlag_DesignStruct | OBJ_C_IdentityFlag_Msg | OBJ_C_IdentityFlag_Dyna;
    OBJ_tdst_GameObject* o = w.Add(id & ~OBJ_C_IdentityFlag_DesignStruct);
    OBJ_ChangeIdentityFlags(o, id, 0xFFFFFFFFu);  // creation leaves the script data to the AI
    ASSERT_NE(o->pst_Extended->pst_ScriptData, nullptr);
    ASSERT_NE(o->pst_Extended->p_MessageBox, nullptr);
    OBJ_tdst_Hierarchy* h = o->pst_Base->pst_Hierarchy;
    h->pst_InitialFather = father;
    h->pst_Father = other;
    // 0x0C must be copied down to 0x03. Bit 0x40 starts set because the even second counter has to
    // clear it.
    o->uc_PassStamps = 0x0C | 0x40;
    o->uc_StateFlags |= 0x01;
    OBJ_tdst_Extended* e = o->pst_Extended;
    // The restart copies the initial mask over the current one, so 0xFFFF must turn into 0x1234.
    e->uw_InitialMask = 0x1234;
    e->uw_Mask = 0xFFFF;
    // Of these four bits the restart clears just 0x0008, leaving 0x0007.
    e->uw_RecordFlags = 0x000F;
    e->w_AIList = e->w_AIListIndex = 5;
    // Word 20 holds the starting value that is copied over word 19, so the 1 must become 42.
    e->pst_ScriptData->aul_Words2[8] = 1;  // word 19
    e->pst_ScriptData->aul_Words2[9] = 42;  // word 20
    // The fill makes untouched bytes recognisable: the count must become 0 while a message still
    // reads 0xABABABAB.
    std::memset(e->p_MessageBox, 0xAB, sizeof *e->p_MessageBox);
    DYN_tdst_Dynamics* d = o->pst_Base->pst_Dynamics;
    d->f_InvMass = 0.25f;
    d->st_Momentum = {4, 0, 8};

    OBJ_Reinit(o, 13);

    EXPECT_EQ(h->pst_Father, father) << "the father named by the file";
    EXPECT_EQ(o->uc_PassStamps & 0xE0, 0x20 | 0x80) << "stamps follow the counters' parity";
    EXPECT_EQ(o->uc_PassStamps & 0x03, 0x03) << "bits 0 and 1 take bits 2 and 3";
    EXPECT_EQ(o->uc_StateFlags & 0x01, 0);
    EXPECT_EQ(e->uw_Mask, 0x1234);
    EXPECT_EQ(e->uw_RecordFlags, 0x0007);
    EXPECT_EQ(e->w_AIList, -1);
    EXPECT_EQ(e->w_AIListIndex, -1);
    EXPECT_EQ(e->pst_ScriptData->aul_Words2[8], 42u);
    EXPECT_EQ(e->p_MessageBox->i_Count, 0);
    EXPECT_EQ(e->p_MessageBox->ast_Messages[4].l_Id, int32_t(0xABABABAB)) << "only the count";
    EXPECT_EQ(d->st_Momentum.x, 0.0f) << "the body stops";
    EXPECT_EQ(d->st_Momentum.z, 0.0f);
    EXPECT_EQ(d->f_InvMass, 0.25f) << "and keeps its mass";
    // The body must still point at the translation inside the object's own matrix, not at a copy.
    EXPECT_EQ(d->pst_Position, &o->pst_Matrices->T);

    // Without a father named by the file the hierarchy record goes.
    h->pst_InitialFather = nullptr;
    // This call drops the hierarchy record, so h must not be used after it; the check below goes
    // through pst_Base instead.
    OBJ_Reinit(o, 13);
    EXPECT_FALSE(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy);
    EXPECT_EQ(o->pst_Base->pst_Hierarchy, nullptr);
}

TEST(ObjectReinit, OnlyMode13KeepsTheMatrix)
{
    for (int mode : {13, 15})
    {
        ReinitWorld w;
        // HasInitialPos gives the object an initial matrix to return to. Start and current
        // positions differ, so x tells which one won: 9 after mode 13, 1 after mode 15.
        OBJ_tdst_GameObject* o = w.Add(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_HasInitialPos);
        *OBJ_GetInitialMatrix(o) = Translation(1, 2, 3);
        *o->pst_Matrices = Translation(9, 9, 9);
        OBJ_Reinit(o, mode);
        EXPECT_EQ(o->pst_Matrices->T.x, mode == 13 ? 9.0f : 1.0f) << mode;
    }
}

TEST(WorldSetRestart, TheSuperWorldIsMadeAnewAndNothingIsActive)
{
    ENG_gb_DynamicLoading = 0;
    // The first call makes sure a super world exists, so the block count below already includes
    // one and the second call has something to replace.
    WOR_LoadGlobalAI(0xFFFFFFFFu);
    WOR_tdst_World* first = WOR_gpst_SuperWorld;
    ASSERT_NE(first, nullptr);
    uint32_t live = LiveBlocks();
    // Set by hand so that the reset to null can be seen.
    WOR_gpst_ActiveWorld = first;
    WOR_LoadGlobalAI(0xFFFFFFFFu);
    // The new world may get the address just freed, so comparing it with first would prove
    // nothing; the block count shows the old one went.
    EXPECT_NE(WOR_gpst_SuperWorld, nullptr);
    EXPECT_EQ(WOR_gpst_ActiveWorld, nullptr);
    EXPECT_EQ(WOR_gst_AllWorlds.pst_GlobalAI, nullptr);
    EXPECT_EQ(WOR_gst_AllWorlds.uc_PendingChange, 254);
    EXPECT_EQ(LiveBlocks(), live) << "the old super world was freed";
    WOR_CloseSuperWorld();
    // The call left this global at 254; it is set to 255 so that later tests in the same process
    // do not see a change pending from here.
    WOR_gst_AllWorlds.uc_PendingChange = 255;
}

}  // namespace
