// Matrix scale, construction, turning, frames, products, inverses and type
// flags. Products and inverses build their result in a local matrix first so
// that the destination may be one of the inputs.

#include "sdk/MATHs/MATHmatrix.h"

#include <initializer_list>

#include "sdk/MATHs/MATHquaternion.h"

namespace
{

const MATH_tdst_Vector st_One = {1.0f, 1.0f, 1.0f};
const MATH_tdst_Vector st_Null = {0.0f, 0.0f, 0.0f};

void SetScaleFloats(MATH_tdst_Matrix* M, float x, float y, float z)
{
    M->Sx = x;
    M->Sy = y;
    M->Sz = z;
}

void ClearTranslationAndScale(MATH_tdst_Matrix* M)
{
    MATH_InitVector(&M->T, 0.0f, 0.0f, 0.0f);
    SetScaleFloats(M, 0.0f, 0.0f, 0.0f);
    M->lType &= ~(MATH_Cul_TypeTranslation | MATH_Cul_TypeScale);
}

void Set3x3(MATH_tdst_Matrix* M, const MATH_tdst_Vector& I, const MATH_tdst_Vector& J, const MATH_tdst_Vector& K)
{
    M->I = I;
    M->J = J;
    M->K = K;
}

void NormalizeAxes(MATH_tdst_Matrix* M)
{
    MATH_NormalizeVector(&M->I, &M->I);
    MATH_NormalizeVector(&M->J, &M->J);
    MATH_NormalizeVector(&M->K, &M->K);
}

void FinishFrame(MATH_tdst_Matrix* M, bool clear)
{
    NormalizeAxes(M);
    M->lType |= MATH_Cul_TypeRotation;
    if (clear) ClearTranslationAndScale(M);
}

// out = v.x I + v.y J + v.z K over three raw axes.
MATH_tdst_Vector Combine(const MATH_tdst_Vector& v, const MATH_tdst_Vector& I, const MATH_tdst_Vector& J,
                         const MATH_tdst_Vector& K)
{
    return {v.x * I.x + v.y * J.x + v.z * K.x, v.x * I.y + v.y * J.y + v.z * K.y, v.x * I.z + v.y * J.z + v.z * K.z};
}

// The unscaled product of step "A then B" into dst (flags untouched).
void MulUnscaled(MATH_tdst_Matrix* dst, const MATH_tdst_Matrix& A, const MATH_tdst_Matrix& B)
{
    dst->I = Combine(A.I, B.I, B.J, B.K);
    dst->J = Combine(A.J, B.I, B.J, B.K);
    dst->K = Combine(A.K, B.I, B.J, B.K);
    MATH_tdst_Vector t = Combine(A.T, B.I, B.J, B.K);
    MATH_AddVector(&dst->T, &t, &B.T);
    SetScaleFloats(dst, 0.0f, 0.0f, 0.0f);
    dst->w = 1.0f;
}

bool IsNullTranslation(const MATH_tdst_Vector& T)
{
    return std::fabs(T.x) < MATH_Cf_TranslationEpsilon && std::fabs(T.y) < MATH_Cf_TranslationEpsilon &&
           std::fabs(T.z) < MATH_Cf_TranslationEpsilon;
}

void TurnPair(MATH_tdst_Vector* a, MATH_tdst_Vector* b, float c, float s)
{
    // a -> a c + b s, b -> b c - a s
    MATH_tdst_Vector na, nb;
    MATH_ScaleVector(&na, a, c);
    MATH_AddScaleVector(&na, &na, b, s);
    MATH_ScaleVector(&nb, b, c);
    MATH_AddScaleVector(&nb, &nb, a, -s);
    *a = na;
    *b = nb;
}

} // namespace

// ---------------------------------------------------------------- scale

void MATH_GetMatrixScale(MATH_tdst_Vector* out, const MATH_tdst_Matrix* M)
{
    if (MATH_b_TestScaleType(M))
        MATH_InitVector(out, M->Sx, M->Sy, M->Sz);
    else
        *out = st_One;
}

void MATH_SetMatrixScale(MATH_tdst_Matrix* M, const MATH_tdst_Vector* s)
{
    if (MATH_b_EqVectorWithEpsilon(s, &st_One, MATH_Cf_ScaleEpsilon) ||
        MATH_b_EqVectorWithEpsilon(s, &st_Null, MATH_Cf_ScaleEpsilon))
    {
        SetScaleFloats(M, 0.0f, 0.0f, 0.0f);
        M->lType &= ~MATH_Cul_TypeScale;
        return;
    }
    SetScaleFloats(M, s->x, s->y, s->z);
    M->lType |= MATH_Cul_TypeScale;
}

void MATH_SetMatrixUniformScale(MATH_tdst_Matrix* M, float s)
{
    if (std::fabs(1.0f - s) < MATH_Cf_ScaleEpsilon)
    {
        SetScaleFloats(M, 0.0f, 0.0f, 0.0f);
        M->lType &= ~MATH_Cul_TypeScale;
        return;
    }
    SetScaleFloats(M, s, s, s);
    M->lType |= MATH_Cul_TypeScale;
}

void MATH_BakeMatrixScale(MATH_tdst_Matrix* dst, const MATH_tdst_Matrix* M)
{
    MATH_tdst_Matrix r = *M;
    if (MATH_b_TestScaleType(M))
    {
        MATH_ScaleEqualVector(&r.I, M->Sx);
        MATH_ScaleEqualVector(&r.J, M->Sy);
        MATH_ScaleEqualVector(&r.K, M->Sz);
        SetScaleFloats(&r, 0.0f, 0.0f, 0.0f);
        r.lType &= ~MATH_Cul_TypeScale;
    }
    r.w = 1.0f;
    *dst = r;
}

float MATH_f_GetMaxScale(const MATH_tdst_Matrix* M)
{
    if (!MATH_b_TestScaleType(M)) return 1.0f;
    return MATH_f_Max3(M->Sx, M->Sy, M->Sz);
}

void MATH_ScaleMatrixAxes(MATH_tdst_Matrix* dst, const MATH_tdst_Matrix* M, const MATH_tdst_Vector* s)
{
    MATH_tdst_Vector sc = *s;
    if (dst != M) *dst = *M;
    MATH_ScaleEqualVector(&dst->I, sc.x);
    MATH_ScaleEqualVector(&dst->J, sc.y);
    MATH_ScaleEqualVector(&dst->K, sc.z);
}

void MATH_Scale3x3(MATH_tdst_Matrix* dst, const MATH_tdst_Matrix* M, float s)
{
    MATH_ScaleVector(&dst->I, &M->I, s);
    MATH_ScaleVector(&dst->J, &M->J, s);
    MATH_ScaleVector(&dst->K, &M->K, s);
}

void MATH_GetAxisLengths(MATH_tdst_Vector* out, const MATH_tdst_Matrix* M)
{
    MATH_tdst_Vector l;
    MATH_InitVector(&l, MATH_f_NormVector(&M->I), MATH_f_NormVector(&M->J), MATH_f_NormVector(&M->K));
    MATH_RoundVector(out, &l);
}

// ---------------------------------------------------------------- building

void MATH_SetIdentityMatrix(MATH_tdst_Matrix* M)
{
    Set3x3(M, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    SetScaleFloats(M, 0.0f, 0.0f, 0.0f);
    MATH_InitVector(&M->T, 0.0f, 0.0f, 0.0f);
    M->w = 1.0f;
    M->lType &= ~MATH_Cul_TypeNonTranslation;
}

void MATH_CopyMatrix(MATH_tdst_Matrix* dst, const MATH_tdst_Matrix* M) { *dst = *M; }

void MATH_MakeMatrix(MATH_tdst_Matrix* M, const MATH_tdst_Vector* I, const MATH_tdst_Vector* J,
                     const MATH_tdst_Vector* K, const MATH_tdst_Vector* T, const MATH_tdst_Vector* scale,
                     uint32_t flags)
{
    Set3x3(M, *I, *J, *K);
    M->T = *T;
    SetScaleFloats(M, scale->x, scale->y, scale->z);
    M->w = 1.0f;
    M->lType = flags;
}

namespace
{

void FinishAxisRotation(MATH_tdst_Matrix* M, bool clear)
{
    if (clear) ClearTranslationAndScale(M);
    M->lType |= MATH_Cul_TypeRotation;
}

} // namespace

void MATH_MakeRotationX(MATH_tdst_Matrix* M, float angle, bool clear)
{
    float c = std::cos(angle), s = std::sin(angle);
    Set3x3(M, {1.0f, 0.0f, 0.0f}, {0.0f, c, s}, {0.0f, -s, c});
    FinishAxisRotation(M, clear);
}

void MATH_MakeRotationY(MATH_tdst_Matrix* M, float angle, bool clear)
{
    float c = std::cos(angle), s = std::sin(angle);
    Set3x3(M, {c, 0.0f, -s}, {0.0f, 1.0f, 0.0f}, {s, 0.0f, c});
    FinishAxisRotation(M, clear);
}

void MATH_MakeRotationZ(MATH_tdst_Matrix* M, float angle, bool clear)
{
    float c = std::cos(angle), s = std::sin(angle);
    Set3x3(M, {c, s, 0.0f}, {-s, c, 0.0f}, {0.0f, 0.0f, 1.0f});
    FinishAxisRotation(M, clear);
}

void MATH_MakeRotationAxisAngle(MATH_tdst_Matrix* M, const MATH_tdst_Vector* axis, float angle,
                                MATH_tdst_Quaternion* q, bool clear)
{
    float s = std::sin(angle * 0.5f);
    MATH_tdst_Quaternion r = {axis->x * s, axis->y * s, axis->z * s, std::cos(angle * 0.5f)};
    if (q) *q = r;
    MATH_QuaternionToMatrix(M, &r);
    FinishAxisRotation(M, clear);
}

void MATH_MakeRotationAroundPoint(MATH_tdst_Matrix* M, const MATH_tdst_Vector* point, const MATH_tdst_Vector* axis,
                                  float angle, MATH_tdst_Quaternion* q, bool clear)
{
    MATH_tdst_Vector p = *point;
    MATH_MakeRotationAxisAngle(M, axis, angle, q, false);
    if (clear)
    {
        SetScaleFloats(M, 0.0f, 0.0f, 0.0f);
        M->lType &= ~MATH_Cul_TypeScale;
    }
    MATH_tdst_Vector turned;
    MATH_RotateVector(&turned, M, &p);
    MATH_SubVector(&M->T, &p, &turned);
    M->lType |= MATH_Cul_TypeTranslation | MATH_Cul_TypeRotation;
}

// ---------------------------------------------------------------- turning

namespace
{

// Every axis: (a, b) -> (a c - b s, b c + a s) on the two named components.
void TurnEveryAxis(MATH_tdst_Matrix* M, float MATH_tdst_Vector::*a, float MATH_tdst_Vector::*b, float angle)
{
    float c = std::cos(angle), s = std::sin(angle);
    for (MATH_tdst_Vector* v : {&M->I, &M->J, &M->K})
    {
        float va = v->*a, vb = v->*b;
        v->*a = va * c - vb * s;
        v->*b = vb * c + va * s;
    }
    M->lType |= MATH_Cul_TypeRotation;
}

} // namespace

void MATH_RotateMatrixWorldX(MATH_tdst_Matrix* M, float angle) { TurnEveryAxis(M, &MATH_tdst_Vector::y, &MATH_tdst_Vector::z, angle); }
void MATH_RotateMatrixWorldY(MATH_tdst_Matrix* M, float angle) { TurnEveryAxis(M, &MATH_tdst_Vector::z, &MATH_tdst_Vector::x, angle); }
void MATH_RotateMatrixZ(MATH_tdst_Matrix* M, float angle) { TurnEveryAxis(M, &MATH_tdst_Vector::x, &MATH_tdst_Vector::y, angle); }

void MATH_RotateMatrixX(MATH_tdst_Matrix* M, float angle)
{
    TurnPair(&M->J, &M->K, std::cos(angle), std::sin(angle));
    M->lType |= MATH_Cul_TypeRotation;
}

void MATH_RotateMatrixY(MATH_tdst_Matrix* M, float angle)
{
    // I -> I c - K s, K -> K c + I s
    TurnPair(&M->I, &M->K, std::cos(angle), -std::sin(angle));
    M->lType |= MATH_Cul_TypeRotation;
}

void MATH_RotateMatrixLocalZ(MATH_tdst_Matrix* M, float angle)
{
    TurnPair(&M->I, &M->J, std::cos(angle), std::sin(angle));
    M->lType |= MATH_Cul_TypeRotation;
}

// ---------------------------------------------------------------- frames

void MATH_MakeFrameFromSight(MATH_tdst_Matrix* M, const MATH_tdst_Vector* sight, const MATH_tdst_Vector* up, bool clear)
{
    MATH_tdst_Vector s = *sight;
    MATH_NormalizeVector(&M->J, &s);
    MATH_NegVector(&M->J, &M->J);
    if (up)
    {
        MATH_tdst_Vector u = *up, k0, i;
        MATH_NormalizeVector(&k0, &u);
        MATH_CrossProduct(&i, &s, &k0);
        if (MATH_b_NulVectorWithEpsilon(&i, MATH_Cf_TranslationEpsilon))
        {
            // Sight parallel to up: nudge up so that a side axis exists.
            u.x += 0.0001f;
            MATH_NormalizeVector(&k0, &u);
            MATH_CrossProduct(&i, &s, &k0);
        }
        MATH_NegVector(&i, &i);
        MATH_NormalizeVector(&M->I, &i);
    }
    else
    {
        MATH_CrossProduct(&M->I, &M->J, &M->K);
        MATH_NormalizeVector(&M->I, &M->I);
    }
    MATH_CrossProduct(&M->K, &M->I, &M->J);
    // A sight nearly along up leaves I with rounding noise off the normal of
    // J; rebuilding it from J and K keeps the frame orthonormal.
    MATH_NormalizeVector(&M->K, &M->K);
    MATH_CrossProduct(&M->I, &M->J, &M->K);
    FinishFrame(M, clear);
}

void MATH_MakeFrameFromUp(MATH_tdst_Matrix* M, const MATH_tdst_Vector* sight, const MATH_tdst_Vector* up, bool clear)
{
    MATH_tdst_Vector u = *up;
    if (sight)
    {
        MATH_tdst_Vector s = *sight;
        MATH_NormalizeVector(&M->J, &s);
        MATH_NegVector(&M->J, &M->J);
    }
    MATH_NormalizeVector(&M->K, &u);
    MATH_CrossProduct(&M->I, &M->J, &M->K);
    if (MATH_b_NulVectorWithEpsilon(&M->I, MATH_Cf_NullEpsilon))
    {
        M->J.x += 1.0f;
        MATH_CrossProduct(&M->I, &M->J, &M->K);
    }
    MATH_NormalizeVector(&M->I, &M->I);
    MATH_CrossProduct(&M->J, &M->K, &M->I);
    FinishFrame(M, clear);
}

namespace
{

void ReplaceNullAxis(MATH_tdst_Vector* v, const MATH_tdst_Vector& fallback)
{
    if (v->x == 0.0f && v->y == 0.0f && v->z == 0.0f) *v = fallback;
}

} // namespace

void MATH_OrthonormalizeKeepI(MATH_tdst_Matrix* M, bool clear)
{
    ReplaceNullAxis(&M->I, {1.0f, 0.0f, 0.0f});
    MATH_CrossProduct(&M->K, &M->I, &M->J);
    MATH_CrossProduct(&M->J, &M->K, &M->I);
    FinishFrame(M, clear);
}

void MATH_OrthonormalizeKeepJ(MATH_tdst_Matrix* M, bool clear)
{
    ReplaceNullAxis(&M->J, {0.0f, 1.0f, 0.0f});
    MATH_CrossProduct(&M->I, &M->J, &M->K);
    MATH_CrossProduct(&M->K, &M->I, &M->J);
    FinishFrame(M, clear);
}

void MATH_OrthonormalizeKeepK(MATH_tdst_Matrix* M, bool clear)
{
    ReplaceNullAxis(&M->K, {0.0f, 0.0f, 1.0f});
    MATH_CrossProduct(&M->J, &M->K, &M->I);
    MATH_CrossProduct(&M->I, &M->J, &M->K);
    FinishFrame(M, clear);
}

void MATH_OrthonormalizeMatrix(MATH_tdst_Matrix* M)
{
    MATH_NormalizeVector(&M->I, &M->I);
    MATH_CrossProduct(&M->J, &M->K, &M->I);
    MATH_NormalizeVector(&M->J, &M->J);
    MATH_CrossProduct(&M->K, &M->I, &M->J);
    MATH_NormalizeVector(&M->K, &M->K);
}

// ---------------------------------------------------------------- products

void MATH_MulMatrixMatrixScaled(MATH_tdst_Matrix* dst, const MATH_tdst_Matrix* A, const MATH_tdst_Matrix* B)
{
    const uint32_t rotation = (A->lType | B->lType) & MATH_Cul_TypeRotation;
    MATH_tdst_Matrix r;
    r.lType = 0;
    MATH_tdst_Matrix a, b;
    MATH_BakeMatrixScale(&a, A);
    MATH_BakeMatrixScale(&b, B);
    MulUnscaled(&r, a, b);
    MATH_tdst_Vector lengths;
    MATH_GetAxisLengths(&lengths, &r);
    MATH_SetMatrixScale(&r, &lengths);
    if (MATH_b_TestScaleType(&r))
    {
        MATH_ScaleEqualVector(&r.I, 1.0f / r.Sx);
        MATH_ScaleEqualVector(&r.J, 1.0f / r.Sy);
        MATH_ScaleEqualVector(&r.K, 1.0f / r.Sz);
    }
    r.lType |= rotation;
    // Either sign of zero counts as zero.
    if (r.T.x != 0.0f || r.T.y != 0.0f || r.T.z != 0.0f) r.lType |= MATH_Cul_TypeTranslation;
    *dst = r;
}

namespace
{

using MATH_detail::Splat;

// Constants of the scaled product as whole vectors. Their fourth lanes, which
// the product never reads back, differ from the others so that the compiler
// loads them as they are instead of broadcasting one float.
alignas(16) const float kLengthSteps[4] = {10000.0f, 10000.0f, 10000.0f, 1.0f};
alignas(16) const float kStepLength[4] = {0.0001f, 0.0001f, 0.0001f, 1.0f};
alignas(16) const float kOnes[4] = {1.0f, 1.0f, 1.0f, 2.0f};
alignas(16) const int32_t kUnitSteps[4] = {10000, 10000, 10000, 0};
alignas(16) const int32_t kOutOfRange[4] = {INT32_MIN, INT32_MIN, INT32_MIN, 0};

inline __m128 Load(const float (&c)[4]) { return _mm_load_ps(c); }
inline __m128i Load(const int32_t (&c)[4]) { return _mm_load_si128(reinterpret_cast<const __m128i*>(c)); }

/// Each axis times its scale (the fourth lane, which the product ignores).
inline void BakeScale(__m128& I, __m128& J, __m128& K)
{
    I = _mm_mul_ps(I, Splat<3>(I));
    J = _mm_mul_ps(J, Splat<3>(J));
    K = _mm_mul_ps(K, Splat<3>(K));
}

/// Bits 0-2: the first three lanes in which a equals b.
inline int Lanes(__m128i a, __m128i b) { return _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(a, b))) & 7; }

} // namespace

// The steps of MATH_MulMatrixMatrixScaled four floats at a time, the same
// multiplications and additions in the same order. The lengths are rounded
// with the processor's round-to-nearest-even, which gives the integers of the
// 3 x 2^51 constant wherever a length times 10,000 fits an int32; elsewhere
// (too large, infinite, not a number) the conversion gives INT32_MIN, which no
// length that fits gives, and the one-float-at-a-time steps take over.
// Rounded lengths are 0 or 1 within 0.0001 exactly when they are 0 or 10,000
// steps (lengths are never negative), so whether the product keeps a scale is
// decided on the integers.
void MATH_MulMatrixMatrixScaledFast(MATH_tdst_Matrix* dst, const MATH_tdst_Matrix* A, const MATH_tdst_Matrix* B)
{
    using namespace MATH_detail;
    const uint32_t typeA = A->lType, typeB = B->lType;
    uint32_t flags = (typeA | typeB) & MATH_Cul_TypeRotation;
    const float* a = &A->I.x;
    const float* b = &B->I.x;
    __m128 aI = _mm_loadu_ps(a), aJ = _mm_loadu_ps(a + 4), aK = _mm_loadu_ps(a + 8);
    __m128 bI = _mm_loadu_ps(b), bJ = _mm_loadu_ps(b + 4), bK = _mm_loadu_ps(b + 8);
    const __m128 aT = _mm_loadu_ps(a + 12), bT = _mm_loadu_ps(b + 12);
    if (typeA & MATH_Cul_TypeScale) BakeScale(aI, aJ, aK);
    if (typeB & MATH_Cul_TypeScale) BakeScale(bI, bJ, bK);
    const __m128 I = CombineRow(aI, bI, bJ, bK);
    const __m128 J = CombineRow(aJ, bI, bJ, bK);
    const __m128 K = CombineRow(aK, bI, bJ, bK);
    const __m128 firstThree = FirstThreeLanes(), fourthOne = FourthLaneOne();
    // T with w = 1.
    const __m128 T = _mm_or_ps(_mm_and_ps(_mm_add_ps(CombineRow(aT, bI, bJ, bK), bT), firstThree), fourthOne);

    // Squared lengths (x x + y y) + z z, one axis a lane.
    const __m128 sI = _mm_mul_ps(I, I), sJ = _mm_mul_ps(J, J), sK = _mm_mul_ps(K, K);
    const __m128 lo = _mm_unpacklo_ps(sI, sJ), hi = _mm_unpackhi_ps(sI, sJ);
    const __m128 x = _mm_movelh_ps(lo, sK);                            // Ix Jx Kx -
    const __m128 y = _mm_shuffle_ps(lo, sK, _MM_SHUFFLE(1, 1, 3, 2));  // Iy Jy Ky -
    const __m128 z = _mm_shuffle_ps(hi, sK, _MM_SHUFFLE(2, 2, 1, 0));  // Iz Jz Kz -
    const __m128 squared = _mm_add_ps(_mm_add_ps(x, y), z);
    // A squared length is +0 or above (or not a number, caught below), so the
    // square root is the length, 0 included.
    const __m128i steps = _mm_cvtps_epi32(_mm_mul_ps(_mm_sqrt_ps(squared), Load(kLengthSteps)));
    if (Lanes(steps, Load(kOutOfRange)) != 0)
    {
        MATH_MulMatrixMatrixScaled(dst, A, B);  // nothing written yet
        return;
    }
    __m128 rI, rJ, rK;
    if (Lanes(steps, Load(kUnitSteps)) == 7 || Lanes(steps, _mm_setzero_si128()) == 7)
    {
        // No scale: the axes as they are, the scale floats 0.
        rI = _mm_and_ps(I, firstThree);
        rJ = _mm_and_ps(J, firstThree);
        rK = _mm_and_ps(K, firstThree);
    }
    else
    {
        const __m128 scale = _mm_mul_ps(_mm_cvtepi32_ps(steps), Load(kStepLength));
        const __m128 inverse = _mm_div_ps(Load(kOnes), scale);
        // Per axis (1 / s, 1 / s, 1 / s, s) times (x, y, z, 1): the axis divided
        // by its scale with the scale float after it.
        const __m128 pairs01 = _mm_unpacklo_ps(inverse, scale), pairs2 = _mm_unpackhi_ps(inverse, scale);
        rI = _mm_mul_ps(_mm_or_ps(_mm_and_ps(I, firstThree), fourthOne),
                        _mm_shuffle_ps(inverse, pairs01, _MM_SHUFFLE(1, 0, 0, 0)));
        rJ = _mm_mul_ps(_mm_or_ps(_mm_and_ps(J, firstThree), fourthOne),
                        _mm_shuffle_ps(inverse, pairs01, _MM_SHUFFLE(3, 2, 1, 1)));
        rK = _mm_mul_ps(_mm_or_ps(_mm_and_ps(K, firstThree), fourthOne),
                        _mm_shuffle_ps(inverse, pairs2, _MM_SHUFFLE(1, 0, 2, 2)));
        flags |= MATH_Cul_TypeScale;
    }
    // Either sign of zero counts as zero.
    if ((_mm_movemask_ps(_mm_cmpneq_ps(T, _mm_setzero_ps())) & 7) != 0) flags |= MATH_Cul_TypeTranslation;
    float* d = &dst->I.x;  // A and B are read whole before dst is written
    _mm_storeu_ps(d, rI);
    _mm_storeu_ps(d + 4, rJ);
    _mm_storeu_ps(d + 8, rK);
    _mm_storeu_ps(d + 12, T);
    dst->lType = flags;
}

void MATH_CopyRotation(MATH_tdst_Matrix* dst, const MATH_tdst_Matrix* M)
{
    Set3x3(dst, M->I, M->J, M->K);
    if (M->lType & MATH_Cul_TypeRotation) dst->lType |= MATH_Cul_TypeRotation;
}

void MATH_CopyRotationOnly(MATH_tdst_Matrix* dst, const MATH_tdst_Matrix* M)
{
    Set3x3(dst, M->I, M->J, M->K);
    dst->Sx = dst->Sy = dst->Sz = 0.0f;
    dst->T = {0.0f, 0.0f, 0.0f};
    dst->lType = (dst->lType & ~(MATH_Cul_TypeScale | MATH_Cul_TypeTranslation)) | MATH_Cul_TypeRotation;
}

void MATH_Mul3x3(MATH_tdst_Matrix* dst, const MATH_tdst_Matrix* A, const MATH_tdst_Matrix* B, bool merge)
{
    bool a = MATH_b_TestAnyType(A), b = MATH_b_TestAnyType(B);
    if (a && b)
    {
        MATH_tdst_Vector I = Combine(A->I, B->I, B->J, B->K);
        MATH_tdst_Vector J = Combine(A->J, B->I, B->J, B->K);
        MATH_tdst_Vector K = Combine(A->K, B->I, B->J, B->K);
        bool rotation = ((A->lType | B->lType) & MATH_Cul_TypeRotation) != 0;
        Set3x3(dst, I, J, K);
        if (merge && rotation) dst->lType |= MATH_Cul_TypeRotation;
    }
    else if (a)
        MATH_CopyRotation(dst, A);
    else if (b)
        MATH_CopyRotation(dst, B);
    else
        Set3x3(dst, B->I, B->J, B->K);
}

void MATH_TransposeMatrix3x3(MATH_tdst_Matrix* dst, const MATH_tdst_Matrix* M)
{
    MATH_tdst_Vector I = {M->I.x, M->J.x, M->K.x};
    MATH_tdst_Vector J = {M->I.y, M->J.y, M->K.y};
    MATH_tdst_Vector K = {M->I.z, M->J.z, M->K.z};
    Set3x3(dst, I, J, K);
}

void MATH_Transpose3x3InPlace(MATH_tdst_Matrix* M) { MATH_TransposeMatrix3x3(M, M); }

void MATH_Invert3x3(MATH_tdst_Matrix* dst, const MATH_tdst_Matrix* M)
{
    const MATH_tdst_Vector &I = M->I, &J = M->J, &K = M->K;
    // Rows of the inverse are the cofactor columns over the determinant.
    MATH_tdst_Vector c0, c1, c2;
    MATH_CrossProduct(&c0, &J, &K);
    MATH_CrossProduct(&c1, &K, &I);
    MATH_CrossProduct(&c2, &I, &J);
    float inv = 1.0f / MATH_f_DotProduct(&I, &c0);
    MATH_tdst_Vector rI = {c0.x * inv, c1.x * inv, c2.x * inv};
    MATH_tdst_Vector rJ = {c0.y * inv, c1.y * inv, c2.y * inv};
    MATH_tdst_Vector rK = {c0.z * inv, c1.z * inv, c2.z * inv};
    Set3x3(dst, rI, rJ, rK);
}

void MATH_InvertMatrix(MATH_tdst_Matrix* dst, const MATH_tdst_Matrix* M)
{
    MATH_tdst_Matrix r;
    MATH_TransposeMatrix3x3(&r, M);
    r.lType = M->lType;
    r.w = 1.0f;
    if (MATH_b_TestScaleType(M))
        SetScaleFloats(&r, 1.0f / M->Sx, 1.0f / M->Sy, 1.0f / M->Sz);
    else
        SetScaleFloats(&r, 0.0f, 0.0f, 0.0f);
    MATH_tdst_Vector t;
    MATH_NegVector(&t, &M->T);
    MATH_RotateVector(&r.T, &r, &t);
    *dst = r;
}

void MATH_InverseTransformVector(MATH_tdst_Vector* out, const MATH_tdst_Matrix* M, const MATH_tdst_Vector* v)
{
    MATH_tdst_Matrix inv;
    MATH_InvertMatrix(&inv, M);
    MATH_RotateVectorNoScale(out, &inv, v);
}

void MATH_InverseTransformPoint(MATH_tdst_Vector* out, const MATH_tdst_Matrix* M, const MATH_tdst_Vector* p)
{
    MATH_tdst_Matrix inv;
    MATH_InvertMatrix(&inv, M);
    MATH_TransformPoint(out, &inv, p);
}

// ---------------------------------------------------------------- type flags

uint32_t MATH_ComputeMatrixType(MATH_tdst_Matrix* M)
{
    uint32_t flags = MATH_Cul_TypeScale;
    MATH_tdst_Vector s;
    MATH_GetMatrixScale(&s, M);
    if (MATH_b_EqVectorWithEpsilon(&s, &st_One, MATH_Cf_ScaleEpsilon) ||
        MATH_b_EqVectorWithEpsilon(&s, &st_Null, MATH_Cf_ScaleEpsilon))
        flags = 0;

    const MATH_tdst_Vector X = {1.0f, 0.0f, 0.0f}, Y = {0.0f, 1.0f, 0.0f}, Z = {0.0f, 0.0f, 1.0f};
    if (MATH_b_EqVectorWithEpsilon(&M->I, &X, MATH_Cf_ScaleEpsilon) &&
        MATH_b_EqVectorWithEpsilon(&M->J, &Y, MATH_Cf_ScaleEpsilon) &&
        MATH_b_EqVectorWithEpsilon(&M->K, &Z, MATH_Cf_ScaleEpsilon))
    {
        Set3x3(M, X, Y, Z);
    }
    else
    {
        MATH_OrthonormalizeMatrix(M);
        flags |= MATH_Cul_TypeRotation;
    }
    if (!IsNullTranslation(M->T)) flags |= MATH_Cul_TypeTranslation;
    return flags;
}

void MATH_UpdateMatrixType(MATH_tdst_Matrix* M)
{
    M->lType = MATH_ComputeMatrixType(M);
    if (!MATH_b_TestScaleType(M)) SetScaleFloats(M, 0.0f, 0.0f, 0.0f);
}

bool MATH_b_MatrixTypeIsValid(MATH_tdst_Matrix* M) { return MATH_ComputeMatrixType(M) == M->lType; }
