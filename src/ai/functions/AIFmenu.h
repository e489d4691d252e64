#pragma once
// C implementations of the in-game menu functions: the menu scripts create
// pages, items, labels, actions, fades and triggers in the in-game menu
// engine (ScriptMenu_gpst_Manager), wire them by pool index, open and close
// pages, show message boxes and fill list pages; the front end is told
// about named and opened pages and about boxes. Indices that name no record
// do nothing and answer -1 (0 for the focus item); without the engine every
// function does nothing and answers -1.

#include <cstdint>

#include "engine/Text/TEXT.h"
#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

/// Destroys what owner created; a null owner destroys everything.
void AI_EvalFunc_MENUDestroyAll_C(OBJ_tdst_GameObject* owner);
/// 1 when the page stack holds a page.
int32_t AI_EvalFunc_MENUIsPageOpen_C();
/// A basic page of owner; the front end records its kind from name.
int32_t AI_EvalFunc_MENUCreatePage_C(OBJ_tdst_GameObject* owner, const char* name);
/// Opens a closed page with (a, b); the front end is told in every case.
void AI_EvalFunc_MENUOpenPage_C(int32_t page, int32_t a, int32_t b);
/// Closes an open page (-1: the top page) with a; other states are left alone.
void AI_EvalFunc_MENUClosePage_C(int32_t page, int32_t a);
/// List 0: focusable (default focus when flag is set or the page has none);
/// list 1: others; any other list adds nothing. Answers the item.
int32_t AI_EvalFunc_MENUPageAddItem_C(int32_t page, int32_t item, int32_t list, int32_t focus);
/// Adds to the label an element drawing the text reference into line slot
/// of owner's text object, with the font (-1: the line's), flags, normal
/// and focus colours, position and size.
void AI_EvalFunc_MENULabelAddText_C(OBJ_tdst_GameObject* owner, int32_t label, TEXT_tdst_Ref ref, int32_t slot,
                                    int32_t font, int32_t flags, int32_t color, int32_t focusColor,
                                    const MATH_tdst_Vector* position, const MATH_tdst_Vector* size);
/// Appends s to the text accumulator unless the text would pass 255 characters.
void AI_EvalFunc_MENUAppendText_C(const char* s);
/// Appends a copy of s to a list page's entries; an empty s takes the
/// accumulated text (nothing when that is empty too) and empties the accumulator.
void AI_EvalFunc_MENUListAddEntry_C(int32_t page, const char* s);
/// Opens a message box of the mode with the title, the default button and
/// three texts; answers its id (-1 without the engine).
int32_t AI_EvalFunc_MENUOpenMessageBox_C(const char* title, int32_t mode, int32_t defaultButton, const char* t0,
                                         const char* t1, const char* t2);
/// The answer to the box (0 while none): the front end's, else the one the
/// engine's box took from the player.
int32_t AI_EvalFunc_MENUGetMessageBoxResult_C(int32_t box);
