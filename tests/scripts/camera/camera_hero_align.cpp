// The hero turned to the camera's sight: standing (state 3) it also goes
// back to its movement, still, with the movement's transition.

#include <gtest/gtest.h>

#include "scripts/camera/CAMcommon.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/support/CameraHost.h"

using namespace camtest;

TEST(HeroAlign, AStandingHeroTurnsToTheSightAndGoesBackToItsMovement)
{
    for (int32_t state : {3, 10, 5})
    {
        SCOPED_TRACE(state);
        CameraHost host;
        host.controlTrack = false;
        host.Load();
        hero::Vars v = host.world.Vars();
        v.Set(hero::mi_BhvState, state);
        v.Set(hero::i_MoveAction, 2);
        const MATH_tdst_Vector sight{0, 3, 1};
        int32_t out = -1;
        Kaelor_fnv_AlignToCameraSight(host.world.hero, &out, &sight);
        EXPECT_EQ(out, state == 3 ? 1 : 0);
        EXPECT_EQ(v.Get(hero::i_MoveAction), state == 3 ? 0 : 2) << "the movement restarts still";
        const MATH_tdst_Vector s = cam::SightOf(host.world.hero);
        if (state == 5) continue;
        EXPECT_NEAR(s.y, 1.0f, 1e-5f);
        EXPECT_NEAR(s.z, 0.0f, 1e-5f);
    }
}
