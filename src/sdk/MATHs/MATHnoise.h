#pragma once
// Gradient-noise tables: a permutation and unit gradients in one, two and
// three dimensions, each padded with a copy of its first 258 entries so that
// lookups of i + 1 never wrap. Built once by MATH_Init from the engine's
// random generator, so the same tables come out on every run; the modules
// that evaluate noise read them directly.

#include <cstdint>

constexpr int MATH_Cl_NoiseB = 256;
constexpr int MATH_Cl_NoiseSize = MATH_Cl_NoiseB + MATH_Cl_NoiseB + 2;

struct MATH_tdst_NoiseTables
{
    int32_t p[MATH_Cl_NoiseSize];
    float g3[MATH_Cl_NoiseSize][3];
    float g2[MATH_Cl_NoiseSize][2];
    float g1[MATH_Cl_NoiseSize];
};

extern MATH_tdst_NoiseTables MATH_gst_Noise;

/// Draws the tables from the engine's generator in its current state.
void MATH_InitNoiseTables();
