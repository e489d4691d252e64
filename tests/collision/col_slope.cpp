// A sphere sliding down a 20 degree slope of many triangles (gravity, a
// slope record that slides without friction or bounce) stays on the surface
// at 30 and at 60 frames a second: with the slope taken as a slope, and with
// it partly taken as floor (the response's normal bent towards up).

#include "PhysicsScene.h"

namespace
{
using namespace phys;

struct SlideCase
{
    const char* name;
    float frameTime;
    float floorCosine;  ///< the slope record's: above cos 20° the slope is not floor
};

class Slide : public ::testing::TestWithParam<SlideCase>
{
};

TEST_P(Slide, ASphereSlidingDownASlopeStaysOnItsSurface)
{
    const SlideCase& k = GetParam();
    Scene s;
    TIM_gf_FrameTime = k.frameTime;
    // The slope rises towards +y: a floor of 40 x 40 cells tilted about x.
    const float a = 20.0f * float(M_PI) / 180.0f;
    const V n = {0, -std::sin(a), std::cos(a)};
    Mesh mesh = Mesh::Floor(40.0f, 40);
    for (V& p : mesh.points)
    {
        const float y = p.y;
        p.y = y * std::cos(a);
        p.z = y * std::sin(a);
    }
    OBJ_tdst_GameObject* slope = s.MeshObject(mesh, {0, 0, 0}, true);
    const float r = 0.3f;
    const V start = {0.0f, 30.0f * std::cos(a) + r * n.y, 30.0f * std::sin(a) + r * n.z};
    OBJ_tdst_GameObject* ball = s.Ball(start, r);
    DYN_tdst_Dynamics* d = Scene::Dyn(ball);
    DYN_SetFlags(d, d->ul_Flags | DYN_C_HasSlope, d->ul_Flags);
    d->pst_Slope->f_Slide = 1.0f;
    d->pst_Slope->f_Bounce = 0.0f;
    d->pst_Slope->f_FloorCosine = k.floorCosine;
    s.Link(ball, slope);
    const int frames = int(4.0f / k.frameTime);
    float highest = 0.0f;
    for (int f = 0; f < frames; ++f)
    {
        s.Frame();
        const V p = Scene::Pos(ball);
        const float above = p.x * n.x + p.y * n.y + p.z * n.z - r;
        highest = std::max(highest, above);
        ASSERT_LE(above, 0.01f * r) << "frame " << f << ": off the surface by " << above / r * 100.0f << " % of the radius";
        ASSERT_GE(above, -0.01f * r) << "frame " << f << ": into the surface";
    }
    // Down the slope at most as far as without friction (g sin 20° t² / 2).
    const V p = Scene::Pos(ball);
    const float slid = (start.y - p.y) / std::cos(a), free = 0.5f * 10.0f * std::sin(a) * 16.0f;
    EXPECT_LE(slid, free * 1.02f);
    // Taken partly as floor, part of each frame's fall is stopped.
    EXPECT_GE(slid, k.floorCosine > 0.96f ? free * 0.95f : 1.0f) << "it slid";
}

INSTANTIATE_TEST_SUITE_P(Rates, Slide,
                         ::testing::Values(SlideCase{"Slope30", 1.0f / 30.0f, 0.99f},
                                           SlideCase{"Slope60", 1.0f / 60.0f, 0.99f},
                                           SlideCase{"PartlyFloor30", 1.0f / 30.0f, 0.95f},
                                           SlideCase{"PartlyFloor60", 1.0f / 60.0f, 0.95f}),
                         [](const ::testing::TestParamInfo<SlideCase>& i) { return std::string(i.param.name); });
}  // namespace
