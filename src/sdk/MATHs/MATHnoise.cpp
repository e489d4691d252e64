/*
 * Fills the shared noise tables: random gradients first, then a shuffled permutation, and last the
 * padding, which copies the finished entries.
 */
#include "sdk/MATHs/MATHnoise.h"

#include <cmath>

#include "platform/crt/CRTrand.h"

MATH_tdst_NoiseTables MATH_gst_Noise;

namespace
{

// A draw of 700 gives 188 - 256 = -68, hence -0.265625.
float RandomComponent() { return static_cast<float>(CRT_rand() % (MATH_Cl_NoiseB + MATH_Cl_NoiseB) - MATH_Cl_NoiseB) / MATH_Cl_NoiseB; }

void Normalize(float* v, int n)
{
    float s = 0.0f;
    for (int i = 0; i < n; ++i) s += v[i] * v[i];
    s = std::sqrt(s);
    for (int i = 0; i < n; ++i) v[i] = v[i] / s;
}

} // namespace

void MATH_InitNoiseTables()
{
    MATH_tdst_NoiseTables& t = MATH_gst_Noise;
    const int B = MATH_Cl_NoiseB;
    for (int i = 0; i < B; ++i)
    {
        t.p[i] = i;
        // Reordering these draws would change the tables; g1 keeps its raw value.
        t.g1[i] = RandomComponent();
        for (int j = 0; j < 2; ++j) t.g2[i][j] = RandomComponent();
        Normalize(t.g2[i], 2);
        for (int j = 0; j < 3; ++j) t.g3[i][j] = RandomComponent();
        Normalize(t.g3[i], 3);
    }
    // Swapping keeps p a permutation of 0 to 255.
    for (int i = B - 1; i > 0; --i)
    {
        int j = CRT_rand() % B;
        int32_t k = t.p[i];
        t.p[i] = t.p[j];
        t.p[j] = k;
    }
    // Must ascend: i = 256 reads entry 256, written at i = 0.
    for (int i = 0; i < B + 2; ++i)
    {
        t.p[B + i] = t.p[i];
        t.g1[B + i] = t.g1[i];
        for (int j = 0; j < 2; ++j) t.g2[B + i][j] = t.g2[i][j];
        for (int j = 0; j < 3; ++j) t.g3[B + i][j] = t.g3[i][j];
    }
}
