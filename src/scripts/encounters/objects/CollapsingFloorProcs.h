#pragma once
// The collapsing floor (model IO_CollapsingFloor): up to 25 groups of up
// to 10 slabs (objects of their own). A group the hero (and, when enabled,
// the companion) steps on shakes, then falls when the actor steps off or
// its shaking time runs out: its slabs drop onto the ground found under
// each at set-up (128 below it when there is none), never rising. Message
// 110 drops every armed group at once. Which groups fell survives
// checkpoints through the owner key: one bit per group in use, group 0 the
// highest.

#include <cstdint>

struct OBJ_tdst_GameObject;

int IO_CollapsingFloor_Setup();         ///< row 871
int IO_CollapsingFloor_MessageTrack();  ///< row 872, slot 0
int IO_CollapsingFloor_MainTrack();     ///< row 873, slot 2
int IO_CollapsingFloor_Save();          ///< rows 874 and 876
int IO_CollapsingFloor_Resync();        ///< row 875

/// The saved integer of the floor's groups (bit n - 1 - i for group i).
int32_t IO_CollapsingFloor_fni_SavedBits(OBJ_tdst_GameObject* floor);
