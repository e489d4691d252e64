#pragma once
// The enemy models' variable layouts as the compiled scripts read them: a
// layout is a table of rows (each variable's byte offset, type and size, in
// block order) and typed constants naming the rows. Values are 4-byte ints,
// floats and object references (the runtime's 32-bit handles: 0 none, 1
// and 2 the main actors), function references, 12-byte vectors and 52-byte
// messages. Arrays are AI arrays: one dimension word per dimension
// (outermost first), then the elements, the innermost index fastest, reached
// through AI_Array_GetElement1D/2D/3D (this file's reader is the only caller).

#include <cstddef>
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
    Net, ///< a link set (network) reference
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
/// Plain consecutive values (no dimension word), count of them.
template <VarType T>
struct Words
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
/// An AI array of three dimensions: three dimension words (outer, middle,
/// inner), then the elements, element [i][j][k] at (i x middle + j) x inner + k.
template <VarType T>
struct Cube
{
    uint32_t offset;
    uint32_t outer;
    uint32_t middle;
    uint32_t inner;
};

/// The C++ type of a value of the type.
template <VarType T>
struct ValueOf;
template <>
struct ValueOf<VarType::I32>
{
    using type = int32_t;
};
template <>
struct ValueOf<VarType::F32>
{
    using type = float;
};
template <>
struct ValueOf<VarType::Vec>
{
    using type = MATH_tdst_Vector;
};
template <>
struct ValueOf<VarType::Obj>
{
    using type = uint32_t;
};
template <>
struct ValueOf<VarType::Fn>
{
    using type = uint32_t;
};
template <>
struct ValueOf<VarType::Net>
{
    using type = uint32_t;
};
template <VarType T>
using Value = typename ValueOf<T>::type;

struct VarRow
{
    uint32_t offset;
    VarType type;
    uint32_t count;   ///< elements (1 for a single value)
    uint8_t dims;     ///< 0 a single value, 1 to 3 an AI array of that many dimensions
    uint32_t outer;   ///< arrays of two or three dimensions: the first dimension
    uint32_t middle;  ///< arrays of three dimensions: the second dimension
    const char* name;
};

constexpr uint32_t RowEnd(const VarRow& r)
{
    return r.offset + 4u * r.dims + r.count * TypeBytes(r.type);
}

template <VarType T>
constexpr VarRow Row(Var<T> v, const char* name)
{
    return {v.offset, T, 1, 0, 0, 0, name};
}
template <VarType T>
constexpr VarRow Row(Arr<T> a, const char* name)
{
    return {a.offset, T, a.count, 1, 0, 0, name};
}
template <VarType T>
constexpr VarRow Row(Words<T> w, const char* name)
{
    return {w.offset, T, w.count, 0, 0, 0, name};
}
template <VarType T>
constexpr VarRow Row(Grid<T> g, const char* name)
{
    return {g.offset, T, g.outer * g.inner, 2, g.outer, 0, name};
}
template <VarType T>
constexpr VarRow Row(Cube<T> c, const char* name)
{
    return {c.offset, T, c.outer * c.middle * c.inner, 3, c.outer, c.middle, name};
}
/// The rows follow one another from the first byte without gaps or
/// overlaps and end at the end byte (a layout without fillers).
template <size_t N>
consteval bool RowsArePacked(const VarRow (&rows)[N], uint32_t first, uint32_t end)
{
    uint32_t at = first;
    for (const VarRow& r : rows)
    {
        if (r.offset != at || r.count == 0) return false;
        at = RowEnd(r);
    }
    return at == end;
}

/// The dimension words an array row is written with.
inline uint32_t DimensionWord(const VarRow& r, int d)
{
    if (r.dims == 1) return r.count;
    if (r.dims == 2) return d == 0 ? r.outer : r.count / r.outer;
    return d == 0 ? r.outer : d == 1 ? r.middle : r.count / (r.outer * r.middle);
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
    uint32_t Get(Var<VarType::Net> v) const { return Read<uint32_t>(v.offset); }
    void Set(Var<VarType::Net> v, uint32_t ref) { Write(v.offset, ref); }
    /// The object a reference variable names (main actors resolved; null for
    /// 0 or a stale reference).
    OBJ_tdst_GameObject* Object(Var<VarType::Obj> v) const;
    /// A message variable in place.
    AI_tdst_Message* Message(Var<VarType::Msg> v) const
    {
        return reinterpret_cast<AI_tdst_Message*>(m_Buffer + v.offset);
    }

    /// Element i of an AI array (an index outside its dimension word is fatal).
    template <VarType T>
    Value<T> Get(Arr<T> a, int32_t i) const
    {
        return Load<Value<T>>(Element(a.offset, T, i));
    }
    template <VarType T>
    void Set(Arr<T> a, int32_t i, const Value<T>& x)
    {
        Store(Element(a.offset, T, i), x);
    }
    AI_tdst_Message* Message(Arr<VarType::Msg> a, int32_t i) const;
    /// Value i of plain values (an index outside their count is fatal).
    template <VarType T>
    Value<T> Get(Words<T> w, int32_t i) const
    {
        return Read<Value<T>>(PlainAt(w.offset, w.count, TypeBytes(T), i));
    }
    template <VarType T>
    void Set(Words<T> w, int32_t i, const Value<T>& x)
    {
        Write(PlainAt(w.offset, w.count, TypeBytes(T), i), x);
    }
    /// The array's first element (arrays handed whole to the library).
    uint8_t* First(Arr<VarType::Obj> a) const;
    MATH_tdst_Vector* First(Arr<VarType::Vec> a) const;
    /// Element [i][j] of a two-dimensional array.
    template <VarType T>
    Value<T> Get(Grid<T> g, int32_t i, int32_t j) const
    {
        return Load<Value<T>>(Element(g.offset, T, i, j));
    }
    template <VarType T>
    void Set(Grid<T> g, int32_t i, int32_t j, const Value<T>& x)
    {
        Store(Element(g.offset, T, i, j), x);
    }
    /// Element [i][j][k] of a three-dimensional array.
    template <VarType T>
    Value<T> Get(Cube<T> c, int32_t i, int32_t j, int32_t k) const
    {
        return Load<Value<T>>(Element(c.offset, T, i, j, k));
    }
    template <VarType T>
    void Set(Cube<T> c, int32_t i, int32_t j, int32_t k, const Value<T>& x)
    {
        Store(Element(c.offset, T, i, j, k), x);
    }
    /// The dimension word d of the array at the offset.
    uint32_t DimensionAt(uint32_t offset, int d) const { return Read<uint32_t>(offset + 4u * uint32_t(d)); }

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
    template <typename V>
    static V Load(const uint8_t* p)
    {
        V v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    template <typename V>
    static void Store(uint8_t* p, const V& v)
    {
        std::memcpy(p, &v, sizeof v);
    }
    static uint32_t PlainAt(uint32_t offset, uint32_t count, uint32_t bytes, int32_t i);
    uint8_t* Element(uint32_t offset, VarType t, int32_t i) const;
    uint8_t* Element(uint32_t offset, VarType t, int32_t i, int32_t j) const;
    uint8_t* Element(uint32_t offset, VarType t, int32_t i, int32_t j, int32_t k) const;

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
