#pragma once
// The node interpreter's category handlers. A function without compiled
// code runs as a list of nodes in postfix order: value nodes push onto the
// value stack, keyword and function nodes take their operands off it. Each
// handler takes its node and returns the next node, or a run status below 7
// (AI_IsStatus).
//
// Frames: a track's locals lie at AI_gul_SizeLocalStack + offset in the
// local stack; a dynamic function called from a track gets the frame at
// 7,168, a nested one the caller's base + its frame extent + 128 bytes. The
// extent of an array local counts the whole array, so nested frames never
// overlap it.

#include "ai/AIstack.h"
#include "ai/AIstruct.h"

AI_tdst_Node* AI_EvalCateg_Constant(AI_tdst_Node* node);
AI_tdst_Node* AI_EvalCateg_Keyword(AI_tdst_Node* node);
AI_tdst_Node* AI_EvalCateg_Function(AI_tdst_Node* node);
AI_tdst_Node* AI_EvalCateg_Field(AI_tdst_Node* node);
AI_tdst_Node* AI_EvalCateg_LocalVar(AI_tdst_Node* node);
AI_tdst_Node* AI_EvalCateg_LocalArray1D(AI_tdst_Node* node);
AI_tdst_Node* AI_EvalCateg_LocalArray2D(AI_tdst_Node* node);
AI_tdst_Node* AI_EvalCateg_LocalArray3D(AI_tdst_Node* node);
AI_tdst_Node* AI_EvalCateg_InstanceVar(AI_tdst_Node* node);
AI_tdst_Node* AI_EvalCateg_InstanceArray1D(AI_tdst_Node* node);
AI_tdst_Node* AI_EvalCateg_InstanceArray2D(AI_tdst_Node* node);
AI_tdst_Node* AI_EvalCateg_InstanceArray3D(AI_tdst_Node* node);
AI_tdst_Node* AI_EvalCateg_TextConstant(AI_tdst_Node* node);
AI_tdst_Node* AI_EvalCateg_LocalArrayDecl(AI_tdst_Node* node);
AI_tdst_Node* AI_EvalCateg_EngineValue(AI_tdst_Node* node);
/// Runs a dynamic AI function of the translation table: its argument
/// expressions up to the 0x10 node, then its body in a frame of its own;
/// returns the node after the 0x10 node, or the body's run status.
AI_tdst_Node* AI_EvalCateg_CallDynFunction(AI_tdst_Node* node);
/// 0x10, 0x1c and 0x1d are never dispatched: fatal "DEBUG".
AI_tdst_Node* AI_EvalCateg_NotCalled(AI_tdst_Node* node);

/// Take the indices off the value stack (each its first 4 bytes, the last
/// pushed first) and push a reference to the element of the array at array;
/// answer the bytes the whole array spans. end bounds the array's storage
/// (an element past it is fatal).
uint32_t AI_PushArrayElement1D(AI_tdst_Node* node, uint8_t* array, const uint8_t* end);
uint32_t AI_PushArrayElement2D(AI_tdst_Node* node, uint8_t* array, const uint8_t* end);
uint32_t AI_PushArrayElement3D(AI_tdst_Node* node, uint8_t* array, const uint8_t* end);
/// Takes a count (1 to 3) and that many dimension values into the array's
/// words; answers the bytes the whole array spans (fatal past end).
uint32_t AI_ReadLocalArrayDims(AI_tdst_Node* node, uint8_t* array, const uint8_t* end);

/// The node distance nodes after node; fatal when node or its target lies
/// outside the list being run (AI_gst_RunningList).
AI_tdst_Node* AI_JumpTarget(AI_tdst_Node* node, int32_t distance);
/// The next node of category 0x1d after node (a dynamic body's end); fatal
/// when the list ends first.
AI_tdst_Node* AI_FindBodyEnd(AI_tdst_Node* node);

/// Fills the handler of each node of a fixed-up list beside it
/// (function->ppfn_Handlers; nothing when the function has no room): the
/// keyword, function or field handler itself for those categories, so that
/// the node loop makes one indirect call per node. A row outside its part
/// keeps its category handler and an unknown category a fatal one, so the
/// same nodes are reported as through the table. The end node answers
/// AI_Cl_EndNode (7) and a dynamic body start the node after its body.
void AI_DecodeNodes(AI_tdst_Function* function);
/// The handler AI_DecodeNodes caches for one fixed-up node.
AI_tdpfn_Eval AI_DecodedHandler(const AI_tdst_Node& node);
/// One step through the dispatch table, answering as the cached handlers
/// do: the end node a status of 7, a dynamic body start the node after its
/// body.
AI_tdst_Node* AI_StepThroughTable(AI_tdst_Node* node);

/// The node loop's dispatch for one run of a function: a node of the
/// function's own list runs through its cached handler when the fix-up
/// filled them (AI_DecodeNodes), any other node, or a list without them,
/// through the table. A step answers the next node or a status of 7 or
/// below.
class AI_NodeDispatch
{
public:
    explicit AI_NodeDispatch(const AI_tdst_Function* function)
        : m_First(reinterpret_cast<uintptr_t>(function->pst_Nodes)),
          m_Handlers(Decoded(function) ? function->ppfn_Handlers : nullptr),
          m_Span(m_Handlers ? uintptr_t(function->ul_NbNodes) * sizeof(AI_tdst_Node) : 0)
    {
    }

    AI_tdst_Node* Step(AI_tdst_Node* node) const
    {
        const uintptr_t at = reinterpret_cast<uintptr_t>(node) - m_First;
        if (at < m_Span) [[likely]]
            return m_Handlers[at / sizeof(AI_tdst_Node)](node);
        return AI_StepThroughTable(node);
    }

private:
    /// The handlers are filled by the fix-up, which marks the list's first node.
    static bool Decoded(const AI_tdst_Function* function)
    {
        return function->ppfn_Handlers && function->pst_Nodes &&
               (function->pst_Nodes[0].c_Flags & AI_Cuc_NodeFixedUp);
    }

    uintptr_t m_First;
    AI_tdpfn_Eval* m_Handlers;
    uintptr_t m_Span;
};

/// The variable at offset of the function instance, room for size bytes
/// checked (fatal without an instance or outside its buffer); the function
/// registers are reset, as by an instance variable node.
uint8_t* AI_FuncInstanceVariable(int32_t offset, uint32_t size);
/// AI_FuncInstanceVariable for a 4-byte variable, its checks inline: one
/// that does not pass them goes through the call, which reports it.
inline uint8_t* AI_FuncInstanceWord(int32_t offset)
{
    AI_tdst_Instance* instance = AI_gpst_FuncInstance;
    if (instance && instance->puc_Variables && offset >= 0 &&
        uint64_t(uint32_t(offset)) + 4 <= instance->ul_VariableSize) [[likely]]
    {
        AI_ResetFuncRegisters();
        return instance->puc_Variables + offset;
    }
    return AI_FuncInstanceVariable(offset, 4);
}
/// The handler that runs an instance variable node, a constant node and a
/// keyword node in one step, for a number variable and constant (integer or
/// float rows) and the keyword's handler (an arithmetic, bitwise or
/// comparison operator, or an assignment to the variable); null for a
/// keyword it does not cover. It leaves the value stack, the variables and the registers as the
/// three handlers in turn.
AI_tdpfn_Eval AI_FusedVarConstKeyword(AI_tdpfn_Eval keyword);
