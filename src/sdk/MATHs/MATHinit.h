#pragma once
// Start-up of the math library and its constant matrices and vectors.

#include "sdk/MATHs/MATHmatrix.h"

/// Two identity matrices (flags without 0x3C).
extern MATH_tdst_Matrix MATH_gst_IdentityMatrix;
extern MATH_tdst_Matrix MATH_gst_IdentityMatrix2;
extern MATH_tdst_Vector MATH_gst_BaseVectorI;  ///< (1, 0, 0)
extern MATH_tdst_Vector MATH_gst_BaseVectorJ;  ///< (0, 1, 0)
extern MATH_tdst_Vector MATH_gst_BaseVectorK;  ///< (0, 0, 1)
extern MATH_tdst_Vector MATH_gst_IdentityVector;  ///< (1, 1, 1)
extern MATH_tdst_Vector MATH_gst_NulVector;       ///< (0, 0, 0)

/// Run once by the engine pre-initialisation, before any module uses the
/// tables: seeds the engine's random generator with 1, then builds the fast
/// tables, the constants and the noise tables, in that order (the noise
/// tables draw from the generator, so this order fixes them).
void MATH_Init();
