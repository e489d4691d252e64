#pragma once
// The split copy (SplitCopy): the body part a struck suspended bird leaves
// behind. Set up by its bird's message, it plays one action at the bird's
// pace, follows the content's stack of time-factor steps, and destroys
// itself 15 s after its action has ended.

#include <cstdint>

struct OBJ_tdst_GameObject;

int SplitCopy_Trk_Empty();     ///< 0x70005da8: empties the slot it runs in
int SplitCopy_Trk_Messages();  ///< 0x3200180b (slot 0)
int SplitCopy_Init();          ///< 0x3200180c
int SplitCopy_Restart();       ///< 0x3200180d
int SplitCopy_Trk_Removal();   ///< 0x32001f83 (slot 2)
int SplitCopy_Trk_Playing();   ///< 0x32001812 (slot 2)

/// The top step ramps the time factor toward its factor over its duration;
/// a step whose duration has passed is removed, leaving its factor.
void SplitCopy_fnv_UpdateTimeFactor(OBJ_tdst_GameObject* copy);
