// AI text-display functions (see AIFtextdisplay.h).

#include "ai/functions/AIFtextdisplay.h"

#include <cstring>

#include "ai/AIhandler.h"
#include "ai/functions/AIFstringarg.h"
#include "ai/functions/AIfunctions.h"
#include "gfx/GDIdisplay.h"
#include "gfx/STRtext.h"
#include "sdk/MATHs/MATHvector.h"

// Lets scripts edit, style and measure the strings shown by a game object, each addressed by
// object and slot number. The table at the end ties function numbers to these functions, mostly
// through AI_ObjHandler, which supplies the function object, while CopyCharsToText takes its
// arguments from the stack by hand. The functions here mainly narrow script integers to the widths
// the STR_ calls expect, choose the answer for a missing slot and turn a null string into an empty
// one where text is set or inserted. Some STR_ calls take the object itself, others the text that
// STR_GetObjectText finds for it. Text variables and registered keys belong to no object.
void AI_EvalFunc_STRSetString_C(OBJ_tdst_GameObject* object, int32_t slot, const char* text)
{
    STR_SetString(object, uint32_t(slot), text ? text : "");
}

void AI_EvalFunc_STRSetCharsOffset_C(OBJ_tdst_GameObject* object, int32_t slot, int32_t start, int32_t count,
                                     const MATH_tdst_Vector* size)
{
    // Despite the name, the vector carries sizes and not an offset. Its z is not read, and size
    // must point to a vector since it is read without a test.
    STR_SetCharsSize(object, uint32_t(slot), start, count, size->x, size->y);
}

void AI_EvalFunc_STRSetStringPosition_C(OBJ_tdst_GameObject* object, int32_t slot, const MATH_tdst_Vector* position)
{
    STR_SetStringPosition(STR_GetObjectText(object), uint32_t(slot), position);
}

void AI_EvalFunc_STRSetStringFlags_C(OBJ_tdst_GameObject* object, int32_t slot, int32_t flags)
{
    // Only the low 16 bits are kept, so 0x12345 arrives as 0x2345.
    STR_SetStringFlags(STR_GetObjectText(object), uint32_t(slot), uint16_t(flags));
}

void AI_EvalFunc_STRSetCharsColor_C(OBJ_tdst_GameObject* object, int32_t slot, int32_t start, int32_t count,
                                    int32_t colour)
{
    // The cast keeps the bit pattern, so a colour with its top bit set, negative as a script
    // integer, passes through unchanged.
    STR_SetCharsColor(STR_GetObjectText(object), uint32_t(slot), start, count, uint32_t(colour));
}

void AI_EvalFunc_STRSetCharsAlpha_C(OBJ_tdst_GameObject* object, int32_t slot, int32_t start, int32_t count,
                                    int32_t alpha)
{
    // Alpha is cut to its low byte and not clamped: 255 stays 255, but 256 becomes 0 and 300
    // becomes 44.
    STR_SetCharsAlpha(STR_GetObjectText(object), uint32_t(slot), start, count, uint8_t(alpha));
}

int32_t AI_EvalFunc_STRGetCharCount_C(OBJ_tdst_GameObject* object, int32_t slot)
{
    const STR_tdst_String* s = STR_GetString(STR_GetObjectText(object), uint32_t(slot));
    // -1 keeps a missing slot apart from an existing but empty string, which gives 0.
    return s ? int32_t(s->uw_Count) : -1;
}

void AI_EvalFunc_STRCopyCharsToText_C(OBJ_tdst_GameObject* object, int32_t slot, int32_t start, int32_t count,
                                      uint32_t key, uint32_t index)
{
    // This key yields a plain empty string instead of one from a bank, so there is nothing to
    // write over.
    if (key == 0xFFFFFFFFu) return;
    const TEXT_tdst_Ref ref{key, index};
    // The loaded bank's own string buffer is written in place.
    char* destination = const_cast<char*>(TEXT_GetString(&ref));
    // The limit is the length of the text now in the destination, not the size of its buffer. If
    // it holds "HELLO", 5 is passed as the room, and an empty destination offers none.
    if (destination) STR_GetChars(object, uint32_t(slot), start, count, destination, uint32_t(std::strlen(destination)));
}

namespace
{
// Gives null for an object without text, so a caller that reads through the result has to test it
// first, as ClearText does.
STR_tdst_Text* Text(OBJ_tdst_GameObject* o)
{
    return STR_GetObjectText(o);
}

void InsertString(OBJ_tdst_GameObject* o, int32_t slot, int32_t at, const char* s)
{
    // A text reference may resolve to null, for example when its bank is not loaded; it then
    // inserts nothing instead of passing null on.
    STR_InsertString(o, uint32_t(slot), at, s ? s : "");
}

void InsertInt(OBJ_tdst_GameObject* o, int32_t slot, int32_t at, int32_t v)
{
    STR_InsertInt(o, uint32_t(slot), at, v);
}

void SetStringFloat(OBJ_tdst_GameObject* o, int32_t slot, float v, int32_t decimals)
{
    STR_SetFloat(o, uint32_t(slot), v, decimals);
}

void InsertFloat(OBJ_tdst_GameObject* o, int32_t slot, int32_t at, float v, int32_t decimals)
{
    STR_InsertFloat(o, uint32_t(slot), at, v, decimals);
}

void DeleteChars(OBJ_tdst_GameObject* o, int32_t slot, int32_t start, int32_t count)
{
    STR_DeleteChars(o, uint32_t(slot), start, count);
}

void ClearText(OBJ_tdst_GameObject* o)
{
    const STR_tdst_Text* t = Text(o);
    // The null test sits in the loop condition, so an object without text runs no pass at all. The
    // slots themselves remain; each one is given an empty string.
    for (uint32_t slot = 0; t && slot < t->uc_SlotCount; ++slot) STR_SetString(o, slot, "");
}

int32_t GetLineLength(OBJ_tdst_GameObject* o, int32_t slot, int32_t line)
{
    // Only the missing text is answered here with -1; the slot and line go to STR_GetLineLength as
    // they are.
    return Text(o) ? STR_GetLineLength(Text(o), uint32_t(slot), line) : -1;
}

int32_t CountLines(OBJ_tdst_GameObject* o, int32_t slot, int32_t start, int32_t count)
{
    return STR_CountLines(o, uint32_t(slot), start, count);
}

int32_t CountCharsOfKind(OBJ_tdst_GameObject* o, int32_t slot, int32_t start, int32_t count, int32_t kind)
{
    return STR_CountMarker(o, uint32_t(slot), start, count, kind);
}

void SetVisibleRange(OBJ_tdst_GameObject* o, int32_t slot, int32_t start, int32_t count)
{
    STR_SetVisibleRange(o, uint32_t(slot), start, count);
}

void SetVisibleLines(OBJ_tdst_GameObject* o, int32_t slot, int32_t first, int32_t lines)
{
    STR_SetVisibleLines(o, uint32_t(slot), first, lines);
}

void SetVisibleByMarks(OBJ_tdst_GameObject* o, int32_t slot, int32_t first, int32_t pages)
{
    STR_SetVisibleMarkers(o, uint32_t(slot), first, pages);
}

/// The null vector without text or slot.
MATH_tdst_Vector GetStringPosition(OBJ_tdst_GameObject* o, int32_t slot)
{
    // The slot is looked up first, so the position is asked for only when the string exists. A
    // null position ends in the same fallback as a missing slot.
    const float* p = STR_GetString(Text(o), uint32_t(slot)) ? STR_GetStringPosition(Text(o), uint32_t(slot)) : nullptr;
    // The three floats are copied out, so the script holds a snapshot that does not follow later
    // moves of the string.
    return p ? MATH_tdst_Vector{p[0], p[1], p[2]} : MATH_tdst_Vector{0.0f, 0.0f, 0.0f};
}

int32_t GetStringFlags(OBJ_tdst_GameObject* o, int32_t slot)
{
    // A missing slot gives 0, which a script cannot tell from a string with no flags set;
    // STRGetCharCount with its -1 can tell them apart.
    return STR_GetString(Text(o), uint32_t(slot)) ? int32_t(STR_GetStringFlags(Text(o), uint32_t(slot))) : 0;
}

/// The two alignment bytes: a high, b low.
void SetStringAlignment(OBJ_tdst_GameObject* o, int32_t slot, int32_t a, int32_t b)
{
    // Each value is cut to one byte on its own, so bits above the low eight of b never spill into
    // a: 0x141 arrives as 0x41.
    STR_SetStringFrameGlyph(o, uint32_t(slot), uint8_t(a), uint8_t(b));
}

void SetStringBox(OBJ_tdst_GameObject* o, int32_t slot, const MATH_tdst_Vector* first, const MATH_tdst_Vector* second)
{
    // Only x and y of the two vectors are used, and both pointers must be valid.
    STR_SetStringBox(o, uint32_t(slot), first->x, first->y, second->x, second->y);
}

void SetStringFactor(OBJ_tdst_GameObject* o, int32_t slot, float factor)
{
    STR_SetStringFrameMargin(o, uint32_t(slot), factor);
}

void SetStringColor(OBJ_tdst_GameObject* o, int32_t slot, int32_t colour)
{
    STR_SetStringFrameColor(o, uint32_t(slot), uint32_t(colour));
}

void SetStringColors(OBJ_tdst_GameObject* o, int32_t slot, int32_t c0, int32_t c1, int32_t c2, int32_t c3)
{
    // The four colours go over as an array in parameter order, which lives only for the duration
    // of the call.
    const uint32_t colours[4] = {uint32_t(c0), uint32_t(c1), uint32_t(c2), uint32_t(c3)};
    STR_SetStringFrameColors(o, uint32_t(slot), colours);
}

void SetCharsColorMasked(OBJ_tdst_GameObject* o, int32_t slot, int32_t start, int32_t count, int32_t colour,
                         int32_t mask)
{
    STR_SetCharsColorMasked(Text(o), uint32_t(slot), start, count, uint32_t(colour), uint32_t(mask));
}

int32_t GetCharColor(OBJ_tdst_GameObject* o, int32_t slot, int32_t at)
{
    // 0 stands for a missing slot but is also a possible colour, so the result alone does not
    // prove that the character exists.
    return STR_GetString(Text(o), uint32_t(slot)) ? int32_t(STR_GetCharColor(Text(o), uint32_t(slot), at)) : 0;
}

void SetCharsFont(OBJ_tdst_GameObject* o, int32_t slot, int32_t start, int32_t count, int32_t font, int32_t match)
{
    STR_SetCharsFont(Text(o), uint32_t(slot), start, count, font, match);
}

int32_t GetCharCode(OBJ_tdst_GameObject* o, int32_t slot, int32_t at)
{
    return STR_GetString(Text(o), uint32_t(slot)) ? int32_t(STR_GetCharCode(Text(o), uint32_t(slot), at)) : 0;
}

void SetCharCode(OBJ_tdst_GameObject* o, int32_t slot, int32_t at, int32_t code)
{
    // Codes are 16 bits wide here, so 65601 (65536 + 65) is stored as 65.
    STR_SetCharCode(Text(o), uint32_t(slot), at, uint16_t(code));
}

void SetCharsTopByte(OBJ_tdst_GameObject* o, int32_t slot, int32_t start, int32_t count, int32_t value)
{
    // Only the low byte of value is used, so 256 acts as 0.
    STR_SetCharsFlags(o, uint32_t(slot), start, count, uint8_t(value));
}

int32_t GetCharTopByte(OBJ_tdst_GameObject* o, int32_t slot, int32_t at)
{
    return STR_GetCharFlags(o, uint32_t(slot), at);
}

void ToUpper(OBJ_tdst_GameObject* o, int32_t slot, int32_t start, int32_t count)
{
    STR_ToUpper(o, uint32_t(slot), start, count);
}

void SetFirstCharOffset(OBJ_tdst_GameObject* o, int32_t slot, int32_t start, int32_t count, const MATH_tdst_Vector* v)
{
    STR_SetCharPosition(o, uint32_t(slot), start, count, v);
}

// Shared body of the three range getters: the STR_ function to call comes in as a pointer, so they
// differ only in that argument. A new one needs the same parameter list.
MATH_tdst_Vector RangeVector(void (*get)(OBJ_tdst_GameObject*, uint32_t, int32_t, int32_t, MATH_tdst_Vector*),
                             OBJ_tdst_GameObject* o, int32_t slot, int32_t start, int32_t count)
{
    // Set to zero beforehand, so the script gets the null vector should the getter write nothing.
    MATH_tdst_Vector v{0.0f, 0.0f, 0.0f};
    get(o, uint32_t(slot), start, count, &v);
    return v;
}

MATH_tdst_Vector GetRangeTopLeft(OBJ_tdst_GameObject* o, int32_t slot, int32_t start, int32_t count)
{
    return RangeVector(STR_GetMin, o, slot, start, count);
}

MATH_tdst_Vector GetRangeBottomRight(OBJ_tdst_GameObject* o, int32_t slot, int32_t start, int32_t count)
{
    return RangeVector(STR_GetMax, o, slot, start, count);
}

MATH_tdst_Vector GetRangeSize(OBJ_tdst_GameObject* o, int32_t slot, int32_t start, int32_t count)
{
    return RangeVector(STR_GetSize, o, slot, start, count);
}

/// (slot, start, count, text reference) on the function object.
AI_tdst_Node* CopyCharsToText(AI_tdst_Node* node)
{
    // The object is saved before the registers are reset, so the call below does not depend on
    // what the reset leaves in the global.
    OBJ_tdst_GameObject* object = AI_gpst_FuncGameObject;
    AI_ResetFuncRegisters();
    // The arguments come off in reverse order, the reference first and the slot last. Changing the
    // order of these four lines would mix up the values without any compile error, as three of
    // them are plain integers.
    const TEXT_tdst_Ref ref = ai_detail::Arg<TEXT_tdst_Ref>::Take();
    const int32_t count = AI_TakeInt();
    const int32_t start = AI_TakeInt();
    const int32_t slot = AI_TakeInt();
    AI_EvalFunc_STRCopyCharsToText_C(object, slot, start, count, ref.ul_Key, ref.ul_Index);
    return node + 1;
}

/// The three parameters are the string slot, first character and count.
int32_t AddTextEffect(OBJ_tdst_GameObject* o, int32_t kind, int32_t slot, int32_t first, int32_t count)
{
    return STR_AddTextEffect(o, kind, slot, first, count);
}

void SetTextVariable(int32_t variable, const char* s)
{
    // The range is tested while the number is still signed; a cast of -1 to unsigned would give
    // 4294967295. Numbers outside it are ignored silently.
    if (variable >= 0 && variable < int32_t(STR_Cul_TextVariableCount)) STR_SetTextVariable(uint32_t(variable), s);
}

void SetTextVariableChar(int32_t variable, int32_t position, int32_t character)
{
    // Both numbers are checked, since together they select one character: the variable, then the
    // position within its fixed length. A position equal to STR_Cul_TextVariableLength is already
    // outside.
    if (variable >= 0 && variable < int32_t(STR_Cul_TextVariableCount) && position >= 0 &&
        position < int32_t(STR_Cul_TextVariableLength))
        STR_SetTextVariableChar(uint32_t(variable), uint32_t(position), char(character));
}

void SetQuadText(OBJ_tdst_GameObject* o, const char* s)
{
    // A null string leaves the object's text as it was, unlike STRSetString, where null empties
    // the slot.
    if (o && s) STR_SetMeshText(o, s);
}

void SetQuadTextLength(OBJ_tdst_GameObject* o, const char* s, int32_t length)
{
    if (o && s) STR_SetMeshLetters(o, s, length);
}

void RegisterKey(int32_t key)
{
    STR_AddKey(uint32_t(key));
}

// Each row carries its own number, and the numbers have gaps, such as from 0x20a8 to 0x20ac and
// from 0x20cd to 0x2102, so a row's position is not its number. AI_ObjHandler rows work on the
// function object, while AI_Handler rows get every parameter from the script, including the object
// of the two quad functions. Three effect rows bind STR_ functions directly because they need no
// conversion.
const AI_tdst_FunctionRow kTextdisplayRows[] = {
    AI_ROW(0x209e, STRSetString, AI_ObjHandler<AI_EvalFunc_STRSetString_C>),
    AI_ROW(0x209f, STRSetCharCode, AI_ObjHandler<SetCharCode>),
    AI_ROW(0x20a0, STRSetCharsColor, AI_ObjHandler<AI_EvalFunc_STRSetCharsColor_C>),
    AI_ROW(0x20a1, STRDeleteChars, AI_ObjHandler<DeleteChars>),
    AI_ROW(0x20a2, STRSetFirstCharOffset, AI_ObjHandler<SetFirstCharOffset>),
    AI_ROW(0x20a3, STRInsertString, AI_ObjHandler<InsertString>),
    AI_ROW(0x20a4, STRSetCharsOffset, AI_ObjHandler<AI_EvalFunc_STRSetCharsOffset_C>),
    AI_ROW(0x20a5, STRGetCharCount, AI_ObjHandler<AI_EvalFunc_STRGetCharCount_C>),
    AI_ROW(0x20a6, STRGetRangeTopLeft, AI_ObjHandler<GetRangeTopLeft>),
    AI_ROW(0x20a7, STRGetRangeBottomRight, AI_ObjHandler<GetRangeBottomRight>),
    AI_ROW(0x20a8, STRGetRangeSize, AI_ObjHandler<GetRangeSize>),
    AI_ROW(0x20ac, STRGetLineLength, AI_ObjHandler<GetLineLength>),
    AI_ROW(0x20ad, STRSetStringPosition, AI_ObjHandler<AI_EvalFunc_STRSetStringPosition_C>),
    AI_ROW(0x20ae, STRGetStringPosition, AI_ObjHandler<GetStringPosition>),
    AI_ROW(0x20af, STRSetStringFlags, AI_ObjHandler<AI_EvalFunc_STRSetStringFlags_C>),
    AI_ROW(0x20b0, STRGetStringFlags, AI_ObjHandler<GetStringFlags>),
    AI_ROW(0x20b1, STRSetStringAlignment, AI_ObjHandler<SetStringAlignment>),
    AI_ROW(0x20b2, STRSetStringFactor, AI_ObjHandler<SetStringFactor>),
    AI_ROW(0x20b3, STRSetStringColor, AI_ObjHandler<SetStringColor>),
    AI_ROW(0x20b4, STRSetStringColors, AI_ObjHandler<SetStringColors>),
    AI_ROW(0x20b5, STRSetStringBox, AI_ObjHandler<SetStringBox>),
    AI_ROW(0x20b6, STRSetStringFloat, AI_ObjHandler<SetStringFloat>),
    AI_ROW(0x20b7, STRInsertFloat, AI_ObjHandler<InsertFloat>),
    AI_ROW(0x20b8, STRSetVisibleLines, AI_ObjHandler<SetVisibleLines>),
    AI_ROW(0x20b9, STRSetVisibleByMarks, AI_ObjHandler<SetVisibleByMarks>),
    AI_ROW(0x20ba, STRSetVisibleRange, AI_ObjHandler<SetVisibleRange>),
    AI_ROW(0x20bb, STRCountLines, AI_ObjHandler<CountLines>),
    AI_ROW(0x20bc, STRCountCharsOfKind, AI_ObjHandler<CountCharsOfKind>),
    AI_ROW(0x20bd, STRGetCharCode, AI_ObjHandler<GetCharCode>),
    AI_ROW(0x20be, STRSetCharsFont, AI_ObjHandler<SetCharsFont>),
    AI_ROW(0x20bf, STRCopyCharsToText, CopyCharsToText),
    AI_ROW(0x20c0, STRSetCharsTopByte, AI_ObjHandler<SetCharsTopByte>),
    AI_ROW(0x20c1, STRGetCharTopByte, AI_ObjHandler<GetCharTopByte>),
    AI_ROW(0x20c2, STRSetCharsAlpha, AI_ObjHandler<AI_EvalFunc_STRSetCharsAlpha_C>),
    AI_ROW(0x20c3, STRToUpper, AI_ObjHandler<ToUpper>),
    AI_ROW(0x20c4, STRGetCharColor, AI_ObjHandler<GetCharColor>),
    AI_ROW(0x20c5, STRSetCharsColorMasked, AI_ObjHandler<SetCharsColorMasked>),
    AI_ROW(0x20c6, STRAddTextEffect, AI_ObjHandler<AddTextEffect>),
    AI_ROW(0x20c7, STRRemoveTextEffect, AI_ObjHandler<STR_RemoveTextEffect>),
    AI_ROW(0x20c8, STRSetTextEffectInt, AI_ObjHandler<STR_SetTextEffectInt>),
    AI_ROW(0x20c9, STRSetTextEffectParam, AI_ObjHandler<STR_SetTextEffectParam>),
    AI_ROW(0x20ca, STRSetTextVariable, AI_Handler<SetTextVariable>),
    AI_ROW(0x20cb, STRSetTextVariableChar, AI_Handler<SetTextVariableChar>),
    AI_ROW(0x20cc, STRClearText, AI_ObjHandler<ClearText>),
    AI_ROW(0x20cd, STRInsertInt, AI_ObjHandler<InsertInt>),
    AI_ROW(0x2102, STRSetQuadText, AI_Handler<SetQuadText>),
    AI_ROW(0x2103, STRSetQuadTextLength, AI_Handler<SetQuadTextLength>),
    AI_ROW(0x2104, STRRegisterKey, AI_Handler<RegisterKey>),
};
}  // namespace

// The row count is computed from the array, so rows can be added without touching this line.
// extern gives the const table external linkage, while the rows stay private to this source file.
extern const AI_tdst_FunctionTable AI_gst_TextDisplayFunctions{"AIFtextdisplay.cpp", kTextdisplayRows,
                                                              sizeof kTextdisplayRows / sizeof kTextdisplayRows[0]};
