#pragma once
// Text graphic objects (type 10): up to 64 strings of fixed 16-byte
// characters in one shared character array, formatted from texts with
// backslash escapes (colours, fonts, sizes, offsets, markers, line ends,
// button names and text variables), laid out in virtual pixels and edited by
// scripts. Drawing is in STRrender.cpp, the timed text effects in
// STReffects.cpp.

#include <cstdint>

#include "gfx/GFXobject.h"

struct TEX_tdst_FontTable;
struct OBJ_tdst_GameObject;

/// Character flag bits.
constexpr uint32_t STR_Cul_LineEnd = 0x400000;
constexpr uint32_t STR_Cul_LeftOfLine = 0x10000000;
constexpr uint32_t STR_Cul_ExplicitX = 0x20000000;

struct STR_tdst_Char
{
    uint32_t ul_Code;  ///< bits 0..7 code, 8..15 font, 16..19 marker, 0x400000 line end, 24..31 placement flags
    int16_t w_X, w_Y;  ///< virtual pixels
    int16_t w_W, w_H;
    uint32_t ul_Colour;  ///< 0xAABBGGRR
};
static_assert(sizeof(STR_tdst_Char) == 16);

/// String flags.
constexpr uint16_t STR_Cuw_AlignHMask = 0x3;
constexpr uint16_t STR_Cuw_AlignVMask = 0xC;
constexpr uint16_t STR_Cuw_FontTablesOnly = 0x10;
constexpr uint16_t STR_Cuw_FrameFollows = 0x20;
constexpr uint16_t STR_Cuw_Frame = 0x100;
constexpr uint16_t STR_Cuw_NoRelayout = 0x200;
constexpr uint16_t STR_Cuw_Hidden = 0x400;

struct STR_tdst_String
{
    uint16_t uw_Flags;
    uint16_t uw_First;
    uint16_t uw_Count;
    uint16_t uw_VisibleFirst;
    uint16_t uw_VisibleCount;
    float af_Position[3];  ///< x, y as screen fractions, z depth
    uint8_t uc_FrameGlyph;
    uint8_t uc_FrameFont;
    uint8_t auc_Pad[2];
    float af_FrameBox[4];  ///< left, right, top, bottom (screen fractions)
    float f_FrameMargin;
    uint32_t aul_FrameColours[4];
};
static_assert(sizeof(STR_tdst_String) == 64);

/// A timed effect on a range of characters of one string.
struct STR_tdst_TextEffect
{
    uint32_t ul_Kind;  ///< bits 0..7 kind 1..6, 16..23 flags byte, bit 24 blink phase
    int32_t l_Id;
    int32_t l_String;
    int32_t l_First;
    int32_t l_Count;
    uint32_t aul_Params[4];  ///< A, B, C, D: floats or colours by kind
    float f_E;
};
static_assert(sizeof(STR_tdst_TextEffect) == 40);

constexpr uint32_t STR_Cul_Slots = 64;
constexpr uint32_t STR_Cul_EffectCapacity = 32;
/// Characters are indexed by 16 bits.
constexpr uint32_t STR_Cul_MaxCapacity = 0xFFFF;

struct STR_tdst_Text
{
    GFX_tdst_Object st_Header;
    uint32_t ul_CharCapacity;
    uint8_t uc_SlotCount;
    uint8_t uc_EffectCapacity;
    uint8_t uc_EffectCount;
    int16_t w_CurrentFont;
    int32_t l_LastDrawnFrame;
    uint16_t uw_ScreenWidth, uw_ScreenHeight;
    STR_tdst_Char* dst_Chars;
    STR_tdst_String* dst_Strings;
    STR_tdst_TextEffect ast_Effects[STR_Cul_EffectCapacity];
    TEX_tdst_FontTable* pst_FontTable;
    uint32_t* pul_GlyphQuads;  ///< per character, its quad in the last draw; owned
};

/// Float to virtual pixels: truncated, saturated to 16 bits (NaN gives 0).
inline int16_t STR_w_Pixels(float f)
{
    if (!(f == f)) return 0;
    return f >= 32767.0f ? int16_t(32767) : f <= -32768.0f ? int16_t(-32768) : int16_t(f);
}
/// The same saturated to 24 bits, for pens that add pixel values.
inline int32_t STR_l_Pixels(float f)
{
    if (!(f == f)) return 0;
    return f >= 8388607.0f ? 8388607 : f <= -8388608.0f ? -8388608 : int32_t(f);
}

// Type row, creation and load.
void STR_InitTextType();
void STR_FreeWorkObject();
STR_tdst_Text* STR_Create();
/// The payload: a u32 character capacity (at most 65535).
GFX_tdst_Object* STR_Load(GFX_tdst_Object* header, OBJ_tdst_LoadCursor* cursor, uint32_t worldContext, uint32_t version);
int32_t STR_Release(GFX_tdst_Object* object);
void STR_Reinit(GFX_tdst_Object* object);
/// The shared glyph object whose visual's material selects the font tables.
extern OBJ_tdst_GameObject* STR_gpst_GlyphObject;

// Formatting and layout.
/// Writes at most count characters of text from first on (null chars: only
/// counts); answers the characters the text makes.
uint32_t STR_FormatChars(STR_tdst_Text* text, STR_tdst_Char* chars, const char* source, uint32_t count, float w, float h,
                         uint32_t colour);
uint32_t STR_CountChars(STR_tdst_Text* text, const char* source);
void STR_LayoutChars(STR_tdst_Text* text, uint32_t slot, uint32_t from, int32_t count);
int32_t STR_ResolveStart(const STR_tdst_Text* text, const STR_tdst_String* s, int32_t start);
int32_t STR_ResolveCount(const STR_tdst_Text* text, const STR_tdst_String* s, int32_t start, int32_t count);
/// The font table of a font index of the glyph object's material (cached by w_CurrentFont).
TEX_tdst_FontTable* STR_GetFontTable(STR_tdst_Text* text, int32_t font);

// Operations.
STR_tdst_Text* STR_GetObjectText(OBJ_tdst_GameObject* object);
STR_tdst_String* STR_GetString(STR_tdst_Text* text, uint32_t slot);
float* STR_GetStringPosition(STR_tdst_Text* text, uint32_t slot);
void STR_SetStringFlags(STR_tdst_Text* text, uint32_t slot, uint16_t flags);
uint16_t STR_GetStringFlags(STR_tdst_Text* text, uint32_t slot);
void STR_SetStringPosition(STR_tdst_Text* text, uint32_t slot, const MATH_tdst_Vector* position);
int32_t STR_SetString(OBJ_tdst_GameObject* object, uint32_t slot, const char* source);
int32_t STR_InsertString(OBJ_tdst_GameObject* object, uint32_t slot, int32_t start, const char* source);
/// Decimals outside 0..9 are refused (nothing changes, 0).
int32_t STR_SetFloat(OBJ_tdst_GameObject* object, uint32_t slot, float value, int32_t decimals);
int32_t STR_InsertFloat(OBJ_tdst_GameObject* object, uint32_t slot, int32_t start, float value, int32_t decimals);
int32_t STR_InsertInt(OBJ_tdst_GameObject* object, uint32_t slot, int32_t start, int32_t value);
int32_t STR_DeleteChars(OBJ_tdst_GameObject* object, uint32_t slot, int32_t start, int32_t count);
/// Copies at most size codes of the range; answers how many were copied.
int32_t STR_GetChars(OBJ_tdst_GameObject* object, uint32_t slot, int32_t start, int32_t count, char* buffer,
                     uint32_t size);
int32_t STR_SetVisibleRange(OBJ_tdst_GameObject* object, uint32_t slot, int32_t start, int32_t count);
int32_t STR_SetVisibleLines(OBJ_tdst_GameObject* object, uint32_t slot, int32_t first, int32_t lines);
int32_t STR_SetVisibleMarkers(OBJ_tdst_GameObject* object, uint32_t slot, int32_t first, int32_t markers);
int32_t STR_CountLines(OBJ_tdst_GameObject* object, uint32_t slot, int32_t start, int32_t count);
int32_t STR_CountMarker(OBJ_tdst_GameObject* object, uint32_t slot, int32_t start, int32_t count, int32_t marker);
int32_t STR_GetLineLength(STR_tdst_Text* text, uint32_t slot, int32_t line);
void STR_ResizeString(STR_tdst_Text* text, uint32_t slot, uint32_t count);
void STR_SetCharsFlags(OBJ_tdst_GameObject* object, uint32_t slot, int32_t start, int32_t count, uint8_t flags);
uint8_t STR_GetCharFlags(OBJ_tdst_GameObject* object, uint32_t slot, int32_t start);
void STR_SetCharCode(STR_tdst_Text* text, uint32_t slot, int32_t start, uint16_t value);
uint16_t STR_GetCharCode(STR_tdst_Text* text, uint32_t slot, int32_t start);
void STR_SetCharsColor(STR_tdst_Text* text, uint32_t slot, int32_t start, int32_t count, uint32_t colour);
void STR_SetCharsAlpha(STR_tdst_Text* text, uint32_t slot, int32_t start, int32_t count, uint8_t alpha);
void STR_SetCharsColorMasked(STR_tdst_Text* text, uint32_t slot, int32_t start, int32_t count, uint32_t colour,
                             uint32_t mask);
uint32_t STR_GetCharColor(STR_tdst_Text* text, uint32_t slot, int32_t start);
void STR_SetCharsFont(STR_tdst_Text* text, uint32_t slot, int32_t start, int32_t count, int32_t font, int32_t match);
void STR_SetCharPosition(OBJ_tdst_GameObject* object, uint32_t slot, int32_t start, int32_t count,
                         const MATH_tdst_Vector* position);
void STR_SetCharsSize(OBJ_tdst_GameObject* object, uint32_t slot, int32_t start, int32_t count, float w, float h);
void STR_ToUpper(OBJ_tdst_GameObject* object, uint32_t slot, int32_t start, int32_t count);
void STR_SetStringFrameGlyph(OBJ_tdst_GameObject* object, uint32_t slot, uint8_t font, uint8_t code);
void STR_SetStringBox(OBJ_tdst_GameObject* object, uint32_t slot, float left, float top, float right, float bottom);
void STR_SetStringFrameMargin(OBJ_tdst_GameObject* object, uint32_t slot, float margin);
void STR_SetStringFrameColor(OBJ_tdst_GameObject* object, uint32_t slot, uint32_t colour);
void STR_SetStringFrameColors(OBJ_tdst_GameObject* object, uint32_t slot, const uint32_t colours[4]);
/// The range's box in virtual pixels; an empty range gives 10000 and -10000.
void STR_GetExtent(STR_tdst_Text* text, uint32_t slot, int32_t start, int32_t count, MATH_tdst_Vector* min,
                   MATH_tdst_Vector* max);
void STR_GetMin(OBJ_tdst_GameObject* object, uint32_t slot, int32_t start, int32_t count, MATH_tdst_Vector* out);
void STR_GetMax(OBJ_tdst_GameObject* object, uint32_t slot, int32_t start, int32_t count, MATH_tdst_Vector* out);
void STR_GetSize(OBJ_tdst_GameObject* object, uint32_t slot, int32_t start, int32_t count, MATH_tdst_Vector* out);
void STR_GetLineExtent(STR_tdst_Text* text, uint32_t slot, int32_t firstChar, float* left, float* right);
void STR_ClearKeyList();
int32_t STR_AddKey(uint32_t key);
void STR_FindTextEffect(STR_tdst_Text* text, int32_t id);

// Text effects (STReffects.cpp).
extern int32_t STR_gl_NextEffectId;
extern STR_tdst_TextEffect* STR_gpst_CurrentEffect;
int32_t STR_AddTextEffect(OBJ_tdst_GameObject* object, int32_t kind, int32_t slot, int32_t first, int32_t count);
void STR_RemoveTextEffect(OBJ_tdst_GameObject* object, int32_t id);
void STR_RemoveStringEffects(STR_tdst_Text* text, int32_t slot);
void STR_SetTextEffectInt(OBJ_tdst_GameObject* object, int32_t id, int32_t code, int32_t value);
void STR_SetTextEffectParam(OBJ_tdst_GameObject* object, int32_t id, int32_t code, float value);
/// Runs every effect once on the text's quads in the work geometry.
void STR_UpdateTextEffects(STR_tdst_Text* text);
/// The texture-coordinate mode for specular vectors: unsupported, warns and answers 0.
int32_t STR_SpecularVectorsUnsupported();

// Drawing (STRrender.cpp).
void STR_Render(OBJ_tdst_GameObject* object);
void STR_SetMeshLetters(OBJ_tdst_GameObject* object, const char* source, int32_t limit);
void STR_SetMeshText(OBJ_tdst_GameObject* object, const char* source);
