// A walker as the game's figures are built: a dynamic mover whose box volume
// is its figure (narrower than the sphere zone that keeps it off walls),
// driven every frame at a running speed over a floor into a wall at several
// angles, and jumping in place while it leans on the wall. Every frame the
// sphere stays out of the wall, no step is longer than a running step and
// none goes back against the push; the jump leaves the floor on its first
// frame.

#include "PhysicsScene.h"

namespace
{
using namespace phys;

constexpr float kRadius = 0.5f, kRun = 5.0f, kFrame = 1.0f / 60.0f;
constexpr float kWallFace = 3.0f;  // the wall stands on y from 3 to 3.5

struct Walk : public ::testing::Test
{
    Scene s;
    OBJ_tdst_GameObject* walker = nullptr;

    void SetUp() override
    {
        const std::vector<float> floorBox = {-10, -10, -0.1f, 10, 10, 0};
        OBJ_tdst_GameObject* floor = s.VolumeObject(COL_C_Kind_Box, floorBox);
        Scene::Box(floor, {-10, -10, -0.1f}, {10, 10, 0});
        const std::vector<float> wallBox = {-10, kWallFace, 0, 10, kWallFace + 0.5f, 3};
        OBJ_tdst_GameObject* wall = s.VolumeObject(COL_C_Kind_Box, wallBox);
        Scene::Box(wall, {-10, kWallFace, 0}, {10, kWallFace + 0.5f, 3});
        walker = s.Ball({0, 0, 0}, kRadius);
        // The sphere rides at the hips; the volume is the figure's box; the
        // wall nudge is allowed, as in a zone set read from a file.
        COL_tdst_ZoneSet* z = Scene::Zones(walker);
        z->ul_Nudge = 1;
        static_cast<COL_tdst_Sphere*>(z->pst_Index[0].pst_Zone->p_Shape)->st_Center = {0, 0, kRadius};
        Scene::Box(walker, {-0.25f, -0.18f, 0}, {0.25f, 0.18f, 1.8f});
        s.Enter(walker);
        // Settled on the floor.
        for (int i = 0; i < 10; ++i) s.Frame();
        ASSERT_NEAR(Scene::Pos(walker).z, 0.0f, 0.01f);
    }

    /// One frame pushed along dir at speed (the vertical speed kept, as an
    /// animation's root motion hands it over).
    void Push(const V& dir, float speed)
    {
        V v = Scene::Speed(walker);
        v.x = dir.x * speed, v.y = dir.y * speed;
        DYN_SetSpeedVector(Scene::Dyn(walker), &v);
        s.Frame();
    }
};

// Head on and at 30 and 60 degrees from the wall's normal: the walker stops
// at the wall or slides along it, never into it, never jerked back.
TEST_F(Walk, IntoAWallAtAnyAngleItStopsOrSlidesFrameByFrame)
{
    const float angles[] = {0.0f, 30.0f, 60.0f};
    for (float degrees : angles)
    {
        SCOPED_TRACE(testing::Message() << degrees << " degrees off the wall's normal");
        Scene::Pos(walker) = {0, 0, 0};
        Scene::Zones(walker)->pst_Matrix->T = {0, 0, 0};
        const float a = degrees * float(M_PI) / 180.0f;
        const V dir = {std::sin(a), std::cos(a), 0};
        V last = Scene::Pos(walker);
        int reached = -1;
        float reachedX = 0.0f;
        for (int frame = 0; frame < 90; ++frame)
        {
            Push(dir, kRun);
            const V now = Scene::Pos(walker);
            const V step = {now.x - last.x, now.y - last.y, now.z - last.z};
            const float centreToFace = kWallFace - now.y;
            ASSERT_GE(centreToFace, kRadius - 0.01f) << "frame " << frame << ": the sphere stays out of the wall";
            ASSERT_LE(Len(step), kRun * kFrame + 0.006f) << "frame " << frame << ": no step longer than a run";
            ASSERT_GE(step.x * dir.x + step.y * dir.y, -0.003f) << "frame " << frame << ": never back against the push";
            ASSERT_NEAR(now.z, 0.0f, 0.01f) << "frame " << frame << ": on the floor";
            if (reached < 0 && centreToFace < kRadius + 0.02f) reached = frame, reachedX = now.x;
            last = now;
        }
        ASSERT_GE(reached, 0) << "it walked up to the wall";
        // Along the wall it keeps the part of its push that runs beside it.
        const float slid = Scene::Pos(walker).x - reachedX;
        EXPECT_NEAR(slid, kRun * dir.x * kFrame * float(89 - reached), 0.1f + 0.1f * slid);
    }
}

// Leaning on the wall with no speed of its own, then a jump straight up: it
// rises from the first frame instead of being held where it stood.
TEST_F(Walk, AJumpBesideTheWallLeavesTheFloorOnItsFirstFrame)
{
    const V north = {0, 1, 0};
    for (int frame = 0; frame < 60; ++frame) Push(north, kRun);
    for (int frame = 0; frame < 10; ++frame) Push(north, 0.0f);
    ASSERT_LT(kWallFace - Scene::Pos(walker).y, kRadius + 0.02f) << "leaning on the wall";
    ASSERT_TRUE(Scene::Dyn(walker)->ul_Flags & DYN_C_OnGround);
    const float before = Scene::Pos(walker).z;
    const V up = {0, 0, 4.0f};
    DYN_SetSpeedVector(Scene::Dyn(walker), &up);
    s.Frame();
    EXPECT_GT(Scene::Pos(walker).z, before + 0.05f) << "the take-off is kept";
    float top = Scene::Pos(walker).z, last = top;
    for (int frame = 0; frame < 60 && Scene::Pos(walker).z > 0.001f; ++frame)
    {
        s.Frame();
        const float z = Scene::Pos(walker).z;
        EXPECT_LE(std::fabs(z - last), 0.12f) << "frame " << frame << ": it follows its arc";
        top = std::max(top, z);
        last = z;
    }
    EXPECT_GT(top, 0.6f) << "v²/2g = 0.8";
}
}  // namespace
