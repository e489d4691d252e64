#pragma once
// Texture preparation between a file read and the renderer: the display's
// texture settings, palette set-up, budget passes and memory estimate,
// power-of-two resizing, box-filter resampling, pixel conversions, and the
// upload of one texture through the driver's slots.

#include <cstdint>

struct GDI_tdst_DisplayData;
struct GDI_tdst_TextureSettings;
struct TEX_tdst_FileDesc;
struct TEX_tdst_Texture;
struct TEX_tdst_Palette;

/// Texture settings flags.
constexpr uint32_t TEX_Cul_SetPow2 = 0x4;             ///< power-of-two resizing allowed
constexpr uint32_t TEX_Cul_SetMips = 0x8;             ///< mip levels kept
constexpr uint32_t TEX_Cul_SetKeep24 = 0x200;         ///< 24-bit textures stay 24-bit
constexpr uint32_t TEX_Cul_SetKeep16 = 0x400;         ///< 16-bit textures stay 16-bit
constexpr uint32_t TEX_Cul_SetRendererPalettes = 0x7000;
constexpr uint32_t TEX_Cul_SetRedFirst = 0x100000;
constexpr uint32_t TEX_Cul_SetDirect = 0x200000;
constexpr uint32_t TEX_Cul_SetKeepPalettes = 0x800000;
constexpr uint32_t TEX_Cul_InitialSettings = 0x0090710D;

void TEX_InitDisplaySettings(GDI_tdst_DisplayData* display);
/// Palette set-up of a kind-7 or kind-10 texture after its header read; the
/// index of the texture holding its pixels, or -1.
int32_t TEX_File_SetupPalette(uint32_t flags, TEX_tdst_FileDesc* desc, int32_t index);
/// Chooses target sizes and depths of pass 0 (normal) or 1 (direct) textures;
/// descs is indexed by texture index.
void TEX_ComputeBudget(GDI_tdst_TextureSettings* settings, TEX_tdst_FileDesc* descs, int32_t pass);
uint32_t TEX_File_MemorySize(const TEX_tdst_FileDesc* desc);
void TEX_File_Upload(GDI_tdst_DisplayData* display, TEX_tdst_Texture* texture, TEX_tdst_FileDesc* desc, int32_t index);
/// 1 when the pixels reached the target size by halving and doubling.
int32_t TEX_ResizePow2(TEX_tdst_FileDesc* desc);
/// Box filter of src's pixels into dst's (zeroed, dst's size and depth).
void TEX_Resample(const TEX_tdst_FileDesc* src, TEX_tdst_FileDesc* dst);
uint32_t TEX_NextPowerOfTwo(uint32_t n);
/// The upload half of the world texture load: prepares the collected pending
/// textures that used marks (used has the texture capacity), budgets and
/// uploads them with the pending palettes, binds palettes, gives procedural
/// textures their pixels, applies font remaps and sums the texture memory.
void TEX_LoadCollectedTextures(GDI_tdst_DisplayData* display, uint8_t* used, int32_t* collected, int32_t count);

// Pixel conversions; in place ones run backwards.
void TEX_Expand24To32(uint8_t* pixels, uint32_t count, bool redFirst);
/// 16-bit 1555 (alpha mask 0x8000) or 4444 (0xF000) pixels to 0xAARRGGBB.
void TEX_Expand16To32(uint8_t* pixels, uint32_t count, uint32_t alphaMask);
void TEX_SwapRedBlue(uint8_t* pixels, uint32_t count);
void TEX_ExpandPaletted8(const uint8_t* indices, uint32_t* out, uint32_t count, const TEX_tdst_Palette* palette);
void TEX_ExpandPaletted8Swap(const uint8_t* indices, uint32_t* out, uint32_t count, const TEX_tdst_Palette* palette);
/// count pixels: two per byte, high nibble first.
void TEX_ExpandPaletted4(const uint8_t* indices, uint32_t* out, uint32_t count, const TEX_tdst_Palette* palette);
void TEX_ExpandPaletted4Swap(const uint8_t* indices, uint32_t* out, uint32_t count, const TEX_tdst_Palette* palette);
void TEX_Unpack4To8(const uint8_t* packed, uint8_t* out, uint32_t count);
