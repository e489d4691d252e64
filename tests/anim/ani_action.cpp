// The action player: repeated requests, restarts, items and loops,
// transitions, deferred requests from the event pass, secondary fades and the
// blend curve.

#include "AnimTestSupport.h"

#include "base/memory/Allocator.h"
#include "contentkit/WorldWriter.h"
#include "engine/OBJects/OBJload.h"

#include "ai/functions/AIFobjposition.h"
#include "anim/ANIplayer.h"
#include "anim/EVEplay.h"
#include "anim/EVErecord.h"
#include "collision/DYNdynamics.h"
#include "collision/DYNstep.h"
#include "contentkit/ActionWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/ENGine/ENGmain.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/WORld/WORworld.h"
#include "gfx/GFXobject.h"
#include "sdk/ARRays/ARRtable.h"
#include "pc/TIMframe.h"
#include "sdk/ERRors/ERRlog.h"
#include "support/TestSupport.h"

#include <map>

using namespace animtest;
using contentkit::Action;
using contentkit::ActionItem;
using contentkit::ActionWriter;
namespace key = contentkit::key;

namespace
{
constexpr uint32_t kKit = 0x2D000001u;
constexpr uint32_t kA0 = 0x2D000010u, kA1 = 0x2D000011u, kA2 = 0x2D000012u, kA3 = 0x2D000013u, kA4 = 0x2D000014u,
                   kA5 = 0x2D000015u;
constexpr uint32_t kL30 = 0x2D000020u, kL60 = 0x2D000021u, kLLong = 0x2D000022u;

// A list of one track: keys moving x from 0 to frames over frames.
std::string Moving(uint16_t frames)
{
    return contentkit::TrackListWriter::Write(OneTrack(PlainTrack(
        {KeyEvent(frames, 0x0001, key::Floats({0, 0, 0})), KeyEvent(0, 0x0001, key::Floats({float(frames), 0, 0}))},
        0x8003)));
}

ActionItem ItemOf(uint32_t list, uint8_t repetitions = 1)
{
    ActionItem i;
    i.lists = {list, 0, 0, 0, 0, 0, 0, 0};
    i.repetitions = repetitions;
    return i;
}

class AniAction : public testing::Test
{
protected:
    void SetUp() override
    {
        LOA_InitAddressTables();
        Action idle;  // 0: one looping item
        idle.loopItem = 0;
        idle.items = {ItemOf(kL60)};
        idle.items[0].transitions = {{1, 2, 0x00, 0x00}};  // asking for 1 plays 2 first
        Action run;  // 1: two items, then the end
        run.items = {ItemOf(kL30, 2), ItemOf(kL60)};
        Action turn;  // 2: the transition, one item
        turn.items = {ItemOf(kL30)};
        Action wave;  // 3: a secondary action fading in over 10 frames
        wave.items = {ItemOf(kLLong)};
        wave.items[0].transitions = {{0xFFFFFFFEu, 0, 0, 9}, {0xFFFFFFFDu, 0, 0, 0}};
        Action wind;  // 4: two items, then the end; asking for 0 cross-fades over 60 frames
        wind.items = {ItemOf(kL30), ItemOf(kL30)};
        for (ActionItem& i : wind.items) i.transitions = {{0, -1, 0x00, 59}};
        Action pushed;  // 5: root-motion mode 6
        pushed.loopItem = 0;
        pushed.items = {ItemOf(kL60)};
        pushed.items[0].mode = 6;
        contentkit::ContainerWriter w;
        w.AddFile(kKit, ActionWriter::Kit({kA0, kA1, kA2, kA3, kA4, kA5}));
        w.AddFile(kA5, ActionWriter::Write(pushed));
        w.AddFile(kA4, ActionWriter::Write(wind));
        w.AddFile(kA0, ActionWriter::Write(idle));
        w.AddFile(kA1, ActionWriter::Write(run));
        w.AddFile(kA2, ActionWriter::Write(turn));
        w.AddFile(kA3, ActionWriter::Write(wave));
        w.AddFile(kL30, Moving(30));
        w.AddFile(kL60, Moving(60));
        w.AddFile(kLLong, Moving(600));
        m_Open = std::make_unique<bigtest::OpenContainer>(w.Build());
        void* out = nullptr;
        LOA_AddPendingRef(kKit, &out, &ACT_ReadActionKit, LOA_C_MustExist);
        LOA_Resolve();
        m_Object = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject);
        OBJ_ChangeIdentityFlags(m_Object, m_Object->ul_IdentityFlags | OBJ_C_IdentityFlag_Anims, 0xFFFFFFFFu);
        ANI_SetActionKit(m_Object, static_cast<ACT_tdst_ActionKit*>(out));
        m_Anim = ANI_GetAnim(m_Object);
    }
    void TearDown() override
    {
        OBJ_GameObject_Remove(m_Object, false);
        m_Open.reset();
        LOA_ClearAddressTables();
    }
    void Step(float dt) { ANI_StepObject(m_Object, m_Anim, dt, nullptr); }
    /// Active dynamics on the object and the mode-6 action 5 playing; null
    /// when the object got no dynamics.
    DYN_tdst_Dynamics* PlayPushed()
    {
        OBJ_ChangeIdentityFlags(m_Object, m_Object->ul_IdentityFlags | OBJ_C_IdentityFlag_Dyna, 0xFFFFFFFFu);
        DYN_tdst_Dynamics* dyn = DYN_GetObjectDynamics(m_Object);
        if (!dyn) return nullptr;
        DYN_SetFlags(dyn, dyn->ul_Flags | DYN_C_Active, dyn->ul_Flags);
        ACT_Action_Set(m_Object, 5, false, nullptr);
        return dyn;
    }
    float Elapsed()
    {
        float e = 0.0f;
        EVE_GetTrackTime(&m_Anim->apst_Players[0]->st_Player.pst_Channels[0].st_List, 0, &e, nullptr);
        return e;
    }
    std::unique_ptr<bigtest::OpenContainer> m_Open;
    OBJ_tdst_GameObject* m_Object = nullptr;
    ANI_tdst_Anim* m_Anim = nullptr;
};
}  // namespace

TEST_F(AniAction, AskingThePlayingActionDoesNothingAndTheTopBitRestarts)
{
    ACT_Action_Set(m_Object, 0, false, nullptr);
    ASSERT_NE(m_Anim->apst_Players[0], nullptr);
    EXPECT_EQ(m_Anim->uw_CurrentAction, 0);
    EXPECT_EQ(ANI_gul_ActionChanged, 1u);
    Step(0.25f);
    EXPECT_NEAR(Elapsed(), 0.25f, 1e-5f);
    EXPECT_NEAR(m_Object->pst_Matrices->T.x, 15.0f, 1e-3f);
    ACT_Action_Set(m_Object, 0, false, nullptr);
    EXPECT_NEAR(Elapsed(), 0.25f, 1e-5f) << "the same action again changes nothing";
    ACT_Action_Set(m_Object, int32_t(0x80000000u), false, nullptr);
    EXPECT_NEAR(Elapsed(), 0.0f, 1e-5f) << "the top bit restarts it";
    ACT_Action_Set(m_Object, 9, false, nullptr);
    EXPECT_EQ(m_Anim->uw_CurrentAction, 0) << "a number outside the kit does nothing";
}

TEST_F(AniAction, TheEndedActionAskedAgainStartsOverFromItsFirstFrame)
{
    ACT_Action_Set(m_Object, 2, false, nullptr);
    Step(1.0f);
    ASSERT_TRUE(m_Anim->apst_Players[0]->uw_Flags & ANI_C_PlayerFlag_Finished);
    ASSERT_NEAR(Elapsed(), 0.5f, 1e-5f);
    ACT_Action_Set(m_Object, 2, false, nullptr);
    EXPECT_FALSE(m_Anim->apst_Players[0]->uw_Flags & ANI_C_PlayerFlag_Finished);
    EXPECT_NEAR(Elapsed(), 0.0f, 1e-5f) << "its lists start again, though they are the same";
    Step(0.25f);
    EXPECT_NEAR(Elapsed(), 0.25f, 1e-5f);
}

TEST_F(AniAction, ItemsRepeatAndLoopItem255EndsOnTheLastFrame)
{
    ANI_gb_Transitions = false;
    ACT_Action_Set(m_Object, 1, false, nullptr);
    ANI_gb_Transitions = true;
    EXPECT_EQ(m_Anim->uw_CurrentAction, 1);
    EXPECT_EQ(m_Anim->uc_RepetitionsLeft, 2);
    Step(0.75f);  // item 0 (0.5 s) once and a half
    EXPECT_EQ(m_Anim->uc_CurrentItem, 0) << "the item repeats";
    EXPECT_EQ(m_Anim->uc_RepetitionsLeft, 1);
    Step(0.5f);  // into item 1
    EXPECT_EQ(m_Anim->uc_CurrentItem, 1);
    EXPECT_NEAR(Elapsed(), 0.25f, 1e-4f);
    Step(2.0f);
    EXPECT_TRUE(m_Anim->apst_Players[0]->uw_Flags & ANI_C_PlayerFlag_Finished);
    EXPECT_EQ(m_Anim->uc_CurrentItem, 1);
    // Each cycle re-bases on where the last one left the object: 30 + 30 + 60.
    EXPECT_NEAR(m_Object->pst_Matrices->T.x, 120.0f, 1e-3f) << "stays on the last frame";
    Step(0.5f);
    EXPECT_NEAR(m_Object->pst_Matrices->T.x, 120.0f, 1e-3f);
}

// Setting an action's time (the recorder's restore) walks items,
// repetitions and whole loop passes.
TEST_F(AniAction, SettingTheActionTimeWalksItemsRepetitionsAndLoops)
{
    struct Case
    {
        int32_t action;
        float seconds;
        uint8_t item;
        float elapsed;
    } cases[] = {
        {0, 3.5f, 0, 0.5f},   // 3.5 cycles into a looping one-item action: half a cycle
        {0, 0.0f, 0, 0.0f},   //
        {1, 0.75f, 0, 0.25f}, // the second repetition of item 0
        {1, 1.25f, 1, 0.25f}, // into item 1
        {1, 5.0f, 1, 1.0f},   // no loop: the end of the last item
    };
    ANI_gb_Transitions = false;
    for (const Case& c : cases)
    {
        ACT_Action_Set(m_Object, int32_t(uint32_t(c.action) | 0x80000000u), false, nullptr);
        ACT_SetActionTime(m_Object, m_Anim, c.seconds);
        EXPECT_EQ(m_Anim->uc_CurrentItem, c.item) << c.action << " at " << c.seconds;
        EXPECT_NEAR(Elapsed(), c.elapsed, 1e-4f) << c.action << " at " << c.seconds;
    }
    ANI_gb_Transitions = true;
}

// A rewind that lands half-way through a blend event restores each
// channel's weight as the average of that event's and the next one's.
TEST_F(AniAction, RestoredBlendWeightsMixTheEventAndTheNextOne)
{
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject);
    OBJ_ChangeIdentityFlags(o, o->ul_IdentityFlags | OBJ_C_IdentityFlag_Anims | OBJ_C_IdentityFlag_EightChannels,
                            0xFFFFFFFFu);
    ANI_SetActionKit(o, m_Anim->pst_ActionKit);
    o->pst_Extended->uw_RecordFlags = 0x0080;  // the blend track
    ACT_Action_Set(o, 0, false, nullptr);
    ANI_tdst_Anim* anim = ANI_GetAnim(o);
    ANI_tdst_Player* player = &anim->apst_Players[0]->st_Player;
    ASSERT_EQ(ANI_Player_ChannelCount(player), 8u);
    const float weights[7] = {0.2f, 0.4f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    const float next[7] = {0.6f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f};
    EVE_gst_BlendRestore = EVE_tdst_BlendRestore{weights, next, 0.5f};
    ACT_SetActionTime(o, anim, 0.25f);
    EXPECT_FLOAT_EQ(player->pst_Channels[1].f_Weight, 0.4f);
    EXPECT_FLOAT_EQ(player->pst_Channels[2].f_Weight, 0.2f);
    EXPECT_FLOAT_EQ(player->pst_Channels[7].f_Weight, 0.75f);
    EXPECT_EQ(EVE_gst_BlendRestore.pf_Weights, nullptr) << "used once";
    // Without the blend flag the weights are left alone.
    o->pst_Extended->uw_RecordFlags = 0;
    EVE_gst_BlendRestore = EVE_tdst_BlendRestore{next, nullptr, 1.0f};
    ACT_SetActionTime(o, anim, 0.25f);
    EXPECT_FLOAT_EQ(player->pst_Channels[1].f_Weight, 0.4f);
    OBJ_GameObject_Remove(o, false);
}

TEST_F(AniAction, TransitionPlaysFirstThenTheRequestedAction)
{
    ACT_Action_Set(m_Object, 0, false, nullptr);
    Step(0.1f);
    ACT_Action_Set(m_Object, 1, false, nullptr);
    EXPECT_EQ(m_Anim->uw_CurrentAction, 2) << "the transition action";
    EXPECT_EQ(m_Anim->uw_PendingAction, 1);
    ACT_Action_Set(m_Object, 1, false, nullptr);
    EXPECT_EQ(m_Anim->uw_CurrentAction, 2) << "asking again while it runs changes nothing";
    Step(0.6f);  // the 0.5 s transition ends
    EXPECT_EQ(m_Anim->uw_CurrentAction, 1);
    EXPECT_EQ(m_Anim->uw_PendingAction, 0xFFFF);
    EXPECT_EQ(m_Anim->w_TransitionAction, -1);
}

TEST_F(AniAction, RequestFromTheEventPassStartsInTheSameFramesAnimationStep)
{
    ACT_Action_Set(m_Object, 0, false, nullptr);
    EVE_gb_WorldPass = true;
    EVE_gf_ConsumedBefore = 0.0f;
    EVE_gf_EventConsumed = 0.0f;
    ACT_Action_Set(m_Object, int32_t(0x80000000u | 2u), false, nullptr);
    EVE_gb_WorldPass = false;
    EXPECT_EQ(m_Anim->uw_CurrentAction, 0) << "deferred";
    EXPECT_EQ(m_Anim->uc_DeferredAction, 255);
    Step(0.1f);
    EXPECT_EQ(m_Anim->uw_CurrentAction, 2);
    EXPECT_EQ(m_Anim->uc_DeferredAction, 0);
    EXPECT_NEAR(Elapsed(), 0.1f, 1e-5f) << "played in the same step";
}

TEST_F(AniAction, PendingStartFrameSetsTheTimeOnceDuringTheAIPassOrADeferredStart)
{
    struct Case
    {
        const char* name;
        bool aiPass;
        bool deferred;
        uint16_t frame;
        float elapsed;  // channel 0 after the start (and the deferred start's 0 s step)
        uint16_t frameAfter;
    };
    const Case cases[] = {
        {"during the AI pass", true, false, 20, 20.0f / 60.0f, 0},
        {"outside the AI pass the frame waits", false, false, 30, 0.0f, 30},
        {"no frame", true, false, 0, 0.0f, 0},
        {"0xFFFF is no frame either", true, false, 0xFFFF, 0.0f, 0xFFFF},
        {"a deferred start takes it in the animation step", false, true, 15, 0.25f, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ANI_gb_Transitions = false;
        ACT_Action_Set(m_Object, int32_t(0x80000000u), false, nullptr);
        m_Anim->uw_PendingFrame = c.frame;
        if (c.deferred)
        {
            EVE_gb_WorldPass = true;
            EVE_gf_ConsumedBefore = EVE_gf_EventConsumed = 0.0f;
            ACT_Action_Set(m_Object, int32_t(0x80000000u | 1u), false, nullptr);
            EVE_gb_WorldPass = false;
            Step(0.0f);
        }
        else
        {
            ENG_gb_AIRunning = c.aiPass ? 1 : 0;
            ACT_Action_Set(m_Object, int32_t(0x80000000u | 1u), false, nullptr);
            ENG_gb_AIRunning = 0;
        }
        ANI_gb_Transitions = true;
        EXPECT_EQ(m_Anim->uw_CurrentAction, 1);
        EXPECT_NEAR(Elapsed(), c.elapsed, 1e-5f);
        EXPECT_EQ(m_Anim->uw_PendingFrame, c.frameAfter);
    }
}

// An object posed from a template: copies of the template's bones hang on it,
// its player holds the first frame of the template's action and stays there.
TEST_F(AniAction, PoseFromTemplateTakesItsBonesAndFreezesOnTheActionsFirstFrame)
{
    GRP_tdst_Group* skeleton = GRP_Create();
    skeleton->l_NbRefs = 1;  // held by the template
    OBJ_tdst_GameObject* bones[2];
    for (OBJ_tdst_GameObject*& b : bones)
    {
        b = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Hierarchy);
        GRP_AddObject(skeleton, b);
    }
    bones[1]->pst_Base->pst_Hierarchy->pst_Father = bones[1]->pst_Base->pst_Hierarchy->pst_InitialFather = bones[0];
    m_Anim->pst_TemplateSkeleton = skeleton;

    OBJ_tdst_GameObject* posed = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject);
    OBJ_ChangeIdentityFlags(posed, posed->ul_IdentityFlags | OBJ_C_IdentityFlag_Anims, 0xFFFFFFFFu);
    ANI_tdst_Anim* anim = ANI_GetAnim(posed);
    ANI_SetPoseFromTemplate(posed, m_Object, 9);  // no such action: only the skeleton and bone map
    ASSERT_NE(anim->pst_Skeleton, nullptr);
    EXPECT_EQ(anim->apst_Players[0], nullptr);
    GRP_tdst_Group* own = anim->pst_Skeleton;
    ASSERT_EQ(own->l_Count, 2);
    EXPECT_NE(own->ppst_Objects[0], bones[0]) << "copies of the template's bones";
    EXPECT_EQ(OBJ_GetFather(own->ppst_Objects[0]), posed);
    EXPECT_EQ(OBJ_GetFather(own->ppst_Objects[1]), own->ppst_Objects[0]);
    EXPECT_EQ(skeleton->l_NbRefs, 2);

    ACT_tdst_Action* run = m_Anim->pst_ActionKit->apst_Actions[1];
    EVE_tdst_TrackListData* first = run->pst_Items[0].apst_TrackList[0];
    const int32_t kitRefs = first->l_NbRefs;
    ANI_SetPoseFromTemplate(posed, m_Object, 1);
    EXPECT_EQ(anim->pst_Skeleton, own) << "the same skeleton is not taken twice";
    EXPECT_EQ(skeleton->l_NbRefs, 2);
    ANI_tdst_ActionPlayer* main = anim->apst_Players[0];
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->st_Player.pst_Channels[0].st_List.pst_Data, first);
    EXPECT_EQ(first->l_NbRefs, kitRefs + 1) << "the kit-less player holds its list";
    EXPECT_EQ(main->st_Player.f_Frequency, 0.0f);
    ANI_StepObject(posed, anim, 0.25f, nullptr);
    float e = -1.0f;
    EVE_GetTrackTime(&main->st_Player.pst_Channels[0].st_List, 0, &e, nullptr);
    EXPECT_EQ(e, 0.0f) << "frozen on the first frame";
    EXPECT_NEAR(posed->pst_Matrices->T.x, 0.0f, 1e-6f);

    OBJ_GameObject_Remove(posed, false);
    EXPECT_EQ(first->l_NbRefs, kitRefs);
    EXPECT_EQ(skeleton->l_NbRefs, 1);
    for (OBJ_tdst_GameObject* b : bones) OBJ_GameObject_Remove(b, false);
}

TEST_F(AniAction, SecondaryFadeIn9ReachesFullWeightAfterASixthOfASecond)
{
    ANI_SetSecondaryAction(m_Object, 3, false);
    ANI_tdst_ActionPlayer* p = m_Anim->pst_SecondaryPlayer;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->uc_FadeIn, 9);
    EXPECT_TRUE(m_Anim->uc_Players & 0x10);
    EXPECT_NEAR(ANI_SecondaryPlayer_ComputeWeight(p, 1.0f / 12.0f), 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(ANI_SecondaryPlayer_ComputeWeight(p, 1.0f / 6.0f), 1.0f);
    EXPECT_EQ(ANI_SecondaryPlayer_ComputeWeight(p, 0.0f), 0.0f);
    EXPECT_EQ(p->aul_TrackMask[0], 0u) << "its track drives the object, no bone";
    ANI_StopSecondaryAction(m_Object);
    EXPECT_FALSE(m_Anim->uc_Players & 0x10);
}

TEST_F(AniAction, BlendOutPlaysItsOwnItemsThenHoldsMovingAtItsEndSpeed)
{
    ACT_Action_Set(m_Object, 4, false, nullptr);
    Step(0.25f);
    ACT_Action_Set(m_Object, 0, false, nullptr);
    ANI_tdst_ActionPlayer* out = m_Anim->apst_Players[1];
    ASSERT_NE(out, nullptr);
    ASSERT_TRUE(m_Anim->uc_Players & 0x02) << "blending out";
    EXPECT_EQ(out->w_Action, 4);
    EXPECT_EQ(m_Anim->uw_CurrentAction, 0);
    float e = 0.0f;
    EVE_GetTrackTime(&out->st_Player.pst_Channels[0].st_List, 0, &e, nullptr);
    EXPECT_NEAR(e, 0.25f, 1e-5f) << "the old lists keep their time on the blend-out player";

    Step(0.3f);  // item 0 of the old action ends 0.05 s into the step
    EXPECT_EQ(out->uc_Item, 1) << "the blend-out action advances its own item";
    EVE_GetTrackTime(&out->st_Player.pst_Channels[0].st_List, 0, &e, nullptr);
    EXPECT_NEAR(e, 0.05f, 1e-4f);
    EXPECT_FALSE(out->uc_State & 0x02);

    Step(0.5f);  // item 1 ends 0.05 s into the step: the old action has run out
    EXPECT_TRUE(out->uc_State & 0x02) << "holds";
    EXPECT_TRUE(out->uw_Flags & ANI_C_PlayerFlag_Finished);
    EXPECT_TRUE(out->uc_Flags & 0x04);
    ASSERT_TRUE(m_Anim->uc_Players & 0x02) << "0.8 s of a 1 s cross-fade";
    // The end speed of the old item: 30 units over 30 frames, 60 per second.
    float held = out->st_Matrix.T.x;
    Step(0.1f);
    EXPECT_NEAR(out->st_Matrix.T.x - held, 6.0f, 1e-3f);
    Step(0.2f);
    EXPECT_FALSE(m_Anim->uc_Players & 0x02) << "the cross-fade has ended";
}

// The action fading out moves on from where the object stands, through the
// reference it was playing in: the action starting beside it re-bases the
// object's own reference where the object is, which would otherwise move the
// old action's next key (15 units into its cycle) that far ahead.
TEST_F(AniAction, AnActionFadingOutGoesOnFromWhereTheObjectStands)
{
    ACT_Action_Set(m_Object, 4, false, nullptr);
    Step(0.25f);
    const float x = m_Object->pst_Matrices->T.x;
    ASSERT_NEAR(x, 15.0f, 1e-3f);
    ACT_Action_Set(m_Object, 0, false, nullptr);
    ASSERT_TRUE(m_Anim->uc_Players & 0x02) << "blending out";
    for (int frame = 0; frame < 10; ++frame)
    {
        const float before = m_Object->pst_Matrices->T.x;
        Step(1.0f / 60.0f);
        EXPECT_NEAR(m_Object->pst_Matrices->T.x - before, 1.0f, 0.01f)
            << "frame " << frame << ": both actions move 60 units a second";
    }
}

// The action fading out starts its next item during the cross-fade: the
// item's first key re-bases the reference that action plays in, not the
// object's, which the action fading in moves the object through.
TEST_F(AniAction, AnItemStartingWhileItsActionFadesOutLeavesTheNewActionsReference)
{
    ACT_Action_Set(m_Object, 4, false, nullptr);
    for (int frame = 0; frame < 25; ++frame) Step(1.0f / 60.0f);
    ACT_Action_Set(m_Object, 0, false, nullptr);
    ASSERT_TRUE(m_Anim->uc_Players & 0x02) << "blending out";
    for (int frame = 0; frame < 12; ++frame)
    {
        const float before = m_Object->pst_Matrices->T.x;
        Step(1.0f / 60.0f);
        EXPECT_NEAR(m_Object->pst_Matrices->T.x - before, 1.0f, 0.01f)
            << "frame " << frame << ": both actions move 60 units a second, across the old one's next item";
    }
    ASSERT_NE(m_Anim->apst_Players[1], nullptr);
    EXPECT_EQ(m_Anim->apst_Players[1]->uc_Item, 1) << "the old action went on to its next item";
}

// An action that has ended holds the object where it stands while the next
// one fades in: the cross-fade starts from there, not from where the ended
// action's cycle began.
TEST_F(AniAction, AnEndedActionFadingOutHoldsTheObjectWhereItStands)
{
    ACT_Action_Set(m_Object, 4, false, nullptr);
    for (int frame = 0; frame < 70; ++frame) Step(1.0f / 60.0f);
    ASSERT_TRUE(m_Anim->apst_Players[0]->uw_Flags & ANI_C_PlayerFlag_Finished) << "both items played";
    const float x = m_Object->pst_Matrices->T.x;
    ASSERT_GT(x, 25.0f) << "moved by its items";
    ACT_Action_Set(m_Object, 0, false, nullptr);
    ASSERT_TRUE(m_Anim->uc_Players & 0x02) << "blending out";
    for (int frame = 0; frame < 10; ++frame)
    {
        const float before = m_Object->pst_Matrices->T.x;
        Step(1.0f / 60.0f);
        const float moved = m_Object->pst_Matrices->T.x - before;
        EXPECT_GE(moved, -1e-3f) << "frame " << frame << ": never back";
        EXPECT_LE(moved, 1.0f + 1e-3f) << "frame " << frame << ": no faster than the new action";
    }
}

// A secondary action moves the object through the object's own reference:
// its root keys are a move from where the object stands, not a place in the
// world.
TEST_F(AniAction, ASecondaryActionMovesTheObjectFromWhereItStands)
{
    ACT_Action_Set(m_Object, 0, false, nullptr);
    for (int frame = 0; frame < 30; ++frame) Step(1.0f / 60.0f);
    ANI_SetSecondaryAction(m_Object, 3, false);
    for (int frame = 0; frame < 20; ++frame)
    {
        const float before = m_Object->pst_Matrices->T.x;
        Step(1.0f / 60.0f);
        const float moved = m_Object->pst_Matrices->T.x - before;
        EXPECT_GE(moved, -1e-3f) << "frame " << frame;
        EXPECT_LE(moved, 2.0f + 1e-3f) << "frame " << frame;
    }
    ANI_StopSecondaryAction(m_Object);
}

TEST_F(AniAction, RootMotionGoesToTheDynamicsInModes6And0)
{
    // Mode 0 with a velocity output: back at the origin, the move per second out.
    ACT_Action_Set(m_Object, 0, false, nullptr);
    MATH_tdst_Vector v{};
    ANI_StepObject(m_Object, m_Anim, 0.25f, &v);
    EXPECT_NEAR(v.x, 60.0f, 1e-3f) << "15 units in 0.25 s";
    EXPECT_NEAR(m_Object->pst_Matrices->T.x, 0.0f, 1e-5f);

    // Mode 6 without dynamics keeps the move in the matrix.
    ACT_Action_Set(m_Object, 5, false, nullptr);
    float before = m_Object->pst_Matrices->T.x;
    Step(0.25f);
    EXPECT_NEAR(m_Object->pst_Matrices->T.x - before, 15.0f, 1e-3f);

    // Mode 6 with dynamics: the object stays, its dynamics speed carries the move.
    OBJ_ChangeIdentityFlags(m_Object, m_Object->ul_IdentityFlags | OBJ_C_IdentityFlag_Dyna, 0xFFFFFFFFu);
    DYN_tdst_Dynamics* dyn = DYN_GetObjectDynamics(m_Object);
    ASSERT_NE(dyn, nullptr);
    ACT_Action_Set(m_Object, int32_t(0x80000005u), false, nullptr);
    before = m_Object->pst_Matrices->T.x;
    Step(0.25f);
    EXPECT_NEAR(m_Object->pst_Matrices->T.x, before, 1e-5f);
    MATH_tdst_Vector speed;
    DYN_GetSpeedVector(dyn, &speed);
    EXPECT_NEAR(speed.x, 60.0f, 1e-3f);
    // Mode 0 without a velocity output leaves the move in the matrix and the speed alone.
    ACT_Action_Set(m_Object, int32_t(0x80000001u), false, nullptr);
    v = {};
    DYN_SetSpeedVector(dyn, &v);
    before = m_Object->pst_Matrices->T.x;
    Step(0.25f);
    EXPECT_GT(m_Object->pst_Matrices->T.x - before, 1.0f);
    DYN_GetSpeedVector(dyn, &speed);
    EXPECT_EQ(speed.x, 0.0f);
}

// A mode-6 action hands each step's move to the dynamics, frame after frame:
// the dynamics step carries the reference along with the object, so the
// reference goes back by the move it handed over, and a sight set on the
// object (which applies the players at once) does not move it a second time.
TEST_F(AniAction, AMode6ActionHandsItsMoveToTheDynamicsEveryFrame)
{
    DYN_tdst_Dynamics* dyn = PlayPushed();
    ASSERT_NE(dyn, nullptr);
    const float saved = TIM_gf_FrameTime;
    for (int frame = 0; frame < 8; ++frame)
    {
        const float before = m_Object->pst_Matrices->T.x;
        Step(1.0f / 60.0f);
        ANI_ApplyActionPlayersNow(m_Object, 3);
        EXPECT_NEAR(m_Object->pst_Matrices->T.x, before, 1e-4f) << "frame " << frame << ": the object stays";
        TIM_gf_FrameTime = 1.0f / 60.0f;
        DYN_StepObject(m_Object);
        EXPECT_NEAR(m_Object->pst_Matrices->T.x - before, 1.0f, 0.01f)
            << "frame " << frame << ": the dynamics moves it one frame of 60 units a second";
    }
    TIM_gf_FrameTime = saved;
}

// A script that places a mode-6 object between two steps moves its
// reference with it: the steps after hand the dynamics the action's own move
// only, never the way back to where the object stood before.
TEST_F(AniAction, AMode6ObjectPlacedByAScriptKeepsHandingOnlyTheActionsMove)
{
    DYN_tdst_Dynamics* dyn = PlayPushed();
    ASSERT_NE(dyn, nullptr);
    const float saved = TIM_gf_FrameTime;
    for (int frame = 0; frame < 10; ++frame)
    {
        Step(1.0f / 60.0f);
        MATH_tdst_Vector speed;
        DYN_GetSpeedVector(dyn, &speed);
        EXPECT_NEAR(speed.x, 60.0f, 0.5f) << "frame " << frame;
        EXPECT_NEAR(speed.y, 0.0f, 0.5f) << "frame " << frame;
        EXPECT_NEAR(speed.z, 0.0f, 0.5f) << "frame " << frame;
        // Frames 3 and 4: the script carries the object up and aside.
        if (frame == 3 || frame == 4)
        {
            MATH_tdst_Vector to = m_Object->pst_Matrices->T;
            to.y += 3.0f, to.z += 0.5f;
            AI_EvalFunc_OBJSetPos_C(m_Object, &to);
        }
        const MATH_tdst_Vector before = m_Object->pst_Matrices->T;
        TIM_gf_FrameTime = 1.0f / 60.0f;
        DYN_StepObject(m_Object);
        EXPECT_NEAR(m_Object->pst_Matrices->T.x - before.x, 1.0f, 0.01f) << "frame " << frame;
        EXPECT_NEAR(m_Object->pst_Matrices->T.y, frame < 3 ? 0.0f : frame == 3 ? 3.0f : 6.0f, 0.01f) << "frame " << frame;
    }
    TIM_gf_FrameTime = saved;
}

TEST(AniObject, AnActionAskedOfAnAnimatedObjectWithoutAKitIsRefusedAndLogged)
{
    kootest::TempDir dir(true);
    ERR_InitLog();
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject);
    OBJ_ChangeIdentityFlags(o, o->ul_IdentityFlags | OBJ_C_IdentityFlag_Anims, 0xFFFFFFFFu);
    o->st_Keys.ul_AI = 0x3d000123u;
    ANI_tdst_Anim* anim = ANI_GetAnim(o);
    ASSERT_NE(anim, nullptr);
    for (int32_t action : {0, 7, int32_t(0x80000003u)}) ACT_Action_Set(o, action, true, nullptr);
    EXPECT_EQ(anim->uw_CurrentAction, 0xFFFF);
    EXPECT_EQ(anim->apst_Players[0], nullptr);
    OBJ_GameObject_Remove(o, false);
    ERR_CloseLog();
    const std::string log = kootest::ReadFile("KOO.LOG");
    for (const char* line : {"object of AI key 0x3d000123 has no action kit: action 0 refused",
                             "object of AI key 0x3d000123 has no action kit: action 7 refused",
                             "object of AI key 0x3d000123 has no action kit: action 3 refused"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

TEST(AniShapeBlend, Curves)
{
    struct Case
    {
        float v;
        bool in, out;
        float want;
    } cases[] = {
        {0.25f, false, false, 0.25f}, {0.25f, true, false, 0.0625f}, {0.25f, false, true, 0.4375f},
        {0.25f, true, true, 0.125f},  {0.75f, true, true, 0.875f},   {0.5f, true, true, 0.5f},
        {1.0f, true, true, 1.0f},     {0.0f, true, false, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ANI_ShapeBlend(c.v, c.in, c.out), c.want) << c.v << " in " << c.in << " out " << c.out;
}

// A duplicated animated object gets bones of its own, fathered to it, and a
// main player of its own on the same lists.
TEST(AniObject, DuplicateGetsItsOwnBonesFatheredToIt)
{
    const uint32_t base = OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject;
    OBJ_tdst_GameObject* owner = OBJ_GameObject_Create(base);
    OBJ_ChangeIdentityFlags(owner, owner->ul_IdentityFlags | OBJ_C_IdentityFlag_Anims, 0xFFFFFFFFu);
    OBJ_tdst_GameObject* templates[2];
    GRP_tdst_Group* skeleton = GRP_Create();
    for (OBJ_tdst_GameObject*& t : templates)
    {
        t = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Hierarchy);
        GRP_AddObject(skeleton, t);
    }
    templates[1]->pst_Base->pst_Hierarchy->pst_Father = templates[1]->pst_Base->pst_Hierarchy->pst_InitialFather = templates[0];
    // The second bone shows a geometry.
    GFX_InitObjectTypes();
    GFX_tdst_Object* geometry = GFX_Object_Create(GFX_C_Type_Geometry);
    GFX_Object_Init(geometry, GFX_C_Type_Geometry);
    GFX_Retain(geometry);  // the test's own
    OBJ_ChangeIdentityFlags(templates[1], templates[1]->ul_IdentityFlags | OBJ_C_IdentityFlag_Visu, 0xFFFFFFFFu);
    auto* visual = static_cast<OBJ_tdst_Visual*>(templates[1]->pst_Base->p_VisualOrAnim);
    visual->pst_GO = GFX_Retain(geometry);
    visual->ul_DrawMask = 0;
    ANI_tdst_Anim* anim = ANI_GetAnim(owner);
    anim->pst_TemplateSkeleton = skeleton;
    ANI_AttachAnimation(owner, nullptr);
    EXPECT_EQ(anim->uc_BoneVisualFlags, 0x01) << "a bone shows a geometry";
    GRP_tdst_Group* bones = anim->pst_Skeleton;
    ASSERT_NE(bones, nullptr);
    ASSERT_EQ(bones->l_Count, 2);
    EXPECT_NE(bones->ppst_Objects[0], templates[0]) << "copies of the skeleton";
    EXPECT_EQ(OBJ_GetFather(bones->ppst_Objects[0]), owner) << "a bone without a father gets the owner";
    EXPECT_EQ(OBJ_GetFather(bones->ppst_Objects[1]), bones->ppst_Objects[0]) << "fathers re-pointed to the copies";
    EXPECT_TRUE(bones->ppst_Objects[1]->ul_IdentityFlags & OBJ_C_IdentityFlag_Bone);
    EXPECT_EQ(ANI_GetBoneOwner(bones->ppst_Objects[1]), owner);

    OBJ_tdst_GameObject* copy = OBJ_GameObject_Duplicate(nullptr, owner, false, false, nullptr);
    ANI_tdst_Anim* copied = ANI_GetAnim(copy);
    ASSERT_NE(copied, nullptr);
    ASSERT_NE(copied->pst_Skeleton, nullptr);
    EXPECT_NE(copied->pst_Skeleton, bones);
    EXPECT_NE(copied->pst_Skeleton->ppst_Objects[0], bones->ppst_Objects[0]);
    EXPECT_EQ(OBJ_GetFather(copied->pst_Skeleton->ppst_Objects[0]), copy) << "the copy's bones hang on the copy";
    EXPECT_EQ(OBJ_GetFather(copied->pst_Skeleton->ppst_Objects[1]), copied->pst_Skeleton->ppst_Objects[0]);
    EXPECT_EQ(ANI_GetBoneOwner(copied->pst_Skeleton->ppst_Objects[1]), copy);
    EXPECT_EQ(skeleton->l_NbRefs, 2) << "the template is shared";
    EXPECT_EQ(copied->uc_BoneVisualFlags, 0x01) << "its bones show the same";
    OBJ_GameObject_Remove(copy, false);
    OBJ_GameObject_Remove(owner, false);
    for (OBJ_tdst_GameObject* t : templates) OBJ_GameObject_Remove(t, false);
    EXPECT_EQ(geometry->l_RefCount, 1) << "only the test holds it still";
    GFX_Release(geometry);
}

// Bones placed in the owner's world and links, and bones lent to another object.
TEST(AniObject, AttachedBonesJoinTheWorldAndTheOwnersLinks)
{
    WOR_tdst_World world{};
    ARR_PtrValueTable_Init(&world.st_AllWorldObjects, 16, ARR_Cf_NoCompaction);
    const uint32_t base = OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject;
    OBJ_tdst_GameObject* owner = OBJ_GameObject_Create(base);
    OBJ_ChangeIdentityFlags(owner,
                            owner->ul_IdentityFlags | OBJ_C_IdentityFlag_Anims | OBJ_C_IdentityFlag_AddMatrix |
                                OBJ_C_IdentityFlag_AddMatArePointer,
                            0xFFFFFFFFu);
    OBJ_SetAddMatrixCount(owner, 3, true);
    owner->pst_World = &world;
    GRP_tdst_Group* group = GRP_Create();
    OBJ_tdst_GameObject* bones[2];
    for (OBJ_tdst_GameObject*& b : bones)
    {
        b = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject);
        GRP_AddObject(group, b);
    }
    GRP_AttachBones(group, owner);
    auto* links = static_cast<OBJ_tdst_MatrixRef*>(owner->pst_Base->pst_AddMatrices->p_Entries);
    for (int i = 0; i < 2; i++)
    {
        EXPECT_TRUE(ARR_PtrValueTable_Find(&world.st_AllWorldObjects, bones[i])) << "bone " << i << " in the world";
        EXPECT_EQ(links[i].pst_Matrix, bones[i]->pst_Matrices) << "link " << i;
        EXPECT_EQ(links[i].pst_Object, bones[i]);
    }
    EXPECT_EQ(links[2].pst_Object, nullptr) << "no third bone";
    EXPECT_EQ(bones[0]->pst_World, &world) << "the bone group's release takes it out of this world";
    EXPECT_EQ(world.st_AllWorldObjects.ul_NbUsed, 2u) << "each bone once";
    GRP_AddSkeletonToWorld(group, &world);
    EXPECT_EQ(world.st_AllWorldObjects.ul_NbUsed, 2u) << "already there";

    // Links resolve to a global matrix (-1) or an additional matrix of the linked object.
    OBJ_tdst_GameObject* other = OBJ_GameObject_Create(base);
    OBJ_ChangeIdentityFlags(other, other->ul_IdentityFlags | OBJ_C_IdentityFlag_AddMatrix, 0xFFFFFFFFu);
    OBJ_SetAddMatrixCount(other, 2, false);
    links[0] = {nullptr, other, -1};
    links[1] = {nullptr, other, 1};
    links[2] = {nullptr, other, 2};
    ANI_ResolveBoneLinks(owner);
    EXPECT_EQ(links[0].pst_Matrix, other->pst_Matrices);
    EXPECT_EQ(links[1].pst_Matrix, static_cast<MATH_tdst_Matrix*>(other->pst_Base->pst_AddMatrices->p_Entries) + 1);
    EXPECT_EQ(links[2].pst_Matrix, nullptr) << "past the linked object's matrices";

    // Released, the bones leave the world's table before they are freed.
    GRP_ReleaseBoneGroup(group, false);
    EXPECT_EQ(world.st_AllWorldObjects.ul_NbUsed, 0u);
    owner->pst_World = nullptr;
    OBJ_GameObject_Remove(other, false);
    OBJ_GameObject_Remove(owner, false);
    ARR_Table_Free(&world.st_AllWorldObjects);
}

TEST(AniObject, BorrowedBonesHangOnTheBorrowerUntilReturned)
{
    const uint32_t base = OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject;
    OBJ_tdst_GameObject* objects[2];
    GRP_tdst_Group* groups[2];
    OBJ_tdst_GameObject* bones[2];
    for (int i = 0; i < 2; i++)
    {
        objects[i] = OBJ_GameObject_Create(base);
        OBJ_ChangeIdentityFlags(objects[i], objects[i]->ul_IdentityFlags | OBJ_C_IdentityFlag_Anims, 0xFFFFFFFFu);
        groups[i] = GRP_Create();
        bones[i] = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject);
        GRP_AddObject(groups[i], bones[i]);
        GRP_AttachBones(groups[i], objects[i]);
        ANI_GetAnim(objects[i])->pst_Skeleton = groups[i];
    }
    ANI_tdst_Anim* anim = ANI_GetAnim(objects[0]);
    ANI_BorrowBones(objects[0], objects[1]);
    EXPECT_EQ(anim->pst_Skeleton, groups[1]);
    EXPECT_EQ(OBJ_GetFather(bones[1]), objects[0]);
    EXPECT_EQ(ANI_GetBoneOwner(bones[1]), objects[0]);
    ANI_BorrowBones(objects[0], objects[1]);
    EXPECT_EQ(anim->pst_SavedSkeleton, groups[0]) << "a second borrow keeps the own group aside";
    ANI_ReturnBones(objects[0], objects[1]);
    EXPECT_EQ(anim->pst_Skeleton, groups[0]);
    EXPECT_EQ(anim->pst_SavedSkeleton, nullptr);
    EXPECT_EQ(OBJ_GetFather(bones[1]), objects[1]);
    EXPECT_EQ(OBJ_GetFather(bones[0]), objects[0]);
    for (int i = 0; i < 2; i++)
    {
        ANI_GetAnim(objects[i])->pst_Skeleton = nullptr;
        OBJ_GameObject_Remove(bones[i], false);
        OBJ_GameObject_Remove(objects[i], false);
        GRP_Release(groups[i]);
    }
}

// Objects loaded with one kit key share one kit record, and so does a
// duplicate: each holder that goes leaves the kit whole for the others, and
// the last one frees the kit with its actions and track lists.
TEST(AniKitSharing, HoldersThatGoLeaveTheKitToTheOthersAndTheLastFreesIt)
{
    constexpr uint32_t kObjA = 0x2D000101u, kObjB = 0x2D000102u;
    constexpr uint32_t kBase = 0x1000, kExtended = 0x2000;
    contentkit::ContainerWriter w;
    Action idle, run;
    idle.loopItem = run.loopItem = 0;
    idle.items = {ItemOf(kL60)};
    run.items = {ItemOf(kL30)};
    w.AddFile(kKit, ActionWriter::Kit({kA0, kA1}));
    w.AddFile(kA0, ActionWriter::Write(idle));
    w.AddFile(kA1, ActionWriter::Write(run));
    w.AddFile(kL30, Moving(30));
    w.AddFile(kL60, Moving(60));
    for (uint32_t key : {kObjA, kObjB})
    {
        contentkit::Gao gao;
        gao.identity = kBase | kExtended | OBJ_C_IdentityFlag_Anims;
        gao.actionKitKey = kKit;
        w.AddFile(key, contentkit::WriteGao(gao, false));
    }
    bigtest::OpenContainer open(w.Build());
    uint32_t size = 0;
    BIG_ReadFileToTemp(BIG_FindPositionOfKey(kObjA), &size, 1);  // the container's read buffer stays open
    ixo::Allocator* heap = MEM_GetDefaultAllocator();
    const uint32_t live = heap->GetLiveCount();
    LOA_InitAddressTables();
    void* loaded[2] = {};
    LOA_AddPendingRef(kObjA, &loaded[0], &OBJ_ul_CallbackLoadGameObject, LOA_C_MustExist);
    LOA_AddPendingRef(kObjB, &loaded[1], &OBJ_ul_CallbackLoadGameObject, LOA_C_MustExist);
    LOA_Resolve();
    auto* a = static_cast<OBJ_tdst_GameObject*>(loaded[0]);
    auto* b = static_cast<OBJ_tdst_GameObject*>(loaded[1]);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    for (OBJ_tdst_GameObject* o : {a, b}) ANI_AttachAnimation(o, nullptr);
    ACT_tdst_ActionKit* kit = ANI_GetAnim(a)->pst_ActionKit;
    ASSERT_NE(kit, nullptr);
    ASSERT_EQ(ANI_GetAnim(b)->pst_ActionKit, kit) << "one record for one key";
    OBJ_tdst_GameObject* c = OBJ_GameObject_Duplicate(nullptr, b, false, false, nullptr);
    ASSERT_EQ(ANI_GetAnim(c)->pst_ActionKit, kit);
    EXPECT_EQ(kit->w_NbRefs, 3);
    // Setting the kit an object holds already changes nothing in the kit.
    ANI_SetActionKit(a, kit);
    EXPECT_EQ(kit->w_NbRefs, 3);
    for (OBJ_tdst_GameObject* o : {a, b, c}) ACT_Action_Set(o, 0, false, nullptr);

    // The survivors still change actions and play them.
    for (OBJ_tdst_GameObject* gone : {a, b})
    {
        OBJ_GameObject_Remove(gone, false);
        for (OBJ_tdst_GameObject* o : {b, c})
        {
            if (o == gone) continue;
            ASSERT_NE(kit->apst_Actions[0], nullptr);
            ASSERT_NE(kit->apst_Actions[1], nullptr);
            ANI_tdst_Anim* anim = ANI_GetAnim(o);
            const uint16_t next = anim->uw_CurrentAction == 0 ? 1 : 0;
            ACT_Action_Set(o, next, false, nullptr);
            EXPECT_EQ(anim->uw_CurrentAction, next);
            EXPECT_EQ(anim->pst_CurrentAction, kit->apst_Actions[next]);
            ANI_StepObject(o, anim, 0.1f, nullptr);
            const float x = o->pst_Matrices->T.x;
            ANI_StepObject(o, anim, 0.1f, nullptr);
            EXPECT_NEAR(o->pst_Matrices->T.x - x, 6.0f, 1e-3f) << "the action plays";
        }
    }
    EXPECT_EQ(kit->w_NbRefs, 1);
    OBJ_GameObject_Remove(c, false);
    LOA_ClearAddressTables();
    EXPECT_EQ(heap->GetLiveCount(), live) << "the kit, its actions and lists went with the last holder";
}
