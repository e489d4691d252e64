// The demo's physics read through the object reader: the ball drops onto the
// floor, rolls into the crate, the crate slides and stops at the west wall,
// and the ball stops at a wall too.

#include <gtest/gtest.h>

#include <cmath>

#include "collision/COLpass.h"
#include "collision/COLprobe.h"
#include "collision/COLresponse.h"
#include "collision/COLsap.h"
#include "collision/DYNdynamics.h"
#include "collision/DYNstep.h"
#include "contentkit/CollisionWriter.h"
#include "contentkit/ContainerWriter.h"
#include "demo/DemoDynamics.h"
#include "demo/DemoPhysics.h"
#include "engine/ENGine/ENGmain.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJload.h"
#include "engine/WORld/WORobjects.h"
#include "engine/WORld/WORworld.h"
#include "pc/TIMframe.h"
#include "scripts/demo/SCRdemo.h"
#include "sdk/BigTestSupport.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"

namespace
{
// The keys tie the files together: a game object names its collision set, a set names its cobs,
// and a cob names the material file. The west and south sets both refer to the one wall cob.
constexpr uint32_t kMaterials = 0x3D009000u, kFloorCob = 0x3D009001u, kWallCob = 0x3D009002u,
                   kBoxCob = 0x3D009003u, kFloorSet = 0x3D009004u, kWestSet = 0x3D009005u,
                   kSouthSet = 0x3D009006u, kFloor = 0x3D009010u, kWest = 0x3D009011u, kSouth = 0x3D009012u,
                   kCrate = 0x3D009013u;

// Makes an immovable object that has a collision set but no dynamics. The box is copied to bv as
// three minima followed by three maxima, with no check of its length, so callers pass exactly six
// floats.
contentkit::Gao Static(uint32_t setKey, float x, float y, float z, std::vector<float> box)
{
    contentkit::Gao g;
    g.identity = 0x1000 | 0x2000 | 0x100;
    g.collisionSetKey = setKey;
    g.controlFlags = 0x80 | 0x100000;
    g.matrix.t[0] = x, g.matrix.t[1] = y, g.matrix.t[2] = z;
    g.matrix.type = 2;
    std::copy(box.begin(), box.end(), g.bv);
    return g;
}

TEST(DemoPhysics, BallDropsRollsIntoTheCrateAndBothStopAtWalls)
{
    using namespace contentkit;
    LOA_InitAddressTables();
    ContainerWriter kit;
    const CollisionForm form{};
    kit.AddFile(kMaterials, WriteGameMaterialFile({{1, 0x0001, 0, 0, 0, 1, 0}}, form));
    // Stores one box-shaped cob under the given key. It captures the container and the form by
    // reference, so it is usable just while both are in scope.
    auto box = [&](uint32_t key, std::vector<float> shape) {
        CobFile cob;
        cob.materialKey = kMaterials;
        cob.kind = 1;
        cob.volumeValue = 1;
        cob.shape = std::move(shape);
        kit.AddFile(key, WriteCobFile(cob, form));
    };
    // The floor's top face lies at z 0. A ball of radius 0.35 therefore rests with its centre at z
    // 0.35, and a crate of half size 0.5 at z 0.5.
    box(kFloorCob, {-6, -6, -0.1f, 6, 6, 0});
    box(kWallCob, {-0.25f, -6, -1.5f, 0.25f, 6, 1.5f});
    box(kBoxCob, {-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f});
    kit.AddFile(kFloorSet, WriteCobSetFile({kFloorCob}, 0xFF, form));
    kit.AddFile(kWestSet, WriteCobSetFile({kWallCob}, 0xFF, form));
    kit.AddFile(kSouthSet, WriteCobSetFile({kWallCob}, 0xFF, form));
    kit.AddFile(kFloor, WriteGao(Static(kFloorSet, 0, 0, 0, {-6, -6, -0.1f, 6, 6, 0}), false));
    kit.AddFile(kWest, WriteGao(Static(kWestSet, -6, 0, 1.5f, {-0.25f, -6, -1.5f, 0.25f, 6, 1.5f}), false));
    // The south wall: the wall object turned a quarter about z.
    Gao south = Static(kSouthSet, 0, -6, 1.5f, {-6, -0.25f, -1.5f, 6, 0.25f, 1.5f});
    // The first row sends the wall's x axis to y and the second sends its y axis to -x, so the
    // thin side of the shared cob faces y. The bounds given to Static above are already those of
    // the turned wall.
    const float turned[12] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0};
    std::copy(turned, turned + 12, south.matrix.axes);
    // Replaces the type 2 that Static set, because this matrix carries a rotation besides its
    // translation.
    south.matrix.type = 6;
    kit.AddFile(kSouth, WriteGao(south, false));
    const demo::BallStart start = demo::PhysicsBallStart();
    const std::vector<uint32_t> ballKeys = demo::AddDynamicObjects(kit, 0xFFFFFFFFu, &start);
    demo::AddPhysics(kit, kBoxCob);
    Gao crate;
    crate.name = "crate";
    crate.identity = 0x1000;
    crate.matrix.t[0] = -2, crate.matrix.t[1] = -2, crate.matrix.t[2] = 0.5f;
    crate.matrix.type = 2;
    demo::MakeDynamic(crate, 0.5f);
    demo::MakeCollider(crate);
    kit.AddFile(kCrate, WriteGao(crate, false));

    bigtest::OpenContainer open(kit.Build());
    // The order matters later: index 3 is taken as the crate and index 4 as the ball.
    const uint32_t keys[] = {kFloor, kWest, kSouth, kCrate, ballKeys[0]};
    void* loaded[5] = {};
    for (int i = 0; i < 5; ++i) LOA_AddPendingRef(keys[i], &loaded[i], &OBJ_ul_CallbackLoadGameObject, LOA_C_MustExist);
    LOA_Resolve();
    WOR_tdst_World world{};
    WOR_World_Init(&world, 64, true);
    WOR_gpst_CurrentWorld = &world;
    COL_gb_FullSort = 0;
    for (void* p : loaded)
    {
        auto* o = static_cast<OBJ_tdst_GameObject*>(p);
        ASSERT_NE(o, nullptr);
        OBJ_PrepareCollision(o);
        // The object gets its world and its live flag before OBJ_PostLoadFixUp is called on it.
        o->pst_World = &world;
        o->ul_ControlFlags |= OBJ_C_ControlFlag_Live;
        OBJ_PostLoadFixUp(&world, o, true);
    }
    auto* crateObject = static_cast<OBJ_tdst_GameObject*>(loaded[3]);
    auto* ball = static_cast<OBJ_tdst_GameObject*>(loaded[4]);
    ASSERT_TRUE(ball->ul_IdentityFlags & OBJ_C_IdentityFlag_ZDM) << "the ball is a collision mover";
    ASSERT_TRUE(crateObject->ul_IdentityFlags & OBJ_C_IdentityFlag_ZDM);
    COL_SAP_AddActiveObjects(world.pst_BroadPhase, &world.st_ActiveObjects);
    COL_SAP_SortAxes(world.pst_BroadPhase, 0);
    // The demo script's physics for its two movers.
    for (OBJ_tdst_GameObject* o : {crateObject, ball}) ASSERT_TRUE(scrdemo::SetUpPhysics(o));
    // The crate has to be pushable, since that flag is what lets a contact with the ball set it in
    // motion.
    EXPECT_TRUE(DYN_GetObjectDynamics(crateObject)->ul_Flags & DYN_C_Pushable);

    TIM_gf_FrameTime = 1.0f / 60.0f;
    bool landed = false, crateMoved = false;
    // 600 frames of 1/60 second give the scene ten seconds to come to rest.
    for (int frame = 0; frame < 600; ++frame)
    {
        // The bodies move first, then contacts are gathered, then the reports are answered, so the
        // checks below see the state after the responses of this frame.
        DYN_ComputeWorldDynamics(&world);
        COL_ComputeWorldCollisions(&world);
        COL_ComputeElementCollisions(&world);
        COL_ProcessReports(&world, 0);
        // Both flags latch: the ball has to be at its resting height, and the crate half a unit
        // west of its start at x -2, in some frame and not in the last one.
        landed = landed || std::fabs(ball->pst_Matrices->T.z - 0.35f) < 0.01f;
        crateMoved = crateMoved || crateObject->pst_Matrices->T.x < -2.5f;
        // Checked in each frame, so a ball that sinks into the floor stops the test at the first
        // bad frame. The limit leaves 0.05 below the resting height of 0.35.
        ASSERT_GT(ball->pst_Matrices->T.z, 0.3f) << "frame " << frame;
    }
    EXPECT_TRUE(landed);
    EXPECT_TRUE(crateMoved) << "the ball pushed the crate";
    const MATH_tdst_Vector& c = crateObject->pst_Matrices->T;
    // The wall is centred at x -6 and is 0.25 thick to each side, so its face is at -5.75. Adding
    // the crate's half size of 0.5 gives -5.25.
    EXPECT_NEAR(c.x, -5.25f, 0.05f) << "the crate stops against the west wall";
    EXPECT_NEAR(c.z, 0.5f, 0.02f);
    MATH_tdst_Vector v;
    DYN_GetSpeedVector(DYN_GetObjectDynamics(crateObject), &v);
    EXPECT_LT(std::fabs(v.x), 0.01f);
    DYN_GetSpeedVector(DYN_GetObjectDynamics(ball), &v);
    EXPECT_LT(std::hypot(v.x, v.y), 0.01f) << "the ball has stopped too";
    EXPECT_NEAR(ball->pst_Matrices->T.z, 0.35f, 0.01f);

    for (void* p : loaded)
    {
        auto* o = static_cast<OBJ_tdst_GameObject*>(p);
        // Each object leaves the active set and the world before it is destroyed, and the world is
        // closed after the last one.
        WOR_World_DeactivateObject(o, &world);
        WOR_World_RemoveObject(&world, o);
        OBJ_GameObject_Remove(o, false);
    }
    WOR_World_Close(&world);
    // The global pointed at a local variable of this test, so it is cleared before that variable
    // goes out of scope.
    WOR_gpst_CurrentWorld = nullptr;
    LOA_ClearAddressTables();
}

}  // namespace
