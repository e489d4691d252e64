// The node loop's handler cache: each node of a fixed-up list gets, beside
// it, the handler that runs it, with the category's forwarding done once at
// fix-up time instead of at every run.

#include <cstring>

#include "ai/AIeval.h"
#include "ai/AIinterp.h"
#include "ai/AIpass.h"
#include "ai/AIstack.h"

namespace
{
AI_tdst_Node* EndOfList(AI_tdst_Node*)
{
    return AI_Status(AI_Cl_EndNode);
}

AI_tdst_Node* SkipBody(AI_tdst_Node* node)
{
    return AI_FindBodyEnd(node) + 1;
}

AI_tdst_Node* UnknownCategory(AI_tdst_Node*)
{
    AI_FatalNode();
}

/// A constant of a 4-byte type other than an object: its word pushed as is.
AI_tdst_Node* PushWordConstant(AI_tdst_Node* node)
{
    uint8_t* slot = AI_NextStackSlot();
    std::memcpy(slot, &node->l_Param, 4);
    AI_StackPushed(node->w_Param, slot);
    return node + 1;
}

/// An instance variable of a 4-byte type other than an object.
AI_tdst_Node* PushInstanceWord(AI_tdst_Node* node)
{
    uint8_t* variable = AI_FuncInstanceWord(node->l_Param);
    uint8_t* slot = AI_NextStackSlot();
    std::memcpy(slot, variable, 4);
    AI_StackPushed(node->w_Param, variable);
    return node + 1;
}

/// A row of a 4-byte type whose value is copied as it is (not an object).
bool IsPlainWord(int16_t row)
{
    return uint16_t(row) < AI_Cul_NbTypeRows && AI_gauc_TypeSizes[row] == 4 && row != AI_Cw_RowObject;
}

bool IsNumber(int16_t row)
{
    return row == AI_Cw_RowInt || row == AI_Cw_RowFloat;
}

/// The row's own handler; the category's (which reports the row) outside the part.
AI_tdpfn_Eval PartHandler(AI_tden_EvalPart part, int16_t row, AI_tdpfn_Eval category)
{
    return uint16_t(row) < AI_gaul_EvalPartRows[part] ? AI_gapst_EvalParts[part][row].pfn_Eval : category;
}
}  // namespace

AI_tdpfn_Eval AI_DecodedHandler(const AI_tdst_Node& node)
{
    if (node.c_Type >= AI_Cul_NbCategoryRows) return UnknownCategory;
    if (node.c_Type == AI_Cuc_RowEndList) return EndOfList;
    if (node.c_Type == AI_Cuc_RowBodyStart) return SkipBody;
    const AI_tdpfn_Eval category = AI_gast_EvalTable[node.c_Type].pfn_Eval;
    if (category == AI_EvalCateg_Keyword) return PartHandler(AI_Cl_PartKeywords, node.w_Param, category);
    if (category == AI_EvalCateg_Function) return PartHandler(AI_Cl_PartFunctions, node.w_Param, category);
    if (category == AI_EvalCateg_Field) return PartHandler(AI_Cl_PartFields, node.w_Param, category);
    if (category == AI_EvalCateg_Constant && IsPlainWord(node.w_Param)) return PushWordConstant;
    if (category == AI_EvalCateg_InstanceVar && IsPlainWord(node.w_Param)) return PushInstanceWord;
    return category;
}

AI_tdst_Node* AI_StepThroughTable(AI_tdst_Node* node)
{
    if (node->c_Type == AI_Cuc_RowEndList) return EndOfList(node);
    if (node->c_Type == AI_Cuc_RowBodyStart) return SkipBody(node);
    return AI_EvalNode(node);
}

void AI_DecodeNodes(AI_tdst_Function* function)
{
    if (!function || !function->pst_Nodes || !function->ppfn_Handlers) return;
    const AI_tdst_Node* nodes = function->pst_Nodes;
    const uint32_t count = function->ul_NbNodes;
    for (uint32_t i = 0; i < count; ++i) function->ppfn_Handlers[i] = AI_DecodedHandler(nodes[i]);
    // A number variable of the instance, a number constant and an operator
    // run as one step from the variable's node; each node keeps its own
    // handler for a jump landing on it.
    for (uint32_t i = 0; i + 2 < count; ++i)
    {
        AI_tdpfn_Eval* h = function->ppfn_Handlers + i;
        if (h[0] != PushInstanceWord || h[1] != PushWordConstant || !IsNumber(nodes[i].w_Param) ||
            !IsNumber(nodes[i + 1].w_Param))
            continue;
        if (const AI_tdpfn_Eval fused = AI_FusedVarConstKeyword(h[2])) h[0] = fused;
    }
}
