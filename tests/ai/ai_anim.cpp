// Animation functions: the action-player slots, frames and frequencies, the
// flag word and mode, the music lock and the blend channels of the main
// player, called on objects with kits read from content.

#include <gtest/gtest.h>

#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFsound.h"
#include "anim/ANIplayer.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "support/AIAnimObjects.h"

using namespace kootest;

namespace
{
// Script function numbers, handed to CallOn, IntOn, FloatOn and ObjectOn. For the frame,
// frequency, flag word and mode functions the first argument is the player slot.
constexpr uint16_t kGetFrequency = 0x32c8, kSetFrequency = 0x32c9, kGetFrame = 0x32ca, kSetFrame = 0x32cb,
                   kFrameCount = 0x32cc, kMinusOne = 0x32cd, kGetFlags = 0x32cf, kSetFlags = 0x32d0,
                   kTestFlags = 0x32d1, kGetMode = 0x32d2, kSetMode = 0x32d3, kBoneObject = 0x32d6,
                   kBlending = 0x32d7, kGoToEnd = 0x32d8, kBoneMode = 0x32dc, kBoneGroupObject = 0x32dd,
                   kOverlapped = 0x32de;
// Blend channel functions. Weight, validity and channel flag calls take a channel number first;
// kSetMainFlag takes only the new value, and kIsBlended, kResetChannels and kGetMainFlag take
// nothing.
constexpr uint16_t kIsBlended = 0x332c, kChannelValid = 0x332d, kResetChannels = 0x332e, kSetWeight = 0x332f,
                   kGetWeight = 0x3330, kSetChannelFlags = 0x3331, kFlag4 = 0x3332, kFlag8Clear = 0x3333,
                   kSetMainFlag = 0x3335, kGetMainFlag = 0x3336;
constexpr uint16_t kSetAction = 0x3391;

class AIAnim : public AIAnimTest
{
protected:
    void SetUp() override
    {
        AIAnimTest::SetUp();
    }
    /// An object playing action 0 of kit A, with one or eight channels.
    OBJ_tdst_GameObject* Playing(bool eight = false)
    {
        // Without the identity flag the object gets a single channel, which kIsBlended reports as
        // 0; with it, as 1.
        OBJ_tdst_GameObject* o = Animated(false, eight ? OBJ_C_IdentityFlag_EightChannels : 0);
        CallOn(o, kSetAction, {0});
        return o;
    }
};

TEST_F(AIAnim, FramesFrequenciesAndTheEndOfTheTracks)
{
    OBJ_tdst_GameObject* o = Playing();
    EXPECT_EQ(FloatOn(o, kGetFrequency, {0}), 60.0f);
    EXPECT_EQ(IntOn(o, kFrameCount, {0}), 60);
    // The expected frames follow from here: 30 + 0.25 s * 60 = 45, then 45 + 0.25 s * 30 = 52.5.
    // The frequency change must keep the current frame, or the second sum would start elsewhere.
    CallOn(o, kSetFrame, {0, 30.0f, 0});
    EXPECT_NEAR(FloatOn(o, kGetFrame, {0}), 30.0f, 1e-3f);
    Step(o, 0.25f);
    EXPECT_NEAR(FloatOn(o, kGetFrame, {0}), 45.0f, 1e-3f);
    CallOn(o, kSetFrequency, {0, 30.0f});
    Step(o, 0.25f);
    EXPECT_NEAR(FloatOn(o, kGetFrame, {0}), 52.5f, 1e-3f) << "half speed";
    CallOn(o, kGoToEnd);
    EXPECT_NEAR(FloatOn(o, kGetFrame, {0}), 60.0f, 1e-3f);
}

TEST_F(AIAnim, PlayerSlotsOutsideTheFourOrEmptyAnswerNeutrally)
{
    OBJ_tdst_GameObject* o = Playing();
    OBJ_tdst_GameObject* plain = InWorld(OBJ_C_IdentityFlag_BaseObject);
    // Slot 1 is in range but empty; -1, 4 and 300 lie outside the four. The two setters have no
    // expectation of their own: they only have to return without touching a player.
    for (int32_t player : {-1, 1, 4, 300})
    {
        EXPECT_EQ(FloatOn(o, kGetFrequency, {player}), 0.0f) << player;
        EXPECT_EQ(FloatOn(o, kGetFrame, {player}), 0.0f) << player;
        EXPECT_EQ(IntOn(o, kFrameCount, {player}), 0) << player;
        EXPECT_EQ(IntOn(o, kGetFlags, {player}), 0) << player;
        CallOn(o, kSetFrame, {player, 10.0f, 3});
        CallOn(o, kSetMode, {player, 2});
    }
    // This object has no animation record at all, so the functions must answer before reaching for
    // a player.
    EXPECT_EQ(FloatOn(plain, kGetFrequency, {0}), 0.0f);
    EXPECT_EQ(IntOn(plain, kIsBlended), 0);
    EXPECT_EQ(FloatOn(plain, kGetWeight, {0}), 0.0f);
}

TEST_F(AIAnim, TheFlagWordAndItsModeField)
{
    OBJ_tdst_GameObject* o = Playing();
    // Arguments are slot, bits to set, bits to clear. 0xFF7E is the 16-bit complement of 0x0081,
    // so the word becomes exactly 0x0081 whatever it held before.
    CallOn(o, kSetFlags, {0, 0x0081, 0xFF7E});
    ASSERT_EQ(IntOn(o, kGetFlags, {0}), 0x0081);
    // The mode sits from bit 1 up: 5 becomes 0x0A, bit 7 stays and bit 0 is lost, which gives
    // 0x8A.
    CallOn(o, kSetMode, {0, 5});
    EXPECT_EQ(IntOn(o, kGetFlags, {0}), 0x008A) << "bit 0 goes with the mode field";
    EXPECT_EQ(IntOn(o, kGetMode, {0}), 5);
    // Setting comes first: 0x8A | 0x110 = 0x19A, then clearing 0x10 leaves 0x18A.
    CallOn(o, kSetFlags, {0, 0x0110, 0x0010});
    EXPECT_EQ(IntOn(o, kGetFlags, {0}), 0x018A) << "a bit both set and cleared ends clear";
    // The answer is the masked bits themselves, not 0 or 1.
    EXPECT_EQ(IntOn(o, kTestFlags, {0, 0x0102}), 0x0102);
    EXPECT_EQ(IntOn(o, kBlending), 0);
    EXPECT_EQ(IntOn(o, kOverlapped), 0);
}

TEST_F(AIAnim, ReturnMinusOneTakesAnyValue)
{
    OBJ_tdst_GameObject* o = Playing();
    for (const AIArg& a : {AIArg(7), AIArg(2.5f), AIArg(MATH_tdst_Vector{1, 2, 3}), AIArg(o)})
        EXPECT_EQ(IntOn(o, kMinusOne, {a}), -1);
}

TEST_F(AIAnim, BoneQueriesWithoutSkeletonAnswerNeutrally)
{
    OBJ_tdst_GameObject* o = Playing();
    // Mode 0 is a valid selector, so a missing one is reported as -1.
    EXPECT_EQ(IntOn(o, kBoneMode, {0}), -1);
    EXPECT_EQ(ObjectOn(o, kBoneObject, {0}), nullptr);
    // A member of -1 asks for the one chosen by the bone's selector, which also needs a skeleton.
    EXPECT_EQ(ObjectOn(o, kBoneGroupObject, {0, -1}), nullptr);
    EXPECT_EQ(IntOn(InWorld(OBJ_C_IdentityFlag_BaseObject), kBoneMode, {0}), -1);
}

TEST_F(AIAnim, TheMusicLockWithoutMusicCountsFromMinusOneSecond)
{
    OBJ_tdst_GameObject* a = Playing();
    OBJ_tdst_GameObject* b = Playing();
    CallOn(b, kSetFrequency, {0, 30.0f});
    // The short steps leave a time other than 0, so a first lock that wrote 0 instead of doing
    // nothing would show.
    Step(a, 0.1f);
    Step(b, 0.1f);
    // The empty entry in the middle must be skipped without ending the walk, since b behind it is
    // checked too.
    OBJ_tdst_GameObject* objects[3] = {a, nullptr, b};
    AI_EvalFunc_ANISyncToMusic_C(objects, 3, 0.5f);
    EXPECT_NEAR(Elapsed(a), 0.1f, 1e-5f) << "-1 + 0.5 is before the start: nothing";
    // Starting from 0 shows that the -1 is written by the call.
    int32_t instance = 0;
    EXPECT_FALSE(SND_MusicSlot_IsPlaying(&instance)) << "no music plays";
    EXPECT_EQ(instance, -1);
    // -1 + 2 puts the music at 1 s. The elapsed time is scaled by frequency / 60, hence 0.5 for b.
    AI_EvalFunc_ANISyncToMusic_C(objects, 3, 2.0f);
    EXPECT_NEAR(Elapsed(a), 1.0f, 1e-5f) << "1 s at 60 frames per second";
    EXPECT_NEAR(Elapsed(b), 0.5f, 1e-5f) << "1 s at 30 frames per second";
}

TEST_F(AIAnim, ChannelWeightsAreClampedAndOneChannelIsNotBlended)
{
    OBJ_tdst_GameObject* single = Playing();
    EXPECT_EQ(IntOn(single, kIsBlended), 0);
    EXPECT_EQ(IntOn(single, kChannelValid, {0}), 1);
    EXPECT_EQ(IntOn(single, kChannelValid, {1}), 0);
    CallOn(single, kSetWeight, {1, 0.5f});  // beyond the block: nothing

    OBJ_tdst_GameObject* eight = Playing(true);
    OBJ_tdst_GameObject* unclamped = Playing(true);
    EXPECT_EQ(IntOn(eight, kIsBlended), 1);
    // A weight above 0 first, so that the 0 read back comes from the clamp and not from the
    // initial state.
    CallOn(eight, kSetWeight, {1, 0.5f});
    CallOn(eight, kSetWeight, {1, -0.5f});
    EXPECT_EQ(FloatOn(eight, kGetWeight, {1}), 0.0f) << "below 0 gives 0";
    CallOn(eight, kSetWeight, {0x101, 3.0f});  // channel 1 by its low byte
    // The second object gets a plain 1 and serves as the reference. Channel 0 is compared as well,
    // because setting one weight may shift another.
    CallOn(unclamped, kSetWeight, {1, 1.0f});
    for (int32_t c : {0, 1})
        EXPECT_EQ(FloatOn(eight, kGetWeight, {c}), FloatOn(unclamped, kGetWeight, {c})) << "3 acts as 1, channel " << c;
    CallOn(eight, kResetChannels);
    EXPECT_EQ(FloatOn(eight, kGetWeight, {0}), 1.0f);
    EXPECT_EQ(FloatOn(eight, kGetWeight, {1}), 0.0f);
}

TEST_F(AIAnim, ChannelFlags)
{
    OBJ_tdst_GameObject* o = Playing(true);
    // Any non-zero keep or fixed counts as set, as the row with 5 shows. kFlag4 answers with the
    // bit's value 4, kFlag8Clear with 0 or 1. The last row proves that both settings can be
    // withdrawn.
    struct Case
    {
        int32_t keep, fixed, flag4, flag8Clear;
    } cases[] = {{1, 0, 4, 0}, {0, 1, 0, 1}, {5, 5, 4, 1}, {0, 0, 0, 0}};
    for (const Case& c : cases)
    {
        CallOn(o, kSetChannelFlags, {2, c.keep, c.fixed});
        EXPECT_EQ(IntOn(o, kFlag4, {2}), c.flag4) << c.keep << ", " << c.fixed;
        EXPECT_EQ(IntOn(o, kFlag8Clear, {2}), c.flag8Clear) << c.keep << ", " << c.fixed;
    }
    // Like kFlag4, the getter answers with the bit's value, here 2.
    CallOn(o, kSetMainFlag, {1});
    EXPECT_EQ(IntOn(o, kGetMainFlag), 2);
    CallOn(o, kSetMainFlag, {0});
    EXPECT_EQ(IntOn(o, kGetMainFlag), 0);
    EXPECT_EQ(IntOn(o, kIsBlended), 1) << "the blend flag of channel 0 is kept";
}
}  // namespace
