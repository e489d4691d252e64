#include "ai/functions/AIFobjectarray.h"

#include <cstring>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"

namespace
{
/// The first element and dimension word of the array the top value refers
/// to; none for another element type or a plain value.
void TakeArray(int16_t row, uint8_t** first, uint32_t* capacity)
{
    const AI_tdst_StackDesc d = AI_TakeDesc();
    *first = nullptr;
    *capacity = 0;
    // Only a reference into a variable's storage (not a stack slot) carries
    // the dimension word before its first element.
    const uint8_t* slots = AI_gac_StackValues;
    const uint8_t* p = static_cast<const uint8_t*>(d.p_Value);
    const bool inStack = p >= slots && p < slots + sizeof AI_gac_StackValues;
    if (d.w_Type != row || !p || inStack) return;
    *first = static_cast<uint8_t*>(d.p_Value);
    std::memcpy(capacity, *first - 4, 4);
}
}  // namespace

AI_tdst_ObjectArray AI_TakeObjectArray()
{
    AI_tdst_ObjectArray a;
    TakeArray(AI_Cw_RowObject, &a.puc_First, &a.ul_Capacity);
    return a;
}

AI_tdst_VectorArray AI_TakeVectorArray()
{
    AI_tdst_VectorArray a;
    TakeArray(AI_Cw_RowVector, &a.puc_First, &a.ul_Capacity);
    return a;
}

AI_tdst_IntArray AI_TakeIntArray()
{
    AI_tdst_IntArray a;
    TakeArray(AI_Cw_RowInt, &a.puc_First, &a.ul_Capacity);
    return a;
}

void AI_IntArray_Fill(const AI_tdst_IntArray* array, const int32_t* values, uint32_t count)
{
    const uint32_t n = count < array->ul_Capacity ? count : array->ul_Capacity;
    if (n) std::memcpy(array->puc_First, values, size_t(n) * 4);
}

void AI_VectorArray_Fill(const AI_tdst_VectorArray* array, const MATH_tdst_Vector* vectors, uint32_t count)
{
    const uint32_t n = count < array->ul_Capacity ? count : array->ul_Capacity;
    for (uint32_t i = 0; i < n; ++i) std::memcpy(array->puc_First + 12 * i, &vectors[i].x, 12);
}

void AI_tdst_VectorRef::Set(const MATH_tdst_Vector& v) const
{
    std::memcpy(p_Value, &v.x, 12);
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
