// Blend channels: synchronised frequencies, weight normalisation, times,
// freezing, and the mixing of the channels' root motion.

#include "AnimTestSupport.h"

#include "anim/ANIplayer.h"
#include "engine/OBJects/OBJgameobject.h"
#include "pc/TIMframe.h"

using namespace animtest;
namespace key = contentkit::key;

namespace
{
// One looping track of keys whose durations add up to frames.
contentkit::TrackList Keys(uint16_t frames, float x)
{
    // Halving rounds down and the second key takes the rest, so the sum is exact for odd counts
    // too: 41 gives 20 and 21. Both keys hold the same x, so the sampled position does not depend
    // on the phase.
    return OneTrack(PlainTrack({KeyEvent(uint16_t(frames / 2), 0x0001, key::Floats({x, 0, 0})),
                                KeyEvent(uint16_t(frames - frames / 2), 0x0001, key::Floats({x, 0, 0}))},
                               0x8003));
}

// Fixture with one object and one eight-channel player. Tests hand lists to the channels through
// SetLists, advance them with Play, and read the channel state directly through Ch.
class AniBlend : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Object = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject);
        // The flags are set before the player is created; the first test then expects eight
        // channels from it.
        OBJ_ChangeIdentityFlags(m_Object, m_Object->ul_IdentityFlags | OBJ_C_IdentityFlag_Anims |
                                              OBJ_C_IdentityFlag_EightChannels, 0xFFFFFFFFu);
        m_Player = ANI_ActionPlayer_Create(m_Object);
    }
    void TearDown() override
    {
        // The player goes first because its channels still point into the lists held by m_Loaded;
        // the object it was created for goes last.
        ANI_ActionPlayer_Free(m_Player, false);
        m_Loaded.clear();
        OBJ_GameObject_Remove(m_Object, false);
    }
    EVE_tdst_TrackListData* List(uint16_t frames, float x = 0.0f)
    {
        // Each list is held through its own pointer, so growth of the vector does not move the
        // LoadedList objects and earlier Data() pointers stay valid.
        m_Loaded.push_back(std::make_unique<LoadedList>(Keys(frames, x)));
        return m_Loaded.back()->Data();
    }
    void SetLists(EVE_tdst_TrackListData* a, EVE_tdst_TrackListData* b, EVE_tdst_TrackListData* c = nullptr)
    {
        // Channels without a list are passed as null, so a call replaces the whole set and does
        // not add to the previous one.
        EVE_tdst_TrackListData* lists[8] = {a, b, c, nullptr, nullptr, nullptr, nullptr, nullptr};
        ANI_Player_SetLists(P(), lists, true, false, false);
    }
    // Returns whether a cycle ended. The player writes the unused part of the step back into the
    // request, and left receives it; a leftover is not carried into the next call, since each call
    // builds a new request.
    bool Play(float step, float* left = nullptr)
    {
        ANI_tdst_PlayRequest r{m_Object, nullptr, m_Player, step, ANI_C_Play_Main};
        bool ended = ANI_Player_Play(P(), &r);
        if (left) *left = r.f_Step;
        return ended;
    }
    ANI_tdst_Player* P() { return &m_Player->st_Player; }
    // Goes through the player's current block on each call, so after a block swap it shows the new
    // block. A reference kept from before would still show the old one.
    ANI_tdst_Channel& Ch(int i) { return m_Player->st_Player.pst_Channels[i]; }
    OBJ_tdst_GameObject* m_Object = nullptr;
    ANI_tdst_ActionPlayer* m_Player = nullptr;
    std::vector<std::unique_ptr<LoadedList>> m_Loaded;
};
}  // namespace

TEST_F(AniBlend, SynchronisedFrequenciesLoopTogether)
{
    ASSERT_EQ(ANI_Player_ChannelCount(P()), 8u);
    SetLists(List(40), List(80));
    // Only channel 1 is set; channel 0 takes the remainder, 1 - 0.25 = 0.75. The common cycle is
    // the weighted length, 0.75 x 40 + 0.25 x 80 = 50 frames, so the frequencies become 40 x 60 /
    // 50 = 48 and 80 x 60 / 50 = 96.
    ANI_SetChannelWeight(P(), 1, 0.25f);
    EXPECT_FLOAT_EQ(Ch(0).f_Weight, 0.75f);
    EXPECT_FLOAT_EQ(Ch(0).f_Frequency, 48.0f);
    EXPECT_FLOAT_EQ(Ch(1).f_Frequency, 96.0f);
    EXPECT_FALSE(Ch(0).uc_Flags & ANI_C_ChannelFlag_NotDominant) << "channel 0 weighs most";
    EXPECT_TRUE(Ch(1).uc_Flags & ANI_C_ChannelFlag_NotDominant);
    EXPECT_FALSE(Play(50.0f / 60.0f - 0.01f)) << "not yet a cycle";
    float elapsed0, total0, elapsed1, total1;
    EVE_GetTrackTime(&Ch(0).st_List, 0, &elapsed0, &total0);
    EVE_GetTrackTime(&Ch(1).st_List, 0, &elapsed1, &total1);
    EXPECT_NEAR(elapsed0 / total0, elapsed1 / total1, 1e-4f) << "the same phase";
    float left = 0.0f;
    // The two steps add up to 50/60 + 0.01 s, so 0.01 s remains after the loop.
    EXPECT_TRUE(Play(0.02f, &left)) << "both loop every 50/60 s";
    EXPECT_NEAR(left, 0.01f, 1e-4f);
}

TEST_F(AniBlend, WeightsNormaliseAndDominance)
{
    SetLists(List(40), List(80), List(20));
    ANI_SetChannelWeight(P(), 1, 0.3f);
    EXPECT_FLOAT_EQ(Ch(0).f_Weight, 0.7f);
    // Channel 0 gives way again: 1 - 0.3 - 0.5 = 0.2, while channel 1 keeps its 0.3.
    ANI_SetChannelWeight(P(), 2, 0.5f);
    EXPECT_FLOAT_EQ(Ch(0).f_Weight, 0.2f);
    EXPECT_FALSE(Ch(2).uc_Flags & ANI_C_ChannelFlag_NotDominant) << "the heaviest is dominant";
    EXPECT_TRUE(Ch(0).uc_Flags & ANI_C_ChannelFlag_NotDominant);
    // An item change clears the weights that are not kept; kept ones stay.
    Ch(2).uc_Flags |= ANI_C_ChannelFlag_FixedWeight;
    // The same lists are set again, which still counts as an item change. Channel 1 drops to 0,
    // channel 2 keeps 0.5 through its flag, and channel 0 fills up to 1 - 0.5.
    SetLists(Ch(0).st_List.pst_Data, Ch(1).st_List.pst_Data, Ch(2).st_List.pst_Data);
    EXPECT_EQ(Ch(1).f_Weight, 0.0f);
    EXPECT_FLOAT_EQ(Ch(2).f_Weight, 0.5f);
    EXPECT_FLOAT_EQ(Ch(0).f_Weight, 0.5f);
    // A reset goes further than an item change: even the fixed weight of channel 2 is cleared, and
    // channel 0 is left with everything.
    ANI_Player_Reset(P());
    EXPECT_EQ(Ch(0).f_Weight, 1.0f);
    EXPECT_EQ(Ch(2).f_Weight, 0.0f);
    EXPECT_TRUE(Ch(2).uc_Flags & ANI_C_ChannelFlag_NotDominant);
}

TEST_F(AniBlend, FrequencyZeroFreezesAndSetTimeKeepsThePhase)
{
    // Channel 1 is left empty on purpose, so the synchronisation has to step over a gap between
    // the used channels.
    SetLists(List(60), nullptr, List(120));
    ANI_SetChannelWeight(P(), 2, 0.5f);
    // The time is given in channel 0's terms; channel 2 is twice as long and lands on 1.0 x 120 /
    // 60 = 2.0 s.
    ANI_Player_SetTime(P(), 1.0f);
    float elapsed;
    EVE_GetTrackTime(&Ch(2).st_List, 0, &elapsed, nullptr);
    EXPECT_FLOAT_EQ(elapsed, 2.0f) << "120 frames at the phase of 1.0 s of 60";
    EVE_GetTrackTime(&Ch(0).st_List, 0, &elapsed, nullptr);
    EXPECT_FLOAT_EQ(elapsed, 1.0f);

    ANI_Player_SetFrequency(P(), 0.0f);
    EXPECT_EQ(Ch(0).f_Frequency, 0.0f);
    EXPECT_EQ(Ch(2).f_Frequency, 0.0f);
    // Half a second would move both lists if either frequency were not zero.
    Play(0.5f);
    EVE_GetTrackTime(&Ch(2).st_List, 0, &elapsed, nullptr);
    EXPECT_FLOAT_EQ(elapsed, 2.0f) << "frozen";
}

TEST_F(AniBlend, RootMotionOfTheChannelsIsMixedByWeight)
{
    SetLists(List(60, 2.0f), List(60, 10.0f));
    ANI_SetChannelWeight(P(), 1, 0.25f);
    // The step stays inside the first key of both lists, so the constant x values 2 and 10 are
    // what gets mixed.
    Play(0.1f);
    EXPECT_NEAR(m_Object->pst_Matrices->T.x, 4.0f, 1e-5f) << "2 + (10 - 2) x 0.25";

    // A single channel plays straight; its first key re-bases the object
    // where it stands (x = 4), so the key's 7 is taken from there.
    ANI_tdst_ActionPlayer* single = ANI_SecondaryPlayer_Create();
    // The remaining seven entries are null, so only one channel plays and it keeps the plain 60
    // frames per second.
    EVE_tdst_TrackListData* lists[8] = {List(60, 7.0f)};
    ANI_Player_SetLists(&single->st_Player, lists, true, false, false);
    EXPECT_EQ(single->st_Player.pst_Channels[0].f_Frequency, 60.0f);
    ANI_tdst_PlayRequest r{m_Object, nullptr, single, 0.1f, ANI_C_Play_Secondary};
    ANI_Player_Play(&single->st_Player, &r);
    EXPECT_FLOAT_EQ(m_Object->pst_Matrices->T.x, 11.0f);
    // Freed here, before TearDown releases the list it plays.
    ANI_ActionPlayer_Free(single, false);
}

TEST_F(AniBlend, AChannelEndingBeforeChannelZeroEndsTheCycleWithItsLeftover)
{
    SetLists(List(40), List(80));
    ANI_SetChannelWeight(P(), 1, 0.25f);  // 48 and 96 frames per second
    EVE_SetListTime(&Ch(1).st_List, 1.3f);  // 1/30 s of its own time before its end
    float left = 0.0f;
    EXPECT_TRUE(Play(0.05f, &left)) << "channel 1 ended its cycle; channel 0 had not";
    // 0.05 s is 0.08 s of channel 1's time; 0.08 - 1/30 left over, back to seconds at 96.
    EXPECT_NEAR(left, (0.08f - 1.0f / 30.0f) * 60.0f / 96.0f, 1e-4f);
    // Channel 0 has advanced only 0.05 x 48 / 60 = 0.04 s of its 40 frames by itself. It is moved
    // to its end along with channel 1, otherwise the two would start the next cycle out of phase.
    for (int i = 0; i < 2; i++)
    {
        float elapsed, total;
        EVE_GetTrackTime(&Ch(i).st_List, 0, &elapsed, &total);
        EXPECT_FLOAT_EQ(elapsed, total) << "channel " << i << " at its end";
    }
    EXPECT_FALSE(Play(0.1f));
    float e0, t0, e1, t1;
    EVE_GetTrackTime(&Ch(0).st_List, 0, &e0, &t0);
    EVE_GetTrackTime(&Ch(1).st_List, 0, &e1, &t1);
    // 0.1 s at 48 frames per second is 4.8 of 40 frames, and at 96 it is 9.6 of 80: both are at
    // 0.12 of their cycle.
    EXPECT_NEAR(e0 / t0, 0.1f * 48.0f / 40.0f, 1e-4f) << "the next cycle starts together";
    EXPECT_NEAR(e1 / t1, e0 / t0, 1e-4f);
}

TEST_F(AniBlend, SwapBlockCarriesTheChannelsAndDetachesTheReceivedLists)
{
    SetLists(List(40), List(80));
    ANI_SetChannelWeight(P(), 1, 0.25f);
    // Values that differ from those of the other player's block, so the checks below can tell that
    // they were carried over.
    Ch(1).f_ScaledTime = 0.5f;
    Ch(1).uc_Flags |= ANI_C_ChannelFlag_KeepWeight;
    ANI_tdst_ActionPlayer* other = ANI_ActionPlayer_Create(m_Object);
    EVE_tdst_TrackListData* otherLists[8] = {List(20), List(20)};
    ANI_Player_SetLists(&other->st_Player, otherLists, true, false, false);
    EVE_tdst_TrackListData* mine = Ch(0).st_List.pst_Data;

    ANI_tdst_Channel* old = ANI_Player_SwapBlock(P(), other->st_Player.pst_Channels);
    // The old block is handed to the other player, so each player again has a block of its own.
    // Without this both would point to the same one.
    other->st_Player.pst_Channels = old;
    EXPECT_EQ(old[0].st_List.pst_Data, mine) << "the previous block keeps its lists";
    EXPECT_EQ(Ch(0).st_List.pst_Data, nullptr);
    EXPECT_EQ(Ch(1).st_List.pst_Data, nullptr) << "the received block's lists are detached";
    EXPECT_FLOAT_EQ(Ch(0).f_Weight, 0.75f);
    EXPECT_FLOAT_EQ(Ch(1).f_Weight, 0.25f);
    EXPECT_FLOAT_EQ(Ch(1).f_ScaledTime, 0.5f);
    EXPECT_TRUE(Ch(1).uc_Flags & ANI_C_ChannelFlag_KeepWeight);
    EXPECT_TRUE(Ch(0).uc_Flags & ANI_C_ChannelFlag_Eight);
    ANI_ActionPlayer_Free(other, false);
}

TEST_F(AniBlend, ComputePoseMixesTheChannelsAndLeavesTheObject)
{
    SetLists(List(60, 2.0f), List(60, 10.0f));
    ANI_SetChannelWeight(P(), 1, 0.25f);
    m_Object->pst_Matrices->T = {1.0f, 0.0f, 0.0f};
    m_Object->pst_Matrices->lType |= MATH_Cul_TypeTranslation;
    MATH_tdst_Matrix pose;
    ASSERT_TRUE(ANI_Player_ComputePose(P(), m_Object, &pose));
    EXPECT_NEAR(pose.T.x, 3.0f, 1e-5f) << "2 + (10 - 2) x 0.25, seen from the object at x = 1";
    EXPECT_EQ(m_Object->pst_Matrices->T.x, 1.0f) << "the object is left where it was";
    // With the saved-pose flag the scaled times weigh the channels.
    Ch(0).uc_Flags |= ANI_C_ChannelFlag_SavedPose;
    Ch(0).f_ScaledTime = Ch(1).f_ScaledTime = 0.5f;
    ASSERT_TRUE(ANI_Player_ComputePose(P(), m_Object, &pose));
    EXPECT_NEAR(pose.T.x, 5.0f, 1e-5f);
    // With a total of zero there is nothing to divide by, and the call reports failure instead of
    // a pose.
    Ch(0).f_ScaledTime = Ch(1).f_ScaledTime = 0.0f;
    EXPECT_FALSE(ANI_Player_ComputePose(P(), m_Object, &pose)) << "nothing weighs";
}

// A blend from a held pose: the bones start where they stood and reach the
// new action's pose at the end of the blend length, each frame taking
// s / (s + what is left) of the way.
TEST(AniHeldBlend, BonesAreMixedBackFromTheirHeldPose)
{
    OBJ_tdst_GameObject* object = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject);
    OBJ_ChangeIdentityFlags(object, object->ul_IdentityFlags | OBJ_C_IdentityFlag_Anims, 0xFFFFFFFFu);
    ANI_tdst_Anim* anim = ANI_GetAnim(object);
    OBJ_tdst_GameObject* bone = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject);
    GRP_tdst_Group* group = GRP_Create();
    GRP_AddObject(group, bone);
    anim->pst_Skeleton = group;
    // Bone 0 moves along x from 0 to 60 over 60 frames.
    LoadedList list(OneTrack(PlainTrack({KeyEvent(60, 0x0001, key::Floats({0, 0, 0})),
                                         KeyEvent(60, 0x0001, key::Floats({60, 0, 0}))},
                                        0x8003, 0)));
    ANI_tdst_ActionPlayer* main = anim->apst_Players[0] = ANI_ActionPlayer_Create(object);
    EVE_tdst_TrackListData* lists[8] = {list.Data()};
    ANI_Player_SetLists(&main->st_Player, lists, true, false, false);
    anim->uc_Players |= 0x01;
    ANI_tdst_ActionPlayer* out = anim->apst_Players[1] = ANI_ActionPlayer_Create(object);
    out->uc_Flags = 0x80;  // blending from a held pose
    // The field holds the length less one; 10 frames are the 1/6 s used in the table below.
    out->uc_Blend = 9;     // 10 frames
    anim->uc_Players |= 0x02;
    bone->pst_Matrices->T.x = 50.0f;

    struct Frame
    {
        // Each expected x starts from the one in the row before, since the bone's current position
        // is the start of the next mix, so the rows cannot be reordered. The new action gives 6, 9
        // and 12 after 0.1, 0.15 and 0.2 s.
        float step, x;
        bool blending;
    } frames[] = {
        {0.1f, 50.0f + (6.0f - 50.0f) * 0.6f, true},     // 0.1 / (0.1 + 1/6 - 0.1)
        {0.05f, 23.6f + (9.0f - 23.6f) * 0.75f, true},   // 0.05 / (0.05 + 1/6 - 0.15)
        {0.05f, 12.0f, false},                           // past the length: the new pose
    };
    for (const Frame& f : frames)
    {
        ANI_StepObject(object, anim, f.step, nullptr);
        EXPECT_NEAR(bone->pst_Matrices->T.x, f.x, 1e-3f);
        // The bit of slot 1 is cleared by the step that passes the blend length.
        EXPECT_EQ((anim->uc_Players & 0x02) != 0, f.blending);
    }
    // The group is released below, before the object is removed, so the object must no longer
    // point to it.
    anim->pst_Skeleton = nullptr;
    // Taken by reference, so that setting p to null clears the slot in the object and not a copy.
    for (ANI_tdst_ActionPlayer*& p : anim->apst_Players)
    {
        ANI_ActionPlayer_Free(p, false);  // the lists belong to the test
        p = nullptr;
    }
    OBJ_GameObject_Remove(bone, false);
    GRP_Release(group);
    OBJ_GameObject_Remove(object, false);
}
