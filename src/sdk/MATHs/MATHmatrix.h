#pragma once
// The engine's affine matrix. Row-vector convention: a point p goes to
// p.x I' + p.y J' + p.z K' + T, where I', J', K' are the axes times their scales
// when the scale flag is set; the product "A then B" transforms by A first.
// The type-flags word lets transforms skip the 3x3 work for a plain
// translation and the scale work when there is no scale; operations that do
// not document otherwise leave the flag bits outside 0x3E alone.

#include "sdk/MATHs/MATHvector.h"

#include <emmintrin.h>

struct MATH_tdst_Matrix
{
    MATH_tdst_Vector I;  ///< axis I
    float Sx;            ///< scale of axis I (0 when the scale flag is clear)
    MATH_tdst_Vector J;
    float Sy;
    MATH_tdst_Vector K;
    float Sz;
    MATH_tdst_Vector T;    ///< translation
    float w;               ///< 1.0
    uint32_t lType;        ///< type flags
};
static_assert(sizeof(MATH_tdst_Matrix) == 68, "matrix layout is 68 bytes");

/// Type flags.
constexpr uint32_t MATH_Cul_TypeTranslation = 0x02;  ///< the translation is not null
constexpr uint32_t MATH_Cul_TypeRotation = 0x04;     ///< the 3x3 part is not the identity
constexpr uint32_t MATH_Cul_TypeScale = 0x08;        ///< the scale floats hold a scale
/// Bits that make a matrix more than a plain translation (0x10 and 0x20 are
/// tested here but only set by other modules).
constexpr uint32_t MATH_Cul_TypeNonTranslation = 0x3C;

constexpr float MATH_Cf_ScaleEpsilon = 0.0001f;
constexpr float MATH_Cf_TranslationEpsilon = 1e-9f;

inline bool MATH_b_TestScaleType(const MATH_tdst_Matrix* M) { return (M->lType & MATH_Cul_TypeScale) != 0; }
inline bool MATH_b_TestAnyType(const MATH_tdst_Matrix* M) { return (M->lType & MATH_Cul_TypeNonTranslation) != 0; }

/// v.x I + v.y J + v.z K with the unscaled axes; v is copied when M has no
/// bit of 0x3C.
inline void MATH_RotateVectorNoScale(MATH_tdst_Vector* out, const MATH_tdst_Matrix* M, const MATH_tdst_Vector* v)
{
    if (!MATH_b_TestAnyType(M))
    {
        *out = *v;
        return;
    }
    float x = v->x, y = v->y, z = v->z;
    MATH_InitVector(out, x * M->I.x + y * M->J.x + z * M->K.x, x * M->I.y + y * M->J.y + z * M->K.y,
                    x * M->I.z + y * M->J.z + z * M->K.z);
}

inline void MATH_ApplyRotation(MATH_tdst_Vector* out, const MATH_tdst_Matrix* M, const MATH_tdst_Vector* v)
{
    MATH_RotateVectorNoScale(out, M, v);
}

/// v.x I' + v.y J' + v.z K' (scaled axes when the scale flag is set); v is
/// copied when M has no bit of 0x3C.
inline void MATH_RotateVector(MATH_tdst_Vector* out, const MATH_tdst_Matrix* M, const MATH_tdst_Vector* v)
{
    if (!MATH_b_TestScaleType(M))
    {
        MATH_RotateVectorNoScale(out, M, v);
        return;
    }
    MATH_tdst_Vector s;
    MATH_InitVector(&s, v->x * M->Sx, v->y * M->Sy, v->z * M->Sz);
    MATH_RotateVectorNoScale(out, M, &s);
}

inline void MATH_TransformPoint(MATH_tdst_Vector* out, const MATH_tdst_Matrix* M, const MATH_tdst_Vector* p)
{
    MATH_RotateVector(out, M, p);
    MATH_AddVector(out, out, &M->T);
}

inline void MATH_TransformPointNoScale(MATH_tdst_Vector* out, const MATH_tdst_Matrix* M, const MATH_tdst_Vector* p)
{
    MATH_RotateVectorNoScale(out, M, p);
    MATH_AddVector(out, out, &M->T);
}

// Scale.
void MATH_GetMatrixScale(MATH_tdst_Vector* out, const MATH_tdst_Matrix* M);
/// (1, 1, 1) or null within 0.0001 clears the scale; anything else sets it.
void MATH_SetMatrixScale(MATH_tdst_Matrix* M, const MATH_tdst_Vector* s);
void MATH_SetMatrixUniformScale(MATH_tdst_Matrix* M, float s);
/// Each axis times its scale, scale cleared, w = 1; a plain copy without scale.
void MATH_BakeMatrixScale(MATH_tdst_Matrix* dst, const MATH_tdst_Matrix* M);
float MATH_f_GetMaxScale(const MATH_tdst_Matrix* M);
void MATH_ScaleMatrixAxes(MATH_tdst_Matrix* dst, const MATH_tdst_Matrix* M, const MATH_tdst_Vector* s);
void MATH_Scale3x3(MATH_tdst_Matrix* dst, const MATH_tdst_Matrix* M, float s);
/// Lengths of the three axes (scale floats ignored), rounded to 0.0001.
void MATH_GetAxisLengths(MATH_tdst_Vector* out, const MATH_tdst_Matrix* M);

// Building.
/// Identity 3x3, null translation, w 1, scales 0; flags & ~0x3C (others kept).
void MATH_SetIdentityMatrix(MATH_tdst_Matrix* M);
void MATH_CopyMatrix(MATH_tdst_Matrix* dst, const MATH_tdst_Matrix* M);
void MATH_MakeMatrix(MATH_tdst_Matrix* M, const MATH_tdst_Vector* I, const MATH_tdst_Vector* J,
                     const MATH_tdst_Vector* K, const MATH_tdst_Vector* T, const MATH_tdst_Vector* scale,
                     uint32_t flags);
/// Rotation 3x3 about a world axis; with clear, translation and scale are
/// zeroed and flags 0x02 and 0x08 cleared. Sets 0x04.
void MATH_MakeRotationX(MATH_tdst_Matrix* M, float angle, bool clear);
void MATH_MakeRotationY(MATH_tdst_Matrix* M, float angle, bool clear);
void MATH_MakeRotationZ(MATH_tdst_Matrix* M, float angle, bool clear);
/// q (may be null) receives the rotation's quaternion.
void MATH_MakeRotationAxisAngle(MATH_tdst_Matrix* M, const MATH_tdst_Vector* axis, float angle,
                                MATH_tdst_Quaternion* q, bool clear);
/// The rotation above with T chosen so that point stays fixed; sets 0x02 and 0x04.
void MATH_MakeRotationAroundPoint(MATH_tdst_Matrix* M, const MATH_tdst_Vector* point, const MATH_tdst_Vector* axis,
                                  float angle, MATH_tdst_Quaternion* q, bool clear);

// Turning an existing matrix by an angle; each sets 0x04.
void MATH_RotateMatrixWorldX(MATH_tdst_Matrix* M, float angle);
void MATH_RotateMatrixWorldY(MATH_tdst_Matrix* M, float angle);
void MATH_RotateMatrixZ(MATH_tdst_Matrix* M, float angle);
void MATH_RotateMatrixX(MATH_tdst_Matrix* M, float angle);
void MATH_RotateMatrixY(MATH_tdst_Matrix* M, float angle);
void MATH_RotateMatrixLocalZ(MATH_tdst_Matrix* M, float angle);

// Frames from directions: each normalises the axes and sets 0x04; with clear,
// scale and translation are zeroed (flags 0x02 and 0x08 cleared).
void MATH_MakeFrameFromSight(MATH_tdst_Matrix* M, const MATH_tdst_Vector* sight, const MATH_tdst_Vector* up,
                             bool clear);
void MATH_MakeFrameFromUp(MATH_tdst_Matrix* M, const MATH_tdst_Vector* sight, const MATH_tdst_Vector* up,
                          bool clear);
void MATH_OrthonormalizeKeepI(MATH_tdst_Matrix* M, bool clear);
void MATH_OrthonormalizeKeepJ(MATH_tdst_Matrix* M, bool clear);
void MATH_OrthonormalizeKeepK(MATH_tdst_Matrix* M, bool clear);
/// I normalised; J = K x I; K = I x J (flags untouched).
void MATH_OrthonormalizeMatrix(MATH_tdst_Matrix* M);

// Products and inverses. dst may be an input.
/// The product when A or B has the scale flag, one float at a time: axes
/// times their scales, the unscaled product, axis lengths rounded to 0.0001
/// as the new scale (none when all three are 1 or 0 within 0.0001), axes
/// divided by them. MATH_MulMatrixMatrix gives the same floats four at a
/// time and calls this for lengths it cannot round that way (above 214,748,
/// infinite or not a number).
void MATH_MulMatrixMatrixScaled(MATH_tdst_Matrix* dst, const MATH_tdst_Matrix* A, const MATH_tdst_Matrix* B);

namespace MATH_detail
{
// The product four floats at a time, in the same order of multiplications and
// additions as the scalar formula (no fused operations), so the results are
// the same floats. Rows are read as I, Sx / J, Sy / K, Sz / T, w; the fourth
// lanes are set afterwards.
template <int Lane>
inline __m128 Splat(__m128 v)
{
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(Lane, Lane, Lane, Lane));
}

inline __m128 CombineRow(__m128 v, __m128 bI, __m128 bJ, __m128 bK)
{
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(Splat<0>(v), bI), _mm_mul_ps(Splat<1>(v), bJ)),
                      _mm_mul_ps(Splat<2>(v), bK));
}

// Whole-vector constants, loaded as they are rather than built from a float.
alignas(16) inline constexpr int32_t ci_FirstThreeLanes[4] = {-1, -1, -1, 0};
alignas(16) inline constexpr float cf_FourthLaneOne[4] = {0.0f, 0.0f, 0.0f, 1.0f};

/// All bits set in lanes 0-2, none in lane 3.
inline __m128 FirstThreeLanes()
{
    return _mm_castsi128_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(ci_FirstThreeLanes)));
}
/// (0, 0, 0, 1).
inline __m128 FourthLaneOne() { return _mm_load_ps(cf_FourthLaneOne); }

}  // namespace MATH_detail

/// The product when A or B has the scale flag, four floats at a time (the
/// floats of MATH_MulMatrixMatrixScaled).
void MATH_MulMatrixMatrixScaledFast(MATH_tdst_Matrix* dst, const MATH_tdst_Matrix* A, const MATH_tdst_Matrix* B);

/// dst = A then B; dst may be A or B. Flags recomputed (0x02, 0x04, 0x08 only).
inline void MATH_MulMatrixMatrix(MATH_tdst_Matrix* dst, const MATH_tdst_Matrix* A, const MATH_tdst_Matrix* B)
{
    using namespace MATH_detail;
    if ((A->lType | B->lType) & MATH_Cul_TypeScale)
    {
        MATH_MulMatrixMatrixScaledFast(dst, A, B);
        return;
    }
    uint32_t flags = (A->lType | B->lType) & MATH_Cul_TypeRotation;
    const float* a = &A->I.x;
    const float* b = &B->I.x;
    const __m128 bI = _mm_loadu_ps(b), bJ = _mm_loadu_ps(b + 4), bK = _mm_loadu_ps(b + 8), bT = _mm_loadu_ps(b + 12);
    const __m128 firstThree = FirstThreeLanes();
    // Fourth lanes: scale floats 0, w 1.
    const __m128 rI = _mm_and_ps(CombineRow(_mm_loadu_ps(a), bI, bJ, bK), firstThree);
    const __m128 rJ = _mm_and_ps(CombineRow(_mm_loadu_ps(a + 4), bI, bJ, bK), firstThree);
    const __m128 rK = _mm_and_ps(CombineRow(_mm_loadu_ps(a + 8), bI, bJ, bK), firstThree);
    const __m128 rT =
        _mm_or_ps(_mm_and_ps(_mm_add_ps(CombineRow(_mm_loadu_ps(a + 12), bI, bJ, bK), bT), firstThree), FourthLaneOne());
    // Flag 0x02 when a component of T is not zero (either sign of zero is zero).
    if ((_mm_movemask_ps(_mm_cmpneq_ps(rT, _mm_setzero_ps())) & 7) != 0) flags |= MATH_Cul_TypeTranslation;
    float* d = &dst->I.x;  // A and B are read whole before dst is written
    _mm_storeu_ps(d, rI);
    _mm_storeu_ps(d + 4, rJ);
    _mm_storeu_ps(d + 8, rK);
    _mm_storeu_ps(d + 12, rT);
    dst->lType = flags;
}
void MATH_Mul3x3(MATH_tdst_Matrix* dst, const MATH_tdst_Matrix* A, const MATH_tdst_Matrix* B, bool merge);
/// Copies the 3x3 and sets 0x04 when M has it.
void MATH_CopyRotation(MATH_tdst_Matrix* dst, const MATH_tdst_Matrix* M);
/// The 3x3 alone: scale words and translation cleared, flags 0x08 and 0x02
/// cleared, 0x04 set.
void MATH_CopyRotationOnly(MATH_tdst_Matrix* dst, const MATH_tdst_Matrix* M);
void MATH_TransposeMatrix3x3(MATH_tdst_Matrix* dst, const MATH_tdst_Matrix* M);
void MATH_Transpose3x3InPlace(MATH_tdst_Matrix* M);
/// General inverse of the 3x3 part (a singular matrix gives infinities).
void MATH_Invert3x3(MATH_tdst_Matrix* dst, const MATH_tdst_Matrix* M);
/// Inverse of a rotation with a uniform scale (transpose, reciprocal scales).
void MATH_InvertMatrix(MATH_tdst_Matrix* dst, const MATH_tdst_Matrix* M);
void MATH_InverseTransformVector(MATH_tdst_Vector* out, const MATH_tdst_Matrix* M, const MATH_tdst_Vector* v);
void MATH_InverseTransformPoint(MATH_tdst_Vector* out, const MATH_tdst_Matrix* M, const MATH_tdst_Vector* p);

// Type flags.
/// Snaps a near-identity 3x3 to the identity or orthonormalises it, and
/// returns the flags 0x02 / 0x04 / 0x08 the matrix deserves (not stored).
uint32_t MATH_ComputeMatrixType(MATH_tdst_Matrix* M);
/// Stores the computed flags (other bits cleared); scales zeroed without 0x08.
void MATH_UpdateMatrixType(MATH_tdst_Matrix* M);
bool MATH_b_MatrixTypeIsValid(MATH_tdst_Matrix* M);
