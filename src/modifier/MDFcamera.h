#pragma once
// Camera-facing modifiers: type 5 turns its owner about its up axis toward the
// camera; type 7 holds its owner in front of the camera, around a target or
// turned toward a target.

#include "modifier/MDFmodifier.h"

struct MDF_tdst_CameraBound
{
    uint8_t uc_Mode;  ///< 0 screen plane, 1 halo, 2 turned toward the target
    uint8_t auc_Pad[3];
    int32_t l_TargetNumber;  ///< -1: the target comes from its key
    OBJ_tdst_GameObject* pst_Target;
    float f_Distance;
    float f_Value1;
    float f_Value2;
};

/// The skip-word load shared by types 2 and 5: one ignored word (absent in
/// speed mode); sets the display-pass bit.
uint32_t MDF_LoadSkipWord(MDF_tdst_Modifier* modifier, MDF_tdst_LoadContext* ctx);
/// The camera matrix of the display being drawn, or null.
const MATH_tdst_Matrix* MDF_CameraMatrix();

extern const MDF_tdst_Desc MDF_gst_Desc_FaceCamera;
extern const MDF_tdst_Desc MDF_gst_Desc_CameraBound;
