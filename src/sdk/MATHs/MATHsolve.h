#pragma once
// Geometric solvers: a third-degree equation, the nearest point on a
// parabola, on an arc fitted through two points, and on a segment.

#include "sdk/MATHs/MATHmatrix.h"

/// Real roots of x^3 + a x^2 + b x + c = 0 in roots->x, y, z. Returns 1 (one
/// real root, repeated in all three), 2 (a simple root first, then a double
/// root) or 3 (three distinct roots).
int MATH_SolveThirdDegree(float a, float b, float c, MATH_tdst_Vector* roots);

/// The point of y = k x^2 + c (in the x, y plane, z = 0) nearest to point.
void MATH_ClosestPointOnParabola(MATH_tdst_Vector* out, const MATH_tdst_Vector* point, float k, float c);

/// Fits an arc of radius r around O through the directions of A and B, and
/// gives the point of it nearest to P and the (unnormalised) tangent there.
void MATH_FitParabolaFrame(MATH_tdst_Vector* outPoint, MATH_tdst_Vector* outTangent, const MATH_tdst_Vector* P,
                           const MATH_tdst_Vector* A, const MATH_tdst_Vector* B, const MATH_tdst_Vector* O, float r);

/// The projection of P on the line AB, clamped to the segment's nearer end.
/// A degenerate segment (A equal to B) gives A.
void MATH_ClosestPointOnSegment(MATH_tdst_Vector* out, const MATH_tdst_Vector* P, const MATH_tdst_Vector* A,
                                const MATH_tdst_Vector* B);

/// As above but kept at distance r from both ends (the midpoint when 2r
/// exceeds half the segment's length).
void MATH_ClosestPointOnSegmentInset(MATH_tdst_Vector* out, const MATH_tdst_Vector* P, const MATH_tdst_Vector* A,
                                     const MATH_tdst_Vector* B, float r);
