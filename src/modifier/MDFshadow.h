#pragma once
// Shadow modifier (type 6): holds the parameters of a projected shadow that
// the renderer's shadow manager draws, keeps its texture loaded, and sits in
// the global list through which the display pass marks the shadows to draw.

#include "modifier/MDFmodifier.h"

struct MDF_tdst_Shadow
{
    uint32_t ul_Flags;  ///< bit 0x40000: drawn while the owner is active
    uint32_t ul_TextureKey;
    float f_Param1;
    float f_Param2;
    int32_t l_TextureIndex;  ///< -1: none
    MDF_tdst_Shadow* pst_Next;  ///< next shadow of the global list
    OBJ_tdst_GameObject* pst_Owner;
    float f_Param3;
    uint32_t ul_Colour;
    uint32_t ul_Param5;
    MATH_tdst_Vector st_Vector;
    float f_Param6;
    uint32_t ul_Param7;
    uint8_t uc_Param8;
};
constexpr uint32_t MDF_Cul_Shadow_DrawWhenActive = 0x40000;

/// Newest first: the data of every live shadow modifier.
extern MDF_tdst_Shadow* MDF_gpst_ShadowList;

void MDF_Shadow_MarkTextures(uint8_t* marks);
void MDF_Shadow_MarkVisible();

extern const MDF_tdst_Desc MDF_gst_Desc_Shadow;
