// Array arguments of the library functions.

#include "ai/functions/AIFarrayarg.h"

#include <cstdio>
#include <initializer_list>

#include "ai/AIstack.h"
#include "sdk/ERRors/ERRlog.h"

void AI_FatalArgument(uint16_t id, const char* what)
{
    char text[160];
    std::snprintf(text, sizeof text, "AI function 0x%04X: %s (function key 0x%08X)", id, what,
                  AI_gpst_CurrentFunction ? AI_gpst_CurrentFunction->ul_Key : 0u);
    ERR_ReportFatal(0, __FILE__, __LINE__, "", text, nullptr, 1);
}

namespace
{
/// The end of the storage holding p (instance variables or local stack), or null.
const uint8_t* StorageEnd(const uint8_t* p, const AI_tdst_Instance* instance)
{
    for (const AI_tdst_Instance* i : {instance, static_cast<const AI_tdst_Instance*>(AI_gpst_CurrentInstance)})
        if (i && i->puc_Variables && p >= i->puc_Variables && p < i->puc_Variables + i->ul_VariableSize)
            return i->puc_Variables + i->ul_VariableSize;
    if (p >= AI_gac_LocalStack && p < AI_gac_LocalStack + sizeof AI_gac_LocalStack)
        return AI_gac_LocalStack + sizeof AI_gac_LocalStack;
    return nullptr;
}
}  // namespace

AI_tdst_ArrayArg AI_TakeArrayArg(int16_t row, uint16_t id, const AI_tdst_Instance* instance, bool* local)
{
    const AI_tdst_StackDesc d = AI_TakeDesc();
    if (d.w_Type != row) AI_FatalArgument(id, "the array argument has another type");
    auto* base = static_cast<uint8_t*>(d.p_Value);
    const uint8_t* end = StorageEnd(base, instance);
    if (!end || end - base < 4) AI_FatalArgument(id, "the array argument is not an array variable");
    if (local) *local = end == AI_gac_LocalStack + sizeof AI_gac_LocalStack;
    const uint32_t room = uint32_t((end - base - 4) / AI_TypeSize(row));
    const uint32_t dimension = uint32_t(AI_Word(base));
    return AI_tdst_ArrayArg{base + 4, dimension < room ? dimension : room};
}
