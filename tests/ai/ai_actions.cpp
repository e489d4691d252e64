// Action functions: the action an object plays, its items, sharing actions
// between kits, durations and the secondary action, called as scripts call
// them on objects with kits read from content.

#include <gtest/gtest.h>

#include "ai/functions/AIFaction.h"
#include "anim/ANIplayer.h"
#include "anim/EVEplay.h"
#include "engine/ENGine/ENGmain.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "support/AIAnimObjects.h"

using namespace kootest;

namespace
{
// Function ids of the secondary action, passed to the call helpers the way a script names a
// function.
constexpr uint16_t kGetSecondary = 0x335e, kSetSecondary = 0x335f, kSecondaryOver = 0x3360,
                   kSecondaryItem = 0x3361, kStopSecondary = 0x3362, kSecondaryFlags = 0x3363,
                   kTestSecondaryFlags = 0x3364, kSecondaryWord = 0x3365, kTestSecondaryWord = 0x3366;
// Function ids of the main action, its items and the sharing of actions between kits.
constexpr uint16_t kGet = 0x3390, kSet = 0x3391, kItemFlags = 0x3392, kTestItemFlags = 0x3393, kEnded = 0x3394,
                   kHasNext = 0x3395, kItem = 0x3396, kTarget = 0x3397, kCopyRange = 0x3398,
                   kCopyRangeForced = 0x3399, kRestore = 0x339a, kSetAtFrame = 0x339b, kSetFrequency = 0x339c,
                   kItemWord = 0x339d, kTestItemWord = 0x339e, kHasKit = 0x339f, kDuration = 0x33a0,
                   kItemDuration = 0x33a1, kSetEx = 0x33a2, kItemCount = 0x33a3, kRemove = 0x33a4, kCopy = 0x33a5;

class AIActions : public AIAnimTest
{
protected:
    // The pass flags are globals that some tests raise. Clearing them here keeps a test that stops
    // halfway from changing the next one, and it is done before the base class takes its objects
    // down.
    void TearDown() override
    {
        ENG_gb_AIRunning = 0;
        ENG_gb_EventsRunning = 0;
        EVE_gb_WorldPass = false;
        AIAnimTest::TearDown();
    }
    static ACT_tdst_ActionKit* Kit(OBJ_tdst_GameObject* o) { return Anim(o)->pst_ActionKit; }
};

TEST_F(AIActions, TheKitTestAndTheFreshStateAnswerNeutrally)
{
    OBJ_tdst_GameObject* plain = InWorld(OBJ_C_IdentityFlag_BaseObject);
    OBJ_tdst_GameObject* a = Animated();
    EXPECT_EQ(AI_EvalFunc_ACTHasActionKit_C(nullptr), 0);
    EXPECT_EQ(IntOn(plain, kHasKit), 0);
    EXPECT_EQ(IntOn(a, kHasKit), 1);
    // No main action reads as 65535, the unsigned 16-bit form of -1; the secondary action's
    // functions answer a plain -1 instead.
    EXPECT_EQ(IntOn(a, kGet), 65535) << "no action played yet";
    EXPECT_EQ(IntOn(a, kTarget), 65535);
    EXPECT_EQ(IntOn(a, kHasNext), 0);
    EXPECT_EQ(IntOn(a, kEnded), 0);
    EXPECT_EQ(IntOn(plain, kGet), 65535) << "no animation data";
}

TEST_F(AIActions, TheSameActionKeepsItsFrameUntilItHasEnded)
{
    OBJ_tdst_GameObject* a = Animated();
    CallOn(a, kSet, {1});
    EXPECT_EQ(IntOn(a, kGet), 1);
    Step(a, 0.25f);
    CallOn(a, kSet, {1});
    EXPECT_NEAR(Elapsed(a), 0.25f, 1e-5f) << "asking again changes nothing";
    // With the 0.25 s before it this makes 1.25 s, past the end of action 1.
    Step(a, 1.0f);
    EXPECT_EQ(IntOn(a, kEnded), 1);
    CallOn(a, kSet, {1});
    EXPECT_NEAR(Elapsed(a), 0.0f, 1e-5f) << "an ended action starts again";
    EXPECT_EQ(IntOn(a, kEnded), 0);
    // The kit has entries 0 to 3, so 9 must be refused and leave action 1 in place.
    CallOn(a, kSet, {9});
    EXPECT_EQ(IntOn(a, kGet), 1) << "a number beyond the kit changes nothing";
}

TEST_F(AIActions, TheStartFrameAppliesDuringTheAIPassAndStaysUntilTheNextSet)
{
    OBJ_tdst_GameObject* a = Animated();
    // The start frame is applied at once only during the AI pass, so the flag stands in for that
    // pass.
    ENG_gb_AIRunning = 1;
    struct Case
    {
        // At 60 frames a second, frame 30 is 0.5 s and frame 45 is 0.75 s. Frame 0 comes between
        // them to show that an earlier start frame does not linger.
        int32_t frame;
        float elapsed;
    } cases[] = {{30, 0.5f}, {0, 0.0f}, {45, 0.75f}};
    for (const Case& c : cases)
    {
        // Moves the time off the last start frame, so that a set which did nothing would be
        // noticed.
        Step(a, 0.1f);
        CallOn(a, kSetAtFrame, {0, c.frame});
        EXPECT_EQ(IntOn(a, kGet), 0);
        EXPECT_NEAR(Elapsed(a), c.elapsed, 1e-5f) << "frame " << c.frame;
        EXPECT_EQ(Anim(a)->uw_PendingFrame, c.frame) << "kept after the call";
    }
    CallOn(a, kSet, {1});
    EXPECT_EQ(Anim(a)->uw_PendingFrame, 0) << "a set without frame clears it";
}

TEST_F(AIActions, TheFrequencyRestartsAndChangesOnlyWhenItDiffers)
{
    OBJ_tdst_GameObject* a = Animated();
    CallOn(a, kSet, {0});
    Step(a, 0.25f);
    // Action 0 is already playing, at 0.25 s; a plain set would keep that time, but giving a
    // frequency starts it over.
    CallOn(a, kSetFrequency, {0, 60.0f});
    EXPECT_NEAR(Elapsed(a), 0.0f, 1e-5f) << "restarted";
    EXPECT_EQ(Anim(a)->apst_Players[0]->st_Player.f_Frequency, 60.0f);
    CallOn(a, kSetFrequency, {0, 30.0f});
    EXPECT_EQ(Anim(a)->apst_Players[0]->st_Player.f_Frequency, 30.0f);
    // At 30 frames a second instead of 60, a step of 0.5 s advances the action by 0.5 * 30 / 60 =
    // 0.25 s.
    Step(a, 0.5f);
    EXPECT_NEAR(Elapsed(a), 0.25f, 1e-5f) << "played at half speed";

    // During the event pass the frequency waits, truncated, for the animation step.
    ENG_gb_EventsRunning = 1;
    EVE_gb_WorldPass = true;
    // Both event flags are up only around this call, so the step below runs outside the event
    // pass.
    CallOn(a, kSetFrequency, {0, 45.9f});
    EVE_gb_WorldPass = false;
    ENG_gb_EventsRunning = 0;
    // Still the old frequency: the request is waiting.
    EXPECT_EQ(Anim(a)->apst_Players[0]->st_Player.f_Frequency, 30.0f);
    // A step of zero length applies the waiting frequency without moving the time; 45.9 arrives as
    // 45.
    Step(a, 0.0f);
    EXPECT_EQ(Anim(a)->apst_Players[0]->st_Player.f_Frequency, 45.0f);
    ENG_gb_EventsRunning = 1;
    EVE_gb_WorldPass = true;
    // Far too large for a byte, so the waiting value must be limited and not wrapped.
    CallOn(a, kSetFrequency, {0, 1000.0f});
    EVE_gb_WorldPass = false;
    ENG_gb_EventsRunning = 0;
    Step(a, 0.0f);
    EXPECT_EQ(Anim(a)->apst_Players[0]->st_Player.f_Frequency, 254.0f) << "kept within the byte, not read as 255";
}

TEST_F(AIActions, ItemFlagsWordsAndDurations)
{
    OBJ_tdst_GameObject* a = Animated();
    CallOn(a, kSet, {0});
    EXPECT_EQ(IntOn(a, kItemFlags), 0x35);
    // The test functions answer the masked bits and not 0 or 1: 0x35 & 0x14 is 0x14, and 0x1234 &
    // 0x0F0F is 0x0204.
    EXPECT_EQ(IntOn(a, kTestItemFlags, {0x14}), 0x14);
    EXPECT_EQ(IntOn(a, kItemWord), 0x1234);
    EXPECT_EQ(IntOn(a, kTestItemWord, {0x0F0F}), 0x0204);
    EXPECT_EQ(IntOn(a, kItem), 0);
    // An action's duration counts its items' repeats, an item's duration is one pass. Action 2 has
    // two items of 2 s, the second played twice, so 2 + 2 * 2 = 6 s, while its item 1 alone gives
    // 2 s.
    struct Case
    {
        uint16_t id;
        std::vector<AIArg> args;
        float seconds;
    } cases[] = {
        {kDuration, {2}, 6.0f},          // 120 frames at 60 once, then twice
        {kItemDuration, {2, 1}, 2.0f},   //
        {kDuration, {0}, 1.0f},          //
        {kDuration, {9}, 0.0f},          // beyond the kit
        {kItemDuration, {2, 2}, 0.0f},   // beyond the action
        {kItemDuration, {-1, 0}, 0.0f},  //
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatOn(a, c.id, c.args), c.seconds) << std::hex << c.id << " " << c.args[0].i;
    EXPECT_EQ(IntOn(a, kItemCount, {2}), 2);
    // 4 is the first number beyond the kit.
    EXPECT_EQ(IntOn(a, kItemCount, {4}), 0);
}

TEST_F(AIActions, ARangeCopyMakesTheInitialTableThatRestoreReturnsTo)
{
    OBJ_tdst_GameObject* a = Animated();
    // The other kit has actions only at entries 1 and 3; its entries 0 and 2 are null, which is
    // what separates the plain copy from the forced one.
    OBJ_tdst_GameObject* b = Animated(true);
    ACT_tdst_ActionKit* k = Kit(a);
    ACT_tdst_Action* before[4];
    for (int i = 0; i < 4; i++) before[i] = k->apst_Actions[i];
    ACT_tdst_Action* const* other = Kit(b)->apst_Actions;
    // Taken before the copies, to show at the end that each reference they added was given back.
    const int16_t refs = other[1]->w_NbRefs;

    // First is 3 and last is 1, so nothing is copied, yet the initial table is still made.
    CallOn(a, kCopyRange, {b, 3, 1});
    ASSERT_NE(k->apst_InitialActions, nullptr) << "last < first still saves the table";
    for (int i = 0; i < 4; i++) EXPECT_EQ(k->apst_Actions[i], before[i]);

    CallOn(a, kCopyRange, {b, 0, 3});
    // A plain copy skips the other kit's null entries: 0 and 2 keep their own actions.
    const ACT_tdst_Action* plainCopy[4] = {before[0], other[1], before[2], other[3]};
    for (int i = 0; i < 4; i++) EXPECT_EQ(k->apst_Actions[i], plainCopy[i]) << "entry " << i;
    CallOn(a, kCopyRangeForced, {b, 0, 2});
    // The forced copy of 0 to 2 carries the nulls over as well. Entry 3 is outside this range and
    // still holds the action from the plain copy.
    const ACT_tdst_Action* forced[4] = {nullptr, other[1], nullptr, other[3]};
    for (int i = 0; i < 4; i++) EXPECT_EQ(k->apst_Actions[i], forced[i]) << "forced entry " << i;
    CallOn(a, kCopyRange, {b, 2, 40});  // beyond both kits: the rest is skipped

    // Puts the saved actions back and drops the saved table, so the next copy would save a new
    // one.
    CallOn(a, kRestore);
    EXPECT_EQ(k->apst_InitialActions, nullptr);
    for (int i = 0; i < 4; i++) EXPECT_EQ(k->apst_Actions[i], before[i]) << "restored entry " << i;
    EXPECT_EQ(other[1]->w_NbRefs, refs) << "the copies gave their references back";
}

TEST_F(AIActions, CopyAndRemoveFollowTheOtherKitAndKeepTheInitialTable)
{
    OBJ_tdst_GameObject* a = Animated();
    OBJ_tdst_GameObject* b = Animated(true);
    ACT_tdst_ActionKit* k = Kit(a);
    ACT_tdst_Action* const* other = Kit(b)->apst_Actions;
    ACT_tdst_Action* a0 = k->apst_Actions[0];
    ACT_tdst_Action* a2 = k->apst_Actions[2];
    // An empty range, used only to have an initial table in place before the whole kit is copied.
    CallOn(a, kCopyRange, {b, 1, 0});  // makes the initial table
    CallOn(a, kCopy, {b});
    const ACT_tdst_Action* copied[4] = {a0, other[1], a2, other[3]};
    for (int i = 0; i < 4; i++)
    {
        EXPECT_EQ(k->apst_Actions[i], copied[i]) << "entry " << i;
        // Unlike a range copy, this one writes to the initial table too, which is why the restore
        // below does not undo it.
        EXPECT_EQ(k->apst_InitialActions[i], copied[i]) << "initial entry " << i;
    }
    CallOn(a, kRestore);
    EXPECT_EQ(k->apst_Actions[1], other[1]) << "a restore keeps what the copy put in both tables";

    // Removes the entries where the other kit has an action, 1 and 3, and leaves 0 and 2 alone.
    CallOn(a, kRemove, {b});
    const ACT_tdst_Action* left[4] = {a0, nullptr, a2, nullptr};
    for (int i = 0; i < 4; i++) EXPECT_EQ(k->apst_Actions[i], left[i]) << "entry " << i;
    CallOn(a, kSet, {1});
    EXPECT_EQ(IntOn(a, kItemCount, {1}), 0) << "a removed action has no items";
}

TEST_F(AIActions, ATransitionGivenBySetActionExLeadsToTheTarget)
{
    OBJ_tdst_GameObject* a = Animated();
    CallOn(a, kSet, {0});
    // The target comes first and the transition second: action 1 plays, then action 2.
    CallOn(a, kSetEx, {2, 1, 0, 0});
    EXPECT_EQ(IntOn(a, kGet), 1) << "the transition action plays first";
    EXPECT_EQ(IntOn(a, kHasNext), 1);
    EXPECT_EQ(IntOn(a, kTarget), 2);
    // Just past the end of action 1, so the target has only begun.
    Step(a, 1.05f);
    EXPECT_EQ(IntOn(a, kGet), 2) << "then the target";
    EXPECT_EQ(IntOn(a, kHasNext), 0);
}

TEST_F(AIActions, TheSecondaryActionAnswersAsNothingPlaysOnceStopped)
{
    OBJ_tdst_GameObject* plain = InWorld(OBJ_C_IdentityFlag_BaseObject);
    OBJ_tdst_GameObject* a = Animated();
    CallOn(a, kSet, {0});
    CallOn(a, kSetSecondary, {3});
    EXPECT_EQ(IntOn(a, kGetSecondary), 3);
    EXPECT_EQ(IntOn(a, kSecondaryOver), 0);
    EXPECT_EQ(IntOn(a, kSecondaryItem), 0);
    EXPECT_EQ(IntOn(a, kSecondaryFlags), 0x41);
    // Masked bits again: 0x41 & 0x01 is 0x01, and below 0xBEEF & 0x00F0 is 0x00E0.
    EXPECT_EQ(IntOn(a, kTestSecondaryFlags, {0x01}), 0x01);
    EXPECT_EQ(IntOn(a, kSecondaryWord), 0xBEEF);
    EXPECT_EQ(IntOn(a, kTestSecondaryWord, {0x00F0}), 0x00E0);
    CallOn(a, kStopSecondary, {7});
    // A stopped secondary action must answer exactly like an object that has no animation data:
    // number and item -1, and over.
    for (OBJ_tdst_GameObject* o : {a, plain})
    {
        EXPECT_EQ(IntOn(o, kGetSecondary), -1);
        EXPECT_EQ(IntOn(o, kSecondaryItem), -1);
        EXPECT_EQ(IntOn(o, kSecondaryOver), 1);
    }
    // Stopping on an object without animation data must do nothing, not fail.
    CallOn(plain, kStopSecondary, {0});
    EXPECT_EQ(IntOn(plain, kSecondaryFlags), 0) << "no secondary player";
}
}  // namespace

namespace
{
TEST_F(AIActions, ThePlayerWordsAnswerTheModesOfTheMainAndSecondaryPlayers)
{
    OBJ_tdst_GameObject* plain = InWorld(OBJ_C_IdentityFlag_BaseObject);
    OBJ_tdst_GameObject* a = Animated();
    // Index 0 asks for the main player's mode and index 4 for the secondary player's.
    for (int32_t index : {0, 4}) EXPECT_EQ(AI_EvalFunc_ACTGetPlayerWord_C(plain, index), 0) << "no animation data";
    CallOn(a, kSet, {1});
    EXPECT_EQ(AI_EvalFunc_ACTGetPlayerWord_C(a, 0), 3) << "the main player: action 1's mode";
    EXPECT_EQ(AI_EvalFunc_ACTGetPlayerWord_C(a, 4), 0) << "no secondary player yet";
    // The secondary action's item loops at the object's speed (mode 2).
    CallOn(a, kSetSecondary, {3});
    Step(a, 0.5f);
    EXPECT_EQ(AI_EvalFunc_ACTGetPlayerWord_C(a, 4), 2);
    EXPECT_EQ(AI_EvalFunc_ACTGetPlayerWord_C(a, 0), 3) << "the main player's own";
    // Changing the main action must change word 0 alone; word 4 keeps the secondary item's mode.
    CallOn(a, kSet, {0});
    EXPECT_EQ(AI_EvalFunc_ACTGetPlayerWord_C(a, 0), 0) << "the new action's mode";
    EXPECT_EQ(AI_EvalFunc_ACTGetPlayerWord_C(a, 4), 2) << "the secondary player keeps its own";
    // The first index on either side of 0 to 4 answers 0.
    for (int32_t index : {-1, 5}) EXPECT_EQ(AI_EvalFunc_ACTGetPlayerWord_C(a, index), 0) << index;
}
}  // namespace
