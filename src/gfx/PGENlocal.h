#pragma once
// Shared internals of the particle modules: the shape object's geometry and
// placement, and the world position of an attached particle.

#include "gfx/PGENgenerator.h"

struct GEO_tdst_Geometry;

struct PGEN_tdst_Shape
{
    GEO_tdst_Geometry* pst_Geometry;  ///< or null
    const MATH_tdst_Vector* pst_Points;  ///< the geometry's points, or the display's current ones
    MATH_tdst_Matrix st_Matrix;  ///< the shape object's matrix (identity for a graphic object)
};

PGEN_tdst_Shape PGEN_GetShape(const PGEN_tdst_Generator* generator, bool displayVertices);
/// World position of a bone- or triangle-attached particle (out unchanged
/// when the attachment no longer exists).
void PGEN_AttachedPosition(const PGEN_tdst_Generator* generator, const PGEN_tdst_Shape& shape,
                           const PGEN_tdst_Particle* particle, MATH_tdst_Vector* out);
