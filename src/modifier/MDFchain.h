#pragma once
// Verlet chain (modifier type 10): up to 50 objects of the owner's group
// hang from an anchor, integrated by Verlet steps under gravity and per-link
// forces, kept at a rest distance from the link before them and above a
// floor, and turned to follow the chain. The chain trails behind its owner.

#include "modifier/MDFmodifier.h"

constexpr uint32_t MDF_Cul_ChainMaxLinks = 50;

struct MDF_tdst_VerletChain
{
    OBJ_tdst_GameObject* pst_Root;
    OBJ_tdst_GameObject* pst_Anchor;
    uint32_t ul_Flags;  ///< 0x1 orientation mode; 0x4 no speed at the next step; 0x8 copy extra accelerations
    float f_RestLength;
    MATH_tdst_Vector st_Gravity;
    uint32_t ul_ValueA;
    float f_Floor;
    uint32_t ul_ValueB;
    uint32_t ul_ValueC;
    MATH_tdst_Vector ast_StepAccel[MDF_Cul_ChainMaxLinks];
    MATH_tdst_Vector ast_Extra[MDF_Cul_ChainMaxLinks];
    MATH_tdst_Vector ast_Impulse[MDF_Cul_ChainMaxLinks];
    uint32_t ul_LinkCount;
    int32_t l_AnchorNumber;
    int32_t al_LinkNumbers[MDF_Cul_ChainMaxLinks];
    OBJ_tdst_GameObject* apst_Links[MDF_Cul_ChainMaxLinks];
    MATH_tdst_Matrix* apst_LinkMatrices[MDF_Cul_ChainMaxLinks];
    MATH_tdst_Vector ast_Prev[MDF_Cul_ChainMaxLinks];
    MATH_tdst_Vector st_PlaneNormal;
    MATH_tdst_Vector st_RootLast;
    uint32_t ul_Rewound;
};

void MDF_Chain_ResolveLinks(MDF_tdst_Modifier* modifier);
/// The AI's services on the link whose object is given (nothing when none).
void MDF_Chain_AddImpulse(MDF_tdst_VerletChain* data, OBJ_tdst_GameObject* link, const MATH_tdst_Vector* v);
void MDF_Chain_AddImpulseAndWeight(MDF_tdst_VerletChain* data, OBJ_tdst_GameObject* link,
                                   const MATH_tdst_Vector* v, float weight);
void MDF_Chain_AddWeight(MDF_tdst_VerletChain* data, OBJ_tdst_GameObject* link, float weight);
void MDF_Chain_ClearWeights(MDF_tdst_VerletChain* data);

extern const MDF_tdst_Desc MDF_gst_Desc_VerletChain;  // 10
