#pragma once
// The soldier's procedures that later work builds: each records its call
// through the scripts' bridge (scripts/pending/SCRpending.h: logged once,
// recorded with its arguments, objects as their references) and answers
// what a test scripted for its name (0 without one). Each later issue moves
// its procedures out of this file.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct AI_tdst_Message;
struct OBJ_tdst_GameObject;


// ---------------------------------------------------------------- best-action selection and next action
// ---------------------------------------------------------------- death effect
// ---------------------------------------------------------------- weapon hits
// ---------------------------------------------------------------- navigation
/// The navigation's part of the return to the active state.
void VeshMan_fnv_ResetNavigation(OBJ_tdst_GameObject* soldier);
