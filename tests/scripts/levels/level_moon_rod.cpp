// The moon-rod puzzle in its kit hall (scripts/support/MoonRodHall.h). With
// a speaker mark without actions the demonstration waits for its action to
// end until the hero's control comes back, which ends it at once (the kit
// hero starts without control).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/AIfactory.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFtime.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFsfx.h"
#include "ai/functions/AIFsound.h"
#include "contentkit/EnemyWriter.h"
#include "engine/Sound/SNDvoice.h"
#include "scripts/encounters/objects/MechanismProcs.h"
#include "scripts/encounters/objects/RotatingLeverVars.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/levels/LVLmoonRod.h"
#include "scripts/support/LevelWorld.h"
#include "scripts/support/MoonRodHall.h"
#include "scripts/support/ObjectsWorld.h"
#include "scripts/encounters/rewind/VCRManagerVars.h"
#include "sound/SoundRoadFixture.h"

namespace level_moon_rod_test
{
using namespace moonrodtest;

/// The sound on a loopback output with an empty start bank, so that voice
/// banks register and lines queue as in the game.
class MoonRodPuzzle : public sounddata::SoundRoad
{
protected:
    // gtest skips the test body when SetUp fails fatally, so a missing loopback extension shows up
    // here and not as missing lines in each test. The folder is made first because the directory
    // must exist before a bank can be written into it.
    void SetUp() override
    {
        std::filesystem::create_directories(m_Dir / "Sound");
        WriteStartBank(contentkit::SoundBank{});
        ASSERT_TRUE(StartSound()) << "the loopback extension is missing";
        ASSERT_TRUE(SND_IsSoundOn());
    }
};

// The three axes are compared separately and strictly, so this is a box and not a distance: with
// the default eps a point off by 0.0009 on every axis still passes, and one off by 0.002 on a
// single axis fails. A NaN coordinate makes its comparison false and so fails too.
bool Near(const V& a, const V& b, float eps = 1e-3f)
{
    return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps && std::fabs(a.z - b.z) < eps;
}

TEST_F(MoonRodPuzzle, TakingControlBackEndsTheDemonstrationWithRods1And2InHoldersB)
{
    Hall h;
    // These two checks come before Start, while the puzzle still waits. The same lock flag is
    // checked again below to be clear, so the pair shows that the demonstration's end unlocks the
    // levers.
    EXPECT_EQ(h.Vars().i_State, mr::kWaiting);
    EXPECT_NE(h.LeverFlags(h.liftLever) & lever::kLocked, 0) << "the start locks both levers";
    h.Start();
    const MoonRodVars& v = h.Vars();
    EXPECT_TRUE(Near(enemy::PosOf(h.Rod(1)), {22.2173f, 31.2017f, -56.1425f}));
    EXPECT_TRUE(Near(enemy::PosOf(h.Rod(2)), {22.1981f, 31.1841f, -51.1426f}));
    // The demonstration must leave no trace on the platform: it stands at its starting place and
    // all holders A are its children again.
    EXPECT_TRUE(Near(h.PlatformAt(), kPlatformAt));
    for (size_t r = 0; r < 4; ++r)
    {
        EXPECT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(h.Rod(r)), h.HolderB(r)) << "rod " << r;
        EXPECT_EQ(v.ai_Place[r], mr::kInB) << "rod " << r;
        EXPECT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(h.HolderA(r)), h.w.Mark(h.platform)) << "holder A " << r;
    }
    EXPECT_EQ(v.i_Level, 0);
    for (size_t l : {h.liftLever, h.turnLever}) EXPECT_EQ(h.LeverFlags(l) & lever::kLocked, 0) << "unlocked";
    // A limit flag marks a blocked side. At level 0 there is nothing below, so only kAtLower may
    // be set; the mask leaves out the other lever flags, such as the lock.
    EXPECT_EQ(h.LeverFlags(h.liftLever) & (lever::kAtUpper | lever::kAtLower), lever::kAtLower)
        << "the lift lever lifts only";
    h.w.Run(1.5f);
    EXPECT_EQ(h.Lines(4), 1) << "the skip's line, after its delay";
    // These are the tags of the six zones with all rods in holders B. They are the base values:
    // pressing rod 0 into A changes the first one from 12 to 13, as the press test below checks.
    const std::array<int32_t, 6> tags{12, 14, 0, 11, 7, 2};
    for (size_t k = 0; k < 6; ++k) EXPECT_EQ(AI_EvalFunc_COLGetZoneTag_C(h.w.Mark(h.zones[k]), 2), tags[k]) << k;
}

TEST_F(MoonRodPuzzle, LiftingFromLevel3GoesTo5InOneDoubleSpeedMoveAndLoweringComesBackTo3)
{
    Hall h;
    h.Start();
    // No rod is in a holder A here, so no zone tag limits the lift lever and each turn raises the
    // platform by one level, from 0 to 3.
    for (int i = 0; i < 3; ++i) h.TurnLever(h.liftLever, 1);
    ASSERT_EQ(h.Vars().i_Level, 3);
    EXPECT_NEAR(h.PlatformAt().z, kPlatformAt.z + 3 * kLevelHeight, 1e-3f);

    struct Move
    {
        int32_t direction, level;
        float dz;
    };
    // The second case starts where the first one ended, so the order matters: up from 3 to 5, then
    // down from 5 to 3. The height is read anew for each case, which makes dz a difference and not
    // an absolute place.
    for (Move m : {Move{1, 5, 10.0f}, Move{-1, 3, -10.0f}})
    {
        const float before = h.PlatformAt().z;
        OBJ_tdst_GameObject* l = h.Lever(h.liftLever);
        int32_t out = 0;
        IO_RotatingLever_fnb_Grab(l, &out);
        int moving = 0;
        bool sawFour = false;
        // b_LeverMoving may still be false in the first frames after the grab, so the loop runs at
        // least 5 frames before it lets that flag end it. The cap of 600 keeps a lever that never
        // stops from hanging the test.
        for (int i = 0; i < 600 && (i < 5 || h.Vars().b_LeverMoving); ++i)
        {
            float step = 0.0f;
            IO_RotatingLever_fnf_GetTurnStep(l, &step, h.w.Hero(), 0.0f, 1);
            float applied = 0.0f;
            // The lever gives the size of the step and the case gives its sign, so the same loop
            // serves lifting and lowering.
            IO_RotatingLever_fnf_Turn(l, &applied, std::fabs(step) * float(m.direction), 1);
            h.w.Frame();
            // The flag adds 1 for each frame in which the lever moves; times the frame length this
            // gives the duration checked below.
            moving += h.Vars().b_LeverMoving;
            // The level is looked at in every frame, because a short stop at 4 on the way would
            // not show in the final level.
            sawFour = sawFour || h.Vars().i_Level == 4;
        }
        IO_RotatingLever_fnb_Release(l, &out);
        h.Settle();
        EXPECT_EQ(h.Vars().i_Level, m.level);
        EXPECT_FALSE(sawFour) << "level 4 is never entered";
        EXPECT_NEAR(h.PlatformAt().z - before, m.dz, 1e-3f);
        // 10 units at 2 x 2.5 / (pi / 2) units a second: 3.14 s of frames.
        EXPECT_NEAR(float(moving) * herotest::kFrame, 3.14f, 0.05f) << "direction " << m.direction;
    }
}

// One row of the limits table. A row uses either the tag or the lever turns: with a tag the rod is
// pressed into A and the platform stays at level 0, without one only the lift lever is turned.
struct LimitCase
{
    const char* name;
    std::optional<uint8_t> tag;  ///< rod 0 pulled into holder A over a mark of this tag
    int lifts, lowers;           ///< lifts, then lowerings, before the look
    int32_t liftFlags, turnFlags;  ///< the levers' limit flags (blocked sides)
};

// Each tag bit frees one side of one lever: bit 0 the lower and bit 1 the upper side of the lift
// lever, bit 2 the upper and bit 3 the lower side of the turn lever. Tag 1, for example, frees
// only lowering, so the lift lever has kAtUpper set and the turn lever has both flags set.
TEST_F(MoonRodPuzzle, TheZoneTagsUnderTheRodsInHoldersASetTheLeversLimits)
{
    constexpr int32_t U = lever::kAtUpper, L = lever::kAtLower;
    const LimitCase cases[] = {
        {"no rod in A, back at level 0", std::nullopt, 1, 1, L, 0},
        {"no rod in A, level 1", std::nullopt, 1, 0, 0, 0},
        {"bits 0 and 1", uint8_t(3), 0, 0, 0, U | L},
        {"bit 0 alone", uint8_t(1), 0, 0, U, U | L},
        {"bit 1 alone", uint8_t(2), 0, 0, L, U | L},
        {"bits 2 and 3", uint8_t(12), 0, 0, U | L, 0},
        {"bit 2 alone", uint8_t(4), 0, 0, U | L, L},
        {"bit 3 alone", uint8_t(8), 0, 0, U | L, U},
        {"no bit", uint8_t(0), 0, 0, U | L, U | L},
    };
    for (const LimitCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        HallOptions o;
        o.tagUnderRod0 = c.tag;
        // A new hall for each row, since the tag under rod 0 is a build option and the level and
        // the rods' places would otherwise carry over.
        Hall h(o);
        h.Start();
        if (c.tag)
        {
            h.Press(0);
            ASSERT_EQ(h.Vars().ai_Place[0], mr::kInA);
            ASSERT_EQ(h.Vars().i_RodsInA, 1);
            // With a single rod in A the mask is just that rod's tag, so the limits checked below
            // come from this one tag.
            EXPECT_EQ(h.Vars().ul_ZoneMask, int32_t(*c.tag));
        }
        for (int i = 0; i < c.lifts; ++i) h.TurnLever(h.liftLever, 1);
        for (int i = 0; i < c.lowers; ++i) h.TurnLever(h.liftLever, -1);
        // Every turn moves one level here, so one lift and one lowering give 0 again, with the
        // lower side blocked as at the start.
        EXPECT_EQ(h.Vars().i_Level, c.lifts - c.lowers);
        EXPECT_EQ(h.LeverFlags(h.liftLever) & (U | L), c.liftFlags);
        EXPECT_EQ(h.LeverFlags(h.turnLever) & (U | L), c.turnFlags);
    }
}

// The mask stays at -1, which has every bit set and so forbids nothing. That differs from a zone
// with tag 0, which gives the mask 0 and blocks both sides of both levers.
TEST_F(MoonRodPuzzle, ARodWithoutAZoneUnderItSaysSoAndAddsNothingToTheMask)
{
    Hall h;
    h.Start();
    enemytest::LogCapture log;
    h.Press(0);
    ASSERT_EQ(h.Vars().ai_Place[0], mr::kInA);
    EXPECT_EQ(log.Count("Invalid collision zone where NEW_MOON_ROD is.  Make sure that the ZDE is correctly loaded"),
              1u)
        << log.Text();
    EXPECT_EQ(h.Vars().ul_ZoneMask, -1);
}

TEST_F(MoonRodPuzzle, APressPullsTheRodIntoHoldersAAndBackWithTheHoldersWhereTheyWere)
{
    Hall h;
    h.Start();
    // The holders slide during a press and must return exactly, so their places are noted before
    // it and compared after it. An error left here would add up with each press.
    const V a = enemy::PosOf(h.HolderA(0)), b = enemy::PosOf(h.HolderB(0));
    h.Press(0);
    EXPECT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(h.Rod(0)), h.HolderA(0));
    EXPECT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(h.HolderA(0)), h.w.Mark(h.platform));
    EXPECT_TRUE(Near(enemy::PosOf(h.HolderA(0)), a)) << "holder A slid out and back";
    EXPECT_TRUE(Near(enemy::PosOf(h.HolderB(0)), b)) << "holder B slid out and back";
    // The zone's tag tells which holder the rod is in: 12 while it is in B and 13 in A, which is
    // 12 with bit 0 added.
    EXPECT_EQ(AI_EvalFunc_COLGetZoneTag_C(h.w.Mark(h.zones[0]), 2), 13) << "rod 0 into A";
    // The same button works both ways: the second press finds the rod in A and takes it back to B,
    // and the count of rods in A falls from 1 to 0.
    h.Press(0);
    EXPECT_EQ(h.Vars().ai_Place[0], mr::kInB);
    EXPECT_EQ(h.Vars().i_RodsInA, 0);
    EXPECT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(h.Rod(0)), h.HolderB(0));
    EXPECT_EQ(AI_EvalFunc_COLGetZoneTag_C(h.w.Mark(h.zones[0]), 2), 12) << "rod 0 into B";
}

TEST_F(MoonRodPuzzle, APressWithTheHoldersApartMovesNothingAndLine25OnlyForARodInAWithAnEmptyQueue)
{
    struct Case
    {
        const char* name;
        bool rodInA, queueBusy;
        int line25;
    };
    for (Case c : {Case{"rod in A, queue empty", true, false, 1}, Case{"rod in A, a line queued", true, true, 0},
                   Case{"rod in B", false, false, 0}})
    {
        SCOPED_TRACE(c.name);
        Hall h;
        h.Start();
        // This press must come before the lift. Once the holders are apart a press moves nothing,
        // so the rod could no longer be brought into A.
        if (c.rodInA) h.Press(0);
        h.TurnLever(h.liftLever, 1);
        ASSERT_EQ(h.Vars().i_Level, 1) << "holder A 5 units above holder B";
        // The engine's frame steps the voice queue; the kit frame does not.
        for (int i = 0; i < 120; ++i)
        {
            CVoiceManager::GetInstance()->Update();
            h.w.Frame();
        }
        // The lines of the start and of the first press must be gone, or the case with an empty
        // queue would be no different from the one with a queued line.
        ASSERT_TRUE(AI_EvalFunc_SNDIsVoiceQueueEmpty_C());
        // The father is noted and not named, because the rod's right place depends on the case:
        // holder A in the first two, holder B in the last.
        OBJ_tdst_GameObject* father = AI_EvalFunc_OBJGetFatherOrNull_C(h.Rod(0));
        const int before = h.Lines(25);
        h.From(h.Button(0), 2, 206);
        // The chatter's line, handled first (newest first), fills the queue.
        if (c.queueBusy) h.From(h.w.Mark(h.chatter), 2, 0);
        h.w.Run(2.0f);
        EXPECT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(h.Rod(0)), father) << "the rod did not move";
        EXPECT_EQ(h.Lines(25) - before, c.line25);
    }
}

TEST_F(MoonRodPuzzle, WhileALeverIsHeldOtherMessagesAreLostButTheChatterIsAnswered)
{
    Hall h;
    h.Start();
    OBJ_tdst_GameObject* l = h.Lever(h.liftLever);
    int32_t out = 0;
    IO_RotatingLever_fnb_Grab(l, &out);
    float applied = 0.0f;
    // Two turned frames let the puzzle take notice of the hold. The messages below must arrive
    // after that, which the assertion on b_LeverHeld makes sure of.
    for (int i = 0; i < 2; ++i)
    {
        IO_RotatingLever_fnf_Turn(l, &applied, 0.0125f, 1);
        h.w.Frame();
    }
    ASSERT_TRUE(h.Vars().b_LeverHeld);
    // A press, a query and the chatter arrive in the same frame, so all three meet the same held
    // lever and only their kind decides what becomes of them.
    h.From(h.Button(1), 2, 206);
    h.From(h.w.c.e.actors.at(h.querier), 2, 250);
    h.From(h.w.Mark(h.chatter), 2, 0);
    IO_RotatingLever_fnf_Turn(l, &applied, 0.0125f, 1);
    h.w.Frame();
    EXPECT_EQ(h.Lines(29), 1) << "the chatter is answered while held";
    // The turning goes on long after the messages came, so that a message merely put off would
    // have time to show before the release.
    for (int i = 0; i < 300; ++i)
    {
        IO_RotatingLever_fnf_Turn(l, &applied, 0.0125f, 1);
        h.w.Frame();
    }
    IO_RotatingLever_fnb_Release(l, &out);
    h.Settle();
    h.w.Run(1.0f);
    // The empty queue shows that the press and the query were taken out and dropped. Without this
    // check they could still be waiting there, and the next two checks would pass as well.
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(h.P()), 0) << "the lost messages are gone";
    EXPECT_EQ(h.Vars().ai_Place[1], mr::kInB) << "the press was lost";
    EXPECT_FALSE(h.Vars().b_QueryPending) << "the query was lost";
    EXPECT_EQ(h.Received(h.w.c.e.actors.at(h.querier), 207), 0);
}

TEST_F(MoonRodPuzzle, AQueryWhileBusyIsAnsweredAfterTheNextRodMoveToThatRodsButton)
{
    Hall h;
    h.Start();
    OBJ_tdst_GameObject* asker = h.w.c.e.actors.at(h.querier);
    h.From(asker, 2, 250);
    h.w.Frame();
    EXPECT_TRUE(h.Vars().b_QueryPending);
    // The result is dropped on purpose: this reads off what the button has received so far, so
    // that the 1 expected below is the answer to this press alone. The second press at the end is
    // counted afresh in the same way.
    h.Received(h.Button(1), 207);
    h.Press(1);
    EXPECT_EQ(h.Vars().ai_Place[1], mr::kInA);
    EXPECT_EQ(h.Received(h.Button(1), 207), 1) << "answered to the button of the rod that moved";
    // The asker itself gets nothing. The answer goes to the button of the rod that moved, so
    // whoever sends a query must not wait for a reply at its own object.
    EXPECT_EQ(h.Received(asker, 207), 0);
    EXPECT_FALSE(h.Vars().b_QueryPending);
    h.From(asker, 2, 250);
    h.w.Frame();
    h.From(asker, 2, 250);
    h.w.Frame();
    EXPECT_EQ(h.Received(asker, 207), 0) << "b_Idle was used by the answer: the second waits";
    // This press takes rod 1 back to B, and it answers as well: the direction of the move does not
    // matter. The two queries sent before it bring one answer, because a pending query is a flag
    // and not a count.
    h.Press(1);
    EXPECT_EQ(h.Received(h.Button(1), 207), 1);
}

TEST_F(MoonRodPuzzle, APressWhileARodSlidesIsDroppedAndTheFirstSlideEndsWhole)
{
    Hall h;
    h.Start();
    h.From(h.Button(0), 2, 206);
    // Two frames put the second press in the middle of rod 0's slide. Sent in the same frame as
    // the first, it would test the order of handling and not a press during a slide.
    h.w.Frame();
    h.w.Frame();
    h.From(h.Button(1), 2, 206);
    h.Settle();
    EXPECT_EQ(h.Vars().ai_Place[0], mr::kInA);
    EXPECT_EQ(h.Vars().ai_Place[1], mr::kInB);
    // The holders must hang on the platform again after the slide, or they would stay behind at
    // the next lift. Holder A 1 is checked too, since the dropped press could have loosened it.
    EXPECT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(h.HolderA(0)), h.w.Mark(h.platform));
    EXPECT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(h.HolderA(1)), h.w.Mark(h.platform));
}

TEST_F(MoonRodPuzzle, PullHintsFollowTheCountOfRodsInHoldersA)
{
    Hall h;
    h.Start();
    h.Press(1);  // count 0, rod 1's own count is 3: line 22, then 28
    h.Press(0);  // count 1, rod 0's own: its line 7
    // The count of rods in A goes 1, 2, 1, 2 over the four presses. This third one takes a rod
    // out, and the totals below leave no room for a second hint from it.
    h.Press(1);  // back to B
    h.Press(1);  // count 1 again, not rod 1's: line 26
    EXPECT_EQ(h.Lines(22), 1);
    EXPECT_EQ(h.Lines(28), 1);
    EXPECT_EQ(h.Lines(7), 1);
    EXPECT_EQ(h.Lines(26), 1);
    EXPECT_EQ(h.Vars().i_RodsInA, 2);
}

TEST_F(MoonRodPuzzle, ASaveDuringPlayComesBackPlayableFromTheDemonstrationsEndPlacement)
{
    Hall h;
    h.Start();
    // The rod and the platform are both moved away from the placement the demonstration leaves.
    // Otherwise the checks after the load could not tell a restored placement from one that was
    // never touched.
    h.Press(0);
    h.TurnLever(h.liftLever, 1);
    ASSERT_EQ(h.Vars().i_Level, 1);
    h.w.Reload();
    h.w.Frame();
    const MoonRodVars& v = h.Vars();
    EXPECT_EQ(v.i_State, mr::kPlaying);
    // The load keeps the state but not the progress: level 1 and rod 0 in A are given up for level
    // 0 and all rods in B.
    EXPECT_EQ(v.i_Level, 0);
    for (size_t r = 0; r < 4; ++r) EXPECT_EQ(v.ai_Place[r], mr::kInB) << "rod " << r;
    for (size_t r : {1u, 2u}) EXPECT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(h.Rod(r)), h.HolderB(r)) << "rod " << r;
    EXPECT_TRUE(Near(enemy::PosOf(h.Rod(1)), {22.2173f, 31.2017f, -56.1425f}));
    EXPECT_TRUE(Near(h.PlatformAt(), kPlatformAt));
    for (size_t l : {h.liftLever, h.turnLever}) EXPECT_EQ(h.LeverFlags(l) & lever::kLocked, 0) << "unlocked";
    // And it plays: the lift lever turned by the hero lifts the platform.
    h.TurnLever(h.liftLever, 1);
    EXPECT_EQ(h.Vars().i_Level, 1);
    EXPECT_NEAR(h.PlatformAt().z, kPlatformAt.z + kLevelHeight, 1e-3f);
}

TEST_F(MoonRodPuzzle, ASaveDuringTheDemonstrationComesBackReadyToPlay)
{
    Hall h;
    // The message is sent directly and Start is not used, because the hero's control must stay
    // off. That keeps the demonstration waiting, so the save falls in the middle of it.
    h.From(h.w.Mark(h.starter), 110);
    h.w.Run(1.0f);
    ASSERT_EQ(h.Vars().i_State, mr::kDemonstration) << "the hero's control is off: the demonstration waits";
    h.w.Reload();
    h.w.Frame();
    // The load does not resume the demonstration. It goes straight to the state after it, with rod
    // 1 in its holder and the levers unlocked.
    EXPECT_EQ(h.Vars().i_State, mr::kPlaying);
    for (size_t r = 0; r < 4; ++r) EXPECT_EQ(h.Vars().ai_Place[r], mr::kInB);
    EXPECT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(h.Rod(1)), h.HolderB(1));
    EXPECT_EQ(h.LeverFlags(h.liftLever) & lever::kLocked, 0) << "playable";
}

TEST_F(MoonRodPuzzle, WithoutASaveKeyNothingIsSavedAndTheLoadSaysSo)
{
    HallOptions o;
    o.withSaveKey = false;
    // The capture is made before the hall, so that lines written while the hall is built are
    // caught as well.
    enemytest::LogCapture log;
    Hall h(o);
    h.Start();
    h.w.Reload();
    h.w.Frame();
    EXPECT_EQ(log.Count("Key not set.  Can't SAVE GP13 puzzle state."), 1u) << log.Text();
    // The save is tried once, so its line is counted exactly; for the load the test asks only for
    // at least one line.
    EXPECT_GE(log.Count("Key not set.  Can't LOAD GP13 puzzle state."), 1u) << log.Text();
    // The puzzle was past its demonstration before the reload, so kWaiting shows that it began
    // anew.
    EXPECT_EQ(h.Vars().i_State, mr::kWaiting) << "nothing came back";
}

TEST_F(MoonRodPuzzle, TheHintLinesComeTheFirstTwoTimesTheHeroIsAtAnEdgeAndNeverWhileHeStaysThere)
{
    HallOptions o;
    o.edge = true;
    Hall h(o);
    h.Start();
    herotest::HeroWorld& hw = h.w.c.e.world;
    OBJ_tdst_GameObject* hero = h.w.Hero();
    // The end of the demonstration put him on the hall's floor: back on the
    // platform at the place, looking over the drop, for a few frames.
    const auto putAt = [&](float y) {
        const V at{0, y, 0}, over{0, -1, 0};
        AI_EvalFunc_OBJSetPos_C(hero, &at);
        AI_EvalFunc_OBJSetSight_C(hero, &over);
        for (int i = 0; i < 15; ++i) h.w.Frame();
    };
    const auto bhv = [&] { return hw.Vars().Get(hero::mi_BhvState); };
    const auto action = [&] { return hw.Vars().Get(hero::mi_Action); };

    putAt(kEdgeY + 3.0f);
    // Behaviour 7 is the hang and action 20 the stop at the drop, as the steps below show. Neither
    // may be active yet, or the first visit to the edge would already have been counted.
    ASSERT_NE(bhv(), 7);
    ASSERT_NE(action(), 20);
    EXPECT_EQ(h.Lines(30), 0) << "standing well back";
    // Just at the edge he stops at the drop: the first time in the spot.
    putAt(kEdgeY + 0.1f);
    ASSERT_EQ(action(), 20) << "stopped at the drop";
    EXPECT_EQ(h.Lines(30), 1);
    h.w.Run(1.0f);
    EXPECT_EQ(h.Lines(30), 1);
    EXPECT_EQ(h.Lines(31), 0) << "staying at the edge is no second time";
    // Back, out of the spot; then at the edge with the sheathe button held
    // he lowers himself into the hang: the second time.
    putAt(kEdgeY + 3.0f);
    ASSERT_NE(action(), 20);
    hw.pad.Button(kSheathe, true);
    putAt(kEdgeY + 0.1f);
    // The time he needs to get into the hang is not fixed, so the loop waits for it, for at most
    // 200 frames. The assertion after it tells a hang from a wait that ran out.
    for (int i = 0; i < 200 && herotest::Slot2(hw) != kHangKey; ++i) h.w.Frame();
    hw.pad.Button(kSheathe, false);
    ASSERT_EQ(herotest::Slot2(hw), kHangKey);
    ASSERT_EQ(bhv(), 7);
    // One more frame lets the puzzle see the hang, which he may have reached only in the last
    // frame of the loop.
    h.w.Frame();
    EXPECT_EQ(h.Lines(31), 1) << "the second time";
    h.w.Run(2.0f);
    // The lift under his feet lets him drop to the floor below.
    MATH_tdst_Vector under = enemy::PosOf(hero);
    under.z += 0.05f;
    // The floor piece is moved to the height of his feet, 0.05 above his position, so that he
    // finds ground and leaves the hang.
    AI_EvalFunc_OBJSetPos_C(hw.room.back().object, &under);
    for (int i = 0; i < 120 && herotest::Slot2(hw) == kHangKey; ++i) h.w.Frame();
    ASSERT_NE(bhv(), 7) << "dropped";
    h.w.Run(1.0f);
    putAt(kEdgeY + 3.0f);
    // This is the third visit. Both counts are totals since the start, so 1 and 1 mean that
    // nothing was added.
    putAt(kEdgeY + 0.1f);
    ASSERT_EQ(action(), 20);
    EXPECT_EQ(h.Lines(30), 1) << "no further lines";
    EXPECT_EQ(h.Lines(31), 1) << "no further lines";
}

// The function is called directly with the chatter's mark in the puzzle's place. It has to notice
// that the object is of another kind before it uses it as a puzzle, and say so in one line.
TEST_F(MoonRodPuzzle, ALeverStepForAnObjectThatIsNoPuzzleIsRefusedWithALine)
{
    Hall h;
    enemytest::LogCapture log;
    Puzzle_fnv_LeverStep(h.w.Mark(h.chatter), h.Lever(h.liftLever));
    EXPECT_EQ(log.Count("the lever's target is no moon-rod puzzle"), 1u) << log.Text();
}

TEST_F(MoonRodPuzzle, TheSolveComesOnlyAtLevel5WithEveryRodInItsHolderAAndRod0sHolderAOnItsReceiver)
{
    struct Case
    {
        const char* name;
        std::vector<size_t> leftOut;
        float raised;  ///< the hall (not the receivers) this much higher
        bool solved;
    };
    const Case cases[] = {
        {"rod 3 left in holder B", {3}, 0.0f, false},
        {"every rod in A, rod 0's holder A 2 above its receiver", {}, 2.0f, false},
        {"every rod in A, rod 0's holder A on its receiver", {}, 0.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HallOptions o = SolvableHall::Options(10.0f);
        // Only the hall is raised and the receivers stay, so the holders reach level 5 but end 2
        // units above their receivers. This separates the level condition from the position
        // condition.
        o.level0 += c.raised;
        SolvableHall h(o);
        h.Play(c.leftOut);
        // All cases reach level 5 and place their rods as planned. These are assertions because a
        // case that failed here would stay unsolved for the wrong reason.
        ASSERT_EQ(h.Vars().i_Level, 5);
        for (size_t r = 0; r < 4; ++r)
        {
            const bool in = std::find(c.leftOut.begin(), c.leftOut.end(), r) == c.leftOut.end();
            ASSERT_EQ(h.Vars().ai_Place[r], in ? mr::kInA : mr::kInB) << "rod " << r;
        }
        const float gap = enemy::PosOf(h.HolderA(0)).z - enemy::PosOf(h.Receiver(0)).z;
        ASSERT_NEAR(gap, c.raised, 1e-2f) << "holder A 0 against bone 10";
        constexpr int32_t UL = lever::kAtUpper | lever::kAtLower;
        if (!c.solved)
        {
            EXPECT_EQ(h.Vars().i_State, mr::kPlaying);
            EXPECT_EQ(h.Received(h.w.c.e.actors.at(h.onSolved), 110), 0);
            // Unsolved at level 5 the puzzle must stay playable: the turn lever is blocked on both
            // sides, but the lift lever keeps its lower side free, so the player can go down and
            // try again.
            EXPECT_EQ(h.LeverFlags(h.turnLever) & UL, UL) << "no turn at the top";
            EXPECT_EQ(h.LeverFlags(h.liftLever) & UL, lever::kAtUpper) << "only down from the top";
            continue;
        }
        EXPECT_EQ(h.Vars().i_State, mr::kSinking);
        EXPECT_EQ(h.Received(h.w.c.e.actors.at(h.onSolved), 110), 1);
        for (size_t l : {h.liftLever, h.turnLever}) EXPECT_EQ(h.LeverFlags(l) & UL, UL) << "both levers frozen";
    }
}

TEST_F(MoonRodPuzzle, TheRodsSinkStaggeredFromTheMarkOntoTheirReceiversInOnePointNineSeconds)
{
    SolvableHall h;
    h.Play();
    ASSERT_EQ(h.Vars().i_State, mr::kSinking);
    // The starting places are taken before the first sinking frame, since the distance moved is
    // measured from them.
    std::array<V, 4> from{};
    for (size_t r = 0; r < 4; ++r) from[r] = enemy::PosOf(h.Rod(r));
    // The game time of the mark the sinking step sets, and of each rod's
    // first frame of sinking and of the frame it reached its depth.
    float mark = -1.0f;
    // A negative time means not seen yet, so each rod's start and end are recorded only once.
    std::array<float, 4> began{-1, -1, -1, -1}, ended{-1, -1, -1, -1};
    for (int i = 0; i < 1200 && h.Vars().i_State == mr::kSinking; ++i)
    {
        // The step is read before the frame as well, because the time mark counts only in the
        // frame in which the step reaches 32. An f_TimeMark read earlier could belong to another
        // step.
        const int32_t step = h.Vars().i_Step;
        h.w.Frame();
        const float now = AI_EvalFunc_TIMEGet_C();
        if (step < 32 && h.Vars().i_Step == 32) mark = h.Vars().f_TimeMark;
        for (size_t r = 0; r < 4; ++r)
        {
            const float depth = h.Vars().af_SinkDepth[r];
            if (began[r] < 0.0f && depth > 0.0f) began[r] = now;
            if (ended[r] < 0.0f && depth >= 1.9f) ended[r] = now;
        }
    }
    ASSERT_EQ(h.Vars().i_State, mr::kSunk);
    ASSERT_GE(mark, 0.0f) << "the sinking step set its mark";
    EXPECT_EQ(h.Vars().i_Step, 40);
    for (size_t r = 0; r < 4; ++r)
    {
        // The first frame after mark + r x 0.5 s moves the rod by its frame.
        const float due = mark + 0.5f * float(r);
        EXPECT_GT(began[r], due - 1e-4f) << "rod " << r << " starts r x the stagger after the mark";
        EXPECT_LE(began[r], due + herotest::kFrame + 1e-4f) << "rod " << r;
        // A rod's start is seen only after its first frame of movement, so that frame is missing
        // from the difference and is added back. The tolerance of one frame covers an end that
        // falls between two frames.
        EXPECT_NEAR(ended[r] - began[r] + herotest::kFrame, 1.9f, herotest::kFrame) << "rod " << r << ": 1.9 s";
        const V to = enemy::PosOf(h.Rod(r));
        const float moved = std::sqrt((to.x - from[r].x) * (to.x - from[r].x) + (to.y - from[r].y) * (to.y - from[r].y) +
                                      (to.z - from[r].z) * (to.z - from[r].z));
        EXPECT_NEAR(moved, 1.9f, 1e-3f) << "rod " << r;
        EXPECT_NEAR(h.Vars().af_SinkDepth[r], 1.9f, 1e-5f);
        // Each rod must change its father from the holder to the receiver, so it no longer depends
        // on the platform's holders.
        EXPECT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(h.Rod(r)), h.Receiver(r)) << "rod " << r;
    }
}

TEST_F(MoonRodPuzzle, TheFinalTriggerGrowsTheBeamsToTheSolvedStateWhichIgnoresEveryMessageButTheSave)
{
    SolvableHall h;
    h.Play();
    ASSERT_TRUE(h.RunUntil(mr::kSunk, 20.0f));
    // Step 40 waits for the final trigger. The button's message is sent first, to show that the
    // wait is for a certain sender and not for just any message.
    h.From(h.Button(0), 2, 206);
    h.w.Run(1.0f);
    EXPECT_EQ(h.Vars().i_Step, 40) << "a button's message is no final trigger";
    h.From(h.w.Mark(h.starter), 2, 0);
    float firstStage = -1.0f;
    for (int i = 0; i < 3600 && h.Vars().i_State == mr::kSunk; ++i)
    {
        const bool before46 = h.Vars().i_Step < 46;
        h.w.Frame();
        // firstStage has three phases: -1 before step 46, 0 in the frame that enters it, then the
        // beam's length, read one frame later. A value other than 0 closes both branches, so only
        // the first length is kept.
        if (before46 && h.Vars().i_Step == 46 && firstStage < 0.0f) firstStage = 0.0f;
        else if (firstStage == 0.0f && h.Vars().i_Step >= 46)
        {
            // Vectors 1200 and 1201 are the two ends of the beam, so their distance is the length
            // drawn so far.
            const V a = AI_EvalFunc_SFXGetVector_C(h.P(), h.Vars().ai_Beam[1], 1200);
            const V b = AI_EvalFunc_SFXGetVector_C(h.P(), h.Vars().ai_Beam[1], 1201);
            firstStage = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
        }
    }
    ASSERT_EQ(h.Vars().i_State, mr::kSolved);
    EXPECT_NEAR(firstStage, 1.6f, 1e-3f) << "the first step of the first stage is raised to 1.6";
    EXPECT_EQ(h.Received(h.w.c.e.actors.at(h.onFinal), 110), 1);
    for (int32_t id : h.Vars().ai_Beam) EXPECT_GE(id, 2048) << "every beam kept";
    EXPECT_EQ(AI_EvalFunc_SFXGetInt_C(h.P(), h.Vars().ai_Beam[1], 1100), int32_t(0x4C9B8474u));
    EXPECT_FLOAT_EQ(AI_EvalFunc_SFXGetFloat_C(h.P(), h.Vars().ai_Beam[1], 1000), 0.6f);

    // The chatter was answered in earlier states, so its count is noted here and must not grow in
    // the solved state.
    const int chatter = h.Lines(29);
    h.From(h.w.Mark(h.chatter), 2, 0);
    h.From(h.w.Mark(h.starter), 110);
    h.From(h.Button(1), 2, 206);
    h.w.Run(1.0f);
    EXPECT_EQ(h.Lines(29), chatter) << "the chatter is not answered";
    // A message still in the queue would mean it was only ignored for now; the count of 0 shows it
    // was removed.
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(h.P()), 0) << "every message dropped";
    EXPECT_EQ(h.Vars().i_State, mr::kSolved);

    h.w.Reload();
    h.w.Frame();
    EXPECT_EQ(h.Vars().i_State, mr::kSolved) << "the save in state 5 was kept";
    EXPECT_EQ(h.Vars().b_BeamsShown, 1);
    // The beams must be made again after a load, since their ids belong to the old run. Beam 12
    // with its colour value back shows that the solved picture was rebuilt and not just the state
    // number.
    EXPECT_EQ(AI_EvalFunc_SFXGetInt_C(h.P(), h.Vars().ai_Beam[12], 1100), int32_t(0x4C9B8474u)) << "the picture";
}

TEST_F(MoonRodPuzzle, AStageWhoseTargetIsReachedInOneFrameDrawsItsBeamsWhole)
{
    // The hall is built with 0.5 and not with the 10 used in other tests, which brings the first
    // stage's target within reach of a single frame's growth.
    SolvableHall h(0.5f);
    h.Play();
    ASSERT_TRUE(h.RunUntil(mr::kSunk, 20.0f));
    h.From(h.w.Mark(h.starter), 2, 0);
    int framesAt46 = 0;
    for (int i = 0; i < 3600 && h.Vars().i_Step <= 46; ++i)
    {
        h.w.Frame();
        // Every frame that ends at step 46 is counted. Exactly 1 means that the stage was entered
        // and was over in the next frame.
        framesAt46 += h.Vars().i_Step == 46;
    }
    EXPECT_EQ(framesAt46, 1) << "the first stage ends in its first frame";
    const V source = enemy::PosOf(h.w.Mark(h.source)), relay = enemy::PosOf(h.w.Mark(h.relays[0]));
    EXPECT_TRUE(Near(AI_EvalFunc_SFXGetVector_C(h.P(), h.Vars().ai_Beam[1], 1200), source));
    // The beam starts at the source and ends 2.25 below the relay's own position, so a target
    // taken from the relay's position alone would be wrong.
    EXPECT_TRUE(Near(AI_EvalFunc_SFXGetVector_C(h.P(), h.Vars().ai_Beam[1], 1201), {relay.x, relay.y, relay.z - 2.25f}))
        << "the beam to relay 1 drawn whole";
}

TEST_F(MoonRodPuzzle, TheSpeakerActsThroughTheDemonstrationTheSolveAndTheFinalHint)
{
    HallOptions o = SolvableHall::Options(10.0f);
    o.actingSpeaker = true;
    SolvableHall h(o);
    OBJ_tdst_GameObject* speaker = h.w.c.e.actors.at(h.actingSpeaker);
    // Each action the speaker starts, with the game time it started at.
    std::vector<std::pair<int32_t, float>> acts;
    // Only a change of action adds an entry, so an action that lasts many frames appears once,
    // with the time of its first frame.
    const auto look = [&] {
        const int32_t a = AI_EvalFunc_ACTGetAction_C(speaker);
        if (acts.empty() || acts.back().first != a) acts.emplace_back(a, AI_EvalFunc_TIMEGet_C());
    };
    // This goes through Step so that the look at the speaker can happen in each frame; a start
    // that was missed would shift the times compared below.
    const auto run = [&](float seconds) {
        for (int i = 0; i < int(seconds / herotest::kFrame); ++i) h.Step();
    };
    look();
    h.onFrame = look;
    h.Play();
    const float ended = AI_EvalFunc_TIMEGet_C();
    ASSERT_EQ(h.Vars().i_State, mr::kSinking);
    ASSERT_TRUE(h.RunUntil(mr::kSunk, 20.0f));
    look();
    h.From(h.w.Mark(h.finalHint), 110);
    // The 16 seconds cover actions 9 and 10, which start 10 s apart. The 20 seconds after the
    // final trigger cover 0.1 + 3 + 10 = 13.1 s up to the start of action 13.
    run(16.0f);
    h.From(h.w.Mark(h.starter), 2, 0);
    const float finalTrigger = AI_EvalFunc_TIMEGet_C();
    run(20.0f);
    ASSERT_EQ(h.Vars().i_State, mr::kSolved);

    std::vector<int32_t> order;
    for (const auto& [a, at] : acts) order.push_back(a);
    // 1 to 3 in the demonstration, 4 and 5 after its end, 8 at the solve,
    // 9 and 10 at the final hint, 11 to 13 after the final trigger while
    // the solved sequence runs beside them.
    ASSERT_FALSE(order.empty());
    order.erase(order.begin());  // the speaker's own first action
    EXPECT_EQ(order, (std::vector<int32_t>{1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13}));
    // Gives the time an action first started, or -1 if it never did. The order check above has
    // already shown that every action asked for here is in the list.
    const auto startOf = [&](int32_t action) {
        for (const auto& [a, at] : acts)
            if (a == action) return at;
        return -1.0f;
    };
    EXPECT_LT(startOf(4), ended) << "during the play, before the solve";
    // Action 5 waits for the end of action 4, so the gap is the length of the action,
    // kSpeakerActionFrames frames, plus the pause of 0.7 s.
    EXPECT_NEAR(startOf(5) - startOf(4), kSpeakerActionFrames * herotest::kFrame + 0.7f, 3 * herotest::kFrame)
        << "0.7 s after action 4 ended";
    EXPECT_NEAR(startOf(10) - startOf(9), 10.0f, 2 * herotest::kFrame) << "the final hint's two actions 10 s apart";
    EXPECT_NEAR(startOf(11) - finalTrigger, 0.1f, 2 * herotest::kFrame) << "0.1 s after the final trigger";
    EXPECT_NEAR(startOf(12) - startOf(11), 3.0f, 2 * herotest::kFrame);
    EXPECT_NEAR(startOf(13) - startOf(12), 10.0f, 2 * herotest::kFrame);
}

TEST_F(MoonRodPuzzle, ASaveWhileSinkingOrSunkComesBackSunkWithTheRodsOnTheirReceiversAndOneSecondOfRewind)
{
    for (const bool sunk : {true, false})
    {
        SCOPED_TRACE(sunk ? "saved sunk" : "saved while the rods sink");
        SolvableHall h;
        h.Play();
        if (sunk)
        {
            ASSERT_TRUE(h.RunUntil(mr::kSunk, 20.0f));
            // The second the sinking's end gave runs out.
            h.w.Run(2.0f);
        }
        else
        {
            // Rod 0 is just past a depth of 0.5 when this stops. Rod 3 starts 1.5 s after it, so
            // the save catches the rods at different depths.
            for (int i = 0; i < 1200 && !(h.Vars().af_SinkDepth[0] > 0.5f); ++i) h.Step();
            ASSERT_EQ(h.Vars().i_State, mr::kSinking);
            ASSERT_LT(h.Vars().af_SinkDepth[3], 1.9f) << "rod 3 not sunk yet";
        }
        const auto rewind = [&] { return objectstest::VcrOf(h.w.c.e.world).Get(encounters::vcr::mf_AvailableTime); };
        // The rewind time must be low before the save, or the 1.0 after the load could be a rest
        // from before.
        ASSERT_LT(rewind(), 0.5f) << "before the save";
        const V sight0 = enemy::SightOf(h.Rod(0));
        h.w.Reload();
        // Read before the next frame runs, since the time given may start to run out from then on.
        EXPECT_FLOAT_EQ(rewind(), 1.0f) << "the load raised the rewind time";
        h.w.Frame();
        EXPECT_EQ(h.Vars().i_State, mr::kSunk);
        EXPECT_EQ(h.Vars().i_Step, 40);
        // The places in x and y for rods 0 to 3; the height comes from each rod's receiver. Both
        // saves must give the same places, so a half-sunk rod is put down and does not go on from
        // its old depth.
        const float at[4][2] = {{46.8571f, 55.8715f}, {46.8409f, 32.1747f}, {23.1621f, 32.1481f}, {23.2077f, 55.8905f}};
        for (size_t r = 0; r < 4; ++r)
        {
            EXPECT_TRUE(Near(enemy::PosOf(h.Rod(r)), {at[r][0], at[r][1], enemy::PosOf(h.Receiver(r)).z})) << "rod " << r;
            EXPECT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(h.Rod(r)), h.Receiver(r)) << "rod " << r;
        }
        const V turned = enemy::SightOf(h.Rod(0));
        EXPECT_TRUE(Near(turned, {-sight0.x, -sight0.y, -sight0.z})) << "rod 0 turned round";
        // Nothing sinks on after the load.
        const V placed = enemy::PosOf(h.Rod(3));
        h.w.Run(3.0f);
        // In 3 s a rod that was still sinking would have moved clearly, as a whole sinking takes
        // 1.9 s. Rod 3 is watched because it is the last to start.
        EXPECT_TRUE(Near(enemy::PosOf(h.Rod(3)), placed));
        EXPECT_EQ(h.Vars().i_State, mr::kSunk);
    }
}

TEST_F(MoonRodPuzzle, TheSetUpSaysOnceWhatItLacksAndStartsAnyway)
{
    struct Case
    {
        const char* name;
        bool receivers, boneless, placed;
        size_t objectLines, boneLines;
    };
    // A missing receivers object gives the bone line as well, since without it no bone can be
    // found. The bone line comes once and not once for each of the four rods.
    const Case cases[] = {
        {"no receivers object, placed objects unset", false, false, false, 1, 1},
        {"receivers without bones, placed objects set", false, true, true, 0, 1},
        {"the kit skeleton's bones, placed objects set", true, false, true, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HallOptions o;
        o.receivers = c.receivers;
        o.bonelessReceivers = c.boneless;
        o.placedObjects = c.placed;
        // The set-up runs while the hall is built, so the capture has to exist before it.
        enemytest::LogCapture log;
        Hall h(o);
        EXPECT_EQ(log.Count("an object the puzzle places is not set"), c.objectLines) << log.Text();
        EXPECT_EQ(log.Count("a receiver bone is missing: its rod has no receiver"), c.boneLines) << log.Text();
        const MoonRodVars& v = h.Vars();
        const uint32_t receivers[4] = {v.o_Receiver0, v.o_Receiver1, v.o_Receiver2, v.o_Receiver3};
        // Without an object or without its bones all four receivers stay 0; with the kit skeleton
        // all four are set.
        for (size_t r = 0; r < 4; ++r) EXPECT_EQ(receivers[r] != 0, c.receivers) << "rod " << r;
        // The rest of the set-up ran: the levers locked; the demonstration
        // then plays to its end.
        EXPECT_NE(h.LeverFlags(h.liftLever) & lever::kLocked, 0);
        h.Start();
        EXPECT_EQ(h.Vars().i_State, mr::kPlaying);
    }
}

TEST_F(MoonRodPuzzle, DeletingTheBeamsDeletesOnlyThePuzzlesOwn)
{
    SolvableHall h;
    h.Play();
    ASSERT_TRUE(h.RunUntil(mr::kSunk, 20.0f));
    h.w.Reload();
    h.w.Frame();
    // A beam of another owner in the lower list, where a puzzle that never
    // made its beams would find id 0.
    const int32_t other = AI_EvalFunc_SFXCreate_C(h.w.Mark(h.chatter), 1, 0);
    ASSERT_EQ(other, 0);
    // The 7 is a mark on the foreign beam: if that beam were deleted, this value could not be read
    // back at the end.
    AI_EvalFunc_SFXSetInt_C(h.w.Mark(h.chatter), other, 1100, 7);
    {
        // MoonRod_Puzzle_DeleteBeams takes no argument and works on the current target, which this
        // scope sets. The block ends the scope before the check below.
        AI2C_ScopedTarget scope(h.P());
        MoonRod_Puzzle_DeleteBeams();
    }
    EXPECT_EQ(AI_EvalFunc_SFXGetInt_C(h.w.Mark(h.chatter), other, 1100), 7) << "the other beam stays";
}
}  // namespace level_moon_rod_test
