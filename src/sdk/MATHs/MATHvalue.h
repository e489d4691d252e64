#pragma once
// Value-returning forms of the inline vector operations, for geometry code
// that reads better as expressions than as chains of out-parameters. Each
// does the same arithmetic as its out-parameter form.

#include <cmath>

#include "sdk/MATHs/MATHvector.h"

namespace MATH_Val
{
using V = MATH_tdst_Vector;

inline V Add(const V& a, const V& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V Sub(const V& a, const V& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V Scale(const V& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float Dot(const V& a, const V& b) { return MATH_f_DotProduct(&a, &b); }
inline float Length(const V& a) { return std::sqrt(Dot(a, a)); }

inline V Cross(const V& a, const V& b)
{
    V r;
    MATH_CrossProduct(&r, &a, &b);
    return r;
}

/// a / |a|, or the zero vector when a is too short to have a length.
inline V Unit(const V& a)
{
    V r;
    MATH_NormalizeVectorOrZero(&r, &a);
    return r;
}
}  // namespace MATH_Val
