#pragma once
// Procedures of the level models not built yet that built scripts call
// (recorded stand-ins, see SCRpending.h).

#include <cstdint>

struct OBJ_tdst_GameObject;

/// A lever without target messages moves its puzzle object directly: one
/// step of the target's puzzle for the lever.
void Puzzle_fnv_LeverStep(OBJ_tdst_GameObject* target, OBJ_tdst_GameObject* lever);

/// The yes/no state query of a level controller listening to the
/// interactive-object manager: out = 1 when the listener's model is one of
/// the six controller models and its tested state is set. Models 0x640005ee
/// (Level_Controller_2200), 0x64000818 (Level_Controller_2400), 0x6400076d
/// (Level_Controller_2500) and 0x8a000006 (Level_Controller_3500) answer
/// through their own procedures, unrecorded. The bit test of 0x8a000292
/// reads the listener's word by position (bit 1 of 24); the coded query of
/// 0x640014da (codes 12, 13) answers 0 until its model lands. Any other
/// model answers 0.
void LevelListener_fnb_QueryState(OBJ_tdst_GameObject* listener, int32_t* out);
