// A seeded run of 10^4 frames of the free camera and of the target camera
// over random zone ranges (the far end often at or below the near end),
// default placements, sticks, hero states, walling, hero jumps and a wall:
// the camera's matrix stays finite and orthonormal.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFview.h"
#include "engine/OBJects/OBJgameobject.h"
#include "scripts/camera/CAMprocs.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/support/CameraHost.h"

using namespace camtest;
using cam::CameraVars;
using cam::ZoneVars;

namespace
{
typedef MATH_tdst_Vector V;
constexpr uint32_t kCutToZoneKey = 0xb60025bdu, kTargetCamKey = 0x55000048u;

float Dot3(const V& a, const V& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Redraws the zone in place and leaves its type alone, so the zone stays the kind it was built as.
// Both ends start from -8 and are drawn independently: draws of 0.9 and 0.1 give a near end of 1
// and a far end of -6.6, a reversed range the camera must survive.
void RandomFreeZone(std::mt19937& rng, ZoneVars& z)
{
    std::uniform_real_distribution<float> u(0, 1);
    z.mf_TrajMin = -8 + 10 * u(rng);
    z.mf_TrajMax = -8 + 14 * u(rng);
    z.mf_UseDefaultPlacement = float(rng() % 2);
    z.mf_SwingToDefault = float(rng() % 2);
    z.mf_UseDefaultTrajOnly = float(rng() % 2);
    // Spans -10 to 4, so the default can fall outside the drawn range and has to be clamped.
    z.mf_DefaultTrajPos = -10 + 14 * u(rng);
    z.mf_DefaultAngle = 360 * u(rng);
    z.mb_KeepFollowDelta = int32_t(rng() % 2);
    z.mb_TightFollow = int32_t(rng() % 4 == 0);
    z.mf_Focale = 0.2f + 1.8f * u(rng);
}

// The ASSERT macros leave only this function, not the test that called it, so each caller must
// check HasFatalFailure() afterwards to stop its loop.
void ExpectSoundMatrix(OBJ_tdst_GameObject* cam, int frame)
{
    const MATH_tdst_Matrix& m = cam->pst_Matrices[0];
    const V axes[3] = {m.I, m.J, m.K};
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_NEAR(Dot3(axes[i], axes[i]), 1.0f, 1e-3f) << "frame " << frame << " axis " << i;
        // Starting j at i + 1 takes each pair of axes once: 0-1, 0-2, 1-2.
        for (int j = i + 1; j < 3; ++j) ASSERT_NEAR(Dot3(axes[i], axes[j]), 0.0f, 1e-3f) << "frame " << frame;
    }
    // One test covers three components, since an infinity or a NaN in any of them leaves the sum
    // non-finite.
    ASSERT_TRUE(std::isfinite(m.T.x + m.T.y + m.T.z)) << "frame " << frame;
}

/// One random frame's input and hero.
void Shake(std::mt19937& rng, CameraHost& host)
{
    std::uniform_real_distribution<float> unit(-1, 1);
    const int32_t states[] = {1, 4, 5, 7, 9};
    const int32_t actions[] = {1, 21, 97, 149, 292, 370};
    // Jumps come about once in 40 frames, some 250 in a run, while the sticks below are redrawn
    // every frame.
    if (rng() % 40 == 0)
    {
        // Braces evaluate their elements left to right, so the draws reach x, y and z in a fixed
        // order and a seed repeats the same run.
        const V jump{unit(rng) * 12, unit(rng) * 12, unit(rng) * 4};
        AI_EvalFunc_OBJSetPos_C(host.world.hero, &jump);
    }
    if (rng() % 25 == 0)
    {
        host.world.Vars().Set(hero::mi_BhvState, states[rng() % std::size(states)]);
        host.world.Vars().Set(hero::mb_WallingInside, int32_t(rng() % 2));
        host.world.Vars().Set(hero::mi_BhvSubState, rng() % 4 == 0 ? 1042 : 0);
        host.world.Vars().Set(hero::mi_Action, actions[rng() % std::size(actions)]);
    }
    host.SetCameraStick({unit(rng), unit(rng), 0});
    host.SetMoveStick({unit(rng), unit(rng), 0});
}

// Puts the function of this key on the camera's track 2. The track change takes no object
// argument, hence the detour through OnCamera.
void Bind(CameraHost& host, uint32_t key)
{
    host.OnCamera([key] { AI_EvalFunc_AITrackChange_C(2, AI_ValueToFunction(AI_ResolveKey('\'', key))); });
}
}  // namespace

TEST(FreeCameraProperty, MatrixStaysFiniteAndOrthonormal)
{
    CameraHost host;
    host.camera.F(offsetof(CameraVars, mf_TurnSpeed), 3.0f)
        .F(offsetof(CameraVars, mf_IdleDelay), 0.5f)
        .I(offsetof(CameraVars, mb_IdleTracking), 1);
    host.AddZone(0x3d00f401u, Words().I(offsetof(ZoneVars, mi_ZoneType), 4));
    host.AddWall({3, 0, 0}, {0.3f, 4, 4}, 0);
    host.Load();
    OBJ_tdst_GameObject* cam = host.cameraObject;
    Camera_fnv_SetCurrentZone(cam, host.zones[0]);
    std::mt19937 rng(59);
    for (int frame = 0; frame < 10000; ++frame)
    {
        // True at frame 0 as well, so the range is drawn and a function bound before the loop's
        // first frame; 10000 frames go through 100 zones.
        if (frame % 100 == 0)
        {
            RandomFreeZone(rng, host.Z(0));
            // A new cut (instant placement) now and then, else the free
            // camera goes on (or the transition it handed over to ends).
            Bind(host, rng() % 3 == 0 ? kCutToZoneKey : kFreeCamKey);
        }
        Shake(rng, host);
        host.Frame();
        ExpectSoundMatrix(cam, frame);
        if (HasFatalFailure()) return;
    }
    // Shake leaves whichever state it drew last, so the hero is put back to state 1.
    host.world.Vars().Set(hero::mi_BhvState, 1);
}

TEST(TargetCameraProperty, MatrixStaysFiniteAndOrthonormal)
{
    CameraHost host;
    // The zones form a chain: the third, made current below, has the second as its focus object,
    // and the second looks at the first. The loop reaches them by index, so the order of these
    // calls matters.
    host.AddZone(0x3d00f411u, Words(), {0, 10, 2});
    host.AddZone(0x3d00f412u, Words().F(offsetof(ZoneVars, mf_Focale), 1.5f).O(offsetof(ZoneVars, mo_LookAtObject), 0x3d00f411u),
                 {0, -6, 2}, true);
    host.AddZone(0x3d00f413u, Words().I(offsetof(ZoneVars, mi_ZoneType), 2).O(offsetof(ZoneVars, mo_FocusObject), 0x3d00f412u));
    host.camera.F(offsetof(CameraVars, mf_HeadFocal), 0.4f)
        .F(offsetof(CameraVars, mf_SavedFocal), 1.0f)
        .F(offsetof(CameraVars, mf_TransitionProgress), 1.0f);
    host.controlTrack = false;
    host.Load();
    OBJ_tdst_GameObject* cam = host.cameraObject;
    Camera_fnv_SetCurrentZone(cam, host.zones[2]);
    // Bound once for the whole run; later variety comes from the zone flags, the moved look-at
    // object and Shake.
    Bind(host, kTargetCamKey);
    std::mt19937 rng(60);
    std::uniform_real_distribution<float> u(0, 1);
    for (int frame = 0; frame < 10000; ++frame)
    {
        if (frame % 100 == 0)
        {
            host.Z(1).mb_TightFollow = int32_t(rng() % 2);
            host.Z(1).mb_LookAtHero = int32_t(rng() % 2);
            const V at{u(rng) * 10 - 5, u(rng) * 10 - 5, u(rng) * 4};
            AI_EvalFunc_OBJSetPos_C(host.zones[0], &at);  // the look-at object, sometimes on the camera
        }
        Shake(rng, host);
        host.Frame();
        ExpectSoundMatrix(cam, frame);
        const float f = AI_EvalFunc_VIEWGetFocale_C(0);
        // A NaN fails every one of these comparisons, so it is caught too.
        ASSERT_TRUE(f == 0.0f || (f >= 0.1f && f <= 1.5f)) << "frame " << frame << " focale " << f;
        if (HasFatalFailure()) return;
    }
    host.world.Vars().Set(hero::mi_BhvState, 1);
}
