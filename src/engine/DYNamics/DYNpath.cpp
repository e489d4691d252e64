/*
 * Keeps a dynamic object on its path: the position is corrected first, according to the
 * constraint's kind, and then the momentum is reduced to its part along st_Axis. The order
 * matters, because the projection uses the axis as it stands after the correction.
 */
#include "engine/DYNamics/DYNpath.h"

#include "sdk/ARRays/ARRmem.h"

#include <cmath>
#include <cstdlib>

#include "base/core/Exception.h"
#include "collision/DYNrigid.h"

namespace
{

constexpr float Cf_SpeedEpsilon = 0.0001f;

// The one allocation site of this module.
void* AllocZero(size_t size)
{
    return ARR_p_AllocZero(size);
}

} // namespace

DYN_tdst_PathConstraint* DYN_CreatePathConstraint()
{
    return static_cast<DYN_tdst_PathConstraint*>(AllocZero(sizeof(DYN_tdst_PathConstraint)));
}

void DYN_FreePathConstraint(DYN_tdst_PathConstraint* path) { ARR_FreeMem(path); }

DYN_tdst_PathConstraint* DYN_InitPathConstraint(DYN_tdst_PathConstraint* path)
{
    path->ul_Kind = DYN_C_ConstraintNone;
    MATH_InitVector(&path->st_Axis, 0.0f, 0.0f, 0.0f);
    return path;
}

void DYN_ApplyPathConstraint(DYN_tdst_Dynamics* dyn, uint32_t)
{
    DYN_tdst_PathConstraint* path = dyn->pst_Constraint;
    if (!path || path->ul_Kind == DYN_C_ConstraintNone) return;
    if (path->ul_Kind == DYN_C_ConstraintSegment)
        DYN_Constraint_FollowSegment(dyn, &path->st_A, &path->st_B);
    else if (path->ul_Kind == DYN_C_ConstraintPath)
        DYN_Constraint_FollowPath(dyn, path, &path->st_B, &path->st_C, path->f_Parameter);

    MATH_tdst_Vector v;
    MATH_ScaleVector(&v, &dyn->st_Momentum, dyn->f_InvMass);
    if (std::fabs(v.x) <= Cf_SpeedEpsilon && std::fabs(v.y) <= Cf_SpeedEpsilon && std::fabs(v.z) <= Cf_SpeedEpsilon)
        return;
    // No usable axis yet (a degenerate path from the start): leave the speed.
    if (MATH_f_SqrNormVector(&path->st_Axis) == 0.0f) return;
    // The projection is exact only for an axis of length 1. With speed (3, 4, 0), axis (1, 0, 0)
    // and inverse mass 0.5, d is 3 and the momentum becomes (6, 0, 0). An inverse mass of 0 gives
    // zero speed and has returned above, before this division.
    float d = MATH_f_DotProduct(&v, &path->st_Axis);
    MATH_ScaleVector(&dyn->st_Momentum, &path->st_Axis, d / dyn->f_InvMass);
}
