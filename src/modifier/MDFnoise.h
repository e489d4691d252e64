#pragma once
// Noise-driven scale oscillation (modifier type 26) and the one-dimensional
// gradient noise that several modifier types share.

#include "modifier/MDFmodifier.h"
#include "sdk/MATHs/MATHnoise.h"

struct MDF_tdst_NoiseScale
{
    MATH_tdst_Vector st_Min;
    MATH_tdst_Vector st_Max;
    MATH_tdst_Vector st_Speed;
    MATH_tdst_Vector st_Current;
    MATH_tdst_Vector st_Saved;
};

/// Gradient noise of x over the tables, about -1..1.
float MDF_Noise1(const MATH_tdst_NoiseTables* tables, float x);
/// The AI time: game time since the AI time mark.
float MDF_f_AITime();

extern const MDF_tdst_Desc MDF_gst_Desc_NoiseScale;
