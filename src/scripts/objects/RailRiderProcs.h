#pragma once
// The rail rider (model IO_RailRider): while its moving word is set it rides
// a path of linked nodes at one unit a second, three nodes A, B, C making a
// quadratic curve from A to C with B as control point, facing along the
// curve; at the end of the path it notifies two objects and stops for good.
// It registers with the interactive-object registry as type 14.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

/// Row 904: messages on, not done, start again from the root.
int IO_RailRider_Reset();
/// Row 905.
int IO_RailRider_Init();
/// Row 906, slot 0: the ride and the messages.
int IO_RailRider_Update();
/// Row 907: computes nothing it keeps.
int IO_RailRider_Remainder();

/// The owner-key check; out is always 0.
void IO_RailRider_fnb_RestoreState(OBJ_tdst_GameObject* rider, int32_t* out);
void IO_RailRider_fnv_SaveState(OBJ_tdst_GameObject* rider);
void IO_RailRider_fnv_FindBones(OBJ_tdst_GameObject* rider);
/// out = P0 + 2t (P1 - P0) + t^2 (P0 - 2 P1 + P2).
void IO_RailRider_fnv_BezierPoint(OBJ_tdst_GameObject* rider, MATH_tdst_Vector* out, float t,
                                  const MATH_tdst_Vector& p0, const MATH_tdst_Vector& p1,
                                  const MATH_tdst_Vector& p2);
void IO_RailRider_fnv_NotifyLinks(OBJ_tdst_GameObject* rider);
/// One ride step along the movement; out 1 moved or nothing to do, 0
/// refused or ended.
void IO_RailRider_fnv_Ride(OBJ_tdst_GameObject* rider, int32_t* out, const MATH_tdst_Vector& movement);
