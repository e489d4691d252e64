#pragma once
// What a pooled creature (an actor a launcher throws into play and takes
// back) answers its launcher: whether it is still in play (its word 48 is
// 0 while it is), and its recall out of play.

#include <cstdint>

struct OBJ_tdst_GameObject;

/// out = 1 while the actor's word 48 is 0, else 0.
void PoolCreature_fnb_IsInPlay(OBJ_tdst_GameObject* actor, int32_t* out);
/// Words 48 and 28 := 0; the actor is detached from its father, its trails
/// (modifiers of type 9) and detection zones are switched off and its slot
/// 2 is emptied.
void PoolCreature_fnv_Recall(OBJ_tdst_GameObject* actor);
