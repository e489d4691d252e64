#pragma once
// Geometry-pass vertex modifiers: vertex snap (type 0), sine-wave deformer
// (type 1) and mirror (type 12).

#include "modifier/MDFgeometry.h"

struct MDF_tdst_SnapPair
{
    uint32_t ul_Own;
    uint32_t ul_Other;
    MATH_tdst_Vector st_Saved;
};

struct MDF_tdst_Snap
{
    OBJ_tdst_GameObject* pst_Other;
    uint32_t ul_Count;
    MDF_tdst_SnapPair* pst_Pairs;
};

struct MDF_tdst_Sine
{
    uint32_t ul_Flags;  ///< axis 0x1 x, 0x2 y, 0x4 z; 0x8 folded; 0x10 colour weights; 0x20 inverted
    float f_Phase;
    float f_Amplitude;
    float f_Frequency;
    float f_Speed;
    int32_t l_Element;  ///< material id of the only element to move; -1 all
};

struct MDF_tdst_Mirror
{
    uint32_t ul_Axis;  ///< 0x2 y, 0x4 z, otherwise x
    float f_Plane;
};

extern const MDF_tdst_Desc MDF_gst_Desc_Snap;
extern const MDF_tdst_Desc MDF_gst_Desc_Sine;
extern const MDF_tdst_Desc MDF_gst_Desc_Mirror;
