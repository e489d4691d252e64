#pragma once
// Dynamic bones: a point mass on a rigid rod hanging from a pivot, lagging
// behind the pivot's motion, pushed by gravity, wind and pushers, kept inside
// angular limits and at its rest length. Type 22 swings an object around its
// father, type 33 bones of the owner's bone matrix set, type 34 many placed
// copies of the owner, each on its own bone.

#include "modifier/MDFmodifier.h"

struct MDF_tdst_BoneLimit
{
    MATH_tdst_Vector A;  ///< first hard limit
    MATH_tdst_Vector B;  ///< second hard limit
    MATH_tdst_Vector C;  ///< soft zone paired with B
    MATH_tdst_Vector D;  ///< soft zone paired with A
};

struct MDF_tdst_DynamicBone
{
    uint32_t ul_Flags;  ///< 0x1 axis points away from the pivot; 0x2 / 0x4 / 0x8 axis I / J / K
    float f_RestLength;
    float f_Inertia;
    float f_VelocityFactor;
    float f_WindFactor;
    MATH_tdst_Vector st_Gravity;
    MATH_tdst_Vector st_PrevPivot;
    MATH_tdst_Vector st_TipOffset;
    MATH_tdst_Vector st_Velocity;
    uint32_t ul_LimitCount;
    MDF_tdst_BoneLimit* pst_Limits;  ///< owned; null when the count is 0
};

/// A bone with the defaults (axis K, factors 1, wind 2, gravity -10 z).
void MDF_DynamicBone_Init(MDF_tdst_DynamicBone* bone);
/// Reads a bone block; answers the bytes read (the cursor goes bad on short
/// or inconsistent data).
uint32_t MDF_DynamicBone_Load(MDF_tdst_DynamicBone* bone, OBJ_tdst_LoadCursor* c);
void MDF_DynamicBone_Copy(MDF_tdst_DynamicBone* dst, const MDF_tdst_DynamicBone* src);
void MDF_DynamicBone_FreeLimits(MDF_tdst_DynamicBone* bone);
void MDF_DynamicBone_ChooseAxis(MDF_tdst_DynamicBone* bone, const MATH_tdst_Matrix* M);
void MDF_DynamicBone_Reinit(MDF_tdst_DynamicBone* bone, const MATH_tdst_Matrix* M, const MATH_tdst_Matrix* L,
                            const MATH_tdst_Matrix* R);
void MDF_DynamicBone_Update(MDF_tdst_DynamicBone* bone, MATH_tdst_Matrix* O, const MATH_tdst_Matrix* S,
                            const MATH_tdst_Matrix* R, OBJ_tdst_GameObject* W, const MATH_tdst_Vector* F,
                            bool noWind);
/// The region 0..5 of direction n against the limit (ratio for regions 3, 4).
int32_t MDF_BoneLimit_Classify(const MDF_tdst_BoneLimit* limit, const MATH_tdst_Vector* n, float* ratio);
/// Changes the velocity v as the region of n asks.
void MDF_BoneLimit_Apply(const MDF_tdst_BoneLimit* limit, const MATH_tdst_Vector* n, MATH_tdst_Vector* v);

struct MDF_tdst_Type33Entry
{
    uint32_t ul_Bone;
    MATH_tdst_Matrix st_Rest;
    MATH_tdst_Matrix st_InvRest;
    MDF_tdst_DynamicBone st_Bone;
};
struct MDF_tdst_Type33
{
    uint32_t ul_Count;
    MDF_tdst_Type33Entry* pst_Entries;
    float f_Stored;
    void* p_Spare;
    uint32_t ul_Unused;
};

struct MDF_tdst_Type34Instance
{
    MATH_tdst_Matrix st_RestLocal;
    MATH_tdst_Matrix st_Local;
    MATH_tdst_Matrix st_Placement;
    MDF_tdst_DynamicBone st_Bone;
};
struct MDF_tdst_ImpactSlot
{
    OBJ_tdst_GameObject* pst_Object;
    int32_t l_Instance;
};
struct MDF_tdst_Type34
{
    float f_PushRadius2;
    float f_PushFactor;
    float f_VerticalPush;
    uint32_t ul_Count;
    MDF_tdst_Type34Instance* pst_Instances;
    uint32_t ul_ImpactSound;
    float f_ImpactThreshold;
    MDF_tdst_ImpactSlot ast_Impacts[3];
};

int32_t MDF_Type34_TestActivity(MDF_tdst_Type34Instance* instance);
void MDF_Type34_FreeFinishedImpacts(MDF_tdst_Type34* data);
bool MDF_Type34_PlayImpact(MDF_tdst_Type34* data, OBJ_tdst_GameObject* object);

extern const MDF_tdst_Desc MDF_gst_Desc_DynamicBone;  // 22
extern const MDF_tdst_Desc MDF_gst_Desc_BoneSet;      // 33
extern const MDF_tdst_Desc MDF_gst_Desc_BoneCopies;   // 34
