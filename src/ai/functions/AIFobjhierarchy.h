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
