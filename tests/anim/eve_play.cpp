// The event-track player: cycle ends and leftovers, steps of 0 and negative
// steps, go-to events, the owner's time factor, run-once AI events (through a
// recording stand-in of the AI runtime) and bone keys solved as two-bone
// chains (through a recording stand-in of the solver).

#include "AnimTestSupport.h"

#include "ai/AIeval.h"
#include "anim/EVEplay.h"
#include "base/memory/Allocator.h"
#include "collision/COLstruct.h"
#include "collision/COLzone.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "pc/TIMframe.h"

#include <cstring>
#include <deque>

using namespace animtest;
namespace key = contentkit::key;
using contentkit::Track;
using contentkit::TrackEvent;
using contentkit::TrackList;

namespace
{
// firstValue holds the first four node bytes, which AIEvent fills with the test's own number, so a
// call can be traced back to the event that made it.
struct AICall
{
    OBJ_tdst_GameObject* object;
    uint32_t count;
    int32_t firstValue;
};
std::vector<AICall> g_AICalls;
// Stands in for the node interpreter through EVE_gpfn_RunNodeList. With count 0 nothing is read
// from nodes and the recorded value stays 0.
bool RecordNodes(OBJ_tdst_GameObject* object, const uint8_t* nodes, uint32_t count, uint32_t*)
{
    int32_t v = 0;
    if (count) std::memcpy(&v, nodes, 4);
    g_AICalls.push_back({object, count, v});
    return false;
}

// The end position is kept by value, because the solver only gets a pointer to a matrix that may
// change after the call.
struct SolveCall
{
    float first, second;
    MATH_tdst_Vector end;
};
std::vector<SolveCall> g_Solves;
// The recorder solves nothing. It writes 9, 9, 9 into the root and 8, 8, 8 into the middle, so a
// test can tell which object's matrix was passed in which place and whether the player uses what
// the solver wrote.
void RecordSolve(MATH_tdst_Matrix* root, MATH_tdst_Matrix* middle, const MATH_tdst_Matrix* end, float first, float second)
{
    g_Solves.push_back({first, second, end->T});
    MATH_InitVector(&root->T, 9, 9, 9);
    MATH_InitVector(&middle->T, 8, 8, 8);
}

// Builds an event whose code is two nodes long. The value must stay in the first node, since
// RecordNodes reads it from the first four bytes.
TrackEvent AIEvent(uint16_t duration, uint16_t flags, int32_t value)
{
    TrackEvent e;
    e.duration = duration;
    e.flags = flags;
    e.nodes = {{value, 0x21, 0, 1}, {0, 0, 0, 31}};  // an int constant, then the end node
    return e;
}

// An event with no key data. Durations count sixtieths of a second, so 30 lasts 0.5 s; a duration
// of 0 is passed within the step that reaches it.
TrackEvent Wait(uint16_t duration, uint16_t flags = 0)
{
    TrackEvent e;
    e.duration = duration;
    e.flags = flags;
    return e;
}

// Position key stored as three plain floats (key flags 0x0001). The flags argument replaces the
// default 0x0080 rather than adding to it, so callers that want more bits must pass 0x0080 as
// well.
TrackEvent Pos(uint16_t duration, float x, float y, float z, uint16_t eventFlags = 0x0080)
{
    return KeyEvent(duration, 0x0001, key::Floats({x, y, z}), eventFlags);
}

class EvePlay : public testing::Test
{
protected:
    void SetUp() override
    {
        AI_BuildIdToRow();  // the loader fixes the events' AI code up to dispatch rows
        g_AICalls.clear();
        g_Solves.clear();
        // The real hooks must be saved before the recorders go in, or TearDown would restore the
        // recorders.
        m_SavedRun = EVE_gpfn_RunNodeList;
        m_SavedSolve = EVE_gpfn_SolveTwoBones;
        EVE_gpfn_RunNodeList = &RecordNodes;
        EVE_gpfn_SolveTwoBones = &RecordSolve;
        m_SavedStep = TIM_gf_FrameTime;
    }
    void TearDown() override
    {
        // The fixture owns the params of each list made by List, so they are freed here, ahead of
        // the loaded track data they were set up from.
        for (EVE_tdst_TrackList& l : m_Lists) MEM_Free(l.pst_Params);
        m_Loaded.clear();
        for (OBJ_tdst_GameObject* o : m_Objects) OBJ_GameObject_Remove(o, false);
        TIM_gf_FrameTime = m_SavedStep;
        EVE_gpfn_RunNodeList = m_SavedRun;
        EVE_gpfn_SolveTwoBones = m_SavedSolve;
    }
    /// An object with base data and the sub-records the flags ask for.
    OBJ_tdst_GameObject* Object(uint32_t flags)
    {
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject);
        // The new flags are joined to those the object already has, so the base and extended
        // records from its creation are kept.
        OBJ_ChangeIdentityFlags(o, o->ul_IdentityFlags | flags, 0xFFFFFFFFu);
        m_Objects.push_back(o);
        return o;
    }
    /// The list loaded, with params reset (tracks with flag 0x01 running).
    EVE_tdst_TrackList* List(const TrackList& l)
    {
        m_Loaded.push_back(std::make_unique<LoadedList>(l));
        EVE_tdst_TrackList list{};
        EVE_InitTrackParams(&list, m_Loaded.back()->Data());
        EVE_ResetAllTracks(&list);
        m_Lists.push_back(list);
        return &m_Lists.back();
    }
    // Plays one step the way an owner would, then clears the owner and its matrix.
    // TIM_gf_FrameTime is not put back here, which lets the time factor test check that the player
    // itself restored the step.
    bool Play(OBJ_tdst_GameObject* owner, EVE_tdst_TrackList* list, float step, float* left = nullptr)
    {
        EVE_gpst_Owner = owner;
        EVE_gpst_CurrentRefMatrix = OBJ_GetExtraMatrix(owner);
        TIM_gf_FrameTime = step;
        bool ended = EVE_PlayTrackList(list, left);
        EVE_gpst_Owner = nullptr;
        EVE_gpst_CurrentRefMatrix = nullptr;
        return ended;
    }
    std::vector<OBJ_tdst_GameObject*> m_Objects;
    std::vector<std::unique_ptr<LoadedList>> m_Loaded;
    // A deque, because List hands out pointers to its elements and push_back on a deque leaves
    // those valid; a vector could move them.
    std::deque<EVE_tdst_TrackList> m_Lists;
    float m_SavedStep = 0.0f;
    decltype(EVE_gpfn_RunNodeList) m_SavedRun = nullptr;
    decltype(EVE_gpfn_SolveTwoBones) m_SavedSolve = nullptr;
};
}  // namespace

// Track flag 0x02 makes the track loop. The first key lasts 1 s and the last one 0 s, so a step of
// 1.5 s reaches the end with 0.5 s left over. The track stays on the last key for that step, so
// its pose is seen, and goes back to event 0 on the next one.
TEST_F(EvePlay, LoopingTrackReportsTheCycleEndAtAZeroLengthLastKey)
{
    OBJ_tdst_GameObject* owner = Object(OBJ_C_IdentityFlag_Anims);
    EVE_tdst_TrackList* list = List(OneTrack(PlainTrack({Pos(60, 0, 0, 0), Pos(0, 10, 0, 0)}, 0x8000 | 0x0003)));
    // Starts at a value no leftover can have, so the check shows that the player wrote it.
    float left = -1.0f;
    EXPECT_TRUE(Play(owner, list, 1.5f, &left));
    EXPECT_NEAR(left, 0.5f, 1e-6f);
    EXPECT_EQ(list->pst_Params[0].uw_CurrentEvent, 1) << "kept on its last event";
    EXPECT_EQ(owner->pst_Matrices->T.x, 10.0f) << "the last key applied";
    EXPECT_FALSE(Play(owner, list, 0.1f, &left));
    EXPECT_EQ(list->pst_Params[0].uw_CurrentEvent, 0) << "the next step starts at the first event";
    EXPECT_NEAR(list->pst_Params[0].f_Time, 0.1f, 1e-6f);
    EXPECT_NEAR(owner->pst_Matrices->T.x, 1.0f, 1e-5f);

    // Without an animated owner the loop goes on without a report.
    OBJ_tdst_GameObject* plain = Object(0);
    EVE_tdst_TrackList* other = List(OneTrack(PlainTrack({Pos(60, 0, 0, 0), Pos(0, 10, 0, 0)}, 0x8000 | 0x0003)));
    EXPECT_FALSE(Play(plain, other, 1.5f, &left));
    EXPECT_EQ(other->pst_Params[0].uw_CurrentEvent, 0);
    EXPECT_NEAR(other->pst_Params[0].f_Time, 0.5f, 1e-6f);
}

// The last part steps 1.25 s into event 1 at 0.25 s, then back by 0.5 s: 0.25 s use up event 1 and
// the rest lands at 1.0 - 0.25 = 0.75 s in event 0. There x is 3 + 6 * 0.75 = 7.5.
TEST_F(EvePlay, StepZeroAppliesTheKeyAndNegativeStepStaysOnEventZero)
{
    OBJ_tdst_GameObject* owner = Object(0);
    EVE_tdst_TrackList* list = List(OneTrack(PlainTrack({Pos(60, 3, 4, 5), Pos(60, 9, 9, 9)}, 0x8000 | 0x0001)));
    Play(owner, list, 0.0f);
    EXPECT_EQ(owner->pst_Matrices->T.y, 4.0f);
    EXPECT_EQ(list->pst_Params[0].uw_CurrentEvent, 0);
    EXPECT_EQ(list->pst_Params[0].f_Time, 0.0f);
    EXPECT_TRUE(owner->pst_Matrices->lType & MATH_Cul_TypeTranslation);

    Play(owner, list, -0.5f);
    EXPECT_EQ(list->pst_Params[0].uw_CurrentEvent, 0);
    EXPECT_EQ(list->pst_Params[0].f_Time, 0.0f);
    EXPECT_TRUE(list->pst_Params[0].uw_Flags & EVE_C_ParamFlag_Running);

    // Backwards from the second event into the first.
    Play(owner, list, 1.25f);
    EXPECT_EQ(list->pst_Params[0].uw_CurrentEvent, 1);
    Play(owner, list, -0.5f);
    EXPECT_EQ(list->pst_Params[0].uw_CurrentEvent, 0);
    EXPECT_NEAR(list->pst_Params[0].f_Time, 0.75f, 1e-6f);
    EXPECT_NEAR(owner->pst_Matrices->T.x, 3.0f + 6.0f * 0.75f, 1e-5f);
}

// Event flag 0x0200 means go to the label given by the high bits, here 0x4000; without 0x0200 the
// same bits mark the event as the target. In the missing case the go-to event carries the only
// such bits and does not count as its own target.
TEST_F(EvePlay, GoToLabelJumpsAndAMissingLabelIsAWait)
{
    OBJ_tdst_GameObject* owner = Object(0);
    // Missing label: passed over like a wait.
    EVE_tdst_TrackList* missing = List(OneTrack(PlainTrack({Wait(30, 0x0200 | 0x4000), Pos(60, 1, 2, 3)}, 0x8001)));
    Play(owner, missing, 0.75f);
    EXPECT_EQ(missing->pst_Params[0].uw_CurrentEvent, 1);
    EXPECT_NEAR(missing->pst_Params[0].f_Time, 0.25f, 1e-6f);
    EXPECT_EQ(owner->pst_Matrices->T.z, 3.0f);
    // Found: back to the labelled event with the rest of the step.
    EVE_tdst_TrackList* loop = List(OneTrack(PlainTrack({Wait(30, 0x4000), Wait(0, 0x0200 | 0x4000), Wait(60)}, 0x8001)));
    Play(owner, loop, 0.75f);
    EXPECT_EQ(loop->pst_Params[0].uw_CurrentEvent, 0);
    EXPECT_NEAR(loop->pst_Params[0].f_Time, 0.25f, 1e-6f);
    // Two zero-length events sending each other back end the step instead of looping forever.
    EVE_tdst_TrackList* cycle = List(OneTrack(PlainTrack({Wait(0, 0x4000), Wait(0, 0x0200 | 0x4000)}, 0x8001)));
    Play(owner, cycle, 0.5f);
    // Either event is accepted as the stopping place; the point is that the call returns with a
    // valid index.
    EXPECT_LT(cycle->pst_Params[0].uw_CurrentEvent, 2);
}

// Event flag 0x0400 looks for the label in all tracks. Track 0 has no such label, so it keeps its
// place and plays the step a second time: 0.75 + 0.75 s would be 1.5 s, but its only event ends at
// 1.0 s and the track does not loop.
TEST_F(EvePlay, GoToLabelInEveryTrackRestartsFromTrackZeroInTheSameStep)
{
    OBJ_tdst_GameObject* owner = Object(0);
    TrackList l;
    // The labelled wait is 10 s long, so the full 0.75 s replayed from the label stays inside it.
    l.tracks = {PlainTrack({AIEvent(60, 0x0040, 11)}, 0x8001),
                PlainTrack({Wait(30), Wait(0, 0x0400 | 0x2000), Wait(600, 0x2000)}, 0x8001)};
    EVE_tdst_TrackList* list = List(l);
    Play(owner, list, 0.75f);
    ASSERT_EQ(g_AICalls.size(), 2u) << "track 0 played again after the restart";
    EXPECT_EQ(g_AICalls[0].object, owner);
    EXPECT_EQ(g_AICalls[0].firstValue, 11);
    // The int constant and the end node are both counted.
    EXPECT_EQ(g_AICalls[0].count, 2u);
    EXPECT_EQ(list->pst_Params[1].uw_CurrentEvent, 2);
    EXPECT_NEAR(list->pst_Params[1].f_Time, 0.75f, 1e-6f) << "the label's track played the whole step from the label";
    EXPECT_EQ(list->pst_Params[0].uw_CurrentEvent, 0);
    EXPECT_NEAR(list->pst_Params[0].f_Time, 1.0f, 1e-6f);
}

// A factor of 0.5 turns the 0.5 s step into 0.25 s of track time. At the cycle end the 0.25 s of
// track time left over is divided by the factor again, which gives 0.5 s in the caller's time.
TEST_F(EvePlay, TimeFactorScalesOnlyItsOwnersStep)
{
    OBJ_tdst_GameObject* slow = Object(OBJ_C_IdentityFlag_Events | OBJ_C_IdentityFlag_Anims);
    OBJ_tdst_GameObject* normal = Object(OBJ_C_IdentityFlag_Events);
    ASSERT_NE(slow->pst_Extended->pst_Events, nullptr);
    EXPECT_EQ(normal->pst_Extended->f_TimeFactor, 1.0f) << "1.0 when created";
    slow->pst_Extended->f_TimeFactor = 0.5f;
    // This owner has the Anims flag and the track loops (0x02); both are needed for the cycle end
    // to be reported further down.
    EVE_tdst_TrackList* a = List(OneTrack(PlainTrack({Wait(60), Pos(0, 0, 0, 0)}, 0x8003)));
    EVE_tdst_TrackList* b = List(OneTrack(PlainTrack({Wait(60)}, 0x8001)));
    Play(slow, a, 0.5f);
    EXPECT_NEAR(a->pst_Params[0].f_Time, 0.25f, 1e-6f);
    EXPECT_EQ(TIM_gf_FrameTime, 0.5f) << "the step is restored";
    Play(normal, b, 0.5f);
    EXPECT_NEAR(b->pst_Params[0].f_Time, 0.5f, 1e-6f);
    // The leftover of a cycle end comes back unscaled: 2.5 s at 0.5 is 1.25, 0.25 over.
    float left = 0.0f;
    EXPECT_TRUE(Play(slow, a, 2.0f, &left));
    EXPECT_NEAR(left, 0.5f, 1e-5f);
}

// Event flag 0x01 limits an AI event to one run per entry. Four steps of 0.1 s make 0.4 s, which
// stays inside the 0.5 s event, so the plain event runs four times and the run-once event once.
TEST_F(EvePlay, RunOnceAIEventFiresOnceWhileEntered)
{
    OBJ_tdst_GameObject* owner = Object(0);
    EVE_tdst_TrackList* once = List(OneTrack(PlainTrack({AIEvent(30, 0x0041, 1), Wait(30)}, 0x8001)));
    EVE_tdst_TrackList* every = List(OneTrack(PlainTrack({AIEvent(30, 0x0040, 2), Wait(30)}, 0x8001)));
    for (int i = 0; i < 4; i++)
    {
        Play(owner, once, 0.1f);
        Play(owner, every, 0.1f);
    }
    size_t onceCount = 0, everyCount = 0;
    for (const AICall& c : g_AICalls) (c.firstValue == 1 ? onceCount : everyCount)++;
    EXPECT_EQ(onceCount, 1u);
    EXPECT_EQ(everyCount, 4u);
    // A channel that is not the dominant one runs AI only on tracks with flag 0x08.
    EVE_gb_NotDominant = true;
    EVE_tdst_TrackList* hidden = List(OneTrack(PlainTrack({AIEvent(30, 0x0040, 3)}, 0x8001)));
    EVE_tdst_TrackList* shown = List(OneTrack(PlainTrack({AIEvent(30, 0x0040, 4)}, 0x8009)));
    Play(owner, hidden, 0.1f);
    Play(owner, shown, 0.1f);
    EVE_gb_NotDominant = false;
    EXPECT_EQ(g_AICalls.back().firstValue, 4);
    // Five calls from the loop plus one from the track with 0x08; the hidden track adds none.
    EXPECT_EQ(g_AICalls.size(), 6u);
}

// Loading, setup and playing all happen inside the callback, so the objects belong to the run that
// ends in the fatal error and not to the fixture. The flag is joined to 0x0040, which keeps the
// event an AI event.
TEST_F(EvePlay, AIWaitFlagsAreFatal)
{
    for (uint16_t flag : {uint16_t(0x0008), uint16_t(0x0010)})
    {
        std::string out = bigtest::FatalOutput([flag] {
            LoadedList loaded(OneTrack(PlainTrack({AIEvent(30, uint16_t(0x0040 | flag), 1)}, 0x8001)));
            EVE_tdst_TrackList list{};
            EVE_InitTrackParams(&list, loaded.Data());
            EVE_ResetAllTracks(&list);
            TIM_gf_FrameTime = 0.1f;
            EVE_PlayTrackList(&list, nullptr);
        });
        EXPECT_NE(out.find(flag == 0x0008 ? "EVE_C_EventFlag_WaitFalse no longer supported"
                                          : "EVE_C_EventFlag_WaitTrue no longer supported"),
                  std::string::npos)
            << out;
    }
}

// A bone key with key flag 0x20 puts the bone in the owner's space and
// solves its father and grandfather with their rest lengths.
TEST_F(EvePlay, BoneKeySolvesFatherAndGrandfather)
{
    // The hierarchy record holds the father links and local matrices used below, and the initial
    // position supplies the rest matrices. The owner has Anims because its p_VisualOrAnim is read
    // as an ANI_tdst_Anim.
    const uint32_t boneFlags = OBJ_C_IdentityFlag_Bone | OBJ_C_IdentityFlag_Hierarchy | OBJ_C_IdentityFlag_HasInitialPos;
    OBJ_tdst_GameObject* owner = Object(OBJ_C_IdentityFlag_Anims);
    OBJ_tdst_GameObject* g = Object(boneFlags);
    OBJ_tdst_GameObject* f = Object(boneFlags);
    OBJ_tdst_GameObject* b = Object(boneFlags);
    auto attach = [](OBJ_tdst_GameObject* child, OBJ_tdst_GameObject* father) {
        child->pst_Base->pst_Hierarchy->pst_Father = child->pst_Base->pst_Hierarchy->pst_InitialFather = father;
    };
    attach(g, owner);
    attach(f, g);
    attach(b, f);
    // The rest lengths are the lengths of these translations. Using 3 and 4 on different axes
    // makes swapped arguments show up.
    MATH_InitVector(&OBJ_GetInitialMatrix(f)->T, 0, 0, 3);
    MATH_InitVector(&OBJ_GetInitialMatrix(b)->T, 4, 0, 0);
    OBJ_tdst_GameObject* bones[3] = {g, f, b};
    GRP_tdst_Group group{bones, 3};
    // The group and its bone array live on the stack, so the skeleton pointer is cleared before
    // the test ends and TearDown removes the owner.
    static_cast<ANI_tdst_Anim*>(owner->pst_Base->p_VisualOrAnim)->pst_Skeleton = &group;

    // The last argument is the track's bone, an index into the group: 2 picks b.
    EVE_tdst_TrackList* list = List(OneTrack(PlainTrack({KeyEvent(60, 0x0021, key::Floats({1, 1, 1}))}, 0x8001, 2)));
    Play(owner, list, 0.0f);
    EXPECT_EQ(OBJ_GetFather(b), owner) << "the bone is placed in the owner's space";
    ASSERT_EQ(g_Solves.size(), 1u);
    EXPECT_FLOAT_EQ(g_Solves[0].first, 3.0f) << "the father's rest length";
    EXPECT_FLOAT_EQ(g_Solves[0].second, 4.0f) << "the bone's rest length";
    EXPECT_FLOAT_EQ(g_Solves[0].end.x, 1.0f) << "the bone's place as the key put it";
    EXPECT_EQ(g->pst_Matrices->T.x, 9.0f);
    EXPECT_EQ(f->pst_Matrices->T.x, 8.0f);
    EXPECT_FLOAT_EQ(f->pst_Base->pst_Hierarchy->st_LocalMatrix.T.x, -1.0f) << "the father's local matrix rebuilt";
    EXPECT_FLOAT_EQ(g->pst_Base->pst_Hierarchy->st_LocalMatrix.T.y, 9.0f) << "the grandfather's too";
    static_cast<ANI_tdst_Anim*>(owner->pst_Base->p_VisualOrAnim)->pst_Skeleton = nullptr;

    // The same key without 0x20 sends the bone back to its own father and solves nothing.
    attach(b, f);
    EVE_tdst_TrackList* plain = List(OneTrack(PlainTrack({KeyEvent(60, 0x0001, key::Floats({1, 1, 1}))}, 0x8001, 2)));
    static_cast<ANI_tdst_Anim*>(owner->pst_Base->p_VisualOrAnim)->pst_Skeleton = &group;
    // Only the current father is changed. The initial father is still f, and that is the link the
    // player has to follow to send the bone back.
    b->pst_Base->pst_Hierarchy->pst_Father = owner;
    Play(owner, plain, 0.0f);
    EXPECT_EQ(OBJ_GetFather(b), f);
    EXPECT_EQ(g_Solves.size(), 1u);
    static_cast<ANI_tdst_Anim*>(owner->pst_Base->p_VisualOrAnim)->pst_Skeleton = nullptr;
}

// Event flag 0x0800 makes a key hold. At 0.05 s of a key lasting 10/60 s, interpolation would give
// x = 5 - 4 * 0.3 = 3.8, so reading 5 proves the hold. The second step reaches 0.2 s, past the
// 0.167 s key, and the zone set keeps the place the hold key gave it.
TEST_F(EvePlay, AHoldKeyAlsoPlacesTheZoneSet)
{
    OBJ_tdst_GameObject* owner = Object(OBJ_C_IdentityFlag_Anims);
    COL_tdst_ZoneSet* zones = COL_CreateZoneSet(owner);
    ASSERT_NE(zones, nullptr);
    owner->ul_IdentityFlags |= OBJ_C_IdentityFlag_ZDM;  // as the reader sets it with the zone set
    EVE_tdst_TrackList* list =
        List(OneTrack(PlainTrack({Pos(10, 5, 6, 7, 0x0080 | 0x0800), Pos(10, 1, 1, 1)}, 0x8000 | 0x0001)));
    Play(owner, list, 0.05f);
    EXPECT_EQ(owner->pst_Matrices->T.x, 5.0f) << "held, no interpolation";
    EXPECT_EQ(zones->pst_Matrix->T.x, 5.0f);
    EXPECT_EQ(zones->pst_Matrix->T.z, 7.0f);
    Play(owner, list, 0.15f);  // into the second key, which does not hold
    EXPECT_EQ(owner->pst_Matrices->T.x, 1.0f);
    EXPECT_EQ(zones->pst_Matrix->T.x, 5.0f) << "only hold keys place it";
}
