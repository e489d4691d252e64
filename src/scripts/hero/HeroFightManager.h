#pragma once
// The fight manager's attacker spreading and order building, run on the
// fight manager object for the soldiers.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;
struct AI_tdst_Message;

/// The actor's index (0 or 1) among the manager's two layout targets; -1
/// when it is neither.
int32_t Fight_Manager_fni_GetTargetIndex(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor);
/// Sends the actor message 9345 (value 3 = 6235) with its place and the
/// direction to face.
void Fight_Manager_fnv_SendTwoPositions(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor,
                                        const MATH_tdst_Vector& place, const MATH_tdst_Vector& direction);
/// The attackers on ring 0 of the target's layout within r of c (not the
/// excluded one) are each sent a place on the circle of radius r round c,
/// checked against the navigation grid; nobody is sent without a grid.
void Fight_Manager_fnv_SpreadBunchedAttackers(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* target,
                                              const MATH_tdst_Vector& c, float r, OBJ_tdst_GameObject* excluded);
/// The order message (id 2048) of the kind for the actor at its node; the
/// all-zero message for a refused order.
void Fight_Manager_fnv_MakeOrder(OBJ_tdst_GameObject* manager, AI_tdst_Message* out, OBJ_tdst_GameObject* actor,
                                 OBJ_tdst_GameObject* node, int32_t listKind, int32_t kind, float radius);
