#pragma once
// Quaternion <-> matrix conversion and spherical interpolation.

#include "sdk/MATHs/MATHmatrix.h"

/// M's 3x3 from the unit quaternion q; scale cleared, flag 0x04 set.
void MATH_QuaternionToMatrix(MATH_tdst_Matrix* M, const MATH_tdst_Quaternion* q);
/// The normalised quaternion of M's 3x3.
void MATH_MatrixToQuaternion(MATH_tdst_Quaternion* out, const MATH_tdst_Matrix* M);

void MATH_NormalizeQuaternion(MATH_tdst_Quaternion* out, const MATH_tdst_Quaternion* q);

/// With shortest set, q1 is negated in place when q0 . q1 < 0. Without it the
/// interpolation uses a fixed angle of 1.57 and factor 1.
void MATH_SlerpQuaternion(MATH_tdst_Quaternion* out, const MATH_tdst_Quaternion* q0, MATH_tdst_Quaternion* q1, float t,
                          bool shortest);
/// out = (sin((1 - t) angle) q0 + sin(t angle) q1) factor, normalised; q0 when angle is 0.
void MATH_SlerpCore(MATH_tdst_Quaternion* out, float t, const MATH_tdst_Quaternion* q0, const MATH_tdst_Quaternion* q1,
                    float angle, float factor);

/// Writes the rotation between A's and B's at t into M's 3x3 (flag 0x04 set).
/// With recompute set the quaternions and the angle are computed into a cache
/// shared by every caller; without it the cached ones are reused. Main thread only.
void MATH_InterpolateMatrixRotation(MATH_tdst_Matrix* M, const MATH_tdst_Matrix* A, const MATH_tdst_Matrix* B, float t,
                                    bool recompute);
