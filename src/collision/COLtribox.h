#pragma once
// The exact triangle-box test the octree sorts triangles with, and the
// point-in-triangle test it ends with.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

/// Exact test of the triangle a, b, c against the box [min, max]; a triangle
/// touching the box counts as intersecting.
bool COL_TriangleBoxIntersect(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b, const MATH_tdst_Vector* c,
                              const MATH_tdst_Vector* min, const MATH_tdst_Vector* max);
/// True when point p of the triangle's plane lies inside triangle v0, v1, v2
/// with unit normal n; else false with the first failing edge (0: v0-v1,
/// 1: v1-v2, 2: v2-v0) in *edge (may be null).
bool COL_PointInTriangle(const MATH_tdst_Vector* p, const MATH_tdst_Vector* v0, const MATH_tdst_Vector* v1,
                         const MATH_tdst_Vector* v2, const MATH_tdst_Vector* n, int32_t* edge);
