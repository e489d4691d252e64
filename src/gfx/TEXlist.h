#pragma once
// The texture list: the one registry of every texture and palette that the
// loaded worlds use, named by 16-bit indices (-1 none). Entries are counted
// references; the ones added and not yet in the renderer wait in two lists
// sorted by content key, which the world texture load walks.

#include <cstdint>

#include "sdk/ARRays/ARRlist.h"

struct GDI_tdst_DisplayData;

/// Texture entry kind bits (uw_Flags).
constexpr uint16_t TEX_Cuw_Params = 0x20;    ///< texture-parameter texture: no renderer texture of its own
constexpr uint16_t TEX_Cuw_Paletted = 0x40;  ///< holds a palette and a link to its raw pixels
constexpr uint16_t TEX_Cuw_Animated = 0x80;  ///< has an animated-texture record
constexpr uint16_t TEX_Cuw_Variant = 0x100;  ///< private palette variant

/// Reference word bits (ul_Ref of textures and palettes).
constexpr uint32_t TEX_Cul_RefCountMask = 0x1FFFFFFF;
constexpr uint32_t TEX_Cul_InUse = 0x20000000;
constexpr uint32_t TEX_Cul_Loading = 0x40000000;  ///< set by the world texture load on what it handles
constexpr uint32_t TEX_Cul_InRenderer = 0x80000000;

/// Palette flags (uc_Flags).
constexpr uint8_t TEX_Cuc_Pal16 = 0x01;
constexpr uint8_t TEX_Cuc_PalAlpha = 0x02;
constexpr uint8_t TEX_Cuc_PalBadSize = 0x04;
constexpr uint8_t TEX_Cuc_PalLoaded = 0x08;
constexpr uint8_t TEX_Cuc_PalOwned = 0x10;
constexpr uint8_t TEX_Cuc_PalExtra = 0x40;

constexpr int32_t TEX_Cl_MaxTextures = 500;
constexpr int32_t TEX_Cl_MaxPalettes = 150;

struct TEX_tdst_Texture
{
    uint32_t ul_Key;
    int16_t w_Palette;  ///< palette of a paletted texture; width of a procedural one
    int16_t w_Link;     ///< texture whose pixels this one shows; height of a procedural one
    uint16_t uw_Flags;  ///< TEX_Cuw_*
    int16_t w_Index;    ///< own slot
    uint32_t ul_Ref;    ///< count in bits 0..28, TEX_Cul_InUse, TEX_Cul_InRenderer
    uint32_t ul_Size;   ///< bytes of its pixels in the renderer
};

struct TEX_tdst_Palette
{
    uint32_t ul_Key;
    uint32_t* pul_Colors;  ///< 16 or 256 colours 0xAARRGGBB, or null
    uint8_t uc_Flags;      ///< TEX_Cuc_*
    int16_t w_Index;
    uint32_t ul_Ref;
};

struct TEX_tdst_List
{
    int32_t l_NumberMaxOfTextures;
    int32_t l_NumberOfTextures;
    TEX_tdst_Texture* dst_Texture;
    uint8_t b_NewTextures;
    int32_t l_FirstFreeTexture;
    int32_t l_FirstFreePalette;
    int32_t l_NumberMaxOfPalettes;
    int32_t l_NumberOfPalettes;
    TEX_tdst_Palette* dst_Palette;
    ARR_tdst_List st_PendingTextures;
    ARR_tdst_List st_PendingPalettes;
    /// Texture-parameter records of flag-0x20 entries, by texture index: the
    /// entry's own 16-bit fields cannot hold a pointer.
    void** dp_Params;
};

extern TEX_tdst_List TEX_gst_GlobalTexList;

void TEX_List_Init();
void TEX_List_Close();
TEX_tdst_Texture* TEX_List_GetTexture(int32_t index);
TEX_tdst_Palette* TEX_List_GetPalette(int32_t index);
int32_t TEX_List_GetMaxTextures();
int32_t TEX_List_GetMaxPalettes();
bool TEX_List_TextureExists(int32_t index);
/// Next in-use texture at or after *cursor (start at 0); the cursor moves past it.
TEX_tdst_Texture* TEX_List_NextTexture(int16_t* cursor);
/// Next pending entry in key order (*cursor starts at null); null at the end.
TEX_tdst_Texture* TEX_List_NextPendingTexture(ARR_tdst_ListNode** cursor);
TEX_tdst_Palette* TEX_List_NextPendingPalette(ARR_tdst_ListNode** cursor);
/// Texture capacity (l_NumberMaxOfTextures).
int32_t TEX_List_GetCapacity();
/// Index of the pending texture after the one of index (-1: the first), or -1
/// at the end or when index is not pending.
int32_t TEX_List_NextPendingTexture(int32_t index);
bool TEX_List_HasNewTextures();
void TEX_List_ClearNewTextures();
int32_t TEX_List_CompareKeys(const ARR_tdst_ListNode* pNew, const ARR_tdst_ListNode* pExisting);
/// The index of key's entry, or of a new one; -1 for key -1. Ends the process
/// with the fatal report when the list is full.
int16_t TEX_List_AddTexture(uint32_t key, uint32_t unused, int32_t noPending);
int16_t TEX_List_AddPalette(uint32_t key, int32_t noPending);
TEX_tdst_Texture* TEX_List_FindTexture(uint32_t key);
TEX_tdst_Palette* TEX_List_FindPalette(uint32_t key);
TEX_tdst_Texture* TEX_List_RetainTexture(int32_t index);
TEX_tdst_Texture* TEX_List_LinkTexture(int32_t a, int32_t b);
void TEX_List_SetTexturePalette(int32_t texture, int32_t palette);
void TEX_List_RemoveTexture(int32_t index);
void TEX_List_RemovePalette(int32_t index);
void TEX_List_MarkTextureUploaded(int32_t index);
void TEX_List_MarkPaletteUploaded(int32_t index);
uint32_t TEX_List_GetPaletteDataSize(const TEX_tdst_Palette* palette);
int16_t TEX_List_MakePaletteVariant(int32_t index);
/// The texture-parameter record of a flag-0x20 texture (null otherwise).
void* TEX_List_GetTextureParams(int32_t index);
void TEX_List_SetTextureParams(int32_t index, void* params);
