/*
 * Lays typed structs over raw variable buffers, so that controller code can name a word or take
 * its offsetof for the flag procedures, which work on byte positions. The members are all four
 * bytes wide, object references included, so no hidden padding arises and a position is four times
 * the number of words before it. The assertions stop the build when an edit shifts a checked
 * member or changes a size.
 */
#pragma once
// The variable buffers of level controllers 2600, 7200, 6200, 1200 and
// 5100, pinned at the byte positions their models' variables files use.

#include <cstddef>
#include <cstdint>

namespace lvl
{
/// `Level_Controller_2600`: AI arrays (count word, then the elements) in
/// place of flag words.
struct LC2600Vars
{
    // Each count word sits directly before its array: this one at 0, the elements from 4 to 35,
    // and b_EscortRunning follows at 36.
    uint32_t i_ActiveCount;
    uint32_t ab_Active[8];
    uint32_t b_EscortRunning;
    // Holds bytes 40 to 55, which puts the next count word at 56 and its elements at 60.
    uint32_t pad_40[4];
    uint32_t i_FirstRequestCount;
    float af_FirstRequest[13];
    uint32_t i_CompletedCount;
    uint32_t ab_Completed[13];
    uint32_t i_StartedCount;
    uint32_t ab_Started[6];
    uint32_t b_Interacting;
    float f_TimeMark;
    uint32_t pad_204;
    uint32_t o_Spot[6];  ///< `o_Spot1` to `o_Spot6`
    uint32_t o_Hero;
    uint32_t o_Companion;
    uint32_t b_EscortStep;
};
static_assert(offsetof(LC2600Vars, ab_Active) == 4);
static_assert(offsetof(LC2600Vars, b_EscortRunning) == 36);
static_assert(offsetof(LC2600Vars, af_FirstRequest) == 60);
static_assert(offsetof(LC2600Vars, ab_Completed) == 116);
static_assert(offsetof(LC2600Vars, ab_Started) == 172);
static_assert(offsetof(LC2600Vars, b_Interacting) == 196);
static_assert(offsetof(LC2600Vars, f_TimeMark) == 200);
static_assert(offsetof(LC2600Vars, o_Spot) == 208);
static_assert(offsetof(LC2600Vars, o_Hero) == 232);
static_assert(offsetof(LC2600Vars, b_EscortStep) == 240);
static_assert(sizeof(LC2600Vars) == 244);

/// `Level_Controller_7200`.
struct LC7200Vars
{
    uint32_t ul_Completed;
    uint32_t ul_Active;
    uint32_t ul_States;
    uint32_t ul_Started;
    int32_t k_SaveKey;
    // Keeps o_Spot at 24; without it the spots and both references after them would move down by
    // four bytes.
    uint32_t pad_20;
    uint32_t o_Spot[3];  ///< `o_Spot1` to `o_Spot3`
    uint32_t o_Hero;
    uint32_t o_Companion;
};
static_assert(offsetof(LC7200Vars, k_SaveKey) == 16);
static_assert(offsetof(LC7200Vars, o_Spot) == 24);
static_assert(offsetof(LC7200Vars, o_Hero) == 36);
static_assert(sizeof(LC7200Vars) == 44);

/// `Level_Controller_6200`.
struct LC6200Vars
{
    // The same size as LC1200Vars but with another order of words: ul_Tasks is at 0 here and at 8
    // there, so offsets must come from the controller's own struct.
    uint32_t ul_Tasks;
    uint32_t ul_Completed;
    uint32_t ul_Active;
    float f_TimeMark;
    uint32_t ul_Started;
    int32_t k_SaveKey;
    uint32_t o_Hero;
};
static_assert(offsetof(LC6200Vars, f_TimeMark) == 12);
static_assert(offsetof(LC6200Vars, k_SaveKey) == 20);
static_assert(sizeof(LC6200Vars) == 28);

/// `Level_Controller_1200`.
struct LC1200Vars
{
    uint32_t ul_Completed;
    uint32_t ul_Active;
    uint32_t ul_Tasks;
    float f_TimeMark;
    uint32_t ul_Started;
    int32_t k_SaveKey;
    uint32_t o_Hero;
};
static_assert(offsetof(LC1200Vars, f_TimeMark) == 12);
static_assert(offsetof(LC1200Vars, k_SaveKey) == 20);
static_assert(sizeof(LC1200Vars) == 28);

/// `Level_Controller_5100`.
struct LC5100Vars
{
    float f_TimeMark;
    uint32_t ul_Completed;
    uint32_t ul_Active;
    uint32_t ul_Behaviours;
    uint32_t ul_Tasks;
    uint32_t ul_States;
    uint32_t ul_Started;
    uint32_t o_Receiver1;
    uint32_t o_Receiver2;
    uint32_t o_Receiver3;
    int32_t k_SaveKey;
    uint32_t b_Restore;
    uint32_t pad_48;
    // Thirty words from 52 on take 120 bytes, which is why o_Hero is checked at 172.
    uint32_t o_Spot[30];  ///< `o_Spot1` to `o_Spot30`
    uint32_t o_Hero;
    uint32_t o_Receiver4;
    uint32_t o_Companion;
    uint32_t o_Receiver5;
};
static_assert(offsetof(LC5100Vars, ul_States) == 20);
static_assert(offsetof(LC5100Vars, k_SaveKey) == 40);
static_assert(offsetof(LC5100Vars, b_Restore) == 44);
static_assert(offsetof(LC5100Vars, o_Spot) == 52);
static_assert(offsetof(LC5100Vars, o_Hero) == 172);
static_assert(offsetof(LC5100Vars, o_Companion) == 180);
static_assert(sizeof(LC5100Vars) == 188);
}  // namespace lvl
