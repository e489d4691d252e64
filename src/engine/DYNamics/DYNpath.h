#pragma once
// Path constraint of dynamic objects: after each movement step the object is
// put back on a straight segment or on an arc fitted through two points, and
// its speed keeps only the part that runs along the path.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

constexpr uint8_t DYN_Cuc_PathNone = 0;
constexpr uint8_t DYN_Cuc_PathSegment = 1;
constexpr uint8_t DYN_Cuc_PathParabola = 2;

struct DYN_tdst_PathConstraint
{
    MATH_tdst_Vector st_A;       ///< first point of the path
    MATH_tdst_Vector st_B;       ///< second point
    MATH_tdst_Vector st_Origin;  ///< origin of the arc (parabola mode)
    float f_Radius;              ///< radius of the arc (parabola mode)
    MATH_tdst_Vector st_Axis;    ///< unit path direction at the object, set by each application
    uint8_t uc_Mode;             ///< DYN_Cuc_Path*
};

/// The fields of an object's dynamics record that the path constraint reads
/// and writes; the speed is st_SpeedVector x f_SpeedFactor.
struct DYN_tdst_Dynamics
{
    MATH_tdst_Vector* pst_Position;      ///< the object's position (owned by the object)
    MATH_tdst_Vector st_SpeedVector;
    float f_SpeedFactor;
    DYN_tdst_PathConstraint* pst_Path;   ///< null unless the path flag is set
};

/// A zeroed record (axis null, mode 0); free it with DYN_FreePathConstraint.
DYN_tdst_PathConstraint* DYN_CreatePathConstraint();
void DYN_FreePathConstraint(DYN_tdst_PathConstraint* path);
/// Mode 0, axis null. Returns path.
DYN_tdst_PathConstraint* DYN_InitPathConstraint(DYN_tdst_PathConstraint* path);

/// Puts the object back on its path and projects its speed onto the path's
/// axis. A degenerate segment (A equal to B) moves the object to A and keeps
/// the previous axis (the speed is left alone while
/// no axis was ever set). The word is unused.
void DYN_ApplyPathConstraint(DYN_tdst_Dynamics* dyn, uint32_t ignored);
