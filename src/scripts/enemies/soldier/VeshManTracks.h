#pragma once
// The soldier's behaviour tracks (slot 3, the body removal in slot 2) and
// what they share inside this folder. A track is a registered function: it
// runs for the current instance and returns 1000 (or a destruction's other
// result, passed on).

#include <cstdint>

#include "scripts/enemies/soldier/VeshManVars.h"

struct OBJ_tdst_GameObject;

// ---------------------------------------------------------------- tracks, by content key
int VeshMan_Trk_Wait();          ///< 0x320007d3: 0, 50
int VeshMan_Trk_Idle();          ///< 0x320007c6: the idles
int VeshMan_Trk_Walk();          ///< 0x320007d2: 3
int VeshMan_Trk_Run();           ///< 0x320007d4: 1, 51
int VeshMan_Trk_Attack();        ///< 0x320007be: the attacks
int VeshMan_Trk_Block();         ///< 0x320007bf: 30, 58-60
int VeshMan_Trk_Strike();        ///< 0x320007c1: 25, 39, 46, 120, 121, 128
int VeshMan_Trk_Strafe();        ///< 0x320007c2: 18-21
int VeshMan_Trk_HitReaction();   ///< 0x320007c3: 23, 24, 27, 28, 122, 126
int VeshMan_Trk_Turn();          ///< 0x320007c4: 34, 35
int VeshMan_Trk_Action41();      ///< 0x32000da7: 41
int VeshMan_Trk_Entry();         ///< 0x320007c8
int VeshMan_Trk_GetUp();         ///< 0x320007c9: 44
int VeshMan_Trk_Fall();          ///< 0x320007d0: 7
int VeshMan_Trk_Thrown();        ///< 0x320007d1: 4
int VeshMan_Trk_Stagger();       ///< 0x320012ae: 89, 124, 125
int VeshMan_Trk_Down();          ///< 0x320012af: 87, 88, 121
int VeshMan_Trk_Reaction84();    ///< 0x320012b3: 84, 96
int VeshMan_Trk_Dying();         ///< 0x320012b5: 42, 43, 90, 91, 97
int VeshMan_Trk_Shatter();       ///< 0x320017f4: 95
int VeshMan_Trk_Slice();         ///< 0x320017f5: 74, 76
int VeshMan_Trk_Teleport();      ///< 0x32001f76: 94
int VeshMan_Trk_Cinematic();     ///< 0x3200319f: 130
int VeshMan_Trk_BodyRemoval();   ///< 0x32001ab9, slot 2

namespace enemy::soldier
{
/// The action player reports the end of the current action.
bool Ended(OBJ_tdst_GameObject* self);
/// The current action is the id (the second set's corrected).
bool IsAction(OBJ_tdst_GameObject* self, int32_t id);
/// The soldier takes its slot at its target when it can reach it.
void SlotMark(OBJ_tdst_GameObject* self, const Vars& v);
/// Frame of animation player 0 over its frame count (0 without frames).
float AnimProgress(OBJ_tdst_GameObject* self);
}  // namespace enemy::soldier
