// The node loop's handler cache: each node of a fixed-up list gets, beside
// it, the handler that runs it, with the category's forwarding done once at
// fix-up time instead of at every run.

#include "ai/AIeval.h"
#include "ai/AIinterp.h"
#include "ai/AIpass.h"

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
    return category;
}

void AI_DecodeNodes(AI_tdst_Function* function)
{
    if (!function || !function->pst_Nodes || !function->ppfn_Handlers) return;
    for (uint32_t i = 0; i < function->ul_NbNodes; ++i)
        function->ppfn_Handlers[i] = AI_DecodedHandler(function->pst_Nodes[i]);
}
