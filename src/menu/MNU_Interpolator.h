#pragma once

// The easing curves of keyframe interpolation, precomputed into tables of
// 300 samples so that every interpolated field costs one division, one
// multiplication and one table read.

#include "menu/MNU_Singleton.h"
#include "menu/MNU_State.h"

#include <vector>

class MNU_CInterpolator : public MNU_CSingleton<MNU_CInterpolator>
{
public:
    static constexpr int kSamples = 300;

    MNU_CInterpolator();
    /// The value between a and b at the record's elapsed / duration along
    /// its curve. `None` has no curve (a broken invariant: answers a).
    float Compute(float a, float b, const MNU_tdst_Interpolation& record) const;
    /// Sample i of the curve of kind 1..6.
    float Sample(int32_t kind, int i) const { return m_Tables[kind - 1][i]; }

private:
    int32_t m_iSamples = kSamples;
    std::vector<float> m_Tables[6];
};
