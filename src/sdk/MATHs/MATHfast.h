#pragma once
// Table-driven square root, sine and cosine, and the float rounding trick.
// The tables are built once by MATH_Init and only read afterwards, so these
// functions are safe from every thread; they give 10 bits of mantissa.

#include <cstdint>
#include <cstring>

/// Mantissa tables: entry i (i in 0..1023, m = 1 + i / 1024) holds the 23
/// mantissa bits of the named function of m.
extern uint32_t MATH_gaul_RecTable[1024];      ///< 1 / m; entry 0 holds 0x800000
extern uint32_t MATH_gaul_SqrtTable[2048];     ///< sqrt(2) sqrt(m), then sqrt(m)
extern uint32_t MATH_gaul_RecSqrtTable[2048];  ///< 0x800000 + (sqrt(2) / sqrt(m)), then 2 / sqrt(m)
extern float MATH_gaf_SinTable[1024];          ///< sin(i 2 pi / 1024)
extern float MATH_gf_SinScale;                 ///< 1024 / (2 pi)
extern double MATH_gd_RoundConstant;           ///< 3 x 2^51

/// Builds the four tables and the two scalars.
void MATH_InitFastTables();

/// Rounds to the nearest integer (ties to even) by adding 3 x 2^51 and
/// reading the low 32 bits of the sum.
inline int32_t MATH_l_RoundToInt(float f)
{
    double d = static_cast<double>(f) + 6755399441055744.0;
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return static_cast<int32_t>(static_cast<uint32_t>(bits));
}

/// Truncates toward zero as the processor's conversion does: NaN and values
/// outside the int range give INT32_MIN (its "indefinite" integer) instead of
/// the undefined behaviour of a plain cast.
inline int32_t MATH_l_TruncToInt(float f)
{
    if (!(f >= -2147483648.0f && f < 2147483648.0f)) return INT32_MIN;
    return static_cast<int32_t>(f);
}

/// Square root of x > 0 (not defined for 0 or negative x).
inline float MATH_f_FastSqrt(float x)
{
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    uint32_t out = (((bits + 0x3F800000u) >> 1) & 0x7F800000u) | MATH_gaul_SqrtTable[(bits >> 13) & 0x7FF];
    float f;
    std::memcpy(&f, &out, sizeof f);
    return f;
}

/// Sine from the 1024-entry table; negative angles wrap to the table's end.
inline float MATH_f_FastSin(float x)
{
    return MATH_gaf_SinTable[static_cast<uint32_t>(MATH_l_RoundToInt(x * MATH_gf_SinScale)) & 1023u];
}

/// Cosine: the sine table read a quarter turn further.
inline float MATH_f_FastCos(float x)
{
    return MATH_gaf_SinTable[static_cast<uint32_t>(MATH_l_RoundToInt(x * MATH_gf_SinScale) + 256) & 1023u];
}
