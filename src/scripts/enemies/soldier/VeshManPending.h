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
void VeshMan_fnv_StopBeamFlash(OBJ_tdst_GameObject* soldier);
// ---------------------------------------------------------------- weapon hits
// ---------------------------------------------------------------- navigation
/// The navigation's part of the return to the active state.
void VeshMan_fnv_ResetNavigation(OBJ_tdst_GameObject* soldier);
// ---------------------------------------------------------------- death effect
void VeshMan_fnv_UpdateProximityTimer(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_UpdateDeathEffect(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_StopDeathEffect(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_KillNow(OBJ_tdst_GameObject* soldier);

// ---------------------------------------------------------------- called by the behaviours, the hurt and the death
// weapon hits
// best action
// visual effects, death effect and glow slots
void VeshMan_fnv_PlayHitEffect(OBJ_tdst_GameObject* soldier, int32_t value);
void VeshMan_fnv_AddGlowSlot(OBJ_tdst_GameObject* soldier, int32_t slot);
void VeshMan_fnv_StartDeathReaction(OBJ_tdst_GameObject* soldier, int32_t skipGlow);
void VeshMan_fnv_EndDeathEffect(OBJ_tdst_GameObject* soldier);
void VeshMan_fnv_PushShortPulse(OBJ_tdst_GameObject* soldier);
