// Table-driven square root and sine against the C library, and the flagged
// matrix product against a plain 4x4 product, side by side.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "sdk/MATHs/MATHfast.h"
#include "sdk/MATHs/MATHinit.h"

namespace
{

std::vector<float> Inputs()
{
    MATH_Init();
    std::vector<float> v(4096);
    for (size_t i = 0; i < v.size(); ++i) v[i] = 0.01f + static_cast<float>(i) * 0.37f;
    return v;
}

void BM_FastSqrt(benchmark::State& state)
{
    auto in = Inputs();
    for (auto _ : state)
        for (float x : in) benchmark::DoNotOptimize(MATH_f_FastSqrt(x));
}

void BM_LibSqrt(benchmark::State& state)
{
    auto in = Inputs();
    for (auto _ : state)
        for (float x : in) benchmark::DoNotOptimize(std::sqrt(x));
}

void BM_FastSin(benchmark::State& state)
{
    auto in = Inputs();
    for (auto _ : state)
        for (float x : in) benchmark::DoNotOptimize(MATH_f_FastSin(x));
}

void BM_LibSin(benchmark::State& state)
{
    auto in = Inputs();
    for (auto _ : state)
        for (float x : in) benchmark::DoNotOptimize(std::sin(x));
}

void BM_MulTranslationOnly(benchmark::State& state)
{
    MATH_Init();
    MATH_tdst_Matrix A, B, D;
    MATH_SetIdentityMatrix(&A);
    MATH_SetIdentityMatrix(&B);
    A.T = {1, 2, 3};
    A.lType = MATH_Cul_TypeTranslation;
    for (auto _ : state)
    {
        MATH_MulMatrixMatrix(&D, &A, &B);
        benchmark::DoNotOptimize(D);
    }
}

void BM_MulPlain4x4(benchmark::State& state)
{
    float a[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}, b[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float d[16];
    for (auto _ : state)
    {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                d[r * 4 + c] = a[r * 4] * b[c] + a[r * 4 + 1] * b[4 + c] + a[r * 4 + 2] * b[8 + c] + a[r * 4 + 3] * b[12 + c];
        benchmark::DoNotOptimize(d);
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(BM_FastSqrt);
BENCHMARK(BM_LibSqrt);
BENCHMARK(BM_FastSin);
BENCHMARK(BM_LibSin);
BENCHMARK(BM_MulTranslationOnly);
BENCHMARK(BM_MulPlain4x4);
BENCHMARK_MAIN();
