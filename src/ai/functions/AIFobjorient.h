#pragma once
// C implementations of the object orientation, rotation and scale functions
// that compiled scripts call. Angles are in radians; the object comes first,
// vectors by pointer, getters write an out vector. Turns about the object's
// own axes keep an attached object's place on its father exactly.

#include "sdk/MATHs/MATHmatrix.h"

struct OBJ_tdst_GameObject;

/// Turns about the own x, y, then z axis by the components (event-pass
/// scaled in place; a zero component is skipped).
void AI_EvalFunc_OBJRotateLocal_C(OBJ_tdst_GameObject* object, MATH_tdst_Vector* angles);
void AI_EvalFunc_OBJRotateX_C(OBJ_tdst_GameObject* object, float angle);
void AI_EvalFunc_OBJRotateY_C(OBJ_tdst_GameObject* object, float angle);
void AI_EvalFunc_OBJRotateLocalZ_C(OBJ_tdst_GameObject* object, float angle);
/// Turns about the x, y, then z axis of the object's space.
void AI_EvalFunc_OBJRotateWorld_C(OBJ_tdst_GameObject* object, MATH_tdst_Vector* angles);
void AI_EvalFunc_OBJRotateWorldX_C(OBJ_tdst_GameObject* object, float angle);
void AI_EvalFunc_OBJRotateWorldY_C(OBJ_tdst_GameObject* object, float angle);
void AI_EvalFunc_OBJRotateZ_C(OBJ_tdst_GameObject* object, float angle);
/// Turns about an axis given in the object's own axes (no event-pass scaling).
void AI_EvalFunc_OBJRotateAxis_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* axis, float angle);
void AI_EvalFunc_OBJSetSight_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* sight);
void AI_EvalFunc_OBJSetSightUp_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* sight, const MATH_tdst_Vector* up);
void AI_EvalFunc_OBJSetUp_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* up);
void AI_EvalFunc_OBJSetUpSight_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* up, const MATH_tdst_Vector* sight);
/// Sight toward the other object, up (0, 0, 1); nothing for a null other.
void AI_EvalFunc_OBJLookAt_C(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* other);
/// Sight vector (bones through their skeleton owner).
void AI_EvalFunc_OBJGetSight_C(OBJ_tdst_GameObject* object, MATH_tdst_Vector* out);
void AI_EvalFunc_OBJGetUp_C(OBJ_tdst_GameObject* object, MATH_tdst_Vector* out);
void AI_EvalFunc_OBJGetSide_C(OBJ_tdst_GameObject* object, MATH_tdst_Vector* out);
/// Sight of the initial matrix; of the global matrix for an object without one.
void AI_EvalFunc_OBJGetInitSight_C(OBJ_tdst_GameObject* object, MATH_tdst_Vector* out);
/// Sets the local matrix of an attached object from the vectors as given
/// (no orthonormalisation); nothing for an object that is not attached.
void AI_EvalFunc_OBJSetLocalMatrix_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* position,
                                     const MATH_tdst_Vector* side, const MATH_tdst_Vector* sight,
                                     const MATH_tdst_Vector* up);
