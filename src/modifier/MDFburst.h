#pragma once
// Triangle burst (modifier type 2): every triangle of the owner's geometry
// becomes a piece of its own that flies away from the object's origin and
// falls; the object draws the unshared copy while the modifier runs.

#include "modifier/MDFgeometry.h"

struct MDF_tdst_Burst
{
    GFX_tdst_Object* pst_Burst;  ///< the unshared copy; owned (one reference)
    GFX_tdst_Object* pst_Own;    ///< the owner's geometry
    int32_t l_TriangleCount;
    int32_t l_VertexCount;
    int32_t l_ElementCount;
    float f_Time;
    float f_Speed;
    float f_Fall;
};

extern const MDF_tdst_Desc MDF_gst_Desc_Burst;
