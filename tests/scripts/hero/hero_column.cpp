// The bar grab and the column, on the column fixture of hero_column_world.h.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/Sound/SNDinterface.h"
#include "engine/WORld/WORobjects.h"
#include "engine/WORld/WORworld.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/support/HeroWorld.h"
#include "scripts/support/ViewCamera.h"
#include "hero_column_world.h"

using namespace hero;
using herotest::HeroWorld;
using herotest::Slot2;
using herotest::ViewCamera;

namespace columntest
{
// The angles 40 and 50 on both sides bracket the limit of 45 degrees, which itself is not tried.
// Sight and stick turn together, so the push always follows the sight and the angle to the column
// is what changes.
TEST(HeroBarGrab, FromTheGroundTheStickNeedsTheColumnWithinFortyFiveDegrees)
{
    // The hero turned away from the column by the angle; the stick pushes
    // along its sight.
    for (float degrees : {0.0f, 40.0f, -40.0f, 50.0f, -50.0f})
    {
        OnColumn r = MakeWorld({});
        const float a = degrees * 0.017453293f;
        const MATH_tdst_Vector sight{std::sin(a), -std::cos(a), 0};
        AI_EvalFunc_OBJSetSight_C(r.w->hero, &sight);
        // The stick along the sight through the camera (forward -y).
        r.w->pad.Stick(-std::sin(a), std::cos(a));
        // The hero was turned after the fixture's last frame, so the collision reports are renewed
        // before the frame that decides on the grab.
        r.w->Collide();
        r.w->Frame(kFrame);
        const bool grabs = std::fabs(degrees) < 45.0f;
        EXPECT_EQ(r.V().Get(i_State) == 9, grabs) << degrees;
        if (grabs)
        {
            Vars v = r.V();
            EXPECT_EQ(v.Object(mo_HeldObject), r.Column());
            EXPECT_EQ(v.Get(mai_TransStartAction[0]), 305);
            // The hold is queued as the function to follow action 305; it does not have the slot
            // yet, which is why Grab runs further frames until it does.
            EXPECT_EQ(v.Get(mafn_TransNext[0]), AI_ResolveKey('\'', kColumn));
            // The height is the length of the line event, 6 by default, not the 5.7 that stand
            // above the floor.
            EXPECT_FLOAT_EQ(v.Get(f_ColumnHeight), 6.0f);
        }
    }
}

// The cases at 78 and 82 degrees bracket the limit. The one at 60 lies beyond the 45 degrees that
// the stick allows, so it shows that the press has its own wider limit.
TEST(HeroBarGrab, WithTheStickCentredAFreshJumpPressGrabsTheColumnWithinEightyDegrees)
{
    // The hero turned away from the column by the angle, the stick centred:
    // nothing without a press; the jump button's fresh press grabs while the
    // column lies within 80 degrees of his sight, and beyond it he jumps.
    const struct
    {
        float degrees;
        bool press, grabs;
    } cases[] = {{0, false, false}, {60, false, false}, {0, true, true},
                 {60, true, true},  {78, true, true},   {82, true, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.degrees << " degrees" << (c.press ? ", pressed" : ""));
        OnColumn r = MakeWorld({});
        const float a = c.degrees * 0.017453293f;
        const MATH_tdst_Vector sight{std::sin(a), -std::cos(a), 0};
        AI_EvalFunc_OBJSetSight_C(r.w->hero, &sight);
        if (c.press) r.w->pad.Button(0, true);
        r.w->Collide();
        r.w->Frame(kFrame);
        Vars v = r.V();
        EXPECT_EQ(v.Get(i_State) == 9, c.grabs);
        if (c.grabs)
        {
            EXPECT_EQ(v.Get(i_SubState), 1093);
            EXPECT_EQ(v.Get(mai_TransStartAction[0]), 305);
            EXPECT_EQ(v.Object(mo_HeldObject), r.Column());
        }
        else if (c.press)
        {
            EXPECT_EQ(v.Get(i_State), 4) << "the press jumps";
        }
        else
        {
            EXPECT_EQ(Slot2(*r.w), kColumnGround) << "standing";
        }
    }
}

TEST(HeroBarGrab, TheGrabGivesTheColumnLinesValueToTheHerosSoundParameters)
{
    ColumnSetup s;
    s.soundValue = 9;
    OnColumn r = MakeWorld(s);
    const SND_tdst_SoundParam* p = SND_GetSoundParam(r.w->hero);
    ASSERT_NE(p, nullptr) << "the kit hero loads with its sound parameters";
    // A zero before the grab shows that the 9 read afterwards through the same pointer came from
    // the grab.
    EXPECT_EQ(p->ul_Last, 0u);
    r.w->pad.Stick(0, 1);
    r.w->Collide();
    r.w->Frame(kFrame);
    ASSERT_EQ(r.V().Get(i_SubState), 1093);
    EXPECT_EQ(p->ul_Last, 9u);
}

// The line starts at the foot here, so the floor lies depth along it, and that distance goes to
// the nearest multiple of 0.5. A depth of 0.3 gives 0.5, hence z 0.2; a depth of 1.1 gives 1.0,
// hence z -0.1. The y is the axis at -0.8 plus the size 0.05 and the half metre.
TEST(HeroBarGrab, TheGripIsSizePlusHalfFromTheAxisAtAHalfMetreStep)
{
    const struct
    {
        float depth, gripZ;
    } cases[] = {{0.3f, 0.2f}, {0.4f, 0.1f}, {0.6f, -0.1f}, {1.1f, -0.1f}};
    for (const auto& c : cases)
    {
        OnColumn r = Grab({c.depth});
        const MATH_tdst_Vector at = r.Pos();
        EXPECT_NEAR(at.y, -0.8f + 0.55f, 1e-4f) << c.depth;
        EXPECT_NEAR(at.x, 0.0f, 1e-4f) << c.depth;
        EXPECT_NEAR(at.z, c.gripZ, 0.01f) << c.depth << ": the grip rounded to 0.5 along the column";
    }
}

// At keeps the grip 0.5 along the line in every case and moves only the foot, so the limit is seen
// to count from the foot. At exactly 0.4 there is no attack. The flags 0x40 and 0x80 choose
// between actions 313 and 314.
TEST(HeroColumn, AnAttackNeedsTheGripMoreThanFourTenthsUp)
{
    const struct
    {
        float h;
        uint8_t flags;
        // An action of -1 marks the case where the hold must simply go on.
        int32_t action;
    } cases[] = {{0.4f, 0x40, -1}, {0.41f, 0x40, 313}, {0.41f, 0x80, 314}, {1.0f, 0x40, 313}};
    for (const auto& c : cases)
    {
        OnColumn r = Grab(At(c.h, c.flags));
        r.w->pad.Button(2, true);
        r.w->Frame(kFrame);
        if (c.action < 0)
        {
            EXPECT_EQ(Slot2(*r.w), kColumn) << c.h;
            EXPECT_EQ(r.V().Get(i_SubState), 1093) << c.h;
            continue;
        }
        EXPECT_EQ(Slot2(*r.w), kColumnAttack) << c.h;
        EXPECT_EQ(r.Action(), c.action) << c.h;
        EXPECT_EQ(r.V().Get(i_SubState), 1094);
        EXPECT_EQ(r.V().Get(b_SwordDrawn), 1);
        EXPECT_EQ(r.V().Get(b_HoldAttackQueued), 1);
    }
}

// The field depth is handed to At as the grip's height above the foot. Against the column height
// of 6, grips at 2.5 and 3.0 leave 3.5 and 3.0 to climb; the first still takes the fast action
// 289, the second the slow 287. A stick of exactly 0.9 is still slow.
TEST(HeroColumn, TheStickUpClimbsSlowlyUpToNineTenthsOrNearTheTop)
{
    const struct
    {
        float depth, stick;
        int32_t action;
    } cases[] = {{0.5f, 0.9f, 287}, {0.5f, 1.0f, 289}, {3.0f, 1.0f, 287}, {2.5f, 1.0f, 289}};
    for (const auto& c : cases)
    {
        OnColumn r = Grab(At(c.depth));
        r.w->pad.Stick(0, c.stick);
        r.w->Frame(kFrame);
        EXPECT_EQ(r.Action(), c.action) << c.depth << " " << c.stick;
    }
}

TEST(HeroColumn, TwoBelowTheTopTheStickUpClimbsOntoIt)
{
    for (float depth : {4.0f, 3.5f})
    {
        ColumnSetup s = At(depth);
        // The cap ends the column 2 m above the floor and puts a ledge beside its top, so the
        // climb has somewhere to go.
        s.cap = true;
        OnColumn r = Grab(s);
        r.w->pad.Stick(0, 1);
        r.w->Frame(kFrame);
        // The height of 6 less a grip at 4.0 leaves 2, which is near enough to climb onto the top;
        // a grip at 3.5 leaves 2.5, which is not.
        if (depth == 4.0f)
        {
            EXPECT_EQ(r.V().Get(i_SubState), 1095);
            // Action 294 may still be only the target or may already be playing after this one
            // frame; both count.
            EXPECT_EQ(AI_EvalFunc_ACTGetTargetAction_C(r.w->hero) == 294 || r.Action() == 294, true) << r.Action();
        }
        else
        {
            EXPECT_EQ(r.V().Get(i_SubState), 1093);
            EXPECT_EQ(r.Action(), 287) << "2.5 below the top: the slow climb";
        }
    }
}

TEST(HeroColumn, AClimbingStepAtSpeedThreeIsTheFastOne)
{
    for (float speed : {2.9f, 3.0f, 3.1f})
    {
        OnColumn r = Grab(At(0.5f, 0x40 | 0x10));
        const MATH_tdst_Vector v{0, 0, speed};
        AI_EvalFunc_DYNSetSpeed_C(r.w->hero, &v);
        r.w->Frame(kFrame);
        EXPECT_EQ(r.Action(), speed < 3.0f ? 302 : 301) << speed;
    }
}

// The foot is at z -0.3, so z 0.4 is 0.7 up the column, which snaps to 0.5 and gives z 0.2. From z
// -0.1 the distance 0.2 snaps to 0, the foot itself.
TEST(HeroColumn, AnItemOfFlagEightSnapsTheHeroToHalfMetreSteps)
{
    const struct
    {
        float z, snapped;
    } cases[] = {{0.4f, 0.2f}, {0.6f, 0.7f}, {1.0f, 1.2f}, {-0.1f, -0.3f}};
    for (const auto& c : cases)
    {
        OnColumn r = Grab(At(0.5f, 0x40 | 0x08));
        // The x of 0.1 is off the grip's own place, so a snap that also pulled the hero sideways
        // would show.
        const MATH_tdst_Vector at{0.1f, -0.25f, c.z};
        AI_EvalFunc_OBJSetPos_C(r.w->hero, &at);
        r.w->Frame(kFrame);
        const MATH_tdst_Vector p = r.Pos();
        EXPECT_NEAR(p.z, c.snapped, 1e-4f) << c.z << ": steps from the column's foot, 0.3 below the floor";
        EXPECT_NEAR(p.x, 0.1f, 1e-4f) << c.z << ": only along the axis";
    }
}

// With neither side flag the grab's action 305 stays on after the frame; flag 0x80 is the
// contrast, where the idle 285 replaces it.
TEST(HeroColumn, AnIdleWithoutASideFlagOnlyReports)
{
    OnColumn r = Grab(At(0.5f, 0));
    r.w->Frame(kFrame);
    EXPECT_EQ(r.Action(), 305) << "neither 284 nor 285";
    OnColumn side = Grab(At(0.5f, 0x80));
    side.w->Frame(kFrame);
    EXPECT_EQ(side.Action(), 285);
}

// The side flag of the grip decides both results: 0x40 gives action 218 and kick side 0, 0x80
// gives 217 and side 1. The interact object must be cleared as well.
TEST(HeroColumn, JumpingOffLetsGoWithTheKickSideOfTheGrip)
{
    for (uint8_t flags : {uint8_t(0x40), uint8_t(0x80)})
    {
        OnColumn r = Grab(At(1.0f, flags));
        r.w->pad.Button(0, true);
        r.w->Frame(kFrame);
        Vars v = r.V();
        EXPECT_EQ(Slot2(*r.w), kColumnAir);
        EXPECT_EQ(v.Get(i_State), 4);
        EXPECT_EQ(r.Action(), flags == 0x40 ? 218 : 217);
        EXPECT_EQ(v.Get(b_WallKickSide), flags == 0x40 ? 0 : 1);
        EXPECT_EQ(v.Get(gao_InteractObject), 0u);
    }
}

TEST(HeroColumn, TheDropButtonLetsGoAndTheColumnIsNotRetakenInTheFall)
{
    OnColumn r = Grab(At(1.0f));
    r.w->pad.Button(1, true);
    r.w->Frame(kFrame);
    // The button is released before the fall goes on, so that only the first press has a part in
    // the result.
    r.w->pad.Button(1, false);
    EXPECT_EQ(Slot2(*r.w), kColumnAir);
    EXPECT_EQ(r.V().Get(i_State), 4);
    r.w->Frame(0.5f);
    // Starting from -1 shows that the 0 below is an answer written by the call and not a leftover.
    int32_t out = -1;
    Kaelor_fn_CheckPoleGrab(r.w->hero, &out, -2);
    EXPECT_EQ(out, 0) << "the column just left";
}

// The third argument acts as a time window: with 0 a direction counts only in the frame it is
// first pushed, while with 0.5 it still counts a frame later. Direction 2 answers to the stick
// pulled back, 5 to it as well, and 1 does not.
TEST(HeroColumn, TheStickHeldInADirectionCountsOnlyOnItsFirstFrame)
{
    OnColumn r = Grab(At(1.0f));
    r.w->pad.Stick(0, -1);
    r.w->Frame(kFrame);
    int32_t now = 0, any = 0, held = 0, other = 0;
    Kaelor_fnb_InputDirHeld(r.w->hero, &now, 0.0f, 2);
    Kaelor_fnb_InputDirHeld(r.w->hero, &any, 0.0f, 5);
    Kaelor_fnb_InputDirHeld(r.w->hero, &other, 0.0f, 1);
    EXPECT_EQ(now, 1);
    EXPECT_EQ(any, 1);
    EXPECT_EQ(other, 0);
    r.w->Frame(kFrame);
    Kaelor_fnb_InputDirHeld(r.w->hero, &now, 0.0f, 2);
    Kaelor_fnb_InputDirHeld(r.w->hero, &held, 0.5f, 2);
    EXPECT_EQ(now, 0);
    EXPECT_EQ(held, 1);
}
TEST(HeroColumn, RandomInputKeepsTheHeroOnTheColumnOrGone)
{
    // The fixed seed repeats the same input on each run with the same library, so a failing frame
    // number can be found again.
    std::mt19937 random(53);
    std::uniform_real_distribution<float> axis(-1.0f, 1.0f), chance(0.0f, 1.0f);
    OnColumn r = Grab(At(2.0f, 0x40 | 0x10 | 0x08));
    for (int frame = 0; frame < 600; ++frame)
    {
        r.w->pad.Stick(axis(random), axis(random));
        for (int32_t button : {0, 1, 2}) r.w->pad.Button(button, chance(random) < 0.03f);
        r.w->Animate();
        r.w->Frame(kFrame);
        const MATH_tdst_Vector at = r.Pos();
        // This stands before the slot check, so the frame in which the hero lets go is tested too.
        ASSERT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z)) << frame;
        const uint32_t slot = Slot2(*r.w);
        // Letting go is a valid end; the bounds below hold only while the hold or its attack has
        // the slot.
        if (slot != kColumn && slot != kColumnAttack) break;
        ASSERT_LE(std::hypot(at.x, at.y + 0.8f), 2.0f) << frame;
        // The grip at 2.0 puts the foot at z -1.8, and 6 above that is 4.2; the bounds of -2.5 and
        // 4.5 leave some room at both ends.
        ASSERT_GE(at.z, -2.5f) << frame;
        ASSERT_LE(at.z, 4.5f) << frame;
    }
}
}  // namespace columntest
