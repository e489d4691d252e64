#pragma once
// C implementations of the text-display functions: the strings of the
// function object's text graphic object (gfx/STRtext.h) with their
// characters, colours and positions. An object without a text object, or a
// slot out of range, makes a setter do nothing.

#include <cstdint>

struct OBJ_tdst_GameObject;
struct MATH_tdst_Vector;

/// Replaces the slot's text (null: empty) and lays it out.
void AI_EvalFunc_STRSetString_C(OBJ_tdst_GameObject* object, int32_t slot, const char* text);
/// Sizes of count characters from start: (x, y) are the width and height
/// factors of the screen (below 0 or 0: from the font).
void AI_EvalFunc_STRSetCharsOffset_C(OBJ_tdst_GameObject* object, int32_t slot, int32_t start, int32_t count,
                                     const MATH_tdst_Vector* size);
void AI_EvalFunc_STRSetStringPosition_C(OBJ_tdst_GameObject* object, int32_t slot, const MATH_tdst_Vector* position);
void AI_EvalFunc_STRSetStringFlags_C(OBJ_tdst_GameObject* object, int32_t slot, int32_t flags);
void AI_EvalFunc_STRSetCharsColor_C(OBJ_tdst_GameObject* object, int32_t slot, int32_t start, int32_t count,
                                    int32_t colour);
void AI_EvalFunc_STRSetCharsAlpha_C(OBJ_tdst_GameObject* object, int32_t slot, int32_t start, int32_t count,
                                    int32_t alpha);
/// Characters of the slot; -1 without text or with the slot out of range.
int32_t AI_EvalFunc_STRGetCharCount_C(OBJ_tdst_GameObject* object, int32_t slot);
/// Writes the low bytes of the range's codes over the loaded string (key,
/// index), never past that string's end.
void AI_EvalFunc_STRCopyCharsToText_C(OBJ_tdst_GameObject* object, int32_t slot, int32_t start, int32_t count,
                                      uint32_t key, uint32_t index);
