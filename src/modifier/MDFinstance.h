#pragma once
// Instance copies of animated objects (modifier type 31): when the owner is
// drawn, every enabled record draws one of five objects' skeletons once more
// at the record's matrix, then puts the object back.

#include "modifier/MDFmodifier.h"

struct MDF_tdst_InstanceRecord
{
    MATH_tdst_Matrix st_Matrix;
    uint32_t ul_Object;  ///< 0..4
    uint32_t ul_Enabled;
};

struct MDF_tdst_Instances
{
    OBJ_tdst_GameObject* apst_Objects[5];
    int32_t l_Count;
    MDF_tdst_InstanceRecord* pst_Records;
    int32_t l_Allocated;
};

MDF_tdst_Modifier* MDF_FindType31(OBJ_tdst_GameObject* object);
void MDF_Type31_SetRecordCount(MDF_tdst_Modifier* modifier, int32_t count);
void MDF_Type31_SetRecordMatrix(MDF_tdst_Modifier* modifier, int32_t index, const MATH_tdst_Vector* translation,
                                const MATH_tdst_Vector* I, const MATH_tdst_Vector* J, const MATH_tdst_Vector* K);
void MDF_Type31_SetRecordObject(MDF_tdst_Modifier* modifier, int32_t index, int32_t value);
int32_t MDF_Type31_GetRecordObject(MDF_tdst_Modifier* modifier, int32_t index);
void MDF_Type31_SetRecordEnabled(MDF_tdst_Modifier* modifier, int32_t index, int32_t value);
int32_t MDF_Type31_GetRecordEnabled(MDF_tdst_Modifier* modifier, int32_t index);
OBJ_tdst_GameObject* MDF_Type31_GetObject(MDF_tdst_Modifier* modifier, int32_t n);
int32_t MDF_Type31_CountEnabled(MDF_tdst_Modifier* modifier);

extern const MDF_tdst_Desc MDF_gst_Desc_Instances;
