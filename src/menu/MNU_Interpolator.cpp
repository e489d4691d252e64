/*
 * Fills six easing tables once, at construction, and then blends two values by looking up how far
 * along the curve the elapsed time lies.
 */
#include "menu/MNU_Interpolator.h"

#include <cmath>

#define MNU_MODULE "Common/MNU_Interpolator"

MNU_CInterpolator::MNU_CInterpolator()
{
    const long double pi = 3.141592653589793238462643383279502884L;
    for (auto& table : m_Tables) table.resize(m_iSamples);
    for (int i = 0; i < m_iSamples; ++i)
    {
        // Samples run from 0 to 299/300, so t stays below 1.
        long double t = (long double)i / m_iSamples;
        m_Tables[0][i] = float(t);
        m_Tables[1][i] = float(t * t);
        m_Tables[2][i] = float(std::sqrt(t));
        m_Tables[3][i] = float(std::sin(t * pi / 2));
        m_Tables[4][i] = float(std::sqrt(1 - (t - 1) * (t - 1)));
    }
    // Mirrors table 4, so it needs that table complete: entry 0 is computed from sample 299.
    for (int i = 0; i < m_iSamples; ++i) m_Tables[5][i] = 1.0f - m_Tables[4][m_iSamples - 1 - i];
}

float MNU_CInterpolator::Compute(float a, float b, const MNU_tdst_Interpolation& record) const
{
    const float ratio = record.f_Elapsed / record.f_Duration;
    const int32_t kind = record.l_Kind;
    if (kind == MNU_E_LINEAR) return a + ratio * (b - a);
    MNU_ASSERT(kind != MNU_E_NONE);
    if (kind <= MNU_E_NONE || kind > MNU_E_CIRCLEDECEL) return a;
    // A ratio of 1.0 (single precision at a segment's end) would read one
    // sample past the table: the index stays within it.
    int index = 0;
    // A ratio of 0.5 reads sample 150; a negative ratio stays at sample 0.
    if (ratio > 0) index = ratio < 1 ? int(ratio * float(m_iSamples)) : m_iSamples - 1;
    if (index > m_iSamples - 1) index = m_iSamples - 1;
    // Kinds count from 1 and tables from 0.
    return a + float(b - a) * m_Tables[kind - 1][index];
}

#undef MNU_MODULE
