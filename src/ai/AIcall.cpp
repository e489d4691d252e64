// Calls of dynamic AI functions (category 0x1b). A node list holds the
// bodies of its dynamic functions between a 0x1c and a 0x1d node; the call
// node is followed by its argument expressions, which leave their values on
// the parameter stack, and a 0x10 node. The body runs in a frame of its own,
// with the registers of the caller (or of the object named by call-on), and
// whatever the arguments and the body leave on the value stack is dropped.
// While the body runs, the list being run is the body itself: a jump that
// leaves it is fatal, wherever the function file holding it was loaded from.

#include "ai/AIeval.h"
#include "ai/AIinterp.h"
#include "ai/AIloadfiles.h"
#include "ai/AIstack.h"
#include "sdk/ERRors/ERRlog.h"

namespace
{
[[noreturn]] void Fatal(const char* text)
{
    ERR_ReportFatal(0, __FILE__, __LINE__, "", text, nullptr, 1);
}

AI_tdst_DynAIFunction* Entry(int16_t index)
{
    if (index < 0 || index >= AI_i_DynAIFunctionTTLevel || !AI_gpast_DynAIFunctionTT[index] ||
        !AI_gpast_DynAIFunctionTT[index]->pst_Body)
        Fatal("Unknown function ID Ref");
    return AI_gpast_DynAIFunctionTT[index];
}

/// Runs nodes from node until one of category row stop; answers that node
/// or a run status (6 when a run in progress unwinds). The end of the list
/// before it is fatal.
AI_tdst_Node* RunUntil(AI_tdst_Node* node, uint8_t stop)
{
    while (node->c_Type != stop)
    {
        if (node->c_Type == AI_Cuc_RowEndList) Fatal("AI Engine Error: DynAIFunction: the list ends inside a call");
        node = AI_EvalNode(node);
        if (AI_IsStatus(node)) return node;
        if (AI_Unwinding()) [[unlikely]]
            return AI_Status(AI_Cl_StopKeepCursor);
    }
    return node;
}

/// Runs the body of entry (the list being run is the body) as the current
/// object; answers its 0x1d node or a run status. A call made as another
/// object (call-on) is a run of its own: when that object goes while the
/// body runs, the call ends there and the caller goes on (`ended` set).
AI_tdst_Node* RunBody(const AI_tdst_DynAIFunction* entry, bool asOther, bool* ended)
{
    AI_tdst_Node* body = entry->pst_Body;
    AI_tdst_Node* bodyEnd = AI_FindBodyEnd(body);
    const AI_tdst_NodeList caller = AI_gst_RunningList;
    AI_gst_RunningList = AI_tdst_NodeList{body + 1, uint32_t(bodyEnd - body)};
    const int32_t frame = asOther ? AI_EnterRun(AI_gpst_CurrentGameObject, AI_gpst_CurrentInstance) : -1;
    AI_tdst_Node* end = RunUntil(body + 1, AI_Cuc_RowBodyEnd);
    *ended = frame >= 0 && AI_LeaveRun(frame) && !AI_Unwinding();
    AI_gst_RunningList = caller;
    return end;
}

/// The caller's frame, stack levels and function level, put back after the
/// call (whatever the body did: a world-list load it asked for empties the
/// function stack).
struct SavedCall
{
    int32_t l_StackDepth, l_StackOffset;
    uint32_t ul_FrameSize, ul_FrameBase;
    int32_t l_Level;
};

void OpenFrame(SavedCall& saved, AI_tdst_DynAIFunction* entry)
{
    saved.ul_FrameSize = AI_gul_LocalFrameSize;
    saved.ul_FrameBase = AI_gul_SizeLocalStack;
    saved.l_Level = AI_gi_FunctionStackLevel;
    AI_gul_LocalFrameSize = 0;
    const uint64_t base = AI_gi_FunctionStackLevel == 0 ? uint64_t(AI_Cul_DynFrameBase)
                                                        : uint64_t(saved.ul_FrameBase) + saved.ul_FrameSize + AI_Cul_DynFrameGap;
    if (base + 200 >= AI_Cul_LocalStackSize)
        ERR_ReportFatal(1, __FILE__, __LINE__, "(AI_gul_SizeLocalStack + 200) < 10024",
                        "AI Engine Error: DynAIFunction:Local Dynamic stack is full", nullptr, 1);
    AI_gul_SizeLocalStack = uint32_t(base);
    if (uint32_t(AI_gi_FunctionStackLevel) >= AI_Cul_FunctionStackSize)
        Fatal("AI Engine Error: DynAIFunction: too many nested calls");
    AI_gapst_FunctionStack[AI_gi_FunctionStackLevel++] = entry;
}

/// Leaves the registers as before the call; a call qualified by call-on runs
/// as the named object (answers true then).
bool EnterRegisters()
{
    AI_RestoreRegisters();
    AI_SwapRegisters();
    AI_RestoreRegisters();
    const AI_tdst_Registers& a = AI_gast_RegisterStack[AI_gi_RegisterStackDepth - 1];
    const AI_tdst_Registers& b = AI_gast_RegisterStack[AI_gi_RegisterStackDepth - 2];
    if (a.pst_FuncInstance == b.pst_FuncInstance && a.pst_FuncGameObject == b.pst_FuncGameObject) return false;
    AI_gpst_CurrentInstance = AI_gpst_FuncInstance;
    AI_gpst_CurrentGameObject = AI_gpst_FuncGameObject;
    return true;
}

void CloseCall(const SavedCall& saved, bool framed)
{
    AI_TakeRegisters();
    AI_TakeRegisters();
    AI_gi_StackDepth = saved.l_StackDepth;
    AI_gi_StackOffset = saved.l_StackOffset;
    if (!framed) return;
    AI_gi_FunctionStackLevel = saved.l_Level;
    AI_gapst_FunctionStack[saved.l_Level] = nullptr;
    AI_gul_LocalFrameSize = saved.ul_FrameSize;
    AI_gul_SizeLocalStack = saved.ul_FrameBase;
}
}  // namespace

AI_tdst_Node* AI_EvalCateg_CallDynFunction(AI_tdst_Node* node)
{
    AI_tdst_DynAIFunction* entry = Entry(node->w_Param);
    AI_SaveRegisters();
    AI_ResetFuncRegisters();
    AI_SaveRegisters();
    SavedCall saved{AI_gi_StackDepth, AI_gi_StackOffset, 0, 0, 0};
    AI_tdst_Node* endArgs = RunUntil(node + 1, AI_Cuc_RowEndArgs);
    if (AI_IsStatus(endArgs))
    {
        CloseCall(saved, false);
        return endArgs;
    }
    OpenFrame(saved, entry);
    // The body's function outlives the call even when a world-list load the
    // body asks for empties the table that holds it.
    AI_tdst_Function* owner = entry->pst_BodyOwner;
    if (owner) ++owner->w_NbRefs;
    bool ended = false;
    AI_tdst_Node* end = RunBody(entry, EnterRegisters(), &ended);
    ai_load::ReleaseFunction(owner);
    CloseCall(saved, true);
    return AI_IsStatus(end) && !ended ? end : endArgs + 1;
}
