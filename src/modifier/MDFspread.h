#pragma once
// Timed spread effect (modifier type 28), driven by the AI. Sub-kind 0: a
// front runs over the owner's skeleton along a graph of bone links for a set
// duration, effect objects with particle generators follow it, the owner's
// sub-materials get a growing level, palettes fade and a noisy intensity is
// written into the sub-materials. Sub-kind 1 places up to four objects on
// request; 2 holds data; 3 tints the material by the light at the owner.

#include "modifier/MDFmodifier.h"

constexpr uint32_t MDF_Cul_SpreadLinks = 7;
constexpr uint32_t MDF_Cul_SpreadWalkers = 15;
constexpr uint8_t MDF_Cuc_SpreadNoBone = 255;

struct MDF_tdst_SpreadBoneLink
{
    float af_Start[MDF_Cul_SpreadLinks];
    float af_End[MDF_Cul_SpreadLinks];
    float f_StartTime;
    float f_AxisScale;
    float f_EndTime;
    uint8_t uc_Unused;
    uint8_t auc_Next[MDF_Cul_SpreadLinks];  ///< 255: no link
    uint8_t uc_Mask;
};

struct MDF_tdst_SpreadWalker
{
    MATH_tdst_Vector st_Position;
    MATH_tdst_Vector st_Segment;
    float f_Value;
    uint8_t uc_From;
    uint8_t uc_Next;  ///< 255: end segment
    uint8_t uc_Flags;  ///< 0x1 active
    uint8_t uc_Link;   ///< the link followed
    float f_End;       ///< spread level at which the segment ends
};

struct MDF_tdst_Spread
{
    uint32_t ul_InstanceKey;
    uint32_t ul_SubKind;
    uint32_t ul_Ownership;  ///< 0x1: the effect objects are this modifier's copies
    uint32_t ul_Options;    ///< 0x1, 0x2, 0x8 by AI flags 2, 0, 1; 0x4 closing reached
    uint32_t ul_State;      ///< 0 idle, 1 requested, 2 spreading, 3 done, 4 closing
    OBJ_tdst_GameObject* apst_Effects[3];
    OBJ_tdst_GameObject* pst_Reference;
    MATH_tdst_Matrix st_Emission;
    float f_Elapsed, f_Duration, f_CloseElapsed, f_CloseDuration;
    uint32_t ul_MaskIndex;
    int32_t l_FirstSub, l_SecondSub;
    uint32_t ul_StartBone;
    uint32_t ul_LinkCount;
    MDF_tdst_SpreadBoneLink* pst_Links;  ///< owned (a copy has its own)
    MDF_tdst_SpreadWalker ast_Walkers[MDF_Cul_SpreadWalkers];
    float f_LevelOffset;
    uint32_t ul_PaletteState;
    float f_FadeInTime, f_HoldTime, f_HoldElapsed, f_Param4, f_Sharpness, f_Progress;
    float f_NoiseFrequency, f_NoiseOffset, f_NoiseAmplitude, f_Intensity, f_NoisePosition, f_NoiseDirection;
    float f_PaletteScaleTime, f_FadeOutTime;
    uint32_t ul_FadeState;
    float f_FadeInTime2, f_FadeElapsed;
    uint8_t uc_ShadowLevel;
    uint32_t* apul_SavedPalettes[2];  ///< owned
    uint32_t ul_TargetColour;
    bool b_PalettesSaved;
    float f_Level;  ///< the last spread level L
    // Sub-kind 1.
    OBJ_tdst_GameObject* apst_Placed[4];
    MATH_tdst_Vector ast_Offsets[4];
    uint32_t ul_Pending;
    float f_TimeMark, f_Delay;
    // Sub-kinds 2 and 3.
    MATH_tdst_Vector st_Vector;
    float f_Value;
    uint32_t ul_FirstValue;
    uint32_t ul_SubMaterial;
};

extern const uint8_t MDF_gauc_SpreadLinkMasks[5];

/// The owner's type-28 modifier with that instance key, or null.
MDF_tdst_Modifier* MDF_Type28_Find(OBJ_tdst_GameObject* owner, uint32_t key);
void MDF_Type28_SetParam(MDF_tdst_Modifier* modifier, uint32_t index, float value);
float MDF_Type28_GetParam(MDF_tdst_Modifier* modifier, uint32_t index);
/// AI flag 0 -> option 0x2, 1 -> 0x8, 2 -> 0x1, set or cleared.
void MDF_Type28_SetFlag(MDF_tdst_Modifier* modifier, uint32_t flag, bool on);
void MDF_Type28_SetMaskIndex(MDF_tdst_Modifier* modifier, uint32_t index);
void MDF_Type28_SetReference(MDF_tdst_Modifier* modifier, OBJ_tdst_GameObject* object);
void MDF_Type28_Request(MDF_tdst_Modifier* modifier, uint32_t request);
/// Active walkers of a spread.
uint32_t MDF_Spread_ActiveWalkers(const MDF_tdst_Spread* data);

struct MAT_tdst_LayeredMaterial;
/// The palette a spread fades from (256 entries, owned by the caller), or
/// null. A sub-material asking for its own copy (option 0x100) of a shared
/// paletted texture first moves, with every sub-material of multi showing
/// that texture, to a private variant of it, whose palette is saved; a
/// texture that is not paletted or already a variant saves nothing then.
uint32_t* MDF_Spread_SavePalette(MAT_tdst_LayeredMaterial* sub, GFX_tdst_Object* multi);

extern const MDF_tdst_Desc MDF_gst_Desc_Spread;
