// The world collision pass: swept boxes, broad-phase entry, the rest test,
// re-test iterations and the put-back; the probe pass.

#include "PhysicsScene.h"

#include <cstring>

namespace
{
using namespace phys;

TEST(WorldPass, BoxVolumeCoversTheMovementSphereVolumeStays)
{
    Scene s;
    OBJ_tdst_GameObject* ball = s.Ball({1, -2, 0}, 1.0f, false);
    // Sets the previous place, which makes the movement (1, -2, 0) for both balls.
    Scene::Zones(ball)->pst_Matrix->T = {0, 0, 0};
    OBJ_tdst_GameObject* round = s.Ball({1, -2, 0}, 1.0f, false);
    Scene::Zones(round)->pst_Matrix->T = {0, 0, 0};
    OBJ_BV_ConvertType(round->pst_BV, OBJ_C_BV_Sphere);
    OBJ_tdst_BV before;
    // Taken after the conversion to a sphere volume, so that the later comparison sees only what
    // the sweep itself changes.
    std::memcpy(&before, round->pst_BV, OBJ_Cul_BVSmallSize);
    COL_SweepBoxBVs(&s.world.st_EngineTables.st_ZDM);
    const OBJ_tdst_BV* bv = ball->pst_BV;
    // The box is relative to the object's present place. The radius 1 gives -1 to 1 on each axis,
    // and the movement is added on the side the ball came from: -1 - 1 = -2 in x and 1 + 2 = 3 in
    // y.
    EXPECT_EQ(bv->st_GMin.x, -2.0f) << "moved +x: the box reaches back towards -x";
    EXPECT_EQ(bv->st_GMax.x, 1.0f);
    EXPECT_EQ(bv->st_GMin.y, -1.0f);
    EXPECT_EQ(bv->st_GMax.y, 3.0f) << "moved -y: the box reaches towards +y";
    EXPECT_EQ(bv->st_GMin.z, -1.0f);
    EXPECT_EQ(bv->st_GMax.z, 1.0f);
    EXPECT_EQ(std::memcmp(&before, round->pst_BV, OBJ_Cul_BVSmallSize), 0) << "a sphere volume is not swept";
}

TEST(WorldPass, InactiveZoneKeepsTheObjectOutOfTheBroadPhase)
{
    Scene s;
    s.MeshObject(Mesh::Floor(10, 1));
    OBJ_tdst_GameObject* ball = s.Ball({0, 0, 0.5f}, 1.0f);
    // With no active zone the object gets neither the flag nor a sweep slot, and -1 stands for no
    // slot. The second half sets the mask on the same ball, so entering must follow the mask from
    // frame to frame.
    Scene::Zones(ball)->uw_ActiveMask = 0;
    s.Frame();
    EXPECT_FALSE(ball->ul_ControlFlags & OBJ_C_ControlFlag_HasCobs);
    EXPECT_EQ(ball->w_SweepSlot, -1);
    EXPECT_EQ(s.Count(), 0u);
    Scene::Zones(ball)->uw_ActiveMask = 1;
    s.Frame();
    EXPECT_TRUE(ball->ul_ControlFlags & OBJ_C_ControlFlag_HasCobs) << "an active zone enters it";
    EXPECT_NE(ball->w_SweepSlot, -1);
}

// A ball that has hardly moved since its stored place and has hardly any speed, already listed
// with the floor. The tests run the world pass once on this state and see whether the ball is put
// to rest.
struct Rest : public ::testing::Test
{
    Scene s;
    OBJ_tdst_GameObject* floor = nullptr;
    OBJ_tdst_GameObject* ball = nullptr;
    void SetUp() override
    {
        floor = s.MeshObject(Mesh::Floor(10, 1));
        ball = s.Ball({3, -3, 0.5f}, 1.0f, true, false);
        s.Link(ball, floor);
        // A failed ASSERT in SetUp keeps the test body from running, so the tests can rely on the
        // pair being listed.
        ASSERT_TRUE(Scene::Listed(ball, floor));
        Scene::Zones(ball)->pst_Matrix->T = {3, -3, 0.5f};
        // Near 3 a float changes in steps of about 0.00000024, so this offset is some four steps
        // and survives as a real difference that exact comparisons can see.
        Scene::Pos(ball) = {3.000001f, -3, 0.5f};  // moved by less than 0.00001
        const V slow = {0, 0, 1e-7f};
        DYN_SetSpeedVector(Scene::Dyn(ball), &slow);
    }
};

TEST_F(Rest, StillBodyIsSnappedToItsStoredPlaceAndStops)
{
    COL_ComputeWorldCollisions(&s.world);
    EXPECT_EQ(Scene::Pos(ball).x, 3.0f) << "exactly the previous translation";
    EXPECT_EQ(Len(Scene::Speed(ball)), 0.0f);
}

TEST_F(Rest, DynamicPartnerPreventsRest)
{
    // The one thing added to the fixture is this listed partner with the Dyna identity. The ball's
    // place and speed are the same as in the test above, so the partner alone must explain why it
    // is not snapped.
    OBJ_tdst_GameObject* other = s.Object(OBJ_C_IdentityFlag_ColMap | OBJ_C_IdentityFlag_Dyna, {3, -3, 0.5f});
    COL_Cob_Add(other, COL_C_Kind_Box, nullptr, nullptr);
    Scene::Box(other, {-1, -1, -1}, {1, 1, 1});
    s.Link(ball, other);
    ASSERT_TRUE(Scene::Listed(ball, other));
    COL_ComputeWorldCollisions(&s.world);
    // Compared exactly: a snap would give 3.0, which a tolerance could hide.
    EXPECT_EQ(Scene::Pos(ball).x, 3.000001f) << "not snapped";
    EXPECT_EQ(Scene::Speed(ball).z, 1e-7f);
}

TEST(WorldPass, ObjectStillPushedAfterSixIterationsIsPutBackKeepingItsHeight)
{
    Scene s;
    Mesh left, right;
    // The walls are 1.8 apart and the ball is 2 wide, so it cannot be free of both. At x = 0.05 it
    // is 0.05 deep in the left wall and 0.15 in the right one, and a push out of one drives it
    // into the other.
    left.Quad({-0.9f, -10, -10}, {-0.9f, 10, -10}, {-0.9f, 10, 10}, {-0.9f, -10, 10});   // faces +x
    right.Quad({0.9f, 10, -10}, {0.9f, -10, -10}, {0.9f, -10, 10}, {0.9f, 10, 10});      // faces -x
    OBJ_tdst_GameObject* a = s.MeshObject(left);
    OBJ_tdst_GameObject* b = s.MeshObject(right);
    OBJ_tdst_GameObject* ball = s.Ball({0.05f, 0, 4.9f}, 1.0f, false);
    // The stored place differs from the present one in x and in z, so the test can tell which
    // coordinates are put back: x returns to 0, while z stays at 4.9 instead of going back to 5.
    Scene::Zones(ball)->pst_Matrix->T = {0, 0, 5};
    s.Link(ball, a);
    s.Link(ball, b);
    COL_ComputeWorldCollisions(&s.world);
    // The counter stands at the limit, which shows that the loop ran out rather than settled.
    EXPECT_EQ(COL_gst_Context.ul_Iteration, 6u);
    EXPECT_NEAR(Scene::Pos(ball).x, 0.0f, 1e-6f) << "back to the stored place";
    EXPECT_FLOAT_EQ(Scene::Pos(ball).z, 4.9f) << "walls only: the height is kept";
    EXPECT_TRUE(Scene::Zones(ball)->uw_State & 0x0002);
    EXPECT_LE(COL_gst_Context.uc_NbRetests, COL_Cul_MaxRetests);
}

TEST(WorldPass, OneObjectPassKeepsTheReportsAlreadyThere)
{
    Scene s;
    OBJ_tdst_GameObject* floor = s.MeshObject(Mesh::Floor(10, 1));
    OBJ_tdst_GameObject* ball = s.Ball({3, -3, 0.8f}, 1.0f, true, false);
    s.Link(ball, floor);
    // Blank entries take the places 0 to 2. Unlike Pair, the one-object pass does not start the
    // table again, so its report must land at index 3.
    s.world.ul_NbReports = 3;
    for (uint32_t i = 0; i < 3; ++i) s.Report(i) = COL_tdst_Report{};
    COL_ComputeObjectCollisions(ball);
    ASSERT_EQ(s.Count(), 4u) << "appended after the three already there";
    EXPECT_EQ(s.Report(3).pst_A, ball);
    EXPECT_NEAR(Scene::Pos(ball).z, 1.0f, 1e-4f);
    EXPECT_EQ(Scene::Zones(ball)->pst_Matrix->T.z, Scene::Pos(ball).z) << "the matrices are stored";
    ball->ul_ControlFlags |= OBJ_C_ControlFlag_AIDisabled;
    // Half a radius deep in the floor, where a pass that did run would push the ball up.
    Scene::Pos(ball).z = 0.5f;
    COL_ComputeObjectCollisions(ball);
    EXPECT_EQ(Scene::Pos(ball).z, 0.5f) << "an object whose AI is disabled is left alone";
}

// ------------------------------------------------------------ probe pass

struct Probe : public ::testing::Test
{
    Scene s;
    OBJ_tdst_GameObject* ball = nullptr;
    OBJ_tdst_GameObject* Prober(V at, V direction, float length)
    {
        ball = s.Ball(at, 0.5f, true, false);
        DYN_tdst_Dynamics* d = Scene::Dyn(ball);
        d->ul_Flags |= DYN_C_Probe;
        d->st_ProbeDirection = direction;
        d->f_ProbeLength = length;
        // The volume covers the probe, so the broad phase lists what it meets.
        const float k = length + 1.0f;
        // For a length of 5 the box reaches 6 each way, more than the 5.5 that the probe and the
        // radius 0.5 need.
        Scene::Box(ball, {-k, -k, -k}, {k, k, k});
        return ball;
    }
    void Run()
    {
        // Only the world's report count is reset, so a test may call Run several times and count
        // each run alone.
        s.world.ul_NbReports = 0;
        COL_ComputeElementCollisions(&s.world);
    }
    static float Value(const COL_tdst_Report& r)
    {
        // The integer field holds the bits of a float, the fraction of the path at the contact.
        // Copying the bytes reads them as they are, where a cast would convert the number.
        float f;
        std::memcpy(&f, &r.ul_Value, 4);
        return f;
    }
};

TEST_F(Probe, EarliestFloorIsKeptAndReached)
{
    Prober({0, 0, 5}, {0, 0, -1}, 5.0f);
    // Contacts at fractions 0.2 (higher floor) and 0.4.
    const float path = 5.075f;
    // The centre at fraction f is at 5.075 - f * path, and the floor lies a radius below it. For
    // 0.2 that is 5.075 - 1.015 - 0.5 = 3.56, for 0.4 it is 2.545.
    const float high = 5.075f - 0.2f * path - 0.5f, low = 5.075f - 0.4f * path - 0.5f;
    OBJ_tdst_GameObject* lower = s.MeshObject(Mesh::Floor(5, 1, low));
    OBJ_tdst_GameObject* upper = s.MeshObject(Mesh::Floor(5, 1, high));
    // The lower floor is linked first, so the upper one has to win by its fraction and not by
    // coming first.
    s.Link(ball, lower);
    s.Link(ball, upper);
    Run();
    ASSERT_EQ(s.Count(), 1u);
    EXPECT_EQ(s.Report(0).pst_B, upper);
    EXPECT_NEAR(Value(s.Report(0)), 0.2f, 1e-4f);
    EXPECT_TRUE(s.Report(0).ul_Flags & 0x400040);
    EXPECT_NEAR(Scene::Pos(ball).z, high + 0.5f, 1e-4f);
}

TEST_F(Probe, ContactAtTheStartKeepsNothing)
{
    // The ball is 0.2 deep in the floor before the probe starts. Such a contact must neither be
    // reported nor move the ball.
    Prober({0, 0, 0.3f}, {0, 0, -1}, 2.0f);  // touching at the back matrix already
    s.Link(ball, s.MeshObject(Mesh::Floor(5, 1)));
    Run();
    EXPECT_EQ(s.Count(), 0u);
    EXPECT_EQ(Scene::Pos(ball).z, 0.3f);
}

TEST_F(Probe, MaterialsElevenAndTwelveNeverStopAProbe)
{
    // 13 is the counter-example: the same scene with another material does stop the probe, so the
    // zero counts for 11 and 12 come from the material.
    for (uint32_t id : {11u, 12u, 13u})
    {
        Scene& sc = s;
        Prober({0, 0, 5}, {0, 0, -1}, 5.0f);
        Mesh m = Mesh::Floor(5, 1, 2.0f);
        m.material = id;
        sc.Link(ball, sc.MeshObject(m));
        Run();
        EXPECT_EQ(sc.Count(), id == 13 ? 1u : 0u) << "material " << id;
        // The fixture's scene lives through the whole loop, so the old ball must be taken out and
        // its probe flag cleared, or its contacts could add to the next count.
        WOR_World_DeactivateObject(ball, &sc.world);  // the next ball probes alone
        Scene::Dyn(ball)->ul_Flags &= ~DYN_C_Probe;
    }
}

TEST_F(Probe, NearlyZeroNormalComponentsAreCleaned)
{
    Prober({0, 0, 5}, {0, 0, -1}, 5.0f);
    OBJ_tdst_GameObject* floor = s.MeshObject(Mesh::Floor(5, 1, 2.0f));
    auto* t = static_cast<COL_tdst_Triangles*>(floor->pst_Extended->pst_Collision->pst_CollisionSet->ppst_Cobs[0]->p_KindData);
    // Both triangles get the tilted normal, so whichever one the probe meets has it. The checks
    // below read the mesh's own array again, as the cleaning is written back into the stored
    // normals.
    t->pst_FaceNormals[0] = t->pst_FaceNormals[1] = {0.000001f, 0, 1};
    s.Link(ball, floor);
    Run();
    EXPECT_EQ(t->pst_FaceNormals[0].x, 0.0f);
    EXPECT_EQ(t->pst_FaceNormals[0].z, 1.0f);
}

TEST_F(Probe, UpwardProbeFindsCeilings)
{
    Prober({0, 0, 0}, {0, 0, 1}, 5.0f);
    Mesh m;
    // The corners run so that the quad faces down, towards the rising ball. It stops a radius
    // short of the ceiling, at 3 - 0.5 = 2.5.
    m.Quad({-5, -5, 3}, {-5, 5, 3}, {5, 5, 3}, {5, -5, 3});  // faces down
    s.Link(ball, s.MeshObject(m));
    Run();
    ASSERT_EQ(s.Count(), 1u);
    EXPECT_TRUE(s.Report(0).ul_Flags & 0x100000);
    EXPECT_NEAR(Scene::Pos(ball).z, 2.5f, 1e-4f);
}

}  // namespace
