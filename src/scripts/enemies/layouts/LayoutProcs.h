#pragma once
// The attack layouts the fight manager keeps around its two layout targets
// (the hero and the companion): a ring of at most five slots around each,
// turning slowly, each slot empty, reserved by one attacker or blocked (the
// manager's own object marks it). Attackers reserve the free slot nearest
// their bearing from the target (MatrixLayout) and walk to its marker.
//
// Every procedure runs on the fight manager object given first (its
// registers for the run) and reads its layout variables
// (scripts/encounters/managers/FightManagerVars.h). Without the manager, or
// on a manager whose variables are not the layout's, a procedure reports it
// once per load generation and answers its neutral value (-1, 0, false).
// References 1 and 2 stand for the main actors; occupants and targets are
// compared as the objects they name.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

/// Gives the actor a layout (its own index when it has one, without turning
/// or rebuilding it; else the first free entry, whose ring turns one frame
/// and is built); -1 for a null actor or when both entries are taken.
void Fight_Manager_fni_LayoutAddTarget(OBJ_tdst_GameObject* manager, int32_t* out, OBJ_tdst_GameObject* actor);
/// (Re)builds ring r of layout k: slot count n (1 to 5; others are refused
/// as bad content), radius, depth, start angle. Wall and ground probes are
/// cast only on the frame the ray cursor names them.
void Fight_Manager_fnv_LayoutBuildRing(OBJ_tdst_GameObject* manager, int32_t k, int32_t r, int32_t n, float radius,
                                       float length, float angle);
/// Chooses and reserves a slot of the target's ring for the attacker; the
/// flag word selects the result fields written (1/2 positions, 4 indices, 8
/// ratio and radial, 16 ring, 32 offset).
void MatrixLayout(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* target, OBJ_tdst_GameObject* attacker,
                  int32_t flags);
/// Frees every ring-0 slot of the target's layout the attacker holds.
void Fight_Manager_fnv_LayoutRelease(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* target,
                                     OBJ_tdst_GameObject* attacker);
/// Tells the occupants (message 2, value 3 557) and frees the target's
/// layout entry; a null target notifies nobody.
void Fight_Manager_fnv_LayoutRemoveTarget(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* target);
/// Attackers holding ring-0 slots of the target's layout, the one given
/// left out (0 without layout).
void Fight_Manager_fni_LayoutCountOthers(OBJ_tdst_GameObject* manager, int32_t* out, OBJ_tdst_GameObject* target,
                                         OBJ_tdst_GameObject* attacker);
/// A target of priority above 127 with an attacker within 4 m, or whose
/// layout started less than 25 s ago.
void MatrixLayout_fnb_IsPriorityTarget(OBJ_tdst_GameObject* manager, int32_t* out, OBJ_tdst_GameObject* target);
/// The grid cell value kept under the target's layout (0 without layout).
void Fight_Manager_fni_LayoutGetCell(OBJ_tdst_GameObject* manager, int32_t* out, OBJ_tdst_GameObject* target);
/// Always false (the layout never holds a position).
void Fight_Manager_fnb_LayoutHoldsPosition(OBJ_tdst_GameObject* manager, int32_t* out, OBJ_tdst_GameObject* target);
/// The target's layout cell makes it unsurroundable (both bits 0x18, or 16).
void Fight_Manager_fnb_IsTargetCellBlocked(OBJ_tdst_GameObject* manager, int32_t* out, OBJ_tdst_GameObject* target);

// ---------------------------------------------------------------- results of the last MatrixLayout
void Fight_Manager_fni_GetSlotRing(OBJ_tdst_GameObject* manager, int32_t* out);
void Fight_Manager_fnf_GetSlotOffset(OBJ_tdst_GameObject* manager, float* out);
void Fight_Manager_fnf_GetSlotAngleRatio(OBJ_tdst_GameObject* manager, float* out);
void Fight_Manager_fnf_GetSlotRadial(OBJ_tdst_GameObject* manager, float* out);
void Fight_Manager_fnv_GetSlotDest(OBJ_tdst_GameObject* manager, MATH_tdst_Vector* out);
void Fight_Manager_fnv_GetSlotPos(OBJ_tdst_GameObject* manager, MATH_tdst_Vector* out);

// ---------------------------------------------------------------- the encounters' names of the same procedures
void MatrixLayout_fni_AttachTarget(OBJ_tdst_GameObject* manager, int32_t* out, OBJ_tdst_GameObject* target);
void MatrixLayout_fnv_DetachTarget(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* target);
/// LayoutBuildRing with the encounters' argument order (target index,
/// layout, capacity, radius, depth, angle).
void MatrixLayout_fnv_PlaceSlots(OBJ_tdst_GameObject* manager, int32_t k, int32_t r, int32_t n, float radius,
                                 float length, float angle);
