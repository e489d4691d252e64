#pragma once
// Spring-hung object (modifier type 19): an attached object moves on a spring
// around the place its rest local position gives, under gravity and wind,
// its local position kept inside a box. Only the translation moves.

#include "modifier/MDFmodifier.h"

struct MDF_tdst_Spring
{
    uint32_t ul_State;  ///< 0: positions set at the next apply; 1: running
    float f_Stiffness;
    float f_Damping;
    float f_WindFactor;
    MATH_tdst_Vector st_BoxMin;
    MATH_tdst_Vector st_BoxMax;
    MATH_tdst_Vector st_Gravity;
    MATH_tdst_Vector st_PrevAnchor;
    MATH_tdst_Vector st_Before;  ///< position one step before the last
    MATH_tdst_Vector st_Last;    ///< position after the last step
    MATH_tdst_Vector st_RestLocal;
};

extern const MDF_tdst_Desc MDF_gst_Desc_Spring;  // 19
