#pragma once
// Texture reference records: the payload of a kind-4 texture file, which
// names another texture. One registry keyed by the file's content key holds
// them; a record met again is refreshed and handed out once more.

#include <cstddef>
#include <cstdint>

/// Pixels shared between texture reference records.
struct GFX_tdst_SharedPixels
{
    uint8_t uc_RefCount;
    uint8_t uc_Flags;  ///< 0x1: the pixel data is not owned
    uint8_t* puc_Pixels;
};
constexpr uint8_t GFX_Cuc_SharedPixelsNotOwned = 0x1;

/// The first 64 bytes follow the stored layout (words in host order); the
/// stored link word at byte 48 is kept as read and the link itself is a
/// typed pointer after the stored part.
struct GFX_tdst_TextureParams
{
    uint32_t ul_Marker0;
    uint32_t ul_Marker1;
    uint32_t ul_TextureKey;  ///< referenced texture's content key, -1 none
    uint16_t uw_Value12;
    int16_t w_TextureIndex;  ///< referenced texture's index in the texture list, -1 none
    float f_Value16;
    uint32_t ul_Value20;
    uint32_t ul_Value24;
    uint32_t aul_Value28[2];
    float f_Value36;
    float f_Value40;
    int32_t l_Value44;
    uint32_t ul_StoredLink;  ///< cleared on load
    float f_Value52;
    uint32_t aul_Value56[2];

    uint32_t ul_Key;  ///< the texture file's content key
    GFX_tdst_TextureParams* pst_Next;
    GFX_tdst_SharedPixels* pst_SharedPixels;
};
static_assert(offsetof(GFX_tdst_TextureParams, w_TextureIndex) == 14);
static_assert(offsetof(GFX_tdst_TextureParams, f_Value52) == 52);
static_assert(offsetof(GFX_tdst_TextureParams, ul_Key) == 64);

/// The record of the texture file key: the registered one refreshed, or a new
/// one read from the 64 bytes at data (hasData) or given the defaults. Its
/// texture index is resolved (the texture added to the list when missing) and
/// referenced, except for key -1.
void* GFX_GetTextureParams(uint32_t key, const uint8_t* data, int32_t hasData);
/// One reference less; at the last the owned pixels and the record go.
void GFX_ReleaseSharedPixels(GFX_tdst_SharedPixels* record);
/// The registered record of key, or null.
GFX_tdst_TextureParams* GFX_FindTextureParams(uint32_t key);
/// Frees every registered record (at the library's close).
void GFX_FreeTextureParams();
