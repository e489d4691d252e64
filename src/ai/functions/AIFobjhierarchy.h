#pragma once
// C implementations of the object hierarchy functions that compiled scripts
// call: fathers, attaching and detaching, and the two-bone chain solve.

#include <cstdint>

struct OBJ_tdst_GameObject;

/// The father of an attached object (identity 0x400000), else null.
OBJ_tdst_GameObject* AI_EvalFunc_OBJGetFatherOrNull_C(OBJ_tdst_GameObject* object);
/// Attaches object to father where it stands; answers the previous father.
/// An object whose father chain reaches a bone joins the current world's
/// table of objects under a bone (once).
OBJ_tdst_GameObject* AI_EvalFunc_OBJAttachToFather_C(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* father);
/// Frees the hierarchy record (nothing without one); the global matrix is
/// not recomputed first.
void AI_EvalFunc_OBJDetachFromFather_C(OBJ_tdst_GameObject* object);
/// Places the chain upper -> middle -> end with the two-bone solver. A
/// length of 0 is read from the object's initial (or global) translation.
void AI_EvalFunc_OBJSolveTwoBones_C(OBJ_tdst_GameObject* end, OBJ_tdst_GameObject* upper, OBJ_tdst_GameObject* middle,
                                    float middleLength, float endLength);
/// Bone n of the animated object joins the group of object group (when
/// that object is in a group; the bone's mode becomes 0), or else leaves its
/// group and drops its look: graphic object, material and value array, and
/// its visual too when the bone has no mode. The skeleton's visible flag is
/// recomputed. Nothing without animation data or without that bone.
void AI_EvalFunc_OBJSetBoneGroup_C(OBJ_tdst_GameObject* animated, int32_t n, OBJ_tdst_GameObject* group);
