// The physics of whole frames: a ball with gravity dropped on floors lands,
// rests and reports its floor; a fast ball is caught by the swept test.

#include "PhysicsScene.h"

namespace
{
using namespace phys;

struct DropCase
{
    const char* name;
    int cells;       // floor of 2 cells^2 triangles
    bool octree;
    float startZ;
    // Downward speed as a positive number; the test negates it for the speed vector.
    float startSpeed;
};

class Drop : public ::testing::TestWithParam<DropCase>
{
};

TEST_P(Drop, BallLandsRestsAndReportsItsFloorEveryFrame)
{
    const DropCase& k = GetParam();
    Scene s;
    OBJ_tdst_GameObject* floor = s.MeshObject(Mesh::Floor(50.0f, k.cells), {0, 0, 0}, k.octree);
    OBJ_tdst_GameObject* ball = s.Ball({0.3f, -0.2f, k.startZ}, 1.0f);
    if (k.octree)
    {
        auto* t = static_cast<COL_tdst_Triangles*>(floor->pst_Extended->pst_Collision->pst_CollisionSet->ppst_Cobs[0]->p_KindData);
        // Checked first, because without an octree the big mesh cases would pass without testing
        // that walk. 50 cells a side give 2 * 50 * 50 = 5000 triangles.
        ASSERT_NE(t->pst_Octree, nullptr) << "the big mesh is walked through its octree";
        ASSERT_GE(t->ul_FaceCount, 5000u);
    }
    const V down = {0, 0, -k.startSpeed};
    DYN_SetSpeedVector(Scene::Dyn(ball), &down);
    s.Link(ball, floor);
    bool landed = false;
    bool sweptSeen = false;
    for (int frame = 0; frame < 600; ++frame)
    {
        s.Frame();
        const float z = Scene::Pos(ball).z;
        ASSERT_GE(z, 0.0f) << "frame " << frame << ": the centre never ends below the floor";
        // Of the bits 0x30 a swept contact has 0x10 alone. Seeing it once in any frame is enough,
        // since a ball at rest later reports ordinary overlaps.
        for (COL_tdst_Report* r : s.ReportsOf(ball, 0x40))
            if ((r->ul_Flags & 0x30) == 0x10) sweptSeen = true;
        // Stays set once the centre has come within 0.001 of its resting height 1. From then on
        // every frame after the first four must keep the ball up, with a floor report and the
        // ground flag, so a bounce or a sinking frame fails.
        if (!landed && z < 1.0f + 1e-3f) landed = true;
        if (landed && frame > 3)
        {
            ASSERT_GE(z, 1.0f - 1e-3f) << "frame " << frame;
            EXPECT_FALSE(s.ReportsOf(ball, 0x40).empty()) << "frame " << frame << ": a floor report";
            EXPECT_TRUE(Scene::Dyn(ball)->ul_Flags & DYN_C_OnGround) << "frame " << frame;
        }
    }
    EXPECT_TRUE(landed);
    EXPECT_NEAR(Scene::Pos(ball).z, 1.0f, 1e-3f);
    EXPECT_NEAR(Scene::Pos(ball).x, 0.3f, 1e-4f) << "a flat floor does not move the ball sideways";
    const V v = Scene::Speed(ball);
    // Exact zero is asked for, so gravity may not leave even a small remainder in the stored
    // speed.
    EXPECT_EQ(Len(v), 0.0f) << "zero speed at rest";
    // Separates the cases starting at 300 from those dropped with no speed, which need no swept
    // contact to land.
    if (k.startSpeed > 100.0f)
    {
        EXPECT_TRUE(sweptSeen) << "the fast ball is caught by the swept test";
    }
}

INSTANTIATE_TEST_SUITE_P(Floors, Drop,
                         ::testing::Values(DropCase{"TwoTriangles", 1, false, 5.0f, 0.0f},
                                           DropCase{"Mesh5000WithOctree", 50, true, 5.0f, 0.0f},
                                           DropCase{"FastOntoSingleSidedFloor", 1, false, 3.0f, 300.0f},
                                           DropCase{"FastOntoBigMesh", 50, true, 3.0f, 300.0f}),
                         [](const ::testing::TestParamInfo<DropCase>& i) { return std::string(i.param.name); });

}  // namespace
