#pragma once
// Companion procedures and tracks that later work builds (the combat,
// look and death tracks), and the idle reactions the enemy scripts own:
// recorded stand-ins (scr::pending), so that the companion's callers run.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

/// The registered tracks of rows 700, 701, 705 and 706:
/// records "Talwe_trk_Pending" and the function's key, ends the frame.
int Talwe_trk_Pending();

/// Her reactions while she stands with stand action 1.
void Talwe_fnv_IdleReactions(OBJ_tdst_GameObject* companion);
