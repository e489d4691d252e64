#pragma once
// Texture files: a payload followed by a 32-byte trailer (in the speed-mode
// stream: the content key, the trailer, then the payload), ten kinds of
// payload, pixel format codes; palette files; font descriptor files and font
// tables; animated-texture frame lists and their per-frame step.
//
// Every size, count and offset read from a file is checked against the
// payload: a bad file is a content error naming its key and the read fails,
// so that the caller skips the texture.

#include <cstdint>

struct TEX_tdst_Palette;

/// Request flags of a descriptor.
constexpr uint16_t TEX_Cuw_ReqHeader = 0x01;
constexpr uint16_t TEX_Cuw_ReqPixels = 0x02;
constexpr uint16_t TEX_Cuw_ReqHeaderOnly = 0x04;
constexpr uint16_t TEX_Cuw_ReqDone = 0x10;
constexpr uint16_t TEX_Cuw_ReqNoFilePixels = 0x20;

/// Trailer flags.
constexpr uint16_t TEX_Cuw_TrMipmapped = 0x08;
constexpr uint16_t TEX_Cuw_TrFont = 0x40;
constexpr uint16_t TEX_Cuw_TrPaletteLoaded = 0x100;
constexpr uint16_t TEX_Cuw_TrDirect = 0x200;

/// Trailer markers (offsets 20, 24, 28).
constexpr uint32_t TEX_Cul_Marker1 = 0xCAD01234;
constexpr uint32_t TEX_Cul_Marker2 = 0x00FF00FF;
constexpr uint32_t TEX_Cul_Marker3 = 0xC0DEC0DE;
constexpr uint32_t TEX_Cul_TrailerSize = 32;

/// Pixel format codes.
enum : uint8_t
{
    TEX_FMT_ARGB8888 = 16,
    TEX_FMT_RGB888 = 32,
    TEX_FMT_ARGB1555 = 48,
    TEX_FMT_ARGB4444 = 49,
    TEX_FMT_P8 = 64,
    TEX_FMT_P4 = 80,
    TEX_FMT_DXT1 = 96,
    TEX_FMT_DXT3 = 112,
    TEX_FMT_DXT5 = 128,
};

/// Palette modes set by the palette set-up.
constexpr uint32_t TEX_Cul_PalRenderer = 1;
constexpr uint32_t TEX_Cul_PalAlternative = 2;
constexpr uint32_t TEX_Cul_PalExpand = 4;

struct TEX_tdst_AnimFrame
{
    uint32_t ul_Key;
    int16_t w_Duration;  ///< in sixtieths of a second
    int16_t w_Texture;   ///< -1 until added
};

/// The texture load descriptor: what a file read gives, and what the
/// preparation hands to the renderer.
struct TEX_tdst_FileDesc
{
    uint16_t uw_Request;
    uint16_t uw_ImageFlags;  ///< 0x10 mipmapped
    uint16_t uw_Width, uw_Height;
    uint32_t ul_Unused;
    uint16_t uw_TargetWidth, uw_TargetHeight;
    uint8_t uc_Bits;
    uint8_t uc_TargetBits;
    uint8_t uc_CMapEntryBits;
    uint16_t uw_CMapLength;
    uint32_t ul_RMask, ul_GMask, ul_BMask, ul_AMask;
    uint8_t* puc_CMap;     ///< owned; freed only when uw_CMapLength is not 0
    uint8_t* puc_Pixels;   ///< owned
    uint8_t* puc_Pixels2;  ///< owned (native sub-format 12)
    const uint8_t* puc_FileCMap;    ///< inside the file data
    const uint8_t* puc_FilePixels;  ///< inside the file data
    int32_t l_AltKey;      ///< kind 7: true-colour texture key, then its index
    int32_t l_RawKey;      ///< kind 7: raw index texture key, then its index
    int32_t l_PaletteKey;  ///< kinds 7 and 10: palette key, then its index
    uint32_t ul_PaletteMode;  ///< TEX_Cul_Pal*
    uint32_t ul_TrailerWord0;
    uint16_t uw_TrailerFlags;
    uint8_t uc_Kind;
    uint8_t uc_Format;
    uint16_t uw_FileWidth, uw_FileHeight;
    uint32_t ul_TrailerWord12;
    uint32_t aul_Param[3];
    uint32_t ul_Marker;
    uint32_t ul_MipCount;
    /// What a kind's reader made that a 32-bit parameter cannot hold: kind 4
    /// the texture-parameter record, kind 5 the procedural state, kind 9 the
    /// frame array (owned until handed to TEX_Anim_Add).
    void* p_KindData;
    uint32_t ul_SubFormat;  ///< native textures
    uint32_t ul_PixelBytes;   ///< size of puc_Pixels
    uint32_t ul_Pixel2Bytes;  ///< size of puc_Pixels2
    uint8_t b_OldStyle;
};

// Reads.
int32_t TEX_File_ReadHeader(uint32_t key, TEX_tdst_FileDesc* desc, int32_t headerOnly);
int32_t TEX_File_ReadPixels(uint32_t key, TEX_tdst_FileDesc* desc);
/// Reads key's file as desc's request flags ask; 1 on success, 0 on failure.
int32_t TEX_File_Read(uint32_t key, TEX_tdst_FileDesc* desc);
/// The read on file data already in memory: data and size are the file's data
/// as the container gives it (payload then trailer), or with inStream the
/// speed-mode record (key, trailer, payload).
int32_t TEX_File_ReadData(uint32_t key, TEX_tdst_FileDesc* desc, const uint8_t* data, uint32_t size, bool inStream);
void TEX_File_SetFormat(TEX_tdst_FileDesc* desc);
void TEX_File_FreeDesc(TEX_tdst_FileDesc* desc);
/// Bytes of n mip levels after a w x h base at bytesPerPixel (levels no
/// smaller than 8 on a side).
uint32_t TEX_File_MipChainSize(uint32_t w, uint32_t h, float bytesPerPixel, uint32_t n);

// Palettes.
/// Reads the palette file of the entry's key into new colour data; false when
/// the file is missing or of an unknown size (flag 0x04).
bool TEX_Palette_Load(TEX_tdst_Palette* palette, int32_t redFirst);
/// The same on the file's data in memory.
bool TEX_Palette_LoadData(TEX_tdst_Palette* palette, const uint8_t* data, uint32_t size, int32_t redFirst);

// Fonts.
struct TEX_tdst_Glyph
{
    float f_U0, f_U1, f_V0, f_V1;
};
constexpr uint32_t TEX_Cul_FontGlyphs = 224;  ///< codes 32..255
struct TEX_tdst_FontTable
{
    uint32_t ul_Key;
    uint32_t ul_Key2;
    void* p_Owner;  ///< graphic object of tables made for a text object
    TEX_tdst_Glyph ast_Glyphs[TEX_Cul_FontGlyphs];
    uint16_t uw_TextureWidth, uw_TextureHeight;
};
/// Finds or makes key's font table, sizes it from desc, clears its glyphs and
/// reads the font descriptor file named by parameter 0 when it is not 0.
TEX_tdst_FontTable* TEX_Font_LoadForTexture(uint32_t key, const TEX_tdst_FileDesc* desc);
/// Reads a font descriptor file's data into table; false at the first fault
/// (glyphs already written stay).
bool TEX_Font_ReadDescriptor(TEX_tdst_FontTable* table, const uint8_t* data, uint32_t size, uint32_t fileKey);
TEX_tdst_FontTable* TEX_Font_Find(uint32_t key);
/// A new table (zero keys) owned by owner, every glyph (0, 0, 0, 1).
TEX_tdst_FontTable* TEX_Font_New(void* owner);
TEX_tdst_FontTable* TEX_Font_FindByOwner(const void* owner);
struct GFX_tdst_Object;
/// The font table of a text object's material (sub-material index of a
/// multi-material, 0 when out of range): the first table keyed by the first
/// layer's texture (a paletted texture's linked one), else the first owned
/// by object, else a new one owned by object.
TEX_tdst_FontTable* TEX_Font_GetForObject(GFX_tdst_Object* object, int32_t index);
void TEX_Font_QueueRemap(uint32_t key, uint32_t key2);
void TEX_Font_ApplyRemaps();
uint32_t TEX_Font_Count();
TEX_tdst_FontTable* TEX_Font_Get(uint32_t index);
/// Frees every font table (library close).
void TEX_Font_Close();

// Animated textures.
struct TEX_tdst_AnimTex
{
    int16_t w_Texture;  ///< -1 free
    int16_t w_Value;
    uint8_t uc_FrameCount;
    uint8_t uc_Current;  ///< 255 without frames
    int16_t w_TicksLeft;
    TEX_tdst_AnimFrame* pst_Frames;  ///< owned
};
/// Takes ownership of frames (from the default allocator).
TEX_tdst_AnimTex* TEX_Anim_Add(int32_t texture, uint8_t frameCount, int16_t value, TEX_tdst_AnimFrame* frames);
TEX_tdst_AnimTex* TEX_Anim_Find(int32_t texture);
void TEX_Anim_Remove(int32_t texture);
void TEX_Anim_Update();
/// Frees the records (texture list close); the frame textures are not released.
void TEX_Anim_Close();
/// The frame-time accumulator, for tests.
float TEX_Anim_GetAccumulator();
void TEX_Anim_SetAccumulator(float value);
