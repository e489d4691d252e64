#pragma once
// Arguments passed by reference, as typed handler arguments: an AI array of
// game objects, vectors or integers (read by AI_TakeArrayArg: the reference
// to its first element, its capacity the dimension word before that element
// bounded by the variable's storage; the functions that fill one write at
// most that many elements), and an integer or vector variable.

#include <cstdint>

#include "ai/AIhandler.h"

struct AI_tdst_ObjectArray
{
    uint8_t* puc_First;      ///< the first element (null: no array, nothing is written)
    uint32_t ul_Capacity;    ///< elements the array holds
};
/// The same for an array of vectors.
struct AI_tdst_VectorArray
{
    uint8_t* puc_First;
    uint32_t ul_Capacity;
};

/// The same for an array of integers.
struct AI_tdst_IntArray
{
    uint8_t* puc_First;
    uint32_t ul_Capacity;
};

/// The array of the top value of the stack, taken (AI_TakeContextArrayArg:
/// a value that is no array variable of that type is fatal).
AI_tdst_ObjectArray AI_TakeObjectArray();
AI_tdst_VectorArray AI_TakeVectorArray();
AI_tdst_IntArray AI_TakeIntArray();
/// Writes the integers from index 0, at most the capacity.
void AI_IntArray_Fill(const AI_tdst_IntArray* array, const int32_t* values, uint32_t count);
/// Writes the vectors from index 0, at most the capacity.
void AI_VectorArray_Fill(const AI_tdst_VectorArray* array, const MATH_tdst_Vector* vectors, uint32_t count);
/// Writes the objects as object words from index 0 (at most the capacity);
/// writes a null after them when writeNull is set and room remains.
void AI_ObjectArray_Fill(const AI_tdst_ObjectArray* array, OBJ_tdst_GameObject* const* objects, uint32_t count,
                         bool writeNull = false);

/// An integer variable passed by reference (a plain value's stack slot when
/// the script passed no variable: the write is then lost).
struct AI_tdst_IntRef
{
    void* p_Value;
    int32_t Get() const;
    void Set(int32_t value) const;
};

/// A vector variable passed by reference.
struct AI_tdst_VectorRef
{
    void* p_Value;
    void Set(const MATH_tdst_Vector& v) const;
};

namespace ai_detail
{
template <>
struct Arg<const AI_tdst_VectorArray*>
{
    using Store = AI_tdst_VectorArray;
    static Store Take() { return AI_TakeVectorArray(); }
    static const AI_tdst_VectorArray* Pass(const Store& s) { return &s; }
};
template <>
struct Arg<const AI_tdst_IntArray*>
{
    using Store = AI_tdst_IntArray;
    static Store Take() { return AI_TakeIntArray(); }
    static const AI_tdst_IntArray* Pass(const Store& s) { return &s; }
};
template <>
struct Arg<const AI_tdst_VectorRef*>
{
    using Store = AI_tdst_VectorRef;
    static Store Take() { return AI_tdst_VectorRef{AI_TakeDesc().p_Value}; }
    static const AI_tdst_VectorRef* Pass(const Store& s) { return &s; }
};
template <>
struct Arg<const AI_tdst_IntRef*>
{
    using Store = AI_tdst_IntRef;
    static Store Take() { return AI_tdst_IntRef{AI_TakeDesc().p_Value}; }
    static const AI_tdst_IntRef* Pass(const Store& s) { return &s; }
};

template <>
struct Arg<const AI_tdst_ObjectArray*>
{
    using Store = AI_tdst_ObjectArray;
    static Store Take() { return AI_TakeObjectArray(); }
    static const AI_tdst_ObjectArray* Pass(const Store& s) { return &s; }
};
}  // namespace ai_detail
