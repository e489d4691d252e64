// Random scenes stepped for 10,000 frames in all: degenerate and duplicate
// triangles, zero-size zones, bodies inside each other and inside walls.
// Every matrix stays finite and the table limits hold.

#include "PhysicsScene.h"

#include <cmath>
#include <random>

namespace
{
using namespace phys;

// Reads the matrix as 16 floats in a row starting at I.x, so it depends on that layout. One NaN or
// infinity anywhere makes it fail.
bool Finite(const MATH_tdst_Matrix& m)
{
    const float* f = &m.I.x;
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(f[i])) return false;
    return true;
}

TEST(PhysicsRandom, NoNaNAndLimitsHoldOverTenThousandFrames)
{
    // The fixed seed repeats the same scenes on each run, so the scene and frame numbers in a
    // failure message can be reached again.
    std::mt19937 rng(2828);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    // The braces evaluate their three draws from left to right, which keeps the order of the
    // random numbers fixed.
    auto vec = [&](float k) { return V{k * u(rng), k * u(rng), k * u(rng)}; };
    constexpr int kScenes = 20, kFrames = 500;
    for (int scene = 0; scene < kScenes; ++scene)
    {
        Scene s;
        Mesh m = Mesh::Floor(8.0f, 4);
        // Each kind comes three times, and the last adds two triangles at once, so 15 triangles
        // join the floor's.
        for (int i = 0; i < 12; ++i)
        {
            const V a = vec(6.0f);
            switch (i % 4)
            {
            case 0: m.Tri(a, a, a); break;                                   // a point
            // Points and lines have zero area: their cross product is zero and gives no normal to
            // scale to unit length, a usual source of NaN.
            case 1: m.Tri(a, {a.x + 1, a.y, a.z}, {a.x + 2, a.y, a.z}); break;  // a line
            case 2: m.Tri(a, {a.x + 2, a.y, a.z + 3}, {a.x, a.y + 2, a.z + 3}); break;
            default:
                m.Tri(a, {a.x, a.y + 2, a.z + 3}, {a.x + 2, a.y, a.z + 3});  // the same one facing away
                m.Tri(a, {a.x, a.y + 2, a.z + 3}, {a.x + 2, a.y, a.z + 3});  // and its duplicate
                break;
            }
        }
        // Even scenes walk the mesh through its tree, odd ones triangle by triangle, ten scenes
        // each.
        OBJ_tdst_GameObject* ground = s.MeshObject(m, {0, 0, 0}, scene % 2 == 0);
        OBJ_tdst_GameObject* box = s.VolumeObject(COL_C_Kind_Box, {-1, -1, 0, 1, 1, 2}, vec(4.0f));
        std::vector<OBJ_tdst_GameObject*> balls;
        for (int i = 0; i < 8; ++i)
        {
            // The other radii run from 0.2 to 1.2.
            const float radius = (i == 0) ? 0.0f : 0.2f + std::fabs(u(rng));  // one zero-size zone
            V at = vec(3.0f);
            if (i == 1 && !balls.empty()) at = Scene::Pos(balls[0]);          // inside another body
            // The last ball gets no dynamics, which is why the speed check below asks for them
            // first.
            OBJ_tdst_GameObject* b = s.Ball(at, radius, i != 7);
            if (i != 7)
            {
                DYN_tdst_Dynamics* d = Scene::Dyn(b);
                // Balls 0, 3 and 6 can be pushed, so the zero-size one is among them. Ball 5
                // probes downward instead.
                if (i % 3 == 0) d->ul_Flags |= DYN_C_Pushable;
                if (i == 5)
                {
                    d->ul_Flags |= DYN_C_Probe;
                    d->st_ProbeDirection = {0, 0, -1};
                    d->f_ProbeLength = 2.0f;
                }
                const V v = vec(20.0f);
                DYN_SetSpeedVector(d, &v);
            }
            s.Link(b, ground);
            s.Link(b, box);
            balls.push_back(b);
        }
        for (int frame = 0; frame < kFrames; ++frame)
        {
            s.Frame();
            // Checked after every frame, so a failure names the first frame that broke a limit or
            // a matrix and not a later effect.
            ASSERT_LE(s.Count(), COL_Cul_MaxReports);
            ASSERT_LE(COL_gst_Context.uc_NbRetests, COL_Cul_MaxRetests);
            for (OBJ_tdst_GameObject* b : balls)
            {
                ASSERT_TRUE(Finite(b->pst_Matrices[0])) << "scene " << scene << " frame " << frame;
                if (Scene::Dyn(b))
                {
                    const V v = Scene::Speed(b);
                    ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
                }
            }
            for (uint32_t i = 0; i < s.Count(); ++i)
            {
                const COL_tdst_Report& r = s.Report(i);
                ASSERT_TRUE(std::isfinite(r.st_Push.x) && std::isfinite(r.st_Push.y) && std::isfinite(r.st_Push.z))
                    << "scene " << scene << " frame " << frame << " report " << i;
            }
            // Now and then a body is thrown back into the scene.
            if (frame % 97 == 0)
            {
                // Frames 0, 97, up to 485 throw balls 0 to 5 in turn; 6 and 7 are never thrown.
                OBJ_tdst_GameObject* b = balls[size_t(frame / 97) % balls.size()];
                Scene::Pos(b) = vec(3.0f);
                // Lifts the body to a height between 1 and 7. Only the present position is
                // written, while the speed and the zone's stored matrix stay as they were, so the
                // jump looks like one very long movement.
                Scene::Pos(b).z += 4.0f;
            }
        }
    }
}

}  // namespace
