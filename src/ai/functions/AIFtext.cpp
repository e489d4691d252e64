// AI text-reference and string functions (see AIFtext.h).

#include "ai/functions/AIFtext.h"

#include <cstring>

#include "ai/AIhandler.h"
#include "ai/functions/AIfunctions.h"
#include "engine/Text/TEXT.h"

namespace
{
/// The two words of a text-reference argument.
TEXT_tdst_Ref TakeRef()
{
    alignas(8) uint8_t v[AI_Cul_TakeBufferSize];
    AI_TakeValue(v);
    TEXT_tdst_Ref ref;
    // Copying the bytes keeps to the aliasing rules, which a cast of the byte buffer to a
    // TEXT_tdst_Ref pointer would not.
    std::memcpy(&ref, v, sizeof ref);
    return ref;
}

void PushString(const char* s)
{
    const uint32_t w = AI_StringToValue(s);
    AI_PushValue(&w, AI_Cw_RowString);
}
}  // namespace

const char* AI_TakeString()
{
    // Zeroed first, so words that a short value does not fill read as 0 in the reference below.
    alignas(8) uint8_t v[AI_Cul_TakeBufferSize] = {};
    // Only the string type is tested; whatever else lies on the stack goes down the reference
    // path.
    if (AI_TakeValue(v) == AI_Cw_RowString) return AI_ValueToString(uint32_t(AI_Word(v)));
    TEXT_tdst_Ref ref;
    std::memcpy(&ref, v, sizeof ref);
    return TEXT_GetString(&ref);
}

namespace
{
AI_tdst_Node* GetString(AI_tdst_Node* node)
{
    AI_ResetFuncRegisters();
    const TEXT_tdst_Ref ref = TakeRef();
    PushString(TEXT_GetString(&ref));
    return node + 1;
}

AI_tdst_Node* GetCountFrom(AI_tdst_Node* node)
{
    AI_ResetFuncRegisters();
    const TEXT_tdst_Ref ref = TakeRef();
    AI_PushInt(int32_t(TEXT_GetCountFrom(&ref)));
    return node + 1;
}

AI_tdst_Node* IsNone(AI_tdst_Node* node)
{
    AI_ResetFuncRegisters();
    const TEXT_tdst_Ref ref = TakeRef();
    // Two keys mean no text, 0 and 0xFFFFFFFF, and the index plays no part: key 0 with index 5
    // still gives 1.
    AI_PushInt(ref.ul_Key == 0 || ref.ul_Key == 0xFFFFFFFFu ? 1 : 0);
    return node + 1;
}

AI_tdst_Node* MakeRef(AI_tdst_Node* node)
{
    AI_ResetFuncRegisters();
    // The last argument lies on top, so a script's (key, index) comes off as index, then key.
    const int32_t index = AI_TakeInt();
    const int32_t key = AI_TakeInt();
    TEXT_tdst_Ref ref;
    TEXT_MakeRef(uint32_t(key), uint32_t(index), &ref);
    AI_PushValue(&ref, AI_Cw_RowText);
    return node + 1;
}

void SetLanguage(int32_t language)
{
    TEXT_SetLanguage(language);
}

/// Strings of the two arguments, the last one taken first.
AI_tdst_Node* Compare(AI_tdst_Node* node)
{
    AI_ResetFuncRegisters();
    const char* b = AI_TakeString();
    const char* a = AI_TakeString();
    // This is a test for equality, not an ordering: "abc" with "abc" gives 1. strcmp runs only
    // with two strings; two nulls are equal, while null and "" differ.
    AI_PushInt(a && b ? (std::strcmp(a, b) == 0 ? 1 : 0) : (a == b ? 1 : 0));
    return node + 1;
}

AI_tdst_Node* Length(AI_tdst_Node* node)
{
    AI_ResetFuncRegisters();
    const char* s = AI_TakeString();
    AI_PushInt(s ? int32_t(std::strlen(s)) : 0);
    return node + 1;
}

/// An index outside the string (or no string) gives 0.
AI_tdst_Node* GetChar(AI_tdst_Node* node)
{
    AI_ResetFuncRegisters();
    const int32_t index = AI_TakeInt();
    const char* s = AI_TakeString();
    // For "abc" the indices 0 to 2 are inside; 3, the terminator, is not.
    const bool inside = s && index >= 0 && size_t(index) < std::strlen(s);
    // The int8_t cast fixes the sign whatever the platform's char is: byte 0xE9 gives -23.
    AI_PushInt(inside ? int32_t(int8_t(s[index])) : 0);
    return node + 1;
}

const AI_tdst_FunctionRow kTextRows[] = {
    AI_ROW(0x34bd, TEXTGetString, GetString),
    AI_ROW(0x34be, TEXTGetCountFrom, GetCountFrom),
    AI_ROW(0x34bf, TEXTIsNone, IsNone),
    AI_ROW(0x34c0, TEXTSetLanguage, AI_Handler<SetLanguage>),
    AI_ROW(0x34c1, TEXTMakeRef, MakeRef),
    AI_ROW(0x34c2, TEXTGetLanguage, AI_Handler<TEXT_GetLanguage>),
    AI_ROW(0x34c3, TEXTGetLanguageCount, AI_Handler<TEXT_GetLanguageCount>),
    AI_ROW(0x3520, STRCompare, Compare),
    AI_ROW(0x3521, STRLength, Length),
    AI_ROW(0x3522, STRGetChar, GetChar),
};
}  // namespace

// A const object at namespace scope is local to its source file by default; extern makes the table
// visible to others.
extern const AI_tdst_FunctionTable AI_gst_TextFunctions{"AIFtext.cpp", kTextRows, sizeof kTextRows / sizeof kTextRows[0]};
