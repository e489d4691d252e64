#pragma once
// The shared flag procedures: one set-or-clear and one test per byte
// position W of a flag word in the target's AI variables (bit n stands for
// bit n mod 32), and the two start bodies many content keys share. A target
// without an instance or whose variables end before W + 4 is left alone and
// tests 0.

#include <cstdint>

struct OBJ_tdst_GameObject;

// The word positions of the family (there is none at 40).
#define LVL_FLAG_WORDS(X) X(0) X(4) X(8) X(12) X(16) X(20) X(24) X(28) X(32) X(36) X(44) X(48) X(52)

#define LVL_DECLARE_FLAG_PROCS(W)                                                       \
    void Flag_fnv_SetBit_W##W(OBJ_tdst_GameObject* target, uint32_t n, uint32_t set); \
    void Flag_fnb_TestBit_W##W(OBJ_tdst_GameObject* target, uint32_t* out, uint32_t n);
LVL_FLAG_WORDS(LVL_DECLARE_FLAG_PROCS)
#undef LVL_DECLARE_FLAG_PROCS

namespace lvl
{
/// Set (set not 0) or clear bit n mod 32 of the word at byte pos.
void SetFlagBit(OBJ_tdst_GameObject* target, uint32_t pos, uint32_t n, uint32_t set);
/// The word at byte pos AND (1 shl (n mod 32)).
uint32_t TestFlagBit(OBJ_tdst_GameObject* target, uint32_t pos, uint32_t n);
}  // namespace lvl

/// Enables the current object's messages and gives it AI order 100, so the
/// controllers run before ordinary objects; the start of every controller.
int Level_Controller_Start();
/// Enables the current object's messages.
int Common_EnableMessages();
