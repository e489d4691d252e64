#pragma once
// Companion procedures and tracks that later work builds (ladders and object
// use, the combat, transition, lever, push-block, airborne, ledge, ladder,
// look and death tracks), and the idle reactions the enemy scripts own:
// recorded stand-ins (scr::pending), so that the companion's callers run.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

/// The registered tracks of rows 690, 692, 693, 695 to 701 and 703 to 707:
/// records "Talwe_trk_Pending" and the function's key, ends the frame.
int Talwe_trk_Pending();

void Talwe_fnb_TryUseLadder(OBJ_tdst_GameObject* companion, int32_t* out);
void Talwe_fnb_TryInteract(OBJ_tdst_GameObject* companion, int32_t* out);
void Talwe_fnv_FindGripPoint(OBJ_tdst_GameObject* companion, MATH_tdst_Vector* out, float minDistance,
                             float maxDistance, float minHeight, float maxHeight, int32_t ownObject);
/// Back to the main track with the action.
void Talwe_fnv_ResumeMainTrack(OBJ_tdst_GameObject* companion, int32_t action);
/// Her reactions while she stands with stand action 1.
void Talwe_fnv_IdleReactions(OBJ_tdst_GameObject* companion);
