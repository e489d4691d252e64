#pragma once
// Bit arrays addressed by word and bit, and the packed triangular pair bit
// matrix: one bit per unordered pair {i, j}, i != j, of n slots, row by row,
// bit k = lo * (n - 1) - (lo * lo + lo) / 2 + hi - 1 for lo < hi, in word
// k / 32 at bit k % 32. The caller owns the words.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct ANI_tdst_Anim;
struct OBJ_tdst_GameObject;

/// n * (n - 1) / 2 bits rounded up to whole words.
constexpr uint32_t COL_ul_PairBitWords(uint32_t n) { return (n * (n - 1) / 2 + 31) / 32; }

/// Non-zero when bit of words[word] is set.
uint32_t COL_BitArray_Test(const uint32_t* words, uint32_t bit, uint32_t word);
/// Sets the bit when value is non-zero, else clears it.
void COL_BitArray_Set(uint32_t* words, uint32_t bit, uint32_t word, uint32_t value);
/// Place of pair {i, j} (i != j, both below n); answers the word masked by
/// its bit.
uint32_t COL_PairBits_Locate(const uint32_t* words, uint32_t i, uint32_t j, uint32_t n, uint32_t* bit, uint32_t* word);
/// Sets or clears the bit of pair {i, j}; answers its previous state (the old
/// word masked by the bit).
uint32_t COL_PairBits_Set(uint32_t* words, uint32_t i, uint32_t j, uint32_t n, uint32_t* bit, uint32_t* word,
                          uint32_t value);

/// True when the animation data is present, has its secondary-player flag
/// and its secondary player plays an action.
bool ANI_IsSecondaryActionPlaying(const ANI_tdst_Anim* anim);
/// Shifts an animated object's root positions by v when collision moves it:
/// which 0x1: the extra matrix's translation (identity 0x4000000); 0x2: the
/// secondary player's reference translation and the main and blend-out
/// players' ones, while a secondary action plays. Answers 0.
int ANI_OffsetRoots(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* v, uint32_t which);
