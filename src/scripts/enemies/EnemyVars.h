#pragma once
// The enemy models' variable layouts as the compiled scripts read them: a
// layout is a table of rows (each variable's byte offset, type and size, in
// block order) and typed constants naming the rows. Values are 4-byte ints,
// floats and object references (the runtime's 32-bit handles: 0 none, 1
// and 2 the main actors), function references, 12-byte vectors and 52-byte
// messages. Arrays are
// AI arrays: a dimension word (two for two dimensions), then the elements,
// reached through AI_Array_GetElement1D/2D.

#include <cstdint>
#include <cstring>
#include <span>

#include "ai/AIstruct.h"
#include "sdk/MATHs/MATHvector.h"

struct AI_tdst_Instance;
struct OBJ_tdst_GameObject;

namespace enemy
{
enum class VarType : uint8_t
{
    I32,
    F32,
    Vec,
    Obj,
    Msg,
    Fn,  ///< a function (track) reference
};

constexpr uint32_t TypeBytes(VarType t)
{
    return t == VarType::Vec ? 12u : t == VarType::Msg ? 52u : 4u;
}

/// A single value.
template <VarType T>
struct Var
{
    uint32_t offset;
};
/// An AI array of one dimension: its dimension word, then count elements.
template <VarType T>
struct Arr
{
    uint32_t offset;
    uint32_t count;
};
/// An AI array of two dimensions: two dimension words (outer, inner), then
/// the elements, element [i][j] at i x inner + j.
template <VarType T>
struct Grid
{
    uint32_t offset;
    uint32_t outer;
    uint32_t inner;
};

struct VarRow
{
    uint32_t offset;
    VarType type;
    uint32_t count;  ///< elements (1 for a single value)
    uint8_t dims;    ///< 0 a single value, 1 or 2 an AI array of that many dimensions
    uint32_t outer;  ///< two-dimensional arrays: the first dimension
    const char* name;
};

constexpr uint32_t RowEnd(const VarRow& r)
{
    return r.offset + 4u * r.dims + r.count * TypeBytes(r.type);
}

template <VarType T>
constexpr VarRow Row(Var<T> v, const char* name)
{
    return {v.offset, T, 1, 0, 0, name};
}
template <VarType T>
constexpr VarRow Row(Arr<T> a, const char* name)
{
    return {a.offset, T, a.count, 1, 0, name};
}
template <VarType T>
constexpr VarRow Row(Grid<T> g, const char* name)
{
    return {g.offset, T, g.outer * g.inner, 2, g.outer, name};
}

/// Typed access to one instance's live variables; not valid when the
/// instance has no buffer or a buffer shorter than the layout's size.
class VarBlock
{
public:
    VarBlock(AI_tdst_Instance* instance, uint32_t layoutBytes);
    bool Valid() const { return m_Buffer != nullptr; }

    int32_t Get(Var<VarType::I32> v) const { return Read<int32_t>(v.offset); }
    float Get(Var<VarType::F32> v) const { return Read<float>(v.offset); }
    MATH_tdst_Vector Get(Var<VarType::Vec> v) const { return Read<MATH_tdst_Vector>(v.offset); }
    uint32_t Get(Var<VarType::Obj> v) const { return Read<uint32_t>(v.offset); }
    void Set(Var<VarType::I32> v, int32_t x) { Write(v.offset, x); }
    void Set(Var<VarType::F32> v, float x) { Write(v.offset, x); }
    void Set(Var<VarType::Vec> v, const MATH_tdst_Vector& x) { Write(v.offset, x); }
    void Set(Var<VarType::Obj> v, uint32_t ref) { Write(v.offset, ref); }
    /// The object a reference variable names (main actors resolved; null for
    /// 0 or a stale reference).
    OBJ_tdst_GameObject* Object(Var<VarType::Obj> v) const;
    /// A message variable in place.
    AI_tdst_Message* Message(Var<VarType::Msg> v) const
    {
        return reinterpret_cast<AI_tdst_Message*>(m_Buffer + v.offset);
    }

    /// Element i of an AI array (an index outside its dimension word is fatal).
    int32_t Get(Arr<VarType::I32> a, int32_t i) const;
    float Get(Arr<VarType::F32> a, int32_t i) const;
    MATH_tdst_Vector Get(Arr<VarType::Vec> a, int32_t i) const;
    uint32_t Get(Arr<VarType::Obj> a, int32_t i) const;
    void Set(Arr<VarType::I32> a, int32_t i, int32_t x);
    void Set(Arr<VarType::F32> a, int32_t i, float x);
    void Set(Arr<VarType::Vec> a, int32_t i, const MATH_tdst_Vector& x);
    void Set(Arr<VarType::Obj> a, int32_t i, uint32_t ref);
    AI_tdst_Message* Message(Arr<VarType::Msg> a, int32_t i) const;
    /// The array's first element (arrays handed whole to the library).
    uint8_t* First(Arr<VarType::Obj> a) const;
    /// Element [i][j] of a two-dimensional array.
    int32_t Get(Grid<VarType::I32> g, int32_t i, int32_t j) const;
    void Set(Grid<VarType::I32> g, int32_t i, int32_t j, int32_t x);
    uint32_t Get(Grid<VarType::Obj> g, int32_t i, int32_t j) const;
    void Set(Grid<VarType::Obj> g, int32_t i, int32_t j, uint32_t ref);

private:
    template <typename T>
    T Read(uint32_t offset) const
    {
        T v;
        std::memcpy(&v, m_Buffer + offset, sizeof v);
        return v;
    }
    template <typename T>
    void Write(uint32_t offset, const T& v)
    {
        std::memcpy(m_Buffer + offset, &v, sizeof v);
    }
    uint8_t* Element(uint32_t offset, int16_t row, int32_t i) const;
    uint8_t* Element(uint32_t offset, int16_t row, int32_t i, int32_t j) const;

    uint8_t* m_Buffer = nullptr;
};

/// Checks an instance's model descriptor against a layout once per load
/// generation and model (the caller keeps the memo): a variable missing,
/// moved, of another type or of another size, or a buffer shorter than the
/// layout, ends in the fatal report naming it ("<model> variables: ...").
struct LayoutCheck
{
    const char* model;
    std::span<const VarRow> rows;
    uint32_t bytes;
    uint32_t generation = 0;
    const AI_tdst_Model* checked = nullptr;
    void Check(const AI_tdst_Instance* instance);
};
}  // namespace enemy
