#pragma once
// Path constraint of dynamic objects: after each movement step the object is
// put back on a straight segment or on an arc fitted through two points, and
// its speed keeps only the part that runs along the path.

#include <cstdint>

#include "collision/DYNdynamics.h"

/// The constraint record serves the path: kind 1 (DYN_C_ConstraintSegment)
/// runs from st_A to st_B, kind 2 (DYN_C_ConstraintPath) is the arc fitted
/// through st_A and st_B around the origin st_C with radius f_Parameter.
using DYN_tdst_PathConstraint = DYN_tdst_Constraint;

/// A zeroed record (axis null, kind 0); free it with DYN_FreePathConstraint.
DYN_tdst_PathConstraint* DYN_CreatePathConstraint();
void DYN_FreePathConstraint(DYN_tdst_PathConstraint* path);
/// Kind 0, axis null. Returns path.
DYN_tdst_PathConstraint* DYN_InitPathConstraint(DYN_tdst_PathConstraint* path);

/// Puts the object back on its path and projects its speed onto the path's
/// axis. A degenerate segment (A equal to B) moves the object to A and keeps
/// the previous axis (the speed is left alone while
/// no axis was ever set). The word is unused.
void DYN_ApplyPathConstraint(DYN_tdst_Dynamics* dyn, uint32_t ignored);
