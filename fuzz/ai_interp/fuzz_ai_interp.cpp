// Runs random node lists through the node interpreter. The input is read as
// a program for the node assembler: each step picks a node kind (constants
// of every small type, keywords, library functions, fields, local and
// instance variables and arrays, array declarations, jumps, dynamic calls)
// and its operands, and three dynamic bodies follow the track. The fix-up's
// last step fills the handlers beside the nodes (AI_DecodeNodes: cached
// row handlers, fused variable-constant-operator steps), and the engine's
// node dispatch runs the list through them with a step budget; a run ends
// with a status, the end node, the budget or the fatal report (thrown),
// never a crash. After a
// run that did not end in the fatal report, the register stack, the
// function level and the frame base are back where they started and the
// value stack's offset matches its depth, and a second run of the input
// leaves the engine's heap as the first left it.
//
// An input starting with 'R' is raw: a node count, that many 8-byte nodes as
// a function file stores them (ids, not rows) and a data block of the rest.
// The nodes, with room for their handlers as the loader gives them, go
// through the loader's fix-up, which must refuse what it cannot fix with
// the fatal report, then run as above.
//
// An input starting with 'W' describes a well-formed program: a track and
// the bodies of four dynamic functions spread over three function files,
// and some event-track AI code, all made of typed assignments,
// branches, bounded loops, keep-jumps and calls (bodies call only later
// functions, some as the other actor through call-on). The files and the
// event code go through the loader's and the event tracks' fix-up, a parsed
// translation table links the calls, the track runs through the track
// runner and the event code through the event code runner. Such a program
// never earns the fatal report: one is a finding, and so is a run that
// leaves a register, a stack or a run in progress behind.
//
// KOO_FUZZ_AI_INTERP_MODE=raw, wellformed or assembled reads every input in
// that mode, whatever its first byte.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "ai/AIeval.h"
#include "ai/AIhandles.h"
#include "ai/AIinterp.h"
#include "ai/AIload.h"
#include "ai/AIpass.h"
#include "ai/AIstack.h"
#include "anim/EVEtrack.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJmemory.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "support/AIAssembler.h"

namespace
{
/// Small values most of the time, any word sometimes.
int32_t Value(FuzzReader& in)
{
    const uint8_t k = in.Byte();
    return k < 200 ? int32_t(k % 16) - 4 : in.Word();
}

constexpr uint32_t kFirstJumpRow = 52;  // keyword rows 52-57: the six jump keywords
constexpr uint16_t kTypes[] = {0x20, 0x21, 0x22, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2b, 0x2c, 0x2d, 0x32, 0x7c, 0x85};
constexpr uint16_t kFields[] = {0x200, 0x201, 0x202, 0x203, 0x204, 0x205, 0x20b, 0x226, 0x22b, 0x22d, 0x231, 0x233};
constexpr uint16_t kFunctions[] = {0x1000, 0x1004, 0x1008, 0x100a, 0x1013, 0x1016, 0x101a, 0x1770,
                                   0x178f, 0x1790, 0x1794, 0x2eed, 0x2f00, 0x2f16, 0x4000, 0x1780};

OBJ_tdst_GameObject* Actor()
{
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_ExtendedObject | OBJ_C_IdentityFlag_AI);
    auto* instance = OBJ_New<AI_tdst_Instance>();
    *instance = AI_tdst_Instance{};
    instance->puc_Variables = new uint8_t[128]();
    instance->ul_VariableSize = 128;
    o->pst_Extended->pst_AI = instance;
    o->pst_Extended->pst_ScriptData = OBJ_New<OBJ_tdst_ScriptData>();
    *o->pst_Extended->pst_ScriptData = OBJ_tdst_ScriptData{};
    return o;
}

/// One node or a few; without flow, labels and jumps become constants.
void Step(FuzzReader& in, kootest::AINodeAssembler& a, int& labels, bool flow)
{
    uint8_t kind = in.Byte() % 16;
    if (!flow && (kind == 12 || kind == 13)) kind = 0;
    const uint16_t type = kTypes[in.Byte() % (sizeof kTypes / sizeof kTypes[0])];
    switch (kind)
    {
    case 0:
    case 1: a.Const(Value(in), type); break;
    case 2:
    case 3:
    case 4:
    {
        uint32_t row = in.Byte() % AI_Cul_NbKeywordRows;
        if (!flow && row >= kFirstJumpRow && row < kFirstJumpRow + 6) row = 0;  // a jump would loop
        a.Key(AI_gast_KeywordRows[row].uw_Id, Value(in));
        break;
    }
    case 5: a.Func(kFunctions[in.Byte() % (sizeof kFunctions / sizeof kFunctions[0])]); break;
    case 6: a.Field(kFields[in.Byte() % (sizeof kFields / sizeof kFields[0])]); break;
    case 7: a.Local(Value(in) * 4, type); break;
    case 8: a.Var(Value(in) * 4, type); break;
    case 9: a.LocalArray(1 + in.Byte() % 3, Value(in) * 4, type); break;
    case 10: a.VarArray(1 + in.Byte() % 3, Value(in) * 4, type); break;
    case 11: a.ArrayDecl(Value(in) * 4, type); break;
    case 12: a.Label("L" + std::to_string(labels++)); break;
    case 13:
    {
        const uint16_t jump = AI_gast_KeywordRows[kFirstJumpRow + in.Byte() % 6].uw_Id;
        a.JumpTo(jump, labels ? "L" + std::to_string(in.Byte() % labels) : std::string("end"));
        break;
    }
    case 14: a.Call(int16_t(in.Byte() % 4)).Const(Value(in)).Key(0x836).EndArgs(); break;
    default: a.Text(uint32_t(in.Word()), in.Byte()); break;
    }
}

/// A body: straight-line steps, no jumps (a loop inside a body would
/// outlast the node budget, which counts the track's level only).
void Body(FuzzReader& in, kootest::AINodeAssembler& a, int16_t index)
{
    a.BodyStart(index);
    int noLabels = 0;
    for (int n = in.Byte() % 8; n > 0 && in.More(); --n) Step(in, a, noLabels, false);
    a.BodyEnd();
}
}  // namespace

namespace
{
constexpr uint8_t kRawMode = 'R', kWellFormedMode = 'W', kAssembledMode = 'A';

/// The mode KOO_FUZZ_AI_INTERP_MODE forces, or 0.
uint8_t ForcedMode()
{
    static const uint8_t s_Mode = [] {
        const char* m = std::getenv("KOO_FUZZ_AI_INTERP_MODE");
        if (!m) return uint8_t(0);
        const std::string mode(m);
        if (mode == "raw") return kRawMode;
        if (mode == "wellformed") return kWellFormedMode;
        return mode == "assembled" ? kAssembledMode : uint8_t(0);
    }();
    return s_Mode;
}

constexpr int kStepBudget = 5000;

/// The node loop as the pass runs a track (AI_NodeDispatch), with a step
/// budget: a fused step counts once.
void RunDecoded(AI_tdst_Function* f)
{
    AI_gpst_CurrentFunction = f;
    AI_gst_RunningList = AI_ListOf(f);
    AI_tdst_Node* cursor = nullptr;
    AI_tdst_Node* node = f->pst_Nodes;
    const AI_NodeDispatch dispatch(f);
    for (int n = 0; n < kStepBudget && reinterpret_cast<uintptr_t>(node) > uintptr_t(AI_Cl_EndNode); ++n)
    {
        AI_gppst_CurrentNode = &cursor;
        node = dispatch.Step(node);
    }
}

/// After a run that did not end in the fatal report.
void CheckRegisters()
{
    if (AI_gi_RegisterStackDepth != 0 || AI_gi_FunctionStackLevel != 0 || AI_gul_SizeLocalStack != 0 ||
        AI_gi_StackOffset != AI_gi_StackDepth * int32_t(AI_Cul_StackSlotSize))
        std::abort();
}

/// Raw nodes through the fix-up, then the node loop. The function record
/// lives on this frame; its string handles are forgotten as the loader's
/// free does.
void RawInput(FuzzReader& in, OBJ_tdst_GameObject* self)
{
    std::vector<AI_tdst_Node> nodes(in.Byte());
    for (AI_tdst_Node& n : nodes)
    {
        n.l_Param = in.Word();
        const uint8_t low = in.Byte(), high = in.Byte();
        n.w_Param = int16_t(low | high << 8);
        n.c_Flags = 0;
        n.c_Type = in.Byte();
    }
    nodes.push_back(AI_tdst_Node{0, 0, 0, AI_Cuc_CategEndList});
    std::vector<uint8_t> block;
    while (in.More()) block.push_back(in.Byte());
    std::vector<AI_tdpfn_Eval> handlers(nodes.size());
    AI_tdst_Function f{};
    f.pst_Nodes = nodes.data();
    f.ppfn_Handlers = handlers.data();
    f.ul_NbNodes = uint32_t(nodes.size());
    f.pc_Data = block.empty() ? nullptr : block.data();
    f.ul_DataSize = uint32_t(block.size());
    f.w_NbRefs = 1;
    try
    {
        // Bodies stay unlinked: a loop inside one would outlast the node
        // budget, which counts the track's level only.
        AI_ResolveNode(&f);
        FUZZ_NoteReadDone();
        AI_ResetDynAINodeStacks();
        AI_gpst_CurrentGameObject = AI_gpst_FuncGameObject = self;
        AI_gpst_CurrentInstance = AI_gpst_FuncInstance = self->pst_Extended->pst_AI;
        RunDecoded(&f);
        CheckRegisters();
    }
    catch (const FuzzFatalReport&)
    {
        AI_ResetDynAINodeStacks();
    }
    if (nodes[0].c_Flags & AI_Cuc_NodeFixedUp)
        for (const AI_tdst_Node& n : nodes)
            if (n.c_Type == AI_IdToRow(AI_Cuc_CategConstant) && n.w_Param == AI_Cw_RowString)
                AI_Handle_Forget(AI_ValueToString(uint32_t(n.l_Param)));
    AI_Handle_Forget(&f);
}

// ---------------------------------------------------------------- well-formed programs

constexpr int kDynFunctions = 4, kFiles = 3, kFirstDynId = 2000;
constexpr int32_t kCounterLocal = 32;  // loop counters at 32, 36: no other statement touches them

/// Writes typed, balanced statements into one node list.
class ProgramWriter
{
public:
    /// Labels start with name: several writers share a file.
    ProgramWriter(FuzzReader& in, kootest::AINodeAssembler& a, const std::string& name, int firstCallee, bool body)
        : m_In(in), m_A(a), m_Name(name), m_FirstCallee(firstCallee), m_Body(body)
    {
    }

    void Block(int statements, int depth, bool inLoop)
    {
        for (int n = 0; n < statements && m_In.More() && m_Budget > 0; ++n) Statement(depth, inLoop);
    }

private:
    std::string Label() { return m_Name + std::to_string(m_Labels++); }
    int32_t Small() { return int32_t(m_In.Byte() % 9) - 3; }
    int32_t VarOffset() { return int32_t(m_In.Byte() % 16) * 4; }
    int32_t LocalOffset() { return int32_t(m_In.Byte() % 8) * 4; }

    void Value()
    {
        switch (m_In.Byte() % 3)
        {
        case 0: m_A.Const(Small()); break;
        case 1: m_A.Var(VarOffset(), ai::Int); break;
        default: m_A.Local(LocalOffset(), ai::Int); break;
        }
    }

    void Expression(int depth)
    {
        static constexpr uint16_t kOperators[] = {ai::Add,   ai::Sub,       ai::Mul,        ai::And,  ai::Or,
                                                  ai::Xor,   ai::ShiftLeft, ai::ShiftRight, ai::Less, ai::Equal,
                                                  ai::Greater, ai::NotEqual};
        if (depth == 0 || m_In.Byte() % 2) return Value();
        Expression(depth - 1);
        Expression(depth - 1);
        m_A.Key(kOperators[m_In.Byte() % (sizeof kOperators / sizeof kOperators[0])]);
    }

    void Target()
    {
        if (m_In.Byte() % 2)
            m_A.Var(VarOffset(), ai::Int);
        else
            m_A.Local(LocalOffset(), ai::Int);
    }

    void Branch(int depth, bool inLoop)
    {
        const std::string other = Label(), end = Label();
        Expression(1);
        Expression(1);
        m_A.Key(ai::Less).JumpTo(ai::JumpIfFalse, other);
        Block(1 + m_In.Byte() % 3, depth + 1, inLoop);
        m_A.JumpTo(ai::Jump, end).Label(other);
        Block(m_In.Byte() % 3, depth + 1, inLoop);
        m_A.Label(end);
    }

    /// A counted loop of up to three turns; its counter is its own.
    void Loop(int depth)
    {
        const int32_t counter = kCounterLocal + 4 * m_Loops++;
        const std::string top = Label(), done = Label();
        m_A.Local(counter, ai::Int).Const(1 + m_In.Byte() % 3).Key(ai::Assign);
        m_A.Label(top).Local(counter, ai::Int).Const(0).Key(ai::Greater).JumpTo(ai::JumpIfFalse, done);
        Block(1 + m_In.Byte() % 3, depth + 1, true);
        m_A.Local(counter, ai::Int).Key(ai::Decrement).JumpTo(ai::Jump, top).Label(done);
        --m_Loops;
    }

    /// A call of a later dynamic function, sometimes as the other actor.
    void Call()
    {
        const int callee = m_FirstCallee + m_In.Byte() % (kDynFunctions - m_FirstCallee);
        if (m_In.Byte() % 3 == 0) m_A.Const(2, ai::Object).Key(ai::CallOn);
        m_A.Call(int16_t(kFirstDynId + callee));
        Expression(1);
        m_A.Key(ai::PushParam).EndArgs();
    }

    /// A keep-jump: either way one value is left for the assignment.
    void KeepJump()
    {
        const std::string join = Label();
        Target();
        Expression(1);
        m_A.JumpTo(m_In.Byte() % 2 ? ai::JumpIfFalseKeep : ai::JumpIfTrueKeep, join);
        m_A.Const(Small()).Key(ai::Add).Label(join).Key(ai::Assign);
    }

    void Statement(int depth, bool inLoop)
    {
        --m_Budget;
        switch (m_In.Byte() % 8)
        {
        case 0:
        case 1:
            Target();
            Expression(2);
            m_A.Key(ai::Assign);
            break;
        case 2:
            Target();
            Expression(1);
            m_A.Key(m_In.Byte() % 2 ? ai::AddAssign : ai::XorAssign);
            break;
        case 3:
            if (depth < 3) Branch(depth, inLoop);
            break;
        case 4:
            if (m_Loops < 2) Loop(depth);
            break;
        case 5:
            if (!inLoop && m_FirstCallee < kDynFunctions) Call();
            break;
        case 6: KeepJump(); break;
        default:
            if (m_In.Byte() % 4 == 0) m_A.Key(m_Body ? ai::Return : ai::EndFrame);
            break;
        }
    }

    FuzzReader& m_In;
    kootest::AINodeAssembler& m_A;
    std::string m_Name;
    int m_FirstCallee;
    bool m_Body;
    int m_Labels = 0, m_Loops = 0, m_Budget = 24;
};

/// A function file as the loader builds it: nodes (with their end node)
/// fixed up with room for their handlers. Its count keeps one reference
/// (its model's), so that the table's release of it never frees it.
struct ProgramFile
{
    std::vector<AI_tdst_Node> nodes;
    std::vector<AI_tdpfn_Eval> handlers;
    AI_tdst_Function function{};

    void Build(const kootest::AINodeAssembler& a)
    {
        nodes = a.FileNodes();
        nodes.push_back(AI_tdst_Node{0, 0, 0, AI_Cuc_CategEndList});
        handlers.resize(nodes.size());
        function.pst_Nodes = nodes.data();
        function.ul_NbNodes = uint32_t(nodes.size());
        function.ppfn_Handlers = handlers.data();
        function.w_NbRefs = 1;
        AI_ResolveNode(&function);
    }
};

/// The translation table of the dynamic functions: one integer parameter each.
std::string ProgramTable()
{
    std::string text = "Version #1\n";
    for (int j = 0; j < kDynFunctions; ++j)
        text += "ID=" + std::to_string(kFirstDynId + j) +
                "\nD\nMODEL=0\nFile=0\nNBParam=1\nReturnType=0\nParamType=33\n";
    return text;
}

/// The three entries of the dynamic-function table that the raw and
/// assembled programs call, parsed as the loader reads a table (so that a
/// world-list load a program asks for may free them), freed after the input.
struct InputTable
{
    InputTable()
    {
        std::string text = "Version #1\n";
        for (int i = 0; i < 3; ++i)
            text += "ID=" + std::to_string(1000 + i) + "\nD\nMODEL=0\nFile=0\nNBParam=0\nReturnType=0\n";
        AI_ParseDynAIFunctionTT(text.c_str());
    }
    ~InputTable()
    {
        AI_FreeDynAIFunctionTT();
        AI_ResetDynAINodeStacks();
    }
};

[[noreturn]] void WellFormedFatal(const char*, const char* message)
{
    std::fprintf(stderr, "==FUZZ== fatal report in a well-formed program: %s\n", message ? message : "");
    std::abort();
}

/// A run that leaves anything behind is a finding too.
void CheckWellFormedEnd()
{
    if (AI_gi_StackDepth != 0 || AI_gi_ParamStackDepth != 0 || AI_gi_RunDepth != 0 || AI_Unwinding() ||
        AI_gst_RunningList.pst_First)
    {
        std::fprintf(stderr, "==FUZZ== a well-formed run left a value, a parameter, a run or the list behind\n");
        std::abort();
    }
    CheckRegisters();
}

/// Writes the track, the bodies and the event code from the input.
void WriteProgram(FuzzReader& in, kootest::AINodeAssembler (&files)[kFiles], kootest::AINodeAssembler& event)
{
    ProgramWriter(in, files[0], "T", 0, false).Block(8, 0, false);
    for (int j = 0; j < kDynFunctions; ++j)
    {
        kootest::AINodeAssembler& a = files[(j + in.Byte()) % kFiles];
        a.BodyStart(int16_t(kFirstDynId + j));
        a.Local(0, ai::Int).Key(ai::TakeParam).Key(ai::Assign);
        ProgramWriter(in, a, "B" + std::to_string(j) + "_", j + 1, true).Block(6, 0, false);
        a.BodyEnd();
    }
    ProgramWriter(in, event, "E", 0, false).Block(6, 0, false);
}

void WellFormedInput(FuzzReader& in, OBJ_tdst_GameObject* self)
{
    kootest::AINodeAssembler files[kFiles], event;
    WriteProgram(in, files, event);
    FUZZ_NoteReadDone();
    ERR_SetFatalHook(&WellFormedFatal);
    if (AI_ParseDynAIFunctionTT(ProgramTable().c_str())) WellFormedFatal("", "the translation table");
    ProgramFile built[kFiles];
    for (int f = 0; f < kFiles; ++f) built[f].Build(files[f]);
    std::vector<AI_tdst_Node> code = event.FileNodes();
    code.push_back(AI_tdst_Node{0, 0, 0, AI_Cuc_CategEndList});
    std::vector<uint8_t> block(4 + code.size() * sizeof(AI_tdst_Node));
    const uint32_t size = uint32_t(block.size());
    std::memcpy(block.data(), &size, 4);
    std::memcpy(block.data() + 4, code.data(), code.size() * sizeof(AI_tdst_Node));
    EVE_tdst_Event ai{60, EVE_C_EventType_AICode, reinterpret_cast<uintptr_t>(block.data())};
    EVE_ResolveAIEventData(&ai);
    if (!ai.ul_Data) WellFormedFatal("", "the event code was refused");
    AI_ResolveDynAINodes();
    AI_gpst_CurrentGameObject = AI_gpst_FuncGameObject = self;
    AI_gpst_CurrentInstance = AI_gpst_FuncInstance = self->pst_Extended->pst_AI;
    for (int run = 0; run < 2; ++run)
    {
        AI_tdst_Node* cursor = nullptr;
        AI_RunTrack(&built[0].function, &cursor, 0, 0);
        CheckWellFormedEnd();
        uint32_t word = 0;
        AI_RunNodeList(self, block.data() + 4, uint32_t(code.size()), &word);
        CheckWellFormedEnd();
    }
    AI_FreeDynAIFunctionTT();
    ERR_SetFatalHook(&FUZZ_ThrowOnFatal);
}

void OneInput(const uint8_t* data, size_t size)
{
    kootest::AIPrepare();
    ERR_SetFatalHook(&FUZZ_ThrowOnFatal);  // the assembler's preparation installs its own
    static OBJ_tdst_GameObject* s_Self = Actor();
    static OBJ_tdst_GameObject* s_Other = Actor();
    AI_gpst_MainActors[0] = s_Self;
    AI_gpst_MainActors[1] = s_Other;
    FuzzReader in(data, size);
    const uint8_t mode = ForcedMode() ? ForcedMode() : size > 0 ? data[0] : 0;
    if (!ForcedMode() && size > 0 && (mode == kRawMode || mode == kWellFormedMode)) in.Byte();
    if (mode == kWellFormedMode) return WellFormedInput(in, s_Self);
    const InputTable table;
    if (mode == kRawMode) return RawInput(in, s_Self);
    kootest::AINodeAssembler a;
    int labels = 0;
    for (int n = 0; n < 200 && in.More(); ++n) Step(in, a, labels, true);
    for (int16_t i = 0; i < 3; ++i) Body(in, a, i);
    a.Label("end");
    try
    {
        AI_tdst_Function* f = a.Finish();
        // The assembler did the rest of the fix-up: ids to rows, the mark.
        std::vector<AI_tdpfn_Eval> handlers(f->ul_NbNodes);
        f->ppfn_Handlers = handlers.data();
        AI_DecodeNodes(f);
        FUZZ_NoteReadDone();
        AI_gpst_CurrentGameObject = AI_gpst_FuncGameObject = s_Self;
        AI_gpst_CurrentInstance = AI_gpst_FuncInstance = s_Self->pst_Extended->pst_AI;
        RunDecoded(f);
        CheckRegisters();
    }
    catch (const FuzzFatalReport&)
    {
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FUZZ_RunChecked(data, size, OneInput);
}

// Raw inputs keep their mode byte, node count and node boundaries most of
// the time, and one time in two a node's category becomes one the fix-up
// knows, so that runs reach past it; programs for the assembler mutate freely.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    if (FUZZ_PlainMutation()) return LLVMFuzzerMutate(data, size, maxSize);
    if (size < 2 || data[0] != kRawMode) return LLVMFuzzerMutate(data, size, maxSize);
    static constexpr uint8_t kCategories[] = {
        AI_Cuc_CategConstant,     AI_Cuc_CategKeyword,       AI_Cuc_CategFunction,     AI_Cuc_CategField,
        AI_Cuc_CategLocalVar,     AI_Cuc_CategEndArgs,       AI_Cuc_CategInstanceVar,  AI_Cuc_CategTextConstant,
        AI_Cuc_CategLocalArrayDecl, AI_Cuc_CategEngineValue, AI_Cuc_CategCallDynFunction, AI_Cuc_CategDynBodyStart,
        AI_Cuc_CategDynBodyEnd};
    size = FUZZ_MutateFramed(data, size, maxSize, seed, 2);
    const size_t nodes = std::min<size_t>(data[1], (size - 2) / 7);
    if (nodes && (seed / 8) % 2)
        data[2 + 7 * ((seed / 16) % nodes) + 6] = kCategories[(seed / 32) % sizeof kCategories];
    return size;
}
