#pragma once
// Morph targets (modifier type 4): channels of targets (vertex index lists
// with offsets) added to the geometry before it is drawn, blended by each
// channel's position and weight; a wave and a noise-driven rate can move the
// positions by themselves.

#include "modifier/MDFgeometry.h"

struct MDF_tdst_MorphTarget
{
    uint32_t ul_Count;
    uint32_t* pul_Indices;
    MATH_tdst_Vector* pst_Offsets;
};

struct MDF_tdst_MorphChannel
{
    uint32_t ul_KeyCount;
    uint32_t* pul_Keys;  ///< target indices
    float f_Weight;
    float f_Position;
};

struct MDF_tdst_Morph
{
    uint32_t ul_Mode;
    uint32_t ul_Value;
    uint32_t ul_TargetCount;
    MDF_tdst_MorphTarget* pst_Targets;
    uint32_t ul_ChannelCount;
    MDF_tdst_MorphChannel* pst_Channels;
    uint32_t ul_VertexCount;  ///< 0 disables the apply
    float f_Cycle;
    float f_Softness;
    float f_MinRate;
    float f_MaxRate;
    float f_NoiseSpeed;
    float f_NoiseAmount;
    float f_Timer;
    float f_Rate;
};

/// The data of the object's first type-4 modifier, or null.
MDF_tdst_Morph* MDF_FindType4(OBJ_tdst_GameObject* object);

extern const MDF_tdst_Desc MDF_gst_Desc_Morph;
