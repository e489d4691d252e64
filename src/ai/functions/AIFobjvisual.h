#pragma once
// C implementations of the object functions on what an object shows: its
// visual's draw mask, the graphic object it shares with another object, the
// material its base data takes from another object's visual, and the target
// record its visual (else its animation) aims with.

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
/// The object takes the other's display state: its visual's draw mask and
/// display word (light byte, display flags, render-list layer) and the
/// object's display level. Nothing unless both have a visual.
void AI_EvalFunc_OBJCopyDisplayState_C(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* other);

// Targets. "The record" is the visual's when the object has one, else the
// animation's. A slot the object's data filled stays; scripts fill an empty
// slot or replace one they set.
/// Fills the target slot (record flags |= 0x08 | 0x10). An animated object
/// passes it to the used skeleton members with a visual; nothing when an
/// attached ancestor is animated (the topmost animated object owns it).
void AI_EvalFunc_OBJSetTargetObject_C(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* target);
/// The same for the second slot and flag 0x20; an animation's own second
/// slot is always written.
void AI_EvalFunc_OBJSetSecondTarget_C(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* target);
/// The record's target (null for none or a removed object).
OBJ_tdst_GameObject* AI_EvalFunc_OBJGetTargetObject_C(OBJ_tdst_GameObject* object);
OBJ_tdst_GameObject* AI_EvalFunc_OBJGetSecondTarget_C(OBJ_tdst_GameObject* object);
/// Record flags |= 0x08, &= ~0x40.
void AI_EvalFunc_OBJRefreshTarget_C(OBJ_tdst_GameObject* object);
/// The second vector's three words := value; flags |= 0x08, &= ~0x40.
void AI_EvalFunc_OBJSetTargetValue_C(OBJ_tdst_GameObject* object, int32_t value);
/// Copies the source's vectors and flags 0x01, 0x02, 0x04, 0x08, 0x40 (and
/// marks the record script-set), then climbs both attached father chains
/// while the object's father has a record.
void AI_EvalFunc_OBJCopyTarget_C(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* source);
