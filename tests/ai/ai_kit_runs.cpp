// Scripts read by the loader from content the kit wrote, run by the engine's
// own passes (the AI pass, the event pass, the animation pass, the time
// recorder's rewind): dynamic function bodies kept in another function file,
// event-track AI code (also inside a script's run), a run whose own object
// is freed by a function it called, "destroyed?" asked of freed objects and
// of new ones at their address, AI-only recorded objects in a rewind, one
// array shape passed to the array, collision and grid functions, string
// handles across a language change and the menu manager's end, object
// functions called on no object, and the fatal reports that bad code still
// ends in.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIpass.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFobjcreate.h"
#include "anim/ANIplayer.h"
#include "anim/TIMErecorder.h"
#include "sdk/ARRays/ARRtable.h"
#include "anim/EVEplay.h"
#include "anim/EVEtrack.h"
#include "collision/GRIload.h"
#include "contentkit/AiWriter.h"
#include "contentkit/GridWriter.h"
#include "contentkit/TextWriter.h"
#include "contentkit/TrackListWriter.h"
#include "engine/ENGine/ENGmain.h"
#include "sdk/BIGfiles/LOAding/LOAyield.h"
#include "sdk/MATHs/MATHmatrix.h"
#include "flow/ScriptMenuMgr.h"
#include "engine/Sound/SNDinterface.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJload.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "engine/Text/TEXT.h"
#include "engine/WORld/WORworld.h"
#include "pc/TIMframe.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "support/AIAssembler.h"
#include "support/AIColWorld.h"

namespace
{
using kootest::AINodeAssembler;

constexpr uint32_t kIdentityAI = OBJ_C_IdentityFlag_AI;
// Library functions the scripts call.
constexpr uint16_t kMakeVector = 0x1770, kSetMainActor = 0x178f, kDuplicate = 0x1fa7, kGetCurrent = 0x1fb0,
                   kDestroy = 0x1fb1, kReinit = 0x1fb2, kGetIdentity = 0x1fc2, kIsDestroyed = 0x1ff3,
                   kSetPos = 0x1fa6, kCopyPos = 0x1fda, kDistSqr = 0x1fe8, kRestoreInitialMatrix = 0x1fec,
                   kCopyWorld = 0x211b, kSameWorld = 0x211c, kResetWorld = 0x2121, kSetWorld = 0x2123,
                   kArrCopy = 0x2905, kArrFindValue = 0x290a, kPositionsInBV = 0x2b62, kBoxValue = 0x3178,
                   kGetString = 0x34bd, kSetLanguage = 0x34c0, kCompare = 0x3520, kLength = 0x3521,
                   kWorldReinit = 0x1f49, kUpdateAnimationNow = 0x3334, kCreateListPage = 0x3f5d,
                   kListAddEntry = 0x3f5f, kListCurrentEntry = 0x3f67;
/// The extra record flag of an object whose only recorded part is its AI.
constexpr uint16_t kRecordsAIOnly = 0x0800;

/// The assembler's nodes as a function file holds them.
contentkit::AiFunction FileFunction(const AINodeAssembler& a, uint32_t locals = 0)
{
    contentkit::AiFunction f;
    f.localSize = locals;
    for (const AI_tdst_Node& n : a.FileNodes()) f.nodes.push_back({n.l_Param, n.w_Param, n.c_Flags, n.c_Type});
    f.data = a.Data();
    return f;
}

/// An integer variable.
contentkit::AiVariable Int(const std::string& name, int32_t value = 0)
{
    return contentkit::AiVariable{name, ai::Int, 0, 1, {uint32_t(value)}};
}

/// A one-dimensional array of count elements of type (all words zero).
contentkit::AiVariable Array(const std::string& name, uint16_t type, uint32_t count)
{
    const uint32_t words = type == ai::Vector ? 3 : 1;
    contentkit::AiVariable v{name, type, 0, count | (1u << 30), {count}};
    v.words.resize(1 + count * words, 0);
    return v;
}

/// Byte offset of each variable as the writer packs them.
std::vector<int32_t> Offsets(const std::vector<contentkit::AiVariable>& vars)
{
    std::vector<int32_t> at;
    int32_t next = 0;
    for (const contentkit::AiVariable& v : vars)
    {
        at.push_back(next);
        next += int32_t(v.words.size()) * 4;
    }
    return at;
}

/// AI content in a kit world: models of kit-written variables, a track and
/// further function files, with their dynamic-function table.
class AIKitRuns : public ::testing::Test
{
public:
    void SetUp() override
    {
        kootest::AIPrepare();
        AI_BuildCompiledFunctions();
        AI_gpst_MainActors[0] = AI_gpst_MainActors[1] = nullptr;
        m_SavedStep = TIM_gf_FrameTime;
        TIM_gf_FrameTime = 1.0f / 60.0f;
        m_World = std::make_unique<aicol::KitWorld>();
    }
    void TearDown() override
    {
        AI_ResetRegisters();
        m_World.reset();
        AI_FreeDynAIFunctionTT();
        AI_ResetDynAINodeStacks();
        AI_ResetDestroyedObjects();
        AI_gpst_MainActors[0] = AI_gpst_MainActors[1] = nullptr;
        TIM_gf_FrameTime = m_SavedStep;
    }

    aicol::KitWorld& World() { return *m_World; }

    uint32_t Function(const AINodeAssembler& a, uint32_t locals = 0)
    {
        return World().AddFile(contentkit::AiWriter().Function(FileFunction(a, locals)));
    }

    /// An instance of a model of the variables, the track (key, 0: none)
    /// and the further function files, with the table's entries (their file
    /// keys written as given); answers the instance key.
    uint32_t Instance(const std::vector<contentkit::AiVariable>& variables, uint32_t track,
                      const std::vector<uint32_t>& functions = {},
                      const std::vector<contentkit::AiDynFunction>& table = {},
                      const std::vector<uint32_t>& eventProcs = {})
    {
        const contentkit::AiWriter ai;
        contentkit::AiVars vars;
        vars.variables = variables;
        vars.initTracks[0] = track;
        vars.events = !eventProcs.empty();
        vars.eventProcs = eventProcs;
        std::vector<contentkit::AiModelEntry> entries{{World().AddFile(ai.Vars(vars)), ".ova"}};
        if (track) entries.push_back({track, ".ofc"});
        for (uint32_t f : functions) entries.push_back({f, ".ofc"});
        if (!table.empty()) entries.push_back({World().AddFile(ai.Table(contentkit::AiTable{1, table})), ".ttt"});
        return World().AddFile(ai.Instance(World().AddFile(ai.Model(entries)), 0));
    }

    /// A track list of one looping track whose one event runs AI code (the
    /// nodes in file form; the end node is added); answers its key.
    uint32_t AICodeList(std::vector<AI_tdst_Node> nodes)
    {
        nodes.push_back(AI_tdst_Node{0, 0, 0, AI_Cuc_CategEndList});
        contentkit::TrackEvent event;
        event.duration = 60;
        event.flags = 0x0040;
        for (const AI_tdst_Node& n : nodes) event.nodes.push_back({n.l_Param, n.w_Param, n.c_Flags, n.c_Type});
        contentkit::Track track;
        track.flags = 0x8003;  // no object key; runs at reset, loops
        track.value = 0xFFFF;
        track.events = {event};
        contentkit::TrackList list;
        list.tracks = {track};
        return World().AddFile(contentkit::TrackListWriter::Write(list));
    }

    /// An object at the origin whose own track list plays one looping event
    /// of AI code (AICodeList), with that AI instance (0: none).
    uint32_t EventObject(std::vector<AI_tdst_Node> nodes, uint32_t instance)
    {
        contentkit::Gao gao = aicol::PlacedObject(0, 0, 0);
        gao.identity |= OBJ_C_IdentityFlag_Events | (instance ? kIdentityAI : 0);
        gao.ext.aiKey = instance;
        gao.ext.eventsKey = AICodeList(std::move(nodes));
        return World().AddObject(gao);
    }

    /// An actor whose track calls dynamic function id, whose body holds.
    void CalledBody(int16_t id, const AINodeAssembler& body)
    {
        const uint32_t file = Function(body);
        AINodeAssembler track;
        track.Call(id).EndArgs();
        Object(0, 0, Instance({Int("v")}, Function(track), {file}, {{id, 0, file, 0, {}}}));
    }

    /// An object at (x, y, 0) with that instance (0: none) and identity bits.
    uint32_t Object(float x, float y, uint32_t instance, uint32_t identity = 0)
    {
        contentkit::Gao gao = aicol::PlacedObject(x, y, 0);
        gao.identity |= identity;
        if (instance)
        {
            gao.identity |= kIdentityAI;
            gao.ext.aiKey = instance;
        }
        return World().AddObject(gao);
    }

    /// Reads the objects, then prepares them and links the dynamic calls as
    /// a level load does.
    void Load()
    {
        World().Load();
        OBJ_World_ResolveLoadedObjects(&World().world);
        AI_ResolveDynAINodes();
    }
    void AIPass()
    {
        ENG_gb_AIRunning = 1;
        AI_RunWorld(&World().world);
        ENG_gb_AIRunning = 0;
    }
    void EventPass()
    {
        ENG_gb_EventsRunning = 1;
        EVE_World_RunTracks(&World().world);
        ENG_gb_EventsRunning = 0;
    }
    /// The fatal report a pass ends in ("" when none).
    std::string FatalOf(const std::function<void()>& pass)
    {
        const bool worldPass = EVE_gb_WorldPass;
        OBJ_tdst_GameObject* const owner = EVE_gpst_Owner;
        MATH_tdst_Matrix* const refMatrix = EVE_gpst_CurrentRefMatrix;
        try
        {
            pass();
        }
        catch (const kootest::AIFatal& e)
        {
            // The unwinding skipped the passes' own restores: an event world
            // pass left on defers every later test's set-action.
            AI_ResetRegisters();
            ENG_gb_AIRunning = ENG_gb_EventsRunning = 0;
            EVE_gb_WorldPass = worldPass;
            EVE_gpst_Owner = owner;
            EVE_gpst_CurrentRefMatrix = refMatrix;
            return e.message;
        }
        return "";
    }

    static int32_t Word(const OBJ_tdst_GameObject* o, int32_t offset)
    {
        return AI_Word(o->pst_Extended->pst_AI->puc_Variables + offset);
    }

    std::unique_ptr<aicol::KitWorld> m_World;
    float m_SavedStep = 0.0f;
};

/// The body of dynamic function id: result = sum of 1..n when that passes
/// 10, else -1, with n its parameter (a loop and an if/else: jumps inside
/// the body). Code before the body belongs to the file's own list.
void SumBody(AINodeAssembler& a, int16_t id)
{
    a.Const(0).Const(0).Key(ai::Add).Key(ai::Return);  // never run: no track starts here
    a.BodyStart(id);
    a.Local(0, ai::Int).Key(ai::TakeParam).Key(ai::Assign);
    a.Local(4, ai::Int).Const(0).Key(ai::Assign);
    a.Label("loop").Local(0, ai::Int).Const(0).Key(ai::Greater).JumpTo(ai::JumpIfFalse, "done");
    a.Local(4, ai::Int).Local(0, ai::Int).Key(ai::AddAssign);
    a.Local(0, ai::Int).Key(ai::Decrement);
    a.JumpTo(ai::Jump, "loop");
    a.Label("done").Local(4, ai::Int).Const(10).Key(ai::Greater).JumpTo(ai::JumpIfFalse, "else");
    a.Var(0, ai::Int).Local(4, ai::Int).Key(ai::Assign);
    a.JumpTo(ai::Jump, "end");
    a.Label("else").Var(0, ai::Int).Const(-1).Key(ai::Assign);
    a.Label("end").BodyEnd();
}

TEST_F(AIKitRuns, ABodyInAnotherFileRunsItsLoopAndBranches)
{
    AINodeAssembler body;
    SumBody(body, 77);
    const uint32_t bodyFile = Function(body);
    AINodeAssembler track;  // sum(6) into "first", then sum(3) into "result"
    track.Call(77).Const(6).Key(ai::PushParam).EndArgs();
    track.Var(4, ai::Int).Var(0, ai::Int).Key(ai::Assign);
    track.Call(77).Const(3).Key(ai::PushParam).EndArgs();
    const uint32_t instance = Instance({Int("result"), Int("first")}, Function(track), {bodyFile},
                                       {{77, 0, bodyFile, ai::Int, {ai::Int}}});
    Object(0, 0, instance);
    Load();
    OBJ_tdst_GameObject* actor = World()[0];
    AIPass();
    EXPECT_EQ(Word(actor, 4), 21) << "1 + ... + 6";
    EXPECT_EQ(Word(actor, 0), -1) << "1 + 2 + 3 does not pass 10";
    EXPECT_EQ(AI_gi_FunctionStackLevel, 0);
    EXPECT_EQ(AI_gi_RegisterStackDepth, 0);
}

TEST_F(AIKitRuns, EventCodeJumpsAndLeavesTheTrackCursorItFindsAsItWas)
{
    // X: +1, then waits for the next frame there, then +100.
    AINodeAssembler x;
    x.Var(0, ai::Int).Const(1).Key(ai::AddAssign).JumpTo(ai::JumpNextFrame, "next");
    x.Label("next").Var(0, ai::Int).Const(100).Key(ai::AddAssign);
    Object(0, 0, Instance({Int("x")}, Function(x)));
    // Y's event code jumps over +1000, adds 1, leaves a value and ends the
    // frame before +500.
    AINodeAssembler code;
    code.Const(0).JumpTo(ai::JumpIfFalse, "skip").Var(0, ai::Int).Const(1000).Key(ai::AddAssign);
    code.Label("skip").Var(0, ai::Int).Const(1).Key(ai::AddAssign).Const(0x00050007).Key(ai::EndFrame);
    code.Var(0, ai::Int).Const(500).Key(ai::AddAssign);
    EventObject(code.FileNodes(), Instance({Int("y")}, 0));
    Load();
    OBJ_tdst_GameObject *xo = World()[0], *yo = World()[1];

    AIPass();
    EXPECT_EQ(Word(xo, 0), 1);
    AI_tdst_Node** const cursor = AI_gppst_CurrentNode;
    const AI_tdst_NodeList list0 = AI_gst_RunningList;
    AI_tdst_Node* const resume = xo->pst_Extended->pst_AI->apst_CurrentNode[0];
    EventPass();
    EXPECT_EQ(Word(yo, 0), 1) << "jumped over +1000, ended before +500";
    EXPECT_EQ(AI_gppst_CurrentNode, cursor);
    EXPECT_EQ(AI_gst_RunningList.pst_First, list0.pst_First);
    EXPECT_EQ(AI_gst_RunningList.ul_Count, list0.ul_Count);
    EXPECT_EQ(xo->pst_Extended->pst_AI->apst_CurrentNode[0], resume) << "X's cursor is not the event's";
    const EVE_tdst_TrackParams& params = yo->pst_Extended->pst_Events->pst_List->pst_Params[0];
    EXPECT_EQ(params.uw_RingCapacity, 7) << "the value the code left, low half";
    EXPECT_EQ(params.uw_RingStart, 5);
    AIPass();
    EXPECT_EQ(Word(xo, 0), 101) << "X resumed where it waited";
    EventPass();
    EXPECT_EQ(Word(yo, 0), 2);
}

TEST_F(AIKitRuns, EventCodeHoldingADynamicBodyIsRefusedAtLoad)
{
    // The code would add 1, then reach a body its runner does not skip.
    AINodeAssembler code;
    code.Var(0, ai::Int).Const(1).Key(ai::AddAssign).BodyStart(81).BodyEnd();
    EventObject(code.FileNodes(), Instance({Int("y")}, 0));
    Load();
    EXPECT_EQ(FatalOf([&] { EventPass(); }), "");
    EXPECT_EQ(Word(World()[0], 0), 0) << "the event runs no code";
    EXPECT_EQ(AI_GetDynAINodeLevel(0), 0u) << "no body of it waits to be linked";
}

TEST_F(AIKitRuns, EventCodeRunInsideAScriptLeavesTheScriptsLocalsAsTheyWere)
{
    // The actor's animation plays AI code that writes a local of its own and
    // counts its runs. The actor's track sets its local 0, plays its
    // animation at once (event code inside the track's run, in the same
    // local stack) and keeps what its local 0 holds.
    AINodeAssembler code;
    code.Local(0, ai::Int).Const(99).Key(ai::Assign).Var(4, ai::Int).Key(ai::Increment);
    AINodeAssembler track;
    track.Local(0, ai::Int).Const(41).Key(ai::Assign).Func(kUpdateAnimationNow);
    track.Var(0, ai::Int).Local(0, ai::Int).Key(ai::Assign);
    contentkit::Gao gao = aicol::PlacedObject(0, 0, 0);
    gao.identity |= OBJ_C_IdentityFlag_Anims | kIdentityAI;
    gao.animWords[0] = AICodeList(code.FileNodes());
    gao.ext.aiKey = Instance({Int("kept", -1), Int("events")}, Function(track, 4));
    World().AddObject(gao);
    Load();
    OBJ_tdst_GameObject* actor = World()[0];
    OBJ_World_AnimationStep(&World().world);  // attaches the animation and plays it, outside any script
    ASSERT_EQ(Word(actor, 4), 1) << "the animation runs the code";
    AIPass();
    EXPECT_EQ(Word(actor, 4), 2) << "and again inside the track's run";
    EXPECT_EQ(Word(actor, 0), 41) << "the track's local as the track left it";
    EXPECT_EQ(AI_gi_RunDepth, 0);
}

/// A template whose copy (made by the template's first run) calls, on its
/// second run, as the plain object named by key `other`, dynamic function
/// id whose body destroys main actor 0, which the copy made itself: the
/// copy's run then adds 1 to its counter. The template's variables:
/// counter, done, copy, age.
uint32_t CopyThatIsDestroyedInACall(AIKitRuns* t, int16_t id, uint32_t other, uint32_t bodyFile)
{
    AINodeAssembler track;
    track.Func(kGetIdentity).Const(int32_t(OBJ_C_IdentityFlag_Generated)).Key(ai::And).JumpTo(ai::JumpIfTrue, "copy");
    track.Var(4, ai::Int).Const(0).Key(ai::Equal).JumpTo(ai::JumpIfFalse, "end");
    track.Var(4, ai::Int).Const(1).Key(ai::Assign);
    track.Var(8, ai::Object).ConstF(2).ConstF(0).ConstF(0).Func(kMakeVector).Func(kGetCurrent).Func(kDuplicate);
    track.Key(ai::Assign).JumpTo(ai::Jump, "end");
    track.Label("copy").Var(12, ai::Int).Key(ai::Increment);
    track.Var(12, ai::Int).Const(2).Key(ai::Less).JumpTo(ai::JumpIfTrue, "end");
    track.Const(0).Func(kSetMainActor);
    track.Const(int32_t(other), ai::Object).Key(ai::CallOn).Call(id).EndArgs();
    track.Var(0, ai::Int).Const(1).Key(ai::AddAssign);
    track.Label("end");
    return t->Instance({Int("counter"), Int("done"), {"copy", ai::Object, 0, 1, {0}}, Int("age")}, t->Function(track),
                       {bodyFile},
                       {{id, 0, bodyFile, 0, {}}});
}

TEST_F(AIKitRuns, ARunWhoseObjectAFunctionItCalledDestroyedEndsWithoutTouchingIt)
{
    AINodeAssembler body;
    body.BodyStart(78).Const(1, ai::Object).Key(ai::CallOn).Func(kDestroy).Const(5).Const(6).Key(ai::Add).BodyEnd();
    const uint32_t bodyFile = Function(body);
    const uint32_t other = Object(6, 0, 0);
    Object(0, 0, CopyThatIsDestroyedInACall(this, 78, other, bodyFile));
    Load();
    OBJ_tdst_GameObject* templ = World()[1];
    AIPass();  // the copy is made and runs once
    OBJ_tdst_GameObject* copy = AI_ValueToObject(uint32_t(Word(templ, 8)));
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(copy->ul_IdentityFlags & OBJ_C_IdentityFlag_Generated);
    const uint32_t handles = AI_Handle_InUseCount();
    AIPass();  // the copy's call destroys it (the sanitizer watches the rest of its run)
    EXPECT_EQ(AI_ValueToObject(uint32_t(Word(templ, 8))), nullptr) << "freed";
    EXPECT_EQ(AI_gpst_MainActors[0], nullptr);
    EXPECT_EQ(AI_gul_NbDestroyedObjects, 1u);
    EXPECT_EQ(AI_EvalFunc_OBJIsDestroyed_C(copy), 1) << "asked in the same engine call";
    EXPECT_EQ(AI_Handle_InUseCount(), handles - 1) << "the copy's handle went and no handle was made for the question";
    EXPECT_EQ(Word(templ, 0), 0);
    EXPECT_EQ(AI_gi_RunDepth, 0);
    EXPECT_FALSE(AI_Unwinding());
    AIPass();  // the pass goes on without the copy
    EXPECT_EQ(Word(templ, 0), 0);
}

TEST_F(AIKitRuns, ADestroyedRunTimeObjectIsDestroyedForItsHolderAndNotForANewObjectAtItsAddress)
{
    // First run: a copy of itself; second run: destroys the copy and asks.
    AINodeAssembler track;
    track.Func(kGetIdentity).Const(int32_t(OBJ_C_IdentityFlag_Generated)).Key(ai::And).JumpTo(ai::JumpIfTrue, "end");
    track.Var(0, ai::Object).Const(0, ai::Object).Key(ai::ObjectEqual).JumpTo(ai::JumpIfFalse, "destroy");
    track.Var(0, ai::Object).ConstF(2).ConstF(0).ConstF(0).Func(kMakeVector).Func(kGetCurrent).Func(kDuplicate);
    track.Key(ai::Assign).JumpTo(ai::Jump, "end");
    track.Label("destroy").Var(0, ai::Object).Key(ai::CallOn).Func(kDestroy);
    track.Var(4, ai::Int).Var(0, ai::Object).Func(kIsDestroyed).Key(ai::Assign);
    track.Label("end");
    Object(0, 0, Instance({{"copy", ai::Object, 0, 1, {0}}, Int("answer", -1)}, Function(track)));
    Object(4, 0, 0);
    Load();
    OBJ_tdst_GameObject* self = World()[0];
    AIPass();
    const OBJ_tdst_GameObject* copy = AI_ValueToObject(uint32_t(Word(self, 0)));
    ASSERT_NE(copy, nullptr);
    AIPass();
    EXPECT_EQ(AI_ValueToObject(uint32_t(Word(self, 0))), nullptr) << "freed";
    EXPECT_EQ(Word(self, 4), 1) << "its stale handle is in the destroyed list";

    // Later in the same engine call a compiled script makes an object, which
    // no script has named yet: the allocator gives it the freed address.
    const MATH_tdst_Vector at{0, 4, 0};
    OBJ_tdst_GameObject* made = AI_EvalFunc_OBJDuplicate_C(World()[1], &at, nullptr);
    ASSERT_EQ(made, copy) << "the freed object's memory serves the new one";
    ASSERT_EQ(AI_Handle_Find(made), 0u);
    EXPECT_EQ(AI_EvalFunc_OBJIsDestroyed_C(made), 0) << "the new object is not the destroyed one";
    EXPECT_EQ(AI_EvalFunc_OBJIsDestroyedRef_C(uint32_t(Word(self, 0))), 1) << "the script's reference still is";
    EXPECT_EQ(AI_EvalFunc_OBJIsDestroyedRef_C(AI_ObjectToValue(made)), 0);
    AI_EvalFunc_OBJ_Destroy_C(made);
}

/// A recorder registering the given objects of the world as a list load
/// does, recording a second of frames, then rewinding; the engine's pointer
/// to it lives as long as it does.
class KitRecorder
{
public:
    static constexpr uint64_t kFrameUs = 16666;

    explicit KitRecorder(const std::vector<OBJ_tdst_GameObject*>& objects)
    {
        m_SavedTime = TIM_gull_TimeUs;
        m_SavedFrame = TIM_gull_FrameTimeUs;
        TIM_gull_FrameTimeUs = kFrameUs;
        ENG_gpst_TimeRecorder = &m_Recorder;
        for (OBJ_tdst_GameObject* o : objects) m_Recorder.AddObject(o);
        m_Recorder.Start();
    }
    ~KitRecorder()
    {
        m_Recorder.RemoveAll();
        ENG_gpst_TimeRecorder = nullptr;
        SND_gi_SoundAllowed = 1;
        TIM_gull_TimeUs = m_SavedTime;
        TIM_gull_FrameTimeUs = m_SavedFrame;
    }
    /// A second of recorded frames, then the rewind starts.
    void RecordThenRewind()
    {
        for (int i = 0; i < 60; ++i)
        {
            TIM_gull_TimeUs += kFrameUs;
            m_Recorder.Update();
        }
        m_Recorder.StartRewind();
    }
    /// One frame of the rewind, as the engine's world call runs it.
    void RewindFrame()
    {
        TIM_gull_TimeUs += kFrameUs;
        m_Recorder.RewindStep();
    }
    CTimeRecorder& Get() { return m_Recorder; }

private:
    CTimeRecorder m_Recorder;
    uint64_t m_SavedTime = 0, m_SavedFrame = 0;
};

TEST_F(AIKitRuns, ARewindRunsTheAIOnlyObjectsAsThemselvesUntilOneEndsThePass)
{
    // Each track records the object it runs as and counts its runs; the
    // second object's then ends the AI pass (a world reinitialisation).
    AINodeAssembler writes, stops;
    for (AINodeAssembler* a : {&writes, &stops})
        a->Var(0, ai::Object).Func(kGetCurrent).Key(ai::Assign).Var(4, ai::Int).Key(ai::Increment);
    stops.Func(kWorldReinit);
    const uint32_t writer = Function(writes), stopper = Function(stops);
    for (uint32_t track : {writer, stopper, writer})
    {
        contentkit::Gao gao = aicol::PlacedObject(0, 0, 0);
        gao.identity |= kIdentityAI;
        gao.ext.aiKey = Instance({{"self", ai::Object, 0, 1, {0}}, Int("runs")}, track);
        gao.ext.recordFlags = kRecordsAIOnly;
        World().AddObject(gao);
    }
    Load();
    KitRecorder recorder({World()[0], World()[1], World()[2]});
    recorder.RecordThenRewind();
    ASSERT_TRUE(recorder.Get().IsRewinding());
    recorder.RewindFrame();
    for (size_t i : {0u, 1u})
    {
        EXPECT_EQ(AI_ValueToObject(uint32_t(Word(World()[i], 0))), World()[i]) << "runs as itself: " << i;
        EXPECT_EQ(Word(World()[i], 4), 1) << i;
    }
    EXPECT_EQ(Word(World()[2], 4), 0) << "the pass ended before it";
    EXPECT_EQ(ENG_gb_ResetRequest, 1);
    ENG_gb_ResetRequest = 0;
}

TEST_F(AIKitRuns, AnAIOnlyObjectThatRemovesItselfInARewindLeavesTheNextEntryItsTurn)
{
    // The template copies itself once; the copy (made during the recording,
    // so registered then) destroys itself on its second run. Each object
    // counts its runs.
    AINodeAssembler track;
    track.Var(12, ai::Int).Key(ai::Increment);
    track.Func(kGetIdentity).Const(int32_t(OBJ_C_IdentityFlag_Generated)).Key(ai::And).JumpTo(ai::JumpIfTrue, "copy");
    track.Var(0, ai::Int).Const(0).Key(ai::Equal).JumpTo(ai::JumpIfFalse, "end");
    track.Var(0, ai::Int).Const(1).Key(ai::Assign);
    track.Var(4, ai::Object).ConstF(2).ConstF(0).ConstF(0).Func(kMakeVector).Func(kGetCurrent).Func(kDuplicate);
    track.Key(ai::Assign).JumpTo(ai::Jump, "end");
    track.Label("copy").Var(12, ai::Int).Const(2).Key(ai::Less).JumpTo(ai::JumpIfTrue, "end");
    track.Func(kDestroy);
    track.Label("end");
    const uint32_t trackKey = Function(track);
    for (int i = 0; i < 2; ++i)
    {
        contentkit::Gao gao = aicol::PlacedObject(float(i), 0, 0);
        gao.identity |= kIdentityAI;
        gao.ext.aiKey = Instance({Int("done"), {"copy", ai::Object, 0, 1, {0}}, Int("unused"), Int("runs")}, trackKey);
        gao.ext.recordFlags = kRecordsAIOnly;
        World().AddObject(gao);
    }
    Load();
    OBJ_tdst_GameObject *templ = World()[0], *last = World()[1];
    KitRecorder recorder({templ});
    AIPass();  // the template makes the copy, which the recorder registers
    const OBJ_tdst_GameObject* copy = AI_ValueToObject(uint32_t(Word(templ, 4)));
    ASSERT_NE(copy, nullptr);
    recorder.Get().AddObject(last);  // entries: the template, its copy, the last object
    recorder.RecordThenRewind();
    const int32_t lastRuns = Word(last, 12);
    recorder.RewindFrame();  // the copy's run removes it (the sanitizer watches what follows)
    EXPECT_EQ(AI_ValueToObject(uint32_t(Word(templ, 4))), nullptr) << "the copy went";
    EXPECT_EQ(Word(last, 12), lastRuns + 1) << "the entry moved into the copy's place had its turn";
}

TEST_F(AIKitRuns, AnEventProcedureThatAddsObjectsWhileEveryObjectTakesTheEvent)
{
    constexpr int32_t kCopies = 520;
    // Event 2 of the template (not of its copies): 520 copies of itself,
    // more than the world's AI table holds (500), so that it moves as it grows.
    AINodeAssembler proc;
    proc.Func(kGetIdentity).Const(int32_t(OBJ_C_IdentityFlag_Generated)).Key(ai::And).JumpTo(ai::JumpIfTrue, "end");
    proc.Var(0, ai::Int).Const(0).Key(ai::Equal).JumpTo(ai::JumpIfFalse, "end");
    proc.Var(0, ai::Int).Const(1).Key(ai::Assign).Local(0, ai::Int).Const(kCopies).Key(ai::Assign);
    proc.Label("loop").Local(0, ai::Int).Const(0).Key(ai::Greater).JumpTo(ai::JumpIfFalse, "end");
    proc.Var(4, ai::Object).ConstF(2).ConstF(0).ConstF(0).Func(kMakeVector).Func(kGetCurrent).Func(kDuplicate);
    proc.Key(ai::Assign).Local(0, ai::Int).Key(ai::Decrement).JumpTo(ai::Jump, "loop");
    proc.Label("end").Var(8, ai::Int).Key(ai::Increment);
    const uint32_t procKey = Function(proc, 4);
    Object(0, 0, Instance({Int("done"), {"copy", ai::Object, 0, 1, {0}}, Int("events")}, 0, {procKey}, {},
                          {0, 0, procKey}));
    Load();
    const ARR_tdst_PtrValueTable& table = World().world.st_EngineTables.st_AI;
    const size_t before = size_t(table.p_End - table.p_Base);
    const ARR_tdst_PtrValueEntry* const base = table.p_Base;
    ENG_gb_Running = 1;
    EXPECT_EQ(AI_TriggerEventAll(&World().world, 2), 1);
    ENG_gb_Running = 0;
    ASSERT_EQ(size_t(table.p_End - table.p_Base), before + kCopies);
    EXPECT_NE(table.p_Base, base) << "the table moved";
    for (size_t i = 0; i < before + kCopies; ++i)
        ASSERT_EQ(Word(static_cast<OBJ_tdst_GameObject*>(table.p_Base[i].p), 8), 1)
            << "each object took the event once: " << i;
    // The copies go before the world (the fixture removes only what it loaded).
    while (size_t(table.p_End - table.p_Base) > before)
        AI_EvalFunc_OBJ_Destroy_C(static_cast<OBJ_tdst_GameObject*>((table.p_End - 1)->p));
}

/// One array shape, three families. The collection fills "objects" with
/// the two objects inside the caller's volume, the array function finds
/// the second one there and copies the array, the grid function writes the
/// two cells a square covers: each writes at most the dimension, from the
/// element after the dimension word.
TEST_F(AIKitRuns, OneArrayShapeAcrossTheArrayCollectionAndGridFunctions)
{
    for (uint32_t dimension : {1u, 2u, 3u})
    {
        SCOPED_TRACE("dimension " + std::to_string(dimension));
        TearDown();
        SetUp();
        const uint32_t guard = 0x5EED5EEDu;
        const std::vector<contentkit::AiVariable> vars{
            Int("before", int32_t(guard)),   Array("objects", ai::Object, dimension), Int("after1", int32_t(guard)),
            Array("copy", ai::Object, dimension), Int("after2", int32_t(guard)),
            Array("cells", ai::Vector, dimension), Int("after3", int32_t(guard)),
            Int("collected"), Int("found"), Int("box")};
        const std::vector<int32_t> at = Offsets(vars);
        const int32_t objects = at[1], copy = at[3], cells = at[5];
        Object(0.5f, 0, 0);
        const uint32_t b = Object(-0.5f, 0.25f, 0);
        AINodeAssembler track;
        track.Var(at[7], ai::Int).Const(0).VarArray(1, objects, ai::Object).Const(0).Const(0).Const(10);
        track.Func(kPositionsInBV).Key(ai::Assign);
        track.Var(at[8], ai::Int).Const(0).VarArray(1, objects, ai::Object).Const(5).Const(int32_t(b), ai::Object);
        track.Func(kArrFindValue).Key(ai::Assign);
        track.Const(0).VarArray(1, copy, ai::Object).Const(0).VarArray(1, objects, ai::Object).Const(5).Func(kArrCopy);
        track.Var(at[9], ai::Int).ConstF(5.9f).ConstF(6.5f).ConstF(3.0f).Func(kMakeVector);
        track.Const(0).VarArray(1, cells, ai::Vector).ConstF(0.3f).Const(2).Func(kBoxValue).Key(ai::Assign);
        Object(0, 0, Instance(vars, Function(track)));
        // A 16 x 16 grid at the origin, its plane at height 3.
        contentkit::GridFile grid;
        grid.groupsX = grid.groupsY = grid.windowW = grid.windowH = 2;
        grid.height = 3.0f;
        grid.cellDataKey = World().AddFile(contentkit::BuildCellData(grid, std::vector<uint8_t>(256, 0)));
        const uint32_t gridKey = World().AddFile(contentkit::WriteGridFile(grid));
        const uint32_t group = World().AddFile(contentkit::GridGroupFile({{gridKey, ".gri"}}));
        LOA_AddPendingRef(group, &World().world.pst_AllGrids, GRID_ul_CallbackLoadGroup, 17);
        Load();
        ASSERT_NE(World().world.pst_AllGrids, nullptr);
        GRID_AddGrids(static_cast<GRID_tdst_AllGrids*>(World().world.pst_AllGrids));
        OBJ_tdst_GameObject* actor = World()[2];
        AIPass();

        const uint32_t written = dimension < 2 ? dimension : 2;
        EXPECT_EQ(uint32_t(Word(actor, at[0])), guard);
        for (int i : {2, 4, 6}) EXPECT_EQ(uint32_t(Word(actor, at[size_t(i)])), guard) << vars[size_t(i)].name;
        for (int32_t array : {objects, copy, cells})
            EXPECT_EQ(uint32_t(Word(actor, array)), dimension) << "the dimension word at " << array;
        EXPECT_EQ(uint32_t(Word(actor, at[7])), written) << "objects collected";
        for (uint32_t i = 0; i < dimension; ++i)
        {
            OBJ_tdst_GameObject* expected = i < written ? World()[i] : nullptr;
            EXPECT_EQ(AI_ValueToObject(uint32_t(Word(actor, objects + 4 + 4 * int32_t(i)))), expected) << i;
            EXPECT_EQ(Word(actor, copy + 4 + 4 * int32_t(i)), Word(actor, objects + 4 + 4 * int32_t(i))) << i;
            const float x = AI_FloatOf(actor->pst_Extended->pst_AI->puc_Variables + cells + 4 + 12 * int32_t(i));
            EXPECT_EQ(x, i == 0 ? 5.5f : i == 1 ? 6.5f : 0.0f) << "cell " << i;
        }
        EXPECT_EQ(Word(actor, at[8]), dimension >= 2 ? 1 : -1) << "the second object, where the collection put it";
        EXPECT_EQ(Word(actor, at[9]), 1);
    }
}

TEST_F(AIKitRuns, AStringTakenFromABankReadsNullOnceALanguageChangeFreedIt)
{
    constexpr uint32_t kList = 0x3D00F001u, kBank = 0x3D00F010u;
    contentkit::AddTextList(World().kit, kList,
                            {contentkit::TextBank{kBank,
                                                  {contentkit::TextLanguage{0x3D00F100u, 0x3D00F101u, {"hello"}},
                                                   contentkit::TextLanguage{0x3D00F102u, 0x3D00F103u, {"salut!"}}}}});
    // s = the bank's string 0; its length; French; its length, and whether
    // it is the empty string (none is not); the new string's length.
    AINodeAssembler track;
    track.Local(0, ai::String).Text(kBank, 0).Func(kGetString).Key(ai::Assign);
    track.Var(0, ai::Int).Local(0, ai::String).Func(kLength).Key(ai::Assign);
    track.Const(TEXT_C_French).Func(kSetLanguage);
    track.Var(4, ai::Int).Local(0, ai::String).Func(kLength).Key(ai::Assign);
    track.Var(12, ai::Int).Local(0, ai::String).String("").Func(kCompare).Key(ai::Assign);
    track.Var(8, ai::Int).Text(kBank, 0).Func(kGetString).Func(kLength).Key(ai::Assign);
    Object(0, 0,
           Instance({Int("before", -1), Int("after", -1), Int("french", -1), Int("empty", -1)}, Function(track, 4)));
    Load();
    TEXT_Init();
    WOR_gul_TextBankKey = kList;  // as the world loader names the main world's list
    TEXT_LoadWorldBank(kList);
    AIPass();
    OBJ_tdst_GameObject* actor = World()[0];
    EXPECT_EQ(Word(actor, 0), 5);
    EXPECT_EQ(Word(actor, 4), 0) << "the English bank is gone: the string reads as none";
    EXPECT_EQ(Word(actor, 12), 0) << "none, not the empty string";
    EXPECT_EQ(AI_ValueToString(uint32_t(AI_Word(AI_gac_LocalStack))), nullptr) << "the handle the script kept";
    EXPECT_EQ(Word(actor, 8), 6);
    TEXT_FreeBanks(1);
    TEXT_gi_Language = TEXT_C_English;
    WOR_gul_TextBankKey = BIG_C_InvalidKey;
}

TEST_F(AIKitRuns, AMenuEntryAScriptHoldsReadsNullOnceTheMenuManagerGoes)
{
    // A list page with one entry; the entry read into a string variable.
    AINodeAssembler track;
    track.Var(0, ai::Int).String("page").Func(kCreateListPage).Key(ai::Assign);
    track.Var(0, ai::Int).String("alpha").Func(kListAddEntry);
    track.Var(4, ai::String).Var(0, ai::Int).Func(kListCurrentEntry).Key(ai::Assign);
    Object(0, 0, Instance({Int("page"), {"entry", ai::String, 0, 1, {0}}}, Function(track)));
    Load();
    ScriptMenu_Create();
    AIPass();
    const uint32_t entry = uint32_t(Word(World()[0], 4));
    const char* text = AI_ValueToString(entry);
    EXPECT_STREQ(text ? text : "(none)", "alpha");
    ScriptMenu_Destroy();  // as the engine's shutdown does
    EXPECT_EQ(AI_ValueToString(entry), nullptr) << "the entry's buffer went with the manager";
}

TEST_F(AIKitRuns, ObjectFunctionsOnNoObjectDoNothing)
{
    const uint32_t other = Object(4, 0, 0);
    AINodeAssembler track;
    auto onNone = [&] { track.Const(0, ai::Object).Key(ai::CallOn); };
    track.Var(0, ai::Int);
    onNone();
    track.Const(int32_t(other), ai::Object).Func(kSameWorld).Key(ai::Assign);
    track.Var(8, ai::Float).Const(0, ai::Object).Func(kDistSqr).Key(ai::Assign);
    onNone();
    track.ConstF(1).ConstF(2).ConstF(3).Func(kMakeVector).Func(kSetPos);
    onNone();
    track.Const(int32_t(other), ai::Object).Func(kCopyPos);
    onNone();
    track.Func(kRestoreInitialMatrix);
    onNone();
    track.Func(kResetWorld);
    onNone();
    track.Const(0x1234).Func(kSetWorld);
    onNone();
    track.Const(int32_t(other), ai::Object).Func(kCopyWorld);
    for (int32_t mode : {0x1fe, 0xff, 13})
    {
        onNone();
        track.Const(mode).Func(kReinit);
    }
    onNone();
    track.Func(kDestroy);
    track.Var(4, ai::Int).Const(1).Key(ai::Assign);
    const contentkit::AiVariable distance{"distance", ai::Float, 0, 1, {0xBF800000u}};  // -1
    Object(0, 0, Instance({Int("same", -1), Int("reached"), distance}, Function(track)));
    Load();
    AIPass();
    EXPECT_EQ(Word(World()[1], 0), 0) << "no object shares a world";
    EXPECT_EQ(Word(World()[1], 4), 1);
    EXPECT_EQ(AI_FloatOf(World()[1]->pst_Extended->pst_AI->puc_Variables + 8), 0.0f) << "no distance to no object";
    EXPECT_EQ(AI_gul_NbDestroyedObjects, 0u);
}

TEST_F(AIKitRuns, BadCodeStillEndsInTheFatalReport)
{
    struct Case
    {
        const char* name;
        std::function<void(AIKitRuns*)> content;  ///< writes the objects
        bool events;                              ///< the event pass runs the code
        const char* fatal;
    };
    const Case cases[] = {
        {"a jump past the track's end",
         [](AIKitRuns* t) {
             AINodeAssembler track;
             track.Const(1).Key(ai::JumpIfTrue, 3);  // the end node is 2 nodes on
             t->Object(0, 0, t->Instance({Int("v")}, t->Function(track)));
         },
         false, "AI Engine Error: jump outside the node list"},
        {"a jump from a body to the code before it",
         [](AIKitRuns* t) {
             AINodeAssembler body;
             body.Const(0).Label("before").BodyStart(79).JumpTo(ai::Jump, "before").BodyEnd();
             t->CalledBody(79, body);
         },
         false, "AI Engine Error: jump outside the node list"},
        {"waiting for the next frame inside a body",
         [](AIKitRuns* t) {
             AINodeAssembler body;
             body.BodyStart(80).JumpTo(ai::JumpNextFrame, "end").Label("end").BodyEnd();
             t->CalledBody(80, body);
         },
         false, "The function [JumpNextFrame] cannot be use inside a function"},
        {"an index past the dimension word",
         [](AIKitRuns* t) {
             AINodeAssembler track;
             track.Const(3).VarArray(1, 0, ai::Int).Const(1).Key(ai::Assign);
             t->Object(0, 0, t->Instance({Array("a", ai::Int, 3), Int("after")}, t->Function(track)));
         },
         false, "AI Engine Error: array index out of its dimension"},
        {"a variable past the storage",
         [](AIKitRuns* t) {
             AINodeAssembler track;
             track.Var(8, ai::Int).Const(1).Key(ai::Assign);
             t->Object(0, 0, t->Instance({Int("v"), Int("w")}, t->Function(track)));
         },
         false, "AI Engine Error: instance variable outside its buffer"},
        {"an array argument that is no array variable",
         [](AIKitRuns* t) {
             AINodeAssembler track;
             track.Var(0, ai::Int).Const(0, ai::Object).Const(0).Const(0).Const(10).Func(kPositionsInBV);
             t->Object(0, 0, t->Instance({Int("v")}, t->Function(track)));
         },
         false, "AI function 0x2B62: the array argument is not an array variable"},
        {"event code jumping out of its list",
         [](AIKitRuns* t) { t->EventObject({{-4, int16_t(ai::Jump), 0, AI_Cuc_CategKeyword}}, 0); },
         true, "AI Engine Error: jump outside the node list"},
    };
    for (const Case& c : cases)
    {
        TearDown();
        SetUp();
        c.content(this);
        Load();
        EXPECT_EQ(FatalOf([&] { c.events ? EventPass() : AIPass(); }).rfind(c.fatal, 0), 0u) << c.name;
    }
}
}  // namespace
