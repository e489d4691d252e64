// Seeded random play through the combat camera, its shots, the look, the
// manual orbit and the debug fly: random sticks, hero states, sub-states,
// actions, enemies moving in and out of range, look presses and mode
// requests for 10^4 frames. The camera's matrix stays finite throughout.

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <random>

#include "ai/functions/AIFobjposition.h"
#include "platform/crt/CRTrand.h"
#include "scripts/camera/CAMcombat.h"
#include "scripts/camera/CAMcommon.h"
#include "scripts/camera/CAMprocs.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/support/CameraHost.h"

using namespace camtest;
using cam::CameraVars;
using cam::ZoneVars;

namespace
{
typedef MATH_tdst_Vector V;
constexpr uint32_t kZoneKey = 0x3d00f601u, kFocusKey = 0x3d00f602u, kFightManagerKey = 0x08002717u;

bool Finite(const V& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Each pass changes the inputs, runs exactly one frame and then checks the result. ASSERT stops at
// the first bad frame, and with the same standard library its number leads back to the same
// inputs, because both random sources start from fixed seeds.
TEST(CombatCameraProperty, RandomPlayKeepsTheCameraFinite)
{
    CameraHost host;
    host.camera.F(offsetof(CameraVars, mf_TurnSpeed), 1.0f)
        .F(offsetof(CameraVars, mf_SightBlend), 0.2f)
        .F(offsetof(CameraVars, mf_FlySpeedScale), 1.0f)
        .F(offsetof(CameraVars, mf_FlyMoveSpeed), 0.1f)
        .O(offsetof(CameraVars, mo_CurrentZone), kZoneKey);
    host.AddZone(kZoneKey, Words()
                               .I(offsetof(ZoneVars, mi_ZoneType), 4)
                               .F(offsetof(ZoneVars, mf_TrajMin), -4.0f)
                               .F(offsetof(ZoneVars, mf_TrajMax), 2.2f)
                               .I(offsetof(ZoneVars, mb_CombatOn), 1)
                               .I(offsetof(ZoneVars, mb_CombatUsable), 1)
                               .F(offsetof(ZoneVars, mf_Combat_TrajMin), -4.0f)
                               .F(offsetof(ZoneVars, mf_Combat_TrajMax), 2.2f)
                               .F(offsetof(ZoneVars, mf_LookPitchMin), -40.0f)
                               .F(offsetof(ZoneVars, mf_LookPitchMax), 40.0f)
                               .V(offsetof(ZoneVars, mv_CombatTargetOffset), {0, 0, 2})
                               .O(offsetof(ZoneVars, mo_FocusObject), kFocusKey));
    host.AddZone(kFocusKey, Words(), {0, 10, 0}, true);
    for (uint32_t i = 0; i < 3; ++i) host.AddEnemy(0x3d00f610u + i, {2.0f + float(i), 1.0f, 0});
    // The wall sits at y = -4, inside the -8 to 8 square where enemies are placed later, so they
    // can land on either side of it.
    host.AddWall({0, -4, 2}, {6, 0.5f, 3}, 0);
    host.AddObject(kFightManagerKey, 64, Words());
    host.Load();
    hero::Vars h = host.world.Vars();
    h.Set(hero::mb_InputEnabled, 1);
    // The test sets this once; moving enemy 0 below is what takes the near enemy in and out of
    // range.
    h.Set(hero::mo_NearEnemy, CameraHost::Ref(host.enemies[0]));
    Camera_fnv_SetSpecialViewSetting(host.cameraObject, 3);
    std::mt19937 rng(59);
    std::uniform_real_distribution<float> stick(-1.0f, 1.0f), place(-8.0f, 8.0f);
    const int32_t subs[] = {1101, 1143, 1144, 1145, 1601, 1602, 1042, 2204, 2202, 1092, 0};
    const int32_t actions[] = {1, 606, 612, 591, 565, 567, 140};
    const int32_t states[] = {0, 1, 3, 5, 7, 20};
    // rng drives the choices made here; the CRT generator is a separate one and needs its own seed
    // for a run to repeat.
    CRT_srand(59);
    for (int frame = 0; frame < 10000; ++frame)
    {
        // Inputs hold for seven frames, so behaviours get time to run between changes. The periods
        // 7, 41, 97 and 251 are primes, so the events keep meeting in new combinations; all four
        // fall together on frame 0.
        if (frame % 7 == 0)
        {
            // A nonzero remainder centres the axis: each camera axis rests two times in three,
            // each move axis one in two. The braces fix the draws to left-to-right order, which
            // keeps the sequence repeatable.
            host.SetCameraStick({rng() % 3 ? 0.0f : stick(rng), rng() % 3 ? 0.0f : stick(rng), 0});
            host.SetMoveStick({rng() % 2 ? 0.0f : stick(rng), rng() % 2 ? 0.0f : stick(rng), 0});
            h.Set(hero::mb_SwordDrawn, rng() % 8 ? 1 : 0);
            h.Set(hero::mi_BhvSubState, subs[rng() % std::size(subs)]);
            h.Set(hero::mi_Action, actions[rng() % std::size(actions)]);
            h.Set(hero::mi_BhvState, rng() % 10 ? 3 : states[rng() % std::size(states)]);
        }
        if (frame % 97 == 0)
        {
            const V at{place(rng), place(rng), 0};
            AI_EvalFunc_OBJSetPos_C(host.enemies[rng() % host.enemies.size()], &at);
        }
        // The second draw happens only on the 40 multiples of 251, and about a third of those send
        // a mode from 0 to 3.
        if (frame % 251 == 0 && rng() % 3 == 0) Camera_fnv_RequestMode(host.cameraObject, int32_t(rng() % 4));
        if (frame % 41 == 0 && rng() % 2)
            host.Frame({7});
        else
            host.Frame();
        const V at = cam::PosOf(host.cameraObject), sight = cam::SightOf(host.cameraObject);
        ASSERT_TRUE(Finite(at)) << "frame " << frame;
        ASSERT_TRUE(Finite(sight)) << "frame " << frame;
        // A sight collapsed to zero would pass the finite check, so its length is tested too.
        ASSERT_NEAR(MATH_f_NormVector(&sight), 1.0f, 1e-3f) << "frame " << frame;
        ASSERT_TRUE(std::isfinite(host.C().mf_TrajPos)) << "frame " << frame;
    }
}
}  // namespace
