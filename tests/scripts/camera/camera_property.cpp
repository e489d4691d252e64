// A seeded run of 10^4 camera frames over random zone settings (far end at
// or below the near end, non-positive curve offsets, steep exponents, NaN),
// hero jumps, sticks and buttons: the control track runs each frame, then
// the placement a follow behaviour does (ideal position, transition, sight,
// focale). The camera's matrix stays finite and orthonormal.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "ai/functions/AIFobjposition.h"
#include "engine/OBJects/OBJgameobject.h"
#include "scripts/camera/CAMprocs.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/support/CameraHost.h"

using namespace camtest;
using cam::ZoneVars;

namespace
{
typedef MATH_tdst_Vector V;

float Dot(const V& a, const V& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

/// A zone setting: ordinary, degenerate or NaN.
float Setting(std::mt19937& rng, float lo, float hi)
{
    const int kind = int(rng() % 10);
    if (kind == 0) return std::numeric_limits<float>::quiet_NaN();
    if (kind == 1) return 0.0f;
    return std::uniform_real_distribution<float>(lo, hi)(rng);
}

void RandomZone(std::mt19937& rng, ZoneVars& z)
{
    z.mf_TrajMin = Setting(rng, -8, 4);
    z.mf_TrajMax = Setting(rng, -8, 8);  // often at or below the minimum
    z.mf_TrajOffset = Setting(rng, -2, 1);
    z.mf_TrajExponent = Setting(rng, 0, 50);
    z.mf_AimLiftNear = Setting(rng, -2, 4);
    z.mf_AimLiftFar = Setting(rng, -2, 4);
    z.mf_TransitionAccel = std::uniform_real_distribution<float>(0, 20)(rng);
    z.mf_Focale = std::uniform_real_distribution<float>(0.2f, 2.0f)(rng);
    z.mf_FocaleSpeed = std::uniform_real_distribution<float>(0, 5)(rng);
}
}  // namespace

TEST(CameraProperty, MatrixStaysFiniteAndOrthonormal)
{
    CameraHost host;
    host.AddZone(0x3d00f001u, Words().I(offsetof(ZoneVars, mi_ZoneType), 4));
    host.camera.O(offsetof(cam::CameraVars, mo_CurrentZone), 0x3d00f001u);
    host.Load();
    OBJ_tdst_GameObject* cam = host.cameraObject;
    host.C().mi_CurrentMode = 1;
    host.C().mv_DesiredPosition = {0, -8, 2};
    std::mt19937 rng(57);
    std::uniform_real_distribution<float> unit(-1, 1);
    const int32_t actions[] = {0, 4, 6, 7, 10};
    for (int frame = 0; frame < 10000; ++frame)
    {
        if (frame % 50 == 0) RandomZone(rng, host.Z(0));
        if (rng() % 20 == 0)
        {
            const V jump{unit(rng) * 20, unit(rng) * 20, unit(rng) * 5};
            AI_EvalFunc_OBJSetPos_C(host.world.hero, &jump);
        }
        host.SetMoveStick({unit(rng), unit(rng), 0});
        host.C().mf_TrajPos = unit(rng) * 10;
        if (rng() % 8 == 0)
            host.Frame({actions[rng() % std::size(actions)]});
        else
            host.Frame();
        // What a follow behaviour does with the frame.
        V ideal{};
        Camera_fnv_ComputeIdealPosition(cam, &ideal);
        ASSERT_TRUE(std::isfinite(ideal.x + ideal.y + ideal.z)) << "frame " << frame;
        host.C().mv_TransitionEnd = ideal;
        if (rng() % 30 == 0) Camera_fnv_StartTransition(cam, 0.0f);
        int32_t arrived = 0;
        Camera_fnv_UpdateTransition(cam, &arrived);
        Camera_fnv_UpdateSight(cam);
        Camera_fnv_UpdateFocale(cam);
        int32_t placed = 0;
        Camera_fnb_TryPlacementDirection(cam, &placed, int32_t(rng() % 8), 0, int32_t(rng() % 2));

        const MATH_tdst_Matrix& m = cam->pst_Matrices[0];
        const V axes[3] = {m.I, m.J, m.K};
        for (int i = 0; i < 3; ++i)
        {
            ASSERT_NEAR(Dot(axes[i], axes[i]), 1.0f, 1e-4f) << "frame " << frame << " axis " << i;
            for (int j = i + 1; j < 3; ++j) ASSERT_NEAR(Dot(axes[i], axes[j]), 0.0f, 1e-4f) << "frame " << frame;
        }
        ASSERT_TRUE(std::isfinite(m.T.x + m.T.y + m.T.z)) << "frame " << frame;
    }
}
