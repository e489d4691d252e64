#pragma once
// The breakable object (model IO_Breakable): jars, crates and barriers that
// shatter once, when the hero's attack sweeps through them (the registry
// calls IO_Breakable_fnv_Break), on a hurt message of the melee class
// (class 4, sub-type 1: a weapon blow or a box pinching them) or on
// message 110. While intact it is registered with IO_Manager as IO type 10
// and blocks its grid cell (32); after the break its pieces fly for 3 s and
// it is switched off. Its broken state survives saves through its owner key.

#include <cstdint>

struct OBJ_tdst_GameObject;

// ---------------------------------------------------------------- registered functions
/// Row 848, track slot 0: every waiting message.
int IO_Breakable_MessageTrack();
/// Row 849.
int IO_Breakable_Init();
/// Row 850: applies the broken or intact state after a restore.
int IO_Breakable_ApplyState();
/// Row 851, track slot 2: switches the object off 3 s after the break.
int IO_Breakable_PiecesTrack();
/// Row 852 (removal) and row 853 (save).
int IO_Breakable_OnRemove();
int IO_Breakable_Save();

// ---------------------------------------------------------------- procedures
void IO_Breakable_fnv_SetBroken(OBJ_tdst_GameObject* object);
void IO_Breakable_fnv_IsBroken(OBJ_tdst_GameObject* object, int32_t* out);
void IO_Breakable_fnv_RestoreState(OBJ_tdst_GameObject* object);
void IO_Breakable_fnv_SaveState(OBJ_tdst_GameObject* object);
void IO_Breakable_fnv_UnmarkGrid(OBJ_tdst_GameObject* object);
void IO_Breakable_fnv_MarkGrid(OBJ_tdst_GameObject* object);
/// The registry's attack sweep: breaks an intact object (a smaller shake
/// pulse than a blow's).
void IO_Breakable_fnv_Break(OBJ_tdst_GameObject* object);
