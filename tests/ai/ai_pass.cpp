// The AI pass and the instance runner, with compiled test tracks that log
// which object and slot ran and answer a chosen status once.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIpass.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFmessage.h"
#include "engine/ENGine/ENGmain.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/OBJects/OBJmemory.h"
#include "engine/WORld/WORobjects.h"
#include "engine/WORld/WORworld.h"
#include "pc/TIMframe.h"
#include "support/AIAssembler.h"

namespace
{
// Runs the AI pass over a small world in which compiled functions stand in for scripts, and
// compares the order of runs with the expected one. The functions append to g_Runs, reading the
// current object and slot from the AI registers, so the log also proves that the pass set these.
// Answer can return a chosen status once, Grow can change the world in the middle of a pass, and
// Second marks replaced tracks and event procedures. The fixture's objects share one model, whose
// five init tracks fill their slots.
struct SlotRun
{
    OBJ_tdst_GameObject* object;
    int slot;
    bool operator==(const SlotRun&) const = default;
};
// In order of execution. Tests clear it between passes, because the comparison covers the whole
// list.
std::vector<SlotRun> g_Runs;
/// Status the next run of a slot answers once (then 1000); per object.
std::vector<std::pair<std::pair<OBJ_tdst_GameObject*, int>, int>> g_Answers;
// When set, the next run that finds a prepared answer installs this function in its own slot and
// clears the pointer.
AI_tdst_Function* g_SwitchTo = nullptr;

// Logs the run, then looks for an answer prepared for this object and slot. Without one it reports
// that it is done.
int Answer()
{
    OBJ_tdst_GameObject* o = AI_gpst_CurrentGameObject;
    g_Runs.push_back({o, AI_gi_CurrentTrack});
    for (auto it = g_Answers.begin(); it != g_Answers.end(); ++it)
        if (it->first == std::make_pair(o, AI_gi_CurrentTrack))
        {
            // The status is copied out first, because the erase ends the life of the entry.
            const int status = it->second;
            g_Answers.erase(it);
            if (g_SwitchTo)
            {
                AI_gpst_CurrentInstance->aul_TrackFunctions[AI_gi_CurrentTrack] = AI_FunctionToValue(g_SwitchTo);
                g_SwitchTo = nullptr;
            }
            return status;
        }
    return AI_Cl_CompiledDone;
}

/// Called once by the next run of Grow.
std::function<void()> g_DuringRun;

int Grow()
{
    g_Runs.push_back({AI_gpst_CurrentGameObject, AI_gi_CurrentTrack});
    // The exchange empties the global before the callback runs, so runs that follow cannot call it
    // a second time.
    if (g_DuringRun) std::exchange(g_DuringRun, nullptr)();
    return AI_Cl_CompiledDone;
}

int Second()
{
    // Adding 10 to the slot tells these runs apart from Answer's: slot 1 is logged as 11.
    g_Runs.push_back({AI_gpst_CurrentGameObject, 10 + AI_gi_CurrentTrack});
    return AI_Cl_CompiledDone;
}

class AiPass : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kootest::AIPrepare();
        g_Runs.clear();
        g_Answers.clear();
        for (auto& f : m_Tracks)
        {
            f.pfn_CompiledFunction = &Answer;
            f.w_NbRefs = 1;
        }
        m_Other.pfn_CompiledFunction = &Second;
        // Objects take their tracks from here when they are created, so a test that wants empty
        // slots must change this table before it calls Object.
        for (int n = 0; n < 5; ++n) m_Vars.apst_InitTracks[n] = &m_Tracks[n];
        m_Model.pst_VarDes = &m_Vars;
        m_Model.w_NbRefs = 1;
        m_Model.c_PostProcessed = 1;
        WOR_World_Init(&m_World, 64, true);
        TIM_gf_FrameTime = 0.02f;
    }
    void TearDown() override
    {
        // Objects leave while the world and the model still exist, since removal can run the
        // model's event procedures and gives back its reference.
        for (OBJ_tdst_GameObject* o : m_Objects)
        {
            WOR_World_DeactivateObject(o, &m_World);
            WOR_World_RemoveObject(&m_World, o);
            OBJ_GameObject_Remove(o, false);
        }
        WOR_World_Close(&m_World);
        // These functions are members of the fixture, so handles to them must not outlive it.
        for (auto& f : m_Tracks) AI_Handle_Forget(&f);
        AI_Handle_Forget(&m_Other);
        AI_ResetRegisters();
    }

    /// An AI object of the test model in the world (with hierarchy data when asked).
    OBJ_tdst_GameObject* Object(bool hierarchy = false, uint32_t more = 0)
    {
        uint32_t identity =
            OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject | OBJ_C_IdentityFlag_AI | more;
        if (hierarchy) identity |= OBJ_C_IdentityFlag_Hierarchy;
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(identity);
        auto* instance = OBJ_New<AI_tdst_Instance>();
        std::memset(instance, 0, sizeof *instance);
        // The model has to be set before the variables are allocated and the slots filled, since
        // the instance gets both from it.
        instance->pst_Model = &m_Model;
        AI_AllocInstanceVars(instance);
        AI_ReinitInstance(instance, 0);
        o->pst_Extended->pst_AI = instance;
        o->pst_World = &m_World;
        WOR_World_AddObject(&m_World, o, 0);
        WOR_World_ActivateObject(o, &m_World);
        OBJ_World_MarkLive(&m_World);
        // Remembered for TearDown; an object made in another way has to be removed by its test.
        m_Objects.push_back(o);
        return o;
    }

    AI_tdst_Function m_Tracks[5]{};
    AI_tdst_Function m_Other{};
    AI_tdst_Vars m_Vars{};
    AI_tdst_Model m_Model{};
    WOR_tdst_World m_World{};
    std::vector<OBJ_tdst_GameObject*> m_Objects;
};

std::vector<SlotRun> Slots(OBJ_tdst_GameObject* o, std::initializer_list<int> slots)
{
    std::vector<SlotRun> runs;
    for (int s : slots) runs.push_back({o, s});
    return runs;
}

TEST_F(AiPass, StatusesByTheirEffectOnLaterSlotsAndObjects)
{
    struct Case
    {
        int status;
        std::initializer_list<int> first;  // slots of the first object
        bool secondRuns;                   // the next object in the table runs
    };
    // The status is answered by slot 1 of the first object. The stop statuses end that object's
    // remaining slots, and AbortPass also keeps the next object from running. RunAgain shows slot
    // 1 twice and not endlessly, because the prepared answer is used up by the first run.
    const Case cases[] = {
        {AI_Cl_Yield, {0, 1, 2, 3, 4}, true},   {AI_Cl_StopInstance, {0, 1}, true},
        {AI_Cl_NextSlot, {0, 1, 2, 3, 4}, true}, {AI_Cl_AbortPass, {0, 1}, false},
        {AI_Cl_TrackEnded, {0, 1, 2, 3, 4}, true}, {AI_Cl_RunAgain, {0, 1, 1, 2, 3, 4}, true},
        {AI_Cl_StopKeepCursor, {0, 1}, true},    {AI_Cl_CompiledDone, {0, 1, 2, 3, 4}, true},
    };
    OBJ_tdst_GameObject* a = Object();
    OBJ_tdst_GameObject* b = Object();
    for (const Case& c : cases)
    {
        g_Runs.clear();
        g_Answers = {{{a, 1}, c.status}};
        AI_RunWorld(&m_World);
        std::vector<SlotRun> expected = Slots(a, c.first);
        if (c.secondRuns)
            for (SlotRun r : Slots(b, {0, 1, 2, 3, 4})) expected.push_back(r);
        EXPECT_EQ(g_Runs, expected) << "status " << c.status;
    }
}

TEST_F(AiPass, WaitTimerHoldsTheSlotUntilItRunsOut)
{
    OBJ_tdst_GameObject* a = Object();
    AI_tdst_Instance* instance = a->pst_Extended->pst_AI;
    instance->af_WaitTimers[2] = 0.03f;
    // The instance is run directly, without the pass that would choose the object, so the test
    // sets the register that Answer logs.
    AI_gpst_CurrentGameObject = a;
    AI_RunInstance(instance);
    EXPECT_EQ(g_Runs, Slots(a, {0, 1, 3, 4})) << "0.03 - 0.02 leaves the slot waiting";
    g_Runs.clear();
    AI_gpst_CurrentGameObject = a;
    AI_RunInstance(instance);
    EXPECT_EQ(g_Runs, Slots(a, {0, 1, 2, 3, 4})) << "0.01 - 0.02 goes below 0: 0, and it runs";
    EXPECT_EQ(instance->af_WaitTimers[2], 0.0f);
}

TEST_F(AiPass, EmptySlotsTickTheirTimersAndEndWithTheSlotStateCleared)
{
    // Slots 1 and 4 empty; the track of slot 3 leaves a value on the stack.
    m_Vars.apst_InitTracks[1] = m_Vars.apst_InitTracks[4] = nullptr;
    // Logs like the other tracks, then leaves a 7 behind to see who clears the stack.
    m_Tracks[3].pfn_CompiledFunction = [] {
        Answer();
        AI_PushInt(7);
        return AI_Cl_CompiledDone;
    };
    // Created after the table was changed, so slots 1 and 4 start empty.
    OBJ_tdst_GameObject* a = Object();
    AI_tdst_Instance* instance = a->pst_Extended->pst_AI;
    instance->af_WaitTimers[1] = instance->af_WaitTimers[4] = 0.03f;
    AI_RunWorld(&m_World);
    EXPECT_EQ(g_Runs, Slots(a, {0, 2, 3}));
    EXPECT_FLOAT_EQ(instance->af_WaitTimers[1], 0.01f) << "an empty slot's timer still runs down";
    EXPECT_FLOAT_EQ(instance->af_WaitTimers[4], 0.01f);
    EXPECT_EQ(AI_gi_StackDepth, 0) << "the last slot clears what slot 3 left";
    // Slot 4 has no track but is still visited, which is also why the stack is clean by now.
    EXPECT_EQ(AI_gi_CurrentTrack, 4);
    AI_RunWorld(&m_World);
    // 0.01 - 0.02 would be negative; the timer stops at 0.
    EXPECT_EQ(instance->af_WaitTimers[4], 0.0f);
}

TEST_F(AiPass, ObjectsATrackAddsTakeTheirTurnWhileTheTableMoves)
{
    for (auto& f : m_Tracks) f.pfn_CompiledFunction = &Grow;
    OBJ_tdst_GameObject* a = Object();
    std::vector<OBJ_tdst_GameObject*> added;
    // A reference, so the second measurement sees the table's new pointers after it has moved.
    const ARR_tdst_PtrValueTable& table = m_World.st_EngineTables.st_AI;
    // The last slot is inclusive, hence the + 1. Adding ten objects more than the table has places
    // forces it to grow.
    const size_t room = size_t(table.p_LastSlot - table.p_Base) + 1;
    g_DuringRun = [&] {
        for (size_t i = 0; i < room + 10; ++i) added.push_back(Object());
    };
    AI_RunWorld(&m_World);
    ASSERT_GT(size_t(table.p_LastSlot - table.p_Base) + 1, room) << "the table grew during the pass";
    // Slot 4 is the last one, so a single run of it means that the object went through its slots
    // once and to the end, although the table moved beneath the pass.
    EXPECT_EQ(std::count(g_Runs.begin(), g_Runs.end(), SlotRun{a, 4}), 1);
    // The world's first pass: the new objects' stamps read as not done.
    for (OBJ_tdst_GameObject* o : added) EXPECT_EQ(std::count(g_Runs.begin(), g_Runs.end(), SlotRun{o, 4}), 1);
}

TEST_F(AiPass, RunAgainAfterATrackChangeRunsTheNewTrackAtOnce)
{
    OBJ_tdst_GameObject* a = Object();
    g_Answers = {{{a, 1}, AI_Cl_RunAgain}};
    // Slot 1 first logs 1, replaces its own track and asks to run again. The new track must run at
    // once, logged as 11, before slot 2 gets its turn.
    g_SwitchTo = &m_Other;
    AI_RunWorld(&m_World);
    EXPECT_EQ(g_Runs, (std::vector<SlotRun>{{a, 0}, {a, 1}, {a, 11}, {a, 2}, {a, 3}, {a, 4}}));
    EXPECT_EQ(a->pst_Extended->pst_AI->apst_CurrentNode[1], AI_Cpst_CompiledCursor);
}

TEST_F(AiPass, FatherRunsBeforeItsChildEachOnce)
{
    // The child stands first in the AI table.
    OBJ_tdst_GameObject* child = Object(true);
    OBJ_tdst_GameObject* father = Object();
    // The link is enough to pull the father forward. His own place in the table comes later in the
    // same pass and must not run him again. The second pass shows that both are due again.
    child->pst_Base->pst_Hierarchy->pst_Father = father;
    for (int pass = 0; pass < 2; ++pass)
    {
        g_Runs.clear();
        AI_RunWorld(&m_World);
        std::vector<SlotRun> expected = Slots(father, {0, 1, 2, 3, 4});
        for (SlotRun r : Slots(child, {0, 1, 2, 3, 4})) expected.push_back(r);
        EXPECT_EQ(g_Runs, expected) << "pass " << pass;
    }
}

TEST_F(AiPass, DisabledObjectIsStampedNotRunAndTakesOnlyEvent8)
{
    AI_tdst_Function procedure{};
    procedure.pfn_CompiledFunction = &Second;
    AI_tdst_Function* procs[9] = {};
    // The procedure sits at indices 4, 5 and 8, so the count has to be at least 9.
    procs[4] = procs[5] = procs[8] = &procedure;
    m_Vars.ul_NbEventProcs = 9;
    m_Vars.ppst_EventProcs = procs;
    OBJ_tdst_GameObject* a = Object();
    OBJ_tdst_GameObject* b = Object();
    OBJ_SetControlFlags(a, a->ul_ControlFlags | OBJ_C_ControlFlag_AIDisabled);
    AI_RunWorld(&m_World);
    EXPECT_EQ(g_Runs, Slots(b, {0, 1, 2, 3, 4}));
    // The pass has moved the frame counter on, so the stamp belongs to the value before it.
    EXPECT_TRUE(OBJ_IsPassStamped(a, m_World.aul_FrameCounters[0] - 1, 0x20));
    g_Runs.clear();
    // Second logs 10 plus the current slot, so slot 0 gives the 10 expected below.
    AI_gi_CurrentTrack = 0;
    EXPECT_EQ(AI_TriggerEvent(a, 5), 0);
    EXPECT_EQ(AI_TriggerEvent(a, 8), 1);
    EXPECT_EQ(g_Runs.size(), 1u);

    // Events 5 then 4 reach an enabled object once.
    g_Runs.clear();
    AI_gi_CurrentTrack = 0;
    // Starting from null makes it visible whether the trigger restores the register after running
    // as b.
    AI_gpst_CurrentGameObject = nullptr;
    EXPECT_EQ(AI_TriggerEvent(b, 5), 1);
    EXPECT_EQ(AI_TriggerEvent(b, 4), 1);
    EXPECT_EQ(AI_TriggerEvent(b, 5), 0);
    EXPECT_EQ(AI_TriggerEvent(b, 4), 0);
    EXPECT_EQ(g_Runs, (std::vector<SlotRun>{{b, 10}, {b, 10}})) << "each procedure ran once";
    EXPECT_EQ(AI_gpst_CurrentGameObject, nullptr) << "registers restored";
    AI_Handle_Forget(&procedure);
    // The table is a local array, while TearDown still removes objects that use this model. It has
    // to be detached before the test returns.
    m_Vars.ul_NbEventProcs = 0;
    m_Vars.ppst_EventProcs = nullptr;
}

TEST_F(AiPass, DuplicateClonesTheInstanceAndRemovalSendsEvent6AndPurges)
{
    AI_tdst_Function procedure{};
    procedure.pfn_CompiledFunction = &Second;
    AI_tdst_Function* procs[7] = {};
    procs[6] = &procedure;
    m_Vars.ul_NbEventProcs = 7;
    m_Vars.ppst_EventProcs = procs;
    OBJ_tdst_GameObject* a = Object(false, OBJ_C_IdentityFlag_Msg);
    const int16_t refs = m_Model.w_NbRefs;
    // The copy is not in m_Objects, so the test removes it itself further down.
    OBJ_tdst_GameObject* copy = OBJ_GameObject_Duplicate(&m_World, a, false, false, nullptr);
    AI_tdst_Instance* cloned = copy->pst_Extended->pst_AI;
    ASSERT_NE(cloned, nullptr);
    EXPECT_NE(cloned, a->pst_Extended->pst_AI);
    EXPECT_EQ(cloned->pst_Model, &m_Model);
    // Both instances share the model, and the clone counts as one more user.
    EXPECT_EQ(m_Model.w_NbRefs, refs + 1);
    EXPECT_EQ(AI_ValueToFunction(cloned->aul_TrackFunctions[3]), &m_Tracks[3]);

    AI_tdst_Message m{};
    // Two messages cover both ways of referring to the copy: the first is addressed to it, the
    // second goes to a and names the copy inside. Removal has to purge both.
    AI_PostDelayedMessage(copy, &m, 1.0f);
    m.ul_Object2 = AI_ObjectToValue(copy);
    AI_PostDelayedMessage(a, &m, 1.0f);
    ASSERT_EQ(AI_GetDelayedMessageCount(), 2u);
    g_Runs.clear();
    AI_gi_CurrentTrack = 0;
    OBJ_GameObject_Remove(copy, false);
    EXPECT_EQ(g_Runs, (std::vector<SlotRun>{{copy, 10}})) << "event 6 ran as the removed object";
    EXPECT_EQ(AI_GetDelayedMessageCount(), 0u) << "aimed at it, or naming it as second object";
    EXPECT_EQ(m_Model.w_NbRefs, refs);
    // Removing a in TearDown would otherwise send event 6 through an array that no longer exists.
    m_Vars.ul_NbEventProcs = 0;
    m_Vars.ppst_EventProcs = nullptr;
    AI_Handle_Forget(&procedure);
}

TEST_F(AiPass, AnObjectAskingForActivityRunsOnlyWhileItsActivityByteIsSet)
{
    // The AI flag byte comes with the object file, the activity byte from
    // the display pass; the pass only reads them. One pass per case: an
    // object left out of one pass takes its turn in the next.
    struct Case
    {
        uint8_t aiFlags;
        uint8_t activity;
        bool runs;
    };
    // Bit 0x04 makes the run depend on the activity byte, and any nonzero value such as 3 allows
    // it. 0xFB sets all the other bits and shows that they do not matter here.
    const Case cases[] = {{0x04, 0, false}, {0x04, 3, true}, {0x00, 0, true}, {0xFB, 0, true}};
    OBJ_tdst_GameObject* a = Object();
    for (const Case& c : cases)
    {
        a->pst_Extended->uc_Byte45 = c.aiFlags;
        a->uc_LOD = c.activity;
        g_Runs.clear();
        AI_RunWorld(&m_World);
        EXPECT_EQ(g_Runs, c.runs ? Slots(a, {0, 1, 2, 3, 4}) : std::vector<SlotRun>{})
            << "flags " << int(c.aiFlags) << " activity " << int(c.activity);
    }
    // A father runs first even while its own activity byte is clear.
    OBJ_tdst_GameObject* child = Object(true);
    // With these values a alone would be left out, as in the first case; having a child that runs
    // brings it in.
    child->pst_Base->pst_Hierarchy->pst_Father = a;
    a->pst_Extended->uc_Byte45 = 0x04;
    a->uc_LOD = 0;
    g_Runs.clear();
    AI_RunWorld(&m_World);
    std::vector<SlotRun> expected = Slots(a, {0, 1, 2, 3, 4});
    for (SlotRun r : Slots(child, {0, 1, 2, 3, 4})) expected.push_back(r);
    EXPECT_EQ(g_Runs, expected);
}

}  // namespace
