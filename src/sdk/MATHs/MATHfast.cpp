/*
 * Fills the lookup tables behind the fast math functions from double-precision library calls;
 * MATH_InitFastTables must run before the lookups in MATHfast.h, since until then the tables and
 * the sine scale are zero.
 */
#include "sdk/MATHs/MATHfast.h"

#include <cmath>

uint32_t MATH_gaul_RecTable[1024];
uint32_t MATH_gaul_SqrtTable[2048];
uint32_t MATH_gaul_RecSqrtTable[2048];
float MATH_gaf_SinTable[1024];
float MATH_gf_SinScale;
double MATH_gd_RoundConstant;

namespace
{

uint32_t Mantissa(double value)
{
    float f = static_cast<float>(value);
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits & 0x7FFFFFu;
}

void InitRecSqrtTable()
{
    for (int i = 0; i < 1024; ++i)
    {
        double m = 1.0 + i / 1024.0;
        MATH_gaul_RecSqrtTable[i] = 0x800000u + Mantissa(std::sqrt(2.0) / std::sqrt(m));
        MATH_gaul_RecSqrtTable[1024 + i] = Mantissa(2.0 / std::sqrt(m));
    }
    // 2 / sqrt(1) is exactly 2.0, whose mantissa bits are 0; 0x800000 carries the doubling into
    // the exponent field instead.
    MATH_gaul_RecSqrtTable[1024] = 0x800000u;
}

void InitRecTable()
{
    for (int i = 0; i < 1024; ++i) MATH_gaul_RecTable[i] = Mantissa(1.0 / (1.0 + i / 1024.0));
    MATH_gaul_RecTable[0] = 0x800000u;
}

void InitSqrtTable()
{
    for (int i = 0; i < 1024; ++i)
    {
        double m = 1.0 + i / 1024.0;
        // MATH_f_FastSqrt picks the half by the lowest exponent bit: x = 2 has it clear and reads
        // sqrt(2) here, x = 4 has it set and reads sqrt(1) below.
        MATH_gaul_SqrtTable[i] = Mantissa(std::sqrt(2.0) * std::sqrt(m));
        MATH_gaul_SqrtTable[1024 + i] = Mantissa(std::sqrt(m));
    }
}

void InitSinTable()
{
    for (int i = 0; i < 1024; ++i) MATH_gaf_SinTable[i] = static_cast<float>(std::sin(i * 2.0 * M_PI / 1024.0));
}

} // namespace

void MATH_InitFastTables()
{
    MATH_gf_SinScale = 162.97466f;
    MATH_gd_RoundConstant = 6755399441055744.0;
    InitRecSqrtTable();
    InitRecTable();
    InitSqrtTable();
    InitSinTable();
}
