// Array arguments of the library functions.

#include "ai/functions/AIFarrayarg.h"

#include <cstdio>
#include <initializer_list>

#include "ai/AIeval.h"
#include "ai/AIstack.h"
#include "sdk/ERRors/ERRlog.h"

// Turns a script's array reference into a pointer and an element count that stay within the
// storage holding the array. AI_TakeArrayArg pops the reference, finds its storage and limits the
// count to the room left there. AI_TakeContextArrayArg does the same with the node and instance
// kept in this context, so both must be set before an adapter takes an array. A reference that
// fails a check ends in AI_FatalArgument, which does not return.
AI_tdst_ArgContext AI_gst_ArgContext{nullptr, nullptr};

void AI_FatalArgument(uint16_t id, const char* what)
{
    char text[160];
    std::snprintf(text, sizeof text, "AI function 0x%04X: %s (function key 0x%08X)", id, what,
                  AI_gpst_CurrentFunction ? AI_gpst_CurrentFunction->ul_Key : 0u);
    ERR_ReportFatal(0, __FILE__, __LINE__, "", text, nullptr, 1);
}

namespace
{
struct Storage
{
    const uint8_t* begin;
    const uint8_t* end;
};

/// The variable storage holding p (instance variables or local stack), or none.
Storage StorageOf(const uint8_t* p, const AI_tdst_Instance* instance)
{
    // The upper bound is inclusive, so a reference just behind the last variable still finds its
    // storage and ends up with room for 0 elements.
    for (const AI_tdst_Instance* i : {instance, static_cast<const AI_tdst_Instance*>(AI_gpst_FuncInstance),
                                      static_cast<const AI_tdst_Instance*>(AI_gpst_CurrentInstance)})
        if (i && i->puc_Variables && p >= i->puc_Variables && p <= i->puc_Variables + i->ul_VariableSize)
            return {i->puc_Variables, i->puc_Variables + i->ul_VariableSize};
    if (p >= AI_gac_LocalStack && p <= AI_gac_LocalStack + sizeof AI_gac_LocalStack)
        return {AI_gac_LocalStack, AI_gac_LocalStack + sizeof AI_gac_LocalStack};
    return {nullptr, nullptr};
}
}  // namespace

AI_tdst_ArrayArg AI_TakeArrayArg(int16_t row, uint16_t id, const AI_tdst_Instance* instance, bool* local)
{
    const AI_tdst_StackDesc d = AI_TakeDesc();
    if (d.w_Type != row) AI_FatalArgument(id, "the array argument has another type");
    auto* first = static_cast<uint8_t*>(d.p_Value);
    const Storage s = StorageOf(first, instance);
    if (!s.begin || first - s.begin < 4) AI_FatalArgument(id, "the array argument is not an array variable");
    if (local) *local = s.begin == AI_gac_LocalStack;
    // With 40 bytes left and 12-byte elements the room is 3, so a dimension word of 5 counts as 3.
    // A negative word turns into a huge unsigned number and is cut the same way.
    const uint32_t room = uint32_t(size_t(s.end - first) / AI_TypeSize(row));
    const uint32_t dimension = uint32_t(AI_Word(first - 4));
    return AI_tdst_ArrayArg{first, dimension < room ? dimension : room};
}

AI_tdst_ArrayArg AI_TakeContextArrayArg(int16_t row)
{
    const AI_tdst_Node* node = AI_gst_ArgContext.pst_Node;
    const uint32_t functionRow = node ? uint16_t(node->w_Param) : 0u;
    const uint16_t id =
        functionRow < AI_gaul_EvalPartRows[AI_Cl_PartFunctions] ? AI_gapst_EvalParts[AI_Cl_PartFunctions][functionRow].uw_Id : 0;
    return AI_TakeArrayArg(row, id, AI_gst_ArgContext.pst_Instance);
}
