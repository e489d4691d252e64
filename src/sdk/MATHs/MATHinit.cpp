// The math library: 3-float vectors, 4-float quaternions and a 68-byte affine
// matrix that carries type flags (translation, rotation, scale) so that
// transforms skip the work a plain translation or identity rotation does not
// need, with the per-axis scale kept apart from the rotation. Beside them
// stand table-driven fast functions, gradient-noise tables and a few
// geometric solvers. Everything is plain functions on plain records, with no
// allocation; MATH_Init builds the tables once at engine pre-initialisation,
// after which everything but the rotation-interpolation cache is read-only.

#include "sdk/MATHs/MATHinit.h"

#include "platform/crt/CRTrand.h"
#include "sdk/MATHs/MATHfast.h"
#include "sdk/MATHs/MATHnoise.h"

MATH_tdst_Matrix MATH_gst_IdentityMatrix;
MATH_tdst_Matrix MATH_gst_IdentityMatrix2;
MATH_tdst_Vector MATH_gst_BaseVectorI;
MATH_tdst_Vector MATH_gst_BaseVectorJ;
MATH_tdst_Vector MATH_gst_BaseVectorK;
MATH_tdst_Vector MATH_gst_IdentityVector;
MATH_tdst_Vector MATH_gst_NulVector;

namespace
{

void InitConstants()
{
    MATH_SetIdentityMatrix(&MATH_gst_IdentityMatrix);
    MATH_SetIdentityMatrix(&MATH_gst_IdentityMatrix2);
    MATH_InitVector(&MATH_gst_BaseVectorI, 1.0f, 0.0f, 0.0f);
    MATH_InitVector(&MATH_gst_BaseVectorJ, 0.0f, 1.0f, 0.0f);
    MATH_InitVector(&MATH_gst_BaseVectorK, 0.0f, 0.0f, 1.0f);
    MATH_InitVector(&MATH_gst_IdentityVector, 1.0f, 1.0f, 1.0f);
    MATH_InitVector(&MATH_gst_NulVector, 0.0f, 0.0f, 0.0f);
}

} // namespace

void MATH_Init()
{
    CRT_srand(1);
    MATH_InitFastTables();
    InitConstants();
    MATH_InitNoiseTables();
}
