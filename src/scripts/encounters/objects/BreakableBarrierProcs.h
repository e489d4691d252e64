#pragma once
// The breakable barrier (model IO_BreakableBarrier): a barrier that
// collapses once when triggered (110 or 2/206). While intact it blocks
// with the collision objects of its holder and may raise the grid cells
// under its box; triggered, it plays action 1 and then action 2, at whose
// start the holder's collisions go off and it is broken for good. Broken
// is stored through the owner key and restored in the end pose.

struct OBJ_tdst_GameObject;

/// Row 914, slot 0.
int IO_BreakableBarrier_MessageTrack();
/// Row 915.
int IO_BreakableBarrier_Setup();
/// Row 916: grid marking; slot 0 = row 914.
int IO_BreakableBarrier_Init();
/// Row 917, slot 2 while breaking.
int IO_BreakableBarrier_Break();
/// Row 918.
int IO_BreakableBarrier_SaveTrack();

void IO_BreakableBarrier_fnv_SaveState(OBJ_tdst_GameObject* object);
void IO_BreakableBarrier_fnv_RestoreState(OBJ_tdst_GameObject* object);
