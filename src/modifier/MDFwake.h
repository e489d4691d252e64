#pragma once
// Wake emitter (modifier type 24): every frame the owner hands one or three
// contact points, with strengths from how far it moved (or, timed, a random
// strength at a fixed period), to the water surfaces.

#include "modifier/MDFmodifier.h"

struct MDF_tdst_Wake
{
    uint32_t ul_SetUp;
    float f_Strength;
    uint32_t ul_Count;
    MATH_tdst_Vector* pst_Points;  ///< owned
    float* pf_Strengths;           ///< owned
    uint32_t ul_Timed;
    float f_Amplitude;
    float f_Period;
    float f_Timer;
    float af_Stored[2];
    OBJ_tdst_GameObject* apst_Objects[3];
    uint32_t aul_Stored[5];
};

extern const MDF_tdst_Desc MDF_gst_Desc_Wake;
