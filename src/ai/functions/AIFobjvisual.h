#pragma once
// C implementations of the object functions on what an object shows: its
// visual's draw mask, the graphic object it shares with another object, and
// the material its base data takes from another object's visual.

#include <cstdint>

struct OBJ_tdst_GameObject;

/// Draw mask |= set, then &= ~clear; nothing without a visual.
void AI_EvalFunc_OBJSetVisualFlags_C(OBJ_tdst_GameObject* object, int32_t set, int32_t clear);
/// The object shows the other's graphic object (retained; its own released)
/// and, having none, its material too. A null other releases both. Nothing
/// without a visual, or when the other has no visual.
void AI_EvalFunc_OBJShareVisual_C(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* other);
/// The base data's material slot := the other's visual material (its
/// sub-material index mod count for a multi-material); index -1 empties the
/// slot. Nothing unless the object has base data and the other a visual.
void AI_EvalFunc_OBJSetMaterialFrom_C(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* other, int32_t index);
