// The sideways leap on a held column and the ladder align it leads to, on
// the column fixture: the leap's two probe spheres reach over the column in
// the hero's hands, which its game material keeps out of them (a filter bit
// the hold sets on the hero); the align then keeps the hero on the column's
// half-metre steps until the leap ends and goes back to the climb.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "anim/ANIplayer.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "hero_column_world.h"

namespace ladderalign
{
using namespace columntest;
using V = MATH_tdst_Vector;
constexpr uint32_t kLeapTrack = 0x330005a0u;

V Pos(OBJ_tdst_GameObject* o)
{
    V p{0, 0, 0};
    AI_EvalFunc_OBJGetPos_C(o, &p);
    return p;
}

/// The hero holding the column about 1.1 m up, the stick then pushed to the
/// right for a frame.
OnColumn Leap(uint32_t columnFilter, std::vector<Box> beside = {})
{
    ColumnSetup s = At(1.1f);
    s.materialFlags = columnFilter;
    // The leaps end after their half second; then the climb's side action.
    s.moreActions = {{308, 30, 0, 0, false}, {309, 30, 0, 0, false}, {311, 30}};
    s.moreBoxes = std::move(beside);
    s.moreFunctions = {kLeapTrack};
    OnColumn r = Grab(s);
    r.w->pad.Stick(1, 0);
    r.w->Frame(kFrame);
    return r;
}

TEST(HeroLadderAlign, TheSidewaysLeapProbesPassOverTheHeldColumnButNotOverAWallBesideIt)
{
    // A wall 0.9 m to the side of the leap (the stick to the right).
    const Box wall{{-0.9f, 0, 0}, {-0.05f, -2, 0, 0.05f, 2, 3}};
    const struct
    {
        const char* what;
        uint32_t filter;
        std::vector<Box> beside;
        bool leaps;
    } cases[] = {
        {"a column filtered by the hold", 0x4, {}, true},
        {"a column of a plain material", 0, {}, false},
        {"a wall where the hero would leap", 0x4, {wall}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        OnColumn r = Leap(c.filter, c.beside);
        EXPECT_EQ(r.Action() == 309, c.leaps) << r.Action();
        EXPECT_EQ(Slot2(*r.w) == kLeapTrack, c.leaps);
    }
}

TEST(HeroLadderAlign, TheLeapKeepsTheHeroOnTheColumnsHalfMetreStepsThenClimbsOn)
{
    OnColumn r = Leap(0x4);
    ASSERT_EQ(Slot2(*r.w), kLeapTrack);
    ASSERT_EQ(r.Action(), 309);
    // The hero's height on the column (from its foot), off the half-metre
    // step below at first, drawn toward it by ten times the frame time each
    // frame while the leap plays.
    const V o = Pos(r.Column());
    const auto offStep = [&] {
        const float z = r.Pos().z - o.z;
        return z - 0.5f * std::round(z / 0.5f);
    };
    const float first = offStep();
    ASSERT_GT(first, 0.05f);
    float last = first;
    for (int i = 0; i < 20; ++i)
    {
        r.w->Animate();
        r.w->Frame(kFrame);
        ASSERT_EQ(Slot2(*r.w), kLeapTrack) << i;
        const float now = offStep();
        EXPECT_NEAR(now, last * (1.0f - 10.0f * kFrame), 1e-4f) << i;
        last = now;
    }
    // The leap's end: the hero placed 0.55 from the axis against its sight,
    // on the nearest step, and back to the climb.
    for (int i = 0; i < 60 && Slot2(*r.w) == kLeapTrack; ++i)
    {
        r.w->Animate();
        r.w->Frame(kFrame);
    }
    EXPECT_EQ(Slot2(*r.w), kColumn);
    // The side action 285 led in by 311.
    EXPECT_EQ(r.Action(), 311);
    ASSERT_NE(ANI_GetAnim(r.w->hero), nullptr);
    EXPECT_EQ(ANI_GetAnim(r.w->hero)->uw_PendingAction, 285);
    V sight{0, 0, 0};
    AI_EvalFunc_OBJGetSight_C(r.w->hero, &sight);
    const V p = r.Pos();
    EXPECT_NEAR(p.x, o.x - 0.55f * sight.x, 1e-4f);
    EXPECT_NEAR(p.y, o.y - 0.55f * sight.y, 1e-4f);
    EXPECT_NEAR(p.z, o.z + 1.0f, 1e-4f);
}
}  // namespace ladderalign
