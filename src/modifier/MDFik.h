#pragma once
// Two-bone inverse kinematics: type 3 places its owner as the middle joint
// between a root and an end; type 25 bends the hierarchy chain that ends at
// its owner toward where the end has been put.

#include "modifier/MDFmodifier.h"

struct MDF_tdst_IKData
{
    OBJ_tdst_GameObject* apst_Objects[3];  ///< root, end, third; resolved from keys
    uint32_t aul_Numbers[3];               ///< the same as group numbers (flag 0x10)
    float f_FirstLength;
    float f_SecondLength;
    uint32_t ul_Flags;
};
constexpr uint32_t MDF_Cul_IK_Numbers = 0x10;
constexpr uint32_t MDF_Cul_IK_Measure = 0x20;
constexpr uint32_t MDF_Cul_IK_Measured = 0x40;
/// The end of a type-3 chain may reach at most this share of the two lengths.
constexpr float MDF_Cf_IK_Reach = 0.95f;

struct MDF_tdst_IKChain
{
    uint32_t ul_Stored;
    float f_ReachFactor;
    OBJ_tdst_GameObject* pst_Root;
    OBJ_tdst_GameObject* pst_Middle;
    OBJ_tdst_GameObject* pst_End;
    float f_FirstLength;
    float f_SecondLength;
    MATH_tdst_Matrix st_RootPose;
    MATH_tdst_Matrix st_MiddlePose;
    MATH_tdst_Matrix st_EndPose;
};

/// The middle joint of a chain from R to goal G with lengths a and b, bent
/// toward V x (G - R). A goal on the root or nearer than |a - b| (or beyond
/// a + b) gives a straight chain; answers false (and M = R) when d = 0.
bool MDF_IK_Bend(MATH_tdst_Vector* M, const MATH_tdst_Vector* R, const MATH_tdst_Vector* G, float a, float b,
                 const MATH_tdst_Vector* V);
void MDF_IK_SolveTwoBones(MATH_tdst_Matrix* root, MATH_tdst_Matrix* middle, const MATH_tdst_Matrix* end, float a,
                          float b);
void MDF_IK_InitChain(OBJ_tdst_GameObject* owner, MDF_tdst_IKChain* chain);
void MDF_IK_SolveChain(MDF_tdst_IKChain* chain);
/// Copies the poses of every type-25 chain of the skeleton's bones (at most
/// boneCount of them).
void MDF_IK_SaveChainPoses(OBJ_tdst_GameObject* skeleton, int32_t boneCount);

extern const MDF_tdst_Desc MDF_gst_Desc_IK3;
extern const MDF_tdst_Desc MDF_gst_Desc_IK25;
