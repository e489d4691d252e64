/*
 * Carries script arrays and by-reference variables into C handlers and back. The Take functions
 * take a typed array argument and keep only its first element and its capacity; the Fill functions
 * then clamp their count to that capacity, so surplus results are dropped silently. Elements are
 * copied as raw bytes, never through a typed pointer into script storage.
 */
#include "ai/functions/AIFobjectarray.h"

#include <cstring>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFarrayarg.h"

AI_tdst_ObjectArray AI_TakeObjectArray()
{
    const AI_tdst_ArrayArg a = AI_TakeContextArrayArg(AI_Cw_RowObject);
    return AI_tdst_ObjectArray{a.puc_Elements, a.ul_Count};
}

AI_tdst_VectorArray AI_TakeVectorArray()
{
    const AI_tdst_ArrayArg a = AI_TakeContextArrayArg(AI_Cw_RowVector);
    return AI_tdst_VectorArray{a.puc_Elements, a.ul_Count};
}

AI_tdst_IntArray AI_TakeIntArray()
{
    const AI_tdst_ArrayArg a = AI_TakeContextArrayArg(AI_Cw_RowInt);
    return AI_tdst_IntArray{a.puc_Elements, a.ul_Count};
}

void AI_IntArray_Fill(const AI_tdst_IntArray* array, const int32_t* values, uint32_t count)
{
    const uint32_t n = count < array->ul_Capacity ? count : array->ul_Capacity;
    // Skipped for zero elements, because memcpy needs valid pointers even when it copies nothing.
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
    // Three objects in a capacity of 5 get their null at index 3; five objects leave no room for
    // one, so a reader must also stop at the capacity.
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
