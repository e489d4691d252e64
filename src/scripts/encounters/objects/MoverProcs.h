#pragma once
// The object mover (model IO_Mover): activated (110, 2/206 or 2/207), it
// slides or turns up to five target objects over their own durations,
// playing start and end sounds on them and adding navigation-grid values
// under them. A repeatable mover starts again from where its targets
// stopped. Which targets moved, the run count and the end are stored
// through the owner key; the start function puts the finished moves back
// at once after a reload.

struct OBJ_tdst_GameObject;

/// Row 798, slot 0: the activations and the checkpoint store.
int IO_Mover_MessageTrack();
/// Row 799, slot 2: moves the targets until each has arrived.
int IO_Mover_MoveTrack();
/// Row 800.
int IO_Mover_Init();
/// Row 801: restores the state; slot 0 = row 798.
int IO_Mover_Start();
/// Row 802.
int IO_Mover_Save();

void IO_Mover_fnv_SaveState(OBJ_tdst_GameObject* mover);
void IO_Mover_fnv_RestoreState(OBJ_tdst_GameObject* mover);
