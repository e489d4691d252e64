#pragma once
// The other names under which scripts call the Global's procedures: one
// body, several names.

#include "scripts/flow/FLWprocs.h"

inline constexpr auto& Global_fnv_RaiseCinematicCount = Global_fnv_CinematicBegin;
inline constexpr auto& Global_fnv_LowerCinematicCount = Global_fnv_CinematicEnd;
/// A request code posted for the Global (3: a checkpoint save) is the
/// backup countdown in frames; no request waits once the backup ran.
inline constexpr auto& Global_fnv_PostRequest = Global_fnv_SetBackupCountdown;
inline constexpr auto& Global_fnb_NoRequestPending = Global_fnb_IsBackupDone;
inline constexpr auto& Global_fnv_RaiseControlLock = Global_fnv_LockControls;
