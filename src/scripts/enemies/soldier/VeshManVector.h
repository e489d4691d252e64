#pragma once
// Vector arithmetic of the soldier's scripts (single precision, as the
// scripts compute).

#include <cmath>

#include "sdk/MATHs/MATHvector.h"

namespace enemy::soldier
{
using Vector = MATH_tdst_Vector;
inline constexpr Vector kZero{0.0f, 0.0f, 0.0f};
inline constexpr Vector kUp{0.0f, 0.0f, 1.0f};

inline Vector Add(const Vector& a, const Vector& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vector Sub(const Vector& a, const Vector& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vector Scale(const Vector& a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}
inline float Dot(const Vector& a, const Vector& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vector Cross(const Vector& a, const Vector& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Length(const Vector& a)
{
    return std::sqrt(Dot(a, a));
}
inline float Distance(const Vector& a, const Vector& b)
{
    return Length(Sub(a, b));
}
/// The unit vector; the null vector stays null.
inline Vector Unit(const Vector& a)
{
    Vector u;
    MATH_NormalizeVectorOrZero(&u, &a);
    return u;
}
/// The vector with z = 0, as a unit vector (null stays null).
inline Vector Flat(const Vector& a)
{
    return Unit({a.x, a.y, 0.0f});
}
inline bool IsZero(const Vector& a)
{
    return a.x == 0.0f && a.y == 0.0f && a.z == 0.0f;
}
/// Every component within the tolerance.
inline bool Near(const Vector& a, const Vector& b, float tolerance)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}
inline bool Finite(const Vector& a)
{
    return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z);
}
}  // namespace enemy::soldier
