#pragma once
// Materials: the multi-material (type 4), a table of up to 255 sub-materials
// picked by each geometry element's material id, and the layered material
// (type 5), a colour, options and a chain of texture layers. The material
// flags word computed from the layers tells the renderers how a surface is
// coloured and whether it is transparent.

#include <cstdint>

#include "gfx/GFXobject.h"

struct GEO_tdst_Geometry;

/// One texture pass; the layers of a material form a singly linked list.
struct MAT_tdst_Layer
{
    int16_t w_TextureId;  ///< index into the texture list, -1 for none
    uint16_t uw_Alpha;
    uint32_t ul_Flags;    ///< MAT_Cul_Layer*
    uint32_t ul_UParams;  ///< packed scale, offset and rotation bits
    uint32_t ul_VParams;
    uint32_t ul_AnimWord;  ///< rotation speed, rotation on, frame stamp, alpha byte
    float f_UScroll;
    float f_VScroll;
    float f_Angle;
    MAT_tdst_Layer* pst_Next;
};

struct MAT_tdst_MultiMaterial
{
    GFX_tdst_Object st_Header;
    int32_t l_NumberOfSubMaterials;  ///< 0 to 255
    GFX_tdst_Object** dpst_SubMaterial;  ///< null entries allowed
    uint32_t ul_Flags;  ///< answered for sub-material index -1
};

struct MAT_tdst_LayeredMaterial
{
    GFX_tdst_Object st_Header;
    uint32_t ul_Colour;  ///< 0xAABBGGRR
    uint32_t ul_Options;  ///< MAT_Cul_Option*
    MAT_tdst_Layer* pst_FirstLayer;
    uint32_t ul_MaterialFlags;
};

constexpr uint32_t MAT_Cul_OptionDecal = 0x40;
constexpr uint32_t MAT_Cul_OptionOwnCopy = 0x100;

constexpr uint32_t MAT_Cul_LayerFlag8 = 0x8;
constexpr uint32_t MAT_Cul_LayerOpaqueSource = 0x10;
constexpr uint32_t MAT_Cul_LayerTransparent = 0x40;
constexpr uint32_t MAT_Cul_LayerTwice = 0x100;
constexpr uint32_t MAT_Cul_LayerDecal = 0x200;
constexpr uint32_t MAT_Cul_LayerAlpha = 0x400;
constexpr uint32_t MAT_Cul_LayerDisabled = 0x800;
constexpr uint32_t MAT_Cul_LayerTwoTexture = 0x1000;
constexpr uint32_t MAT_Cul_LayerUScroll = 0x40000000;
constexpr uint32_t MAT_Cul_LayerVScroll = 0x80000000;

inline uint32_t MAT_ul_ColourSource(uint32_t layerFlags)
{
    return (layerFlags >> 13) & 7;
}
inline uint32_t MAT_ul_BlendMode(uint32_t layerFlags)
{
    return (layerFlags >> 16) & 15;
}
inline uint32_t MAT_ul_TexCoordMode(uint32_t layerFlags)
{
    return (layerFlags >> 20) & 15;
}

/// Static material used wherever none is given (white, no layers, flags 0x10).
extern MAT_tdst_LayeredMaterial MAT_gst_DefaultMaterial;

// Type rows.
void MAT_InitTypes();

// Multi-materials.
GFX_tdst_Object* MAT_CreateMulti(uint32_t type);
MAT_tdst_MultiMaterial* MAT_AllocMulti();
void MAT_SetSubMaterialCount(GFX_tdst_Object* material, int32_t count);
GFX_tdst_Object* MAT_LoadMulti(GFX_tdst_Object* header, OBJ_tdst_LoadCursor* cursor, uint32_t worldContext,
                               uint32_t version);
int32_t MAT_ReleaseMulti(GFX_tdst_Object* material);
GFX_tdst_Object* MAT_RetainMulti(GFX_tdst_Object* material);
uint32_t MAT_GetMultiFlags(GFX_tdst_Object* material, int32_t index);

// Layered materials.
GFX_tdst_Object* MAT_CreateLayered(uint32_t type);
GFX_tdst_Object* MAT_LoadLayered(GFX_tdst_Object* header, OBJ_tdst_LoadCursor* cursor, uint32_t worldContext,
                                 uint32_t version);
int32_t MAT_ReleaseLayered(GFX_tdst_Object* material);
MAT_tdst_LayeredMaterial* MAT_CopyLayered(const MAT_tdst_LayeredMaterial* material);
GFX_tdst_Object* MAT_Duplicate(GFX_tdst_Object* material);
void MAT_ComputeFlags(MAT_tdst_LayeredMaterial* material);
uint32_t MAT_GetLayeredFlags(GFX_tdst_Object* material, int32_t index);

// Queries.
uint32_t GFX_GetMaterialFlags(GFX_tdst_Object* material, int32_t index, const GEO_tdst_Geometry* geometry);
bool GFX_IsMaterialTransparent(GFX_tdst_Object* material, int32_t index, const GEO_tdst_Geometry* geometry);
/// The sub-material an element of material id draws with: min(id, count - 1)
/// of a multi-material (null when it has none), the material itself otherwise.
GFX_tdst_Object* MAT_PickSubMaterial(GFX_tdst_Object* material, int32_t id);
void MAT_GetSubMaterialData(GFX_tdst_Object* material, uint32_t** out, int32_t index);
void MAT_GetLayer(GFX_tdst_Object* material, MAT_tdst_Layer** out, int32_t subMaterial, int32_t layer);
/// Marks the used byte of every texture the material draws with.
void MAT_MarkUsedTextures(GFX_tdst_Object* material, uint8_t* used);

// Packed U/V parameter words.
float MAT_GetPackedScale(uint32_t word);
float MAT_GetPackedOffset(uint32_t word);
uint32_t MAT_SetPackedScale(uint32_t word, float scale);
uint32_t MAT_SetPackedOffset(uint32_t word, float offset);
/// The 4-bit static rotation index of a U and V word pair.
uint32_t MAT_GetRotationIndex(uint32_t uWord, uint32_t vWord);
float MAT_GetPackedRotation(uint32_t uWord, uint32_t vWord);
void MAT_SetPackedRotation(uint32_t* uWord, uint32_t* vWord, float index);
/// A fraction in sixteenths kept in the rotation bits of the pair: round(value
/// x 256), its bits 4-7 to U bit 16, U bit 0, V bit 16 and V bit 0.
void MAT_SetPackedFraction(uint32_t* uWord, uint32_t* vWord, float value);
/// The fraction those four bits hold, a multiple of 1/16.
float MAT_GetPackedFraction(uint32_t uWord, uint32_t vWord);
