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

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "ai/AIeval.h"
#include "ai/AIhandles.h"
#include "ai/AIinterp.h"
#include "ai/AIload.h"
#include "ai/AIpass.h"
#include "ai/AIstack.h"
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
constexpr uint8_t kRawMode = 'R';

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

void OneInput(const uint8_t* data, size_t size)
{
    kootest::AIPrepare();
    ERR_SetFatalHook(&FUZZ_ThrowOnFatal);  // the assembler's preparation installs its own
    static OBJ_tdst_GameObject* s_Self = Actor();
    static OBJ_tdst_GameObject* s_Other = Actor();
    AI_gpst_MainActors[0] = s_Self;
    AI_gpst_MainActors[1] = s_Other;
    kootest::AIDynTable table(3);
    FuzzReader in(data, size);
    if (size > 0 && data[0] == kRawMode)
    {
        in.Byte();
        RawInput(in, s_Self);
        return;
    }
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
