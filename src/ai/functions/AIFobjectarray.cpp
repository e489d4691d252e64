#include "ai/functions/AIFobjectarray.h"

#include <cstring>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"

AI_tdst_ObjectArray AI_TakeObjectArray()
{
    const AI_tdst_StackDesc d = AI_TakeDesc();
    AI_tdst_ObjectArray a{nullptr, 0};
    // Only a reference into a variable's storage (not a stack slot) carries
    // the dimension word before its first element.
    const uint8_t* slots = AI_gac_StackValues;
    const uint8_t* p = static_cast<const uint8_t*>(d.p_Value);
    const bool inStack = p >= slots && p < slots + sizeof AI_gac_StackValues;
    if (d.w_Type != AI_Cw_RowObject || !p || inStack) return a;
    a.puc_First = static_cast<uint8_t*>(d.p_Value);
    std::memcpy(&a.ul_Capacity, a.puc_First - 4, 4);
    return a;
}

void AI_ObjectArray_Fill(const AI_tdst_ObjectArray* array, OBJ_tdst_GameObject* const* objects, uint32_t count,
                         bool writeNull)
{
    const uint32_t n = count < array->ul_Capacity ? count : array->ul_Capacity;
    for (uint32_t i = 0; i < n; ++i)
    {
        const uint32_t word = AI_ObjectToValue(objects[i]);
        std::memcpy(array->puc_First + 4 * i, &word, 4);
    }
    if (writeNull && n < array->ul_Capacity)
    {
        const uint32_t none = AI_ObjectToValue(nullptr);
        std::memcpy(array->puc_First + 4 * n, &none, 4);
    }
}

int32_t AI_tdst_IntRef::Get() const
{
    int32_t v;
    std::memcpy(&v, p_Value, 4);
    return v;
}

void AI_tdst_IntRef::Set(int32_t value) const
{
    std::memcpy(p_Value, &value, 4);
}
