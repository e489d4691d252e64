#pragma once
// The other names under which scripts call the hero's procedures and
// functions: one body, several names. Keys bind functions; these names are
// for the code that calls them.

#include "scripts/hero/HeroProcs.h"

inline constexpr auto& Kaelor_Trk_EndOfFrame = Kaelor_PreFrame;
inline constexpr auto& Kaelor_fn_SetCameraFocusPoint = Kaelor_fnv_SetFocusPoint;

// Registered function keys under their names.
inline constexpr uint32_t Kaelor_Bhv_Air = 0xbb000016u;
inline constexpr uint32_t Kaelor_Bhv_Fall = Kaelor_Bhv_Air;
inline constexpr uint32_t Kaelor_Bhv_GroundMovement = 0xbb000013u;
inline constexpr uint32_t Kaelor_Bhv_WallRun = 0xbb00001cu;
