#pragma once
// Objects that follow others: the lagging axis (type 13) keeps an attached
// object's K axis trailing its motion and lets it return to rest; the lagging
// chain (type 14) hangs up to 20 group objects from a head, each turning
// toward the link before it; the particle emitter (type 30) makes a target's
// particle generator emit from the owner every frame.

#include "modifier/MDFmodifier.h"

struct MDF_tdst_LagAxis
{
    OBJ_tdst_GameObject* pst_Father;
    float f_Stored;
    float af_Rates[3];
    float f_Stored2;
    MATH_tdst_Vector st_RestK;  ///< in the father's space
};

constexpr uint32_t MDF_Cul_LagChainMax = 20;
struct MDF_tdst_LagChain
{
    OBJ_tdst_GameObject* apst_Objects[MDF_Cul_LagChainMax];
    OBJ_tdst_GameObject* pst_Head;  ///< null: inactive
    float af_RestLengths[MDF_Cul_LagChainMax - 1];
    uint32_t ul_Count;
    uint32_t aul_GroupIndices[MDF_Cul_LagChainMax];
    float f_DirectionRate;
    float f_LengthRate;
    float f_RateStep;
};

struct MDF_tdst_Emit
{
    uint32_t ul_Options;  ///< 0x1: the generator flag 0x800000
    uint32_t ul_Stored;
    OBJ_tdst_GameObject* pst_Target;
};

void MDF_LagAxis_Capture(MDF_tdst_Modifier* modifier);
void MDF_LagChain_Bind(MDF_tdst_Modifier* modifier);
/// Makes the target's generator emit from the owner (attached: generator flag 0x800000).
void MDF_Emit_Run(OBJ_tdst_GameObject* target, OBJ_tdst_GameObject* owner, bool attached);

extern const MDF_tdst_Desc MDF_gst_Desc_LagAxis;
extern const MDF_tdst_Desc MDF_gst_Desc_LagChain;
extern const MDF_tdst_Desc MDF_gst_Desc_Emit;
